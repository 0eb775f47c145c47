#include "linkengine.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>

#include "link/blocklayouts.h"
#include "link/comm.h"
#include "link/devicecomm.h"
#include "text/byteview.h"
#include "text/helpers.h"

const char *ReplyKindName(TReplyKind r) {
    switch (r) {
        case TReplyKind::Ack:
            return "ack";
        case TReplyKind::Frame:
            return "frame";
        case TReplyKind::Busy:
            return "busy";
        case TReplyKind::Nak:
            return "nak";
        case TReplyKind::Timeout:
            return "timeout";
        case TReplyKind::Aborted:
            return "aborted";
        case TReplyKind::PortClosed:
            return "port closed";
    }
    return "?";
}

const char *LinkResultName(TLinkResult r) {
    switch (r) {
        case TLinkResult::Ok:
            return "ok";
        case TLinkResult::Refused:
            return "refused";
        case TLinkResult::Busy:
            return "busy";
        case TLinkResult::Timeout:
            return "timeout";
        case TLinkResult::Aborted:
            return "aborted";
        case TLinkResult::PortClosed:
            return "port closed";
        case TLinkResult::Invalid:
            return "invalid";
        case TLinkResult::Failed:
            return "failed";
    }
    return "?";
}

TLinkEngine::TLinkEngine(QObject *parent) : TLinkEngine(new TDeviceComm, parent) {}

TLinkEngine::TLinkEngine(TComm *comm, QObject *parent) : QObject(parent), Port(comm) {
    if (!Port->parent()) Port->setParent(this);
    Init();
}

TLinkEngine::~TLinkEngine() {
    TraceLog.Close();
    if (Port && Port->parent() == this) Port->Close();
}

void TLinkEngine::Init() {
    Clock = [] { return QDateTime::currentDateTime(); };
    ReplyTimer.setSingleShot(true);
    ReplyTimer.setTimerType(Qt::PreciseTimer);
    connect(&ReplyTimer, &QTimer::timeout, this, &TLinkEngine::TimerFired);
    connect(Port, &TComm::OnReceiveData, this, &TLinkEngine::ReceiveData);
    connect(Port, &TComm::OnSendDataEmpty, this, &TLinkEngine::SendDataEmpty);
    Port->SetBaudRate(BaudTable[BaudRate]);
}

// ---------------------------------------------------------------- port

void TLinkEngine::SetTiming(const TLinkTiming &timing) {
    Timing = timing;
    RetryInterval = timing.BlockReply;
}

bool TLinkEngine::isActive() const {
    return Port->IsOpen();
}

bool TLinkEngine::OpenDevice(const QString &device) {
    if (isActive()) ClosePort();
    Port->SetBaudRate(BaudTable[std::clamp(BaudRate, 0, 4)]);
    if (device.isEmpty() || !Port->Open(device)) {
        TraceLog.Note(Port->BaudRate(), -1, -1, "open " + device + " failed");
        return false;
    }
    SendFinished = true;
    AbortRequest = false;  // a new session
    LongestAnswerMs = 0;   // perhaps another register
    TraceLog.Note(Port->BaudRate(), -1, -1, "open " + device);
    return true;
}

void TLinkEngine::ClosePort() {
    Port->Close();
    SendFinished = true;
    if (TraceLog.IsOn()) TraceLog.Note(Port->BaudRate(), -1, -1, "close");
    TraceLog.Close();
    OpenHold.reset();
}

void TLinkEngine::SetBaudIndex(int index) {
    BaudRate = std::clamp(index, 0, 4);
    SetPortSpeed(BaudTable[BaudRate]);
}

void TLinkEngine::SetPortSpeed(int baud) {
    if (Port->BaudRate() == baud) return;
    Port->SetBaudRate(baud);
    TraceLog.Note(baud, -1, -1, QStringLiteral("speed %1").arg(baud));
}

void TLinkEngine::RestoreSessionSpeed() {
    SetPortSpeed(BaudTable[std::clamp(BaudRate, 0, 4)]);
}

