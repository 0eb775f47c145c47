#pragma once
// The port the program opens by name: tcp://HOST:PORT is a network connection
// to a serial device server (TTcpComm), any other name a serial device
// (TSerialComm). The link engine sees one TComm either way, so sessions,
// detection and the trace work the same over both.

#include "link/comm.h"

class TSerialComm;
class TTcpComm;

class TDeviceComm : public TComm {
    Q_OBJECT
  public:
    explicit TDeviceComm(QObject *parent = nullptr);

    bool Open(const QString &device) override;
    void Close() override;
    bool IsOpen() const override;
    bool Write(const uint8_t *bytes, int n) override;
    void SetBaudRate(int baud) override;
    int BaudRate() const override { return Baud; }
    void Poll() override;
    QByteArray Purge() override;

    // The port in use since the last Open (the serial port before any).
    TComm *Active() const { return Current; }
    TSerialComm *Serial() const { return SerialPort; }
    TTcpComm *Tcp() const { return TcpPort; }

  private:
    TSerialComm *SerialPort;
    TTcpComm *TcpPort;
    TComm *Current;
    int Baud = 115200;
};
