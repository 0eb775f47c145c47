// The main window's register settings commands.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "mainform.h"
#include "progressform.h"
#include "session/registertransfer.h"
#include "session/sessions.h"
#include "session/transferdlgs.h"
#include "settings/driverfrm.h"
#include "settings/headerfrm.h"
#include "settings/paradlg.h"
#include "settings/ratetabledlg.h"
#include "settings/registertablefrms.h"
#include "settings/servicepassword.h"

namespace {

// Runs a session started from a modal editor. The progress window must take
// the operator's OK and Cancel above that editor, or an error line would wait
// for a button nobody can press; so for that session it shows as modal too.
bool AboveModalEditor(QWidget *progress, const std::function<bool()> &session) {
    const bool overModal = QApplication::activeModalWidget() != nullptr;
    if (overModal) progress->setWindowModality(Qt::ApplicationModal);
    const bool ok = session();
    if (overModal) progress->setWindowModality(Qt::NonModal);
    return ok;
}

}  // namespace

void TMainForm::CreateSettingsForms() {
    ParaDlg = new TParaDlg(State, this);
    frm_DiscountSet = new Tfrm_DiscountSet(State, this);
    ServiceInfo = new TServiceInfo(State, this);
    HeaderFrm = new THeaderFrm(State, this);
    frmCarMsg = new TfrmCarMsg(State, RegisterTables, this);
    DriverFrm = new TDriverFrm(State, this);
    VatrateFrm = new TVatrateFrm(State, this);
    frm_TariffTaxMsg = new Tfrm_TariffTaxMsg(State, RegisterTables, this);
    // The editors' transfers go through the window's sessions, which are made
    // after the editors: the hooks look them up when a button is pressed.
    ServiceInfo->SetTransfers(
        [this] {
            return AboveModalEditor(ProgressForm, [this] {
                return Download({{TDownloadItem::ServiceInfo}, {}, {}}).Ok();
            });
        },
        [this] {
            return AboveModalEditor(ProgressForm, [this] {
                return Upload({{TUploadItem::Parameter}, {}}).Ok();
            });
        });
    auto sendTable = [this](TDownloadItem item) {
        return [this, item] {
            RegisterTableTransfers(*Sessions, RegisterTables);  // the tables of these editors
            return Download({{item}, {}, {}}).Ok();
        };
    };
    frm_TariffTaxMsg->SetDownload(sendTable(TDownloadItem::Tariff));
    frmCarMsg->SetDownload(sendTable(TDownloadItem::Cars));
    // The editors' buttons run their work through the window's one-at-a-time rule.
    const auto runSession = [this](const std::function<bool()> &work) { return RunSession(work); };
    ServiceInfo->RunSession = runSession;
    frm_TariffTaxMsg->RunSession = runSession;
    frmCarMsg->RunSession = runSession;
    AskPassword = [this](const QString &caption, const QString &prompt) {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(this, caption, prompt, QLineEdit::Password, QString(), &ok);
        return ok ? answer : QString();
    };
}

void TMainForm::ParameterItemClick() {
    ParaDlg->Execute();
}
void TMainForm::VatRateItemClick() {
    VatrateFrm->Execute();
}
void TMainForm::HeaderItemClick() {
    HeaderFrm->Execute();
}
void TMainForm::DiscountItemClick() {
    frm_DiscountSet->Execute();
}
void TMainForm::DriverMessageItemClick() {
    DriverFrm->Execute();
}
void TMainForm::TariffItemClick() {
    frm_TariffTaxMsg->Open();
}
void TMainForm::CarsItemClick() {
    frmCarMsg->Open();
}

// The service information editor stands behind the service password. A wrong
// or empty answer does nothing and says nothing.
void TMainForm::OpenServiceInfo(const QString &caption, const QString &prompt) {
    const QString answer = AskPassword(caption, prompt);
    const QString path = State.SettingsPath();
    const TSecretCheck check = CheckSecret(path, TSecret::ServicePassword, answer);
    if (check == TSecretCheck::Match) ServiceInfo->exec();
    // A stored password that no answer can match is a setting to repair.
    if (check == TSecretCheck::Broken && !TrimAnswer(answer).isEmpty())
        ProgressForm->Error(State.Texts.MessageTexts.sSecretBroken.arg(
            State.Texts.MessageTexts.sServicePasswordName, path, accesskeys::ServicePassword));
}

void TMainForm::ServiceBtnClick() {
    const QString box = State.Texts.MessageTexts.sPasswordBox;
    OpenServiceInfo(box, box + ":");
}

void TMainForm::ServiceInfoItemClick() {
    const QString text = State.Texts.MessageTexts.sPassword;
    OpenServiceInfo(text, text + ":");
}
