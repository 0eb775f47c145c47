#pragma once
// PLUGrid and DeptGrid: the PLU and department tables of the main window
// as editable grids. The table is the data (core); the grid shows it, checks
// cells as the operator leaves them, paints refused rows red, and on the PLU
// grid drives the alcohol flag column with its two check boxes.

#include <QAbstractTableModel>
#include <QMap>

#include "editgrid.h"
#include "items/itemtables.h"

class QCheckBox;
class QFontMetrics;
class QStyle;
class TTableHistory;

// The width of a grid column in a font: its title, and what the column holds
// at its character limit (a name in characters of average width, numbers in
// digits; the alcohol flag a check box beside its title). Column 0 is the row
// number.
int ColumnWidthFor(const TItemTable &table, int col, const QFontMetrics &fm, const QStyle *style);

// The table as a Qt model; also the grid's rules. Every change that the
// operator makes sets the document's modified mark; changes from elsewhere
// (files, sessions, the test fill) reach the view through the table's observer.
class TItemTableModel : public QAbstractTableModel, public TTableObserver, public TGridRules {
    Q_OBJECT
  public:
    TItemTableModel(TItemTables &tables, TItemTable &table, QObject *parent = nullptr);
    ~TItemTableModel() override;

    TItemTables &Tables;
    TItemTable &Table;
    // Told of every change of the table; null: no undo.
    TTableHistory *History = nullptr;
    // Ends an undo step (a closed edit, a finished command).
    void Checkpoint(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // A cell written by the operator: sets the modified mark when it changes.
    void SetByOperator(int row, int col, const QString &text);
    // The same text into one column of every data row.
    void SetColumnByOperator(int col, const QString &text);

    // TTableObserver
    void TableAboutToReset() override;
    void TableReset() override;
    void CellsChanged(int firstRow, int lastRow) override;

    // TGridRules
    TCellCheck Validate(int row, int col) override;
    bool FilterKey(int row, int col, const QString &text, bool hasSelection, QChar c) override;
    QChar TypedChar(int row, int col, QChar c) const override;
    void Backspace(int row, int col) override;
    void ClearCells(int top, int left, int bottom, int right) override;
    void CellsCleared() override;
    void OperatorEdited() override;
    bool IsRefused(int row) const override;
    void MoveRow(int from, int to) override;
    QString CornerTitle() const override;

  signals:
    // The operator changed the table (the document's modified mark is set).
    void OperatorChanged();

  private:
    void MarkModified();
    void Flush();
    int PendingFirst = 0, PendingLast = -1;
    bool FlushQueued = false;
};

class TItemGrid : public TEditGrid {
    Q_OBJECT
  public:
    TItemGrid(TItemTables &tables, TItemTable &table, QWidget *parent = nullptr);

    TItemTableModel *Model;

    // PLU grid only: the alcohol flag of the current row (over the current
    // cell while it is in column 9) and of every row (over the title).
    QCheckBox *AlkoholCellBox = nullptr;
    QCheckBox *AlkoholHeaderBox = nullptr;

    // Gives the grid a font and fits rows and columns to it: row height from
    // the font, column widths from each column's character limit and title
    // (ColumnWidthFor). Columns the
    // operator has sized keep their width, unless `forgetOperatorWidths`
    // (a new font makes old pixel widths meaningless).
    void FitToFont(const QFont &font, bool forgetOperatorWidths = false);
    // Column widths the operator set by dragging, by column (1 ..), as
    // "col:width,col:width" for the settings file; and back.
    QString OperatorWidthsText() const;
    void SetOperatorWidths(const QString &text);
    // Titles may have changed (a language file): repaint them.
    void TitlesChanged();
    // The selected cells (the current one without a selection) as lines of
    // TAB-separated cells, as a spreadsheet copies them.
    QString SelectedText() const;
    // Pastes lines of TAB-separated cells with the current cell as the top
    // left corner, through the checks of typing. A refused cell stops the
    // paste with the grid's message naming it, and nothing is changed; a
    // paste is one undo step. Cells beyond the table's edges are left out.
    bool PasteText(const QString &text);
    // The width that shows every column without scrolling sideways.
    int ColumnsWidth() const;
    // Keeps the grid at least ColumnsWidth() wide (the department grid).
    void SetKeepColumnsVisible(bool keep);

  signals:
    // The operator dragged a column to another width.
    void OperatorWidthsChanged();

  protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void FitWidth();
    bool KeepColumnsVisible = false;
    QMap<int, int> OperatorWidths;
    bool SizingColumns = false;  // the program is setting widths, not the operator
    void ApplyOperatorWidths();
    void PlaceCellBox();
    void PlaceHeaderBox();
};
