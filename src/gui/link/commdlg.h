#pragma once
// "Communication setting": the COM port every session uses, the device each
// COM number stands for on this PC, and a baud rate that is kept in the
// settings (sessions always run at 115200). Parity and stop bits only show the
// fixed line settings.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
struct TProgramState;

class TCommDlg : public QDialog {
    Q_OBJECT
  public:
    // A serial device the system lists: path and description.
    using TDevice = QPair<QString, QString>;

    explicit TCommDlg(TProgramState &state, QWidget *parent = nullptr);

    // CommsetItemClick: reads [Comm] Port and BaudRate into the program state,
    // shows the dialog, and stores the choice on OK. True when confirmed.
    bool Execute();
    // The halves of Execute, for whoever shows the dialog otherwise.
    void Load();
    // False (and StoreError) when the settings file could not be written; the
    // program state has the choice all the same.
    bool Store();
    QString StoreError;

    // The devices offered for a COM number (default: what the system lists).
    void SetDevices(const QList<TDevice> &devices);
    static QList<TDevice> SystemDevices();

    QGroupBox *BaudRateRG;
    QButtonGroup *BaudButtons;  // ids 0..4
    QGroupBox *ParityRG;
    QGroupBox *StopBitsRG;
    QComboBox *PortCB;    // "None", "COM1" … "COM10"
    QComboBox *DeviceCB;  // the device of the chosen COM number; a path may be typed
    QLabel *DeviceLabel;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

  private:
    void PortChanged(int index);
    TProgramState &State;
    QString Mapped[11];  // device of each COM number as the settings have it
    QString Chosen[11];  // as the operator left it
    int ShownPort = -1;
};
