/*
 * An editable table view whose cells are edited through a line editor; every typed character
 * passes through a TGridRules object that filters it, may change it, and later validates, clears
 * and moves cells, with rows and columns given to the rules 1-based. TCellEditor sends keys to the
 * grid, TGridDelegate creates those editors and hands painting of refused rows to the grid, and
 * TGridHeader paints titles, caches section sizes and marks refused rows red. The grid keeps the
 * open editor and its cell in CellEditor and EditorIndex, plus an edit-mode flag that can be on
 * with no editor open. The current cell is checked before the current cell changes, before Enter
 * or Tab moves, and after focus leaves for another control of the window; a failed check reopens
 * the editor. SetSource must be called before any of this, because without rules no key is
 * accepted.
 */
#include "editgrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTimer>
#include <algorithm>

#include "text/operator.h"

namespace {

// Pen colour of the header, corner and title texts drawn by DrawFixedText.
const QColor Navy(0, 0, 128);

// True only for printable text typed without Ctrl, Alt or Meta; Shift is allowed. For example 'a'
// counts, while Ctrl+C, Backspace's "\b" (8, below 32) and Delete's 127 do not.
bool IsTypedText(const QKeyEvent *e) {
    const QString t = e->text();
    if (t.isEmpty() || t[0].unicode() < 32 || t[0].unicode() == 127) return false;
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

// Centres the text when it fits the rect less 2 pixels on each side, else left-aligns it so its
// beginning shows. Example: a 50-pixel rect leaves 46, so a 60-pixel title is drawn from the left.
// save and restore hand the painter back to the caller unchanged.
void DrawFixedText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font) {
    painter->save();
    painter->setFont(font);
    painter->setPen(Navy);
    const QRect area = rect.adjusted(2, 0, -2, 0);
    const bool fits = painter->fontMetrics().horizontalAdvance(text) <= area.width();
    painter->drawText(
        area, Qt::AlignVCenter | Qt::TextSingleLine | (fits ? Qt::AlignHCenter : Qt::AlignLeft),
        text);
    painter->restore();
}

// ---------------------------------------------------------------------------
// TCellEditor

TCellEditor::TCellEditor(QWidget *parent, TEditGrid *grid) : QLineEdit(parent), Grid(grid) {
    setFrame(false);
    // Every character comes through the key filter: no input method, no drop,
    // no context menu paste.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    setDragEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Every change goes straight into the model, so the cell always holds what the editor shows.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString &text) { Grid->EditorTextChanged(text); });
}

// Each character is checked against the editor's current text, which is read again for every
// character and so includes earlier insertions. An accepted character goes in as TypedChar maps
// it; a refused one beeps, and the next character is still tried.
void TCellEditor::TypeText(const QString &text) {
    for (QChar c : text) {
        if (Grid->FilterTyped(this->text(), hasSelectedText(), c))
            insert(QString(Grid->TypedChar(c)));
        else
            Grid->RefuseKey(c);
    }
}

// Tab and Backtab are caught here because QWidget::event would use them to move the focus before
// keyPressEvent is reached; the key is consumed whatever the grid does with it.
bool TCellEditor::event(QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            Grid->PLUGridKeyDown(k, true);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TCellEditor::keyPressEvent(QKeyEvent *e) {
    // Grid keys come first; with fromEditor true, Escape cancels the edit while Delete and
    // Backspace go on to the line edit.
    if (Grid->PLUGridKeyDown(e, true)) return;
    if (e->matches(QKeySequence::Paste)) {
        // One line of the clipboard, typed key by key.
        QString text = QGuiApplication::clipboard()->text();
        // Only the text before the first line break is typed.
        const qsizetype end = text.indexOf(QRegularExpression("[\r\n]"));
        if (end >= 0) text.truncate(end);
        TypeText(text);
        return;
    }
    // The rules hear of Backspace, and the line edit still deletes the character below, because
    // "\b" is not typed text.
    if (e->key() == Qt::Key_Backspace) Grid->EditorBackspace();
    if (IsTypedText(e)) {
        TypeText(e->text());
        return;
    }
    // Caret keys, Home, End and selection stay with the line edit.
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TGridHeader

TGridHeader::TGridHeader(Qt::Orientation orientation, TEditGrid *grid)
    : QHeaderView(orientation, grid), Grid(grid) {
    // Clicking a header neither sorts nor selects.
    setSectionsClickable(false);
    setHighlightSections(false);
}

// Caches sizes by title text; the cache is dropped when the font or style changes or a model is
// set, so a size is never from an old measurement.
QSize TGridHeader::sectionSizeFromContents(int logicalIndex) const {
    const QAbstractItemModel *m = model();
    // Only a section that is text alone in the header's font is kept.
    if (!m || isSortIndicatorShown() ||
        m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid() ||
        m->headerData(logicalIndex, orientation(), Qt::FontRole).isValid() ||
        m->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // Sizes measured in an earlier font no longer hold.
    if (font() != MeasuredFont) {
        SizeOfText.clear();
        MeasuredFont = font();
    }
    const QString text = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // Sections with equal text share a single measurement.
    if (const auto known = SizeOfText.constFind(text); known != SizeOfText.cend()) return *known;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    SizeOfText.insert(text, size);
    return size;
}

void TGridHeader::changeEvent(QEvent *event) {
    if (event->type() == QEvent::StyleChange) SizeOfText.clear();
    QHeaderView::changeEvent(event);
}

void TGridHeader::setModel(QAbstractItemModel *model) {
    SizeOfText.clear();
    QHeaderView::setModel(model);
}

// The section frame is drawn without text, then the text is drawn here. A vertical section whose
// 1-based row the rules refuse is filled red, its text at the top left; every other section gets
// the centred navy text.
void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    QStyleOptionHeader opt;
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const QString text =
        model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (orientation() == Qt::Vertical && Grid->Rules() &&
        Grid->Rules()->IsRefused(logicalIndex + 1)) {
        const QRect red = rect.adjusted(0, 1, 0, -1);
        painter->fillRect(red, Qt::red);
        painter->setPen(Grid->palette().color(QPalette::Text));
        painter->drawText(red.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        return;
    }
    DrawFixedText(painter, rect, text, font());
}

// ---------------------------------------------------------------------------
// TGridDelegate

TGridDelegate::TGridDelegate(TEditGrid *grid) : QStyledItemDelegate(grid), Grid(grid) {}

// EditorCreated tells the grid which editor is open and on which cell; OpenEditor learns from it
// whether edit() opened one.
QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                     const QModelIndex &index) const {
    auto *editor = new TCellEditor(parent, Grid);
    editor->setFont(Grid->font());
    Grid->EditorCreated(editor, index);
    return editor;
}

void TGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    auto *e = static_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // The editor writes every change into the cell; do not put the text back
    // under the caret.
    if (e->text() != text) e->setText(text);
}

void TGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                 const QModelIndex &index) const {
    // On commit the editor's text is written once more; EditorTextChanged has already stored it.
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}

// The grid paints refused rows; any other cell gets the default painting.
void TGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const {
    if (!Grid->PLUGridDrawCell(painter, option, index))
        QStyledItemDelegate::paint(painter, option, index);
}

// Returning false lets keys reach TCellEditor::keyPressEvent and keeps the delegate from
// committing or closing on focus loss; FocusChanged and PLUGridExit handle leaving.
bool TGridDelegate::eventFilter(QObject *object, QEvent *event) {
    // The grid decides about Enter, Tab, Escape and leaving the editor.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusOut) return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------------------
// TEditGrid

TEditGrid::TEditGrid(QWidget *parent) : QTableView(parent) {
    // With NoEditTriggers, editing starts only through OpenEditor: typing, F2 or a double click.
    setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
    setVerticalHeader(new TGridHeader(Qt::Vertical, this));
    setItemDelegate(new TGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Rows can be dragged in the header; RowMoved puts the header back and moves the rows through
    // the rules.
    verticalHeader()->setSectionsMovable(true);
    verticalHeader()->setFirstSectionMovable(true);
    // One line of text per row.
    const QFontMetrics fm(font());
    verticalHeader()->setMinimumSectionSize(fm.height() + 2);
    verticalHeader()->setDefaultSectionSize(fm.height() + 6);
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, &TEditGrid::RowMoved);
    // The application-wide signal also sees the focus leave from the cell editor.
    connect(qApp, &QApplication::focusChanged, this, &TEditGrid::FocusChanged);
    // The corner cell shows the number column's title.
    Corner = findChild<QAbstractButton *>();
    if (Corner) Corner->installEventFilter(this);
}

// Rules are set before the model so FitCorner and painting see them. A reset destroys editors, so
// the pointers are dropped before it and the old 1-based cell is restored after it, clamped.
// Example: cell (9,3) with 8 rows afterwards becomes (8,3); with no current cell, (0,0) becomes
// (1,1).
void TEditGrid::SetSource(QAbstractItemModel *model, TGridRules *rules) {
    GridRules = rules;
    setModel(model);
    FitCorner();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        ResetCell = QPoint(CurrentCol(), CurrentRow());
        CellEditor = nullptr;
        EditorIndex = QModelIndex();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        const int row = std::clamp(ResetCell.y(), 1, std::max(1, LastRow()));
        const int col = std::clamp(ResetCell.x(), 1, std::max(1, LastCol()));
        SetCurrentCell(row, col);
    });
    // On an empty model this changes nothing, as SetCurrentCell ignores rows beyond LastRow.
    SetCurrentCell(1, 1);
}

