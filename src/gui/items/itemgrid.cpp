/*
 * Links an item table to the edit grid. TItemTableModel presents TItemTable cells as a Qt model,
 * where model index (r, c) is table cell (r+1, c+1), and it also serves as the grid's rules by
 * passing checks and key filters to TItemTables. Operator writes go through SetByOperator, which
 * marks the tables modified. The table reports its changes through observer calls: they are merged
 * into one deferred repaint and passed to the optional History, whose Checkpoint groups them into
 * undo steps. TItemGrid adds the alcohol check boxes of a PLU table, column sizing by font with
 * widths the operator dragged, and tab-separated copy and paste.
 */
#include "itemgrid.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "lang/languageapplier.h"
#include "tablehistory.h"
#include "text/helpers.h"

// ---------------------------------------------------------------------------
// TItemTableModel

TItemTableModel::TItemTableModel(TItemTables &tables, TItemTable &table, QObject *parent)
    : QAbstractTableModel(parent), Tables(tables), Table(table) {
    // The model becomes the table's observer, so the table's change and reset calls reach it.
    Table.SetObserver(this);
}

TItemTableModel::~TItemTableModel() {
    // Another model may have become the observer since; it is detached only if this model still
    // is.
    if (Table.TableObserver() == this) Table.SetObserver(nullptr);
}

int TItemTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : Table.LastRow();
}

int TItemTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : Table.LastColumn();
}

QVariant TItemTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    // Display and edit roles show the same text: model row 0, column 0 is table cell 1, 1.
    return Table.Cell(index.row() + 1, index.column() + 1);
}

QVariant TItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    // Titles are read at every paint: a language file may replace them.
    if (orientation == Qt::Horizontal) return Table.Title(section + 1);
    // Row numbers count from 1: section 0 reads "1".
    return QString::number(section + 1);
}

Qt::ItemFlags TItemTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TItemTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // Any text is accepted here; the grid's cell check (Validate) decides whether the operator may
    // leave the cell.
    SetByOperator(index.row() + 1, index.column() + 1, value.toString());
    return true;
}

void TItemTableModel::SetByOperator(int row, int col, const QString &text) {
    // An unchanged text neither marks the tables modified nor emits OperatorChanged.
    if (Table.Cell(row, col) == text) return;
    Table.SetCell(row, col, text);
    MarkModified();
}

void TItemTableModel::MarkModified() {
    Tables.Modified = true;
    emit OperatorChanged();
}

void TItemTableModel::SetColumnByOperator(int col, const QString &text) {
    {
        // The inner scope ends the batch before Checkpoint runs, so the checkpoint comes after
        // every row has been written.
        TItemTable::Batch batch(Table);
        for (int r = 1; r <= Table.LastRow(); ++r) SetByOperator(r, col, text);
    }
    Checkpoint("Fill");
}

void TItemTableModel::TableAboutToReset() {
    beginResetModel();
    // A reset repaints everything, so rows still waiting for a flush are dropped; the pending
    // range is emptied (last below first).
    PendingFirst = 0;
    PendingLast = -1;
}

void TItemTableModel::TableReset() {
    endResetModel();
    if (History) History->Touched(0, -1);
}

void TItemTableModel::Checkpoint(const QString &text) {
    if (History) History->Checkpoint(text);
}

void TItemTableModel::CellsChanged(int firstRow, int lastRow) {
    if (History) History->Touched(firstRow, lastRow);
    // Many single writes (an upload fills 7000 rows) become one repaint.
    if (PendingLast < PendingFirst) {
        PendingFirst = firstRow;
        PendingLast = lastRow;
    } else {
        PendingFirst = std::min(PendingFirst, firstRow);
        PendingLast = std::max(PendingLast, lastRow);
    }
    // Only one zero-delay flush is queued at a time; it runs when control returns to the event
    // loop, after all the writes of the current call.
    if (!FlushQueued) {
        FlushQueued = true;
        QTimer::singleShot(0, this, &TItemTableModel::Flush);
    }
}

