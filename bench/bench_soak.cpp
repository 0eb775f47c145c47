// A long run over a faulty line: PLU downloads and uploads of the full
// 7000-PLU table against the simulated register while it flips one bit in
// 0.1 % or 1 % of the bytes each way (seeded), each transfer followed by a
// comparison of what arrived with what was sent (read in the register's
// memory and in the uploaded table, not over the line).
//
// A transfer runs as the session runs it (DownloadPLU / UploadPLU, their
// retries and reply windows); when a frame is given up after its last repeat,
// the run does what an operator does: connect again and go on from the record
// that failed, up to a budget of given-up frames per transfer. The connects
// go over a clean line (the faults pause for them): at 1 % a connect, whose
// identity read needs two whole 301-byte frames, would almost never succeed,
// and the figures are about the transfers.
//
// Per run it prints: the repeats (frames sent beyond one per record or block),
// the frames given up, the frames that passed the 16-bit byte sum although
// the line had changed them (counted by the simulator on each way), the
// records the register refused, and the records that differ afterwards.
//
// For each download it also prints the link's waits: reply windows that ran
// out, waits for late answers after a repeated write (and how many of those
// answers came), and the longest the simulated register took to answer. From
// those counts it works out what the waits cost at the register's own timing
// (3 s reply windows while PLU records go out): with the settle of two reply
// windows per extra copy the link had before, and with the settle it has now
// (the register's turnaround plus the answer's wire time at 115200 baud).
//
//     build/bin/bench_soak [--quick] [--plu N] [--seeds N] [--budget N] [--rate R]
//                          [--download-only]
//     build/bin/bench_soak --sessions [--plu N] [--uploads N] [--downloads N] [--rate R]
//
// --sessions: whole sessions as the operator runs them, each on a fresh line
// with a seed of its own and nothing done for them in between: N uploads
// (PLUs 1..--plu, departments, recycling) and N downloads of the same items,
// without and with the read-back check. Each run that ends as a success
// (what would exit 0) is compared with the register (the uploaded table with
// the register's records, the register's records with what was sent) and
// counted when something differs: "exited 0 with wrong data". Defaults: 40
// uploads, 7 downloads, 100 PLUs, 0.1 %.
//
// Defaults: 7000 PLUs, seeds 1 and 2, 300 given-up frames per transfer, rates
// 0.1 % and 1 %. --quick: 300 PLUs, one seed, 60 given-up frames (for
// scripts/bench.sh). --rate: only this rate (0.001 = 0.1 %).
// --download-only: no verification and no upload.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "items/itemtables.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "session/itemtransfers.h"
#include "session/programstate.h"
#include "session/registercopy.h"
#include "session/registry.h"
#include "session/sessions.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"
#include "text/operator.h"

namespace {

// Nobody watches; the last progress value says where a transfer stopped.
class TQuietOperator : public TSilentOperator {
  public:
    void SetProgress(int i) override { Progress = i; }
    void Error(const QString &text) override {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(text));
    }
    int Progress = 0;
};

struct TPhase {
    int Repeats = 0;          // frames beyond one per record or block
    int GivenUp = 0;          // frames given up after their last repeat
    int Connects = 0;         // connects it took (one when nothing was given up)
    int Refused = 0;          // records the register refused
    int Differ = 0;           // records that differ afterwards
    int NotReached = 0;       // records not transferred when the budget ran out
    int64_t WrongFrames = 0;  // frames that passed the byte sum though changed
    int Frames = 0;           // frames sent in all
    TLinkCounts Waits;        // the link's waits during the phase
    double Seconds = 0;
};

struct TOptions {
    int PLUs = 7000;
    int Seeds = 2;
    int Budget = 300;
    double Rate = 0;  // 0: 0.1 % and 1 %
    bool DownloadOnly = false;
    bool Sessions = false;
    bool PLUsGiven = false;
    int Uploads = 40;
    int Downloads = 7;
};

// What the link's waits came to between two readings of its counts.
TLinkCounts WaitsSince(const TLinkCounts &before, const TLinkCounts &now) {
    TLinkCounts d;
    d.RetryTimeouts = now.RetryTimeouts - before.RetryTimeouts;
    d.SettleWaits = now.SettleWaits - before.SettleWaits;
    d.SettleQuiet = now.SettleQuiet - before.SettleQuiet;
    d.LateAnswers = now.LateAnswers - before.LateAnswers;
    d.LongestAnswerMs = now.LongestAnswerMs;
    return d;
}