// Returning true skips the button's own painting; without rules it paints as usual.
bool TEditGrid::eventFilter(QObject *object, QEvent *event) {
    if (event->type() == QEvent::Paint && object == Corner && GridRules) {
        QWidget *corner = Corner;
        QPainter painter(corner);
        QStyleOptionHeader opt;
        opt.initFrom(corner);
        opt.rect = corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, corner);
        DrawFixedText(&painter, corner->rect(), GridRules->CornerTitle(),
                      horizontalHeader()->font());
        return true;
    }
    return QTableView::eventFilter(object, event);
}

// The 10 pixels are a margin beside the measured title.
void TEditGrid::FitCorner() {
    // The number column is at least as wide as its title.
    if (GridRules)
        verticalHeader()->setMinimumWidth(
            QFontMetrics(verticalHeader()->font()).horizontalAdvance(GridRules->CornerTitle()) +
            10);
}

// 1-based; 0 when there is no current cell.
int TEditGrid::CurrentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

int TEditGrid::CurrentCol() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() + 1 : 0;
}

int TEditGrid::LastRow() const {
    return model() ? model()->rowCount() : 0;
}
int TEditGrid::LastCol() const {
    return model() ? model()->columnCount() : 0;
}

// Cells outside 1..LastRow and 1..LastCol are ignored. The selection becomes this single cell.
// This does not pass through moveCursor, so callers check the cell they leave themselves.
void TEditGrid::SetCurrentCell(int row, int col) {
    if (!model() || row < 1 || col < 1 || row > LastRow() || col > LastCol()) return;
    const QModelIndex index = model()->index(row - 1, col - 1);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

// The flag stays as set even if no editor opens or the view closes the editor later.
void TEditGrid::SetEditMode(bool on) {
    InEditMode = on;
    if (on)
        OpenEditor(true);
    else
        CloseEditor();
}

// An editor open on another cell is closed first. TextBeforeEdit keeps the text for Escape.
// AllEditTriggers makes edit() work despite NoEditTriggers. selectAll true lets the next key
// replace the text; false puts the caret at the end.
void TEditGrid::OpenEditor(bool selectAll) {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return;
    if (CellEditor && EditorIndex != index) CloseEditor();
    if (!CellEditor) {
        scrollTo(index);
        TextBeforeEdit = index.data(Qt::EditRole).toString();
        edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    }
    if (!CellEditor) return;
    if (selectAll)
        CellEditor->selectAll();
    else
        CellEditor->end(false);
    CellEditor->setFocus();
    emit EditorShown(true);
}

void TEditGrid::EditorCreated(TCellEditor *editor, const QModelIndex &index) {
    CellEditor = editor;
    EditorIndex = index;
}

// Pointers are cleared before closeEditor so calls it sets off see no editor. Focus comes back to
// the grid only if the editor had it, so a control the operator moved to keeps it.
void TEditGrid::CloseEditor() {
    if (!CellEditor) return;
    TCellEditor *editor = CellEditor;
    CellEditor = nullptr;
    EditorIndex = QModelIndex();
    const bool hadFocus = editor->hasFocus();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hadFocus) setFocus();
    emit EditorShown(false);
}

