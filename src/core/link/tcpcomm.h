#pragma once
// A register behind a serial device server (or ser2net) in raw TCP mode: the
// port is the address tcp://HOST:PORT, and the bytes go through a TCP
// connection unchanged. The device server's serial side runs at the speed it
// was set up with; SetBaudRate cannot change that and only keeps the number
// (the trace shows it). Sessions run at 115200, so the device server's line
// and the register's PC speed must be 115200 too.
//
// Open connects and waits for the connection with the event loop running
// (no user input), for at most ConnectTimeoutMs. "Send finished" comes when
// the system has sent everything and the peer has acknowledged it. When the
// peer closes the connection, the port closes at once.

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include "link/comm.h"

// True for a name that starts with "tcp://" (case ignored).
bool IsTcpAddress(const QString &device);
// Host and port of "tcp://HOST:PORT" ([v6 address] allowed); false when the
// name is not of that form or the port is not 1..65535.
bool ParseTcpAddress(const QString &device, QString &host, quint16 &port);

class TTcpComm : public TComm {
    Q_OBJECT
  public:
    explicit TTcpComm(QObject *parent = nullptr);
    ~TTcpComm() override;

    bool Open(const QString &device) override;
    void Close() override;
    bool IsOpen() const override { return Connected; }
    bool Write(const uint8_t *bytes, int n) override;
    void SetBaudRate(int baud) override { Baud = baud; }
    int BaudRate() const override { return Baud; }
    void Poll() override;

    int ConnectTimeoutMs = 5000;

  private:
    void ReadAll();
    void BytesWritten();
    void CheckDrained();
    void SocketError(QAbstractSocket::SocketError error);
    void SendEnded();
    int Unacknowledged() const;  // bytes the system has not seen acknowledged; 0 when unknown

    QTcpSocket Socket;
    QTimer DrainTimer;
    QElapsedTimer DrainClock;
    bool Connected = false;
    bool Sending = false;
    bool Reading = false;
    int Baud = 115200;
    QByteArray Chunk;
};
