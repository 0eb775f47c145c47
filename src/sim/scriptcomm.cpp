/*
 * A scripted serial port for tests. Open records the device and can fail on purpose. Write records
 * the bytes together with the speed and time they went out at. It then reports "send finished",
 * either at once or after SendTime ms, and passes the write to OnWrite. Deliver and Poll hand
 * received chunks to listeners, and they do so only while the port is open.
 */
#include "scriptcomm.h"

#include <QTimer>
#include <utility>

TScriptComm::TScriptComm() {
    Clock.start();
}

bool TScriptComm::Open(const QString &device) {
    OpenedDevices << device;
    if (FailOpen != TOpenFailure::None) {
        SetFailure(FailOpen, "scripted failure");
        return false;
    }
    SetFailure(TOpenFailure::None, QString());
    Opened = true;
    return true;
}

void TScriptComm::Close() {
    Opened = false;
    Held.clear();
}

bool TScriptComm::Write(const uint8_t *bytes, int n) {
    if (!Opened) return false;
    const QByteArray b(reinterpret_cast<const char *>(bytes), n);
    Writes.append({b, Baud, Clock.elapsed()});
    if (InstantSend)
        emit OnSendDataEmpty();
    else
        QTimer::singleShot(SendTime, this, [this] { emit OnSendDataEmpty(); });
    // OnWrite runs after "send finished" has been emitted or scheduled. Its index is the write's
    // position in Writes: 0 for the first write, 2 for the third.
    if (OnWrite) OnWrite(*this, int(Writes.size()) - 1, b);
    return true;
}

void TScriptComm::Poll() {
    // A handler may hold more while it runs: hand over what is held now.
    const QList<QByteArray> chunks = std::exchange(Held, {});
    for (const QByteArray &chunk : chunks)
        if (Opened) emit OnReceiveData(chunk);
}

QByteArray TScriptComm::Purge() {
    QByteArray dropped;
    // The held chunks are joined in the order they were held, so "ab" then "c" give "abc". Close
    // also empties them.
    for (const QByteArray &chunk : std::exchange(Held, {})) dropped += chunk;
    return dropped;
}

void TScriptComm::Deliver(const QByteArray &chunk, int afterMs) {
    QTimer::singleShot(afterMs, this, [this, chunk] {
        if (Opened) emit OnReceiveData(chunk);
    });
}
