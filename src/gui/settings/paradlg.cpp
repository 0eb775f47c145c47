/*
 * Edits the Default section of the settings file through one scrolling dialog. Execute loads every
 * key into its control and records the loaded text in Loaded, and OK first checks a clerk password
 * and then saves. Save writes the loaded text back for any control the operator left alone, so a
 * stored value that a control cannot show survives. Each time the dialog is shown, AdaptToModel
 * hides the flags the current model lacks, rewrites two captions with the model's own key numbers,
 * and places the visible check boxes by hand in FlagOrder. A password edit that loses the focus is
 * checked through a deferred call, and OK checks again; PendingPassword is shared between the two
 * paths.
 */
#include "paradlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "dialogbuttons.h"
#include "model/model.h"
#include "settings/inifile.h"
#include "settingsedits.h"
#include "text/helpers.h"

namespace {

// One check box of the option flags: its byte and bit pick the Flag key, and its caption is the
// text shown.
struct TFlagCaption {
    int Byte, Bit;
    const char *Caption;
};

// The option flags that have a check box, with the register's own wording.
constexpr TFlagCaption kFlagCaptions[] = {
    {0, 0, "PRINT SUBTOTAL"},
    {0, 1, "PRINT ITEM 0 OF REPORT"},
    {0, 2, "INPUT AMOUNT BEFORE PAYMENT?"},
    {0, 3, "CLEAR DRAWER REP WHEN CLEAR DAILY REP?"},
    {0, 4, "CLEAR CLERK REP WHEN CLEAR DAILY REP?"},
    {0, 5, "CLEAR SALES REP WHEN CLEAR DAILY  REP?"},
    {0, 6, "AC LOSS ALARM?"},
    {0, 7, "CLEAR DAILY REP EVERY DAY"},
    {1, 0, "HAVEN'T DECIMALS IN THEN AMOUNT"},
    {1, 1, "NEED CONFIRMATION WHEN PLU SALE"},
    {1, 2, "Power on show date"},
    {1, 3, "PLU UPLOAD AFTER Z REP"},
    {1, 4, "NO NEED password to enter XZSet Mode "},
    {1, 5, "any stock function?"},
    {1, 6, "any clerk automatically log out function?"},
    {1, 7, "Allow change plu price"},
    {2, 0, "1:economical receipt ,0:standar receipt"},
    {2, 1, "PRINT EURO PAYMENT"},
    {2, 2, "SLEEP TIME SET"},
    {2, 3, "PRESS SUBTOTAL BEFORE ENDING RECEIPT"},
    {2, 4, "BEEP IN KEYBORD OPERATION"},
    {2, 5, "DEP ACTIVE"},
    {2, 7, "PRINT HEAD LOG"},
    {3, 0, "AUTO OFF WHEN 10 MINS NO WORKING"},
    {3, 1, "PRINT TAIL LOG"},
    {3, 2, "MINI-MENU ACTIVE"},
    {3, 3, "USE EFT POS"},
};

// A caption that names another model's key names the current model's instead.
QString WithOwnKey(QString caption, int TParaDlgShows::*key, const TParaDlgShows &shows) {
    // The current model's number is taken through the member pointer, so one function serves both
    // MiniMenuKey and EftPosKey.
    const QString own = QString::number(shows.*key);
    for (const TModelRecord &m : ModelTable()) {
        const QString other = QString::number(m.Para.*key);
        // Every other number found in the table is replaced by the current one. Because this
        // starts from the box's current text, showing the dialog again under another model
        // replaces the number that the last call wrote.
        if (other != own) caption.replace(other, own);
    }
    return caption;
}

// The size is fixed; the scroll box takes up whatever the groups need beyond it.
constexpr int kDialogWidth = 440;
constexpr int kDialogHeight = 560;

// A spin edit whose value changes by its arrows only.
TSpinEdit *ArrowSpin(QWidget *parent, const char *name, int low, int high) {
    auto *spin = new TSpinEdit(parent, low, high);
    spin->setObjectName(name);
    // Making the inner line edit read-only leaves the arrows and keys as the only way to change
    // the value, so no out-of-range text can be typed.
    spin->findChild<QLineEdit *>()->setReadOnly(true);
    return spin;
}

QLabel *Label(QWidget *parent, const QString &name, const QString &caption) {
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

void TWheelScrollBox::wheelEvent(QWheelEvent *event) {
    // Qt reports 120 units per wheel notch. A delta of 240 gives 2 notches and moves the bar up by
    // 50 pixels. A delta of 60 from a fine-grained wheel truncates to 0, and that event goes to
    // the default handling instead.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) return QScrollArea::wheelEvent(event);
    verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * WheelStep);
    event->accept();
}

const std::vector<std::pair<int, int>> &TParameterDlg::FlagOrder() {
    // The lambda runs once, on the first call. Its order puts byte 3 bit 0 (AUTO OFF) above byte 2
    // bit 7 (head logo), and leaves out byte 2 bit 6, which has no check box.
    static const std::vector<std::pair<int, int>> order = [] {
        std::vector<std::pair<int, int>> o;
        for (int bit = 0; bit < 8; ++bit) o.push_back({0, bit});
        for (int bit = 0; bit < 8; ++bit) o.push_back({1, bit});
        for (int bit = 0; bit <= 5; ++bit) o.push_back({2, bit});
        for (auto f : {std::pair{3, 0}, {2, 7}, {3, 1}, {3, 2}, {3, 3}}) o.push_back(f);
        return o;
    }();
    return order;
}

TParameterDlg::TParameterDlg(TProgramState &state, QWidget *parent)
    : QDialog(parent), State(state) {
    setObjectName("ParaDlg");
    setWindowTitle("Parameter");
    setFixedSize(kDialogWidth, kDialogHeight);
    // The default shows a plain information box; it is a member so that it can be swapped.
    ShowMessage = [this](const QString &text) {
        QMessageBox::information(this, QApplication::applicationName(), text);
    };

    ScrollBox1 = new TWheelScrollBox(this);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFocusPolicy(Qt::StrongFocus);
    auto *content = new QWidget(ScrollBox1);  // setWidget() below moves it to the viewport
    content->setObjectName("ScrollContent");
    auto *groups = new QVBoxLayout(content);
    groups->setSpacing(4);

    // Rates, display, register number, scale, fiscal number.
    Panel1 = new QFrame(content);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *rates = new QGridLayout(Panel1);
    DecRateME = new TRateEdit(Panel1);
    DecRateME->setObjectName("DecRateME");
    IncRateME = new TRateEdit(Panel1);
    IncRateME->setObjectName("IncRateME");
    // Display darkness runs from 1 to 7 and the register number from 1 to 9; a stored value
    // outside these ranges is kept by Save, not clamped.
    LcdDarkSE = ArrowSpin(Panel1, "LcdDarkSE", 1, 7);
    se_EcrNo = ArrowSpin(Panel1, "se_EcrNo", 1, 9);
    cbbScaleType = new QComboBox(Panel1);
    cbbScaleType->setObjectName("cbbScaleType");
    cbbScaleType->addItems(ScaleTypeNames());
    edt_FisNum = new QLineEdit(Panel1);
    edt_FisNum->setObjectName("edt_FisNum");
    edt_FisNum->setReadOnly(true);
    rates->addWidget(Label(Panel1, "DecRateLB", "-% rate:"), 0, 0);
    rates->addWidget(DecRateME, 0, 1);
    rates->addWidget(Label(Panel1, "IncRateLB", "+% rate:"), 0, 2);
    rates->addWidget(IncRateME, 0, 3);
    rates->addWidget(Label(Panel1, "LcdDarkLB", "Lcd dark:"), 1, 0);
    rates->addWidget(LcdDarkSE, 1, 1);
    rates->addWidget(Label(Panel1, "EcrNoLB", "ECR NO."), 1, 2);
    rates->addWidget(se_EcrNo, 1, 3);
    rates->addWidget(Label(Panel1, "ScaleTypeLB", "Scale Type"), 2, 0);
    rates->addWidget(cbbScaleType, 2, 1, 1, 3);
    rates->addWidget(Label(Panel1, "FisNumLB", "FIS CODE&NUM"), 3, 0);
    rates->addWidget(edt_FisNum, 3, 1, 1, 3);
    groups->addWidget(Panel1);

    // Option flags, placed by AdaptToModel.
    GroupBox1 = new QGroupBox(content);
    GroupBox1->setObjectName("GroupBox1");
    // Only the pairs listed in kFlagCaptions get a box; every other entry of Flags stays null, and
    // Load and Save skip those.
    for (const TFlagCaption &f : kFlagCaptions) {
        auto *box = new QCheckBox(f.Caption, GroupBox1);
        box->setObjectName(ecrkeys::Flag(f.Byte, f.Bit));
        Flags[size_t(f.Byte)][size_t(f.Bit)] = box;
    }
    // These two boxes are never shown again, because AdaptToModel does not touch them. They still
    // load and save their keys, and the placing loop skips them because they are hidden.
    Flags[1][2]->hide();
    Flags[1][3]->hide();
    groups->addWidget(GroupBox1);

    // Clerks.
    ClerkGB = new QGroupBox(content);
    ClerkGB->setObjectName("ClerkGB");
    auto *clerks = new QGridLayout(ClerkGB);
    for (int n = 1; n <= ClerkCount; ++n) {
        auto *name = new QLineEdit(ClerkGB);
        name->setObjectName(QString("ClerkNameEd%1").arg(n));
        SetTypingLimit(name, 10);
        auto *pwd = new QLineEdit(ClerkGB);
        pwd->setObjectName(QString("ClerkPWDEd%1").arg(n));
        pwd->setEchoMode(QLineEdit::Password);
        // Up to 3 digits may be typed. The event filter on each password edit starts the length
        // check when it loses the focus.
        SetTypingLimit(pwd, 3, IsDigit);
        pwd->installEventFilter(this);
        ClerkNameEd[size_t(n - 1)] = name;
        ClerkPWDEd[size_t(n - 1)] = pwd;
        clerks->addWidget(Label(ClerkGB, QString("ClerkLB%1").arg(n), QString("Clerk%1:").arg(n)),
                          n - 1, 0);
        clerks->addWidget(name, n - 1, 1);
        clerks->addWidget(Label(ClerkGB, QString("ClerkPWDLB%1").arg(n), "Password:"), n - 1, 2);
        clerks->addWidget(pwd, n - 1, 3);
    }
    groups->addWidget(ClerkGB);

    // Barcode types of the prefixes 20..29.
    BTGB = new QGroupBox("&Barcode type", content);
    BTGB->setObjectName("BTGB");
    auto *codes = new QGridLayout(BTGB);
    for (int n = 1; n <= BarcodeTypeCount; ++n) {
        TSpinEdit *spin = ArrowSpin(BTGB, "", 0, 36);
        spin->setObjectName(QString("BCodeSE%1").arg(n));
        BCodeSE[size_t(n - 1)] = spin;
        // The layout has five rows per column pair, with the label in the even column and the spin
        // in the next one. For n = 7: row 1, column 2, labelled "26:".
        const int row = (n - 1) % 5, column = (n - 1) / 5 * 2;
        codes->addWidget(Label(BTGB, QString("BCodeLB%1").arg(n), QString("%1:").arg(19 + n)), row,
                         column);
        codes->addWidget(spin, row, column + 1);
    }
    groups->addWidget(BTGB);
    groups->addStretch(1);
    ScrollBox1->setWidget(content);

    // OkCancelRow sets OKBtn and CancelBtn. Only OK is connected here, and it saves only after the
    // password check passes.
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, &TParameterDlg::OKBtnClick);
    auto *main = new QVBoxLayout(this);
    main->addWidget(ScrollBox1, 1);
    main->addLayout(buttons);
    KeepWheelOffValues(this);
}