// ---------------------------------------------------------------- engine

void TLinkEngine::Wake() {
    if (Loop.isRunning()) Loop.quit();
}

void TLinkEngine::RunUntil(const std::function<bool()> &done) {
    while (!done()) {
        Port->Poll();
        if (done()) break;
        if (Loop.isRunning()) {
            // Only when a wait was started from inside another wait's events.
            QEventLoop inner;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, &inner, &QEventLoop::quit);
            tick.start(1);
            inner.exec();
        } else {
            Loop.exec();
        }
    }
}

bool TLinkEngine::SendRaw(const uint8_t *bytes, int n) {
    SendFinished = false;
    if (!Port->Write(bytes, n)) {
        // Nothing will ever report this send as finished.
        SendFinished = true;
        return false;
    }
    return true;
}

void TLinkEngine::DropPendingInput() {
    const QByteArray stale = Port->Purge();
    if (TraceLog.IsOn() && !stale.isEmpty())
        TraceLog.Bytes("RX", Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(), "dropped",
                       reinterpret_cast<const uint8_t *>(stale.constData()), int(stale.size()));
}

bool TLinkEngine::SendFrame() {
    // What arrived before this frame answers an earlier one.
    DropPendingInput();
    EncodeFrame(Outgoing, FrameBuf);
    ++SentFrames;
    if (TraceLog.IsOn())
        TraceLog.Bytes("TX", Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(), "frame",
                       FrameBuf.Bytes.data(), frame::Size);
    return SendRaw(FrameBuf.Bytes.data(), frame::Size);
}

void TLinkEngine::Abort() {
    AbortRequest = true;
    Wake();
}

void TLinkEngine::SendDataEmpty() {
    SendFinished = true;
    Wake();
}

void TLinkEngine::TimerFired() {
    Port->Poll();  // bytes that arrived but were not announced yet
    // A reply that was complete before the timer's turn came (a busy machine
    // runs both in one go) answered within the window.
    if (RxState != TRxState::Complete) TimerExpired = true;
    Wake();
}

void TLinkEngine::ReceiveData(const QByteArray &chunk) {
    if (TraceLog.IsOn())
        TraceLog.Bytes("RX", Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(), "bytes",
                       reinterpret_cast<const uint8_t *>(chunk.constData()), int(chunk.size()));
    if (RxState == TRxState::Complete) return;
    RxState = TRxState::Receiving;
    const auto *p = reinterpret_cast<const uint8_t *>(chunk.constData());
    const int n = int(chunk.size());
    if (RxMode == TRxMode::Answer) {
        for (int i = 0; i < n; ++i) {
            const uint8_t b = p[i];
            if (b == answer::Ack || b == answer::Busy || b == answer::Nak) {
                LastAnswer = b;
                RxState = TRxState::Complete;
                Wake();
                return;  // the rest of the chunk is dropped
            }
        }
        return;
    }
    uint8_t *buf = FrameBuf.Bytes.data();
    for (int i = 0; i < n; ++i) {
        const uint8_t b = p[i];
        const bool accepted = (RxPos == 0 && b == frame::StartByte) ||
                              (RxPos >= 1 && RxPos <= 3 && b == ExpectedHeader[RxPos]) ||
                              (RxPos >= 4 && RxPos <= 299 && b >= 0x80) ||
                              (RxPos == frame::End && b == frame::EndByte);
        if (accepted) {
            buf[RxPos] = b;
            if (RxPos == frame::End) {
                RxPos = 0;
                RxState = TRxState::Complete;
                Wake();
                return;  // bytes after the frame are dropped
            }
            ++RxPos;
        } else if (b == frame::StartByte) {
            buf[0] = b;  // a new frame may start here
            RxPos = 1;
        } else {
            RxPos = 0;
        }
    }
}