// The model with 7000 PLUs and wide records, its table filled.
void PrepareState(TProgramState &s, const QString &dir) {
    s.ProgramDir = WithTrailingSeparator(dir);
    s.Model.SelectModel(1);
    s.ApplyModel();
}

// Connects (again) over a clean line; false when it would not.
bool Connect(TSimFixture &sim, TPhase &phase) {
    sim.Sim.PauseFaults(true);
    bool connected = false;
    for (int i = 0; i < 5 && !connected; ++i) {
        ++phase.Connects;
        if (!sim.Link.isActive() && !sim.Link.OpenDevice(sim.Device())) break;
        connected = sim.Link.Connect(TerminalId, false) == TLinkResult::Ok;
    }
    sim.Sim.PauseFaults(false);
    if (!connected) std::fprintf(stderr, "bench_soak: no connection over the clean line\n");
    return connected;
}

// Reply windows for a simulator that answers within a millisecond: a lost
// frame costs its repeat 10 ms rather than the register's 3 s. The wait for
// late answers keeps the register's turnaround as the link has it: if the
// simulator took longer, its late answers would show here as wrong records.
TLinkTiming SoakTiming() {
    TLinkTiming t;
    t.BlockReply = t.DownloadBlockReply = t.TableBlockReply = t.HandshakeReply = 10;
    t.DisconnectReply = 5;
    t.Second = 10;
    t.FailurePause = 1;
    return t;
}

// PLU rows 1..last whose record on the register is not what the table
// builds (rows the register refused left out when `skipRefused`).
int RecordsDiffering(TSimFixture &sim, const TProgramState &s, int last, bool skipRefused) {
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    const int decimals = TEcrStatus{}.PriceDecimals;  // the simulator's two
    int differ = 0;
    for (int p = 1; p <= last; ++p) {
        if (skipRefused && s.Tables.PLU.IsRefused(p)) continue;
        QByteArray expected(l.PLURecordSize(), '\0');
        BuildPLURecord(s.Tables.PLU, p, l, decimals, TByteView(expected));
        if (SimPLURecord(sim.Register(), p) != expected) ++differ;
    }
    return differ;
}

TPhase Download(TSimFixture &sim, TProgramState &s, const TOptions &o) {
    TPhase phase;
    TQuietOperator op;
    TEcrStatus status;  // two price decimals
    const int64_t wrongBefore = sim.Sim.LineCounts().FramesHeardWrong;
    QElapsedTimer clock;
    clock.start();
    int next = 1, frames = 0;
    TLinkCounts waits;
    while (next <= o.PLUs && phase.GivenUp < o.Budget) {
        if (!Connect(sim, phase)) break;
        op.Progress = 0;
        TTransferContext c{s, sim.Link, op, status};
        c.Range = {next, o.PLUs};
        const int before = sim.Link.FramesSent();
        const TLinkCounts waitsBefore = sim.Link.Counts();
        const TLinkResult r = DownloadPLU(c);
        frames += sim.Link.FramesSent() - before;
        const TLinkCounts d = WaitsSince(waitsBefore, sim.Link.Counts());
        waits.RetryTimeouts += d.RetryTimeouts;
        waits.SettleWaits += d.SettleWaits;
        waits.SettleQuiet += d.SettleQuiet;
        waits.LateAnswers += d.LateAnswers;
        waits.LongestAnswerMs = d.LongestAnswerMs;
        if (r == TLinkResult::Ok) {
            next = o.PLUs + 1;
            break;
        }
        ++phase.GivenUp;
        next += std::max(0, op.Progress - 1);  // the record that failed goes again
    }
    phase.Seconds = clock.nsecsElapsed() / 1e9;
    phase.NotReached = o.PLUs - next + 1;
    phase.Repeats = frames - (next - 1);
    phase.Frames = frames;
    phase.Waits = waits;
    phase.WrongFrames = sim.Sim.LineCounts().FramesHeardWrong - wrongBefore;
    // What the register holds against what the table says.
    for (int p = 1; p < next; ++p)
        if (s.Tables.PLU.IsRefused(p)) ++phase.Refused;
    phase.Differ = RecordsDiffering(sim, s, next - 1, true);
    return phase;
}

