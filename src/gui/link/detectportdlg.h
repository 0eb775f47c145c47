#pragma once
// "Detect port": tries COM1 … COM10 one after the other with a real connect,
// then every other serial device of the computer (a USB adapter that no COM
// number names yet), and offers to keep the first port where a register
// answers. It has a link component of its own; the main window's is not used
// here.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "link/serialdevices.h"

class IOperator;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TLinkEngine;
struct TProgramState;

class TDetectPortDlg : public QDialog {
    Q_OBJECT
  public:
    // Enumerates the COM numbers (TSerialPostInfo) and the serial devices
    // (ListSerialDevices) when it is made. `op` asks the question and shows the
    // link's open errors.
    TDetectPortDlg(TProgramState &state, IOperator *op, QWidget *parent = nullptr);
    // With a given list of COM names ("COM1", "COM3" …) and serial devices.
    TDetectPortDlg(TProgramState &state, IOperator *op, const QStringList &portNames,
                   const QList<TSerialDevice> &devices = {}, QWidget *parent = nullptr);
    ~TDetectPortDlg() override;

    // DetectportItemClick: empty fields, Detect enabled, shown modally.
    void ShowDetect();

    QLineEdit *Edits[10];  // Edit1 … edit10
    // The devices tried after COM10: device, result.
    QTreeWidget *OtherList;
    QPushButton *DetectBtn;
    QPushButton *CloseBtn;
    TLinkEngine *ProbeLink;  // owned by the dialog
    // The enumerated names, each preceded by a comma.
    QString PortList;

  public slots:
    void DetectBtnClick();
    void CloseBtnClick();
    void reject() override;  // Escape and the window's close box act as Close

  private:
    std::unique_ptr<TLinkEngine> ProbeOwner;
    void Build(const QStringList &portNames);
    void SetField(int n, const QString &text);
    void SetOther(int row, const QString &text);
    // Lists the devices tried after the COM numbers, with empty results.
    void ShowOthers(const QList<TSerialDevice> &others);
    // Connects on `portName` (a COM name or a device); true when a register answered.
    bool Try(const QString &portName);
    // Asks whether to keep what was found, and keeps it.
    void Offer(int n, const QString &device, const QString &what);
    TProgramState &State;
    IOperator *Operator;
    QStringList Names;
    QList<TSerialDevice> Devices;
    bool Closed = false;
};
