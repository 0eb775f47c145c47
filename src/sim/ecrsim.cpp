/*
 * Serves simulated registers on pseudo-terminals and, optionally, on TCP ports. Open makes the
 * terminal pair and a wake pipe. ServeAll then loops over ppoll across every simulator's terminal,
 * listener and client descriptors: Handle reads requests, Hear passes them (possibly with bits
 * flipped) to TSimRegister, Send queues the answers in Out with a due time, and Flush writes them
 * once that time has come. Out, RxFreeAt and TxFreeAt belong to the serving thread; the fault
 * counts sit under CountsLock so that LineCounts can read them from elsewhere. Close stops the
 * loop and joins its thread before closing descriptors; TEcrSimGroup does the same for many
 * simulators on one thread.
 */
#include "ecrsim.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "link/linkengine.h"
#include "text/helpers.h"

namespace {

// Monotonic nanoseconds, so due times do not jump when the wall clock is set.
int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Wire time of one byte taken as ten bits. At 9600 baud that is 10 * 1e9 / 9600 = 1,041,666 ns. A
// speed of 0 (unknown) is treated as 1, giving 10 s per byte instead of a division by zero.
int64_t ByteNs(int baud) {
    return 10 * int64_t(1000000000) / std::max(baud, 1);
}

// Only the listed termios speeds are known; any other speed gives 0, which LineBaud reports as
// unknown.
int BaudOf(speed_t s) {
    switch (s) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        case B230400:
            return 230400;
        default:
            return 0;
    }
}

// Reads errno, so it must be called right after the failing call, before anything else can change
// errno.
QString SystemError(const char *what) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(errno)));
}

}  // namespace

TEcrSimulator::TEcrSimulator() = default;

TEcrSimulator::~TEcrSimulator() {
    Close();
}

// Returns at once when the terminal is already open. Otherwise it reseeds the generators and
// resets the countdowns, frame watch and counts, so every opening replays the same faults for the
// same Line.Seed. Each failure path calls Close to release whatever was already made.
bool TEcrSimulator::Open(QString *error) {
    if (Master >= 0) return true;
    Random.seed(Line.Seed);
    // The heard and sent generators take the seed XORed with different constants, so each
    // direction draws a sequence of its own.
    HeardRandom.seed(Line.Seed ^ 0x5EEDF00Du);
    SentRandom.seed(Line.Seed ^ 0xF00D5EEDu);
    // -1 makes the next Corrupt call draw a fresh gap.
    HeardCountdown = SentCountdown = -1;
    WatchPos = 0;
    {
        std::lock_guard<std::mutex> lock(CountsLock);
        Counts = {};
    }
    // The slave side cannot be opened until the master has been granted and unlocked, in this
    // order.
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) {
        if (error) *error = SystemError("pseudo-terminal");
        Close();
        return false;
    }
    char name[128];
    if (ptsname_r(Master, name, sizeof name) != 0) {
        if (error) *error = SystemError("pseudo-terminal name");
        Close();
        return false;
    }
    Device = QString::fromLocal8Bit(name);
    Slave = ::open(name, O_RDWR | O_NOCTTY);
    if (Slave < 0) {
        if (error) *error = SystemError(name);
        Close();
        return false;
    }
    // A raw line at 115200 until the program sets its own.
    termios t;
    // Raw mode: no echo, no line editing and no character translation, so bytes pass through
    // unchanged.
    tcgetattr(Slave, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(Slave, TCSANOW, &t);
    // Non-blocking master, so a read in Handle or a write in Flush returns EAGAIN instead of
    // stalling every simulator on the shared loop.
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    // Stop writes one byte into this pipe to end the ppoll wait. The write end is non-blocking so
    // that Stop never blocks on a full pipe.
    if (pipe(WakePipe) != 0) {
        if (error) *error = SystemError("pipe");
        Close();
        return false;
    }
    fcntl(WakePipe[1], F_SETFL, fcntl(WakePipe[1], F_GETFL) | O_NONBLOCK);
    return true;
}

