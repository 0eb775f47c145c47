/*
 * Implements the register link: opening and closing the port together with its trace, the wait
 * engine, block transport with repetition, and the session commands built on top of it. Every
 * command fills Outgoing; SendFrame encodes it into FrameBuf and sends it. WaitReply then runs the
 * event loop until the port's signals, the reply timer or Abort set the flags it watches.
 * Depending on RxMode, which each caller sets before sending, ReceiveData either assembles the
 * reply into FrameBuf (overwriting the sent frame) or picks out a one-byte answer. Block contents
 * travel in BlockData in both directions.
 */
#include "marvoibus.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>

#include "link/comm.h"
#include "link/portmap.h"
#include "link/serialcomm.h"
#include "session/programstate.h"
#include "text/operator.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/helpers.h"

const char *ReplyKindName(TReplyKind r) {
    switch (r) {
        case TReplyKind::rkAck:
            return "ack";
        case TReplyKind::rkFrame:
            return "frame";
        case TReplyKind::rkBusy:
            return "busy";
        case TReplyKind::rkNak:
            return "nak";
        case TReplyKind::rkTimeout:
            return "timeout";
        case TReplyKind::rkAborted:
            return "aborted";
    }
    return "?";
}

TMarvoIBusComm::TMarvoIBusComm(QObject *parent) : TMarvoIBusComm(new TSerialComm, parent) {}

TMarvoIBusComm::TMarvoIBusComm(TComm *comm, QObject *parent) : QObject(parent), Port(comm) {
    // A port without a parent is adopted, so it is deleted with this component. A port that
    // already has a parent stays with its owner.
    if (!Port->parent()) Port->setParent(this);
    Init();
}

TMarvoIBusComm::~TMarvoIBusComm() {
    Trace.Close();
    // Only a port this component owns is closed; a borrowed port is left as its owner set it.
    if (Port && Port->parent() == this) Port->Close();
}

void TMarvoIBusComm::Init() {
    // Defaults to the PC clock. SetClock replaces it so that the handshake's date and time can be
    // fixed.
    Clock = [] { return QDateTime::currentDateTime(); };
    ReplyTimer.setSingleShot(true);
    ReplyTimer.setTimerType(Qt::PreciseTimer);
    connect(&ReplyTimer, &QTimer::timeout, this, &TMarvoIBusComm::TimerFired);
    connect(Port, &TComm::OnReceiveData, this, &TMarvoIBusComm::ReceiveData);
    connect(Port, &TComm::OnSendDataEmpty, this, &TMarvoIBusComm::SendDataEmpty);
    Port->SetBaudRate(BaudTable[BaudRate]);
}

// ---------------------------------------------------------------- port

QString TMarvoIBusComm::SettingsPath() const {
    if (!SettingsFile.isEmpty()) return SettingsFile;
    return State ? State->SettingsPath() : QString();
}

bool TMarvoIBusComm::isActive() const {
    return Port->IsOpen();
}

void TMarvoIBusComm::SetTraceFile(const QString &path) {
    TraceOverride = path;
    if (isActive()) OpenTrace();
}

void TMarvoIBusComm::OpenTrace() {
    QString path = TraceOverride;
    const QString settings = SettingsPath();
    // The override wins. [Comm] TraceFile is read only when the override is empty; with neither,
    // the path stays empty and Trace.Open turns tracing off.
    if (path.isEmpty() && !settings.isEmpty())
        path = TIniFile(settings).ReadString(appkeys::Comm, linkkeys::TraceFile, QString());
    // Reopening the same open file would append another "trace opened" line in the middle of the
    // trace, so an unchanged path keeps the file as it is.
    if (path == Trace.Path() && Trace.IsOn()) return;
    Trace.Open(path);
}

bool TMarvoIBusComm::OpenPort() {
    if (isActive()) ClosePort();
    const QString device = MapPortName(CommName, SettingsPath());
    Port->SetBaudRate(BaudTable[std::clamp(BaudRate, 0, 4)]);
    // The trace opens before the port so that a failed open gets recorded. The trace is closed
    // again right after that note.
    OpenTrace();
    if (device.isEmpty() || !Port->Open(device)) {
        ShowOpenError(device);
        Trace.Note(Port->BaudRate(), -1, -1, "open " + CommName + " (" + device + ") failed");
        Trace.Close();
        return false;
    }
    OpenError.clear();
    SendFinished = true;
    Trace.Note(Port->BaudRate(), -1, -1, "open " + CommName + " (" + device + ")");
    return true;
}

