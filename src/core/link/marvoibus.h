#pragma once
// TMarvoIBusComm: the component through which the program talks to the
// register. It owns the serial port (TComm) and a timer, keeps the one frame
// buffer and the 256-byte BlockData, sends frames, assembles what comes back,
// waits for the register's reply while the event loop keeps the window alive,
// and repeats a command when no usable reply arrives. The commands themselves
// (handshake, identity, disconnect, memory pages, program download, wake-up)
// are methods of the same class.
//
// Everything runs on the main thread: received bytes and "send finished" come
// through the event loop and are looked at only while a wait runs, so the
// protocol code never runs concurrently with itself. A wait is a nested event
// loop that ends with the reply, the reply window or Abort().

#include <QDateTime>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "link/frame.h"
#include "link/linktrace.h"

class IOperator;
class TComm;
struct TProgramState;

enum TBaudRate { tbr9600 = 0, tbr19200, tbr38400, tbr57600, tbr115200 };
// Bits per second of each speed index.
constexpr std::array<int, 5> BaudTable{9600, 19200, 38400, 57600, 115200};
constexpr int WakeUpBaud = 4800;

enum class TReplyKind { rkAck, rkFrame, rkBusy, rkNak, rkTimeout, rkAborted };
const char *ReplyKindName(TReplyKind r);

// The register's one-byte answers.
namespace answer {
constexpr uint8_t Ack = 0x02;
constexpr uint8_t Busy = 0x05;  // a report blocks the change
constexpr uint8_t Nak = 0x15;   // the register refuses this record
}  // namespace answer

// The 256 data bytes that a block write sends and a block read brings back.
// Reads like an array (BlockData[i], memcpy(BlockData, ...)) or through
// BlockData() / data().
class TBlockData {
  public:
    static constexpr int Size = block::DataSize;
    unsigned char &operator[](std::ptrdiff_t i) { return Bytes[size_t(i)]; }
    const unsigned char &operator[](std::ptrdiff_t i) const { return Bytes[size_t(i)]; }
    operator unsigned char *() { return Bytes.data(); }
    operator const unsigned char *() const { return Bytes.data(); }
    unsigned char *operator()() { return Bytes.data(); }
    const unsigned char *operator()() const { return Bytes.data(); }
    unsigned char *data() { return Bytes.data(); }
    const unsigned char *data() const { return Bytes.data(); }
    static constexpr int size() { return Size; }
    unsigned char *begin() { return Bytes.data(); }
    unsigned char *end() { return Bytes.data() + Size; }
    const unsigned char *begin() const { return Bytes.data(); }
    const unsigned char *end() const { return Bytes.data() + Size; }
    void Clear() { Bytes.fill(0); }

  private:
    std::array<unsigned char, Size> Bytes{};
};

class TMarvoIBusComm : public QObject {
    Q_OBJECT
  public:
    // With the real serial port.
    explicit TMarvoIBusComm(QObject *parent = nullptr);
    // With another port (a test double, the simulator's line). A port without
    // a parent becomes the component's child.
    explicit TMarvoIBusComm(TComm *comm, QObject *parent = nullptr);
    ~TMarvoIBusComm() override;

    // --- Published properties
    // "COMn", "\\.\COMn" (mapped through [Comm] COMn of SYSTEM.CFG) or a device path.
    QString CommName;
    // Speed index 0..4 (TBaudRate); change it with SetBaudIndex.
    int BaudRate = tbr115200;
    int RetryInterval = 800;  // ms, reply window of block writes and reads
    int RetryCount = 6;       // 0..10 repetitions of a block write or read

    // Reply windows of the session commands, fixed by the register; tests
    // shorten them.
    int HandshakeInterval = 800;
    int DisconnectInterval = 100;

    TBlockData BlockData;
    // The last block write ended with 0x15 (refused record). Not cleared here:
    // the item transfers clear it before each record.
    bool RecordRefused = false;
    // The last block write ended with 0x05 (a report blocks changes).
    bool ReportBlocked = false;

    // The message box of a failed open goes here (none: only the return value).
    IOperator *Operator = nullptr;
    // The PC's date and time for the handshake.
    std::function<QDateTime()> Clock;
    void SetClock(std::function<QDateTime()> clock) { Clock = std::move(clock); }

    // Where the port map and the trace setting come from ([Comm] of SYSTEM.CFG).
    void SetProgramState(const TProgramState *state) { State = state; }
    void SetSettingsPath(const QString &path) { SettingsFile = path; }
    QString SettingsPath() const;
    // Traces to `path` from the next OpenPort on (or at once when open); an
    // empty path goes back to [Comm] TraceFile of the settings.
    void SetTraceFile(const QString &path);
    QString TraceFile() const { return Trace.Path(); }

    // --- Port
    bool isActive() const;
    // Opens CommName; on failure shows the open error and returns false.
    bool OpenPort();
    void ClosePort();
    void SetBaudIndex(int index);
    // The text of the last open failure (also shown to the operator).
    QString OpenErrorText() const { return OpenError; }

    // --- Engine
    bool SendRaw(const uint8_t *bytes, int n);
    TReplyKind WaitReply(int windowMs);
    // Ends a running wait with rkAborted; the command then fails.
    void Abort();
    bool AbortRequested() const { return AbortRequest; }

    // --- Commands
    bool WriteBlock(int command, int blockNo);
    bool ReadBlock(int command, int blockNo);
    bool Handshake(int id, bool programMode);
    bool ReadIdentity();
    bool Connect(int id, bool programMode);
    bool Disconnect(int id, bool abandon);
    // page 0..65535, area 0 = ROM, 1 = RAM.
    bool ReadMemoryPage(int page, int area);
    bool ProgramStart(int value);
    bool ProgramEnd(int value);
    bool WakeUp();
    bool WakeUpTwice();
    bool Delay(int seconds);

    TComm *Comm() const { return Port; }
    // The frames sent since the component was made (diagnostics, benchmarks).
    int FramesSent() const { return SentFrames; }

  private:
    enum class TRxMode { Answer, Frame };
    enum class TRxState { Nothing, Receiving, Complete };

    void Init();
    void ReceiveData(const QByteArray &chunk);
    void SendDataEmpty();
    void TimerFired();
    void Wake();
    // Runs the event loop until `done` holds.
    void RunUntil(const std::function<bool()> &done);
    bool SendFrame();  // encodes Outgoing and sends the 301 bytes
    bool TransportWrite();
    bool TransportRead();
    void SetPortSpeed(int baud);
    void BuildSessionBlock(int blockNo, int id);
    void ShowOpenError(const QString &device);
    void OpenTrace();

    TComm *Port = nullptr;
    const TProgramState *State = nullptr;
    QString SettingsFile;
    QString TraceOverride;
    TLinkTrace Trace;
    QString OpenError;

    QTimer ReplyTimer;
    QEventLoop Loop;

    // Internal state, main thread only.
    bool AbortRequest = false;
    bool SendFinished = true;
    bool TimerExpired = false;
    TRxMode RxMode = TRxMode::Answer;
    TRxState RxState = TRxState::Nothing;
    int RxPos = 0;
    uint8_t ExpectedHeader[4] = {};
    uint8_t LastAnswer = 0;
    bool ChecksumFailure = false;

    TFrame FrameBuf;  // the frame being sent, then the frame being received
    TBlock Outgoing;
    TBlock Incoming;
    int SentFrames = 0;
};
