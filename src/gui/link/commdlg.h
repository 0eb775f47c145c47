#pragma once
// "Communication setting": the COM port every session uses, the device each
// COM number stands for on this PC, and a baud rate that is kept in the
// settings (sessions always run at 115200). Parity and stop bits only show the
// fixed line settings.

#include <QDialog>
#include <QList>
#include <QString>

#include "link/serialdevices.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
struct TProgramState;

class TCommDlg : public QDialog {
    Q_OBJECT
  public:
    // A serial device of the computer: path (a by-id link or a tty), its tty
    // and its description.
    using TDevice = TSerialDevice;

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

    // The devices offered for a COM number (default: ListSerialDevices()).
    // The list shows each with its description; choosing one puts its path
    // into the field.
    void SetDevices(const QList<TDevice> &devices);

    QGroupBox *BaudRateRG;
    QButtonGroup *BaudButtons;  // ids 0..4
    QGroupBox *ParityRG;
    QGroupBox *StopBitsRG;
    QComboBox *PortCB;  // "None", "COM1" … "COM10"
    // The device of the chosen COM number; a path or tcp://HOST:PORT may be typed.
    QComboBox *DeviceCB;
    QLabel *DeviceLabel;
    // What the device in the field is: the adapter's description and tty, or
    // a device server.
    QLabel *DeviceInfo;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

  private:
    void PortChanged(int index);
    void DeviceChanged(const QString &text);
    QList<TDevice> Devices;
    TProgramState &State;
    QString Mapped[11];  // device of each COM number as the settings have it
    QString Chosen[11];  // as the operator left it
    int ShownPort = -1;
};