// Writes only a different text, so the setText in dataChanged does not start another write.
void TEditGrid::EditorTextChanged(const QString &text) {
    if (!EditorIndex.isValid() || !model()) return;
    if (EditorIndex.data(Qt::EditRole).toString() != text)
        model()->setData(EditorIndex, text, Qt::EditRole);
}

// Without rules or an open editor every character is refused.
bool TEditGrid::FilterTyped(const QString &text, bool hasSelection, QChar c) {
    if (!GridRules || !EditorIndex.isValid()) return false;
    return GridRules->FilterKey(EditorIndex.row() + 1, EditorIndex.column() + 1, text, hasSelection,
                                c);
}

// Falls back to the current cell when no editor is open; without rules the character stays as
// typed.
QChar TEditGrid::TypedChar(QChar c) const {
    const QModelIndex at = EditorIndex.isValid() ? QModelIndex(EditorIndex) : currentIndex();
    if (!GridRules || !at.isValid()) return c;
    return GridRules->TypedChar(at.row() + 1, at.column() + 1, c);
}

void TEditGrid::EditorBackspace() {
    if (GridRules && EditorIndex.isValid())
        GridRules->Backspace(EditorIndex.row() + 1, EditorIndex.column() + 1);
}

void TEditGrid::CancelEdit() {
    // Escape: the cell gets back the text it had when the editor opened.
    if (EditorIndex.isValid() && model())
        model()->setData(EditorIndex, TextBeforeEdit, Qt::EditRole);
    CloseEditor();
}