bool TEcrSimulator::MakeLink(const QString &path, QString *error) {
    // The link belongs to the simulator that holds its lock: another one that
    // still runs keeps it; the lock of one that is gone (killed, crashed) is
    // taken over.
    auto lock = std::make_unique<QLockFile>(path + ".lock");
    lock->setStaleLockTime(0);  // only a dead owner makes a lock stale, never its age
    // A timeout of 0 tries once and does not wait for the owner to finish.
    if (!lock->tryLock(0)) {
        if (error) {
            qint64 pid = 0;
            QString host, app;
            if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &app))
                *error =
                    Fill(QStringLiteral("%1 belongs to another simulator (process %2, lock file "
                                        "%1.lock); stop that one or name another link"),
                         path, pid);
            else
                *error = "cannot make the lock file " + path + ".lock";
        }
        return false;
    }
    const QFileInfo info(path);
    // exists() follows the link, so a dangling link reports false; isSymLink() still catches it,
    // and the old link gets replaced.
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            if (error) *error = path + " exists and is not a symbolic link";
            return false;
        }
        // QFile::link fails when the path already exists, so the old link goes first.
        QFile::remove(path);
    }
    if (!QFile::link(Device, path)) {
        if (error) *error = "cannot make the link " + path;
        return false;
    }
    // The link and its lock are kept only on success. On an earlier return the local QLockFile is
    // destroyed, which releases the lock.
    Link = path;
    LinkLock = std::move(lock);
    return true;
}

bool TEcrSimulator::ListenTcp(const QString &host, uint16_t port, QString *error) {
    // AI_PASSIVE with a null host (empty `host`) yields the wildcard addresses; AI_NUMERICSERV
    // matches the numeric port string.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int r = getaddrinfo(host.isEmpty() ? nullptr : host.toLocal8Bit().constData(),
                              service.constData(), &hints, &found);
    if (r != 0) {
        if (error) *error = host + ": " + QString::fromLocal8Bit(gai_strerror(r));
        return false;
    }
    int fd = -1;
    QString why;
    // Tries each address in turn until one binds and listens; `why` keeps the last failure for the
    // message. The backlog of 1 matches serving one connection at a time.
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        // Lets a restarted simulator bind the port again while connections from the earlier run
        // linger.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1) != 0) {
            why = SystemError("TCP port");
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        if (error) *error = Fill(QStringLiteral("%1:%2: %3"), host, port, why);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // Reads the port back from the socket, so a request for port 0 reports the port the system
    // chose.
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len);
    ListenPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                          : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A second call replaces the earlier listener.
    if (Listener >= 0) ::close(Listener);
    Listener = fd;
    ListenHost = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    return true;
}

QString TEcrSimulator::TcpAddress() const {
    if (Listener < 0) return QString();
    const QString host = ListenHost.contains(':') ? "[" + ListenHost + "]" : ListenHost;
    return Fill(QStringLiteral("tcp://%1:%2"), host, ListenPort);
}

bool TEcrSimulator::Start(QString *error) {
    if (!Open(error)) return false;
    Stopping = false;
    // Stopping is cleared before the thread starts, so a Stop from an earlier run does not end
    // this one at once.
    Thread = std::thread([this] { ServeAll({this}, Stopping, WakePipe[0]); });
    return true;
}

void TEcrSimulator::Run() {
    // Open's reason for failing is not kept here.
    if (!Open()) return;
    ServeAll({this}, Stopping, WakePipe[0]);
}

// Uses only an atomic store and write(), so it can be called from a signal handler. A failed write
// is ignored: a full pipe already holds a wake byte.
void TEcrSimulator::Stop() {
    Stopping = true;
    if (WakePipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(WakePipe[1], &c, 1);
    }
}

