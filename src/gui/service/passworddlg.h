#pragma once
// Changes the service password or the access code. The current value must be
// given first; the new one twice. SYSTEM.CFG keeps only the new value's
// salted hash.

#include <QDialog>
#include <functional>

#include "settings/servicepassword.h"

struct TProgramState;
class QButtonGroup;
class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
  public:
    TPasswordDlg(TProgramState &state, QWidget *parent = nullptr);

    // Shows the dialog modally with empty fields; true when a secret was changed.
    bool Execute();
    // What OK does: checks the fields and saves. False (and the operator
    // told why) when nothing was changed.
    bool Apply();

    TSecret Secret() const;

    QButtonGroup *SecretButtons;  // 0 service password, 1 access code
    QLineEdit *CurrentEd;
    QLineEdit *NewEd;
    QLineEdit *RepeatEd;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // The information box; tests replace it.
    std::function<void(const QString &)> ShowMessage;

  private:
    TProgramState &State;
};
