#pragma once
// A simulated register on a pseudo-terminal: the program opens the device
// path (or a symbolic link to it) like any serial port. It can also stand
// behind a simulated serial device server: ListenTcp accepts one TCP
// connection at a time, and the program opens tcp://HOST:PORT. The simulator reads
// the line speed the program set on the line, hands the bytes to its
// TSimRegister, and sends the answers back, optionally at the wire time of the
// current speed, after noise bytes, or in chunks split at random.
//
// It runs on a thread of its own (Start) — tests run it inside their own
// process while the program side waits in nested event loops on the main
// thread — or on the calling thread (Run), as veltrano-ecr-sim does. Many
// registers serve together on one thread (TEcrSimGroup): nothing a register
// does blocks the others, since answers wait in a queue until their wire time
// has come instead of in a sleep.

#include <QLockFile>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <poll.h>

#include "sim/simregister.h"

struct TSimLineOptions {
    // Bytes take their wire time: 10 bits per byte at the current speed, for
    // what the register hears and for what it sends.
    bool Pace = false;
    // This many noise bytes (never an answer byte) before every answer.
    int NoiseBytes = 0;
    // Answers go out in chunks of random size with short gaps.
    bool SplitChunks = false;
    // A faulty line: every byte the register hears and every byte it sends
    // has one of its eight bits flipped with this probability (0.001 =
    // 0.1 %), drawn from Seed (a sequence of its own, so the other options
    // draw as they do without it).
    double CorruptRate = 0;
    uint32_t Seed = 1;
    // The line speed of the simulated device server's serial side: what comes
    // over TCP reaches the register at this speed, whatever speed the program
    // asked for (a raw TCP port cannot change it).
    int TcpBaud = 115200;
};

// What the faulty line did. A frame is "wrong" when it differs from the one
// sent and still passes every check of its receiver (start and end bytes, bit
// 7, the header, the 16-bit byte sum): the register takes it for a frame the
// program never sent, or the program for an answer the register never gave.
struct TSimLineCounts {
    int64_t BytesHeard = 0, BytesSent = 0;
    int64_t FlipsHeard = 0, FlipsSent = 0;  // bytes with a bit flipped
    int64_t FramesHeard = 0;                // frames the register assembled
    int64_t FramesHeardDamaged = 0;         // ... dropped by their checksum
    int64_t FramesHeardWrong = 0;           // ... taken though they were changed
    int64_t FramesSent = 0;
    int64_t FramesSentDamaged = 0;  // changed so that the program drops them
    int64_t FramesSentWrong = 0;    // changed and still passing its checks
    int64_t AnswersChanged = 0;     // an answer byte turned into another answer
};

class TEcrSimulator {
  public:
    TEcrSimulator();
    ~TEcrSimulator();
    TEcrSimulator(const TEcrSimulator &) = delete;
    TEcrSimulator &operator=(const TEcrSimulator &) = delete;

    TSimRegister &Register() { return Reg; }
    // Set before Start / Run.
    TSimLineOptions Line;

    // Opens the pseudo-terminal; false with the reason in `error`.
    bool Open(QString *error = nullptr);
    // The device path of the program's side, e.g. /dev/pts/7.
    QString DevicePath() const { return Device; }
    // Puts a symbolic link to the device at `path` (replacing an old link,
    // never a file); it is removed again when the simulator closes. A lock
    // file beside it (`path`.lock, with the owner's process id) keeps a second
    // simulator from taking the link over while the first runs; the lock of a
    // simulator that is gone is taken over.
    bool MakeLink(const QString &path, QString *error = nullptr);

    // Listens for the program on TCP at `host` (an address or a name;
    // 127.0.0.1 keeps it to this computer) and `port` (0: any free port).
    // One connection at a time; a second one is closed at once.
    bool ListenTcp(const QString &host, uint16_t port, QString *error = nullptr);
    // The port listened on (0 when not listening), and tcp://HOST:PORT.
    uint16_t TcpPort() const { return ListenPort; }
    QString TcpAddress() const;

    // Open (when not yet) and serve on a thread of its own.
    bool Start(QString *error = nullptr);
    // Serve on the calling thread until Stop() (safe from a signal handler).
    void Run();
    void Stop();
    void Close();

    // The line speed the program has set now (0 when unknown).
    int LineBaud() const;

    // What the faulty line did so far (safe while the simulator runs).
    TSimLineCounts LineCounts() const;
    // Holds the faults of Line.CorruptRate off (true) or lets them on again,
    // at any time: a benchmark connects over a clean line and transfers over
    // the faulty one.
    void PauseFaults(bool paused) { FaultsPaused = paused; }

