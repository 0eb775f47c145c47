// The real ports (a serial device, a TCP connection) against a far end the
// test drives by hand: the master side of a pseudo-terminal, or the accepted
// end of a TCP connection. What the line does to the port: stale input, a far
// end that hears nothing, a far end that hangs up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <functional>

#include "link/devicecomm.h"
#include "link/serialcomm.h"
#include "link/tcpcomm.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif

namespace {

enum class TLine { Serial, Tcp };

const char *LineName(TLine line) {
    return line == TLine::Serial ? "serial (pseudo-terminal)" : "tcp";
}

// Runs the event loop until `done` holds; false when it still does not after
// `limitMs`.
bool WaitFor(const std::function<bool()> &done, int limitMs = 5000) {
    const QDeadlineTimer deadline(limitMs);
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        loop.exec();
    }
    return true;
}

// The far end of a port, and the port (TDeviceComm, as the program has it)
// opened on it.
class TFarEnd {
  public:
    explicit TFarEnd(TLine line) : Line(line) {}
    ~TFarEnd() {
        Port.Close();
        for (int fd : {Fd, Listener})
            if (fd >= 0) ::close(fd);
    }

    // Makes the far end and opens the port on it. Over TCP the far end takes
    // little into its receive buffer, so a far end that does not read soon
    // stops acknowledging.
    bool Open(QString &error) {
        QString device;
        if (Line == TLine::Serial) {
            Fd = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (Fd < 0 || ::grantpt(Fd) != 0 || ::unlockpt(Fd) != 0) {
                error = "no pseudo-terminal";
                return false;
            }
            device = QString::fromLocal8Bit(::ptsname(Fd));
        } else {
            Listener = ::socket(AF_INET, SOCK_STREAM, 0);
            const int small = 2048;
            ::setsockopt(Listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            if (::bind(Listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
                ::listen(Listener, 1) != 0 ||
                ::getsockname(Listener, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
                error = "cannot listen";
                return false;
            }
            device = QStringLiteral("tcp://127.0.0.1:%1").arg(ntohs(a.sin_port));
        }
        if (!Port.Open(device)) {
            error = device + ": " + Port.ErrorText();
            return false;
        }
        if (Line == TLine::Tcp) Fd = ::accept(Listener, nullptr, nullptr);
        return Fd >= 0;
    }

    void Send(const QByteArray &bytes) {
        ASSERT_EQ(::write(Fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    void HangUp() {
        ::close(Fd);
        Fd = -1;
    }

    // The port's own descriptor.
    int PortFd() {
        return Line == TLine::Serial ? int(Port.Serial()->SerialPort().handle())
                                     : int(Port.Tcp()->TcpSocket().socketDescriptor());
    }
    qint64 PortBytesToWrite() {
        return Line == TLine::Serial ? Port.Serial()->SerialPort().bytesToWrite()
                                     : Port.Tcp()->TcpSocket().bytesToWrite();
    }
    // Waits (without the event loop) until the system holds input for the port.
    bool PortHasInput() {
        pollfd p{PortFd(), POLLIN, 0};
        return ::poll(&p, 1, 5000) == 1 && (p.revents & POLLIN);
    }

    TLine Line;
    TDeviceComm Port;

  private:
    int Fd = -1;
    int Listener = -1;
};

}  // namespace

TEST(StreamPort, PurgeDropsWhatCameInAndWasNotDelivered) {
    for (TLine line : {TLine::Serial, TLine::Tcp}) {
        SCOPED_TRACE(LineName(line));
        TFarEnd far(line);
        QString error;
        ASSERT_TRUE(far.Open(error)) << error.toStdString();
        QByteArray received;
        QObject::connect(&far.Port, &TComm::OnReceiveData,
                         [&](const QByteArray &chunk) { received += chunk; });

        // An answer that came late sits in the system, not yet read.
        far.Send("\x02 late");
        ASSERT_TRUE(far.PortHasInput());
        const QByteArray dropped = far.Port.Purge();
        // A network port had to read the bytes to drop them and says which;
        // a serial driver drops them unseen.
        EXPECT_EQ(dropped, line == TLine::Tcp ? QByteArray("\x02 late") : QByteArray());

        // Only what comes after the purge arrives, and the port stays open
        // (reading past Qt must not look like a broken line to it).
        far.Send("fresh");
        ASSERT_TRUE(WaitFor([&] { return received.size() >= 5; })) << received.toStdString();
        EXPECT_EQ(received, QByteArray("fresh"));
        EXPECT_TRUE(far.Port.IsOpen());
        EXPECT_TRUE(far.Port.Purge().isEmpty());
    }
}

// The send is finished when the bytes are out of the program: over TCP when
// the system has them, although the far end has not acknowledged them (it
// reads nothing, so its window closes); on a pseudo-terminal, which has no
// wire, at once as well. Waiting for the acknowledgement would mean waking up
// every millisecond until the register's answer carries it.
TEST(StreamPort, ASendIsFinishedWithoutTheFarEndReadingIt) {
    struct Case {
        TLine line;
        int bytes;
    };
    // Over TCP more than the far end's receive buffer takes.
    const Case cases[] = {{TLine::Serial, 301}, {TLine::Tcp, 8192}};
    for (const Case &c : cases) {
        SCOPED_TRACE(LineName(c.line));
        TFarEnd far(c.line);
        QString error;
        ASSERT_TRUE(far.Open(error)) << error.toStdString();
        int finished = 0;
        int unacknowledged = -1;
        QObject::connect(&far.Port, &TComm::OnSendDataEmpty, [&] {
            ++finished;
#ifdef SIOCOUTQ
            if (c.line == TLine::Tcp) ::ioctl(far.PortFd(), SIOCOUTQ, &unacknowledged);
#endif
        });
        const QByteArray data(c.bytes, 'x');
        ASSERT_TRUE(far.Port.Write(reinterpret_cast<const uint8_t *>(data.constData()), c.bytes));
        // Qt hands the bytes over as soon as the event loop sees the port
        // writable: a few turns of it, none of which waits.
        for (int turn = 0; turn < 100 && finished == 0; ++turn) QCoreApplication::processEvents();
        EXPECT_EQ(finished, 1);
#ifdef SIOCOUTQ
        if (c.line == TLine::Tcp) {
            EXPECT_GT(unacknowledged, 0);
        }
#endif
    }
}

// A far end that hangs up in the middle of a send: the port closes by itself,
// the send counts as finished once, and the port stays closed.
TEST(StreamPort, AFarEndThatHangsUpClosesThePortOnce) {
    for (TLine line : {TLine::Serial, TLine::Tcp}) {
        SCOPED_TRACE(LineName(line));
        TFarEnd far(line);
        QString error;
        ASSERT_TRUE(far.Open(error)) << error.toStdString();
        QSignalSpy finished(&far.Port, &TComm::OnSendDataEmpty);
        // More than the system takes while the far end reads nothing: the
        // send cannot finish.
        const QByteArray data(16 << 20, 'x');
        ASSERT_TRUE(
            far.Port.Write(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size())));
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        ASSERT_GT(far.PortBytesToWrite(), 0);
        ASSERT_EQ(finished.count(), 0);

        far.HangUp();
        ASSERT_TRUE(WaitFor([&] { return !far.Port.IsOpen(); }));
        EXPECT_EQ(finished.count(), 1);
        // Nothing more comes of the broken line, and a write is refused.
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        EXPECT_FALSE(far.Port.Write(reinterpret_cast<const uint8_t *>("x"), 1));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(far.Port.IsOpen());
    }
}
