/*
 * Core of the simulated register. Receive assembles frames from line bytes, tracking the speed
 * each byte came at. FrameComplete logs each frame and drops those heard at the wrong speed or
 * with a bad checksum. It then answers through, in order, silence, an armed fault, or the
 * command's handler. Emit queues the encoded reply at the current listening speed, and only after
 * that applies any new speed the reply asks for. All state sits under one recursive mutex: the
 * status page, the block store keyed by command and block number, the ROM and RAM images, the
 * speeds, faults and log. Save and Load keep this state in a JSON memory file.
 */
#include "simregister.h"

#include "simparams.h"
#include "simtables.h"
#include "text/savefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

#include "link/linkengine.h"
#include "model/model.h"
#include "text/helpers.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int PageSize = 256;
constexpr int DefaultImageSize = 64 * 1024;
constexpr uint8_t WakeUpSignal = 0x66;  // the byte of a wake-up burst

// What the session command's data bytes mean.
namespace req {
constexpr int SessionCommand = 14;
constexpr int Handshake = 1, Disconnect = 2, MemoryPage = 16;
constexpr int SpeedIndex = 10;                      // handshake: speed for the rest of the session
constexpr int Ordinary = 11;                        // handshake: 0 for a program download
constexpr int Abandon = 4;                          // disconnect
constexpr int PageLow = 0, PageHigh = 1, Area = 2;  // memory page: 0x10 = RAM
constexpr int StatusCommand = 0;
constexpr int ProgramCommand = 15;
constexpr int ProgramStart = 0, ProgramEnd = 1;
}  // namespace req

// Cuts or zero-fills the data to exactly one 256-byte page. For example, 10 bytes gain 246 zeros,
// and 300 bytes keep their first 256.
QByteArray Padded(const QByteArray &data) {
    QByteArray out = data.left(PageSize);
    out.append(QByteArray(PageSize - out.size(), '\0'));
    return out;
}

// ROM: a fixed pattern, so that a dump shows where each page came from.
QByteArray DefaultRom() {
    QByteArray rom(DefaultImageSize, '\0');
    // Byte i holds the low byte of (i >> 8) ^ (i * 7). For i = 258 that is 0x01 ^ 0x70E = 0x70F,
    // stored as 0x0F.
    for (int i = 0; i < rom.size(); ++i) rom[i] = char((i >> 8) ^ (i * 7));
    return rom;
}

// RAM: zeros, with the register's identity on page 0.
QByteArray DefaultRam() {
    QByteArray ram(DefaultImageSize, '\0');
    const QByteArray id = "VELTRANO ECR SIMULATOR";
    std::memcpy(ram.data(), id.constData(), size_t(id.size()));
    return ram;
}

QString TrimmedHex(const QByteArray &data) {
    qsizetype n = data.size();
    while (n > 0 && data[n - 1] == '\0') --n;
    if (n == 0) return QStringLiteral("(zeros)");
    return QString::fromLatin1(data.left(n).toHex(' '));
}

}  // namespace

TSimReply TSimReply::WithData(const uint8_t *data) {
    TSimReply r;
    r.What = Frame;
    // Copies as many bytes as Data holds. The QByteArray overload pads its input to a full page
    // before calling this one.
    std::memcpy(r.Data.data(), data, r.Data.size());
    return r;
}

TSimReply TSimReply::WithData(const QByteArray &data) {
    const QByteArray d = Padded(data);
    return WithData(reinterpret_cast<const uint8_t *>(d.constData()));
}

QString TSimLogEntry::Text() const {
    QString head = QStringLiteral("%1 ms  %2 baud  ").arg(AtMs, 8).arg(Baud, 6);
    if (!SpeedOk) return head + QStringLiteral("frame at another speed, not understood");
    if (!ChecksumOk)
        return head +
               Fill(QStringLiteral("cmd %1 blk %2 bad checksum -> %3"), Command, BlockNo, Reply);
    return head + Fill(QStringLiteral("cmd %1 blk %2 data %3 -> %4"), Command, BlockNo,
                       TrimmedHex(Data), Reply);
}

