#pragma once
// A simulated register on a pseudo-terminal: the program opens the device
// path (or a symbolic link to it) like any serial port. The simulator reads
// the line speed the program set on the line, hands the bytes to its
// TSimRegister, and sends the answers back, optionally at the wire time of the
// current speed, after noise bytes, or in chunks split at random.
//
// It runs on a thread of its own (Start) — tests run it inside their own
// process while the program side waits in nested event loops on the main
// thread — or on the calling thread (Run), as veltrano-ecr-sim does.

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
    // never a file); it is removed again when the simulator closes.
    bool MakeLink(const QString &path, QString *error = nullptr);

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
    void Send(const TSimRegister::TOutput &o);
    bool WriteAll(const uint8_t *p, int n);

    TSimRegister Reg;
    int Master = -1;
    int Slave = -1;  // kept open so the line survives the program closing it
    int WakePipe[2] = {-1, -1};
    QString Device;
    QString Link;
    std::thread Thread;
    std::atomic<bool> Stopping{false};
    std::mt19937 Random;
    int64_t RxFreeAt = 0;  // ns (monotonic): when the bytes heard so far have arrived on a wire
};