TPhase Upload(TSimFixture &sim, TProgramState &s, const TOptions &o) {
    TPhase phase;
    TQuietOperator op;
    TEcrStatus status;
    s.Tables.PLU.ResetGrid();
    const int64_t wrongBefore = sim.Sim.LineCounts().FramesSentWrong;
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    const int k = l.PLUPerBlock();
    QElapsedTimer clock;
    clock.start();
    int next = 1, frames = 0;
    while (next <= o.PLUs && phase.GivenUp < o.Budget) {
        if (!Connect(sim, phase)) break;
        op.Progress = 0;
        TTransferContext c{s, sim.Link, op, status};
        c.Range = {next, o.PLUs};
        const int before = sim.Link.FramesSent();
        const TLinkResult r = UploadPLU(c);
        frames += sim.Link.FramesSent() - before;
        if (r == TLinkResult::Ok) {
            next = o.PLUs + 1;
            break;
        }
        ++phase.GivenUp;
        // The block that failed is read again.
        const int failedBlock = (next - 1) / k + std::max(0, op.Progress - 1);
        next = std::max(next, failedBlock * k + 1);
    }
    phase.Seconds = clock.nsecsElapsed() / 1e9;
    phase.NotReached = o.PLUs - next + 1;
    phase.Repeats = frames - (next - 1 + k - 1) / k;
    phase.WrongFrames = sim.Sim.LineCounts().FramesSentWrong - wrongBefore;
    // The uploaded rows against the register's records, read in its memory.
    TItemTable reference = s.Tables.PLU;
    for (int p = 1; p < next; ++p) {
        StorePLURecord(reference, p, l, status.PriceDecimals,
                       TByteView::Of(SimPLURecord(sim.Register(), p)));
        for (int col : {pcBarcode, pcName, pcPrice, pcDept, pcStock, pcRecycle, pcAlcohol})
            if (reference.Cell(p, col) != s.Tables.PLU.Cell(p, col)) {
                ++phase.Differ;
                break;
            }
    }
    return phase;
}

void Print(const char *what, const TPhase &p, int plus) {
    std::printf(
        "    %-8s %6d repeats, %3d frames given up, %3lld wrong frames passed the byte sum, "
        "%3d refused, %3d records differ, %d connects",
        what, p.Repeats, p.GivenUp, static_cast<long long>(p.WrongFrames), p.Refused, p.Differ,
        p.Connects);
    if (p.NotReached > 0) std::printf(", %d of %d not reached (budget spent)", p.NotReached, plus);
    std::printf("  [%.1f s]\n", p.Seconds);
}

// What the download's waits cost at the register's timing, before and now.
void PrintWaits(const TPhase &p) {
    const TLinkCounts &w = p.Waits;
    const TLinkTiming real;  // the register's reply windows
    const int window = real.TableBlockReply;
    const double oldSettle = 2.0 * window;  // two reply windows per extra copy
    const double newSettle = real.AnswerTurnaround + TLinkEngine::AnswerWireMs(115200);
    const double wire = p.Frames * double(frame::Size) * 10 / 115200 * 1000;  // ms
    const auto minutes = [](double ms) { return ms / 60000; };
    std::printf(
        "    waits    %d retry timeouts, %d settle waits (%d quiet, %d late answers dropped), "
        "longest answer %d ms\n",
        w.RetryTimeouts, w.SettleWaits, w.SettleQuiet, w.LateAnswers, w.LongestAnswerMs);
    std::printf(
        "    at the register's timing (computed: %d ms reply windows, frames' wire time at "
        "115200 baud %.1f min):\n"
        "      before: settle %.0f ms per wait -> %.1f min waiting, %.1f min in all\n"
        "      now:    settle %.0f ms per wait -> %.1f min waiting, %.1f min in all\n",
        window, minutes(wire), oldSettle,
        minutes(w.RetryTimeouts * double(window) + w.SettleWaits * oldSettle),
        minutes(w.RetryTimeouts * double(window) + w.SettleWaits * oldSettle + wire), newSettle,
        minutes(w.RetryTimeouts * double(window) + w.SettleWaits * newSettle),
        minutes(w.RetryTimeouts * double(window) + w.SettleWaits * newSettle + wire));
}

