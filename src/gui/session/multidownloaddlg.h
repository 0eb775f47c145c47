#pragma once
// Communication > Download to registers...: the registers of the list (and
// their groups) with check boxes, the items to send as the Download dialog
// offers them, and Start. The download itself is a TFleetDownload (core):
// this dialog only shows a progress bar and the status line of each register
// while it runs, and the summary at its end.
//
// While a run goes on the main window stays disabled; Cancel (or closing
// the dialog or the window) cancels every session, and the dialog closes
// when they have all ended.

#include <QDialog>
#include <memory>

#include "settings/registerlist.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TDownloadDlg;
class TFleetDownload;
struct TLinkTiming;
struct TProgramState;
struct TRegisterDownloadOptions;

class TMultiDownloadDlg : public QDialog {
    Q_OBJECT
  public:
    // `download` is the window's Download dialog: its last selection is the
    // first one offered here, and its captions are taken. `window` is held
    // disabled while a run goes on.
    TMultiDownloadDlg(TProgramState &state, TDownloadDlg &download, const TLinkTiming &timing,
                      QWidget *window);
    ~TMultiDownloadDlg() override;

    QListWidget *RegisterList;
    QListWidget *GroupList;
    QListWidget *ItemList;
    QSpinBox *RangeBeginEdit;
    QSpinBox *RangeEndEdit;
    QCheckBox *BackupBox;
    QCheckBox *VerifyBox;
    QCheckBox *OnlyChangesBox;
    QTableWidget *ProgressTable;
    QLabel *SummaryLabel;
    QPushButton *StartBtn;
    QPushButton *CancelBtn;

    // Ticks a register (by its row) or a group.
    void SetRegisterTicked(int row, bool ticked);
    void SetGroupTicked(int row, bool ticked);
    // The registers ticked, in list order.
    QList<TRegisterEntry> TickedRegisters() const;

    // The run, while and after it goes (null before Start).
    TFleetDownload *Run() const { return Fleet.get(); }
    bool Running() const;
    // Starts the run on the ticked registers (Start's click); false, with the
    // reason shown, when there is nothing to start.
    bool StartRun();
    // Cancels the run, and closes the dialog when every session has ended
    // (at once when none runs).
    void CancelAndClose();

  protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void ShowRegister(int i);
    void RunFinished();
    QString Problem() const;  // why Start cannot start; empty when it can

    TProgramState &State;
    QWidget *Window;
    const TLinkTiming &Timing;
    TRegisterList List;
    std::unique_ptr<TFleetDownload> Fleet;
    bool CloseWhenDone = false;
    QString CancelText;  // the Download dialog's Cancel
};