void TMarvoIBusComm::ShowOpenError(const QString &device) {
    QString text = "Error opening " + CommName + "!\r\nplease select other ports.";
    // An empty device gets the no-assignment hint instead of a system error text.
    if (device.isEmpty()) {
        text += "\r\nNo device is assigned to " + CommName + ".";
    } else {
        const QString reason = Port->ErrorText();
        text += "\r\n" + device + ": " + (reason.isEmpty() ? QString("cannot be opened") : reason);
        switch (Port->LastOpenFailure()) {
            case TOpenFailure::PermissionDenied:
                text +=
                    "\r\nYour user may not use this port. Add the user to the group "
                    "\"dialout\" (sudo usermod -aG dialout $USER), then log out and in "
                    "again.";
                break;
            case TOpenFailure::Busy:
                text += "\r\nAnother program holds this port. Close that program and try again.";
                break;
            case TOpenFailure::NotFound:
                text +=
                    "\r\nThere is no such device. Check the cable, or assign the right device "
                    "to this COM number under Communication > Setting.";
                break;
            default:
                break;
        }
    }
    OpenError = text;
    if (Operator) Operator->Error(text);
}

void TMarvoIBusComm::ClosePort() {
    Port->Close();
    SendFinished = true;
    if (Trace.IsOn()) Trace.Note(Port->BaudRate(), -1, -1, "close");
    Trace.Close();
}

void TMarvoIBusComm::SetBaudIndex(int index) {
    // Out-of-range indexes are clamped: 7 becomes 4 (115200), and -1 becomes 0 (9600).
    BaudRate = std::clamp(index, 0, 4);
    SetPortSpeed(BaudTable[BaudRate]);
}

void TMarvoIBusComm::SetPortSpeed(int baud) {
    if (Port->BaudRate() == baud) return;
    Port->SetBaudRate(baud);
    Trace.Note(baud, -1, -1, QStringLiteral("speed %1").arg(baud));
}

// ---------------------------------------------------------------- engine

void TMarvoIBusComm::Wake() {
    // Wakes a running wait so that RunUntil checks its condition again. Callers set the flag that
    // condition reads before calling this.
    if (Loop.isRunning()) Loop.quit();
}

void TMarvoIBusComm::RunUntil(const std::function<bool()> &done) {
    while (!done()) {
        // Poll lets the port hand over bytes not yet announced, which may already satisfy done.
        // That is why done is checked again before blocking.
        Port->Poll();
        if (done()) break;
        if (Loop.isRunning()) {
            // Only when a wait was started from inside another wait's events.
            QEventLoop inner;
            // Wake quits only Loop, not this inner loop, so a 1 ms tick ends the inner loop
            // regularly to check done again.
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, &inner, &QEventLoop::quit);
            tick.start(1);
            inner.exec();
        } else {
            Loop.exec();
        }
    }
}

bool TMarvoIBusComm::SendRaw(const uint8_t *bytes, int n) {
    // Cleared before writing so that WaitReply waits until the port reports the line empty.
    SendFinished = false;
    if (!Port->Write(bytes, n)) {
        // Nothing will ever report this send as finished.
        SendFinished = true;
        return false;
    }
    return true;
}

bool TMarvoIBusComm::SendFrame() {
    EncodeFrame(Outgoing, FrameBuf);
    ++SentFrames;
    if (Trace.IsOn())
        Trace.Bytes("TX", Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(), "frame",
                    FrameBuf.Bytes.data(), frame::Size);
    return SendRaw(FrameBuf.Bytes.data(), frame::Size);
}

void TMarvoIBusComm::Abort() {
    AbortRequest = true;
    Wake();
}

void TMarvoIBusComm::SendDataEmpty() {
    SendFinished = true;
    Wake();
}

void TMarvoIBusComm::TimerFired() {
    Port->Poll();  // bytes that arrived but were not announced yet
    // A reply that was complete before the timer's turn came (a busy machine
    // runs both in one go) answered within the window.
    if (RxState != TRxState::Complete) TimerExpired = true;
    Wake();
}

