#pragma once
// "Detect port": tries COM1 … COM10 one after the other with a real connect,
// and offers to keep the first port where a register answers. It has a link
// component of its own; the main window's is not used here.

#include <QDialog>
#include <QString>
#include <QStringList>

class IOperator;
class QLabel;
class QLineEdit;
class QPushButton;
class TMarvoIBusComm;
struct TProgramState;

class TDetectPortDlg : public QDialog {
    Q_OBJECT
  public:
    // Enumerates the ports (TSerialPostInfo) when it is made. `op` asks the
    // question and shows the link's open errors.
    TDetectPortDlg(TProgramState &state, IOperator *op, QWidget *parent = nullptr);
    // With a given list of port names ("COM1", "COM3" …).
    TDetectPortDlg(TProgramState &state, IOperator *op, const QStringList &portNames,
                   QWidget *parent = nullptr);

    // DetectportItemClick: empty fields, Detect enabled, shown modally.
    void ShowDetect();

    QLineEdit *Edits[10];  // Edit1 … edit10
    QPushButton *DetectBtn;
    QPushButton *CloseBtn;
    TMarvoIBusComm *MarvoIBusComm1;
    // The enumerated names, each preceded by a comma.
    QString PortList;

  public slots:
    void DetectBtnClick();
    void CloseBtnClick();
    void reject() override;  // Escape and the window's close box act as Close

  private:
    void Build(const QStringList &portNames);
    void SetField(int n, const QString &text);
    TProgramState &State;
    IOperator *Operator;
    QStringList Names;
    bool Closed = false;
};
