#pragma once
// The data range dialog of the memory dump: the base page in hexadecimal, the
// number of 256-byte pages, and ROM or RAM. Its caption is the caller's. It
// is made once and keeps what was typed between uses.

#include <QDialog>

#include "session/servicesessions.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TDataDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TDataDlg(QWidget *parent = nullptr);

    // Shows the dialog modally. True with the range when the operator pressed
    // OK and both texts convert to a range that can be read; a text that does
    // not gives the system's beep and counts as Cancel.
    bool Execute(TDumpRange &range);
    // The range the texts stand for; false when they do not convert.
    bool Range(TDumpRange &range) const;

    QLineEdit *Edit1;  // base page, hexadecimal
    QLineEdit *Edit2;  // page count, decimal
    QGroupBox *RadioGroup1;
    QButtonGroup *AreaButtons;  // 0 ROM, 1 RAM
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

  protected:
    // Edit1 takes control keys and hexadecimal digits only.
    bool eventFilter(QObject *watched, QEvent *event) override;
};
