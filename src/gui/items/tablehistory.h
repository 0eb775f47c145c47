#pragma once
// Undo and redo of the PLU and department tables. Every change to a table
// passes its observer, whoever makes it (typing, a paste, a fill, a row drag,
// an import, an upload); the history notes the rows it touched and, at a
// checkpoint (an edit closed, a command finished), turns the rows that differ
// from its shadow copy of the table into one step on the shared undo stack.
// Undoing a step writes the rows back as they were.
//
// New and Open start a new document: Reset() forgets the steps' base, and the
// window clears the stack.

#include <QList>
#include <QObject>
#include <QStringList>

#include "items/itemtable.h"

class QUndoStack;

class TTableHistory : public QObject {
    Q_OBJECT
  public:
    TTableHistory(TItemTable &table, QUndoStack *stack, QObject *parent = nullptr);

    // The table's observer says rows first..last changed (0, -1: all).
    void Touched(int firstRow, int lastRow);
    // Makes one undo step of what changed since the last checkpoint.
    void Checkpoint(const QString &text);
    // The table as it is now is the base of the next step.
    void Reset();
    // What changed since the last checkpoint becomes part of the base without
    // a step of its own (refusal marks a download set).
    void Absorb();

    // Writes `rows` back with their cells (undo and redo).
    void Apply(const QList<int> &rows, const QList<QStringList> &cells);

  signals:
    // An undo or redo changed the table.
    void Applied();

  private:
    TItemTable &Table;
    QUndoStack *Stack;
    TItemTable Shadow;
    int DirtyFirst = 0, DirtyLast = -1;
    bool Applying = false;
};