void TMarvoIBusComm::ReceiveData(const QByteArray &chunk) {
    if (Trace.IsOn())
        Trace.Bytes("RX", Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(), "bytes",
                    reinterpret_cast<const uint8_t *>(chunk.constData()), int(chunk.size()));
    // Once a reply is complete, further bytes are still traced but otherwise ignored until the
    // next WaitReply resets the state.
    if (RxState == TRxState::Complete) return;
    RxState = TRxState::Receiving;
    const auto *p = reinterpret_cast<const uint8_t *>(chunk.constData());
    const int n = int(chunk.size());
    if (RxMode == TRxMode::Answer) {
        // Any other byte before an answer byte is skipped; only the first Ack, Busy or Nak counts.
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
        // Position 0 needs the start byte; positions 1..3 need the command and block echo prepared
        // by TransportRead; the data positions need a byte with the top bit set; and frame::End
        // needs the end byte.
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
            // Any other byte drops what was gathered so far, so a frame needs all its bytes in
            // order with no stray byte in between.
            RxPos = 0;
        }
    }
}

TReplyKind TMarvoIBusComm::WaitReply(int windowMs) {
    // Each wait starts clean: an abort, last answer or assembly position left by an earlier
    // command does not carry over.
    AbortRequest = false;
    LastAnswer = 0;
    RxPos = 0;
    RxState = TRxState::Nothing;
    // A closed port will not answer: waiting out the window (and every retry
    // after it) would only keep the operator waiting.
    if (!isActive()) return TReplyKind::rkTimeout;

    // The reply window starts when the line has carried everything out.
    RunUntil([this] { return SendFinished || AbortRequest; });

    TimerExpired = false;
    // A negative window becomes 0, so the timer fires on the next turn of the event loop.
    ReplyTimer.start(std::max(0, windowMs));
    RunUntil([this] { return TimerExpired || AbortRequest || RxState == TRxState::Complete; });
    ReplyTimer.stop();

    TReplyKind r;
    // An abort outranks a timeout, and a timeout outranks any answer. With neither, LastAnswer
    // names the one-byte answer; a value of 0 means a frame was completed in Frame mode.
    if (AbortRequest)
        r = TReplyKind::rkAborted;
    else if (TimerExpired)
        r = TReplyKind::rkTimeout;
    else if (LastAnswer == answer::Nak)
        r = TReplyKind::rkNak;
    else if (LastAnswer == answer::Ack)
        r = TReplyKind::rkAck;
    else if (LastAnswer == answer::Busy)
        r = TReplyKind::rkBusy;
    else
        r = TReplyKind::rkFrame;
    if (Trace.IsOn())
        Trace.Note(Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(),
                   QString("reply: ") + ReplyKindName(r));
    return r;
}

bool TMarvoIBusComm::TransportWrite() {
    // With RetryCount 6, sends n = 0..6 are allowed, seven in all. Values above 10 are cut to 10,
    // and negative values to 0, which leaves a single send.
    const int limit = std::clamp(RetryCount, 0, 10);
    ReportBlocked = false;
    for (int n = 0;; ++n) {
        RxMode = TRxMode::Answer;
        SendFrame();
        const TReplyKind r = WaitReply(RetryInterval);
        // Busy and NAK end the write at once, on any attempt, with the matching flag set for the
        // caller.
        if (r == TReplyKind::rkBusy) {
            ReportBlocked = true;
            // AbortRequest is set on every failure, so AbortRequested reports the failure after
            // the command returns, until the next wait resets it.
            AbortRequest = true;
            return false;
        }
        if (r == TReplyKind::rkNak) {
            RecordRefused = true;
            AbortRequest = true;
            return false;
        }
        // The answer to the last permitted send counts only as busy or NAK.
        if (AbortRequest || n >= limit) {
            AbortRequest = true;
            return false;
        }
        if (r == TReplyKind::rkAck) return true;
    }
}

bool TMarvoIBusComm::TransportRead() {
    const int limit = std::clamp(RetryCount, 0, 10);
    for (int n = 0;; ++n) {
        ChecksumFailure = false;
        RxMode = TRxMode::Frame;
        // An answer repeats frame bytes 1..3: command and block number, seven-bit coded.
        for (int p = 1; p <= 3; ++p) ExpectedHeader[p] = Outgoing.Bytes[p - 1] | 0x80;
        SendFrame();
        const TReplyKind r = WaitReply(RetryInterval);
        if (r == TReplyKind::rkFrame) {
            // A frame that fails DecodeFrame is treated like no reply and is repeated while
            // attempts remain.
            ChecksumFailure = !DecodeFrame(FrameBuf, Incoming);
            if (Trace.IsOn() && ChecksumFailure)
                Trace.Note(Port->BaudRate(), Outgoing.Command(), Outgoing.BlockNo(),
                           "checksum failure");
            if (!ChecksumFailure) {
                // The reply's data replaces BlockData, including the request parameters that were
                // sent in it.
                std::memcpy(BlockData.data(), Incoming.Data(), block::DataSize);
                return true;
            }
        }
        // Unlike a write, a read accepts a good frame even on the last permitted send.
        if (AbortRequest || n >= limit) {
            AbortRequest = true;
            return false;
        }
    }
}