  private:
    friend class TEcrSimGroup;
    // Serves `sims` on the calling thread until `stopping` is set (and
    // `wakeFd` is written to, so that the wait ends at once).
    static void ServeAll(const std::vector<TEcrSimulator *> &sims,
                         const std::atomic<bool> &stopping, int wakeFd);
    // The descriptors this simulator waits on, appended to `fds`; how many.
    int AddPollFds(std::vector<pollfd> &fds) const;
    // What the wait found on the descriptors AddPollFds gave.
    void Handle(const pollfd *fds, int count);
    // Writes the queued answer bytes whose time has come; the time the next
    // is due (ns, monotonic), or -1 when none waits.
    int64_t Flush();
    void Accept();
    void DropClient();
    void Hear(int fd, const uint8_t *bytes, int n, int baud);
    void Send(int fd, const TSimRegister::TOutput &o);
    // Queues `n` bytes for `fd`, to be written at `due` (ns, monotonic).
    void Queue(int fd, int64_t due, const uint8_t *p, int n);
    // Flips one bit of a byte now and then, at Line.CorruptRate; `countdown`
    // counts the clean bytes before the next damaged one. Returns the bytes
    // damaged.
    int Corrupt(uint8_t *p, int n, std::mt19937 &random, int64_t &countdown);
    // Follows the register's frame assembly on what it hears (as damaged)
    // beside what was sent (as clean), and counts the frames it takes.
    void WatchHeard(const uint8_t *heard, const uint8_t *sent, int n);
    void CountSentFrame(const QByteArray &clean, const QByteArray &damaged);

    TSimRegister Reg;
    int Master = -1;
    int Slave = -1;  // kept open so the line survives the program closing it
    int WakePipe[2] = {-1, -1};
    int Listener = -1;
    int Client = -1;
    uint16_t ListenPort = 0;
    QString ListenHost;
    QString Device;
    QString Link;
    std::unique_ptr<QLockFile> LinkLock;
    std::thread Thread;
    std::atomic<bool> Stopping{false};
    std::mt19937 Random;
    int64_t RxFreeAt = 0;  // ns (monotonic): when the bytes heard so far have arrived on a wire
    int64_t TxFreeAt = 0;  // ns (monotonic): when the bytes queued so far have left
    // Answer bytes waiting for their time (or for room on the line).
    struct TPending {
        int Fd = -1;
        int64_t Due = 0;
        QByteArray Bytes;
    };
    std::deque<TPending> Out;
    int64_t StalledSince = 0;  // nobody reads the line since then (0: it takes bytes)
    int64_t LastHeard = 0;
    bool Exclusive = true;

    // The faulty line (simulator thread, counts under CountsLock): each way
    // draws from a sequence of its own, so where the faults fall on a way
    // depends only on the bytes that went that way.
    std::mt19937 HeardRandom, SentRandom;
    int64_t HeardCountdown = -1, SentCountdown = -1;
    TFrame WatchHeardBytes, WatchSentBytes;
    int WatchPos = 0;
    std::atomic<bool> FaultsPaused{false};
    mutable std::mutex CountsLock;
    TSimLineCounts Counts;
};

// Many registers in one process, each with its own memory, line and TCP port,
// served by one thread: veltrano-ecr-sim --count N, and tests and benchmarks
// of many sessions at once.
class TEcrSimGroup {
  public:
    explicit TEcrSimGroup(int count);
    ~TEcrSimGroup();
    TEcrSimGroup(const TEcrSimGroup &) = delete;
    TEcrSimGroup &operator=(const TEcrSimGroup &) = delete;

    int Count() const { return int(Sims.size()); }
    TEcrSimulator &operator[](int i) { return *Sims[size_t(i)]; }
    TEcrSimulator &Sim(int i) { return *Sims[size_t(i)]; }

    // Opens every register's pseudo-terminal.
    bool Open(QString *error = nullptr);
    // Each register listens on `host`: register i on `firstPort` + i, or on
    // a free port of its own each when `firstPort` is 0.
    bool ListenTcp(const QString &host, uint16_t firstPort, QString *error = nullptr);
    // Serve every register on one thread of its own, or on the calling thread
    // until Stop() (safe from a signal handler).
    bool Start(QString *error = nullptr);
    void Run();
    void Stop();
    void Close();

  private:
    std::vector<std::unique_ptr<TEcrSimulator>> Sims;
    std::thread Thread;
    std::atomic<bool> Stopping{false};
    int WakePipe[2] = {-1, -1};
};