void TEcrSimulator::Close() {
    // Stop and join come before the descriptors are closed, so the loop never polls or writes a
    // closed or reused descriptor.
    Stop();
    if (Thread.joinable()) Thread.join();
    for (int *fd : {&Master, &Slave, &WakePipe[0], &WakePipe[1], &Listener, &Client}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    ListenPort = 0;
    Out.clear();
    StalledSince = 0;
    RxFreeAt = TxFreeAt = 0;
    // Removes the path only while it is still a symbolic link, so a file someone else put there
    // stays.
    if (!Link.isEmpty() && QFileInfo(Link).isSymLink()) QFile::remove(Link);
    Link.clear();
    LinkLock.reset();  // removes the lock file
}

// The output speed the program set on its side stands for the speed of the line.
int TEcrSimulator::LineBaud() const {
    termios t;
    if (Slave < 0 || tcgetattr(Slave, &t) != 0) return 0;
    return BaudOf(cfgetospeed(&t));
}

void TEcrSimulator::ServeAll(const std::vector<TEcrSimulator *> &sims,
                             const std::atomic<bool> &stopping, int wakeFd) {
    std::vector<pollfd> fds;
    std::vector<int> counts(sims.size());
    const int64_t start = NowNs();
    // The two-second quiet check in Handle counts from when serving starts.
    for (TEcrSimulator *sim : sims) sim->LastHeard = start;
    while (!stopping) {
        // Answers whose time has come go out first; the wait ends when the
        // next one is due, at the latest after 200 ms.
        int64_t next = NowNs() + 200 * int64_t(1000000);
        for (TEcrSimulator *sim : sims)
            if (const int64_t due = sim->Flush(); due >= 0) next = std::min(next, due);
        fds.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        // Slot 0 is the wake pipe, and each simulator adds its own slice after it; counts[i]
        // records the slice length so Handle gets the right entries.
        for (size_t i = 0; i < sims.size(); ++i) counts[i] = sims[i]->AddPollFds(fds);
        // A deadline already past waits 0; a deadline 5 ms ahead gives ts = {0, 5000000}.
        const int64_t wait = std::max<int64_t>(0, next - NowNs());
        const timespec ts{time_t(wait / 1000000000), long(wait % 1000000000)};
        const int r = ppoll(fds.data(), nfds_t(fds.size()), &ts, nullptr);
        if (stopping) break;
        // A failed wait, such as one interrupted by a signal, just loops and checks `stopping`
        // again.
        if (r < 0) continue;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            [[maybe_unused]] ssize_t n = ::read(wakeFd, drain, sizeof drain);
        }
        const pollfd *at = fds.data() + 1;
        for (size_t i = 0; i < sims.size(); ++i) {
            sims[i]->Handle(at, counts[i]);
            at += counts[i];
        }
    }
}

// The order Master, Listener, Client fixes the fds[0..2] that Handle reads. Poll ignores entries
// with a negative descriptor, so a missing listener or client costs nothing.
int TEcrSimulator::AddPollFds(std::vector<pollfd> &fds) const {
    // An answer that is due and still waits found the line full: wait for room.
    const int64_t now = NowNs();
    // POLLOUT goes only on the descriptor of the front answer, and only once it is due; otherwise
    // ppoll would return at once whenever the line has room.
    const int waitingFd = !Out.empty() && Out.front().Due <= now ? Out.front().Fd : -1;
    const auto events = [waitingFd](int fd) {
        return short(POLLIN | (fd >= 0 && fd == waitingFd ? POLLOUT : 0));
    };
    fds.push_back({Master, events(Master), 0});
    fds.push_back({Listener, POLLIN, 0});
    fds.push_back({Client, events(Client), 0});
    return 3;
}

