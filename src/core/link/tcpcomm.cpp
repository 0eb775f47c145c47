#include "tcpcomm.h"

#include <QEventLoop>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

bool IsTcpAddress(const QString &device) {
    return device.trimmed().startsWith(QStringLiteral("tcp://"), Qt::CaseInsensitive);
}

bool ParseTcpAddress(const QString &device, QString &host, quint16 &port) {
    const QRegularExpression re(
        QStringLiteral(R"(^tcp://(\[[0-9A-Fa-f:.]+\]|[^:/\[\]\s]+):(\d{1,5})/?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(device.trimmed());
    if (!m.hasMatch()) return false;
    const uint p = m.captured(2).toUInt();
    // Five digits can exceed the range (99999), and 0 also matches the pattern, so the range is
    // checked here.
    if (p < 1 || p > 65535) return false;
    host = m.captured(1);
    if (host.startsWith('[')) host = host.mid(1, host.size() - 2);
    port = quint16(p);
    return true;
}

TTcpComm::TTcpComm(QObject *parent) : TStreamComm(parent), Socket(new QTcpSocket(this)) {
    Attach(Socket);
    connect(Socket, &QTcpSocket::errorOccurred, this, &TTcpComm::SocketError);
}

// abort closes at once and discards anything still waiting in the write buffer, instead of a
// graceful disconnect.
TTcpComm::~TTcpComm() {
    Socket->abort();
}

bool TTcpComm::Open(const QString &device) {
    // Closing first ends any earlier connection and any pending send before the same socket is
    // reused.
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
    const auto c1 = connect(Socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    const auto c2 = connect(Socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    Socket->connectToHost(host, port);
    // connectToHost may already have succeeded or failed by the time it returns. The loop runs
    // only while the connection is still in progress, so it never waits for a signal that has
    // already been sent.
    if (Socket->state() != QAbstractSocket::ConnectedState &&
        Socket->state() != QAbstractSocket::UnconnectedState) {
        timeout.start(ConnectTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Only the two quit connections are removed; the socket's own errorOccurred connection to
    // SocketError stays.
    disconnect(c1);
    disconnect(c2);
    if (Socket->state() != QAbstractSocket::ConnectedState) {
        TOpenFailure why = TOpenFailure::Other;
        QString text = Socket->errorString();
        // A timeout takes precedence over whatever error the socket reports. Its message gives the
        // limit in seconds, so 5000 ms shows as 5.
        if (timedOut) {
            why = TOpenFailure::NoReply;
            text = MessageTexts().sTcpNoConnection.arg(ConnectTimeoutMs / 1000.0);
        } else {
            switch (Socket->error()) {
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
        // Resets the socket to the unconnected state, so the next Open starts from there.
        Socket->abort();
        SetFailure(why, text);
        return false;
    }
    // Frames and answers are small and every one waits for the other side.
    Socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    Opened();
    return true;
}

void TTcpComm::CloseDevice() {
    Socket->abort();
}

QByteArray TTcpComm::DropSystemInput() {
    // Qt reads from the socket only when the event loop runs: read what the
    // system holds past it (a read notification that finds nothing is
    // harmless to Qt). A peer that closed leaves the end of the stream for Qt
    // to see.
    QByteArray dropped;
#ifdef Q_OS_UNIX
    // A negative descriptor means there is no connection, so there is nothing to drain.
    const qintptr fd = Socket->socketDescriptor();
    if (fd < 0) return dropped;
    char buf[4096];
    // Non-blocking reads stop when the system has nothing more, on an error, or at end of stream
    // (0). The size check runs before each 4096-byte read, so the total can pass 65536 by less
    // than one read.
    while (dropped.size() < 65536) {
        const ssize_t got = ::recv(int(fd), buf, sizeof buf, MSG_DONTWAIT);
        if (got <= 0) break;
        dropped.append(buf, got);
    }
#endif
    return dropped;
}

void TTcpComm::SocketError(QAbstractSocket::SocketError error) {
    // The connection is gone (the device server closed it, the network
    // failed), unless the error only says to try again.
    if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::TemporaryError ||
        error == QAbstractSocket::UnfinishedSocketOperationError)
        return;
    // Any other error counts as the line gone. LineLost closes the port on the next turn of the
    // event loop, and only once.
    LineLost();
}
