/*
 * The price-change dialog: the constructor builds the row choice, the kind, value and rounding
 * controls, a summary label and a read-only preview table, and connects every one of those
 * controls to Recompute. Setup must run before each use: it stores the table, the selected rows
 * and the decimals, greys out the roundings those decimals cannot keep, and makes the first plan.
 * Recompute asks PlanPriceChange for a fresh plan on every change and shows counts and up to
 * PreviewRows rows of it. Apply only accepts the dialog; the caller reads Plan() and writes it.
 */
#include "pricechangedlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogbuttons.h"
#include "lang/languageapplier.h"
#include "text/helpers.h"
#include "text/sharedtexts.h"

namespace {

// The preview lists this many rows; the count says how many there are.
constexpr int PreviewRows = 500;

// Same order as the RoundingBox items in the constructor: box index i selects Roundings[i], in
// Setup's loop and in Recompute, so an item added to one list must be added to the other at the
// same place.
const TPriceRounding Roundings[] = {TPriceRounding::Cent, TPriceRounding::FiveCents,
                                    TPriceRounding::TenCents, TPriceRounding::Ends09,
                                    TPriceRounding::Ends99};

}  // namespace

TPriceChangeDlg::TPriceChangeDlg(const TMessageTexts &texts, QWidget *parent)
    : QDialog(parent), Texts(texts) {
    setObjectName("PriceChangeDlg");
    setWindowTitle("Change prices");
    auto *column = new QVBoxLayout(this);

    auto *rows = new QHBoxLayout;
    SelectedRowsBtn = new QRadioButton("Selected rows", this);
    SelectedRowsBtn->setObjectName("SelectedRowsBtn");
    AllRowsBtn = new QRadioButton("All rows", this);
    AllRowsBtn->setObjectName("AllRowsBtn");
    rows->addWidget(SelectedRowsBtn);
    rows->addWidget(AllRowsBtn);
    rows->addStretch(1);
    column->addLayout(rows);

    auto *form = new QFormLayout;
    KindBox = new QComboBox(this);
    KindBox->setObjectName("KindBox");
    KindBox->addItems({"by a percentage (%)", "by an amount"});
    ValueEdit = new QLineEdit(this);
    ValueEdit->setObjectName("ValueEdit");
    ValueEdit->setPlaceholderText("e.g. 10 or -5,5");
    RoundingBox = new QComboBox(this);
    RoundingBox->setObjectName("RoundingBox");
    RoundingBox->addItems(
        {"to 0.01", "to 0.05", "to 0.10", "to prices ending in .09", "to prices ending in .99"});
    auto *kindLbl = new QLabel("Change", this);
    kindLbl->setObjectName("KindLbl");
    auto *valueLbl = new QLabel("Value", this);
    valueLbl->setObjectName("ValueLbl");
    auto *roundingLbl = new QLabel("Round", this);
    roundingLbl->setObjectName("RoundingLbl");
    form->addRow(kindLbl, KindBox);
    form->addRow(valueLbl, ValueEdit);
    form->addRow(roundingLbl, RoundingBox);
    column->addLayout(form);

    SummaryLbl = new QLabel(this);
    SummaryLbl->setObjectName("SummaryLbl");
    SummaryLbl->setWordWrap(true);
    column->addWidget(SummaryLbl);
    PreviewGrid = new QTableWidget(0, 3, this);
    PreviewGrid->setObjectName("PreviewGrid");
    PreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewGrid->setSelectionMode(QAbstractItemView::NoSelection);
    PreviewGrid->verticalHeader()->hide();
    PreviewGrid->horizontalHeader()->setStretchLastSection(true);
    PreviewGrid->setMinimumSize(460, 240);
    column->addWidget(PreviewGrid, 1);
    column->addLayout(OkCancelRow(this, OKBtn, CancelBtn));
    OKBtn->setText("Apply");
    MarkFilledText(SummaryLbl);  // counts, filled at each change
    // Repeats the condition under which Recompute enables the button, so the dialog accepts only
    // with a parsed value, a plan that is Ok and at least one change.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Valid && CurrentPlan.Ok() && !CurrentPlan.Changes.isEmpty()) accept();
    });

    // Recompute returns at once until Setup has set Table, so these connections do nothing before
    // the first Setup.
    for (QRadioButton *b : {SelectedRowsBtn, AllRowsBtn})
        connect(b, &QRadioButton::toggled, this, &TPriceChangeDlg::Recompute);
    for (QComboBox *b : {KindBox, RoundingBox})
        connect(b, &QComboBox::currentIndexChanged, this, &TPriceChangeDlg::Recompute);
    connect(ValueEdit, &QLineEdit::textChanged, this, &TPriceChangeDlg::Recompute);
}