void TEcrSimulator::Handle(const pollfd *fds, int) {
    uint8_t buf[4096];
    // The connection first: a program that closes and reconnects at once
    // must find the port free again.
    if (Client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
        // n < 0 with EAGAIN or EINTR means nothing to read this time, and the connection stays.
        const ssize_t n = ::recv(Client, buf, sizeof buf, 0);
        if (n > 0)
            Hear(Client, buf, int(n), Line.TcpBaud);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            DropClient();  // the program closed the connection
    }
    if (fds[1].revents & POLLIN) Accept();
    // Any byte from the terminal counts as the program being there and, as taken here, holding the
    // line exclusive. The return skips the quiet check while bytes keep coming.
    if (fds[0].revents & POLLIN) {
        const ssize_t n = ::read(Master, buf, sizeof buf);
        if (n > 0) {
            LastHeard = NowNs();
            Exclusive = true;
            Hear(Master, buf, int(n), LineBaud());
        }
        return;
    }
    // A program that died with the line open leaves it "exclusive", and
    // nobody but root could open it again. After a quiet while, undo that.
    if (Exclusive && NowNs() - LastHeard > 2 * int64_t(1000000000)) {
        // TIOCNXCL clears exclusive mode, so ordinary users can open the slave again.
        ioctl(Slave, TIOCNXCL);
        Exclusive = false;
    }
}

// Only the front of Out is tried, so an answer waits behind every earlier one, even one for
// another descriptor. A partial write trims the bytes and tries again at once. A line that accepts
// nothing starts the stall clock. Another error, or three seconds of stall, drops everything
// queued for that descriptor.
int64_t TEcrSimulator::Flush() {
    while (!Out.empty()) {
        TPending &p = Out.front();
        const int64_t now = NowNs();
        if (p.Due > now) return p.Due;
        // A connection the program has closed must not end the simulator.
        const ssize_t w = p.Fd == Master
                              ? ::write(p.Fd, p.Bytes.constData(), size_t(p.Bytes.size()))
                              : ::send(p.Fd, p.Bytes.constData(), size_t(p.Bytes.size()),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w == p.Bytes.size()) {
            Out.pop_front();
            StalledSince = 0;
            continue;
        }
        if (w > 0) {
            p.Bytes.remove(0, qsizetype(w));
            StalledSince = 0;
            continue;
        }
        const bool full = w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        if (full && StalledSince == 0) StalledSince = now;
        // Nobody may be reading the line: give up after a few seconds.
        if (!full || now - StalledSince > 3 * int64_t(1000000000)) {
            const int fd = p.Fd;
            std::erase_if(Out, [fd](const TPending &q) { return q.Fd == fd; });
            StalledSince = 0;
            continue;
        }
        // Room on the line comes with POLLOUT; look again soon in any case.
        return now + 20 * int64_t(1000000);
    }
    return -1;
}

// Out keeps insertion order; Send makes each answer's due times start no earlier than TxFreeAt.
void TEcrSimulator::Queue(int fd, int64_t due, const uint8_t *p, int n) {
    Out.push_back({fd, due, QByteArray(reinterpret_cast<const char *>(p), n)});
}

void TEcrSimulator::Accept() {
    // The connection is accepted even when busy, so it leaves the backlog and can be closed at
    // once below.
    const int fd = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (Client >= 0) {
        // A connection whose program has closed it (not yet noticed) gives way.
        char probe;
        // MSG_PEEK reads nothing. 0 means the peer has closed; EAGAIN means the old client is
        // alive but quiet, so it keeps the port.
        const ssize_t n = ::recv(Client, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            DropClient();
        } else {
            // One program at a time, as a device server's serial port.
            ::close(fd);
            return;
        }
    }
    const int on = 1;
    // Disables Nagle's delay, so one-byte answers go out at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Client = fd;
}

void TEcrSimulator::DropClient() {
    if (Client < 0) return;
    const int fd = Client;
    // Queued answers go before the close, since a later accept may get the same descriptor number
    // and must not receive them.
    std::erase_if(Out, [fd](const TPending &p) { return p.Fd == fd; });
    ::close(Client);
    Client = -1;
}

