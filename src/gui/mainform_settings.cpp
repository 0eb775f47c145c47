// The main window's register settings commands.
#include <QInputDialog>
#include <QLineEdit>

#include "mainform.h"
#include "progressform.h"
#include "sessioncontroller.h"
#include "settings/driverfrm.h"
#include "settings/headerfrm.h"
#include "settings/paradlg.h"
#include "settings/ratetabledlg.h"
#include "settings/registertablefrms.h"
#include "settings/servicepassword.h"
#include "status.h"

void TMainForm::CreateSettingsForms() {
    ServiceInfo = new TServiceInfo(State, this);
    HeaderEditor = new THeaderEditor(State, this);
    VatRateEditor = new TVatRateEditor(State, this);
    // The service information's transfers go through the session controller,
    // which is made after it (FormCreate).
    WindowPrompts.AskPassword = [this](const QString &caption, const QString &prompt) {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(this, caption, prompt, QLineEdit::Password, QString(), &ok);
        return ok ? answer : QString();
    };
}

// A window made after the first show gets the language file's texts here;
// one made before gets them with the others at the first show.
TParameterDlg *TMainForm::ParameterDialog() {
    if (!ParameterDlg) {
        ParameterDlg = new TParameterDlg(State, this);
        Translate(ParameterDlg);
    }
    return ParameterDlg;
}

TDiscountEditor *TMainForm::DiscountDialog() {
    if (!DiscountEditor) {
        DiscountEditor = new TDiscountEditor(State, this);
        Translate(DiscountEditor);
    }
    return DiscountEditor;
}

TDriverMessageEditor *TMainForm::DriverMessageDialog() {
    if (!DriverMessageEditor) {
        DriverMessageEditor = new TDriverMessageEditor(State, this);
        Translate(DriverMessageEditor);
    }
    return DriverMessageEditor;
}

TTariffEditor *TMainForm::TariffDialog() {
    if (!TariffEditor) {
        TariffEditor = new TTariffEditor(State, State.RegisterTables, this);
        SessionCtl->ConnectTableEditor(TariffEditor, TDownloadItem::Tariff);
        Translate(TariffEditor);
    }
    return TariffEditor;
}

TCarsEditor *TMainForm::CarsDialog() {
    if (!CarsEditor) {
        CarsEditor = new TCarsEditor(State, State.RegisterTables, this);
        SessionCtl->ConnectTableEditor(CarsEditor, TDownloadItem::Cars);
        Translate(CarsEditor);
    }
    return CarsEditor;
}

void TMainForm::ParameterItemClick() {
    ParameterDialog()->Execute();
}
void TMainForm::VatRateItemClick() {
    VatRateEditor->Execute();
}
void TMainForm::HeaderItemClick() {
    HeaderEditor->Execute();
}
void TMainForm::DiscountItemClick() {
    DiscountDialog()->Execute();
}
void TMainForm::DriverMessageItemClick() {
    DriverMessageDialog()->Execute();
}
void TMainForm::TariffItemClick() {
    TariffDialog()->Open();
}
void TMainForm::CarsItemClick() {
    CarsDialog()->Open();
}

// The service information editor stands behind the service password. A wrong
// answer says so in the status bar (it tells nothing that the editor staying
// closed would not); an empty one (the box cancelled) says nothing.
void TMainForm::OpenServiceInfo(const QString &caption, const QString &prompt) {
    const QString answer = WindowPrompts.AskPassword(caption, prompt);
    const QString path = State.SettingsPath();
    const TSecretCheck check = CheckSecret(path, TSecret::ServicePassword, answer);
    if (check == TSecretCheck::Match) ServiceInfo->exec();
    if (check == TSecretCheck::NoMatch && !TrimAnswer(answer).isEmpty())
        StatusLine->SetCaption(State.Texts.MessageTexts.sWrongPassword);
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
