// A download of the changes alone against a full one: a register of 7000
// PLUs (wide records) paced like a real line at 115200 baud, with the
// register's own reply windows, whose image is known; 10 prices changed at
// random rows. Prints the wall time, the frames sent and the PLU writes of
// the download of the changes, with the register listening at 9600 and at
// 115200 (the speed it last answered at remembered, and once without), and
// the full download's wire time (--full: measured too, some three minutes).
//
//     build/bin/bench_changed [--full]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "items/itemtables.h"
#include "items/records.h"
#include "model/model.h"
#include "session/changeddownload.h"
#include "session/knownimage.h"
#include "session/programstate.h"
#include "session/registry.h"
#include "session/sessions.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"
#include "text/operator.h"

namespace {

class TQuietOperator : public TSilentOperator {
  public:
    void ShowStatus(bool error, const QString &text) override {
        if (error) std::fprintf(stderr, "bench_changed: %s\n", qPrintable(text));
    }
    void Error(const QString &text) override { ShowStatus(true, text); }
};

constexpr int PLUs = 7000;
constexpr int Changed = 10;

struct TRun {
    bool Ok = false;
    double WallS = 0;
    int Frames = 0;     // every frame the program sent
    int PLUWrites = 0;  // PLU records written
    int Handshakes = 0;
};

int CountFrames(const TSimRegister &r, int command) {
    int n = 0;
    for (const TSimLogEntry &e : r.Log())
        if (e.Command == command || (command == 14 && e.Command == -1)) ++n;
    return n;
}

// One run on a fresh register and program folder. `listen`: the register's
// speed outside a session; `remembered`: the program knows it from before.
TRun Run(int listen, bool remembered, bool full) {
    TRun run;
    QTemporaryDir dir;
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());
    state.Model.SelectModel(1);
    state.ApplyModel();
    state.Tables.FillTestData();
    TSimFixture sim;
    sim.Sim.Line.Pace = true;
    sim.Register().SetTypeCode(11);
    sim.Register().SetBaseBaud(listen);
    sim.Link.SetTiming(TLinkTiming{});
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_changed: %s\n", qPrintable(sim.Error));
        return run;
    }
    state.PortDevice = sim.Device();
    // The register holds the table, and the program knows it does (as after
    // a full download).
    TRegisterImage known;
    known.ModelNo = 1;
    known.TypeCode = 11;
    known.PriceDecimals = 2;
    known.NameWidth = ModelRow(1).NameWidth;
    known.Address = KnownAddress(state);
    known.Taken = QDateTime::currentDateTime();
    for (int p = 1; p <= PLUs; ++p) {
        const QByteArray record = PLURecordToSend(state, p, 2);
        SetSimPLURecord(sim.Register(), p, record);
        known.PLU.insert(p, record);
    }
    QString error;
    if (!SaveKnownImage(state, known, error)) {
        std::fprintf(stderr, "bench_changed: %s\n", qPrintable(error));
        return run;
    }
    if (remembered) RememberSpeed(state, listen == 115200 ? Baud115200 : Baud9600);
    QRandomGenerator random(1);
    for (int i = 0; i < Changed;) {
        const int p = 1 + int(random.bounded(PLUs));
        const QString price = FormatNumber(50 + i, 2);
        if (state.Tables.PLU.Cell(p, pcPrice) == price) continue;
        state.Tables.PLU.SetCell(p, pcPrice, price);
        ++i;
    }
    TQuietOperator op;
    TSessions sessions(state, sim.Link, op);
    RegisterItemTransfers(sessions);
    const TDownloadRequest request{{TDownloadItem::PLU}, {1, PLUs}, {}};
    sim.Register().ClearLog();
    const int framesBefore = sim.Link.FramesSent();
    QElapsedTimer t;
    t.start();
    if (full) {
        run.Ok = sessions.Download(request).Ok();
    } else {
        const TChangedDownload d = DownloadChanges(sessions, request, 1);
        run.Ok = d.Ok();
        if (!run.Ok) std::fprintf(stderr, "bench_changed: %s\n", qPrintable(d.Refusal));
    }
    run.WallS = t.nsecsElapsed() / 1e9;
    sim.WaitUntilHeard();
    run.Frames = sim.Link.FramesSent() - framesBefore;
    run.PLUWrites = CountFrames(sim.Register(), 13);
    for (const TSimLogEntry &e : sim.Register().Log())
        if ((e.Command == 14 && e.BlockNo == 1) || e.Command == -1) ++run.Handshakes;
    return run;
}

void Print(const char *what, const TRun &r) {
    std::printf("%s: %.2f s, %d frames sent, %d PLU writes, %d handshakes\n", what, r.WallS,
                r.Frames, r.PLUWrites, r.Handshakes);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bool full = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--full") == 0) full = true;

    const TRun at9600 = Run(9600, true, false);
    const TRun at115200 = Run(115200, true, false);
    const TRun searched = Run(115200, false, false);
    if (!at9600.Ok || !at115200.Ok || !searched.Ok) return 1;
    Print("changed, register at 9600", at9600);
    Print("changed, register at 115200, speed remembered", at115200);
    Print("changed, register at 115200, speed searched", searched);
    // A full download: one 301-byte frame and a one-byte answer per PLU.
    std::printf("full download wire time: %.1f s for %d PLUs\n", PLUs * 302 * 10.0 / 115200, PLUs);
    if (full) {
        const TRun whole = Run(9600, true, true);
        if (!whole.Ok) return 1;
        Print("full download, register at 9600", whole);
    }
    return 0;
}
