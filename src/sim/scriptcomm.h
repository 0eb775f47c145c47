#pragma once
// A serial port for tests that plays a script instead of a line: it records
// every write with the speed it went out at, reports each send finished after
// SendTime ms, and answers through OnWrite, which may Deliver chunks after a
// delay. Everything goes through the event loop, as on a real port.
//
//     auto *port = new TScriptComm;
//     port->OnWrite = [](TScriptComm &p, int index, const QByteArray &) {
//         if (index == 2) p.Deliver(QByteArray(1, 0x02), 5);  // ack the third send
//     };
//     TLinkEngine link(port);

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <functional>

#include "link/comm.h"

class TScriptComm : public TComm {
    Q_OBJECT
  public:
    struct TWrite {
        QByteArray Bytes;
        int Baud = 0;
        qint64 AtMs = 0;  // since the port was made
    };

    TScriptComm();

    bool Open(const QString &device) override;
    void Close() override;
    bool IsOpen() const override { return Opened; }
    bool Write(const uint8_t *bytes, int n) override;
    void SetBaudRate(int baud) override { Baud = baud; }
    int BaudRate() const override { return Baud; }

    // Emits OnReceiveData(chunk) after `afterMs` (while the port is open).
    void Deliver(const QByteArray &chunk, int afterMs = 0);
    // Keeps the chunk as bytes the port holds but has not announced: the next
    // Poll() hands every held chunk over, in order, before it returns (as a
    // serial port does with bytes that arrived while nobody looked).
    void Hold(const QByteArray &chunk) { Held.append(chunk); }
    void Poll() override;
    // Drops the held chunks.
    QByteArray Purge() override;

    // Set-up.
    std::function<void(TScriptComm &, int index, const QByteArray &bytes)> OnWrite;
    int SendTime = 0;  // ms from a write to "send finished"
    // "Send finished" before Write returns, without the event loop: with held
    // answers a command then runs without waiting for any timer.
    bool InstantSend = false;
    // Make Open fail with this reason (None: it succeeds).
    TOpenFailure FailOpen = TOpenFailure::None;

    // What happened.
    QList<TWrite> Writes;
    QStringList OpenedDevices;  // devices opened, in order
    qint64 Elapsed() const { return Clock.elapsed(); }

  private:
    bool Opened = false;
    int Baud = 115200;
    QList<QByteArray> Held;
    QElapsedTimer Clock;
};
