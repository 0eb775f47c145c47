#include "scriptcomm.h"

#include <QTimer>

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
}

bool TScriptComm::Write(const uint8_t *bytes, int n) {
    if (!Opened) return false;
    const QByteArray b(reinterpret_cast<const char *>(bytes), n);
    Writes.append({b, Baud, Clock.elapsed()});
    QTimer::singleShot(SendTime, this, [this] { emit OnSendDataEmpty(); });
    if (OnWrite) OnWrite(*this, int(Writes.size()) - 1, b);
    return true;
}

void TScriptComm::Deliver(const QByteArray &chunk, int afterMs) {
    QTimer::singleShot(afterMs, this, [this, chunk] {
        if (Opened) emit OnReceiveData(chunk);
    });
}