TReplyKind TLinkEngine::WaitReply(int windowMs, bool abortable) {
    LastAnswer = 0;
    RxPos = 0;
    RxState = TRxState::Nothing;
    // A closed port will not answer: waiting out the window (and every retry
    // after it) would only keep the operator waiting.
    if (!isActive()) return TReplyKind::PortClosed;

    // The reply window starts when the line has carried everything out.
    RunUntil([this, abortable] { return SendFinished || (abortable && AbortRequest); });

    TimerExpired = false;
    QElapsedTimer answerClock;
    answerClock.start();
    ReplyTimer.start(std::max(0, windowMs));
    RunUntil([this, abortable] {
        return TimerExpired || (abortable && AbortRequest) || RxState == TRxState::Complete;
    });
    ReplyTimer.stop();
    // How long the register took to answer (a frame's time includes its own
    // 301 bytes on the wire: only the one-byte answers say it).
    if (!TimerExpired && RxState == TRxState::Complete && RxMode == TRxMode::Answer) {
        const int took = int(std::min<qint64>(answerClock.elapsed(), 1 << 30));
        LongestAnswerMs = std::max(LongestAnswerMs, took);
        WaitCounts.LongestAnswerMs = std::max(WaitCounts.LongestAnswerMs, took);
    }

    TReplyKind r;
    if (abortable && AbortRequest)
        r = TReplyKind::Aborted;
    else if (TimerExpired)
        r = TReplyKind::Timeout;
    else if (LastAnswer == answer::Nak)
        r = TReplyKind::Nak;
    else if (LastAnswer == answer::Ack)
        r = TReplyKind::Ack;
    else if (LastAnswer == answer::Busy)
        r = TReplyKind::Busy;
    else
        r = TReplyKind::Frame;
    if (TraceLog.IsOn())
        TraceLog.Note(Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(),
                      QString("reply: ") + ReplyKindName(r));
    return r;
}

// Every answer counts, also the one to the last permitted send: the register
// that acknowledged a record has stored it.
TLinkResult TLinkEngine::TransportWrite() {
    const int limit = std::clamp(RetryCount, 0, 10);
    for (int n = 0;; ++n) {
        if (!isActive()) return TLinkResult::PortClosed;
        if (AbortRequest) return TLinkResult::Aborted;
        RxMode = TRxMode::Answer;
        SendFrame();
        const TReplyKind r = WaitReply(RetryInterval);
        TLinkResult result;
        if (r == TReplyKind::Busy)
            result = TLinkResult::Busy;
        else if (r == TReplyKind::Nak)
            result = TLinkResult::Refused;
        else if (r == TReplyKind::Ack)
            result = TLinkResult::Ok;
        else if (r == TReplyKind::Aborted)
            return TLinkResult::Aborted;
        else if (r == TReplyKind::PortClosed)
            return TLinkResult::PortClosed;
        else {
            ++WaitCounts.RetryTimeouts;
            if (n < limit) continue;
            result = TLinkResult::Timeout;
        }
        // n copies were sent besides the one just answered: their answers may
        // still come. (After the last timeout the command fails, and what comes
        // late meets only the abandoning disconnects.)
        if (n > 0 && r != TReplyKind::Timeout) SettleAfterRepeats(n);
        return result;
    }
}

int TLinkEngine::AnswerWireMs(int baud) {
    return baud > 0 ? (10 * 1000 + baud - 1) / baud : 0;
}

int TLinkEngine::SettleWindow() const {
    return std::max(Timing.AnswerTurnaround, LongestAnswerMs) + AnswerWireMs(Port->BaudRate());
}

void TLinkEngine::SettleAfterRepeats(int pendingAnswers) {
    // The register answers its frames one after another, each within its
    // turnaround: an answer still on its way comes within one settle window
    // of the answer before it (or of the end of the last copy, which lies
    // before that answer). A quiet window means no answer is left.
    for (int i = 0; i < pendingAnswers && isActive() && !AbortRequest; ++i) {
        RxMode = TRxMode::Answer;
        ++WaitCounts.SettleWaits;
        const TReplyKind r = WaitReply(SettleWindow());
        if (r == TReplyKind::Timeout) ++WaitCounts.SettleQuiet;
        if (r == TReplyKind::Timeout || r == TReplyKind::Aborted || r == TReplyKind::PortClosed)
            break;
        ++WaitCounts.LateAnswers;
        if (TraceLog.IsOn())
            TraceLog.Note(Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(),
                          QString("late answer dropped: ") + ReplyKindName(r));
    }
}

