/*
 * Lets the operator change one of two secrets and checks the change in a fixed order before
 * saving. The radio group picks the secret. OK runs Apply and accepts only when it returns true,
 * so a refused entry leaves the dialog open with the field to retype focused and selected. Apply
 * checks the current value against the settings file, then the new value's rules, then the repeat,
 * then saves; each failure is reported through ShowMessage.
 */
#include "passworddlg.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <QLabel>

#include "dialogbuttons.h"
#include "session/programstate.h"

TPasswordDlg::TPasswordDlg(TProgramState &state, QWidget *parent) : QDialog(parent), State(state) {
    setObjectName("PasswordDlg");
    setWindowTitle("Change Password");

    auto *which = new QGroupBox("Change", this);
    which->setObjectName("SecretGroup");
    SecretButtons = new QButtonGroup(this);
    auto *rows = new QVBoxLayout(which);
    // Ids follow the order of adding: 0 for the service password, 1 for the access code. Secret
    // maps id 1 to the access code and any other id to the service password.
    for (const char *name :
         {"Service password (service information)", "Access code (program download)"}) {
        auto *r = new QRadioButton(name, which);
        r->setObjectName(SecretButtons->buttons().isEmpty() ? "ServicePasswordBtn"
                                                            : "AccessCodeBtn");
        rows->addWidget(r);
        SecretButtons->addButton(r, SecretButtons->buttons().size());
    }
    SecretButtons->button(0)->setChecked(true);

    // All three fields show password dots instead of the typed text.
    const auto secretEdit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    CurrentEd = secretEdit("CurrentEd");
    NewEd = secretEdit("NewEd");
    RepeatEd = secretEdit("RepeatEd");
    auto *form = new QFormLayout;
    const auto row = [this, form](const char *name, const char *caption, QLineEdit *edit) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(name);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    row("CurrentLB", "Current:", CurrentEd);
    row("NewLB", "New:", NewEd);
    row("RepeatLB", "Repeat new:", RepeatEd);

    auto *column = new QVBoxLayout(this);
    column->addWidget(which);
    column->addLayout(form);
    column->addLayout(OkCancelRow(this, OKBtn, CancelBtn));
    // OK does not close the dialog directly: accept runs only when Apply succeeds.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Apply()) accept();
    });
    // Messages go through this member so the box can be replaced. By default it shows modally over
    // the dialog, with the dialog's title as its caption.
    ShowMessage = [this](const QString &text) {
        QMessageBox::information(this, windowTitle(), text);
    };
}

TSecret TPasswordDlg::Secret() const {
    return SecretButtons->checkedId() == 1 ? TSecret::AccessCode : TSecret::ServicePassword;
}

bool TPasswordDlg::Execute() {
    // The fields are emptied at every showing so no secret typed earlier stays in them; the radio
    // choice is kept.
    for (QLineEdit *e : {CurrentEd, NewEd, RepeatEd}) e->clear();
    CurrentEd->setFocus();
    return exec() == QDialog::Accepted;
}

bool TPasswordDlg::Apply() {
    // The settings path is read once so the check, the messages and the save all name the same
    // file.
    const QString settingsPath = State.SettingsPath();
    const TSecret secret = Secret();
    const TMessageTexts &t = State.Texts.MessageTexts;
    const QString name = SecretName(secret, t);
    // Shows the text, moves focus and selection to the field to retype, and returns false so the
    // dialog stays open.
    const auto refuse = [this](QLineEdit *focus, const QString &text) {
        ShowMessage(text);
        focus->setFocus();
        focus->selectAll();
        return false;
    };
    // The current value is checked first. A Broken result reports the settings path and the
    // secret's key instead of a wrong value.
    switch (CheckSecret(settingsPath, secret, CurrentEd->text())) {
        case TSecretCheck::Match:
            break;
        case TSecretCheck::Broken:
            return refuse(CurrentEd, t.sSecretBroken.arg(name, settingsPath, SecretKey(secret)));
        case TSecretCheck::NoMatch:
            return refuse(CurrentEd, t.sSecretWrong.arg(name));
    }
    // NewSecretProblem gives an empty text when the new value is usable, otherwise the reason that
    // goes into the message.
    if (const QString why = NewSecretProblem(NewEd->text(), t); !why.isEmpty())
        return refuse(NewEd, t.sSecretUnusable.arg(name, why));
    // The repeat is compared exactly, case included, and only after the new value has passed its
    // rules.
    if (NewEd->text() != RepeatEd->text()) return refuse(RepeatEd, t.sSecretRepeat.arg(name));
    QString error;
    // On a failed save the error text is shown together with the path, and focus goes back to the
    // new value.
    if (!SetSecret(settingsPath, secret, NewEd->text(), &error))
        return refuse(NewEd, t.sSecretNotSaved.arg(name, settingsPath, error));
    return true;
}
