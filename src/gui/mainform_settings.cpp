// The main window's register settings commands.
#include <QInputDialog>
#include <QLineEdit>

#include "mainform.h"
#include "progressform.h"
#include "settings/driverfrm.h"
#include "settings/headerfrm.h"
#include "settings/paradlg.h"
#include "settings/ratetabledlg.h"
#include "settings/registertablefrms.h"
#include "settings/servicepassword.h"

void TMainForm::CreateSettingsForms() {
    ParameterDlg = new TParameterDlg(State, this);
    DiscountEditor = new TDiscountEditor(State, this);
    ServiceInfo = new TServiceInfo(State, this);
    HeaderEditor = new THeaderEditor(State, this);
    CarsEditor = new TCarsEditor(State, State.RegisterTables, this);
    DriverMessageEditor = new TDriverMessageEditor(State, this);
    VatRateEditor = new TVatRateEditor(State, this);
    TariffEditor = new TTariffEditor(State, State.RegisterTables, this);
    // Their transfers go through the session controller, which is made
    // after them (FormCreate).
    WindowPrompts.AskPassword = [this](const QString &caption, const QString &prompt) {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(this, caption, prompt, QLineEdit::Password, QString(), &ok);
        return ok ? answer : QString();
    };
}

void TMainForm::ParameterItemClick() {
    ParameterDlg->Execute();
}
void TMainForm::VatRateItemClick() {
    VatRateEditor->Execute();
}
void TMainForm::HeaderItemClick() {
    HeaderEditor->Execute();
}
void TMainForm::DiscountItemClick() {
    DiscountEditor->Execute();
}
void TMainForm::DriverMessageItemClick() {
    DriverMessageEditor->Execute();
}
void TMainForm::TariffItemClick() {
    TariffEditor->Open();
}
void TMainForm::CarsItemClick() {
    CarsEditor->Open();
}

// The service information editor stands behind the service password. A wrong
// or empty answer does nothing and says nothing.
void TMainForm::OpenServiceInfo(const QString &caption, const QString &prompt) {
    const QString answer = WindowPrompts.AskPassword(caption, prompt);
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