void TItemTableModel::Flush() {
    FlushQueued = false;
    // The range is clipped to the existing rows, since rows may be gone by the time of the flush;
    // e.g. pending 0..7005 on a 7000-row table flushes 1..7000.
    const int first = std::max(PendingFirst, 1);
    const int last = std::min(PendingLast, Table.LastRow());
    PendingFirst = 0;
    PendingLast = -1;
    if (last < first) return;
    // Back to 0-based indexes: every column of the rows is repainted, and the vertical header as
    // well, since the row numbers are drawn by the header.
    emit dataChanged(index(first - 1, 0), index(last - 1, Table.LastColumn() - 1));
    emit headerDataChanged(Qt::Vertical, first - 1, last - 1);
}

TCellCheck TItemTableModel::Validate(int row, int col) {
    // ValidateCell takes the column before the row.
    return Tables.ValidateCell(Table, col, row);
}

QChar TItemTableModel::TypedChar(int, int col, QChar c) const {
    return TItemTables::TypedChar(Table, col, c);
}

bool TItemTableModel::FilterKey(int row, int col, const QString &text, bool hasSelection, QChar c) {
    return Tables.FilterKey(Table, row, col, text, hasSelection, c);
}

void TItemTableModel::Backspace(int row, int col) {
    Tables.BackspaceTyped(Table, row, col);
}

void TItemTableModel::ClearCells(int top, int left, int bottom, int right) {
    {
        TItemTable::Batch batch(Table);
        // The rectangle is clipped to the data cells, so a range that starts at 0 or runs past the
        // table's end touches only existing cells.
        for (int r = std::max(top, 1); r <= std::min(bottom, Table.LastRow()); ++r)
            for (int c = std::max(left, 1); c <= std::min(right, Table.LastColumn()); ++c)
                SetByOperator(r, c, Table.Default(c));
    }
}

void TItemTableModel::CellsCleared() {
    // One checkpoint after every rectangle of a Delete makes them a single undo step.
    Checkpoint("Clear");
}

void TItemTableModel::OperatorEdited() {
    // Marks the tables modified without writing a cell.
    MarkModified();
}

bool TItemTableModel::IsRefused(int row) const {
    return Table.IsRefused(row);
}

void TItemTableModel::MoveRow(int from, int to) {
    // A row move is marked modified and recorded as an undo step of its own.
    Table.MoveRow(from, to);
    MarkModified();
    Checkpoint("Move row");
}

QString TItemTableModel::CornerTitle() const {
    // Title 0 is the corner cell's title, above the row numbers.
    return Table.Title(0);
}

// ---------------------------------------------------------------------------
// TItemGrid

TItemGrid::TItemGrid(TItemTables &tables, TItemTable &table, QWidget *parent)
    : TEditGrid(parent), Model(new TItemTableModel(tables, table, this)) {
    // The model is both the grid's model and its rules; it is the grid's Qt child.
    SetSource(Model, Model);
    horizontalHeader()->setDefaultSectionSize(70);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TItemGrid::FitWidth);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int width) {
                // Resizes made by FitToFont or ApplyOperatorWidths run with SizingColumns set and
                // are not taken as the operator's; other widths are kept by table column (section
                // + 1).
                if (SizingColumns) return;
                OperatorWidths[logical + 1] = width;
                emit OperatorWidthsChanged();
            });
    // An edit is one undo step once it is closed or the current cell moves on.
    connect(this, &TEditGrid::EditorShown, this, [this](bool shown) {
        if (!shown) Model->Checkpoint("Edit");
    });
    connect(this, &TEditGrid::CurrentCellChanged, this, [this] { Model->Checkpoint("Edit"); });

    if (table.IsPLU()) {
        // The box sits on the viewport and never takes the focus, so keys still reach the grid;
        // PlaceCellBox shows it only over the current alcohol cell.
        AlkoholCellBox = new QCheckBox(viewport());
        AlkoholCellBox->setObjectName("AlkoholCellBox");
        AlkoholCellBox->setFocusPolicy(Qt::NoFocus);
        AlkoholCellBox->setAutoFillBackground(true);
        AlkoholCellBox->hide();
        connect(AlkoholCellBox, &QCheckBox::clicked, this, [this](bool checked) {
            // Without a current row nothing is written, but the checkpoint still runs.
            if (CurrentRow() > 0)
                Model->SetByOperator(CurrentRow(), pcAlcohol, checked ? "1" : "0");
            Model->Checkpoint("Edit");
        });

        AlkoholHeaderBox = new QCheckBox(horizontalHeader()->viewport());
        AlkoholHeaderBox->setObjectName("AlkoholHeaderBox");
        AlkoholHeaderBox->setFocusPolicy(Qt::NoFocus);
        AlkoholHeaderBox->setAutoFillBackground(true);
        MarkFilledText(AlkoholHeaderBox);  // the column's title
        connect(AlkoholHeaderBox, &QCheckBox::clicked, this, [this](bool checked) {
            // The header box writes the same value into every row's alcohol cell, recorded as one
            // Fill step.
            Model->SetColumnByOperator(pcAlcohol, checked ? "1" : "0");
        });

        // The cell box is placed again whenever the current cell, the editor, the data, the model
        // or a section size changes, since each can move or change the cell under it.
        connect(this, &TEditGrid::CurrentCellChanged, this, &TItemGrid::PlaceCellBox);
        connect(this, &TEditGrid::EditorShown, this, &TItemGrid::PlaceCellBox);
        connect(Model, &QAbstractItemModel::dataChanged, this, &TItemGrid::PlaceCellBox);
        connect(Model, &QAbstractItemModel::modelReset, this, &TItemGrid::PlaceCellBox);
        for (QHeaderView *h : {horizontalHeader(), verticalHeader()}) {
            connect(h, &QHeaderView::sectionResized, this, &TItemGrid::PlaceCellBox);
            connect(h, &QHeaderView::geometriesChanged, this, &TItemGrid::PlaceCellBox);
        }
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TItemGrid::PlaceHeaderBox);
        connect(horizontalHeader(), &QHeaderView::geometriesChanged, this,
                &TItemGrid::PlaceHeaderBox);
        PlaceHeaderBox();
    }
}

