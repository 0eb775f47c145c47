#pragma once
// What a serial device and a TCP connection do the same way, over Qt's byte
// stream (QIODevice). A subclass only opens and closes its device and knows
// its own line; this class owns the rest:
//
// - Reading: every byte the device holds goes out through OnReceiveData, in
//   one chunk buffer that is reused. The handler of the device's readyRead only
//   delivers bytes. Qt does not announce bytes again while a slot of readyRead
//   is still running, so a receiver that waits inside OnReceiveData gets what
//   came meanwhile from its next Poll().
// - "Send finished": once Qt has handed everything written to the system, the
//   subclass says whether the send is over or how long to wait before asking
//   again (a serial line waits for its output queue and the line time; a TCP
//   connection is done when the system has the bytes).
// - The line going away: on the first error that says so, the port closes on
//   the next turn of the event loop (closing inside the device's own error
//   notification is not safe), so the error cannot flood the loop, and only
//   once.
// - Purge: drops the bytes that came in and were not delivered, those the
//   system still holds for the device included.
//
// Nothing here is shared between ports, and the device and the timer are
// children of the port: a port made in a worker thread (or moved there with
// its parent) runs entirely in that thread's event loop.

#include <QIODevice>
#include <QTimer>

#include "link/comm.h"

class TStreamComm : public TComm {
    Q_OBJECT
  public:
    bool IsOpen() const override { return Live; }
    void Close() override;
    bool Write(const uint8_t *bytes, int n) override;
    void Poll() override;
    QByteArray Purge() override;

  protected:
    explicit TStreamComm(QObject *parent = nullptr);

    // The device this port reads and writes; it becomes the port's child.
    // Called once, from the subclass's constructor.
    void Attach(QIODevice *device);
    // The subclass has opened its device: a new conversation starts.
    void Opened();
    // The line is gone (the other side closed it, the adapter was pulled):
    // the port closes on the next turn. Harmless when closed or called again.
    void LineLost();

    // Closes the device (Close() calls it; the port counts as closed already).
    virtual void CloseDevice() = 0;
    // Asked while a send runs and Qt has nothing left to write: 0 when the
    // send is finished, else the milliseconds to wait before asking again.
    virtual int SendPendingMs() = 0;
    // `n` bytes are about to be handed to the device.
    virtual void WillWrite(int /*n*/) {}
    // Drops the input the system holds for the device and Qt has not read
    // yet; returns the bytes when it had to read them to drop them.
    virtual QByteArray DropSystemInput() { return {}; }

  private:
    void ReadAll();
    void BytesWritten();
    void CheckSent();
    void SendEnded();

    QIODevice *Device = nullptr;
    QTimer *SendTimer;
    QByteArray Chunk;  // reused for every received chunk
    bool Live = false;
    bool Sending = false;
    bool Reading = false;
    bool Broken = false;  // the line went away; closing on the next turn
};