// How many of the bytes that crossed the simulated line in each direction had
// a bit flipped.
void PrintLineCounts(TSimFixture &sim, double rate, uint32_t seed, int plus) {
    const TSimLineCounts c = sim.Sim.LineCounts();
    std::printf(
        "  %.1f %% byte faults, seed %u, %d PLUs: %lld of %lld bytes heard and %lld of %lld "
        "sent had a bit flipped\n",
        rate * 100, seed, plus, static_cast<long long>(c.FlipsHeard),
        static_cast<long long>(c.BytesHeard), static_cast<long long>(c.FlipsSent),
        static_cast<long long>(c.BytesSent));
}

bool Run(double rate, uint32_t seed, const TOptions &o) {
    QTemporaryDir dir;
    TProgramState s;
    PrepareState(s, dir.path());
    s.Tables.FillTestData();
    TSimFixture sim;
    sim.Sim.Line.CorruptRate = rate;
    sim.Sim.Line.Seed = seed;
    sim.Register().SetTypeCode(ModelRow(1).TypeCode);
    sim.Link.SetTiming(SoakTiming());
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(sim.Error));
        return false;
    }
    const TPhase down = Download(sim, s, o);
    if (o.DownloadOnly) {
        PrintLineCounts(sim, rate, seed, o.PLUs);
        Print("download", down, o.PLUs);
        PrintWaits(down);
        std::fflush(stdout);
        return true;
    }
    // The download's read-back check on the same faulty line: what still
    // differs afterwards, and what it cost.
    int differAfterVerify = 0, resent = 0;
    double verifySeconds = 0;
    if (down.NotReached == 0) {
        TQuietOperator op;
        sim.Link.ClosePort();
        s.PortDevice = sim.Device();
        QElapsedTimer clock;
        clock.start();
        const TVerifyResult v =
            VerifyDownload(s, sim.Link, op, TDownloadItems{TDownloadItem::PLU}, 1, o.PLUs);
        verifySeconds = clock.nsecsElapsed() / 1e9;
        resent = v.Resent;
        differAfterVerify = RecordsDiffering(sim, s, o.PLUs, false);
        std::printf(
            "    verify   %s; %d records sent a second time, %d records differ "
            "afterwards (%d before)  [%.1f s]\n",
            v.ReadOk ? "read back" : "READ-BACK FAILED", resent, differAfterVerify, down.Differ,
            verifySeconds);
    }
    TProgramState back;
    PrepareState(back, dir.path());
    const TPhase up = Upload(sim, back, o);
    PrintLineCounts(sim, rate, seed, o.PLUs);
    Print("download", down, o.PLUs);
    PrintWaits(down);
    Print("upload", up, o.PLUs);
    std::fflush(stdout);
    return true;
}

// ---- whole sessions, as the operator runs them -----------------------------

// The register of a sessions run: the test table's records put straight into
// its memory (not over the line), with the price decimals it reports.
void FillRegister(TSimRegister &r, const TProgramState &s, int plus, int decimals) {
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    for (int p = 1; p <= plus; ++p) {
        QByteArray record(l.PLURecordSize(), '\0');
        BuildPLURecord(s.Tables.PLU, p, l, decimals, TByteView(record));
        SetSimPLURecord(r, p, record);
    }
    for (int n = 1; n <= 8; ++n) {
        QByteArray record(l.DeptRecordSize(), '\0');
        BuildDeptRecord(s.Tables.Dept, n, l, decimals, TByteView(record));
        SetSimDeptRecord(r, n, record);
    }
    SetSimRecyclingArea(r, BuildRecyclingArea(s.Tables.Recy, decimals));
}

// Rows of the uploaded tables that are not what the register holds.
int UploadedRowsDiffering(TSimRegister &r, const TProgramState &s, int plus, int decimals) {
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    TItemTable plu = s.Tables.PLU, dept = s.Tables.Dept;
    int differ = 0;
    for (int p = 1; p <= plus; ++p) {
        StorePLURecord(plu, p, l, decimals, TByteView::Of(SimPLURecord(r, p)));
        for (int col : {pcBarcode, pcName, pcPrice, pcDept, pcStock, pcRecycle, pcAlcohol})
            if (plu.Cell(p, col) != s.Tables.PLU.Cell(p, col)) {
                ++differ;
                break;
            }
    }
    for (int n = 1; n <= 8; ++n) {
        StoreDeptRecord(dept, n, l, decimals, TByteView::Of(SimDeptRecord(r, n)),
                        s.Texts.MessageTexts.sDeptDefaultName);
        for (int col : {dcName, dcTax, dcPrice})
            if (dept.Cell(n, col) != s.Tables.Dept.Cell(n, col)) {
                ++differ;
                break;
            }
    }
    const QByteArray held = SimRecyclingArea(r);
    const TByteView area = TByteView::Of(held);
    for (int j = 1; j <= TRecyTable::Count; ++j) {
        const double price = area.I32le((j - 1) * recyclingslot::Size + recyclingslot::Price) /
                             std::pow(10.0, decimals);
        if (FormatNumber(price, 2) != s.Tables.Recy.Entries[size_t(j - 1)].Price) ++differ;
    }
    return differ;
}