void TItemGrid::PlaceCellBox() {
    if (!AlkoholCellBox) return;
    const QModelIndex current = currentIndex();
    // Hidden while an editor is open, so the box does not cover it.
    if (!current.isValid() || current.column() + 1 != pcAlcohol || Editor()) {
        AlkoholCellBox->hide();
        return;
    }
    // The cell's area less one pixel at the right and two at the bottom,
    // indented four pixels at the left.
    const QRect cell = visualRect(current);
    AlkoholCellBox->setGeometry(cell.adjusted(4, 0, -1, -2));
    // Only the exact text "1" shows as checked.
    AlkoholCellBox->setChecked(current.data().toString() == "1");
    AlkoholCellBox->show();
}

void TItemGrid::PlaceHeaderBox() {
    if (!AlkoholHeaderBox) return;
    QHeaderView *header = horizontalHeader();
    const int section = pcAlcohol - 1;
    // The section's rectangle in the header's viewport, so horizontal scrolling is taken into
    // account.
    const QRect cell(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                     header->height());
    // Title and font are set on every placement, so a new title or a new font reaches the box.
    AlkoholHeaderBox->setText(Model->Table.Title(pcAlcohol));
    AlkoholHeaderBox->setFont(font());
    AlkoholHeaderBox->setGeometry(cell.adjusted(4, 1, -1, -2));
    AlkoholHeaderBox->show();
}

int TItemGrid::ColumnsWidth() const {
    const QHeaderView *numbers = verticalHeader();
    // The width that shows every column at once: the row numbers (at least their minimum width),
    // all sections, a vertical scroll bar and both frame edges.
    return std::max(numbers->sizeHint().width(), numbers->minimumWidth()) +
           horizontalHeader()->length() + verticalScrollBar()->sizeHint().width() +
           2 * frameWidth();
}

void TItemGrid::SetKeepColumnsVisible(bool keep) {
    KeepColumnsVisible = keep;
    FitWidth();
}

void TItemGrid::FitWidth() {
    // Only raises the minimum width when asked to; turning it off leaves the last minimum in
    // place.
    if (KeepColumnsVisible) setMinimumWidth(ColumnsWidth());
}

void TItemGrid::TitlesChanged() {
    FitCorner();
    FitWidth();
    PlaceHeaderBox();
    horizontalHeader()->viewport()->update();
}

void TItemGrid::resizeEvent(QResizeEvent *e) {
    TEditGrid::resizeEvent(e);
    PlaceHeaderBox();
    PlaceCellBox();
}

void TItemGrid::scrollContentsBy(int dx, int dy) {
    TEditGrid::scrollContentsBy(dx, dy);
    // Only a horizontal scroll moves the header box; any scroll can move the cell box.
    if (dx) PlaceHeaderBox();
    PlaceCellBox();
}

