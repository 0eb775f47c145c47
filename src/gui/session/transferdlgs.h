#pragma once
// The transfer selection dialogs: which of the register's tables to send or
// read, and the PLU range. Both keep their range between openings; each
// opening starts with no item ticked.

#include <QDialog>

#include "session/sessionresult.h"

class IOperator;
class QCheckBox;
class QLabel;
class QGroupBox;
class QListWidget;
class QPushButton;
class QSpinBox;
struct TProgramState;

class TTransferDlg : public QDialog {
    Q_OBJECT
  public:
    QListWidget *ItemCheckList;
    QGroupBox *PLURangeGroupBox;
    QSpinBox *RangeBeginEdit;
    QSpinBox *RangeEndEdit;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // Where the close checks' messages go (information boxes).
    IOperator *Messages;

    // Ticks item i (tests, and the operator's click).
    void SetTicked(int item, bool ticked);
    bool Ticked(int item) const;
    int TickedCount() const;
    // The PLU range as the spin boxes show it.
    TPLURange Range() const;

  protected:
    TTransferDlg(TProgramState &state, IOperator *messages, const QString &caption,
                 QWidget *parent);
    // Refills the list with `names`, nothing ticked; the spin maxima follow the model.
    void Prepare(const QStringList &names);
    // The check that decides whether OK may close the dialog: empty to close.
    virtual QString FormCloseQuery() = 0;
    void accept() override;

    TProgramState &State;
};

class TDownloadDlg : public TTransferDlg {
    Q_OBJECT
  public:
    TDownloadDlg(TProgramState &state, IOperator *messages, QWidget *parent = nullptr);
    // Kept between openings: a copy of the register before the download, and
    // a read-back after it.
    QCheckBox *BackupBox;
    QCheckBox *VerifyBox;
    // "This clears N PLUs ...": shown while PLU is ticked and the range holds
    // rows without a name.
    QLabel *ClearsLabel;
    void UpdateClearsLabel();
    // Shown when an image of this register is known: how many records differ
    // from what it holds, the list of the changes, and "Send only the
    // changes" (ticked each time the dialog opens).
    QLabel *ChangesLabel;
    QPushButton *ShowChangesBtn;
    QCheckBox *OnlyChangesBox;
    void UpdateChanges();
    // The lines "Show changes" lists.
    QStringList ChangeLines() const { return Changes; }
    // OK with "Send only the changes" ticked and an image known.
    bool SendOnlyChanges() const;
    // True on OK (also with nothing ticked); Request() then says what to send.
    bool ShowDownloadDialog();
    TDownloadRequest Request() const;

  protected:
    QString FormCloseQuery() override;

  private:
    bool ChangesKnown = false;
    QStringList Changes;
};

class TUploadDlg : public TTransferDlg {
    Q_OBJECT
  public:
    TUploadDlg(TProgramState &state, IOperator *messages, QWidget *parent = nullptr);
    // Kept between openings: every block read until two reads agree.
    QCheckBox *VerifyBox;
    // True on OK with at least one item ticked; Request() then says what to read.
    bool ShowUploadDialog();
    TUploadRequest Request() const;

  protected:
    QString FormCloseQuery() override;
};
