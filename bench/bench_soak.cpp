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
//     build/bin/bench_soak [--quick] [--plu N] [--seeds N] [--budget N]
//
// Defaults: 7000 PLUs, seeds 1 and 2, 300 given-up frames per transfer.
// --quick: 300 PLUs, one seed, 60 given-up frames (for scripts/bench.sh).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "items/itemtables.h"
#include "items/records.h"
#include "link/linkengine.h"
#include "session/itemtransfers.h"
#include "session/programstate.h"
#include "session/registercopy.h"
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
    double Seconds = 0;
};

struct TOptions {
    int PLUs = 7000;
    int Seeds = 2;
    int Budget = 300;
};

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
// frame costs its repeat 10 ms rather than the register's 3 s.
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
    while (next <= o.PLUs && phase.GivenUp < o.Budget) {
        if (!Connect(sim, phase)) break;
        op.Progress = 0;
        TTransferContext c{s, sim.Link, op, status};
        c.Range = {next, o.PLUs};
        const int before = sim.Link.FramesSent();
        const TLinkResult r = DownloadPLU(c);
        frames += sim.Link.FramesSent() - before;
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
    const TSimLineCounts c = sim.Sim.LineCounts();
    std::printf(
        "  %.1f %% byte faults, seed %u, %d PLUs: %lld of %lld bytes heard and %lld of %lld "
        "sent had a bit flipped\n",
        rate * 100, seed, o.PLUs, static_cast<long long>(c.FlipsHeard),
        static_cast<long long>(c.BytesHeard), static_cast<long long>(c.FlipsSent),
        static_cast<long long>(c.BytesSent));
    Print("download", down, o.PLUs);
    Print("upload", up, o.PLUs);
    std::fflush(stdout);
    return true;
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
        } else if (value && std::strcmp(argv[i], "--seeds") == 0) {
            o.Seeds = std::max(1, std::atoi(argv[++i]));
        } else if (value && std::strcmp(argv[i], "--budget") == 0) {
            o.Budget = std::max(0, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: bench_soak [--quick] [--plu N] [--seeds N] [--budget N]\n");
            return 2;
        }
    }
    std::printf(
        "soak: PLU download and upload over a line that flips bits (goal: 0 records "
        "differ)\n");
    for (double rate : {0.001, 0.01})
        for (uint32_t seed = 1; seed <= uint32_t(o.Seeds); ++seed)
            if (!Run(rate, seed, o)) return 1;
    return 0;
}