// A good frame answering even the last permitted send counts.
TLinkResult TLinkEngine::TransportRead() {
    const int limit = std::clamp(RetryCount, 0, 10);
    for (int n = 0;; ++n) {
        if (!isActive()) return TLinkResult::PortClosed;
        if (AbortRequest) return TLinkResult::Aborted;
        ChecksumFailure = false;
        RxMode = TRxMode::Frame;
        // An answer repeats frame bytes 1..3: command and block number, seven-bit coded.
        for (int p = 1; p <= 3; ++p) ExpectedHeader[p] = Outgoing.Bytes[p - 1] | 0x80;
        SendFrame();
        const TReplyKind r = WaitReply(RetryInterval);
        if (r == TReplyKind::Frame) {
            ChecksumFailure = !DecodeFrame(FrameBuf, Incoming);
            if (TraceLog.IsOn() && ChecksumFailure)
                TraceLog.Note(Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(),
                              "checksum failure");
            if (!ChecksumFailure) {
                std::memcpy(BlockData.data(), Incoming.Data(), block::DataSize);
                return TLinkResult::Ok;
            }
        }
        if (r == TReplyKind::Aborted) return TLinkResult::Aborted;
        if (r == TReplyKind::PortClosed) return TLinkResult::PortClosed;
        if (r == TReplyKind::Timeout) ++WaitCounts.RetryTimeouts;
        if (n >= limit) return TLinkResult::Timeout;
    }
}

// ---------------------------------------------------------------- commands

TLinkResult TLinkEngine::WriteBlock(int command, int blockNo) {
    Outgoing.SetCommand(command);
    Outgoing.SetBlockNo(blockNo);
    std::memcpy(Outgoing.Data(), BlockData.data(), block::DataSize);
    Outgoing.Seal();
    return TransportWrite();
}

TLinkResult TLinkEngine::WriteBlock(int command, int blockNo, QByteArrayView data) {
    BlockData.Clear();
    std::memcpy(BlockData.data(), data.data(),
                size_t(std::clamp<qsizetype>(data.size(), 0, block::DataSize)));
    return WriteBlock(command, blockNo);
}

TLinkResult TLinkEngine::TransportReadRounds() {
    const int rounds = std::clamp(ReadRounds, 1, 10);
    for (int round = 1;; ++round) {
        const TLinkResult r = TransportRead();
        if (r != TLinkResult::Timeout || round >= rounds) return r;
        ++WaitCounts.ReadsStartedAgain;
        if (TraceLog.IsOn())
            TraceLog.Note(Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(),
                          "read started again");
    }
}

// The line's byte sum lets a few changed frames through: what a check can
// tell from the data is read again, and with ConfirmReads a block is taken
// only when a second read brought the same bytes (a changed frame that passed
// is not repeated by the next read).
TLinkResult TLinkEngine::TakeCheckedRead(const TBlockCheck &check) {
    QList<QByteArray> seen;  // distinct data of the reads that passed the check
    int suspect = 0;
    for (;;) {
        if (const TLinkResult r = TransportReadRounds(); r != TLinkResult::Ok) return r;
        if (check && !check(BlockData.View())) {
            ++WaitCounts.SuspectReads;
            if (TraceLog.IsOn())
                TraceLog.Note(Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(),
                              "data cannot be right: read again");
            if (++suspect > SuspectRereads) return TLinkResult::Invalid;
            continue;
        }
        if (!ConfirmReads) return TLinkResult::Ok;
        const QByteArray data = BlockData.View().toByteArray();
        if (seen.contains(data)) return TLinkResult::Ok;
        if (!seen.isEmpty()) ++WaitCounts.UnconfirmedReads;
        seen << data;
        if (seen.size() >= ConfirmReadLimit) return TLinkResult::Invalid;
    }
}