// Uses the Messages object when one is set, else a plain message box over the window.
void TEditGrid::ShowMessage(const QString &text) {
    if (Messages)
        Messages->Information(text);
    else
        QMessageBox::information(window(), QString(), text);
}

// InCheck stops re-entry, as a message box moves the focus and can start another check; a
// re-entrant call, or one without rules, returns false. On success edit mode ends and the editor
// closes; on failure the message shows, an optional beep sounds and the editor reopens with its
// text selected.
bool TEditGrid::CheckCurrentCell() {
    if (InCheck || !GridRules) return false;
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return true;
    InCheck = true;
    const TCellCheck r = GridRules->Validate(index.row() + 1, index.column() + 1);
    if (r.Ok) {
        SetEditMode(false);
        InCheck = false;
        return true;
    }
    if (!r.Message.isEmpty()) ShowMessage(r.Message);
    if (BeepOnFailure) QApplication::beep();
    SetEditMode(true);
    InCheck = false;
    return false;
}

// Each range goes to the rules as 1-based inclusive corners; CellsCleared follows once, after all
// ranges.
void TEditGrid::ClearSelection() {
    if (!GridRules || !model()) return;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        if (currentIndex().isValid())
            GridRules->ClearCells(CurrentRow(), CurrentCol(), CurrentRow(), CurrentCol());
    } else {
        // Cells picked with Ctrl are several ranges.
        for (const QItemSelectionRange &r : selection)
            GridRules->ClearCells(r.top() + 1, r.left() + 1, r.bottom() + 1, r.right() + 1);
    }
    GridRules->CellsCleared();
}

