#pragma once
// The editors of the two in-memory register tables: the tariff table (the VAT
// letter of each of 22 tariffs) and the car messages (100 cars). Each shows
// without blocking the main window; OK stores the grid into its table and
// closes, Close closes without storing. The grid keeps its cells between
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

class TRegisterTableFrm : public QDialog {
    Q_OBJECT
  public:
    // Shows the editor without blocking, with the current titles.
    void Open();

    // "DownLoad" stores the grid into the table, as "OK" does, and sends the
    // table to the register through `downloadSession` (the main window's
    // download session of the table's item); the editor stays open. The
    // button stays disabled until a session is given.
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
    TRegisterTableFrm(TProgramState &state, TRegisterTables &tables, int rows, int columns,
                      QList<int> limits, std::function<bool(int column, QChar c)> accept,
                      QWidget *parent);
    virtual void Store() = 0;
    virtual void ShowTitles() = 0;

    TProgramState &State;
    TRegisterTables &Tables;

  private:
    std::function<bool()> DownloadSession;
};

class Tfrm_TariffTaxMsg : public TRegisterTableFrm {
    Q_OBJECT
  public:
    Tfrm_TariffTaxMsg(TProgramState &state, TRegisterTables &tables, QWidget *parent = nullptr);

  protected:
    // For each tariff whose cell is not empty, the first letter (upper case);
    // an empty cell leaves the tariff's letter as it was.
    void Store() override;
    void ShowTitles() override;
};

class TfrmCarMsg : public TRegisterTableFrm {
    Q_OBJECT
  public:
    TfrmCarMsg(TProgramState &state, TRegisterTables &tables, QWidget *parent = nullptr);

  protected:
    void Store() override;
    void ShowTitles() override;
};
