/*
 * Shows a table of rate edits with one selection list below them, for keys of the TaxDefault
 * section. The constructor lays out the edits in two columns and wires the list to the virtual
 * SelectionChanged. Load reads every key and remembers its text. Save writes each rate's own text
 * and writes the index back as loaded when it was not touched. TVatRateEditor disables the edit of
 * the rate chosen as tax-free, and TDiscountEditor keeps the base's empty reaction.
 */
#include "ratetabledlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogbuttons.h"
#include "settings/ecrsettings.h"
#include "settings/inifile.h"
#include "settingsedits.h"

TRateTableDlg::TRateTableDlg(TProgramState &state, QWidget *parent, const TKeys &keys, int count,
                             const QString &group, const QStringList &labels, const QString &suffix,
                             const QString &listLabel, const QStringList &items)
    : QDialog(parent), State(state), Keys(keys) {
    GroupBox1 = new QGroupBox(group, this);
    GroupBox1->setObjectName("GroupBox1");
    auto *grid = new QGridLayout(GroupBox1);
    // The edits fill the left column first. With 9 edits, rows = 5, and n = 6 lands in row 0 of
    // the right half, starting at grid column 3.
    const int rows = (count + 1) / 2;
    for (int n = 1; n <= count; ++n) {
        auto *edit = new TRateEdit(GroupBox1);
        edit->setObjectName(QString("VATME%1").arg(n));
        VATME << edit;
        // Each half takes three grid columns: the label, the edit and the optional suffix.
        const int row = (n - 1) % rows, column = (n - 1) / rows * 3;
        auto *label = new QLabel(labels[n - 1], GroupBox1);
        label->setObjectName(QString("Label%1").arg(n));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        if (!suffix.isEmpty()) {
            auto *percent = new QLabel(suffix, GroupBox1);
            percent->setObjectName(QString("PercentLB%1").arg(n));
            grid->addWidget(percent, row, column + 2);
        }
    }
    TaxFreeCB = new QComboBox(GroupBox1);
    TaxFreeCB->setObjectName("TaxFreeCB");
    TaxFreeCB->addItems(items);
    auto *listCaption = new QLabel(listLabel, GroupBox1);
    listCaption->setObjectName("TaxFreeLB");
    // The list goes on the row below the edits: the caption spans columns 0 and 1, and the combo
    // box spans columns 2 to 4.
    grid->addWidget(listCaption, rows, 0, 1, 2, Qt::AlignRight);
    grid->addWidget(TaxFreeCB, rows, 2, 1, 3);
    // The items are added before this connect, so building the list sends no call to
    // SelectionChanged.
    connect(TaxFreeCB, &QComboBox::currentIndexChanged, this,
            [this](int index) { SelectionChanged(index); });

    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Save()) accept();
    });
    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addLayout(buttons);
    KeepWheelOffValues(this);
    // Fixed at the size of its texts, also when a language file changes them.
    main->setSizeConstraint(QLayout::SetFixedSize);
}

bool TRateTableDlg::Execute() {
    Load();
    return exec() == QDialog::Accepted;
}

void TRateTableDlg::Load() {
    const TIniFile ini(State.SettingsPath());
    Loaded.Clear();
    for (int n = 1; n <= VATME.size(); ++n) {
        VATME[n - 1]->SetRateText(
            ini.ReadString(ecrkeys::TaxDefault, Keys.Rate(n), DefaultRateText()));
        Loaded.Remember(ini, ecrkeys::TaxDefault, Keys.Rate(n), VATME[n - 1]);
    }
    const int index = ini.ReadInteger(ecrkeys::TaxDefault, Keys.Index, Keys.IndexDefault);
    // Setting the same index again still applies the selection's effect. An
    // index the list does not hold shows no selection.
    TaxFreeCB->setCurrentIndex(index);
    // An index outside the list leaves currentIndex at -1. For the VAT editor, -1 matches no edit,
    // so every rate stays enabled.
    SelectionChanged(TaxFreeCB->currentIndex());
    Loaded.Remember(ini, ecrkeys::TaxDefault, Keys.Index, TaxFreeCB);
}

bool TRateTableDlg::Save() {
    TIniFile ini(State.SettingsPath());
    TIniFile::Batch batch(ini);
    // A rate edit keeps what it cannot show by itself; an index the operator
    // left alone stays as it was loaded.
    for (int n = 1; n <= VATME.size(); ++n)
        Loaded.Write(ini, ecrkeys::TaxDefault, Keys.Rate(n), VATME[n - 1]->RateText());
    Loaded.Write(ini, ecrkeys::TaxDefault, Keys.Index,
                 Loaded.Kept(Keys.Index, TaxFreeCB, QString::number(TaxFreeCB->currentIndex())));
    return SettingsSaved(this, batch, ini, State.Texts.MessageTexts);
}

namespace {

QStringList Numbered(const QString &prefix, const QString &first, int count,
                     const QString &suffix) {
    QStringList list;
    // Each label's letter counts up from the first character of first: "A" with count 9 gives "A:"
    // to "I:".
    for (int i = 0; i < count; ++i) list << prefix + QChar(first[0].unicode() + i) + suffix;
    return list;
}

QStringList Counted(int count, const QString &suffix) {
    QStringList list;
    for (int i = 1; i <= count; ++i) list << QString::number(i) + suffix;
    return list;
}

}  // namespace

TVatRateEditor::TVatRateEditor(TProgramState &state, QWidget *parent)
    : TRateTableDlg(state, parent, {&ecrkeys::VAT, ecrkeys::TaxFree, ecrdefaults::TaxFree},
                    VatCount, "&VAT Rate", Numbered("", "A", VatCount, ":"), "%",
                    "Tax-free:", Numbered("VAT ", "A", VatCount, "") << "None") {
    setObjectName("VatrateFrm");
    setWindowTitle("VAT Rate");
}

void TVatRateEditor::SelectionChanged(int index) {
    // Only the edit whose index matches the selection is disabled. "None", at index VatCount,
    // matches no edit, so all of them stay enabled.
    for (int n = 0; n < VATME.size(); ++n) VATME[n]->setEnabled(n != index);
}

TDiscountEditor::TDiscountEditor(TProgramState &state, QWidget *parent)
    : TRateTableDlg(state, parent, {&ecrkeys::DisValue, ecrkeys::DisIndex, ecrdefaults::DisIndex},
                    DiscountCount, "&Discount Value", Counted(DiscountCount, ":"), QString(),
                    "Discount Index", Counted(DiscountCount, "")) {
    setObjectName("frm_DiscountSet");
    setWindowTitle("Discount Value");
}