void TEcrSimulator::Hear(int fd, const uint8_t *bytes, int n, int baud) {
    if (Line.Pace) {
        // On a wire these bytes arrive one after the other at the line speed.
        RxFreeAt = std::max(RxFreeAt, NowNs()) + int64_t(n) * ByteNs(baud);
    }
    // A copy, so faults never touch the caller's buffer and WatchHeard can compare the damaged
    // bytes with the originals.
    QByteArray heard(reinterpret_cast<const char *>(bytes), n);
    auto *buf = reinterpret_cast<uint8_t *>(heard.data());
    if (Line.CorruptRate > 0 && !FaultsPaused) {
        const int flips = Corrupt(buf, n, HeardRandom, HeardCountdown);
        {
            std::lock_guard<std::mutex> lock(CountsLock);
            Counts.BytesHeard += n;
            Counts.FlipsHeard += flips;
        }
        // Only frames at the speed the register listens on count: at
        // another speed it hears garbage anyway.
        if (baud == Reg.ListenBaud()) WatchHeard(buf, bytes, n);
    }
    QList<TSimRegister::TOutput> out;
    // The register sees the possibly damaged bytes, and each answer goes back on the descriptor
    // the request came from.
    Reg.Receive(buf, n, baud, out);
    for (const auto &o : out) Send(fd, o);
}

void TEcrSimulator::Send(int fd, const TSimRegister::TOutput &o) {
    QByteArray bytes;
    if (Line.NoiseBytes > 0) {
        // Noise never holds an answer byte nor a frame's start or end byte.
        std::uniform_int_distribution<int> any(0, 255);
        // Noise draws from Random, not from the fault generators, so fault positions do not depend
        // on NoiseBytes.
        while (bytes.size() < Line.NoiseBytes) {
            const int b = any(Random);
            if (b == answer::Ack || b == answer::Busy || b == answer::Nak ||
                b == frame::StartByte || b == frame::EndByte)
                continue;
            bytes.append(char(b));
        }
    }
    bytes += o.Bytes;
    if (Line.CorruptRate > 0 && !FaultsPaused) {
        const QByteArray clean = bytes;
        const int flips = Corrupt(reinterpret_cast<uint8_t *>(bytes.data()), int(bytes.size()),
                                  SentRandom, SentCountdown);
        {
            std::lock_guard<std::mutex> lock(CountsLock);
            Counts.BytesSent += bytes.size();
            Counts.FlipsSent += flips;
        }
        // The noise length; with 3 noise bytes and a one-byte answer, at = 3 and only the answer
        // byte is compared.
        const qsizetype at = clean.size() - o.Bytes.size();
        CountSentFrame(clean.mid(at), bytes.mid(at));
    }
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    const int total = int(bytes.size());
    // After what is still queued: answers leave in the order they were made.
    const int64_t now = std::max(NowNs(), TxFreeAt);

    if (!Line.Pace) {
        if (!Line.SplitChunks) {
            Queue(fd, now, p, total);
            return;
        }
        // Unpaced splitting: chunks of 1 to 64 bytes with 0 to 2 ms between them (none after the
        // last). TxFreeAt moves to the last chunk, so the next answer follows it.
        std::uniform_int_distribution<int> size(1, 64), gapUs(0, 2000);
        int64_t due = now;
        for (int at = 0; at < total;) {
            const int n = std::min(total - at, size(Random));
            Queue(fd, due, p + at, n);
            at += n;
            if (at < total) due += int64_t(gapUs(Random)) * 1000;
        }
        TxFreeAt = due;
        return;
    }

    // Paced: byte i is there when its ten bits have passed the line, counted
    // from the moment the request had fully arrived. Chunks of at most a
    // millisecond of wire time (or random sizes when splitting).
    const int64_t byteNs = ByteNs(o.Baud);
    // An answer cannot start before the request has fully arrived on the wire.
    const int64_t start = std::max(RxFreeAt, now);
    // Bytes per millisecond, at least 1. At 115200 baud byteNs is 86,805, so perMs is 11; at 9600,
    // 1e6 / 1,041,666 is 0 and is raised to 1.
    const int perMs = std::max<int>(1, int(1000000 / byteNs));
    std::uniform_int_distribution<int> size(1, std::max(1, 2 * perMs));
    for (int at = 0; at < total;) {
        const int n = std::min(total - at, Line.SplitChunks ? size(Random) : perMs);
        // A chunk is due when its last byte has passed the line: start + (at + n) * byteNs.
        Queue(fd, start + int64_t(at + n) * byteNs, p + at, n);
        at += n;
    }
    // Both clocks move to the end of the answer, so bytes heard next are timed after it.
    RxFreeAt = TxFreeAt = start + int64_t(total) * byteNs;
}

