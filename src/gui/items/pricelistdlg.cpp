/*
 * The price-list import dialog: SetFile (from Browse or the caller) reads the CSV text,
 * FillColumns builds one combo box per file header mapping it to a table column, and Replan makes
 * a plan with PlanCsvUpdate and shows its preview lines and summary. Any change of the file,
 * table, key, add option or a column choice leads back to Replan. Text, FileError, Headers and
 * ColumnBoxes are the shared state, with ColumnBoxes[f] standing for Headers[f]. Apply only
 * accepts the dialog; the caller applies Plan().
 */
#include "pricelistdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dialogbuttons.h"
#include "items/itemtables.h"
#include "lang/languageapplier.h"
#include "text/helpers.h"

TPriceListDlg::TPriceListDlg(const TItemTables &tables, QWidget *parent)
    : QDialog(parent), Tables(tables) {
    setObjectName("PriceListDlg");
    setWindowTitle("Import price list");
    FileEdt = new QLineEdit(this);
    FileEdt->setObjectName("FileEdt");
    FileEdt->setReadOnly(true);
    MarkFilledText(FileEdt);
    BrowseBtn = new QPushButton("Browse...", this);
    BrowseBtn->setObjectName("BrowseBtn");
    TableBox = new QComboBox(this);
    TableBox->setObjectName("TableBox");
    TableBox->addItems({"PLU table", "Department table"});
    KeyLbl = new QLabel("Key:", this);
    KeyLbl->setObjectName("KeyLbl");
    KeyBox = new QComboBox(this);
    KeyBox->setObjectName("KeyBox");
    KeyBox->addItems({"Barcode", "Number", "Name"});
    AddBox = new QCheckBox("Add the lines that match no row as new items", this);
    AddBox->setObjectName("AddBox");
    ColumnsLbl = new QLabel("Columns of the file:", this);
    ColumnsLbl->setObjectName("ColumnsLbl");
    PreviewLbl = new QLabel("Changes:", this);
    PreviewLbl->setObjectName("PreviewLbl");
    SummaryLbl = new QLabel(this);
    SummaryLbl->setObjectName("SummaryLbl");
    SummaryLbl->setWordWrap(true);
    MarkFilledText(SummaryLbl);
    PreviewEd = new QPlainTextEdit(this);
    PreviewEd->setObjectName("PreviewEd");
    PreviewEd->setReadOnly(true);
    PreviewEd->setLineWrapMode(QPlainTextEdit::NoWrap);
    MarkFilledText(PreviewEd);

    // The stretch stays last so the column rows sit at the top; FillColumns inserts each row at
    // index ColumnBoxes.size(), that is just before the stretch.
    auto *columns = new QWidget;
    ColumnRows = new QVBoxLayout(columns);
    ColumnRows->setContentsMargins(0, 0, 0, 0);
    ColumnRows->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(columns);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FileEdt, 1);
    fileRow->addWidget(BrowseBtn);
    auto *choices = new QHBoxLayout;
    choices->addWidget(TableBox);
    choices->addWidget(KeyLbl);
    choices->addWidget(KeyBox);
    choices->addWidget(AddBox, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(ColumnsLbl);
    left->addWidget(scroll, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(PreviewLbl);
    right->addWidget(PreviewEd, 1);
    right->addWidget(SummaryLbl);
    auto *middle = new QHBoxLayout;
    middle->addLayout(left, 2);
    middle->addLayout(right, 5);
    auto *column = new QVBoxLayout(this);
    column->addLayout(fileRow);
    column->addLayout(choices);
    column->addLayout(middle, 1);
    column->addLayout(OkCancelRow(this, OKBtn, CancelBtn));
    OKBtn->setText("Apply");
    // Stays disabled until Replan finds a plan that can apply and has changes; at this point no
    // file is loaded.
    OKBtn->setEnabled(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    connect(BrowseBtn, &QPushButton::clicked, this, [this] {
        // Without a Browse function the button does nothing; an empty path (a cancelled choice)
        // keeps the current file.
        const QString path = Browse ? Browse() : QString();
        if (!path.isEmpty()) SetFile(path);
    });
    // Barcode (key index 0) is moved to Number for departments and is always chosen for PLU;
    // FillColumns follows because the column choices list the titles of the other table.
    connect(TableBox, &QComboBox::currentIndexChanged, this, [this] {
        // Departments have no barcodes: their key is the number or the name.
        const bool plu = Kind() == TTableKind::PLU;
        if (!plu && KeyBox->currentIndex() == 0) KeyBox->setCurrentIndex(1);
        if (plu) KeyBox->setCurrentIndex(0);
        FillColumns();
    });
    connect(KeyBox, &QComboBox::currentIndexChanged, this, [this] {
        // Barcode chosen on the department table is turned into Number; that setCurrentIndex
        // enters this handler again, which replans with Number before the outer call replans too.
        if (Kind() == TTableKind::Dept && KeyBox->currentIndex() == 0) KeyBox->setCurrentIndex(1);
        Replan();
    });
    connect(AddBox, &QCheckBox::toggled, this, [this] { Replan(); });
    resize(900, 560);
}

TTableKind TPriceListDlg::Kind() const {
    return TableBox->currentIndex() == 1 ? TTableKind::Dept : TTableKind::PLU;
}

void TPriceListDlg::SetFile(const QString &path) {
    FileEdt->setText(path);
    Text.clear();
    FileError.clear();
    // On a failed read Text is emptied, so FillColumns and Replan show FileError instead of a
    // plan.
    if (!ReadCsvFile(path, Tables.Texts->MessageTexts, Text, FileError)) Text.clear();
    FillColumns();
}

void TPriceListDlg::SetFieldColumn(int field, int column) {
    // value() gives null for a field past the last header, so such a call does nothing; a column
    // no box offers (findData -1) leaves the choice as it is, and column -1 selects "ignored".
    QComboBox *box = ColumnBoxes.value(field);
    if (!box) return;
    const int at = box->findData(column);
    if (at >= 0) box->setCurrentIndex(at);
}

// One choice per header of the file: the column the known names give it, or
// "ignored"; changing one plans again.
void TPriceListDlg::FillColumns() {
    // Each box's parent is its row widget, so deleting the parent removes the label and the box
    // together and takes the row out of the layout.
    for (QComboBox *box : ColumnBoxes) delete box->parentWidget();
    ColumnBoxes.clear();
    Headers.clear();
    // Cleared first so an unreadable or empty file leaves no changes of an earlier file to show or
    // apply.
    CurrentPlan = TCsvUpdate();
    if (!FileError.isEmpty() || Text.isEmpty()) {
        Replan();
        return;
    }
    TCsvUpdateOptions options;
    // A plan with default options is made only for the headers and the column guessed for each of
    // them.
    const TCsvUpdate guess = PlanCsvUpdate(Tables, Kind(), Text, options);
    Headers = guess.Headers;
    const TItemTable &table = Kind() == TTableKind::PLU ? Tables.PLU : Tables.Dept;
    const TMessageTexts &msg = Tables.Texts->MessageTexts;
    for (int f = 0; f < guess.Headers.size(); ++f) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *name = new QLabel(guess.Headers[f], row);
        MarkFilledText(name);
        auto *box = new QComboBox(row);
        box->addItem(msg.sCsvColumnIgnored, -1);
        // Each item's data is its column (-1 for "ignored"), so currentData() gives the column
        // directly; the refusal column is never offered.
        for (int col = 0; col <= table.LastColumn(); ++col)
            if (col != table.RefusalColumn()) box->addItem(table.Title(col), col);
        // findData gives -1 when the guess is -1 or not offered, and max turns that into index 0,
        // "ignored".
        box->setCurrentIndex(std::max(0, box->findData(guess.FieldColumns.value(f, -1))));
        line->addWidget(name, 1);
        line->addWidget(box, 1);
        ColumnRows->insertWidget(int(ColumnBoxes.size()), row);
        ColumnBoxes << box;
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Replan(); });
    }
    Replan();
}