// Outside edit mode the first character must suit an empty cell. It then goes in without a second
// check, and the rest through TypeText. Example: typing "5" on a cell holding "12.50" leaves "5",
// and setText(QString()) writes the empty text into the cell first.
void TEditGrid::PLUGridKeyPress(const QString &text) {
    if (!GridRules || !currentIndex().isValid()) return;
    const QChar c = text[0];
    if (!InEditMode) {
        // The key must fit the cleared cell, or nothing changes: a stray
        // letter in a price cell does not wipe the price.
        if (!GridRules->FilterKey(CurrentRow(), CurrentCol(), QString(), false, c)) {
            RefuseKey(c);
            return;
        }
        GridRules->OperatorEdited();
        InEditMode = true;
        OpenEditor(false);
        if (!CellEditor) return;
        CellEditor->setText(QString());
        CellEditor->insert(QString(TypedChar(c)));
        CellEditor->TypeText(text.mid(1));
        return;
    }
    // In edit mode without an editor: the editor opens with the text
    // selected, and the key replaces it.
    OpenEditor(true);
    if (CellEditor) CellEditor->TypeText(text);
}

// Right, then to the first column of the next row; the last cell stays put. Example: with 11
// columns, (3,11) goes to (4,1).
void TEditGrid::MoveAfterEnter() {
    int row = CurrentRow(), col = CurrentCol();
    if (col < LastCol()) {
        ++col;
    } else if (row < LastRow()) {
        ++row;
        col = 1;
    }
    SetCurrentCell(row, col);
}

// Backward from (2,1) goes to the last column of row 1; from (1,1) backward or from the last cell
// forward the focus leaves the grid.
void TEditGrid::MoveAfterTab(bool forward) {
    int row = CurrentRow(), col = CurrentCol();
    if (forward && col < LastCol()) {
        ++col;
    } else if (forward && row < LastRow()) {
        ++row;
        col = 1;
    } else if (!forward && col > 1) {
        --col;
    } else if (!forward && row > 1) {
        --row;
        col = LastCol();
    } else {
        LeaveGrid(forward);  // past the grid's first or last cell
        return;
    }
    SetCurrentCell(row, col);
}

void TEditGrid::RefuseKey(QChar c) {
    // A key the cell does not take changes nothing; the operator hears and
    // sees that it was refused.
    QApplication::beep();
    const QModelIndex at = EditorIndex.isValid() ? QModelIndex(EditorIndex) : currentIndex();
    if (at.isValid()) emit KeyRefused(at.row() + 1, at.column() + 1, c);
}

bool TEditGrid::event(QEvent *e) {
    // Tab reaches the grid's own handler instead of moving the focus.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & Qt::AltModifier)) {
            PLUGridKeyDown(k, false);
            return true;
        }
    }
    return QTableView::event(e);
}