bool TParameterDlg::Execute() {
    // Loading on every Execute means each opening shows what the settings file holds now, not what
    // was typed the last time.
    Load();
    return exec() == QDialog::Accepted;
}

void TParameterDlg::Load() {
    using namespace ecrkeys;
    const TIniFile ini(State.SettingsPath());
    // Loaded is cleared first, so Save compares only against this load.
    Loaded.Clear();
    auto remember = [&](const QString &key, const QWidget *control) {
        Loaded.Remember(ini, Default, key, control);
    };
    DecRateME->SetRateText(ini.ReadString(Default, DecRate, DefaultRateText()));
    remember(DecRate, DecRateME);
    IncRateME->SetRateText(ini.ReadString(Default, IncRate, DefaultRateText()));
    remember(IncRate, IncRateME);
    LcdDarkSE->ShowValue(ini.ReadInteger(Default, LcdDark, ecrdefaults::LcdDark));
    remember(LcdDark, LcdDarkSE);
    // An index the list does not hold shows no selection.
    cbbScaleType->setCurrentIndex(ini.ReadInteger(Default, ScaleType, ecrdefaults::ScaleType));
    remember(ScaleType, cbbScaleType);
    // The fiscal code is only displayed: it is not remembered, and Save does not write it.
    edt_FisNum->setText(ini.ReadString(Default, FisCodeNum, QString()));
    se_EcrNo->ShowValue(ini.ReadInteger(Default, EcrNo, ecrdefaults::EcrNo));
    remember(EcrNo, se_EcrNo);
    for (int byte = 0; byte < OptionByteCount; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (QCheckBox *box = Flags[size_t(byte)][size_t(bit)]) {
                box->setChecked(ini.ReadBool(Default, Flag(byte, bit), false));
                remember(Flag(byte, bit), box);
            }
    for (int n = 1; n <= ClerkCount; ++n) {
        ClerkNameEd[size_t(n - 1)]->setText(ini.ReadString(Default, ClerkName(n), QString()));
        remember(ClerkName(n), ClerkNameEd[size_t(n - 1)]);
        ClerkPWDEd[size_t(n - 1)]->setText(ini.ReadString(Default, ClerkPWD(n), QString()));
        remember(ClerkPWD(n), ClerkPWDEd[size_t(n - 1)]);
    }
    for (int n = 1; n <= BarcodeTypeCount; ++n) {
        BCodeSE[size_t(n - 1)]->ShowValue(ini.ReadInteger(Default, BCode(n), ecrdefaults::BCode));
        remember(BCode(n), BCodeSE[size_t(n - 1)]);
    }
    // A check left pending from an earlier opening must not fire against freshly loaded text.
    PendingPassword = nullptr;
}

bool TParameterDlg::Save() {
    using namespace ecrkeys;
    TIniFile ini(State.SettingsPath());
    TIniFile::Batch batch(ini);
    // Each key gets its control's value, or the loaded text where the
    // operator left the control alone.
    auto put = [&](const QString &key, const QWidget *control, const QString &now) {
        // Kept returns either the control's new text or the loaded one. Write then stores that
        // text under the key, through the same loaded record.
        Loaded.Write(ini, Default, key, Loaded.Kept(key, control, now));
    };
    auto number = [&](const QString &key, const QSpinBox *spin) {
        put(key, spin, QString::number(spin->value()));
    };
    // A rate edit keeps what it cannot show by itself.
    Loaded.Write(ini, Default, DecRate, DecRateME->RateText());
    Loaded.Write(ini, Default, IncRate, IncRateME->RateText());
    number(LcdDark, LcdDarkSE);
    // An untouched combo box that loaded an out-of-range index shows -1, and Kept then writes back
    // the stored number, not "-1".
    put(ScaleType, cbbScaleType, QString::number(cbbScaleType->currentIndex()));
    number(EcrNo, se_EcrNo);
    for (int byte = 0; byte < OptionByteCount; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (QCheckBox *box = Flags[size_t(byte)][size_t(bit)])
                put(Flag(byte, bit), box, box->isChecked() ? "1" : "0");
    for (int n = 1; n <= ClerkCount; ++n) {
        put(ClerkName(n), ClerkNameEd[size_t(n - 1)], ClerkNameEd[size_t(n - 1)]->text());
        put(ClerkPWD(n), ClerkPWDEd[size_t(n - 1)], ClerkPWDEd[size_t(n - 1)]->text());
    }
    for (int n = 1; n <= BarcodeTypeCount; ++n) number(BCode(n), BCodeSE[size_t(n - 1)]);
    // SettingsSaved finishes the batch and reports a failed write to the operator. A false result
    // keeps the dialog open.
    return SettingsSaved(this, batch, ini, State.Texts.MessageTexts);
}

void TParameterDlg::OKBtnClick() {
    // A password edit just left, or still holding the focus, is checked first.
    QLineEdit *check = PendingPassword;
    for (QLineEdit *pwd : ClerkPWDEd)
        if (pwd->hasFocus()) check = pwd;
    // When the length is refused, the message has been shown and the focus is back on the edit;
    // nothing is saved and the dialog stays open.
    if (check && !CheckPassword(check)) return;
    if (Save()) accept();
}

void TParameterDlg::showEvent(QShowEvent *event) {
    // The layout runs after the base show, when the viewport has its real width for the check
    // boxes.
    QDialog::showEvent(event);
    AdaptToModel();
    // Each opening starts at the top, with the scroll box holding the focus so the wheel and arrow
    // keys scroll it.
    ScrollBox1->verticalScrollBar()->setValue(0);
    ScrollBox1->setFocus();
}

void TParameterDlg::AdaptToModel() {
    const TParaDlgShows &shows = ModelRow(State.Model.ModelNo).Para;
    // The logo and mini-menu flags appear only for models whose table row allows them, while their
    // keys are still loaded and saved.
    Flags[2][7]->setVisible(shows.LogoFlags);
    Flags[3][1]->setVisible(shows.LogoFlags);
    Flags[3][2]->setVisible(shows.MiniMenuFlags);
    Flags[3][3]->setVisible(shows.MiniMenuFlags);

    QCheckBox *miniMenu = Flags[3][2], *eftPos = Flags[3][3];
    miniMenu->setText(WithOwnKey(miniMenu->text(), &TParaDlgShows::MiniMenuKey, shows));
    eftPos->setText(WithOwnKey(eftPos->text(), &TParaDlgShows::EftPosKey, shows));

    Panel1->setVisible(shows.RatesAndClerks);
    ClerkGB->setVisible(shows.RatesAndClerks);

    // GroupBox1 has no layout, so the boxes are placed by hand. For example, with all 25 shown
    // boxes: top = 17 + 25 × 20 = 517, and the group is kept at least 523 high.
    int top = FirstFlagTop;
    // The 24 pixels leave room at the right for the group's frame and the scroll bar.
    const int width = ScrollBox1->viewport()->width() - 24;
    for (auto [byte, bit] : FlagOrder()) {
        QCheckBox *box = Flags[size_t(byte)][size_t(bit)];
        if (box->isHidden()) continue;
        box->setGeometry(8, top, width, FlagStep);
        top += FlagStep;
    }
    GroupBox1->setMinimumHeight(top + 6);
    // Activating the layout applies the new minimum height now, so the scroll range is right
    // before the scroll reset in showEvent.
    ScrollBox1->widget()->layout()->activate();
}

bool TParameterDlg::CheckPassword(QLineEdit *edit) {
    // Whatever the outcome, this clears PendingPassword, so a deferred check already queued for
    // the same edit does nothing.
    PendingPassword = nullptr;
    // A hidden dialog is closing or not yet shown, so it is not checked. Exactly 3 digits always
    // pass.
    if (!isVisible() || edit->text().size() == 3) return true;
    // The rule is for what is typed: a stored password of other length (the
    // register keeps any number up to 65535) stays while it is not edited.
    for (int n = 1; n <= ClerkCount; ++n)
        if (ClerkPWDEd[size_t(n - 1)] == edit && Loaded.Unchanged(ecrkeys::ClerkPWD(n), edit))
            return true;
    // Any other length the operator typed, 0 included, is refused with the message, and the focus
    // returns to the edit.
    ShowMessage(State.Texts.MessageTexts.sPasswordLength);
    edit->setFocus();
    return false;
}

bool TParameterDlg::eventFilter(QObject *watched, QEvent *event) {
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Only the clerk password edits have this filter, so every QLineEdit that reaches here is one
    // of them.
    if (edit && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The focus going to another window (the message box itself among
        // them) is no leaving; Cancel throws everything away anyway.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            QApplication::focusWidget() != CancelBtn) {
            PendingPassword = edit;
            // The check waits until the focus change has finished before any message box opens. It
            // runs only if OK or a newer focus-out has not already taken over PendingPassword.
            QTimer::singleShot(0, this, [this, edit] {
                if (PendingPassword == edit) CheckPassword(edit);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}