int ColumnWidthFor(const TItemTable &table, int col, const QFontMetrics &fm, const QStyle *style) {
    // Room for the cell's margins and its grid line.
    constexpr int Pad = 5;
    int content;
    if (col == 0) {
        // The row numbers: as many digits as the last row has.
        content = fm.horizontalAdvance(QString(QString::number(table.LastRow()).size(), u'0'));
    } else if (col == table.NameColumn()) {
        // A name of the model's width in characters of average width: names
        // are mostly capitals, digits and blanks, and sizing for the widest
        // glyph gives the name half the window.
        content = fm.averageCharWidth() * table.Limit(col);
    } else if (table.IsPLU() && col == pcAlcohol) {
        // "1" or "0" under a check box captioned with the title.
        content = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                  style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    } else {
        // Digits, a sign and a separator: as many digits as the cell takes.
        content = fm.horizontalAdvance(QString(table.Limit(col), u'0'));
    }
    // For the alcohol column the title stands beside the box, so the box's width is added to the
    // title's. The result is the larger of content and title, plus Pad.
    const int title =
        fm.horizontalAdvance(table.Title(col)) + (table.IsPLU() && col == pcAlcohol ? content : 0);
    return std::max(content, title) + Pad;
}

void TItemGrid::FitToFont(const QFont &font, bool forgetOperatorWidths) {
    // OperatorWidthsChanged is emitted only when there were widths to forget.
    if (forgetOperatorWidths && !OperatorWidths.isEmpty()) {
        OperatorWidths.clear();
        emit OperatorWidthsChanged();
    }
    SizingColumns = true;
    setFont(font);
    horizontalHeader()->setFont(font);
    verticalHeader()->setFont(font);
    const QFontMetrics fm(font);
    // Each row is the font's line height plus four pixels.
    verticalHeader()->setDefaultSectionSize(fm.height() + fm.leading() + 4);
    const TItemTable &table = Model->Table;
    auto width = [&](int col) { return ColumnWidthFor(table, col, fm, style()); };
    // The row-number header is kept at least as wide as the last row's digits.
    verticalHeader()->setMinimumWidth(width(0));
    verticalHeader()->setMinimumSectionSize(fm.height() + 2);
    for (int c = 1; c <= table.LastColumn(); ++c) setColumnWidth(c - 1, width(c));
    SizingColumns = false;
    // Operator widths go on after the computed ones, so dragged columns keep their size over a
    // font change unless they were forgotten.
    ApplyOperatorWidths();
    FitWidth();
    PlaceHeaderBox();
    PlaceCellBox();
}

void TItemGrid::keyPressEvent(QKeyEvent *e) {
    // Copy and paste work on cells only while no editor is open; otherwise the keys take the
    // grid's usual handling.
    if (!Editor() && e->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(SelectedText());
        return;
    }
    if (!Editor() && e->matches(QKeySequence::Paste)) {
        PasteText(QGuiApplication::clipboard()->text());
        return;
    }
    TEditGrid::keyPressEvent(e);
}

QString TItemGrid::SelectedText() const {
    QModelIndexList cells = selectionModel()->selectedIndexes();
    // With no selection the current cell alone is copied.
    if (cells.isEmpty() && currentIndex().isValid()) cells << currentIndex();
    if (cells.isEmpty()) return QString();
    // The bounding rectangle of all selected cells is copied, so the cells between disjoint
    // selections are included.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QModelIndex &i : cells) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList fields;
        for (int c = left; c <= right; ++c) fields << Model->Table.Cell(r + 1, c + 1);
        lines << fields.join('\t');
    }
    // Fields are joined by tabs and rows by newlines, with a newline at the end; e.g. a 2×2 block
    // gives "a\tb\nc\td\n".
    return lines.join('\n') + '\n';
}

