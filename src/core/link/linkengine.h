#pragma once
// TLinkEngine: the component through which the program talks to the
// register. It owns the serial port (TComm) and a timer, keeps the one frame
// buffer and the 256-byte BlockData, sends frames, assembles what comes back,
// waits for the register's reply while the event loop keeps the window alive,
// and repeats a command when no usable reply arrives. The commands themselves
// (handshake, identity, disconnect, memory pages, program download, wake-up)
// are methods of the same class.
//
// The engine knows only its port (TComm), its trace and its clock: which
// device a port name stands for, the settings and the open-error advice are
// the port opener's business (portopener.h).
//
// Everything runs on the engine's thread (a session's worker thread, or the
// thread that made it): received bytes and "send finished" come through the
// event loop and are looked at only while a wait runs, so the protocol code
// never runs concurrently with itself. A wait is a nested event loop that ends
// with the reply, the reply window or Abort(). Only Abort() may come from
// another thread.

#include <QDateTime>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArrayView>

#include "link/frame.h"
#include "link/linkresult.h"
#include "link/linktiming.h"
#include "link/linktrace.h"

class TComm;

enum TBaudIndex { Baud9600 = 0, Baud19200, Baud38400, Baud57600, Baud115200 };
// Bits per second of each speed index.
constexpr std::array<int, 5> BaudTable{9600, 19200, 38400, 57600, 115200};
constexpr int WakeUpBaud = 4800;

enum class TReplyKind { Ack, Frame, Busy, Nak, Timeout, Aborted, PortClosed };

// What the engine's waits came to since it was made (diagnostics, benchmarks).
struct TLinkCounts {
    int RetryTimeouts = 0;      // reply windows of block writes and reads that ran out
    int SettleWaits = 0;        // waits for a late answer after a repeated write
    int SettleQuiet = 0;        // ... that ran out without one
    int LateAnswers = 0;        // late answers dropped
    int LongestAnswerMs = 0;    // the longest an answer byte took after its send had gone out
    int SuspectReads = 0;       // block reads whose data could not be right, read again
    int UnconfirmedReads = 0;   // block reads that no other read of the block agreed with (yet)
    int ReadsStartedAgain = 0;  // block reads started again after their repeats had run out
};
const char *ReplyKindName(TReplyKind r);

// A look at a block's data before a read takes it: false when the data cannot
// be what the register holds (a bit the line changed that the frame's byte
// sum let through), and the block is read again.
using TBlockCheck = std::function<bool(QByteArrayView data)>;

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
    QByteArrayView View() const { return {Bytes.data(), Size}; }
    // Block i of an area of consecutive blocks (the part that exists of it).
    static QByteArrayView Nth(const QByteArray &area, int i) {
        const qsizetype at = std::clamp<qsizetype>(qsizetype(i) * Size, 0, area.size());
        return QByteArrayView(area).sliced(at, std::min<qsizetype>(Size, area.size() - at));
    }
    unsigned char *begin() { return Bytes.data(); }
    unsigned char *end() { return Bytes.data() + Size; }
    const unsigned char *begin() const { return Bytes.data(); }
    const unsigned char *end() const { return Bytes.data() + Size; }
    void Clear() { Bytes.fill(0); }

  private:
    std::array<unsigned char, Size> Bytes{};
};

class TLinkEngine : public QObject {
    Q_OBJECT
  public:
    // With the real port: a serial device or tcp://HOST:PORT (TDeviceComm).
    explicit TLinkEngine(QObject *parent = nullptr);
    // With another port (a test double, the simulator's line). A port without
    // a parent becomes the component's child.
    explicit TLinkEngine(TComm *comm, QObject *parent = nullptr);
    ~TLinkEngine() override;

    // --- Published properties
    // Speed index 0..4 (TBaudIndex); change it with SetBaudIndex.
    int BaudRate = Baud115200;
    // Every reply window and pause; RetryInterval starts as its BlockReply.
    TLinkTiming Timing;
    int RetryInterval = 800;  // ms, reply window of block writes and reads
    int RetryCount = 6;       // 0..10 repetitions of a block write or read
    // Confirmed reads: a block read is taken only when two reads of the block
    // brought the same data (every block is read at least twice).
    bool ConfirmReads = false;
    // Rounds of a block read: a read whose repeats all went unanswered is
    // started again, up to this many rounds in all (1: never).
    int ReadRounds = 1;
    // A block whose data fail the read's check is read again this many times
    // at most; then the read fails (Invalid).
    static constexpr int SuspectRereads = 4;
    // With ConfirmReads, the most reads of one block that may come without two
    // that agree; then the read fails (Invalid).
    static constexpr int ConfirmReadLimit = 6;

    // The 256 data bytes of the next block write or read request, and the
    // answer's after a block read.
    TBlockData BlockData;

    // The PC's date and time for the handshake.
    std::function<QDateTime()> Clock;
    void SetClock(std::function<QDateTime()> clock) { Clock = std::move(clock); }
    // Uses these reply windows and pauses from now on (RetryInterval too).
    void SetTiming(const TLinkTiming &timing);

