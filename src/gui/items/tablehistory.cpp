/*
 * Turns changes to one item table into undo steps by comparing rows with a shadow copy of the
 * table. Touched widens a dirty row range, and Checkpoint compares only that range with Shadow,
 * copies the new cells into Shadow and pushes one TRowsCommand holding each changed row's cells
 * before and after. Absorb takes the dirty rows into Shadow without a step, and Reset copies the
 * whole table. Undo and redo call Apply, which writes the rows into both Table and Shadow while
 * Applying is set, so its own writes are not recorded as new changes.
 */
#include "tablehistory.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

namespace {

// The rows of one step with their cells before and after.
class TRowsCommand : public QUndoCommand {
  public:
    TRowsCommand(TTableHistory *history, const QString &text, QList<int> rows,
                 QList<QStringList> before, QList<QStringList> after)
        : QUndoCommand(text),
          History(history),
          Rows(std::move(rows)),
          Before(std::move(before)),
          After(std::move(after)) {}
    void undo() override { History->Apply(Rows, Before); }
    // QUndoStack::push calls redo at once; the Pushed flag skips that first call, so only a real
    // redo after an undo writes the After cells.
    void redo() override {
        // The change is in the table already when the step is pushed.
        if (Pushed) History->Apply(Rows, After);
        Pushed = true;
    }

  private:
    TTableHistory *History;
    QList<int> Rows;
    QList<QStringList> Before, After;
    bool Pushed = false;
};

}  // namespace

TTableHistory::TTableHistory(TItemTable &table, QUndoStack *stack, QObject *parent)
    : QObject(parent), Table(table), Stack(stack), Shadow(table) {}

void TTableHistory::Touched(int firstRow, int lastRow) {
    // Apply's writes reach here through the table's observer; ignoring them keeps an undo or redo
    // from becoming the next step.
    if (Applying) return;
    // The range 0, -1 (or any reversed range) stands for rows 1 to LastRow.
    if (lastRow < firstRow) {  // the whole table
        firstRow = 1;
        lastRow = Table.LastRow();
    }
    // An empty dirty range is kept as DirtyLast below DirtyFirst; otherwise ranges merge, so
    // Touched(5, 7) then Touched(2, 3) gives rows 2 to 7.
    if (DirtyLast < DirtyFirst) {
        DirtyFirst = firstRow;
        DirtyLast = lastRow;
    } else {
        DirtyFirst = std::min(DirtyFirst, firstRow);
        DirtyLast = std::max(DirtyLast, lastRow);
    }
}

void TTableHistory::Checkpoint(const QString &text) {
    if (DirtyLast < DirtyFirst) return;
    // A different row count cannot be compared row by row, so the pending changes get no step of
    // their own and become the base.
    if (Shadow.RowCount() != Table.RowCount()) {  // another model: a new base
        Reset();
        return;
    }
    QList<int> rows;
    QList<QStringList> before, after;
    // The range is clamped to rows 1 to LastRow, so a range wider than the table reads no row
    // outside it.
    const int last = std::min(DirtyLast, Table.LastRow());
    for (int r = std::max(1, DirtyFirst); r <= last; ++r) {
        QStringList now = Table.RowCells(r), then = Shadow.RowCells(r);
        if (now == then) continue;
        rows << r;
        before << then;
        // Shadow takes the new cells here, so the next checkpoint compares against this state.
        for (int c = 1; c <= Table.LastColumn(); ++c) Shadow.SetCell(r, c, now[c - 1]);
        after << std::move(now);
    }
    DirtyFirst = 0;
    DirtyLast = -1;
    // A range that was touched but ends up unchanged pushes nothing.
    if (!rows.isEmpty())
        Stack->push(
            new TRowsCommand(this, text, std::move(rows), std::move(before), std::move(after)));
}

void TTableHistory::Absorb() {
    if (DirtyLast < DirtyFirst) return;
    if (Shadow.RowCount() != Table.RowCount()) {
        Reset();
        return;
    }
    const int last = std::min(DirtyLast, Table.LastRow());
    for (int r = std::max(1, DirtyFirst); r <= last; ++r)
        for (int c = 1; c <= Table.LastColumn(); ++c) Shadow.SetCell(r, c, Table.Cell(r, c));
    DirtyFirst = 0;
    DirtyLast = -1;
}

void TTableHistory::Reset() {
    Shadow = Table;
    DirtyFirst = 0;
    DirtyLast = -1;
}

void TTableHistory::Apply(const QList<int> &rows, const QList<QStringList> &cells) {
    Applying = true;
    {
        // The inner scope ends the batch before Applying is cleared and Applied is emitted.
        TItemTable::Batch batch(Table);
        for (qsizetype i = 0; i < rows.size(); ++i)
            for (int c = 1; c <= Table.LastColumn(); ++c) {
                // value() gives an empty string for a column the stored row lacks, so such a cell
                // is cleared.
                Table.SetCell(rows[i], c, cells[i].value(c - 1));
                Shadow.SetCell(rows[i], c, cells[i].value(c - 1));
            }
    }
    Applying = false;
    emit Applied();
}