void TPriceListDlg::Replan() {
    const TMessageTexts &msg = Tables.Texts->MessageTexts;
    TCsvUpdateOptions options;
    // The key box index is cast straight to TCsvKey, so the item order Barcode, Number, Name must
    // follow that enum.
    options.Key = TCsvKey(KeyBox->currentIndex());
    options.Add = AddBox->isChecked();
    if (!Text.isEmpty()) {
        // The operator's choice for every header, whatever the known names say.
        for (int f = 0; f < Headers.size() && f < ColumnBoxes.size(); ++f)
            options.Map.insert(CsvNameKey(Headers[f]), ColumnBoxes[f]->currentData().toInt());
        CurrentPlan = PlanCsvUpdate(Tables, Kind(), Text, options);
    }
    QStringList lines;
    QString summary;
    // One message only, by priority: a read error, then no text, then a plan error, then refused
    // lines; otherwise the changes and the lines that match nothing.
    if (!FileError.isEmpty()) {
        summary = FileError;
    } else if (Text.isEmpty()) {
        summary = msg.sCsvNoHeader;
    } else if (!CurrentPlan.Error.isEmpty()) {
        summary = CurrentPlan.Error;
    } else if (!CurrentPlan.CanApply()) {
        for (const TCsvRefusal &r : CurrentPlan.Refused)
            lines << Fill(msg.sCsvLine, r.Line, r.Reason);
        // Refused holds only some of the refused lines while RefusedCount counts them all; "..."
        // marks the ones not listed, and Unmatched is handled the same way below.
        if (CurrentPlan.RefusedCount > CurrentPlan.Refused.size()) lines << QStringLiteral("...");
        summary = CurrentPlan.RefusedCount == 1
                      ? Fill(msg.sCsvUpdateRefusedOne, FileEdt->text())
                      : Fill(msg.sCsvUpdateRefused, CurrentPlan.RefusedCount, FileEdt->text());
    } else {
        // At most ShownChanges lines, e.g. 2000 of 2500 changes followed by "...", which keeps the
        // text editor's work bounded.
        for (int i = 0; i < CurrentPlan.Changes.size() && i < ShownChanges; ++i)
            lines << CsvChangeText(msg, Tables, CurrentPlan, CurrentPlan.Changes[i]);
        if (CurrentPlan.Changes.size() > ShownChanges) lines << QStringLiteral("...");
        if (CurrentPlan.Changes.isEmpty()) lines << msg.sCsvNoChange;
        for (const TCsvRefusal &r : CurrentPlan.Unmatched)
            lines << Fill(msg.sCsvLine, r.Line, r.Reason);
        if (CurrentPlan.UnmatchedCount > CurrentPlan.Unmatched.size())
            lines << QStringLiteral("...");
        summary = CsvUpdateSummary(msg, CurrentPlan);
    }
    PreviewEd->setPlainText(lines.join('\n'));
    SummaryLbl->setText(summary);
    // Apply needs a read file, a plan that can apply and at least one change, as Plan() promises.
    OKBtn->setEnabled(!Text.isEmpty() && CurrentPlan.CanApply() && !CurrentPlan.Changes.isEmpty());
}