// Records on the register that are not what the download sent.
int SentRecordsDiffering(TSimRegister &r, const TProgramState &s, int plus, int decimals) {
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    int differ = 0;
    for (int p = 1; p <= plus; ++p) {
        QByteArray expected(l.PLURecordSize(), '\0');
        BuildPLURecord(s.Tables.PLU, p, l, decimals, TByteView(expected));
        if (SimPLURecord(r, p) != expected) ++differ;
    }
    for (int n = 1; n <= 8; ++n) {
        QByteArray expected(l.DeptRecordSize(), '\0');
        BuildDeptRecord(s.Tables.Dept, n, l, decimals, TByteView(expected));
        if (SimDeptRecord(r, n) != expected) ++differ;
    }
    const QByteArray sent = BuildRecyclingArea(s.Tables.Recy, decimals), held = SimRecyclingArea(r);
    for (int j = 0; j < TRecyTable::Count; ++j)
        if (sent.mid(j * recyclingslot::Size, recyclingslot::Size) !=
            held.mid(j * recyclingslot::Size, recyclingslot::Size))
            ++differ;
    return differ;
}

struct TSessionTally {
    int Runs = 0, ExitedOk = 0, WrongWithOk = 0, Failed = 0;
    QStringList Wrong;  // "seed: n rows"
    double Seconds = 0;
};

void PrintTally(const char *what, const TSessionTally &t) {
    std::printf(
        "  %-34s %2d runs: %2d exited 0, %2d exited 0 with wrong data, %2d failed  [%.1f "
        "s]%s%s\n",
        what, t.Runs, t.ExitedOk, t.WrongWithOk, t.Failed, t.Seconds,
        t.Wrong.isEmpty() ? "" : "  wrong: ", qPrintable(t.Wrong.join(", ")));
    std::fflush(stdout);
}

// One simulated register on a fresh faulty line, its memory filled.
bool StartSim(TSimFixture &sim, const TOptions &o, uint32_t seed) {
    sim.Sim.Line.CorruptRate = o.Rate;
    sim.Sim.Line.Seed = seed;
    sim.Register().SetTypeCode(ModelRow(1).TypeCode);
    sim.Link.SetTiming(SoakTiming());
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(sim.Error));
        return false;
    }
    return true;
}

const TUploadItems kTableUploads{TUploadItem::PLU, TUploadItem::Department, TUploadItem::Recycling};
const TDownloadItems kTableDownloads{TDownloadItem::PLU, TDownloadItem::Department,
                                     TDownloadItem::Recycling};

bool UploadSessions(const TOptions &o, bool verify, TSessionTally &t) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= o.Uploads; ++i) {
        QTemporaryDir dir;
        TProgramState filled;
        PrepareState(filled, dir.path());
        filled.Tables.FillTestData();
        TSimFixture sim;
        if (!StartSim(sim, o, uint32_t(i))) return false;
        const int decimals = TEcrStatus{}.PriceDecimals;
        FillRegister(sim.Register(), filled, o.PLUs, decimals);
        TProgramState s;
        PrepareState(s, dir.path());
        s.PortDevice = sim.Device();
        TQuietOperator op;
        TSessions sessions(s, sim.Link, op);
        RegisterItemTransfers(sessions);
        TUploadRequest request{kTableUploads, {1, o.PLUs}};
        request.Verify = verify;
        const TSessionResult r = sessions.Upload(request);
        ++t.Runs;
        if (!r.Ok()) {
            ++t.Failed;
            continue;
        }
        ++t.ExitedOk;
        if (const int differ = UploadedRowsDiffering(sim.Register(), s, o.PLUs, decimals)) {
            ++t.WrongWithOk;
            t.Wrong << QString("seed %1: %2 rows").arg(i).arg(differ);
        }
    }
    t.Seconds = clock.nsecsElapsed() / 1e9;
    return true;
}

