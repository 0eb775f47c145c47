#pragma once
// The serial port over QSerialPort: 8N1, no flow control, RTS on, DTR off.
//
// "Send finished" means the bytes have left the line, not merely that the
// system took them: it is reported when Qt has nothing left to write, the
// driver's output queue is empty, and the line time of everything written
// (10 bits per byte at the current speed) has passed. A pseudo-terminal has no
// wire, so there only the first two count (a simulated register paces itself).
//
// A pseudo-terminal refuses the modem-line calls; that is not an error. When
// the other side goes away (read or resource error) the port is closed at once,
// so it cannot flood the event loop with errors. Open drops stale input.

#include <QElapsedTimer>
#include <QSerialPort>

#include "link/streamcomm.h"

class TSerialComm : public TStreamComm {
    Q_OBJECT
  public:
    explicit TSerialComm(QObject *parent = nullptr);
    ~TSerialComm() override;

    bool Open(const QString &device) override;
    void SetBaudRate(int baud) override;
    int BaudRate() const override { return Baud; }

    QSerialPort &SerialPort() { return *Port; }

  protected:
    void CloseDevice() override;
    int SendPendingMs() override;
    void WillWrite(int n) override;
    QByteArray DropSystemInput() override;

  private:
    void PortError(QSerialPort::SerialPortError error);
    int OutputQueue() const;  // bytes the driver still holds; 0 when unknown
    bool IsPseudoTerminal() const;

    QSerialPort *Port;
    QElapsedTimer Clock;
    qint64 LineFreeAt = 0;  // ns on Clock when the last written byte has left the line
    bool Virtual = false;   // a pseudo-terminal: no line time to wait for
    int Baud = 115200;
};
