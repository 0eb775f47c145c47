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
// thread — or on the calling thread (Run), as veltrano-ecr-sim does.

#include <QLockFile>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>

#include "sim/simregister.h"

struct TSimLineOptions {
    // Bytes take their wire time: 10 bits per byte at the current speed, for
    // what the register hears and for what it sends.
    bool Pace = false;
    // This many noise bytes (never an answer byte) before every answer.
    int NoiseBytes = 0;
    // Answers go out in chunks of random size with short gaps.
    bool SplitChunks = false;
    uint32_t Seed = 1;
    // The line speed of the simulated device server's serial side: what comes
    // over TCP reaches the register at this speed, whatever speed the program
    // asked for (a raw TCP port cannot change it).
    int TcpBaud = 115200;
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

  private:
    void Serve();
    void Accept();
    void DropClient();
    void Hear(int fd, const uint8_t *bytes, int n, int baud);
    void Send(int fd, const TSimRegister::TOutput &o);
    bool WriteAll(int fd, const uint8_t *p, int n);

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
};