bool TItemGrid::PasteText(const QString &text) {
    QStringList lines = text.split(QRegularExpression("\r\n|\n|\r"));
    // Drops the empty line after a final newline, so text copied by SelectedText pastes the same
    // number of rows.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const int top = CurrentRow(), left = CurrentCol();
    // With nothing to paste, or no current cell, the table is left unchanged.
    if (lines.isEmpty() || top < 1 || left < 1) return false;
    TItemTable &t = Model->Table;
    TItemTables &tables = Model->Tables;
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    Model->Checkpoint("Edit");  // what came before is a step of its own
    // A copy of the whole table, restored if any cell is refused, so a paste applies fully or not
    // at all.
    const TItemTable before = t;

    struct TPasted {
        int Row, Col;
    };
    QList<TPasted> pasted;
    QString refusal;
    int refusedRow = 0, refusedCol = 0;
    const auto refuse = [&](int row, int col, const QString &why) {
        refusal = Fill(QString("%1 NR.%2: %3"), t.Title(col), row, why);
        refusedRow = row;
        refusedCol = col;
    };
    {
        TItemTable::Batch batch(t);
        for (int i = 0; i < lines.size() && refusal.isEmpty(); ++i) {
            const int row = top + i;
            // Rows and columns past the table's end are dropped, not refused.
            if (row > t.LastRow()) break;
            const QStringList fields = lines[i].split('\t');
            for (int j = 0; j < fields.size() && refusal.isEmpty(); ++j) {
                const int col = left + j;
                if (col > t.LastColumn()) break;
                // The refusal column is skipped: a paste never writes it.
                if (col == t.RefusalColumn()) continue;
                // Key by key, as if typed into an empty cell.
                QString typed;
                for (QChar c : fields[j].trimmed()) {
                    // The first refused key refuses the whole paste; the cell keeps the characters
                    // accepted so far until the table is restored.
                    if (!tables.FilterKey(t, row, col, typed, false, c)) {
                        refuse(row, col, Fill(msg.sCellNotAccepted, fields[j]));
                        break;
                    }
                    // TypedChar may change the key, e.g. a decimal key becomes the locale's
                    // separator.
                    typed += TItemTables::TypedChar(t, col, c);
                }
                t.SetCell(row, col, typed);
                pasted << TPasted{row, col};
            }
        }
        // The cell checks once every cell is in: a name may repeat one that
        // the paste itself replaces.
        for (const TPasted &p : pasted) {
            if (!refusal.isEmpty()) break;
            const QString typed = t.Cell(p.Row, p.Col);
            const TCellCheck check = tables.ValidateCell(t, p.Col, p.Row);
            // The check's own message comes first; without one a cell over its column's limit
            // reads as too long, any other as not accepted.
            if (!check.Ok)
                refuse(p.Row, p.Col,
                       !check.Message.isEmpty() ? check.Message
                       : typed.size() > t.Limit(p.Col)
                           ? Fill(msg.sCellTooLong, typed, t.Limit(p.Col))
                           : Fill(msg.sCellNotAccepted, typed));
        }
    }
    if (!refusal.isEmpty()) {
        // Restoring the copy undoes every cell written; the current cell moves to the refused one
        // before the message is shown.
        t = before;
        Model->Checkpoint("Paste");  // finds nothing changed: no step
        SetCurrentCell(refusedRow, refusedCol);
        ShowMessage(refusal);
        return false;
    }
    // A successful paste marks the tables modified and becomes one undo step.
    Model->OperatorEdited();
    Model->Checkpoint("Paste");
    return true;
}

void TItemGrid::ApplyOperatorWidths() {
    SizingColumns = true;
    for (auto it = OperatorWidths.cbegin(); it != OperatorWidths.cend(); ++it)
        if (it.key() >= 1 && it.key() <= Model->Table.LastColumn())
            setColumnWidth(it.key() - 1, it.value());
    SizingColumns = false;
}

QString TItemGrid::OperatorWidthsText() const {
    QStringList parts;
    for (auto it = OperatorWidths.cbegin(); it != OperatorWidths.cend(); ++it)
        parts << Fill(QString("%1:%2"), it.key(), it.value());
    return parts.join(',');
}

void TItemGrid::SetOperatorWidths(const QString &text) {
    OperatorWidths.clear();
    for (const QString &part : text.split(',', Qt::SkipEmptyParts)) {
        bool okCol = false, okWidth = false;
        const int col = part.section(':', 0, 0).toInt(&okCol);
        const int width = part.section(':', 1, 1).toInt(&okWidth);
        // A width no one could have dragged is a broken setting: left out.
        if (okCol && okWidth && col >= 1 && width >= 8 && width <= 2000)
            OperatorWidths[col] = width;
    }
    ApplyOperatorWidths();
}