// `countdown` counts the clean bytes before the next flip and persists across calls, so gaps span
// buffers. The geometric gap has mean (1 - rate) / rate; at rate 0.001 that is about 999 clean
// bytes. At rate 1 every gap is 0 and every byte is flipped.
int TEcrSimulator::Corrupt(uint8_t *p, int n, std::mt19937 &random, int64_t &countdown) {
    const double rate = std::min(Line.CorruptRate, 1.0);
    std::geometric_distribution<int64_t> gap(rate);
    std::uniform_int_distribution<int> bit(0, 7);
    int flips = 0;
    for (int i = 0; i < n; ++i) {
        if (countdown < 0) countdown = gap(random);
        if (countdown-- > 0) continue;
        p[i] ^= uint8_t(1u << bit(random));
        ++flips;
    }
    return flips;
}

void TEcrSimulator::WatchHeard(const uint8_t *heard, const uint8_t *sent, int n) {
    // The register's own assembly rules (TSimRegister::Receive), on what it heard.
    for (int i = 0; i < n; ++i) {
        const uint8_t b = heard[i];
        // Position 0 needs the start byte, positions 1 to 299 need bit 7 set, and position
        // frame::End needs the end byte. A rejected byte restarts assembly, and a rejected start
        // byte begins a new frame at position 0.
        const bool accepted = (WatchPos == 0 && b == frame::StartByte) ||
                              (WatchPos >= 1 && WatchPos <= 299 && b >= 0x80) ||
                              (WatchPos == frame::End && b == frame::EndByte);
        if (!accepted) {
            WatchPos = 0;
            if (b != frame::StartByte) continue;
        }
        WatchHeardBytes.Bytes[size_t(WatchPos)] = b;
        WatchSentBytes.Bytes[size_t(WatchPos)] = sent[i];
        if (WatchPos < frame::End) {
            ++WatchPos;
            continue;
        }
        // A complete frame counts as heard. If it is identical to what was sent it is clean;
        // otherwise it is wrong when it still decodes, and damaged when it does not.
        WatchPos = 0;
        TBlock decoded;
        const bool passes = DecodeFrame(WatchHeardBytes, decoded);
        std::lock_guard<std::mutex> lock(CountsLock);
        ++Counts.FramesHeard;
        if (WatchHeardBytes.Bytes == WatchSentBytes.Bytes) continue;
        ++(passes ? Counts.FramesHeardWrong : Counts.FramesHeardDamaged);
    }
}

