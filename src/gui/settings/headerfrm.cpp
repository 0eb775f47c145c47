/*
 * Builds the header editor: HeaderLineCount rows, each with an edit and a Bold box. Each edit's
 * typing limit is the model's HeaderWidth, or half of it while Bold is checked. Load fills the
 * rows from the settings file and Save rewrites them; OK closes only after a successful save.
 */
#include "headerfrm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogbuttons.h"
#include "settings/inifile.h"
#include "settingsedits.h"

THeaderEditor::THeaderEditor(TProgramState &state, QWidget *parent)
    : QDialog(parent), State(state) {
    setObjectName("HeaderFrm");
    setWindowTitle("Header");

    GroupBox1 = new QGroupBox("&Header message", this);
    GroupBox1->setObjectName("GroupBox1");
    auto *grid = new QGridLayout(GroupBox1);
    // The width is read here only for the first limits. showEvent reapplies them from the model at
    // every showing, so a model change made later takes effect at the next showing.
    const int width = State.Model.HeaderWidth;
    for (int k = 1; k <= HeaderLineCount; ++k) {
        auto *label = new QLabel(QString("%1:").arg(k), GroupBox1);
        label->setObjectName(QString("Label%1").arg(k));
        auto *edit = new QLineEdit(GroupBox1);
        edit->setObjectName(QString("HeaderEd%1").arg(k));
        // The validator is kept so that ApplyLimit can change this line's limit later.
        Limits[size_t(k - 1)] = SetTypingLimit(edit, width);
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(48, u'W')) / 2 + 16);
        auto *box = new QCheckBox("Bold", GroupBox1);
        box->setObjectName(QString("chk%1").arg(k));
        box->setProperty("Tag", k);
        connect(box, &QCheckBox::toggled, this, [this, k] { BoldClick(k); });
        HeaderEd[size_t(k - 1)] = edit;
        chk[size_t(k - 1)] = box;
        grid->addWidget(label, k - 1, 0);
        grid->addWidget(edit, k - 1, 1);
        grid->addWidget(box, k - 1, 2);
    }

    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Save()) accept();
    });
    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addLayout(buttons);
    KeepWheelOffValues(this);
}

bool THeaderEditor::Execute() {
    Load();
    return exec() == QDialog::Accepted;
}

void THeaderEditor::Load() {
    if (!QFileInfo::exists(State.SettingsPath())) return;
    const TIniFile ini(State.SettingsPath());
    const QStringList lines = ini.ScanHeaderLines();
    // Only as many rows as the file yields are filled. Later rows keep both their earlier text and
    // their Bold state.
    for (int k = 1; k <= lines.size(); ++k) {
        chk[size_t(k - 1)]->setChecked(
            ini.ReadBool(ecrkeys::HeaderDefault, ecrkeys::HeaderBold(k), false));
        HeaderEd[size_t(k - 1)]->setText(lines[k - 1]);
    }
}

bool THeaderEditor::Save() {
    using namespace ecrkeys;
    TIniFile ini(State.SettingsPath());
    TIniFile::Batch batch(ini);
    for (int k = 1; k <= HeaderLineCount; ++k) {
        // Each key is deleted before it is written, so all five are written anew in the order
        // 1..5.
        ini.DeleteKey(HeaderDefault, HeaderTxt(k));
        ini.WriteString(HeaderDefault, HeaderTxt(k), HeaderEd[size_t(k - 1)]->text());
        ini.WriteBool(HeaderDefault, HeaderBold(k), chk[size_t(k - 1)]->isChecked());
    }
    return SettingsSaved(this, batch, ini, State.Texts.MessageTexts);
}

void THeaderEditor::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    for (int k = 1; k <= HeaderLineCount; ++k) ApplyLimit(k);
}

void THeaderEditor::ApplyLimit(int k) {
    const int width = State.Model.HeaderWidth;
    // For example, with a HeaderWidth of 32, a bold line takes 16 characters and a plain one 32.
    Limits[size_t(k - 1)]->SetLimit(chk[size_t(k - 1)]->isChecked() ? width / 2 : width);
}

void THeaderEditor::BoldClick(int k) {
    // The validator limits only new typing, so text already longer than the new half-width limit
    // is cut here. For example, 20 characters with a width of 32 become 16. Unchecking Bold does
    // not bring the cut text back.
    ApplyLimit(k);
    QLineEdit *edit = HeaderEd[size_t(k - 1)];
    if (chk[size_t(k - 1)]->isChecked()) {
        const int half = State.Model.HeaderWidth / 2;
        if (edit->text().size() > half) edit->setText(edit->text().left(half));
    }
}
