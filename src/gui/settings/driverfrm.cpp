/*
 * Builds two settings dialogs over section Default of the settings file at State.SettingsPath().
 * The driver editor lays out DriverCount name and password edit pairs in two halves side by side.
 * It loads them from the file just before it opens and writes them back on OK, closing only when
 * the write succeeded. The service information dialog reloads its five texts at each showing. Its
 * DownLoad button saves them and then runs the download session, and its Upload button runs the
 * upload session and then reloads. Both transfers pass through RunSession when it is set, and stay
 * disabled until SetTransfers gives them a session.
 */
#include "driverfrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogbuttons.h"
#include "settings/inifile.h"
#include "settings/paramimage.h"
#include "settingsedits.h"

namespace {

// The object name is set so the label can be found by name, like every other widget these dialogs
// build.
QLabel *Label(QWidget *parent, const QString &name, const QString &caption) {
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

// The limit here stays fixed for the dialog's life, so the validator SetTypingLimit returns is not
// kept, unlike in the header editor.
QLineEdit *Edit(QWidget *parent, const QString &name, int limit) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    SetTypingLimit(edit, limit);
    return edit;
}

}  // namespace

// For example n = 7 or n = 14 gives 10, while n = 4, 10 or 19 gives 3.
int TDriverMessageEditor::PasswordLimit(int n) {
    return (n >= 5 && n <= 9) || (n >= 14 && n <= 18) ? 10 : 3;
}

TDriverMessageEditor::TDriverMessageEditor(TProgramState &state, QWidget *parent)
    : QDialog(parent), State(state) {
    setObjectName("DriverFrm");
    setWindowTitle("Driver Message");
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    constexpr int perColumn = DriverCount / 2;
    for (int n = 1; n <= DriverCount; ++n) {
        // Each driver takes five grid columns (label, "Name:", name edit, "Password:", password
        // edit), and column 5 is a gap, so the second half starts at column 6. If DriverCount is
        // 20, then perColumn is 10 and driver 11 lands at row 0, column 6.
        const int row = (n - 1) % perColumn, column = (n - 1) / perColumn * 6;
        auto *name = Edit(this, QString("edt_DriverName%1").arg(n), 10);
        auto *pwd = Edit(this, QString("DriverPWDEd%1").arg(n), PasswordLimit(n));
        // Typed password characters are shown masked.
        pwd->setEchoMode(QLineEdit::Password);
        edt_DriverName[size_t(n - 1)] = name;
        DriverPWDEd[size_t(n - 1)] = pwd;
        grid->addWidget(Label(this, QString("Driverlb%1").arg(n), QString("Driver%1").arg(n)), row,
                        column);
        grid->addWidget(Label(this, QString("NameLB%1").arg(n), "Name:"), row, column + 1);
        grid->addWidget(name, row, column + 2);
        grid->addWidget(Label(this, QString("PasswordLB%1").arg(n), "Password:"), row, column + 3);
        grid->addWidget(pwd, row, column + 4);
        // Widens the gap column between the two halves. It is set while laying out the first half.
        if (column == 0) grid->setColumnMinimumWidth(5, 16);
    }

    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    // Accepts only when Save succeeded, so after a failed write the dialog stays open with the
    // operator's edits intact.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Save()) accept();
    });
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    KeepWheelOffValues(this);
}

bool TDriverMessageEditor::Execute() {
    // Loading right before exec makes each opening show the file as it is now, dropping any
    // unsaved edits from an earlier opening.
    Load();
    return exec() == QDialog::Accepted;
}

void TDriverMessageEditor::Load() {
    // A key the file lacks shows as an empty edit.
    const TIniFile ini(State.SettingsPath());
    for (int n = 1; n <= DriverCount; ++n) {
        edt_DriverName[size_t(n - 1)]->setText(
            ini.ReadString(ecrkeys::Default, ecrkeys::DriverName(n), QString()));
        DriverPWDEd[size_t(n - 1)]->setText(
            ini.ReadString(ecrkeys::Default, ecrkeys::DriverPWD(n), QString()));
    }
}

bool TDriverMessageEditor::Save() {
    TIniFile ini(State.SettingsPath());
    // The batch groups the writes, so SettingsSaved can judge the whole write at once and tell the
    // operator when it failed.
    TIniFile::Batch batch(ini);
    for (int n = 1; n <= DriverCount; ++n) {
        ini.WriteText(ecrkeys::Default, ecrkeys::DriverName(n),
                      edt_DriverName[size_t(n - 1)]->text());
        ini.WriteText(ecrkeys::Default, ecrkeys::DriverPWD(n), DriverPWDEd[size_t(n - 1)]->text());
    }
    return SettingsSaved(this, batch, ini, State.Texts.MessageTexts);
}