// Returns true when the key is handled. A passed check ends edit mode, so after Up or Down the
// editor is closed. At the first or last row the key is eaten. From the editor the view moves
// here; from the grid false lets keyPressEvent pass the key to QTableView. Escape, Delete and
// Backspace go on to the editor or the view where they have no use here.
bool TEditGrid::PLUGridKeyDown(QKeyEvent *e, bool fromEditor) {
    switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (!InEditMode) return false;  // the table moves; leaving the cell checks it
            if (!CheckCurrentCell()) return true;
            const int row = CurrentRow();
            if ((e->key() == Qt::Key_Up && row == 1) ||
                (e->key() == Qt::Key_Down && row == LastRow()))
                return true;
            if (fromEditor) {
                QTableView::keyPressEvent(e);
                return true;
            }
            return false;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A failed check keeps the cell, with its editor reopened.
            if (CheckCurrentCell()) MoveAfterEnter();
            return true;
        case Qt::Key_F2:
            SetEditMode(true);  // as PLUGridDblClick
            return true;
        case Qt::Key_Escape:
            if (!fromEditor) return false;
            CancelEdit();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            // As in a spreadsheet: Tab and Shift+Tab keep what was typed and
            // go to the next or previous cell; Ctrl+Tab leaves the grid.
            const bool forward = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
            if (e->modifiers() & Qt::ControlModifier)
                LeaveGrid(forward);
            else if (CheckCurrentCell())
                MoveAfterTab(forward);
            return true;
        }
        case Qt::Key_Delete:
            if (fromEditor) return false;
            ClearSelection();
            return true;
        case Qt::Key_Backspace:
            if (fromEditor) return false;
            if (GridRules && currentIndex().isValid())
                GridRules->Backspace(CurrentRow(), CurrentCol());
            return true;
        default:
            return false;
    }
}

// Grid keys first, then typed text starts or continues an edit, and the view gets the rest.
void TEditGrid::keyPressEvent(QKeyEvent *e) {
    if (PLUGridKeyDown(e, false)) return;
    if (IsTypedText(e)) {
        PLUGridKeyPress(e->text());
        return;
    }
    QTableView::keyPressEvent(e);
}

// Returns false for rows the rules accept, so the delegate paints them as usual. A selected
// refused cell is darker red with white text.
bool TEditGrid::PLUGridDrawCell(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    if (!GridRules || !GridRules->IsRefused(index.row() + 1)) return false;
    // A row the register refused: red, its text at the top left.
    const QRect red = option.rect.adjusted(0, 1, 0, -1);
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(red, selected ? QColor(176, 0, 0) : QColor(Qt::red));
    painter->save();
    painter->setFont(option.font);
    painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
    painter->drawText(red.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
    return true;
}

bool TEditGrid::PLUGridSelectCell(const QModelIndex &target) {
    // Moving to another cell checks the one that is left; a failed check
    // refuses the move. (The alcohol box follows the current cell.)
    if (!target.isValid() || !currentIndex().isValid() || target == currentIndex()) return true;
    return CheckCurrentCell();
}

// A move whose check fails returns the current index, so the cursor stays.
QModelIndex TEditGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    return PLUGridSelectCell(target) ? target : currentIndex();
}

// A refused press is accepted and dropped so the view neither moves nor selects. A left press
// starts a drag that holds the current cell where it began.
void TEditGrid::mousePressEvent(QMouseEvent *e) {
    if (!PLUGridSelectCell(indexAt(e->position().toPoint()))) {
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
    Dragging = e->button() == Qt::LeftButton;
    DragCurrent = currentIndex();
}

void TEditGrid::mouseMoveEvent(QMouseEvent *e) {
    QTableView::mouseMoveEvent(e);
    // Dragging a range keeps the current cell where the press was.
    if (Dragging && DragCurrent.isValid() && currentIndex() != DragCurrent)
        selectionModel()->setCurrentIndex(DragCurrent, QItemSelectionModel::NoUpdate);
}

void TEditGrid::mouseReleaseEvent(QMouseEvent *e) {
    QTableView::mouseReleaseEvent(e);
    Dragging = false;
}

// The check runs before the move; PLUGridDblClick then opens the editor on the new cell.
void TEditGrid::mouseDoubleClickEvent(QMouseEvent *e) {
    e->accept();
    const QModelIndex index = indexAt(e->position().toPoint());
    if (!index.isValid() || !PLUGridSelectCell(index)) return;
    if (index != currentIndex()) SetCurrentCell(index.row() + 1, index.column() + 1);
    PLUGridDblClick();
}

void TEditGrid::PLUGridDblClick() {
    SetEditMode(true);
}

// The view has already closed the editor of the cell it leaves, so only the pointers are dropped;
// the edit-mode flag stays. The signal carries 1-based numbers, 0 for none.
void TEditGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    if (CellEditor && EditorIndex != current) {
        // The view closes the editor of the cell it leaves.
        CellEditor = nullptr;
        EditorIndex = QModelIndex();
        emit EditorShown(false);
    }
    QTableView::currentChanged(current, previous);
    emit CurrentCellChanged(current.isValid() ? current.row() + 1 : 0,
                            current.isValid() ? current.column() + 1 : 0);
}

void TEditGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QList<int> &roles) {
    QTableView::dataChanged(topLeft, bottomRight, roles);
    // A cell written while its editor is open (a reset, a file, a session)
    // shows the new text in the editor too.
    if (CellEditor && EditorIndex.isValid() && EditorIndex.row() >= topLeft.row() &&
        EditorIndex.row() <= bottomRight.row() && EditorIndex.column() >= topLeft.column() &&
        EditorIndex.column() <= bottomRight.column()) {
        const QString text = EditorIndex.data(Qt::EditRole).toString();
        if (CellEditor->text() != text) CellEditor->setText(text);
    }
}

// Children count too, so the cell editor and the headers are inside the grid.
bool TEditGrid::InGrid(const QWidget *w) const {
    return w && (w == this || isAncestorOf(w));
}

// Focusing the grid first makes the next or previous control follow the grid in the tab order, not
// the editor.
void TEditGrid::LeaveGrid(bool forward) {
    setFocus(Qt::OtherFocusReason);
    focusNextPrevChild(forward);
}

// Looks at every TEditGrid in the same window.
bool TEditGrid::OtherGridReclaiming() const {
    const QList<TEditGrid *> grids = window()->findChildren<TEditGrid *>();
    return std::any_of(grids.begin(), grids.end(),
                       [this](const TEditGrid *g) { return g != this && g->ReclaimingFocus; });
}

void TEditGrid::FocusChanged(QWidget *old, QWidget *now) {
    // Leaving the grid for another control of the same window checks the
    // cell; a message box or another window does not count as leaving.
    if (!InGrid(old) || !now || InGrid(now) || now->window() != window()) return;
    // A grid that takes the focus back after a failed check takes it from a
    // control the operator is not leaving: that control checks nothing (two
    // grids with a bad cell each would otherwise take the focus from each
    // other for ever).
    if (OtherGridReclaiming()) return;
    // The check runs after the focus change has finished, so its message box and refocusing do not
    // happen inside it.
    QTimer::singleShot(0, this, &TEditGrid::PLUGridExit);
}

void TEditGrid::PLUGridExit() {
    // If the focus came back to the grid meanwhile, nothing was left and nothing is checked.
    if (InCheck || InGrid(QApplication::focusWidget())) return;
    // Lets other grids see that this focus move is a reclaim and skip their own check.
    ReclaimingFocus = true;
    if (!CheckCurrentCell()) {
        if (CellEditor)
            CellEditor->setFocus();
        else
            setFocus();
    }
    ReclaimingFocus = false;
}

void TEditGrid::RowMoved(int, int oldVisual, int newVisual) {
    if (RestoringRows) return;
    // The header only shows the move; the rows themselves move in the table
    // and every row keeps the number of its place.
    RestoringRows = true;
    // moveSection emits sectionMoved again; RestoringRows makes that call return at once. Example:
    // dragging row 2 to place 5 restores the header and calls MoveRow(2, 5).
    verticalHeader()->moveSection(newVisual, oldVisual);
    RestoringRows = false;
    CloseEditor();
    if (GridRules) GridRules->MoveRow(oldVisual + 1, newVisual + 1);
    viewport()->update();
    verticalHeader()->viewport()->update();
}
