#pragma once
// The driver table (model 4): 20 drivers, each with a name and a password,
// kept in section Default of SYSTEM.CFG only; no transfer sends it.
//
// The service information dialog: the service firm's name, the serviceman's
// name and surname and two telephone numbers, in section Default; the
// parameter image carries them to and from the register.

#include <QDialog>
#include <array>
#include <functional>

#include "session/programstate.h"
#include "settings/ecrsettings.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

class TDriverMessageEditor : public QDialog {
    Q_OBJECT
  public:
    explicit TDriverMessageEditor(TProgramState &state, QWidget *parent = nullptr);

    bool Execute();
    void Load();
    // False (and the operator told why) when SYSTEM.CFG could not be written.
    bool Save();

    // Drivers 5..9 and 14..18 have passwords of up to 10 characters, the
    // others of up to 3.
    static int PasswordLimit(int n);

    std::array<QLineEdit *, DriverCount> edt_DriverName{}, DriverPWDEd{};
    QPushButton *OKBtn, *CancelBtn;

  private:
    TProgramState &State;
    std::function<bool()> DownloadSession, UploadSession;
};

class TServiceInfo : public QDialog {
    Q_OBJECT
  public:
    explicit TServiceInfo(TProgramState &state, QWidget *parent = nullptr);

    // The five texts from SYSTEM.CFG; every showing loads them anew.
    void Load();
    // Writes the five texts (before a download sends them).
    // False (and the operator told why) when SYSTEM.CFG could not be written.
    bool Save();

    // The sessions the two buttons start (the main window's); the buttons stay
    // disabled until they are given. Each returns whether its session succeeded.
    void SetTransfers(std::function<bool()> downloadSession, std::function<bool()> uploadSession);
    // Runs a button's whole work as one of the main window's sessions, which
    // does nothing at all while another session runs; unset, the work runs
    // directly.
    std::function<bool(const std::function<bool()> &work)> RunSession;
    // "DownLoad": the five texts into SYSTEM.CFG, then a one-item download of
    // the service information, which changes nothing else in the register but
    // the scale type.
    void DownLoadClick();
    // "Upload": an upload of the whole parameter image into SYSTEM.CFG, then
    // the five texts shown again from the file, whatever the outcome.
    void UploadClick();

    QGroupBox *GroupBox1;
    QLineEdit *edt_FirmName, *edt_ServiceManName, *edt_ServiceSurnName, *edt_TeleNum1,
        *edt_TeleNum2;
    QPushButton *btn_DownLoad, *btn_Upload;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    bool AsSession(const std::function<bool()> &work);
    TProgramState &State;
    std::function<bool()> DownloadSession, UploadSession;
};
