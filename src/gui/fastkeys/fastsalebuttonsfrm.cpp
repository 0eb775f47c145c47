#include "fastsalebuttonsfrm.h"
#include "fastkeywindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "fastkeys/fastkeystore.h"
#include "lang/languageapplier.h"
#include "settings/inifile.h"
#include "settings/registertablefrms.h"
#include "settings/settingsedits.h"
#include "text/helpers.h"

namespace {

constexpr int CodeColumn = 1, SignColumn = 2;  // in the fixed-cell numbering
constexpr int CodeLimit = 13;

}  // namespace

TFastKeyEditor::TFastKeyEditor(TProgramState &state, QWidget *parent)
    : QDialog(parent), State(state) {
    auto *panel = SetUpFastKeyWindow(this, "FastSaleButtonsfrm", btn1, btn2);

    // A code takes digits only: it travels as a whole number of 13 digits.
    StringGrid1 = new TRegisterGrid(
        FastKeyCount + 1, 3, {CodeLimit, 1},
        [](int column, QChar c) { return column == CodeColumn && IsDigit(c); }, this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->verticalHeader()->setFixedWidth(100);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->setColumnWidth(CodeColumn - 1, 216);
    StringGrid1->setColumnWidth(SignColumn - 1, 54);
    StringGrid1->horizontalHeader()->setMinimumHeight(
        StringGrid1->verticalHeader()->defaultSectionSize());

    SignAll = new QCheckBox(StringGrid1->horizontalHeader());
    SignAll->setObjectName("SignAll");
    SignAll->setAutoFillBackground(true);
    MarkFilledText(SignAll);  // the sign column's title
    connect(SignAll, &QCheckBox::clicked, this, [this](bool checked) {
        for (QCheckBox *sign : Signs) sign->setChecked(checked);
    });
    for (int r = 1; r <= FastKeyCount; ++r) {
        // The sign cell holds no text of its own: its check box is the value.
        QTableWidgetItem *item = StringGrid1->item(r - 1, SignColumn - 1);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        auto *sign = new QCheckBox;
        sign->setObjectName(QString("Sign%1").arg(r));
        auto *cell = new QWidget;
        auto *center = new QHBoxLayout(cell);
        center->setContentsMargins(2, 0, 0, 0);
        center->addWidget(sign);
        StringGrid1->setCellWidget(r - 1, SignColumn - 1, cell);
        Signs[size_t(r - 1)] = sign;
    }
    connect(StringGrid1->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &TFastKeyEditor::PlaceSignAll);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(panel);
    main->addWidget(StringGrid1, 1);
    setFixedSize(392, 474);

    connect(btn1, &QPushButton::clicked, this, [this] {
        StringGrid1->CommitEdit();
        if (Store()) close();
    });
    connect(btn2, &QPushButton::clicked, this, &QDialog::close);
}

void TFastKeyEditor::Open() {
    if (!isVisible()) {
        ShowRows();
        show();
    }
    raise();
    activateWindow();
}

void TFastKeyEditor::ShowRows() {
    const QStringList &titles = State.Texts.Fast.Titles;
    QStringList rows;
    for (int r = 1; r <= FastKeyCount; ++r) rows << QString::number(r);
    // The sign column's title is the caption of its check box.
    StringGrid1->SetTitles({titles.value(0), titles.value(1), QString()}, rows);
    SignAll->setText(titles.value(2));
    StringGrid1->CommitEdit();
    for (int r = 1; r <= FastKeyCount; ++r) {
        const TSign &key = State.FastKeys.FastKeys[size_t(r - 1)];
        StringGrid1->SetCell(r, CodeColumn, key.Barcode);
        Signs[size_t(r - 1)]->setChecked(key.Sign == 1);
    }
    StringGrid1->setCurrentCell(0, CodeColumn - 1);
    PlaceSignAll();
}

bool TFastKeyEditor::Store() {
    std::array<TSign, FastKeyCount> keys = State.FastKeys.FastKeys;
    for (int i = 0; i < FastKeyCount; ++i) {
        TSign &key = keys[size_t(i)];
        const QString code = StringGrid1->Cell(i + 1, CodeColumn);
        const bool sign = Signs[size_t(i)]->isChecked();
        // A row the operator left alone keeps its sign as the table has it
        // (a sign byte as read).
        const bool untouched = code == key.Barcode && sign == (key.Sign == 1);
        key = {i, code, untouched ? key.Sign : (sign ? 1 : 0)};
    }
    TIniFile ini(State.SettingsPath());
    TIniFile::Batch batch(ini);
    WriteFastKeys(ini, keys);
    if (!SettingsSaved(this, batch, ini, State.Texts.MessageTexts)) return false;
    State.FastKeys.FastKeys = keys;
    return true;
}

void TFastKeyEditor::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    PlaceSignAll();
}

// The title row's check box lies over the sign column's title cell, two
// pixels inside it.
TFastKeyEditor::~TFastKeyEditor() {
    // The grid goes only when QWidget deletes the children, and its header
    // says its geometry changed as it goes: by then this window is no longer
    // a TFastKeyEditor, so it must not hear it.
    disconnect(StringGrid1->horizontalHeader(), nullptr, this, nullptr);
}

void TFastKeyEditor::PlaceSignAll() {
    const QHeaderView *header = StringGrid1->horizontalHeader();
    const int column = SignColumn - 1;
    SignAll->setGeometry(header->sectionViewportPosition(column) + 2, 2,
                         header->sectionSize(column) - 4, header->height() - 4);
}
