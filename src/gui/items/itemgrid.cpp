#include "itemgrid.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

// ---------------------------------------------------------------------------
// TItemTableModel

TItemTableModel::TItemTableModel(TItemTables &tables, TItemTable &table, QObject *parent)
    : QAbstractTableModel(parent), Tables(tables), Table(table) {
    Table.SetObserver(this);
}

TItemTableModel::~TItemTableModel() {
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
    return Table.Cell(index.row() + 1, index.column() + 1);
}

QVariant TItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    // Titles are read at every paint: a language file may replace them.
    if (orientation == Qt::Horizontal) return Table.Title(section + 1);
    return QString::number(section + 1);
}

Qt::ItemFlags TItemTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TItemTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    SetByOperator(index.row() + 1, index.column() + 1, value.toString());
    return true;
}

void TItemTableModel::SetByOperator(int row, int col, const QString &text) {
    if (Table.Cell(row, col) == text) return;
    Table.SetCell(row, col, text);
    MarkModified();
}

void TItemTableModel::MarkModified() {
    Tables.Modified = true;
    emit OperatorChanged();
}

void TItemTableModel::SetColumnByOperator(int col, const QString &text) {
    TItemTable::Batch batch(Table);
    for (int r = 1; r <= Table.LastRow(); ++r) SetByOperator(r, col, text);
}

void TItemTableModel::TableAboutToReset() {
    beginResetModel();
    PendingFirst = 0;
    PendingLast = -1;
}

void TItemTableModel::TableReset() {
    endResetModel();
}

void TItemTableModel::CellsChanged(int firstRow, int lastRow) {
    // Many single writes (an upload fills 7000 rows) become one repaint.
    if (PendingLast < PendingFirst) {
        PendingFirst = firstRow;
        PendingLast = lastRow;
    } else {
        PendingFirst = std::min(PendingFirst, firstRow);
        PendingLast = std::max(PendingLast, lastRow);
    }
    if (!FlushQueued) {
        FlushQueued = true;
        QTimer::singleShot(0, this, &TItemTableModel::Flush);
    }
}

void TItemTableModel::Flush() {
    FlushQueued = false;
    const int first = std::max(PendingFirst, 1);
    const int last = std::min(PendingLast, Table.LastRow());
    PendingFirst = 0;
    PendingLast = -1;
    if (last < first) return;
    emit dataChanged(index(first - 1, 0), index(last - 1, Table.LastColumn() - 1));
    emit headerDataChanged(Qt::Vertical, first - 1, last - 1);
}

TCellCheck TItemTableModel::Validate(int row, int col) {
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
    TItemTable::Batch batch(Table);
    for (int r = std::max(top, 1); r <= std::min(bottom, Table.LastRow()); ++r)
        for (int c = std::max(left, 1); c <= std::min(right, Table.LastColumn()); ++c)
            SetByOperator(r, c, Table.Default(c));
}

void TItemTableModel::OperatorEdited() {
    MarkModified();
}

bool TItemTableModel::IsRefused(int row) const {
    return Table.IsRefused(row);
}

void TItemTableModel::MoveRow(int from, int to) {
    Table.MoveRow(from, to);
    MarkModified();
}

QString TItemTableModel::CornerTitle() const {
    return Table.Title(0);
}

// ---------------------------------------------------------------------------
// TItemGrid

TItemGrid::TItemGrid(TItemTables &tables, TItemTable &table, QWidget *parent)
    : TEditGrid(parent), Model(new TItemTableModel(tables, table, this)) {
    SetSource(Model, Model);
    horizontalHeader()->setDefaultSectionSize(70);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TItemGrid::FitWidth);

    if (table.IsPLU()) {
        AlkoholCellBox = new QCheckBox(viewport());
        AlkoholCellBox->setObjectName("AlkoholCellBox");
        AlkoholCellBox->setFocusPolicy(Qt::NoFocus);
        AlkoholCellBox->setAutoFillBackground(true);
        AlkoholCellBox->hide();
        connect(AlkoholCellBox, &QCheckBox::clicked, this, [this](bool checked) {
            if (CurrentRow() > 0)
                Model->SetByOperator(CurrentRow(), pcAlcohol, checked ? "1" : "0");
        });

        AlkoholHeaderBox = new QCheckBox(horizontalHeader()->viewport());
        AlkoholHeaderBox->setObjectName("AlkoholHeaderBox");
        AlkoholHeaderBox->setFocusPolicy(Qt::NoFocus);
        AlkoholHeaderBox->setAutoFillBackground(true);
        connect(AlkoholHeaderBox, &QCheckBox::clicked, this, [this](bool checked) {
            Model->SetColumnByOperator(pcAlcohol, checked ? "1" : "0");
        });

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
    if (!current.isValid() || current.column() + 1 != pcAlcohol || Editor()) {
        AlkoholCellBox->hide();
        return;
    }
    // The cell's area less one pixel at the right and two at the bottom,
    // indented four pixels at the left.
    const QRect cell = visualRect(current);
    AlkoholCellBox->setGeometry(cell.adjusted(4, 0, -1, -2));
    AlkoholCellBox->setChecked(current.data().toString() == "1");
    AlkoholCellBox->show();
}

void TItemGrid::PlaceHeaderBox() {
    if (!AlkoholHeaderBox) return;
    QHeaderView *header = horizontalHeader();
    const int section = pcAlcohol - 1;
    const QRect cell(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                     header->height());
    AlkoholHeaderBox->setText(Model->Table.Title(pcAlcohol));
    AlkoholHeaderBox->setFont(font());
    AlkoholHeaderBox->setGeometry(cell.adjusted(4, 1, -1, -2));
    AlkoholHeaderBox->show();
}

int TItemGrid::ColumnsWidth() const {
    const QHeaderView *numbers = verticalHeader();
    return std::max(numbers->sizeHint().width(), numbers->minimumWidth()) +
           horizontalHeader()->length() + verticalScrollBar()->sizeHint().width() +
           2 * frameWidth();
}

void TItemGrid::SetKeepColumnsVisible(bool keep) {
    KeepColumnsVisible = keep;
    FitWidth();
}

void TItemGrid::FitWidth() {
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
    if (dx) PlaceHeaderBox();
    PlaceCellBox();
}

void TItemGrid::FitToFont(const QFont &font) {
    setFont(font);
    horizontalHeader()->setFont(font);
    verticalHeader()->setFont(font);
    const QFontMetrics fm(font);
    verticalHeader()->setDefaultSectionSize(fm.height() + fm.leading() + 4);
    const TItemTable &table = Model->Table;
    auto width = [&](int col) {
        int w = fm.averageCharWidth() * table.Limit(col) * 3 / 2;
        const int title = fm.horizontalAdvance(table.Title(col));
        if (title > w - 4) w = title + 4;
        return w;
    };
    verticalHeader()->setMinimumWidth(width(0));
    verticalHeader()->setMinimumSectionSize(fm.height() + 2);
    for (int c = 1; c <= table.LastColumn(); ++c) setColumnWidth(c - 1, width(c));
    FitWidth();
    PlaceHeaderBox();
    PlaceCellBox();
}
