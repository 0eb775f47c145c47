/*
 * Stores an item table as one flat row-major list of Columns cells per stored row, plus each row's
 * name key. Two hashes map each name key and each barcode text to the ascending rows that hold it.
 * SetCell updates these maps on every write, and MoveRow rebuilds them. Storage can hold more rows
 * than LastRow() after a shrink. Changes reach the observer through Changed, and inside
 * BeginUpdate/EndUpdate they are merged into one row range that is reported once.
 */
#include "itemtable.h"

#include <algorithm>
#include <utility>

#include "text/helpers.h"

QString NameKey(const QString &name) {
    // Every character up to the blank (control characters too) counts as blank,
    // as on the register.
    qsizetype first = 0, last = name.size();
    while (first < last && name[first].unicode() <= u' ') ++first;
    while (last > first && name[last - 1].unicode() <= u' ') --last;
    QString key = name.mid(first, last - first);
    RemoveIgnoredChars(key);
    return UpperCase1250(key);
}

namespace {

// Inserting at lower_bound keeps the vector ascending, and FirstOther relies on that to return the
// lowest row.
void InsertSorted(std::vector<int> &rows, int row) {
    rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
}

void EraseSorted(QHash<QString, std::vector<int>> &index, const QString &key, int row) {
    auto it = index.find(key);
    if (it == index.end()) return;
    std::vector<int> &rows = it.value();
    auto at = std::lower_bound(rows.begin(), rows.end(), row);
    if (at != rows.end() && *at == row) rows.erase(at);
    // A key whose last row is gone is dropped, so the hash never keeps an empty vector.
    if (rows.empty()) index.erase(it);
}

// The first row in `rows` other than `exceptRow`, not above `lastRow`.
int FirstOther(const std::vector<int> &rows, int exceptRow, int lastRow) {
    for (int r : rows) {
        // The rows are ascending, so the first row above lastRow ends the search; such rows are
        // hidden stored rows.
        if (r > lastRow) break;
        if (r != exceptRow) return r;
    }
    return 0;
}

}  // namespace

TItemTable::TItemTable(TTableKind kind, const TGridTexts *texts, int rowCount)
    : TableKind(kind),
      Texts(texts),
      Columns(kind == TTableKind::PLU ? PLUColumnCount - 1 : DeptColumnCount - 1) {
    SetRowCount(rowCount);
}

// Observer, UpdateDepth and the dirty range are not copied, so the copy starts with no observer
// and no pending batch.
TItemTable::TItemTable(const TItemTable &other)
    : TableKind(other.TableKind),
      Texts(other.Texts),
      Rows(other.Rows),
      Columns(other.Columns),
      Cells(other.Cells),
      Keys(other.Keys),
      KeyRows(other.KeyRows),
      BarcodeRows(other.BarcodeRows) {}

// Keeps this table's Observer and UpdateDepth. The pending dirty range is dropped because
// TableReset already covers every row.
TItemTable &TItemTable::operator=(const TItemTable &other) {
    if (this == &other) return *this;
    if (Observer) Observer->TableAboutToReset();
    TableKind = other.TableKind;
    Texts = other.Texts;
    Rows = other.Rows;
    Columns = other.Columns;
    Cells = other.Cells;
    Keys = other.Keys;
    KeyRows = other.KeyRows;
    BarcodeRows = other.BarcodeRows;
    DirtyFirst = 0;
    DirtyLast = -1;
    if (Observer) Observer->TableReset();
    return *this;
}

// Only grows the storage, so rows hidden by a smaller row count keep their cells. New rows get the
// column defaults; a null default leaves the cell null. The new rows' Keys start empty.
void TItemTable::GrowStorage(int dataRows) {
    const int old = StoredRows();
    if (dataRows <= old) return;
    Cells.resize(qsizetype(dataRows) * Columns);
    Keys.resize(dataRows);
    for (int r = old + 1; r <= dataRows; ++r)
        for (int c = 1; c <= Columns; ++c)
            if (const QString &d = Default(c); !d.isNull()) Cells[At(r, c)] = d;
    // Defaults have no name, so the new rows need no index entries, except a
    // barcode default (there is none, but keep the index honest).
    const int bc = BarcodeColumn();
    if (bc > 0 && !Default(bc).isEmpty())
        for (int r = old + 1; r <= dataRows; ++r) IndexBarcode(r, QString(), Default(bc));
}

