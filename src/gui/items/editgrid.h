#pragma once
// The editable grid of the item tables and the recycling dialog: a QTableView
// over a table model with the grid's own key, edit and draw rules.
//
// Edit mode: the grid starts in edit mode with no editor open. A printable key
// outside edit mode clears the cell and opens the editor with that key as the
// cell's first character; F2 and a double-click open the editor on the cell's
// text. Leaving a cell (arrow keys, Enter, a click, leaving the grid) checks
// it first; a failed check shows its message, keeps the cell and opens the
// editor on it; a passed check closes the editor (edit mode off).
//
// The row numbers (column 0) and the titles (row 0) are the headers; rows are
// moved by dragging their number.

#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include "items/itemtables.h"

class IOperator;
class TEditGrid;

// What the grid asks of the table behind it. Rows and columns are table
// coordinates: data rows and columns from 1.
class TGridRules {
  public:
    virtual ~TGridRules() = default;
    virtual TCellCheck Validate(int row, int col) = 0;
    virtual bool FilterKey(int row, int col, const QString &text, bool hasSelection, QChar c) = 0;
    virtual void Backspace(int /*row*/, int /*col*/) {}
    // The character an accepted key enters (a decimal key enters the locale's
    // separator in a number column).
    virtual QChar TypedChar(int /*row*/, int /*col*/, QChar c) const { return c; }
    // Delete: the column defaults into a rectangle of cells.
    virtual void ClearCells(int top, int left, int bottom, int right) = 0;
    // Every rectangle of one Delete is cleared (one undo step for them all).
    virtual void CellsCleared() {}
    // A printable key started editing a cell outside edit mode.
    virtual void OperatorEdited() {}
    virtual bool IsRefused(int /*row*/) const { return false; }
    // A row dragged by its number from `from` to `to`.
    virtual void MoveRow(int /*from*/, int /*to*/) {}
    // The title of the fixed corner cell (row 0, column 0).
    virtual QString CornerTitle() const = 0;
};

// The cell editor: typed and pasted characters pass the column's key filter.
class TCellEditor : public QLineEdit {
    Q_OBJECT
  public:
    TCellEditor(QWidget *parent, TEditGrid *grid);
    // Types `text` as keys: each character that the filter refuses is dropped.
    void TypeText(const QString &text);

  protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

  private:
    TEditGrid *Grid;
};

// Headers drawn as the fixed cells: navy text on one line, centred when it
// fits and left-aligned when it does not; a refused row's number on red.
class TGridHeader : public QHeaderView {
    Q_OBJECT
  public:
    TGridHeader(Qt::Orientation orientation, TEditGrid *grid);

  protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    // The style's size of a section, kept by its text: the header asks for
    // the first and last hundred sections again after every change of rows,
    // font or columns, and a 7000-row table's numbers would be measured anew
    // each time. Forgotten when the font, the style or the model changes.
    // (Setting the grid's font sets the header's twice: the same font does
    // not forget the sizes.)
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent *event) override;

  public:
    void setModel(QAbstractItemModel *model) override;

  private:
    TEditGrid *Grid;
    mutable QHash<QString, QSize> SizeOfText;
    mutable QFont MeasuredFont;
};

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit TGridDelegate(TEditGrid *grid);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

  protected:
    bool eventFilter(QObject *object, QEvent *event) override;

  private:
    TEditGrid *Grid;
};

// Draws a fixed cell's text in navy: centred when it fits, else left-aligned.
void DrawFixedText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font);

class TEditGrid : public QTableView {
    Q_OBJECT
  public:
    explicit TEditGrid(QWidget *parent = nullptr);

    // The model shows the cells; the rules check and filter them. Neither is
    // owned.
    void SetSource(QAbstractItemModel *model, TGridRules *rules);
    TGridRules *Rules() const { return GridRules; }

    // Where check messages go (an information box each). Null: a message box.
    IOperator *Messages = nullptr;
    // A failed check also beeps (the recycling dialog).
    bool BeepOnFailure = false;

    bool EditMode() const { return InEditMode; }
    // On: editing allowed and the editor opened on the current cell. Off: the
    // editor closed.
    void SetEditMode(bool on);
    // Checks the current cell: passed, edit mode off; failed, its message and
    // edit mode on with the editor on the cell.
    bool CheckCurrentCell();
    // A check's message to the operator (Messages, or a message box).
    void ShowMessage(const QString &text);
    // The column defaults into every selected cell.
    void ClearSelection();

    // The open cell editor, or null.
    TCellEditor *Editor() const { return CellEditor; }
    // The current cell in table coordinates (0 when there is none).
    int CurrentRow() const;
    int CurrentCol() const;
    int LastRow() const;
    int LastCol() const;
    // Moves the current cell without a check.
    void SetCurrentCell(int row, int col);
    // Closes the editor without a check (edit mode unchanged).
    void CloseEditor();
    // Makes the number column as wide as its title at least.
    void FitCorner();

  signals:
    void CurrentCellChanged(int row, int col);
    void EditorShown(bool shown);
    // A typed key the cell did not take (it also beeps).
    void KeyRefused(int row, int col, QChar key);

  protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    bool eventFilter(QObject *object, QEvent *event) override;

  private:
    friend class TCellEditor;
    friend class TGridDelegate;

    // The grid's event handlers, shared by both tables (and the recycling
    // grid). Keys with a meaning of their own; true when handled.
    bool PLUGridKeyDown(QKeyEvent *e, bool fromEditor);
    // A printable key typed while no editor is open.
    void PLUGridKeyPress(const QString &text);
    // Whether the current cell may change to `target`.
    bool PLUGridSelectCell(const QModelIndex &target);
    void PLUGridDblClick();
    // Draws a data cell of a refused row; false for the ordinary drawing.
    // (The fixed cells are drawn by TGridHeader.)
    bool PLUGridDrawCell(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const;
    void OpenEditor(bool selectAll);
    void CancelEdit();
    void MoveAfterEnter();
    // Tab: the next cell, row by row; Shift+Tab the previous one. Past the
    // grid's ends the focus leaves it.
    void MoveAfterTab(bool forward);
    void RefuseKey(QChar c);
    void LeaveGrid(bool forward);
    void FocusChanged(QWidget *old, QWidget *now);
    // The focus left the grid for another control of its window.
    void PLUGridExit();
    // Whether another grid of this window is taking the focus back after a
    // failed check (ReclaimingFocus).
    bool OtherGridReclaiming() const;
    void RowMoved(int logicalIndex, int oldVisual, int newVisual);
    bool FilterTyped(const QString &text, bool hasSelection, QChar c);
    // What an accepted key enters in the cell being edited (or the current one).
    QChar TypedChar(QChar c) const;
    void EditorBackspace();
    void EditorTextChanged(const QString &text);
    void EditorCreated(TCellEditor *editor, const QModelIndex &index);
    bool InGrid(const QWidget *w) const;

    TGridRules *GridRules = nullptr;
    bool InEditMode = true;
    bool InCheck = false;
    bool ReclaimingFocus = false;  // taking the focus back after a failed check on leaving
    bool RestoringRows = false;
    bool Dragging = false;
    QModelIndex DragCurrent;
    QPointer<TCellEditor> CellEditor;
    QPersistentModelIndex EditorIndex;
    QString TextBeforeEdit;
    QPoint ResetCell;  // current cell kept over a model reset (column, row)
    QWidget *Corner = nullptr;
};
