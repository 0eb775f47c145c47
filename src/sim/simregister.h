#pragma once
// The simulated register's brain: it assembles frames from the bytes it hears
// at its current line speed, decodes them and answers as a register of the
// family does. The line itself (a pseudo-terminal, pacing, noise, split
// chunks) is TEcrSimulator's; this class only turns received bytes into
// answer bytes, so tests can also drive it directly.
//
// Every command has a handler in a table (SetHandler). The register itself
// knows the session commands (handshake, identity and memory pages,
// disconnect), the status read and the program download; the item tables
// (simtables.h: PLU, departments, recycling, fast keys, sales, report) and the
// parameter image with the tariff and car tables (simparams.h) install theirs
// when it is made. A command without a handler (the writes of recycling and
// fast keys, logos) keeps every block written under (command, block number),
// and a read without a handler answers what is kept there, or zeros. The
// tables read what was never written as 0xFF, as a register does
// (simtables.h); the whole tables, to set and to read: SimTable, SetSimTable.
//
// All public methods are safe to call from any thread while the simulator
// runs; handlers run on the simulator's thread with the register locked and
// may call any public method.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "link/frame.h"

// A frame the register received and decoded.
struct TSimRequest {
    int Command = 0;
    int BlockNo = 0;
    std::array<uint8_t, block::DataSize> Data{};
    int Baud = 0;  // line speed the frame came at
};

// What the register does about a frame.
struct TSimReply {
    enum Kind { None, Ack, Nak, Busy, Frame };
    Kind What = None;
    // Frame answers: the 256 data bytes (command and block number repeat the request's).
    std::array<uint8_t, block::DataSize> Data{};
    // The speed the register listens on after this answer has gone out (0: unchanged).
    int NewBaud = 0;

    static TSimReply Silent() { return {}; }
    static TSimReply Answer(Kind k) {
        TSimReply r;
        r.What = k;
        return r;
    }
    static TSimReply WithData(const uint8_t *data);
    static TSimReply WithData(const QByteArray &data);  // zero-padded to 256 bytes
};

// What the register made of a program download (simprogram.cpp).
struct TSimFirmware {
    bool Ended = false;  // ProgramEnd came
    int StartWord = -1;
    int SentSum = -1;  // the sum ProgramEnd carried
    int Sum = -1;      // the sum of Image, modulo 65536
    // Block numbers received; the last one closes the download by repeating
    // the one before, and is no page of the program.
    int FirstBlock = -1, LastBlock = -1;
    int Blocks = 0;
    bool ProgramMode = false;  // the session was opened in program mode
    int WakeUpBursts = 0;      // 64-byte bursts at 4800 baud heard during the download
    // The program as it now stands: the pages below the first block from the
    // ROM, then the blocks received up to the closing one.
    QByteArray Image;
    QStringList
        Problems;  // a sum that does not match, missing blocks, a closing block that differs
    bool SumMatches() const { return Ended && Sum == SentSum; }
    QString Report() const;  // one line
};

class TSimRegister;
using TSimHandler = std::function<TSimReply(TSimRegister &, const TSimRequest &)>;

// One received frame as the register's log keeps it.
struct TSimLogEntry {
    qint64 AtMs = 0;   // since the register was made
    int Baud = 0;      // line speed of the frame
    int Command = -1;  // -1: not understood (speed or checksum)
    int BlockNo = -1;
    QByteArray Data;  // the 256 data bytes
    bool ChecksumOk = true;
    bool SpeedOk = true;   // it came at the speed the register listened on
    QString Reply;         // "ack", "nak", "busy", "frame", "silent"
    QString Text() const;  // one readable line
};

// Faults on request.
struct TSimFault {
    enum Kind { Silence, Nak, Busy };
    Kind What = Silence;
    int Command = -1;   // -1: every command
    int FromBlock = 0;  // block number range
    int ToBlock = 0xFFFF;
    int Times = -1;  // how many times it strikes; -1: always

    // A list such as "13:5,13:7-9x2,12,*": command, optional block number or
    // range, optional "xN" for the first N times only; "*" for any command.
    // False with the reason in `error` when the text does not read.
    static bool ParseList(const QString &text, Kind what, QList<TSimFault> &out,
                          QString *error = nullptr);
};

// The status block's bytes the sessions read.
namespace simstatus {
constexpr int PriceDecimals = 0;
constexpr int ReportNotCleared = 1;      // non-zero: the day's report has not been taken
constexpr int SalesCount = 7;            // 4 bytes, little-endian
constexpr int PLUChangeWithReport = 13;  // non-zero: PLUs may change with an uncleared report
constexpr int OnSale = 14;               // non-zero: a receipt is open
constexpr int TypeCode = 16;             // the model's type code (the model table's)
}  // namespace simstatus

class TSimRegister {
  public:
    TSimRegister();

    // --- The line side (the simulator's thread).
    struct TOutput {
        QByteArray Bytes;
        int Baud = 0;  // the speed the bytes go out at
    };
    // Bytes heard at line speed `baud`; appends what the register sends back.
    void Receive(const uint8_t *bytes, int n, int baud, QList<TOutput> &out);
    // The speed the register listens on now.
    int ListenBaud() const;

    // --- Set-up
    // The speed it listens on outside a session (default 115200).
    void SetBaseBaud(int baud);
    int BaseBaud() const;
    QByteArray Status() const;  // 256 bytes
    void SetStatus(const QByteArray &status);
    void SetStatusByte(int index, uint8_t value);
    void SetTypeCode(int code) { SetStatusByte(simstatus::TypeCode, uint8_t(code)); }

