#include "tcpcomm.h"

#include <QEventLoop>
#include <QRegularExpression>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

bool IsTcpAddress(const QString &device) {
    return device.trimmed().startsWith(QStringLiteral("tcp://"), Qt::CaseInsensitive);
}

bool ParseTcpAddress(const QString &device, QString &host, quint16 &port) {
    static const QRegularExpression re(
        QStringLiteral(R"(^tcp://(\[[0-9A-Fa-f:.]+\]|[^:/\[\]\s]+):(\d{1,5})/?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(device.trimmed());
    if (!m.hasMatch()) return false;
    const uint p = m.captured(2).toUInt();
    if (p < 1 || p > 65535) return false;
    host = m.captured(1);
    if (host.startsWith('[')) host = host.mid(1, host.size() - 2);
    port = quint16(p);
    return true;
}

TTcpComm::TTcpComm(QObject *parent) : TComm(parent) {
    DrainTimer.setSingleShot(true);
    connect(&DrainTimer, &QTimer::timeout, this, &TTcpComm::CheckDrained);
    connect(&Socket, &QTcpSocket::readyRead, this, &TTcpComm::ReadAll);
    connect(&Socket, &QTcpSocket::bytesWritten, this, &TTcpComm::BytesWritten);
    connect(&Socket, &QTcpSocket::errorOccurred, this, &TTcpComm::SocketError);
    Chunk.reserve(4096);
}

TTcpComm::~TTcpComm() {
    Socket.abort();
}

bool TTcpComm::Open(const QString &device) {
    Close();
    SetFailure(TOpenFailure::None, QString());
    QString host;
    quint16 port = 0;
    if (!ParseTcpAddress(device, host, port)) {
        SetFailure(TOpenFailure::BadAddress, MessageTexts().sTcpNotAddress);
        return false;
    }
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool timedOut = false;
    const auto c1 = connect(&Socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    const auto c2 = connect(&Socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    Socket.connectToHost(host, port);
    if (Socket.state() != QAbstractSocket::ConnectedState &&
        Socket.state() != QAbstractSocket::UnconnectedState) {
        timeout.start(ConnectTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    disconnect(c1);
    disconnect(c2);
    if (Socket.state() != QAbstractSocket::ConnectedState) {
        TOpenFailure why = TOpenFailure::Other;
        QString text = Socket.errorString();
        if (timedOut) {
            why = TOpenFailure::NoReply;
            text = MessageTexts().sTcpNoConnection.arg(ConnectTimeoutMs / 1000.0);
        } else {
            switch (Socket.error()) {
                case QAbstractSocket::HostNotFoundError:
                    why = TOpenFailure::UnknownHost;
                    break;
                case QAbstractSocket::ConnectionRefusedError:
                    why = TOpenFailure::Refused;
                    break;
                case QAbstractSocket::SocketTimeoutError:
                case QAbstractSocket::NetworkError:
                    why = TOpenFailure::NoReply;
                    break;
                case QAbstractSocket::SocketAccessError:
                    why = TOpenFailure::PermissionDenied;
                    break;
                default:
                    break;
            }
        }
        Socket.abort();
        SetFailure(why, text);
        return false;
    }
    // Frames and answers are small and every one waits for the other side.
    Socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    Connected = true;
    Sending = false;
    return true;
}

void TTcpComm::Close() {
    DrainTimer.stop();
    Connected = false;
    Socket.abort();
    if (Sending) SendEnded();
}

bool TTcpComm::Write(const uint8_t *bytes, int n) {
    if (!Connected || n <= 0) return false;
    Sending = true;
    DrainClock.start();
    if (Socket.write(reinterpret_cast<const char *>(bytes), n) != n) {
        Sending = false;
        return false;
    }
    return true;
}

void TTcpComm::Poll() {
    if (Connected && Socket.bytesAvailable() > 0) ReadAll();
}

void TTcpComm::ReadAll() {
    if (Reading) return;  // a receiver that waits inside the signal gets its bytes later
    Reading = true;
    while (Connected) {
        const qint64 n = Socket.bytesAvailable();
        if (n <= 0) break;
        Chunk.resize(std::min<qint64>(n, 65536));
        const qint64 got = Socket.read(Chunk.data(), Chunk.size());
        if (got <= 0) break;
        Chunk.resize(got);
        emit OnReceiveData(Chunk);
    }
    Reading = false;
}

void TTcpComm::BytesWritten() {
    if (Sending && Socket.bytesToWrite() == 0) CheckDrained();
}

int TTcpComm::Unacknowledged() const {
#if defined(Q_OS_LINUX) && defined(SIOCOUTQ)
    int queued = 0;
    if (Connected && ::ioctl(int(Socket.socketDescriptor()), SIOCOUTQ, &queued) == 0) return queued;
#endif
    return 0;
}

void TTcpComm::CheckDrained() {
    if (!Sending) return;
    if (!Connected) {
        SendEnded();
        return;
    }
    if (Socket.bytesToWrite() > 0) return;  // bytesWritten comes again
    // Until the device server has the bytes; a peer that never acknowledges
    // leaves the rest to the reply window.
    if (Unacknowledged() > 0 && DrainClock.elapsed() < 2000) {
        DrainTimer.start(1);
        return;
    }
    SendEnded();
}

void TTcpComm::SendEnded() {
    Sending = false;
    emit OnSendDataEmpty();
}

void TTcpComm::SocketError(QAbstractSocket::SocketError) {
    // The connection is gone (the device server closed it, the network
    // failed). Closing from inside the socket's own notification is not
    // safe: close on the next turn.
    if (!Connected) return;
    QTimer::singleShot(0, this, [this] {
        if (Connected && Socket.state() != QAbstractSocket::ConnectedState) Close();
    });
}
