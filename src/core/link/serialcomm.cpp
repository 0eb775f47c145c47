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

TSerialComm::TSerialComm(QObject *parent) : TStreamComm(parent), Port(new QSerialPort(this)) {
    Clock.start();
    Attach(Port);
    connect(Port, &QSerialPort::errorOccurred, this, &TSerialComm::PortError);
}

TSerialComm::~TSerialComm() {
    Port->close();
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
    Port->setPortName(device);
    Port->setBaudRate(Baud);
    Port->setDataBits(QSerialPort::Data8);
    Port->setParity(QSerialPort::NoParity);
    Port->setStopBits(QSerialPort::OneStop);
    Port->setFlowControl(QSerialPort::NoFlowControl);
    if (!Port->open(QIODevice::ReadWrite)) {
        SetFailure(Classify(device, Port->error()), Port->errorString());
        Port->clearError();
        return false;
    }
    // Modem lines: a pseudo-terminal answers "Inappropriate ioctl for device".
    Port->setDataTerminalReady(false);
    Port->setRequestToSend(true);
    Port->clearError();
    Port->clear();  // stale input of an earlier conversation
    LineFreeAt = 0;
    Virtual = IsPseudoTerminal();
    Opened();
    return true;
}

bool TSerialComm::IsPseudoTerminal() const {
#ifdef Q_OS_LINUX
    // Unix98 pseudo-terminal slaves have the majors 136..143.
    struct stat st;
    if (::fstat(int(Port->handle()), &st) == 0 && S_ISCHR(st.st_mode))
        return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
#endif
    return false;
}

void TSerialComm::CloseDevice() {
    if (Port->isOpen()) Port->close();
    Port->clearError();
}

void TSerialComm::WillWrite(int n) {
    // A pseudo-terminal has no wire: its bytes are across as soon as they are handed over.
    if (Virtual) return;
    const qint64 now = Clock.nsecsElapsed();
    LineFreeAt = std::max(now, LineFreeAt) + qint64(n) * 10 * 1000000000LL / std::max(Baud, 1);
}

void TSerialComm::SetBaudRate(int baud) {
    Baud = baud;
    Port->setBaudRate(baud);
    Port->clearError();
}

QByteArray TSerialComm::DropSystemInput() {
    // Qt's buffer is empty by now; this drops the driver's input queue.
    Port->clear(QSerialPort::Input);
    Port->clearError();
    return {};
}

int TSerialComm::OutputQueue() const {
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    int queued = 0;
    if (Port->isOpen() && ::ioctl(int(Port->handle()), TIOCOUTQ, &queued) == 0) return queued;
#endif
    return 0;
}

int TSerialComm::SendPendingMs() {
    const qint64 now = Clock.nsecsElapsed();
    const int queued = OutputQueue();
    if (queued == 0 && now >= LineFreeAt) return 0;
    // Wait for the line time still to go, or poll the driver's queue each
    // millisecond while it holds bytes.
    const qint64 waitNs = queued > 0 ? 1000000 : LineFreeAt - now;
    return int(std::max<qint64>(1, (waitNs + 999999) / 1000000));
}

void TSerialComm::PortError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::WriteError)
        return;
    // The line is gone (the other side closed, the adapter was pulled). Qt
    // would repeat the error for as long as the port stays open.
    Port->clearError();
    LineLost();
}