    // --- The model it is (default: model 0).
    // Makes it a register of model n of the program's model table: the row's
    // type code goes into the status block, and its record layouts, name and
    // header widths, departments and PLU count follow the row. A model
    // without a type code of its own reports a code no model has (the
    // program then keeps the model it is set to).
    void SetModel(int modelNo);
    // The model whose type code the status block holds; for a code of no
    // model, the model without a type code that SetModel chose (the first
    // such row of the table until then).
    int Model() const;
    // A type code that no model of the table reports.
    static int UnknownTypeCode();
    void SetSalesCount(uint32_t n);

    // Memory images for the memory page reads; pages beyond them read as zeros.
    QByteArray Rom() const;
    QByteArray Ram() const;
    void SetRom(const QByteArray &image);
    void SetRam(const QByteArray &image);

    // --- The store of blocks written and read by (command, block number).
    QByteArray Block(int command, int blockNo) const;  // 256 bytes, zeros when absent
    bool HasBlock(int command, int blockNo) const;
    void SetBlock(int command, int blockNo, const QByteArray &data);
    void RemoveBlock(int command, int blockNo);
    QList<QPair<int, int>> BlockKeys() const;  // sorted

    // --- Handlers
    void SetHandler(int command, TSimHandler handler);
    // Commands that answer with a frame when no handler is set.
    static bool IsReadCommand(int command);
    // Keep the request's data under its (command, block number) and acknowledge.
    static TSimReply StoreAndAck(TSimRegister &r, const TSimRequest &q);
    // Answer with what is kept under the request's (command, block number), or zeros.
    static TSimReply AnswerStored(TSimRegister &r, const TSimRequest &q);

    // --- Faults
    void SetSilent(bool silent);  // hears everything, answers nothing
    void AddFault(const TSimFault &fault);
    void ClearFaults();
    // Every n-th answer frame goes out with a wrong checksum (0: never).
    void SetCorruptEvery(int n);

    // --- What happened
    // The frames heard, oldest first: the last LogLimit of them, so that a
    // register left running for hours does not grow without end.
    static constexpr int LogLimit = 8192;
    QList<TSimLogEntry> Log() const;
    void ClearLog();
    // Every frame the register has taken in since it was made, understood or
    // not (ClearLog does not reset it).
    int FramesHeard() const;
    // Also hand every log line to `sink` as it happens (the program's --log).
    void SetLogSink(std::function<void(const QString &)> sink);

    // The last handshake: terminal id field, date and time bytes, speed
    // index, ordinary flag; and whether a session is open.
    QByteArray LastHandshake() const;  // the 256 data bytes
    bool InSession() const;
    int Disconnects() const;
    int AbandoningDisconnects() const;
    // Program download: the start word and the file sum the PC sent.
    int ProgramStartWord() const;
    int ProgramEndSum() const;
    // Wake-up bursts heard (0x66 bytes at 4800 baud, 64 to a burst), whether
    // the last handshake asked for program mode, and the last download.
    int WakeUpBursts() const;
    bool ProgramMode() const;
    TSimFirmware Firmware() const;
    // Called after each ProgramEnd with the download's report line.
    void SetProgramSink(std::function<void(const TSimFirmware &)> sink);

    // --- Memory file: status, model, images, kept blocks, speed.
    bool Save(const QString &path, QString *error = nullptr) const;
    bool Load(const QString &path, QString *error = nullptr);

  private:
    void FrameComplete(QList<TOutput> &out);
    TSimReply Dispatch(const TSimRequest &q);
    bool FaultStrikes(const TSimRequest &q, TSimFault::Kind &kind);
    void Emit(const TSimRequest &q, const TSimReply &reply, QList<TOutput> &out);
    void AddLog(TSimLogEntry e);
    TSimReply Session(const TSimRequest &q);
    TSimReply Program(const TSimRequest &q);
    // The program download's steps (simprogram.cpp).
    void ProgramStarted(int startWord);
    void ProgramBlock(const TSimRequest &q);
    void ProgramEnded(int sum);
    static quint32 Key(int command, int blockNo) {
        return quint32(command) << 16 | quint32(blockNo);
    }

    mutable std::recursive_mutex Mutex;
    qint64 StartMs = 0;

    // Frame assembly.
    TFrame Assembly;
    int RxPos = 0;
    bool AssemblySpeedOk = true;
    int AssemblyBaud = 0;

    int Base = 115200;
    int Listen = 115200;
    bool Session_ = false;
    QByteArray StatusBytes;
    int UntypedModel = -1;  // SetModel's model without a type code; -1: the table's first
    QByteArray RomImage, RamImage;
    QHash<quint32, QByteArray> Store;
    QMap<int, TSimHandler> Handlers;

    bool Silent = false;
    QList<TSimFault> Faults;
    int CorruptEvery = 0;
    int FramesAnswered = 0;

    QList<TSimLogEntry> Entries;
    int FramesLogged = 0;  // since made
    std::function<void(const QString &)> Sink;

    QByteArray Handshake;
    int DisconnectCount = 0;
    int AbandonCount = 0;
    int StartWord = -1;
    int EndSum = -1;
    int WakeUpBytes = 0;       // since made
    int WakeUpBytesAtEnd = 0;  // at the last ProgramEnd
    bool ProgramMode_ = false;
    QMap<int, QByteArray> ProgramBlocks;  // since the last ProgramStart
    TSimFirmware LastFirmware;
    std::function<void(const TSimFirmware &)> ProgramSink;
};