void TEcrSimulator::CountSentFrame(const QByteArray &clean, const QByteArray &damaged) {
    const auto isAnswer = [](char c) {
        const uint8_t b = uint8_t(c);
        return b == answer::Ack || b == answer::Busy || b == answer::Nak;
    };
    std::lock_guard<std::mutex> lock(CountsLock);
    // A single byte counts only when one answer byte turned into a different answer byte, for
    // example Ack into Nak.
    if (clean.size() == 1) {
        if (isAnswer(clean[0]) && isAnswer(damaged[0]) && clean[0] != damaged[0])
            ++Counts.AnswersChanged;
        return;
    }
    // Anything that is neither one byte nor exactly one frame long is not counted.
    if (clean.size() != frame::Size) return;
    ++Counts.FramesSent;
    if (clean == damaged) return;
    // The program's checks: start and end bytes, the request's header, bit 7
    // of everything between, then the byte sum.
    TFrame f;
    std::memcpy(f.Bytes.data(), damaged.constData(), frame::Size);
    bool passes = f.Bytes[frame::Start] == frame::StartByte &&
                  f.Bytes[frame::End] == frame::EndByte && damaged.mid(1, 3) == clean.mid(1, 3);
    for (int i = 4; passes && i < frame::End; ++i) passes = f.Bytes[size_t(i)] >= 0x80;
    TBlock decoded;
    passes = passes && DecodeFrame(f, decoded);
    ++(passes ? Counts.FramesSentWrong : Counts.FramesSentDamaged);
}

TSimLineCounts TEcrSimulator::LineCounts() const {
    std::lock_guard<std::mutex> lock(CountsLock);
    // Returns a copy taken under the lock, so it is consistent even while the loop thread updates
    // the counts.
    return Counts;
}

TEcrSimGroup::TEcrSimGroup(int count) {
    // A count of 0 or less makes an empty group.
    for (int i = 0; i < count; ++i) Sims.push_back(std::make_unique<TEcrSimulator>());
}

TEcrSimGroup::~TEcrSimGroup() {
    Close();
}

bool TEcrSimGroup::Open(QString *error) {
    // Stops at the first simulator that fails; the ones already opened stay open until Close.
    for (auto &sim : Sims)
        if (!sim->Open(error)) return false;
    if (WakePipe[0] >= 0) return true;
    if (pipe(WakePipe) != 0) {
        if (error) *error = SystemError("pipe");
        return false;
    }
    fcntl(WakePipe[1], F_SETFL, fcntl(WakePipe[1], F_GETFL) | O_NONBLOCK);
    return true;
}

bool TEcrSimGroup::ListenTcp(const QString &host, uint16_t firstPort, QString *error) {
    for (size_t i = 0; i < Sims.size(); ++i) {
        // Ports are consecutive. With firstPort 65534 and three registers, the first two listen on
        // 65534 and 65535, and the third fails with "no such port" while the first two keep
        // listening.
        const int port = firstPort == 0 ? 0 : int(firstPort) + int(i);
        if (port > 65535) {
            if (error) *error = Fill(QStringLiteral("%1:%2: no such port"), host, port);
            return false;
        }
        if (!Sims[i]->ListenTcp(host, uint16_t(port), error)) return false;
    }
    return true;
}

bool TEcrSimGroup::Start(QString *error) {
    if (!Open(error)) return false;
    Stopping = false;
    std::vector<TEcrSimulator *> sims;
    for (auto &sim : Sims) sims.push_back(sim.get());
    // The thread gets its own copy of the pointer list. The pointers stay valid while Sims holds
    // them, and Close joins the thread before closing any simulator.
    Thread = std::thread([this, sims] { TEcrSimulator::ServeAll(sims, Stopping, WakePipe[0]); });
    return true;
}

void TEcrSimGroup::Run() {
    if (!Open()) return;
    std::vector<TEcrSimulator *> sims;
    for (auto &sim : Sims) sims.push_back(sim.get());
    TEcrSimulator::ServeAll(sims, Stopping, WakePipe[0]);
}

// Like TEcrSimulator::Stop: an atomic store and one write, so it can be called from a signal
// handler.
void TEcrSimGroup::Stop() {
    Stopping = true;
    if (WakePipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(WakePipe[1], &c, 1);
    }
}

void TEcrSimGroup::Close() {
    Stop();
    // The join comes before the pipe and the simulators are closed, so the loop never sees a
    // closed descriptor.
    if (Thread.joinable()) Thread.join();
    for (int &fd : WakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    for (auto &sim : Sims) sim->Close();
}