bool DownloadSessions(const TOptions &o, bool verify, TSessionTally &t) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= o.Downloads; ++i) {
        QTemporaryDir dir;
        TProgramState s;
        PrepareState(s, dir.path());
        s.Tables.FillTestData();
        TSimFixture sim;
        if (!StartSim(sim, o, uint32_t(100 + i))) return false;
        s.PortDevice = sim.Device();
        TQuietOperator op;
        TSessions sessions(s, sim.Link, op);
        RegisterItemTransfers(sessions);
        const TSessionResult r = sessions.Download({kTableDownloads, {1, o.PLUs}, {}});
        ++t.Runs;
        bool ok = r.Ok() && r.Refused == 0;
        if (ok && verify) {
            const TVerifyResult v = VerifyDownload(s, sim.Link, op, r.DownloadedItems, 1, o.PLUs);
            ok = v.ReadOk && v.Differences.isEmpty();
        }
        if (!ok) {
            ++t.Failed;
            continue;
        }
        ++t.ExitedOk;
        if (const int differ =
                SentRecordsDiffering(sim.Register(), s, o.PLUs, TEcrStatus{}.PriceDecimals)) {
            ++t.WrongWithOk;
            t.Wrong << QString("seed %1: %2 records").arg(100 + i).arg(differ);
        }
    }
    t.Seconds = clock.nsecsElapsed() / 1e9;
    return true;
}

int RunSessions(TOptions o) {
    if (o.Rate <= 0) o.Rate = 0.001;
    if (o.PLUs == 7000 && !o.PLUsGiven) o.PLUs = 100;
    std::printf(
        "sessions soak: %.1f %% byte faults, a fresh line per run (seeds 1..%d uploads, "
        "101..%d "
        "downloads), PLUs 1-%d, departments and recycling, model 1 (goal: none exits 0 with "
        "wrong data)\n",
        o.Rate * 100, o.Uploads, 100 + o.Downloads, o.PLUs);
    TSessionTally up, upVerified, down, downVerified;
    if (!UploadSessions(o, false, up)) return 1;
    PrintTally("upload", up);
    if (!UploadSessions(o, true, upVerified)) return 1;
    PrintTally("upload --verify", upVerified);
    if (!DownloadSessions(o, false, down)) return 1;
    PrintTally("download", down);
    if (!DownloadSessions(o, true, downVerified)) return 1;
    PrintTally("download --verify", downVerified);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--quick") == 0) {
            o.PLUs = 300;
            o.Seeds = 1;
            o.Budget = 60;
        } else if (value && std::strcmp(argv[i], "--plu") == 0) {
            o.PLUs = std::clamp(std::atoi(argv[++i]), 1, 7000);
            o.PLUsGiven = true;
        } else if (value && std::strcmp(argv[i], "--seeds") == 0) {
            o.Seeds = std::max(1, std::atoi(argv[++i]));
        } else if (value && std::strcmp(argv[i], "--budget") == 0) {
            o.Budget = std::max(0, std::atoi(argv[++i]));
        } else if (value && std::strcmp(argv[i], "--rate") == 0) {
            o.Rate = std::clamp(std::atof(argv[++i]), 0.0, 1.0);
        } else if (std::strcmp(argv[i], "--download-only") == 0) {
            o.DownloadOnly = true;
        } else if (std::strcmp(argv[i], "--sessions") == 0) {
            o.Sessions = true;
        } else if (value && std::strcmp(argv[i], "--uploads") == 0) {
            o.Uploads = std::max(0, std::atoi(argv[++i]));
        } else if (value && std::strcmp(argv[i], "--downloads") == 0) {
            o.Downloads = std::max(0, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: bench_soak [--quick] [--plu N] [--seeds N] [--budget N] "
                         "[--rate R] [--download-only]\n"
                         "       bench_soak --sessions [--plu N] [--uploads N] [--downloads N] "
                         "[--rate R]\n");
            return 2;
        }
    }
    if (o.Sessions) return RunSessions(o);
    std::printf(
        "soak: PLU download and upload over a line that flips bits (goal: 0 records "
        "differ)\n");
    const QList<double> rates = o.Rate > 0 ? QList<double>{o.Rate} : QList<double>{0.001, 0.01};
    for (double rate : rates)
        for (uint32_t seed = 1; seed <= uint32_t(o.Seeds); ++seed)
            if (!Run(rate, seed, o)) return 1;
    return 0;
}
