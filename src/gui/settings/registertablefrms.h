#pragma once
// The editors of two register tables: the tariff table (the VAT letter of each
// of 22 tariffs) and the car messages (the 96 cars the register takes). Each shows without blocking
// the main window; OK stores the grid into its table and into SYSTEM.CFG and
// closes, Close closes without storing. A table that SYSTEM.CFG does not take
// is not stored: the operator is told why and the editor stays open. The grid
// shows the table as the program started with it and keeps its cells between
// openings.
//
// The grids count their cells with the fixed cells included: row 0 and column
// 0 are the fixed title cells (drawn as headers), so data cell (row r, column
// c) is Cell(r, c) with r, c >= 1.

#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <functional>

#include "session/programstate.h"
#include "settings/registertables.h"

class QPushButton;
class TIniFile;

// The fixed cells: navy text, centred when it fits and left-aligned when not,
// vertically centred on one line.
class TFixedCellHeader : public QHeaderView {
    Q_OBJECT
  public:
    using QHeaderView::QHeaderView;

  protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

class TRegisterGrid : public QTableWidget {
    Q_OBJECT
  public:
    // `limits[c - 1]` is what column c takes; `accept`, when given, tests each
    // character typed into a column.
    TRegisterGrid(int rows, int columns, QList<int> limits,
                  std::function<bool(int column, QChar c)> accept, QWidget *parent);

    // Data cell (row, column), 1-based as in the fixed-cell numbering.
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString &text);
    // Row 0 and column 0 (the corner is column 0's title).
    void SetTitles(const QStringList &titles, const QStringList &rowTexts);
    // Ends a cell edit in progress, keeping what was typed.
    void CommitEdit();
    bool Editing() const { return state() == EditingState; }

    QList<int> Limits;
    std::function<bool(int column, QChar c)> Accept;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QString CornerText;
};

class TRegisterTableEditor : public QDialog {
    Q_OBJECT
  public:
    // Shows the editor without blocking, with the current titles.
    void Open();
    // The titles again, after a language file replaced them.
    void RefreshTitles() { ShowTitles(); }

    // "DownLoad" stores the grid into the table, as "OK" does, and sends the
    // table to the register through `downloadSession` (the main window's
    // download session of the table's item); the editor stays open. A table
    // that could not be stored is not sent. The button stays disabled until a
    // session is given.
    void SetDownload(std::function<bool()> downloadSession);
    // Runs the DownLoad button's whole work as one of the main window's
    // sessions, which does nothing at all while another session runs; unset,
    // the work runs directly.
    std::function<bool(const std::function<bool()> &work)> RunSession;

    TRegisterGrid *StringGrid1;
    QPushButton *btn1, *btn2;  // "OK", "Close"
    QPushButton *btnDownLoad;

  protected:
    // The editor makes its grid of `rows` and `columns` (fixed cells included)
    // with the given column limits and character test.
    TRegisterTableEditor(TProgramState &state, TRegisterTables &tables, int rows, int columns,
                         QList<int> limits, std::function<bool(int column, QChar c)> accept,
                         QWidget *parent);
    // The grid into the table and SYSTEM.CFG; false (the operator told why,
    // the table as it was) when SYSTEM.CFG could not be written.
    bool Store();
    // The grid into a copy of the table.
    virtual void StoreInto(TRegisterTables &tables) const = 0;
    // The table's section of SYSTEM.CFG.
    virtual void WriteSettings(TIniFile &ini, const TRegisterTables &tables) const = 0;
    // The table into the grid.
    virtual void ShowTable() = 0;
    virtual void ShowTitles() = 0;

    TProgramState &State;
    TRegisterTables &Tables;

  private:
    std::function<bool()> DownloadSession;
};

class TTariffEditor : public TRegisterTableEditor {
    Q_OBJECT
  public:
    TTariffEditor(TProgramState &state, TRegisterTables &tables, QWidget *parent = nullptr);

  protected:
    // For each tariff whose cell is not empty, the first letter (upper case);
    // an empty cell leaves the tariff's letter as it was.
    void StoreInto(TRegisterTables &tables) const override;
    void WriteSettings(TIniFile &ini, const TRegisterTables &tables) const override;
    void ShowTable() override;
    void ShowTitles() override;
};

class TCarsEditor : public TRegisterTableEditor {
    Q_OBJECT
  public:
    TCarsEditor(TProgramState &state, TRegisterTables &tables, QWidget *parent = nullptr);

  protected:
    void StoreInto(TRegisterTables &tables) const override;
    void WriteSettings(TIniFile &ini, const TRegisterTables &tables) const override;
    void ShowTable() override;
    void ShowTitles() override;
};
