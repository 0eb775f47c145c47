#pragma once
// The PLU table and the department table as data: rows of text cells, each
// column with its title, default and length limit from the shared texts.
//
// Coordinates are those the operator sees: row 0 is the title row and column 0
// the row number, both fixed; data rows are numbered from 1 and the row number
// is the PLU or department number; data columns are 1 .. LastColumn(). Only the
// data cells are stored.
//
// Every name cell and every barcode cell is indexed by its name key or its
// text, so "the first other row with the same name" costs one hash look-up
// instead of a scan over 7000 rows. The index follows every write.
//
// A table can be copied: the copy is a snapshot of the cells. Assigning a
// snapshot back (`table = saved`) restores the cells and keeps the table's own
// observer, so a view over the table shows the restored rows.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "text/sharedtexts.h"

enum class TTableKind { PLU, Dept };

// The name key of a name: trimmed of blanks and control characters at both
// ends, without the ignored characters, upper-cased. "Cola-0,5" and
// "COLA 0,5" have the same key. An empty key is not a valid name.
QString NameKey(const QString &name);

// Told about changes, for example by the grid that shows the table. Row
// numbers are data rows (1 ..). Structural changes come in pairs.
class TTableObserver {
  public:
    virtual ~TTableObserver() = default;
    virtual void TableAboutToReset() = 0;
    virtual void TableReset() = 0;
    virtual void CellsChanged(int firstRow, int lastRow) = 0;
};

class TItemTable {
  public:
    // `texts` gives titles, defaults and limits (PLU or Dept of the shared
    // texts) and must outlive the table. `rowCount` counts the title row.
    TItemTable(TTableKind kind, const TGridTexts *texts, int rowCount);
    TItemTable(const TItemTable &other);
    // Takes the other table's cells and row count; keeps this table's observer
    // and tells it the table was reset.
    TItemTable &operator=(const TItemTable &other);
    ~TItemTable() = default;

    TTableKind Kind() const { return TableKind; }
    bool IsPLU() const { return TableKind == TTableKind::PLU; }

    // Rows including the title row: PLUCount + 1 or DeptCount + 1.
    int RowCount() const { return Rows; }
    int LastRow() const { return Rows - 1; }
    // Columns including the number column: 11 or 5.
    int ColumnCount() const { return Columns + 1; }
    int LastColumn() const { return Columns; }
    // Changes the number of rows. Rows that stay keep their cells; rows that
    // come back after a shrink have what they had; new rows get the defaults.
    void SetRowCount(int rowCount);

    // The name column (PLU 2, department 1), the refusal mark column (PLU 10,
    // department 4), the barcode column (PLU 1; -1 for departments).
    int NameColumn() const { return IsPLU() ? int(pcName) : int(dcName); }
    int RefusalColumn() const { return IsPLU() ? int(pcUpdate) : int(dcUpdate); }
    int BarcodeColumn() const { return IsPLU() ? int(pcBarcode) : -1; }

    QString Title(int col) const { return Texts->Titles.value(col); }
    // By reference: resetting a table of thousands of rows copies none.
    const QString &Default(int col) const {
        static const QString none;
        return col >= 0 && col < Texts->Defaults.size() ? Texts->Defaults[col] : none;
    }
    int Limit(int col) const { return Texts->Limits.value(col); }

    // A data cell's text; column 0 gives the row number. Empty outside the table.
    QString Cell(int row, int col) const;
    // A data cell by reference, for loops over whole tables: 1 <= row <=
    // LastRow(), 1 <= col <= LastColumn().
    const QString &CellAt(int row, int col) const { return Cells[At(row, col)]; }
    // Whether both hold the very same cells (a copy neither has written to).
    bool SharesCellsWith(const TItemTable &other) const {
        return Cells.isSharedWith(other.Cells) && Keys.isSharedWith(other.Keys);
    }
    // Writes a data cell; ignored outside rows 1..LastRow and columns
    // 1..LastColumn. Does not touch the document's modified mark.
    void SetCell(int row, int col, const QString &text);
    // Columns 1 .. LastColumn of a row.
    QStringList RowCells(int row) const;

    // Writes the column defaults into columns 1 .. LastColumn of rows
    // first..last (nothing when last < first).
    void ResetRows(int first, int last);
    // The whole table back to its defaults: ResetRows(1, LastRow()), and the
    // rows a larger model showed are dropped, so nothing of an earlier
    // document survives New, Open or an upload.
    void ResetGrid();
    // Writes the column defaults into the cells of a rectangle.
    void ClearCells(int top, int left, int bottom, int right);

    // The refusal mark: "1" when the register refused the row's record.
    bool IsRefused(int row) const { return Cell(row, RefusalColumn()) == QLatin1String("1"); }
    void SetRefused(int row, bool refused) {
        SetCell(row, RefusalColumn(), refused ? QStringLiteral("1") : QString());
    }

    QString Name(int row) const { return Cell(row, NameColumn()); }
    // The name key of a row's name, kept with the row.
    QString RowKey(int row) const;
    // The first row 1..min(lastRow, LastRow()) other than `exceptRow` whose
    // name key is `key`; 0 when none (and always for an empty key).
    int FindName(const QString &key, int exceptRow = 0, int lastRow = -1) const;
    // The first row 1..LastRow() other than `exceptRow` whose barcode cell
    // holds exactly `text`; 0 when none.
    int FindBarcode(const QString &text, int exceptRow = 0) const;
    // The last row whose name cell is not empty (a name of blanks counts);
    // 0 when there is none.
    int LastNamedRow() const;

    // Takes row `from` out and puts it in at `to`; the rows between move up or
    // down by one and every row takes the number of its new place.
    void MoveRow(int from, int to);

    // Groups many writes into one change notification.
    void BeginUpdate();
    void EndUpdate();
    class Batch {
      public:
        explicit Batch(TItemTable &t) : Table(t) { Table.BeginUpdate(); }
        ~Batch() { Table.EndUpdate(); }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

      private:
        TItemTable &Table;
    };

    // One observer (the grid that shows the table); null for none.
    void SetObserver(TTableObserver *observer) { Observer = observer; }
    TTableObserver *TableObserver() const { return Observer; }

  private:
    qsizetype At(int row, int col) const { return qsizetype(row - 1) * Columns + (col - 1); }
    int StoredRows() const { return int(Keys.size()); }
    void DropHiddenRows();
    void GrowStorage(int dataRows);
    void IndexName(int row, const QString &oldKey);
    void IndexBarcode(int row, const QString &oldText, const QString &newText);
    void RebuildIndex();
    void Changed(int first, int last);

    TTableKind TableKind;
    const TGridTexts *Texts;
    int Rows = 1;
    int Columns = 0;
    // Cells of every stored row; rows beyond LastRow() are kept for a model
    // that shows them again, until the table is reset.
    // Implicitly shared: the copy a session works on costs nothing until it
    // writes a cell, and taking back an untouched copy compares nothing.
    QList<QString> Cells;
    QList<QString> Keys;                           // name key of each stored row
    QHash<QString, std::vector<int>> KeyRows;      // key -> rows, ascending
    QHash<QString, std::vector<int>> BarcodeRows;  // barcode text -> rows, ascending

    TTableObserver *Observer = nullptr;
    int UpdateDepth = 0;
    int DirtyFirst = 0, DirtyLast = -1;
};