TLinkResult TLinkEngine::ReadBlock(int command, int blockNo, const TBlockCheck &check) {
    Outgoing.SetCommand(command);
    Outgoing.SetBlockNo(blockNo);
    std::memcpy(Outgoing.Data(), BlockData.data(), block::DataSize);
    Outgoing.Seal();
    return TakeCheckedRead(check);
}

TLinkResult TLinkEngine::ReadBlock(int command, int blockNo, QByteArray &data,
                                   const TBlockCheck &check) {
    const TLinkResult r = ReadBlock(command, blockNo, check);
    if (r == TLinkResult::Ok) data = BlockData.View().toByteArray();
    return r;
}

namespace sb = sessionblock;

void TLinkEngine::BuildSessionBlock(int blockNo, int id) {
    Outgoing.Clear();
    Outgoing.SetCommand(sb::Command);
    Outgoing.SetBlockNo(blockNo);
    TByteView d(Outgoing.Data(), block::DataSize);
    unsigned v = unsigned(id);
    for (int i = 0; i < sb::TerminalIdSize; ++i, v /= 100)
        d.SetU8(sb::TerminalId + i, BcdByte(int(v % 100)));
}

TLinkResult TLinkEngine::Handshake(int id, bool programMode) {
    BuildSessionBlock(sb::HandshakeBlock, id);
    TByteView d(Outgoing.Data(), block::DataSize);
    const QDateTime now = Clock();
    d.SetU8(sb::Year, BcdByte(now.date().year()));
    d.SetU8(sb::Month, BcdByte(now.date().month()));
    d.SetU8(sb::Day, BcdByte(now.date().day()));
    d.SetU8(sb::Hour, BcdByte(now.time().hour()));
    d.SetU8(sb::Minute, BcdByte(now.time().minute()));
    d.SetU8(sb::Second, BcdByte(now.time().second()));
    d.SetU8(sb::Speed, uint8_t(std::clamp(BaudRate, 0, 4)));
    d.SetU8(sb::Ordinary, programMode ? 0 : 1);
    d.SetU8(sb::Marker, sb::MarkerByte);
    Outgoing.Seal();

    // Speed search: the remembered speed when there is one, then 9600, 9600,
    // 19200, 38400, 57600, 115200, 9600, ... (21 tries of the usual order, so
    // a register whose speed changed is found as it always was).
    AnsweredBaud = -1;
    HandshakeBaud = 0;
    const bool remembered = FirstTryBaud >= 0 && FirstTryBaud < int(BaudTable.size());
    for (int k = remembered ? -1 : 0;; ++k) {
        if (!isActive()) return TLinkResult::PortClosed;
        if (AbortRequest) return TLinkResult::Aborted;
        const int index = k < 0 ? FirstTryBaud : k == 0 ? 0 : (k - 1) % 5;
        SetPortSpeed(BaudTable[size_t(index)]);
        RxMode = TRxMode::Answer;
        SendFrame();
        const TReplyKind r = WaitReply(Timing.HandshakeReply);
        if (r == TReplyKind::Aborted) return TLinkResult::Aborted;
        if (r == TReplyKind::PortClosed) return TLinkResult::PortClosed;
        if (k >= 20) return TLinkResult::Timeout;
        if (r == TReplyKind::Ack) {
            AnsweredBaud = index;
            HandshakeBaud = Port->BaudRate();
            RestoreSessionSpeed();
            return TLinkResult::Ok;
        }
    }
}

TLinkResult TLinkEngine::ReadIdentity() {
    return ReadMemoryPage(0, 1);
}

TLinkResult TLinkEngine::Connect(int id, bool programMode) {
    const TLinkResult r = Handshake(id, programMode);
    return r == TLinkResult::Ok ? ReadIdentity() : r;
}

