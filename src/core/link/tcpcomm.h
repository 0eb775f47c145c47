#pragma once
// A register behind a serial device server (or ser2net) in raw TCP mode: the
// port is the address tcp://HOST:PORT, and the bytes go through a TCP
// connection unchanged. The device server's serial side runs at the speed it
// was set up with; SetBaudRate cannot change that and only keeps the number
// (the trace shows it). Sessions run at 115200, so the device server's line
// and the register's PC speed must be 115200 too.
//
// Open connects and waits for the connection with the event loop running
// (no user input), for at most ConnectTimeoutMs. "Send finished" comes as soon
// as the system has taken the bytes: its count of bytes the peer has not
// acknowledged stays up until the register's answer carries the
// acknowledgement, so waiting for it would only keep the program awake for
// the whole exchange, and the device server's line time is not ours to know.
// When the peer closes the connection, the port closes at once.

#include <QTcpSocket>

#include "link/streamcomm.h"

// True for a name that starts with "tcp://" (case ignored).
bool IsTcpAddress(const QString &device);
// Host and port of "tcp://HOST:PORT" ([v6 address] allowed); false when the
// name is not of that form or the port is not 1..65535.
bool ParseTcpAddress(const QString &device, QString &host, quint16 &port);

class TTcpComm : public TStreamComm {
    Q_OBJECT
  public:
    explicit TTcpComm(QObject *parent = nullptr);
    ~TTcpComm() override;

    bool Open(const QString &device) override;
    void SetBaudRate(int baud) override { Baud = baud; }
    int BaudRate() const override { return Baud; }

    // The connection (tests look at its descriptor).
    QTcpSocket &TcpSocket() { return *Socket; }

    int ConnectTimeoutMs = 5000;

  protected:
    void CloseDevice() override;
    int SendPendingMs() override { return 0; }  // Qt has handed everything to the system
    QByteArray DropSystemInput() override;

  private:
    void SocketError(QAbstractSocket::SocketError error);

    QTcpSocket *Socket;
    int Baud = 115200;
};
