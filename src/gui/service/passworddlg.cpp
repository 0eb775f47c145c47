#include "passworddlg.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogbuttons.h"
#include "session/programstate.h"

TPasswordDlg::TPasswordDlg(TProgramState &state, QWidget *parent) : QDialog(parent), State(state) {
    setObjectName("PasswordDlg");
    setWindowTitle("Change Password");

    auto *which = new QGroupBox("Change", this);
    which->setObjectName("SecretGroup");
    SecretButtons = new QButtonGroup(this);
    auto *rows = new QVBoxLayout(which);
    for (const char *name :
         {"Service password (service information)", "Access code (program download)"}) {
        auto *r = new QRadioButton(name, which);
        rows->addWidget(r);
        SecretButtons->addButton(r, SecretButtons->buttons().size());
    }
    SecretButtons->button(0)->setChecked(true);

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
    form->addRow("Current:", CurrentEd);
    form->addRow("New:", NewEd);
    form->addRow("Repeat new:", RepeatEd);

    auto *column = new QVBoxLayout(this);
    column->addWidget(which);
    column->addLayout(form);
    column->addLayout(OkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Apply()) accept();
    });
    ShowMessage = [this](const QString &text) {
        QMessageBox::information(this, windowTitle(), text);
    };
}

TSecret TPasswordDlg::Secret() const {
    return SecretButtons->checkedId() == 1 ? TSecret::AccessCode : TSecret::ServicePassword;
}

bool TPasswordDlg::Execute() {
    for (QLineEdit *e : {CurrentEd, NewEd, RepeatEd}) e->clear();
    CurrentEd->setFocus();
    return exec() == QDialog::Accepted;
}

bool TPasswordDlg::Apply() {
    const QString settingsPath = State.SettingsPath();
    const TSecret secret = Secret();
    const QString name = SecretName(secret);
    const auto refuse = [this](QLineEdit *focus, const QString &text) {
        ShowMessage(text);
        focus->setFocus();
        focus->selectAll();
        return false;
    };
    switch (CheckSecret(settingsPath, secret, CurrentEd->text())) {
        case TSecretCheck::Match:
            break;
        case TSecretCheck::Broken:
            return refuse(CurrentEd, State.Texts.MessageTexts.sSecretBroken.arg(name, settingsPath,
                                                                                SecretKey(secret)));
        case TSecretCheck::NoMatch:
            return refuse(CurrentEd, "The current " + name + " is not right.");
    }
    if (const QString why = NewSecretProblem(NewEd->text()); !why.isEmpty())
        return refuse(NewEd, "The new " + name + " cannot be used: " + why + ".");
    if (NewEd->text() != RepeatEd->text())
        return refuse(RepeatEd, "The new " + name + " and its repetition differ.");
    QString error;
    if (!SetSecret(settingsPath, secret, NewEd->text(), &error))
        return refuse(NewEd,
                      "The " + name + " could not be saved in " + settingsPath + ": " + error);
    return true;
}
