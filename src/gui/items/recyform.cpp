/*
 * The recycling price editor: TRecyModel keeps one price text per entry as a one-column Qt model
 * and also gives the grid its rules (checking a cell, filtering keys, the decimal separator,
 * clearing). The grid calls the rules with 1-based rows and column 1, with row 0 and column 0 for
 * the titles, while model indexes are 0-based, so grid row r is Prices[r - 1]. TRecyForm shows the
 * model in a fixed-size TEditGrid; EditRecycling loads the table's prices, runs the form through
 * the given exec, and on OK stores them back, marks them given and sets Modified only when the
 * table differs.
 */
#include "recyform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "text/helpers.h"

TRecyModel::TRecyModel(const TItemTables &tables, QObject *parent)
    : QAbstractTableModel(parent), Tables(tables) {
    // Count copies of the default price, so the model has its rows before Load replaces them.
    for (int n = 1; n <= TRecyTable::Count; ++n) Prices << Tables.Texts->Recy.Defaults.value(1);
}

int TRecyModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(Prices.size());
}

int TRecyModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TRecyModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
    return Prices.value(index.row());
}

QVariant TRecyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) return Tables.Texts->Recy.Titles.value(1);
    return QString::number(section + 1);
}

Qt::ItemFlags TRecyModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TRecyModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString text = value.toString();
    // Any text is stored here; checking happens in Validate. dataChanged is sent only when the
    // text really changes, yet true is returned either way.
    if (Prices[index.row()] != text) {
        Prices[index.row()] = text;
        emit dataChanged(index, index);
    }
    return true;
}

void TRecyModel::SetPrices(const QStringList &prices) {
    beginResetModel();
    Prices = prices;
    endResetModel();
}

TCellCheck TRecyModel::Validate(int row, int col) {
    // Cells outside the price column or the data rows (the title row 0, a row past the end) always
    // pass.
    if (col != 1 || row < 1 || row > Prices.size()) return TCellCheck::Pass();
    QString price = Prices[row - 1];
    // ValidateRecyPrice works on a copy and may rewrite it; only a price that passes is written
    // back, and setData signals only if the rewrite changed the text.
    const TCellCheck r = Tables.ValidateRecyPrice(price);
    if (r.Ok) setData(index(row - 1, 0), price);
    return r;
}

QChar TRecyModel::TypedChar(int, int, QChar c) const {
    // Both a point and a comma type the separator given by DecimalSeparator().
    return c == u'.' || c == u',' ? DecimalSeparator() : c;
}

bool TRecyModel::FilterKey(int, int, const QString &text, bool hasSelection, QChar c) {
    return FilterRecyKey(text, Tables.Texts->Recy.Limits.value(1), hasSelection, c);
}

// Rows are clamped to 1 .. Prices.size(); a cleared cell gets the default price, not empty text.
void TRecyModel::ClearCells(int top, int, int bottom, int) {
    for (int r = std::max(top, 1); r <= std::min(bottom, int(Prices.size())); ++r)
        setData(index(r - 1, 0), Tables.Texts->Recy.Defaults.value(1));
}

QString TRecyModel::CornerTitle() const {
    return Tables.Texts->Recy.Titles.value(0);
}

TRecyForm::TRecyForm(const TItemTables &tables, QWidget *parent)
    : QDialog(parent), Model(new TRecyModel(tables, this)) {
    setObjectName("RecyForm");
    setWindowTitle("Recycling");
    RecyGrid = new TEditGrid(this);
    RecyGrid->setObjectName("RecyGrid");
    RecyGrid->SetSource(Model, Model);
    RecyGrid->BeepOnFailure = true;
    // The sizes add up: a 60-pixel row header plus a 138-pixel column plus the scroll bar and both
    // frames give the width; 20 * 13 leaves room for the 20-pixel title row and twelve 20-pixel
    // rows.
    RecyGrid->verticalHeader()->setFixedWidth(60);
    RecyGrid->verticalHeader()->setMinimumSectionSize(20);
    RecyGrid->verticalHeader()->setDefaultSectionSize(20);
    RecyGrid->verticalHeader()->setSectionsMovable(false);
    RecyGrid->setColumnWidth(0, 138);
    RecyGrid->horizontalHeader()->setFixedHeight(20);
    RecyGrid->setFixedWidth(60 + 138 + RecyGrid->verticalScrollBar()->sizeHint().width() +
                            2 * RecyGrid->frameWidth());
    RecyGrid->setFixedHeight(20 * 13 + 2 * RecyGrid->frameWidth());

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    // Neither button is default or auto-default, so Enter pressed in the grid does not trigger a
    // button through the dialog.
    OKBtn->setDefault(false);
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RecyGrid);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TRecyForm::Load(const TRecyTable &recy) {
    QStringList prices;
    for (const TRecy &e : recy.Entries) prices << e.Price;
    Model->SetPrices(prices);
    // The first price is made the current cell, not in edit mode.
    RecyGrid->SetCurrentCell(1, 1);
    RecyGrid->SetEditMode(false);
}

void TRecyForm::Store(TRecyTable &recy) const {
    // Writes all Count entries: entry j gets its number as text and Prices[j - 1], or empty text
    // when Prices is shorter.
    for (int j = 1; j <= TRecyTable::Count; ++j)
        recy.Entry(j) = {QString::number(j), Model->Prices.value(j - 1)};
}

void TRecyForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred on the available area of its screen at each show.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TRecyForm::done(int result) {
    // A failed check leaves the editor open on the cell, with the focus.
    if (result == QDialog::Accepted && !RecyGrid->CheckCurrentCell()) return;
    QDialog::done(result);
}

bool EditRecycling(TItemTables &tables, TRecyForm &form,
                   const std::function<int(QDialog &)> &exec) {
    form.Load(tables.Recy);
    // Load only reads the tables, so a cancelled form leaves them untouched.
    if (exec(form) != QDialog::Accepted) return false;
    // A copy taken before Store, so Modified is set only when the stored table compares unequal to
    // it.
    const TRecyTable before = tables.Recy;
    form.Store(tables.Recy);
    // Prices confirmed with OK are the operator's, changed or not.
    tables.Recy.Given = true;
    if (!(tables.Recy == before)) tables.Modified = true;
    return true;
}
