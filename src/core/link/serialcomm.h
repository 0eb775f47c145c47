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
// so it cannot flood the event loop with errors.

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTimer>

#include "link/comm.h"

class TSerialComm : public TComm {
    Q_OBJECT
  public:
    explicit TSerialComm(QObject *parent = nullptr);
    ~TSerialComm() override;

    bool Open(const QString &device) override;
    void Close() override;
    bool IsOpen() const override { return Port.isOpen(); }
    bool Write(const uint8_t *bytes, int n) override;
    void SetBaudRate(int baud) override;
    int BaudRate() const override { return Baud; }
    void Poll() override;

    QSerialPort &SerialPort() { return Port; }

  private:
    void ReadAll();
    void BytesWritten();
    void CheckDrained();
    void PortError(QSerialPort::SerialPortError error);
    void SendEnded();
    int OutputQueue() const;  // bytes the driver still holds; 0 when unknown
    bool IsPseudoTerminal() const;

    QSerialPort Port;
    QTimer DrainTimer;
    QElapsedTimer Clock;
    qint64 LineFreeAt = 0;  // ns on Clock when the last written byte has left the line
    bool Sending = false;
    bool Reading = false;
    bool Broken = false;
    bool Virtual = false;  // a pseudo-terminal: no line time to wait for  // the line went away;
                           // closing on the next turn
    int Baud = 115200;
    QByteArray Chunk;  // reused for every received chunk
};