    // --- Port
    bool isActive() const;
    // Opens the port on `device` at the current speed, dropping stale input.
    // False when it cannot be opened: Comm()->LastOpenFailure() and ErrorText()
    // say why.
    bool OpenDevice(const QString &device);
    void ClosePort();
    // Something the session keeps while the port is open (the lock of the
    // line, which keeps another program's session off it); ClosePort lets
    // it go.
    void KeepWhileOpen(std::shared_ptr<void> hold) { OpenHold = std::move(hold); }
    void SetBaudIndex(int index);
    // The protocol trace: the port opener starts it, the engine writes to it.
    TLinkTrace &Trace() { return TraceLog; }

    // --- Engine
    bool SendRaw(const uint8_t *bytes, int n);
    // Waits for the answer to what was just sent. An abortable wait ends at
    // once when the operator has cancelled; the waits of an abandoning
    // disconnect are not abortable, so the register still hears it out.
    TReplyKind WaitReply(int windowMs, bool abortable = true);
    // The operator's Cancel: ends a running wait with Aborted, and every
    // command after it ends Aborted without sending, until the port is opened
    // for the next session. Only the abandoning disconnects still go out.
    // Safe to call from any thread: a session runs in a worker thread of its
    // own, and Cancel is pressed in the window's.
    void Abort();
    bool Aborted() const { return AbortRequest; }

    // --- Commands. Each says how it ended.
    // Sends BlockData (or `data`, padded with zeros to 256 bytes) as block
    // `blockNo` of `command`; Ok when the register acknowledged it.
    TLinkResult WriteBlock(int command, int blockNo);
    TLinkResult WriteBlock(int command, int blockNo, QByteArrayView data);
    // Asks for block `blockNo` of `command` (the request carries BlockData);
    // on Ok the answer's data are in BlockData, and in `data` when given.
    // Data that fail `check` are read again (SuspectRereads); with
    // ConfirmReads a read is taken when two reads agree. A block that cannot
    // be read so ends Invalid: its data are never taken unchecked.
    TLinkResult ReadBlock(int command, int blockNo, const TBlockCheck &check = {});
    TLinkResult ReadBlock(int command, int blockNo, QByteArray &data,
                          const TBlockCheck &check = {});
    // The speed search tries FirstTryBaud first when it is a speed index
    // (the speed at which this register answered last time), then the usual
    // order; AnsweredBaud is the index of the speed the register answered at
    // (-1 before an answer).
    TLinkResult Handshake(int id, bool programMode);
    int FirstTryBaud = -1;
    int AnsweredBaud = -1;
    // The line speed the last handshake was acknowledged at; 0 when it was
    // not (or none ran since the port opened). A Connect that fails with this
    // set got the handshake through and nothing at the session speed after it.
    int HandshakeAnsweredAt() const { return HandshakeBaud; }
    TLinkResult ReadIdentity();
    TLinkResult Connect(int id, bool programMode);
    // Up to three sends; the register need not acknowledge, so only a closed
    // port (or, for an ordinary disconnect, a Cancel) makes it fail.
    TLinkResult Disconnect(int id, bool abandon);
    // page 0..65535, area 0 = ROM, 1 = RAM.
    TLinkResult ReadMemoryPage(int page, int area);
    TLinkResult ProgramStart(int value);
    TLinkResult ProgramEnd(int value);
    TLinkResult WakeUp();
    TLinkResult WakeUpTwice();
    // Lets `seconds` pass with the event loop running; Aborted on Cancel.
    TLinkResult Delay(int seconds);

    TComm *Comm() const { return Port; }
    // The frames sent since the component was made (diagnostics, benchmarks).
    int FramesSent() const { return SentFrames; }
    const TLinkCounts &Counts() const { return WaitCounts; }

    // How long, after a repeated write was answered, the engine waits for
    // each answer still on its way: what the register takes to answer (the
    // timing's turnaround, or the longest answer seen since the port was
    // opened when that was longer) plus the answer byte's wire time at the
    // current speed.
    int SettleWindow() const;
    // The wire time of one answer byte at `baud` (10 bits), whole ms rounded up.
    static int AnswerWireMs(int baud);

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
    // Drops what the port received and did not deliver (the trace keeps it).
    void DropPendingInput();
    TLinkResult TransportWrite();
    TLinkResult TransportRead();
    // TransportRead in up to ReadRounds rounds.
    TLinkResult TransportReadRounds();
    // Reads Outgoing's block until its data pass `check` and, with
    // ConfirmReads, two reads agree.
    TLinkResult TakeCheckedRead(const TBlockCheck &check);
    // Sends `burst` once at the wake-up speed; false on Cancel or a closed port.
    TLinkResult SendWakeUpBurst();
    // After a write that had to be sent again, each extra copy may still be
    // answered: wait for those answers (each within SettleWindow() of the one
    // before) and drop them, so that no late answer is taken for the next
    // frame's.
    void SettleAfterRepeats(int pendingAnswers);
    void SetPortSpeed(int baud);
    void RestoreSessionSpeed();
    void BuildSessionBlock(int blockNo, int id);

    TComm *Port = nullptr;
    TLinkTrace TraceLog;
    std::shared_ptr<void> OpenHold;

    // Children, so that they move with the engine into a session's worker
    // thread and back.
    QTimer ReplyTimer{this};
    QEventLoop Loop{this};

    // The operator's Cancel, set from any thread.
    std::atomic<bool> AbortRequest = false;
    // Internal state, the engine's thread only.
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
    TLinkCounts WaitCounts;
    int LongestAnswerMs = 0;  // since the port was opened
    int HandshakeBaud = 0;
};