TServiceInfo::TServiceInfo(TProgramState &state, QWidget *parent) : QDialog(parent), State(state) {
    setObjectName("ServiceInfo");
    setWindowTitle("Service Info");
    GroupBox1 = new QGroupBox("Service info ", this);
    GroupBox1->setObjectName("GroupBox1");
    auto *grid = new QGridLayout(GroupBox1);
    edt_FirmName = Edit(GroupBox1, "edt_FirmName", 20);
    edt_ServiceManName = Edit(GroupBox1, "edt_ServiceManName", 20);
    edt_ServiceSurnName = Edit(GroupBox1, "edt_ServiceSurnName", 20);
    edt_TeleNum1 = Edit(GroupBox1, "edt_TeleNum1", 9);
    edt_TeleNum2 = Edit(GroupBox1, "edt_TeleNum2", 9);
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"NAME OF THE FIRM", edt_FirmName},           {"SERVICEMAN NAME", edt_ServiceManName},
        {"SERVICEMAN SURNNAME", edt_ServiceSurnName}, {"TELEPHONE NUMBER1", edt_TeleNum1},
        {"TELEPHONE NUMBER2", edt_TeleNum2},
    };
    int row = 0;
    for (const auto &[caption, edit] : rows) {
        // Every edit gets room for twenty 'W's plus 8 pixels, so the column lines up even for the
        // 9-character telephone fields.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(20, u'W')) + 8);
        // Labels are named Label1..Label5 from row + 1, before the next line advances row.
        grid->addWidget(Label(GroupBox1, QString("Label%1").arg(row + 1), caption), row, 0);
        grid->addWidget(edit, row++, 1);
    }

    // The two transfers run through the main window's download and upload
    // sessions; until those are given the buttons stay disabled.
    btn_DownLoad = new QPushButton("DownLoad", this);
    btn_DownLoad->setObjectName("btn_DownLoad");
    // Disabled until SetTransfers supplies a session. Turning off autoDefault keeps Enter in an
    // edit from starting a transfer.
    btn_DownLoad->setEnabled(false);
    btn_DownLoad->setAutoDefault(false);
    btn_Upload = new QPushButton("Upload", this);
    btn_Upload->setObjectName("btn_Upload");
    btn_Upload->setEnabled(false);
    btn_Upload->setAutoDefault(false);
    connect(btn_DownLoad, &QPushButton::clicked, this, &TServiceInfo::DownLoadClick);
    connect(btn_Upload, &QPushButton::clicked, this, &TServiceInfo::UploadClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_DownLoad);
    buttons->addWidget(btn_Upload);
    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addLayout(buttons);
    KeepWheelOffValues(this);
}

void TServiceInfo::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Reloading after the base class handles the show means every showing reflects the file,
    // including what an upload wrote into it.
    Load();
}

void TServiceInfo::Load() {
    using namespace ecrkeys;
    const TIniFile ini(State.SettingsPath());
    edt_FirmName->setText(ini.ReadString(Default, KeeperFirmname, QString()));
    edt_ServiceManName->setText(ini.ReadString(Default, KeeperServicename(0), QString()));
    edt_ServiceSurnName->setText(ini.ReadString(Default, KeeperServicename(1), QString()));
    edt_TeleNum1->setText(ini.ReadString(Default, KeeperTelphone(0), QString()));
    edt_TeleNum2->setText(ini.ReadString(Default, KeeperTelphone(1), QString()));
}

bool TServiceInfo::Save() {
    using namespace ecrkeys;
    TIniFile ini(State.SettingsPath());
    TIniFile::Batch batch(ini);
    ini.WriteText(Default, KeeperFirmname, edt_FirmName->text());
    ini.WriteText(Default, KeeperServicename(0), edt_ServiceManName->text());
    ini.WriteText(Default, KeeperServicename(1), edt_ServiceSurnName->text());
    ini.WriteText(Default, KeeperTelphone(0), edt_TeleNum1->text());
    ini.WriteText(Default, KeeperTelphone(1), edt_TeleNum2->text());
    return SettingsSaved(this, batch, ini, State.Texts.MessageTexts);
}

void TServiceInfo::SetTransfers(std::function<bool()> downloadSession,
                                std::function<bool()> uploadSession) {
    DownloadSession = std::move(downloadSession);
    UploadSession = std::move(uploadSession);
    // A button is enabled only when its function is non-empty, so passing an empty function
    // disables it again.
    btn_DownLoad->setEnabled(bool(DownloadSession));
    btn_Upload->setEnabled(bool(UploadSession));
}

void TServiceInfo::DownLoadClick() {
    if (!DownloadSession) return;
    AsSession([this] {
        // Save runs inside the session. If the file cannot be written, the download is not started
        // and the session reports false.
        if (!Save()) return false;
        return DownloadSession();
    });
}

void TServiceInfo::UploadClick() {
    if (!UploadSession) return;
    AsSession([this] {
        const bool ok = UploadSession();
        // Reloads whatever the outcome, so the edits always match the file after the attempt.
        Load();
        return ok;
    });
}

bool TServiceInfo::AsSession(const std::function<bool()> &work) {
    // A set RunSession may return false without calling work while another session runs. When it
    // is unset, the work runs at once with no one-at-a-time check.
    return RunSession ? RunSession(work) : work();
}