bool TSimFault::ParseList(const QString &text, Kind what, QList<TSimFault> &out, QString *error) {
    // Accepts items such as "5", "*:3" or "99:0-7x2": a command or "*", then an optional block or
    // block range, then an optional count.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\*|\d{1,3})(?::(\d{1,5})(?:-(\d{1,5}))?)?(?:x(\d{1,6}))?\s*$)"));
    QList<TSimFault> parsed;
    for (const QString &item : text.split(',', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = re.match(item);
        if (!m.hasMatch()) {
            if (error)
                *error = "cannot read \"" + item.trimmed() + "\" (CMD[:BLOCK[-BLOCK]][xTIMES])";
            return false;
        }
        TSimFault f;
        f.What = what;
        // "*" becomes -1, which FaultStrikes treats as matching any command.
        f.Command = m.captured(1) == "*" ? -1 : m.captured(1).toInt();
        // An item without a block part keeps the block range that TSimFault starts with.
        if (m.hasCaptured(2)) {
            f.FromBlock = m.captured(2).toInt();
            f.ToBlock = m.hasCaptured(3) ? m.captured(3).toInt() : f.FromBlock;
        }
        if (m.hasCaptured(4)) f.Times = m.captured(4).toInt();
        // The pattern lets through values such as "300" or "5:7-3", so the ranges are checked
        // here.
        if (f.Command > 255 || f.FromBlock > 0xFFFF || f.ToBlock > 0xFFFF ||
            f.ToBlock < f.FromBlock) {
            if (error) *error = "out of range: \"" + item.trimmed() + "\"";
            return false;
        }
        parsed.append(f);
    }
    // Items are added only once the whole list has parsed, so one bad item leaves `out` unchanged.
    out += parsed;
    return true;
}

// ---------------------------------------------------------------- set-up

TSimRegister::TSimRegister() {
    StartMs = QDateTime::currentMSecsSinceEpoch();
    StatusBytes = QByteArray(PageSize, '\0');
    StatusBytes[simstatus::PriceDecimals] = 2;
    SetModel(0);
    RomImage = DefaultRom();
    RamImage = DefaultRam();
    // Installers that run afterwards replace the handler of any command they share with these.
    Handlers[req::SessionCommand] = [](TSimRegister &r, const TSimRequest &q) {
        return r.Session(q);
    };
    Handlers[req::ProgramCommand] = [](TSimRegister &r, const TSimRequest &q) {
        return r.Program(q);
    };
    Handlers[req::StatusCommand] = [](TSimRegister &r, const TSimRequest &) {
        return TSimReply::WithData(r.Status());
    };
    InstallItemTables(*this);
    InstallParameterImage(*this);
}

void TSimRegister::SetBaseBaud(int baud) {
    Lock l(Mutex);
    Base = baud;
    // During a session the new base speed waits. It is taken up at the next disconnect or program
    // end, which both switch back to Base.
    if (!Session_) Listen = baud;
}

int TSimRegister::BaseBaud() const {
    Lock l(Mutex);
    return Base;
}

int TSimRegister::ListenBaud() const {
    Lock l(Mutex);
    return Listen;
}

QByteArray TSimRegister::Status() const {
    Lock l(Mutex);
    return StatusBytes;
}

void TSimRegister::SetStatus(const QByteArray &status) {
    Lock l(Mutex);
    StatusBytes = Padded(status);
}

void TSimRegister::SetStatusByte(int index, uint8_t value) {
    Lock l(Mutex);
    // An index outside the 256-byte page is ignored.
    if (index >= 0 && index < PageSize) StatusBytes[index] = char(value);
}

void TSimRegister::SetModel(int modelNo) {
    Lock l(Mutex);
    const TModelRecord &row = ModelRow(modelNo);
    if (row.TypeCode >= 0) {
        StatusBytes[simstatus::TypeCode] = char(row.TypeCode);
    } else {
        // For a model without a type code, the model is remembered and the status reports a code
        // that no model claims.
        UntypedModel = row.Index;
        StatusBytes[simstatus::TypeCode] = char(UnknownTypeCode());
    }
}

int TSimRegister::Model() const {
    Lock l(Mutex);
    // Resolution runs in this order: the type code's model, then the remembered untyped model,
    // then the first model without a code, then the last model.
    const int model = ModelOfTypeCode(uint8_t(StatusBytes[simstatus::TypeCode]));
    if (model >= 0) return model;
    if (UntypedModel >= 0) return UntypedModel;
    for (const TModelRecord &row : ModelTable())
        if (row.TypeCode < 0) return row.Index;
    return ModelCount - 1;  // every model has a code: the newest one
}

int TSimRegister::UnknownTypeCode() {
    int code = 0;
    while (code < 255 && ModelOfTypeCode(code) >= 0) ++code;
    return code;
}

void TSimRegister::SetSalesCount(uint32_t n) {
    Lock l(Mutex);
    // The count is stored low byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) StatusBytes[simstatus::SalesCount + i] = char(n >> (8 * i));
}

QByteArray TSimRegister::Rom() const {
    Lock l(Mutex);
    return RomImage;
}

QByteArray TSimRegister::Ram() const {
    Lock l(Mutex);
    return RamImage;
}

void TSimRegister::SetRom(const QByteArray &image) {
    Lock l(Mutex);
    RomImage = image;
}

void TSimRegister::SetRam(const QByteArray &image) {
    Lock l(Mutex);
    RamImage = image;
}

QByteArray TSimRegister::Block(int command, int blockNo) const {
    Lock l(Mutex);
    // A block that was never written reads as 256 zeros.
    return Store.value(Key(command, blockNo), QByteArray(PageSize, '\0'));
}

bool TSimRegister::HasBlock(int command, int blockNo) const {
    Lock l(Mutex);
    return Store.contains(Key(command, blockNo));
}

void TSimRegister::SetBlock(int command, int blockNo, const QByteArray &data) {
    Lock l(Mutex);
    Store.insert(Key(command, blockNo), Padded(data));
}

void TSimRegister::RemoveBlock(int command, int blockNo) {
    Lock l(Mutex);
    Store.remove(Key(command, blockNo));
}

QList<QPair<int, int>> TSimRegister::BlockKeys() const {
    Lock l(Mutex);
    QList<QPair<int, int>> keys;
    for (auto it = Store.cbegin(); it != Store.cend(); ++it)
        keys.append({int(it.key() >> 16), int(it.key() & 0xFFFF)});
    // The keys are sorted by command, then by block number.
    std::sort(keys.begin(), keys.end());
    return keys;
}

void TSimRegister::SetHandler(int command, TSimHandler handler) {
    Lock l(Mutex);
    // An empty handler removes the command's handler, so Dispatch falls back to its default store
    // or read.
    if (handler)
        Handlers[command] = std::move(handler);
    else
        Handlers.remove(command);
}

// Without a handler, these commands read back a stored block and every other command stores and
// acks.
bool TSimRegister::IsReadCommand(int command) {
    switch (command) {
        case 0:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 11:
        case 14:
        case 97:
            return true;
        default:
            return false;
    }
}

TSimReply TSimRegister::StoreAndAck(TSimRegister &r, const TSimRequest &q) {
    r.SetBlock(q.Command, q.BlockNo,
               QByteArray(reinterpret_cast<const char *>(q.Data.data()), int(q.Data.size())));
    return TSimReply::Answer(TSimReply::Ack);
}

TSimReply TSimRegister::AnswerStored(TSimRegister &r, const TSimRequest &q) {
    return TSimReply::WithData(r.Block(q.Command, q.BlockNo));
}

void TSimRegister::SetSilent(bool silent) {
    Lock l(Mutex);
    Silent = silent;
}

void TSimRegister::AddFault(const TSimFault &fault) {
    Lock l(Mutex);
    Faults.append(fault);
}

void TSimRegister::ClearFaults() {
    Lock l(Mutex);
    Faults.clear();
}

void TSimRegister::SetCorruptEvery(int n) {
    Lock l(Mutex);
    // A negative value becomes 0, which turns corruption off. The counter restarts, so the n-th
    // frame answered after this call is the first one corrupted.
    CorruptEvery = std::max(0, n);
    FramesAnswered = 0;
}

QList<TSimLogEntry> TSimRegister::Log() const {
    Lock l(Mutex);
    // The log keeps more entries internally than it returns here; this gives only the newest
    // LogLimit.
    return Entries.size() > LogLimit ? Entries.mid(Entries.size() - LogLimit) : Entries;
}

void TSimRegister::ClearLog() {
    Lock l(Mutex);
    Entries.clear();
}

void TSimRegister::SetLogSink(std::function<void(const QString &)> sink) {
    Lock l(Mutex);
    Sink = std::move(sink);
}

QByteArray TSimRegister::LastHandshake() const {
    Lock l(Mutex);
    return Handshake;
}

bool TSimRegister::InSession() const {
    Lock l(Mutex);
    return Session_;
}

int TSimRegister::FramesHeard() const {
    Lock l(Mutex);
    return FramesLogged;
}

int TSimRegister::Disconnects() const {
    Lock l(Mutex);
    return DisconnectCount;
}

int TSimRegister::AbandoningDisconnects() const {
    Lock l(Mutex);
    return AbandonCount;
}

int TSimRegister::ProgramStartWord() const {
    Lock l(Mutex);
    return StartWord;
}

int TSimRegister::ProgramEndSum() const {
    Lock l(Mutex);
    return EndSum;
}

// ---------------------------------------------------------------- the line

void TSimRegister::Receive(const uint8_t *bytes, int n, int baud, QList<TOutput> &out) {
    Lock l(Mutex);
    // The assembly buffer and RxPos persist between calls, so a frame split across two reads
    // carries on.
    uint8_t *buf = Assembly.Bytes.data();
    for (int i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        // A wake-up byte is never part of a frame. It is counted at whatever
        // speed it is read: on a pseudo-terminal the bytes have no wire time,
        // and the program may have set the next speed before they are read.
        if (b == WakeUpSignal) ++WakeUpBytes;
        // A frame must start with the start byte. Bytes 1..299 must have the high bit set, and the
        // frame must end with the end byte at frame::End. Any other byte resets the assembly; the
        // wake-up byte lacks the high bit, so it does too.
        const bool accepted = (RxPos == 0 && b == frame::StartByte) ||
                              (RxPos >= 1 && RxPos <= 299 && b >= 0x80) ||
                              (RxPos == frame::End && b == frame::EndByte);
        if (!accepted) {
            RxPos = 0;
            // A start byte that broke off a frame is not dropped; it begins the next frame at
            // position 0.
            if (b != frame::StartByte) continue;
        }
        if (RxPos == 0) {
            AssemblySpeedOk = true;
            AssemblyBaud = baud;
        }
        // The speed is noted at the first byte. A single byte read at a speed other than the
        // listening one spoils the whole frame.
        if (baud != Listen) AssemblySpeedOk = false;
        buf[RxPos] = b;
        if (RxPos == frame::End) {
            RxPos = 0;
            FrameComplete(out);
        } else {
            ++RxPos;
        }
    }
}

void TSimRegister::FrameComplete(QList<TOutput> &out) {
    TSimLogEntry e;
    e.AtMs = QDateTime::currentMSecsSinceEpoch() - StartMs;
    e.Baud = AssemblyBaud;
    if (!AssemblySpeedOk) {
        // At another speed a real register hears only garbage.
        e.SpeedOk = false;
        e.Reply = QStringLiteral("silent");
        AddLog(e);
        return;
    }
    TBlock b;
    const bool ok = DecodeFrame(Assembly, b);
    e.Command = b.Command();
    e.BlockNo = b.BlockNo();
    e.Data = QByteArray(reinterpret_cast<const char *>(b.Data()), block::DataSize);
    e.ChecksumOk = ok;
    if (!ok) {
        e.Reply = QStringLiteral("silent");
        AddLog(e);
        return;
    }
    TSimRequest q;
    q.Command = b.Command();
    q.BlockNo = b.BlockNo();
    q.Baud = AssemblyBaud;
    std::memcpy(q.Data.data(), b.Data(), block::DataSize);

    TSimReply reply;
    TSimFault::Kind fault;
    // Silent takes precedence over any fault, so while the register is silent no fault count gets
    // used up. Faults in turn come before handlers.
    if (Silent)
        reply = TSimReply::Silent();
    else if (FaultStrikes(q, fault))
        reply = fault == TSimFault::Silence ? TSimReply::Silent()
                : fault == TSimFault::Nak   ? TSimReply::Answer(TSimReply::Nak)
                                            : TSimReply::Answer(TSimReply::Busy);
    else
        reply = Dispatch(q);

    // The list is indexed by reply.What, so it has to follow the order of that value's kinds.
    static const char *const names[] = {"silent", "ack", "nak", "busy", "frame"};
    e.Reply = QString::fromLatin1(names[reply.What]);
    AddLog(e);
    Emit(q, reply, out);
}

bool TSimRegister::FaultStrikes(const TSimRequest &q, TSimFault::Kind &kind) {
    // The first matching fault that has uses left applies. A Times of 0 means it is used up, and a
    // negative Times never runs out. With "7x2", the first two frames of command 7 get the fault
    // and the third passes.
    for (TSimFault &f : Faults) {
        if (f.Times == 0) continue;
        if (f.Command >= 0 && f.Command != q.Command) continue;
        if (q.BlockNo < f.FromBlock || q.BlockNo > f.ToBlock) continue;
        if (f.Times > 0) --f.Times;
        kind = f.What;
        return true;
    }
    return false;
}

TSimReply TSimRegister::Dispatch(const TSimRequest &q) {
    const auto it = Handlers.constFind(q.Command);
    if (it != Handlers.cend()) return it.value()(*this, q);
    return IsReadCommand(q.Command) ? AnswerStored(*this, q) : StoreAndAck(*this, q);
}

void TSimRegister::Emit(const TSimRequest &q, const TSimReply &reply, QList<TOutput> &out) {
    TOutput o;
    // The reply goes out at the speed the request was heard at. For example, a handshake's ACK
    // goes at the old speed, and its NewBaud only takes effect at the end of Emit.
    o.Baud = Listen;
    switch (reply.What) {
        case TSimReply::None:
            break;
        case TSimReply::Ack:
            o.Bytes = QByteArray(1, char(answer::Ack));
            break;
        case TSimReply::Nak:
            o.Bytes = QByteArray(1, char(answer::Nak));
            break;
        case TSimReply::Busy:
            o.Bytes = QByteArray(1, char(answer::Busy));
            break;
        case TSimReply::Frame: {
            TBlock b;
            b.SetCommand(q.Command);
            b.SetBlockNo(q.BlockNo);
            std::memcpy(b.Data(), reply.Data.data(), block::DataSize);
            b.Seal();
            // Only frame replies count towards the corruption. With n = 3, the third and sixth
            // frame answers have their checksum XORed with 0x0101 after sealing.
            if (CorruptEvery > 0 && ++FramesAnswered % CorruptEvery == 0)
                b.SetChecksum(uint16_t(b.Checksum() ^ 0x0101));
            TFrame f;
            EncodeFrame(b, f);
            o.Bytes = QByteArray(reinterpret_cast<const char *>(f.Bytes.data()), frame::Size);
            break;
        }
    }
    if (!o.Bytes.isEmpty()) out.append(o);
    if (reply.NewBaud > 0) Listen = reply.NewBaud;
}

void TSimRegister::AddLog(TSimLogEntry e) {
    if (Sink) Sink(e.Text());
    Entries.append(std::move(e));
    // This counts every frame heard, including wrong-speed and bad-checksum frames, and trimming
    // never lowers it. TSimFixture::WaitUntilHeard compares it with the link's frames sent.
    ++FramesLogged;
    // The oldest entries go a quarter of the limit at a time.
    if (Entries.size() >= LogLimit + LogLimit / 4) Entries.remove(0, Entries.size() - LogLimit);
}

// ---------------------------------------------------------------- built-in commands

TSimReply TSimRegister::Session(const TSimRequest &q) {
    switch (q.BlockNo) {
        case req::Handshake: {
            Handshake = QByteArray(reinterpret_cast<const char *>(q.Data.data()), block::DataSize);
            Session_ = true;
            // A zero in the data byte at offset 11 opens the session in program mode.
            ProgramMode_ = q.Data[req::Ordinary] == 0;
            TSimReply r = TSimReply::Answer(TSimReply::Ack);
            const int index = q.Data[req::SpeedIndex];
            // An index outside BaudTable leaves the listening speed as it is.
            if (index >= 0 && index < int(BaudTable.size())) r.NewBaud = BaudTable[size_t(index)];
            return r;
        }
        case req::Disconnect: {
            ++DisconnectCount;
            if (q.Data[req::Abandon]) ++AbandonCount;
            Session_ = false;
            TSimReply r = TSimReply::Answer(TSimReply::Ack);
            // After its ACK the register falls back to the base speed.
            r.NewBaud = Base;
            return r;
        }
        case req::MemoryPage: {
            // The page number comes from two bytes, low byte first, and bit 0x10 of the area byte
            // selects RAM. A page past the image's end yields a short or empty slice, which
            // WithData zero-fills.
            const int page = q.Data[req::PageLow] | q.Data[req::PageHigh] << 8;
            const QByteArray &image = (q.Data[req::Area] & 0x10) ? RamImage : RomImage;
            return TSimReply::WithData(image.mid(qsizetype(page) * PageSize, PageSize));
        }
        default:
            // Any other session block is simply stored and acked.
            return StoreAndAck(*this, q);
    }
}

TSimReply TSimRegister::Program(const TSimRequest &q) {
    // The first two data bytes form a 16-bit value, low byte first. It is the start word for
    // ProgramStart and the sum for ProgramEnd.
    const int value = q.Data[0] | q.Data[1] << 8;
    if (q.BlockNo == req::ProgramStart) {
        StartWord = value;
        // EndSum stays -1 until a ProgramEnd arrives.
        EndSum = -1;
        ProgramStarted(value);
        return TSimReply::Answer(TSimReply::Ack);
    }
    if (q.BlockNo == req::ProgramEnd) {
        EndSum = value;
        ProgramEnded(value);
        // Ending a program download also ends the session and returns the register to the base
        // speed.
        Session_ = false;
        TSimReply r = TSimReply::Answer(TSimReply::Ack);
        r.NewBaud = Base;
        return r;
    }
    // A program page is kept for the image that ProgramEnded builds, and is also written to the
    // ordinary block store.
    ProgramBlock(q);
    return StoreAndAck(*this, q);
}

// ---------------------------------------------------------------- memory file

bool TSimRegister::Save(const QString &path, QString *error) const {
    Lock l(Mutex);
    QJsonObject o;
    o["format"] = "veltrano-ecr-sim memory 1";
    o["baseBaud"] = Base;
    o["status"] = QString::fromLatin1(StatusBytes.toHex());
    // The model is saved here, but Load uses it only to restore a model that has no type code.
    o["model"] = Model();
    o["rom"] = QString::fromLatin1(RomImage.toBase64());
    o["ram"] = QString::fromLatin1(RamImage.toBase64());
    QJsonObject blocks;
    for (const auto &k : BlockKeys())
        blocks[Fill(QStringLiteral("%1:%2"), k.first, k.second)] =
            QString::fromLatin1(Store.value(Key(k.first, k.second)).toHex());
    o["blocks"] = blocks;
    return SaveFileAtomically(path, QJsonDocument(o).toJson(), error);
}

bool TSimRegister::Load(const QString &path, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (!doc.isObject() || doc.object().value("format").toString() != "veltrano-ecr-sim memory 1") {
        if (error)
            *error = pe.error != QJsonParseError::NoError
                         ? pe.errorString()
                         : QStringLiteral("not a simulator memory file");
        return false;
    }
    const QJsonObject o = doc.object();
    // The blocks are parsed into a local map first, so a bad key fails before any register state
    // changes. The mutex is taken only once parsing has succeeded.
    QHash<quint32, QByteArray> store;
    const QJsonObject blocks = o.value("blocks").toObject();
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        const QStringList parts = it.key().split(':');
        bool ok1 = false, ok2 = false;
        const int c = parts.value(0).toInt(&ok1);
        const int b = parts.value(1).toInt(&ok2);
        // Each key has the form "command:block", for example "1:3", with the command from 0 to 255
        // and the block from 0 to 65535.
        if (parts.size() != 2 || !ok1 || !ok2 || c < 0 || c > 255 || b < 0 || b > 0xFFFF) {
            if (error) *error = "bad block key " + it.key();
            return false;
        }
        store.insert(Key(c, b), Padded(QByteArray::fromHex(it.value().toString().toLatin1())));
    }
    Lock l(Mutex);
    Store = store;
    if (o.contains("status"))
        StatusBytes = Padded(QByteArray::fromHex(o.value("status").toString().toLatin1()));
    // The type code names the model; the file names a model without one.
    const int model = o.value("model").toInt(-1);
    // The saved model is kept only when it is valid and has no type code; otherwise the remembered
    // untyped model is cleared.
    UntypedModel = model >= 0 && model < ModelCount && ModelRow(model).TypeCode < 0 ? model : -1;
    // Fields missing from the file leave the register's current ROM, RAM, status and base speed
    // unchanged.
    if (o.contains("rom")) RomImage = QByteArray::fromBase64(o.value("rom").toString().toLatin1());
    if (o.contains("ram")) RamImage = QByteArray::fromBase64(o.value("ram").toString().toLatin1());
    if (o.contains("baseBaud")) {
        Base = o.value("baseBaud").toInt(Base);
        // The listening speed follows the new base speed only outside a session.
        if (!Session_) Listen = Base;
    }
    return true;
}
