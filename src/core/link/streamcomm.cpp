/*
 * Implements the stream port that serial and TCP ports share: the attached device drives ReadAll
 * through readyRead and BytesWritten through bytesWritten. Live, Sending, Reading and Broken are
 * the state these handlers share. Opened sets Live and clears the other flags. A send that Write
 * starts ends only through CheckSent, which asks the subclass's SendPendingMs and either emits
 * OnSendDataEmpty or re-arms the single-shot timer.
 */
#include "streamcomm.h"

#include <algorithm>

// A precise single-shot timer, because SendPendingMs asks for exact waits in milliseconds before
// the send is checked again.
TStreamComm::TStreamComm(QObject *parent) : TComm(parent), SendTimer(new QTimer(this)) {
    SendTimer->setSingleShot(true);
    SendTimer->setTimerType(Qt::PreciseTimer);
    connect(SendTimer, &QTimer::timeout, this, &TStreamComm::CheckSent);
    Chunk.reserve(4096);
}

void TStreamComm::Attach(QIODevice *device) {
    Device = device;
    Device->setParent(this);
    connect(Device, &QIODevice::readyRead, this, &TStreamComm::ReadAll);
    connect(Device, &QIODevice::bytesWritten, this, &TStreamComm::BytesWritten);
}

void TStreamComm::Opened() {
    Live = true;
    Broken = false;
    Sending = false;
}

void TStreamComm::Close() {
    Broken = false;
    SendTimer->stop();
    Live = false;
    CloseDevice();
    // Live is already false here, so a send still running ends at once and its waiter still gets
    // OnSendDataEmpty.
    if (Sending) SendEnded();
}

void TStreamComm::LineLost() {
    if (Broken || !Live) return;
    Broken = true;
    // Open() after a Close() clears Broken: a new line is not closed for the old one.
    QTimer::singleShot(0, this, [this] {
        if (Broken) Close();
    });
}

bool TStreamComm::Write(const uint8_t *bytes, int n) {
    if (!Live || n <= 0) return false;
    WillWrite(n);
    Sending = true;
    // A short or failed write clears Sending, so no OnSendDataEmpty follows for that write.
    if (Device->write(reinterpret_cast<const char *>(bytes), n) != n) {
        Sending = false;
        return false;
    }
    return true;
}

void TStreamComm::Poll() {
    if (Live && Device->bytesAvailable() > 0) ReadAll();
}

void TStreamComm::ReadAll() {
    if (Reading) return;  // a receiver that waits inside the signal gets its bytes later
    Reading = true;
    while (Live) {
        const qint64 n = Device->bytesAvailable();
        if (n <= 0) break;
        // At most 64 KiB per read. For example, 100000 waiting bytes go out as a 65536-byte chunk
        // and then a 34464-byte chunk.
        Chunk.resize(std::min<qint64>(n, 65536));
        const qint64 got = Device->read(Chunk.data(), Chunk.size());
        if (got <= 0) break;
        Chunk.resize(got);
        emit OnReceiveData(Chunk);
    }
    Reading = false;
}

QByteArray TStreamComm::Purge() {
    if (!Live) return {};
    QByteArray dropped;
    if (Device->bytesAvailable() > 0) dropped = Device->readAll();
    dropped += DropSystemInput();
    return dropped;
}

void TStreamComm::BytesWritten() {
    if (Sending && Device->bytesToWrite() == 0) CheckSent();
}

void TStreamComm::CheckSent() {
    if (!Sending) return;
    if (!Live) {
        SendEnded();
        return;
    }
    if (Device->bytesToWrite() > 0) return;  // bytesWritten comes again
    // Zero ends the send now. Otherwise the timer calls CheckSent again after waitMs, which asks
    // the subclass once more.
    const int waitMs = SendPendingMs();
    if (waitMs <= 0)
        SendEnded();
    else
        SendTimer->start(waitMs);
}

void TStreamComm::SendEnded() {
    Sending = false;
    emit OnSendDataEmpty();
}