TLinkResult TLinkEngine::Disconnect(int id, bool abandon) {
    BuildSessionBlock(sb::DisconnectBlock, id);
    TByteView(Outgoing.Data(), block::DataSize).SetU8(sb::Abandon, abandon ? 1 : 0);
    Outgoing.Seal();
    // After a Cancel only the abandoning disconnect still goes out, heard out
    // to its end.
    if (AbortRequest && !abandon) return TLinkResult::Aborted;
    for (int i = 0; i < 3; ++i) {
        if (!isActive()) return TLinkResult::PortClosed;
        RxMode = TRxMode::Answer;
        SendFrame();
        const TReplyKind r = WaitReply(Timing.DisconnectReply, !abandon);
        if (r == TReplyKind::Ack) break;
        if (r == TReplyKind::Aborted) return TLinkResult::Aborted;
    }
    return AbortRequest && !abandon ? TLinkResult::Aborted : TLinkResult::Ok;
}

TLinkResult TLinkEngine::ReadMemoryPage(int page, int area) {
    BlockData.Clear();
    TByteView d(BlockData.data(), TBlockData::Size);
    d.SetU16le(sb::PageLow, uint32_t(page));
    d.SetU8(sb::Area, uint8_t(area * 16));
    return ReadBlock(sb::Command, sb::MemoryPageBlock);
}

TLinkResult TLinkEngine::ProgramStart(int value) {
    Outgoing.Clear();
    Outgoing.SetCommand(sb::ProgramCommand);
    Outgoing.SetBlockNo(sb::ProgramStartBlock);
    TByteView(Outgoing.Data(), block::DataSize).SetU16le(sb::ProgramValue, uint32_t(value));
    Outgoing.Seal();
    return TransportWrite();
}

TLinkResult TLinkEngine::ProgramEnd(int value) {
    Outgoing.Clear();
    Outgoing.SetCommand(sb::ProgramCommand);
    Outgoing.SetBlockNo(sb::ProgramEndBlock);
    TByteView(Outgoing.Data(), block::DataSize).SetU16le(sb::ProgramValue, uint32_t(value));
    Outgoing.Seal();
    return TransportWrite();
}

namespace {
constexpr int WakeUpBytes = 64;
constexpr uint8_t WakeUpByte = 0x66;
}  // namespace

// The burst at 4800 baud that wakes a register for a program download. Its end
// is awaited like a frame's; Cancel ends the wait.
TLinkResult TLinkEngine::SendWakeUpBurst() {
    if (!isActive()) return TLinkResult::PortClosed;
    if (AbortRequest) return TLinkResult::Aborted;
    uint8_t burst[WakeUpBytes];
    std::memset(burst, WakeUpByte, sizeof burst);
    if (TraceLog.IsOn()) TraceLog.Bytes("TX", WakeUpBaud, -1, -1, "wake-up", burst, WakeUpBytes);
    SendRaw(burst, WakeUpBytes);
    RunUntil([this] { return SendFinished || AbortRequest; });
    return AbortRequest ? TLinkResult::Aborted : TLinkResult::Ok;
}

TLinkResult TLinkEngine::WakeUp() {
    SetPortSpeed(WakeUpBaud);
    const TLinkResult r = SendWakeUpBurst();
    RestoreSessionSpeed();
    return r;
}

TLinkResult TLinkEngine::WakeUpTwice() {
    SetPortSpeed(WakeUpBaud);
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            if (const TLinkResult r = Delay(1); r != TLinkResult::Ok) return r;
        }
        // After a Cancel the speed stays at 4800: the session ends anyway.
        if (const TLinkResult r = SendWakeUpBurst(); r != TLinkResult::Ok) return r;
    }
    RestoreSessionSpeed();
    return TLinkResult::Ok;
}

TLinkResult TLinkEngine::Delay(int seconds) {
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(seconds) * Timing.Second;
    QTimer tick;
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    bool ticked = false;
    connect(&tick, &QTimer::timeout, this, [&] {
        ticked = true;
        Wake();
    });
    while (!AbortRequest && clock.elapsed() < total) {
        ticked = false;
        tick.start(int(total - clock.elapsed()));
        RunUntil([&] { return ticked || AbortRequest; });
    }
    tick.stop();
    return AbortRequest ? TLinkResult::Aborted : TLinkResult::Ok;
}