// ---------------------------------------------------------------- commands

bool TMarvoIBusComm::WriteBlock(int command, int blockNo) {
    Outgoing.SetCommand(command);
    Outgoing.SetBlockNo(blockNo);
    // The data part of every block write and read comes from BlockData, so callers fill it before
    // calling.
    std::memcpy(Outgoing.Data(), BlockData.data(), block::DataSize);
    Outgoing.Seal();
    return TransportWrite();
}

bool TMarvoIBusComm::ReadBlock(int command, int blockNo) {
    Outgoing.SetCommand(command);
    Outgoing.SetBlockNo(blockNo);
    std::memcpy(Outgoing.Data(), BlockData.data(), block::DataSize);
    Outgoing.Seal();
    return TransportRead();
}

namespace session {
constexpr int Command = 14;
constexpr int HandshakeBlock = 1;
constexpr int DisconnectBlock = 2;
constexpr int MemoryPageBlock = 16;
// Data offsets of the handshake and disconnect blocks.
constexpr int TerminalId = 0;  // 4 bytes: eight BCD digits, lowest pair first
constexpr int Year = 4, Month = 5, Day = 6, Hour = 7, Minute = 8, Second = 9;
constexpr int Speed = 10;     // speed index for the rest of the session
constexpr int Ordinary = 11;  // 1 ordinary session, 0 program download
constexpr int Marker = 12;    // always 0x37
constexpr uint8_t MarkerByte = 0x37;
constexpr int Abandon = 4;  // disconnect: 1 when the session is abandoned
// Memory page request.
constexpr int PageLow = 0, PageHigh = 1, Area = 2;
constexpr int Program = 15;
constexpr int ProgramStartBlock = 0, ProgramEndBlock = 1;
constexpr int ProgramValue = 0;  // 2 bytes, little-endian
}  // namespace session

void TMarvoIBusComm::BuildSessionBlock(int blockNo, int id) {
    Outgoing.Clear();
    Outgoing.SetCommand(session::Command);
    Outgoing.SetBlockNo(blockNo);
    uint8_t *d = Outgoing.Data() + session::TerminalId;
    // Two decimal digits go into each byte, lowest pair first: id 12345678 gives 78, 56, 34, 12.
    // Digits beyond the eighth are dropped.
    unsigned v = unsigned(id);
    for (int i = 0; i < 4; ++i, v /= 100) d[i] = BcdByte(int(v % 100));
}

bool TMarvoIBusComm::Handshake(int id, bool programMode) {
    BuildSessionBlock(session::HandshakeBlock, id);
    uint8_t *d = Outgoing.Data();
    const QDateTime now = Clock();
    d[session::Year] = BcdByte(now.date().year());
    d[session::Month] = BcdByte(now.date().month());
    d[session::Day] = BcdByte(now.date().day());
    d[session::Hour] = BcdByte(now.time().hour());
    d[session::Minute] = BcdByte(now.time().minute());
    d[session::Second] = BcdByte(now.time().second());
    d[session::Speed] = uint8_t(std::clamp(BaudRate, 0, 4));
    d[session::Ordinary] = programMode ? 0 : 1;
    d[session::Marker] = session::MarkerByte;
    Outgoing.Seal();

    // Speed search: 9600, 9600, 19200, 38400, 57600, 115200, 9600, ...
    for (int k = 0;; ++k) {
        // k = 0 and k = 1 both use 9600; k = 2..5 run from 19200 to 115200; k = 6 wraps back to
        // 9600.
        SetPortSpeed(BaudTable[k == 0 ? 0 : (k - 1) % 5]);
        RxMode = TRxMode::Answer;
        SendFrame();
        const TReplyKind r = WaitReply(HandshakeInterval);
        // The limit is tested before the reply is looked at, so the reply to the send with k = 20
        // is not used. The same holds for any send during which Abort was requested.
        if (AbortRequest || k >= 20) {
            AbortRequest = true;
            return false;
        }
        if (r == TReplyKind::rkAck) {
            // After an acknowledgment, the line returns to the session speed index that was
            // written into the block.
            SetPortSpeed(BaudTable[std::clamp(BaudRate, 0, 4)]);
            return true;
        }
    }
}

bool TMarvoIBusComm::ReadIdentity() {
    return ReadMemoryPage(0, 1);
}