void TPriceChangeDlg::Setup(const TItemTable &table, const QList<int> &selectedRows,
                            int priceDecimals) {
    Table = &table;
    Selected = selectedRows;
    Decimals = priceDecimals;
    // The endings need a register that keeps two decimals.
    for (int i = 0; i < RoundingBox->count(); ++i) {
        // RoundingPossible decides each entry; the greying is done only when the combo box uses a
        // QStandardItemModel, which is the model a QComboBox creates for itself.
        const bool possible = RoundingPossible(Roundings[i], priceDecimals);
        if (auto *model = qobject_cast<QStandardItemModel *>(RoundingBox->model()))
            model->item(i)->setEnabled(possible);
    }
    // A rounding chosen in an earlier use that the new decimals cannot keep falls back to the
    // first entry.
    if (!RoundingPossible(Roundings[RoundingBox->currentIndex()], priceDecimals))
        RoundingBox->setCurrentIndex(0);
    SelectedRowsBtn->setEnabled(!selectedRows.isEmpty());
    // Selected rows first, whenever there are some.
    (selectedRows.isEmpty() ? AllRowsBtn : SelectedRowsBtn)->setChecked(true);
    PreviewGrid->setHorizontalHeaderLabels(
        {table.Title(0), table.Title(table.NameColumn()), table.Title(PriceColumn(table))});
    ValueEdit->setFocus();
    Recompute();
}

void TPriceChangeDlg::Recompute() {
    if (!Table) return;
    // With "All rows" the plan covers every data row from 1 to LastRow, e.g. rows 1, 2, 3 when
    // LastRow is 3; row 0 is never included.
    QList<int> rows = Selected;
    if (AllRowsBtn->isChecked()) {
        rows.clear();
        for (int r = 1; r <= Table->LastRow(); ++r) rows << r;
    }
    TPriceChange change;
    change.Kind =
        KindBox->currentIndex() == 1 ? TPriceChangeKind::Amount : TPriceChangeKind::Percent;
    // Clamping keeps the index inside the five entries of Roundings, so a box without a current
    // item (-1) reads the first entry.
    change.Rounding = Roundings[std::clamp(RoundingBox->currentIndex(), 0, 4)];
    // Valid is kept for the Apply button and ValueValid(); ParsePriceChange writes the number into
    // change.Value.
    Valid = ParsePriceChange(ValueEdit->text(), change.Kind, change.Value);
    // An empty or unreadable value previews the rounding alone.
    if (!Valid) change.Value = 0;
    // The whole plan is made again from scratch on each call; no earlier result is reused.
    CurrentPlan = PlanPriceChange(*Table, rows, change, Decimals, Texts);

    QString summary = Fill(Texts.sPriceChangeSummary, CurrentPlan.Changes.size(),
                           CurrentPlan.Unchanged, CurrentPlan.LeftAlone);
    if (!CurrentPlan.Ok())
        summary += '\n' + Fill(Texts.sPriceChangeRefused, CurrentPlan.Refused.size());
    SummaryLbl->setText(summary);

    // The refused rows first: they are what the operator must see.
    const QList<TPriceChangeRow> shown = CurrentPlan.Refused + CurrentPlan.Changes;
    // Capped at PreviewRows while the summary still counts everything: with 30 refused and 1000
    // changes, the grid shows the 30 refused rows and then the first 470 changes.
    const int n = int(std::min<qsizetype>(shown.size(), PreviewRows));
    PreviewGrid->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const TPriceChangeRow &r = shown[i];
        const bool refused = i < CurrentPlan.Refused.size();
        // Refused rows join Old and New with a colon, changed rows with an arrow, so the two kinds
        // differ even apart from the red text.
        const QString price = refused ? r.Old + ": " + r.New : r.Old + " \u2192 " + r.New;
        const QString cells[] = {QString::number(r.Row), r.Name, price};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (refused) item->setForeground(Qt::red);
            PreviewGrid->setItem(i, c, item);
        }
    }
    PreviewGrid->resizeColumnsToContents();
    // The same test as the Apply handler, so the button's state and what a click does always
    // agree.
    OKBtn->setEnabled(Valid && CurrentPlan.Ok() && !CurrentPlan.Changes.isEmpty());
}