void TItemTable::SetRowCount(int rowCount) {
    rowCount = std::max(rowCount, 1);
    // Returns early when nothing would change, so the observer gets no reset pair. Example:
    // rowCount 5001 means 5000 data rows, so storage must already hold at least 5000 rows.
    if (rowCount == Rows && StoredRows() >= rowCount - 1) return;
    if (Observer) Observer->TableAboutToReset();
    // A shrink grows nothing and only lowers Rows; the rows above stay stored.
    GrowStorage(rowCount - 1);
    Rows = rowCount;
    DirtyFirst = 0;
    DirtyLast = -1;
    if (Observer) Observer->TableReset();
}

QString TItemTable::Cell(int row, int col) const {
    if (row < 1 || row > LastRow()) return QString();
    if (col == 0) return QString::number(row);
    if (col < 1 || col > Columns) return QString();
    return Cells[qsizetype(At(row, col))];
}

QStringList TItemTable::RowCells(int row) const {
    QStringList out;
    out.reserve(Columns);
    for (int c = 1; c <= Columns; ++c) out << Cell(row, c);
    return out;
}

void TItemTable::SetCell(int row, int col, const QString &text) {
    if (row < 1 || row > LastRow() || col < 1 || col > Columns) return;
    // Compared before the cell is taken for writing: a table that shares its
    // cells with a copy keeps sharing them when nothing changes.
    const qsizetype at = At(row, col);
    if (std::as_const(Cells)[at] == text) return;
    QString &cell = Cells[at];
    // The old text is copied before the write, because IndexBarcode needs it to remove the row
    // from its former barcode entry.
    const QString old = cell;
    cell = text;
    // Keys still holds the key from before this write, which IndexName needs as the key to move
    // the row away from.
    if (col == NameColumn()) IndexName(row, Keys[qsizetype(row - 1)]);
    if (col == BarcodeColumn()) IndexBarcode(row, old, text);
    Changed(row, row);
}

void TItemTable::IndexName(int row, const QString &oldKey) {
    const QString key = NameKey(std::as_const(Cells)[At(row, NameColumn())]);
    // An edit that leaves the key unchanged, such as changing only the case or outer blanks, does
    // not touch the index.
    if (key == oldKey) return;
    if (!oldKey.isEmpty()) EraseSorted(KeyRows, oldKey, row);
    Keys[qsizetype(row - 1)] = key;
    if (!key.isEmpty()) InsertSorted(KeyRows[key], row);
}

void TItemTable::IndexBarcode(int row, const QString &oldText, const QString &newText) {
    if (!oldText.isEmpty()) EraseSorted(BarcodeRows, oldText, row);
    if (!newText.isEmpty()) InsertSorted(BarcodeRows[newText], row);
}

// Scans every stored row, hidden ones too. Rows are pushed in increasing order, so each list comes
// out ascending without sorting.
void TItemTable::RebuildIndex() {
    KeyRows.clear();
    BarcodeRows.clear();
    const int bc = BarcodeColumn();
    for (int r = 1; r <= StoredRows(); ++r) {
        const QString key = NameKey(std::as_const(Cells)[At(r, NameColumn())]);
        Keys[qsizetype(r - 1)] = key;
        if (!key.isEmpty()) KeyRows[key].push_back(r);
        if (bc > 0) {
            const QString &code = std::as_const(Cells)[At(r, bc)];
            if (!code.isEmpty()) BarcodeRows[code].push_back(r);
        }
    }
}

QString TItemTable::RowKey(int row) const {
    if (row < 1 || row > LastRow()) return QString();
    return Keys[qsizetype(row - 1)];
}

int TItemTable::FindName(const QString &key, int exceptRow, int lastRow) const {
    if (key.isEmpty()) return 0;
    const auto it = KeyRows.constFind(key);
    if (it == KeyRows.constEnd()) return 0;
    // A negative lastRow means the whole table; any other value is capped at LastRow().
    const int limit = lastRow < 0 ? LastRow() : std::min(lastRow, LastRow());
    return FirstOther(it.value(), exceptRow, limit);
}

int TItemTable::FindBarcode(const QString &text, int exceptRow) const {
    if (text.isEmpty()) return 0;
    const auto it = BarcodeRows.constFind(text);
    if (it == BarcodeRows.constEnd()) return 0;
    return FirstOther(it.value(), exceptRow, LastRow());
}