bool TMarvoIBusComm::Connect(int id, bool programMode) {
    return Handshake(id, programMode) && ReadIdentity();
}

bool TMarvoIBusComm::Disconnect(int id, bool abandon) {
    BuildSessionBlock(session::DisconnectBlock, id);
    Outgoing.Data()[session::Abandon] = abandon ? 1 : 0;
    Outgoing.Seal();
    // Sends at most three times and stops at the first Ack. The result is true whatever the
    // register answers.
    for (int i = 0; i < 3; ++i) {
        RxMode = TRxMode::Answer;
        SendFrame();
        if (WaitReply(DisconnectInterval) == TReplyKind::rkAck) break;
    }
    return true;
}

bool TMarvoIBusComm::ReadMemoryPage(int page, int area) {
    BlockData.Clear();
    BlockData[session::PageLow] = uint8_t(page);
    BlockData[session::PageHigh] = uint8_t(page >> 8);
    // Area 0 sends 0x00 and area 1 sends 0x10. Page 300 splits into 0x2C (low byte) and 0x01 (high
    // byte).
    BlockData[session::Area] = uint8_t(area * 16);
    return ReadBlock(session::Command, session::MemoryPageBlock);
}

bool TMarvoIBusComm::ProgramStart(int value) {
    Outgoing.Clear();
    Outgoing.SetCommand(session::Program);
    Outgoing.SetBlockNo(session::ProgramStartBlock);
    // Sent little-endian: 0x1234 goes out as 0x34, then 0x12.
    Outgoing.Data()[session::ProgramValue] = uint8_t(value);
    Outgoing.Data()[session::ProgramValue + 1] = uint8_t(value >> 8);
    Outgoing.Seal();
    return TransportWrite();
}

bool TMarvoIBusComm::ProgramEnd(int value) {
    Outgoing.Clear();
    Outgoing.SetCommand(session::Program);
    Outgoing.SetBlockNo(session::ProgramEndBlock);
    Outgoing.Data()[session::ProgramValue] = uint8_t(value);
    Outgoing.Data()[session::ProgramValue + 1] = uint8_t(value >> 8);
    Outgoing.Seal();
    return TransportWrite();
}

namespace {
constexpr int WakeUpBytes = 64;
constexpr uint8_t WakeUpByte = 0x66;
}  // namespace

bool TMarvoIBusComm::WakeUp() {
    AbortRequest = false;
    SetPortSpeed(WakeUpBaud);
    // The burst is sent at 4800 baud and no reply is awaited; only the end of sending is waited
    // for.
    uint8_t burst[WakeUpBytes];
    std::memset(burst, WakeUpByte, sizeof burst);
    if (Trace.IsOn()) Trace.Bytes("TX", WakeUpBaud, -1, -1, "wake-up", burst, WakeUpBytes);
    SendRaw(burst, WakeUpBytes);
    RunUntil([this] { return SendFinished || AbortRequest; });
    SetPortSpeed(BaudTable[std::clamp(BaudRate, 0, 4)]);
    return !AbortRequest;
}

bool TMarvoIBusComm::WakeUpTwice() {
    AbortRequest = false;
    SetPortSpeed(WakeUpBaud);
    uint8_t burst[WakeUpBytes];
    std::memset(burst, WakeUpByte, sizeof burst);
    for (int i = 0; i < 2; ++i) {
        // The pause between the two bursts is one second. An abort during the pause ends the
        // command without a second burst.
        if (i == 1 && !Delay(1)) return false;
        if (Trace.IsOn()) Trace.Bytes("TX", WakeUpBaud, -1, -1, "wake-up", burst, WakeUpBytes);
        SendRaw(burst, WakeUpBytes);
        RunUntil([this] { return SendFinished || AbortRequest; });
        if (AbortRequest) return false;  // the speed stays at 4800
    }
    SetPortSpeed(BaudTable[std::clamp(BaudRate, 0, 4)]);
    return true;
}

bool TMarvoIBusComm::Delay(int seconds) {
    QElapsedTimer clock;
    clock.start();
    // Zero or negative seconds skip the loop and return at once. An abort requested beforehand
    // also returns false without waiting, because AbortRequest is not reset here.
    const qint64 total = qint64(seconds) * 1000;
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
        // Re-armed with the time still left, so the wait ends by the elapsed clock even if the
        // timer fires early.
        tick.start(int(total - clock.elapsed()));
        RunUntil([&] { return ticked || AbortRequest; });
    }
    tick.stop();
    return !AbortRequest;
}
