#include "serialcomm.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

TSerialComm::TSerialComm(QObject *parent) : TComm(parent) {
    Clock.start();
    DrainTimer.setSingleShot(true);
    DrainTimer.setTimerType(Qt::PreciseTimer);
    connect(&DrainTimer, &QTimer::timeout, this, &TSerialComm::CheckDrained);
    connect(&Port, &QSerialPort::readyRead, this, &TSerialComm::ReadAll);
    connect(&Port, &QSerialPort::bytesWritten, this, &TSerialComm::BytesWritten);
    connect(&Port, &QSerialPort::errorOccurred, this, &TSerialComm::PortError);
    Chunk.reserve(4096);
}

TSerialComm::~TSerialComm() {
    Port.close();
}

namespace {

// Why an open failed, in terms the operator can act on. Qt reports a port held
// by another program and a port the user may not open both as a permission
// error, so the device's access rights tell them apart.
TOpenFailure Classify(const QString &device, QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return TOpenFailure::NotFound;
        case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
            const QByteArray path = QFile::encodeName(device);
            if (::access(path.constData(), R_OK | W_OK) != 0)
                return errno == ENOENT ? TOpenFailure::NotFound : TOpenFailure::PermissionDenied;
#endif
            return TOpenFailure::Busy;
        }
        default:
            return QFileInfo::exists(device) ? TOpenFailure::Other : TOpenFailure::NotFound;
    }
}

}  // namespace

bool TSerialComm::Open(const QString &device) {
    Close();
    SetFailure(TOpenFailure::None, QString());
    Port.setPortName(device);
    Port.setBaudRate(Baud);
    Port.setDataBits(QSerialPort::Data8);
    Port.setParity(QSerialPort::NoParity);
    Port.setStopBits(QSerialPort::OneStop);
    Port.setFlowControl(QSerialPort::NoFlowControl);
    if (!Port.open(QIODevice::ReadWrite)) {
        SetFailure(Classify(device, Port.error()), Port.errorString());
        Port.clearError();
        return false;
    }
    // Modem lines: a pseudo-terminal answers "Inappropriate ioctl for device".
    Port.setDataTerminalReady(false);
    Port.setRequestToSend(true);
    Port.clearError();
    Port.clear();  // stale input of an earlier conversation
    Sending = false;
    Broken = false;
    LineFreeAt = 0;
    Virtual = IsPseudoTerminal();
    return true;
}

bool TSerialComm::IsPseudoTerminal() const {
#ifdef Q_OS_LINUX
    // Unix98 pseudo-terminal slaves have the majors 136..143.
    struct stat st;
    if (::fstat(int(Port.handle()), &st) == 0 && S_ISCHR(st.st_mode))
        return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
#endif
    return false;
}

void TSerialComm::Close() {
    Broken = false;
    DrainTimer.stop();
    if (Port.isOpen()) Port.close();
    Port.clearError();
    if (Sending) SendEnded();
}

bool TSerialComm::Write(const uint8_t *bytes, int n) {
    if (!Port.isOpen() || n <= 0) return false;
    const qint64 now = Clock.nsecsElapsed();
    // A pseudo-terminal has no wire: its bytes are across as soon as they are handed over.
    if (!Virtual)
        LineFreeAt = std::max(now, LineFreeAt) + qint64(n) * 10 * 1000000000LL / std::max(Baud, 1);
    Sending = true;
    if (Port.write(reinterpret_cast<const char *>(bytes), n) != n) {
        Sending = false;
        return false;
    }
    return true;
}

void TSerialComm::SetBaudRate(int baud) {
    Baud = baud;
    Port.setBaudRate(baud);
    Port.clearError();
}

void TSerialComm::Poll() {
    if (Port.isOpen() && Port.bytesAvailable() > 0) ReadAll();
}

void TSerialComm::ReadAll() {
    if (Reading) return;  // a receiver that waits inside the signal gets its bytes later
    Reading = true;
    while (Port.isOpen()) {
        const qint64 n = Port.bytesAvailable();
        if (n <= 0) break;
        Chunk.resize(std::min<qint64>(n, 65536));
        const qint64 got = Port.read(Chunk.data(), Chunk.size());
        if (got <= 0) break;
        Chunk.resize(got);
        emit OnReceiveData(Chunk);
    }
    Reading = false;
}

void TSerialComm::BytesWritten() {
    if (Sending && Port.bytesToWrite() == 0) CheckDrained();
}

int TSerialComm::OutputQueue() const {
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    int queued = 0;
    if (Port.isOpen() && ::ioctl(int(Port.handle()), TIOCOUTQ, &queued) == 0) return queued;
#endif
    return 0;
}

void TSerialComm::CheckDrained() {
    if (!Sending) return;
    if (!Port.isOpen()) {
        SendEnded();
        return;
    }
    if (Port.bytesToWrite() > 0) return;  // bytesWritten comes again
    const qint64 now = Clock.nsecsElapsed();
    const int queued = OutputQueue();
    if (queued == 0 && now >= LineFreeAt) {
        SendEnded();
        return;
    }
    // Wait for the line time still to go, or poll the driver's queue each
    // millisecond while it holds bytes.
    qint64 waitNs = queued > 0 ? 1000000 : LineFreeAt - now;
    DrainTimer.start(int(std::max<qint64>(1, (waitNs + 999999) / 1000000)));
}

void TSerialComm::SendEnded() {
    Sending = false;
    emit OnSendDataEmpty();
}

void TSerialComm::PortError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::WriteError)
        return;
    // The line is gone (the other side closed, the adapter was pulled). Qt
    // would repeat the error for as long as the port stays open; closing from
    // inside its own notification is not safe, so close on the next turn.
    Port.clearError();
    if (Broken || !Port.isOpen()) return;
    Broken = true;
    QTimer::singleShot(0, this, [this] {
        if (Broken) Close();
    });
}