int TItemTable::LastNamedRow() const {
    // Reads Cells directly, so a name of blanks counts as a name here, even though its key is
    // empty.
    for (int r = LastRow(); r >= 1; --r)
        if (!Cells[qsizetype(At(r, NameColumn()))].isEmpty()) return r;
    return 0;
}

void TItemTable::ResetRows(int first, int last) {
    first = std::max(first, 1);
    last = std::min(last, LastRow());
    if (last < first) return;
    // The Batch turns the per-cell notifications into one CellsChanged when it ends. Cells that
    // already hold their default are skipped by SetCell.
    Batch batch(*this);
    for (int r = first; r <= last; ++r)
        for (int c = 1; c <= Columns; ++c) SetCell(r, c, Default(c));
}

void TItemTable::ResetGrid() {
    // Hidden rows are dropped first, so a later grow of the row count refills them with defaults
    // instead of bringing back the earlier document's rows.
    DropHiddenRows();
    ResetRows(1, LastRow());
}

void TItemTable::DropHiddenRows() {
    const int keep = LastRow();
    if (StoredRows() <= keep) return;
    // Shrinks the storage to LastRow() rows; the index entries for the rows cut off are pruned
    // below.
    Cells.resize(qsizetype(keep) * Columns);
    Keys.resize(keep);
    for (QHash<QString, std::vector<int>> *index : {&KeyRows, &BarcodeRows}) {
        for (auto it = index->begin(); it != index->end();) {
            std::vector<int> &rows = it.value();
            rows.erase(std::remove_if(rows.begin(), rows.end(), [keep](int r) { return r > keep; }),
                       rows.end());
            // Erasing returns the next iterator, so the loop advances only when the entry stays.
            it = rows.empty() ? index->erase(it) : std::next(it);
        }
    }
}

void TItemTable::ClearCells(int top, int left, int bottom, int right) {
    top = std::max(top, 1);
    bottom = std::min(bottom, LastRow());
    left = std::max(left, 1);
    right = std::min(right, Columns);
    // Empty or clamped-away ranges run no loop, and the Batch then reports nothing, because its
    // dirty range stays empty.
    Batch batch(*this);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) SetCell(r, c, Default(c));
}

void TItemTable::MoveRow(int from, int to) {
    if (from == to || from < 1 || to < 1 || from > LastRow() || to > LastRow()) return;
    const auto fromAt = Cells.begin() + At(from, 1);
    const auto toAt = Cells.begin() + At(to, 1);
    // With Columns = 3 and a move from row 2 to row 4, rotating rows 2..4 left by one row gives 3,
    // 4, 2. A move from row 4 to row 2 rotates so that row 4 comes first: 4, 2, 3. Keys are not
    // rotated; RebuildIndex recomputes them.
    if (from < to)
        std::rotate(fromAt, fromAt + Columns, toAt + Columns);
    else
        std::rotate(toAt, fromAt, fromAt + Columns);
    // The rows between changed their numbers: index them again.
    RebuildIndex();
    Changed(std::min(from, to), std::max(from, to));
}

void TItemTable::BeginUpdate() {
    ++UpdateDepth;
}

void TItemTable::EndUpdate() {
    // Reports only when the outermost batch ends and something changed. An EndUpdate without a
    // matching BeginUpdate is ignored. The range is cleared before the call, so a write made by
    // the observer starts fresh.
    if (UpdateDepth > 0 && --UpdateDepth == 0 && DirtyLast >= DirtyFirst) {
        const int first = DirtyFirst, last = DirtyLast;
        DirtyFirst = 0;
        DirtyLast = -1;
        if (Observer) Observer->CellsChanged(first, last);
    }
}

void TItemTable::Changed(int first, int last) {
    if (UpdateDepth > 0) {
        // An empty range is marked by DirtyLast < DirtyFirst. Example: a change to row 7, then
        // rows 3..4, gives the range 3..7.
        if (DirtyLast < DirtyFirst) {
            DirtyFirst = first;
            DirtyLast = last;
        } else {
            DirtyFirst = std::min(DirtyFirst, first);
            DirtyLast = std::max(DirtyLast, last);
        }
        return;
    }
    if (Observer) Observer->CellsChanged(first, last);
}
