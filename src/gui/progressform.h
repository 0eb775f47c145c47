#pragma once
// The progress window of every transfer, and the operator seam of the GUI:
// status lines, block counts, Cancel, error lines that wait for OK, and the
// message boxes a session asks for.

#include <QDialog>

#include "text/operator.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressForm : public QDialog, public IOperator {
    Q_OBJECT
  public:
    // `mainWindow` is disabled while the progress window shows.
    explicit TProgressForm(QWidget *mainWindow);

    void ShowProgress() override;
    void CloseProgress() override;
    void ShowStatus(bool error, const QString &text) override;
    void SetTotal(int n) override;
    void SetProgress(int i) override;
    TProgressState ProgressState() const override { return State; }
    void WaitForOperator() override;

    // What Escape and the window's close box do: Cancel while the transfer
    // runs, OK when an error line waits for it.
    void CloseAsOperator();
    // While held, closing the window leaves the main window disabled; letting
    // go gives it back unless the window shows. The main window holds it for
    // the whole of a session, which goes on after a Cancel until it has sent
    // its disconnects and closed the port.
    void HoldMainWindow(bool hold);

    void Information(const QString &text) override;
    void Error(const QString &text) override;
    TAnswer Question(const QString &text, bool withCancel = false) override;
    bool Confirm(const QString &text) override;
    void Beep() override;

    QLabel *StatusLabel;
    QLabel *CurLabel;
    QLabel *TotalLabel;
    QProgressBar *ProgressBar1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

  public slots:
    void OKBtnClick();
    void CancelBtnClick();

  protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;  // Escape acts as Cancel or OK
    void closeEvent(QCloseEvent *event) override;   // so does the close box

  private:
    void FormClose();  // hides the window and gives the main window back

    QWidget *MainWindow;
    TProgressState State = TProgressState::Running;
    bool MainWindowHeld = false;
};
