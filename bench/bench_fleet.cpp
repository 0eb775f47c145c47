// Many registers at once in one program, as the window's Download to
// registers sends: simulated registers over TCP (one thread serves them all),
// paced like a line at 115200 baud with the register's own reply windows,
// each holding 500 PLUs the program knows it holds; 10 prices changed. The
// changes go to one register alone, then to 50 at once (50 sessions at a
// time), each session on a worker thread of its own over one snapshot of the
// tables. Prints both wall times, their ratio and the CPU the process took
// (the simulated registers' thread included).
//
//     build/bin/bench_fleet
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>
#include <iterator>

#include "items/itemtables.h"
#include "model/model.h"
#include "session/changeddownload.h"
#include "session/fleetdownload.h"
#include "session/knownimage.h"
#include "session/programstate.h"
#include "session/registerchoice.h"
#include "settings/inifile.h"
#include "sim/ecrsim.h"
#include "sim/simtables.h"
#include "text/helpers.h"
#include "text/savefile.h"

namespace {

constexpr int Registers = 51;  // Till1..Till50 at once, Till51 alone
constexpr int PLUs = 500;
constexpr int ChangedPLUs[] = {11, 57, 98, 140, 177, 230, 301, 356, 420, 488};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TFleetRun {
    bool Ok = false;
    double WallS = 0;
    double CpuS = 0;
};

// The changes to `registers`, all at once; Ok when every one sent exactly
// the changed records.
TFleetRun SendChanges(const TProgramState &state, const QList<TRegisterEntry> &registers) {
    TRegisterDownloadOptions options;
    options.Request = {{TDownloadItem::PLU}, {1, PLUs}, {}};
    options.ChangedOnly = true;
    TFleetDownload fleet(state, registers, options);
    fleet.Jobs = int(registers.size());
    fleet.Timing = TLinkTiming{};
    QEventLoop loop;
    QObject::connect(&fleet, &TFleetDownload::Finished, &loop, &QEventLoop::quit);
    TFleetRun run;
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    fleet.Start();
    if (!fleet.Done()) loop.exec();
    run.WallS = double(clock.nsecsElapsed()) / 1e9;
    run.CpuS = CpuSeconds() - cpu;
    run.Ok = fleet.Done();
    for (int i = 0; i < fleet.Count(); ++i) {
        const TFleetRegister &r = fleet.Register(i);
        if (!r.Succeeded() || r.Result.Sent != int(std::size(ChangedPLUs))) {
            std::fprintf(stderr, "bench_fleet: %s\n", qPrintable(fleet.SummaryRow(i).join(" | ")));
            run.Ok = false;
        }
    }
    return run;
}

void Row(const char *label, double value, const char *unit, const char *goal = nullptr,
         bool met = true) {
    if (goal)
        std::printf("  %-50s %10.2f %-8s goal %-9s %s\n", label, value, unit, goal,
                    met ? "ok" : "MISSED");
    else
        std::printf("  %-50s %10.2f %-8s no goal set\n", label, value, unit);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());

    TEcrSimGroup sims(Registers);
    QString error;
    if (!sims.ListenTcp("127.0.0.1", 0, &error)) {
        std::fprintf(stderr, "bench_fleet: %s\n", qPrintable(error));
        return 1;
    }
    QByteArray cfg = "[Comm]\r\nPort=1\r\n[Registers]\r\n";
    for (int i = 0; i < Registers; ++i)
        cfg += QString("Till%1=%2\r\n").arg(i + 1).arg(sims[i].TcpAddress()).toLatin1();
    if (!SaveFileAtomically(state.SettingsPath(), cfg, &error)) {
        std::fprintf(stderr, "bench_fleet: %s\n", qPrintable(error));
        return 1;
    }
    state.LoadStartSettings();
    state.ApplyModel();
    TItemTable &plu = state.Tables.PLU;
    for (int p = 1; p <= PLUs; ++p) {
        plu.SetCell(p, pcName, QString("ITEM %1").arg(p));
        plu.SetCell(p, pcPrice, "1.00");
        plu.SetCell(p, pcDept, "1");
    }
    // Every register holds the table, and the program knows it does (as
    // after a full download to it).
    const int model = state.Model.ModelNo;
    const QList<TRegisterEntry> all = TRegisterList::Read(TIniFile(state.SettingsPath())).Registers;
    for (int i = 0; i < Registers; ++i) {
        sims[i].Line.Pace = true;
        sims[i].Register().SetTypeCode(ModelRow(model).TypeCode);
        const std::unique_ptr<TProgramState> one = state.CopyForSession();
        UseRegister(*one, all[i]);
        TRegisterImage known;
        known.ModelNo = model;
        known.TypeCode = ModelRow(model).TypeCode;
        known.PriceDecimals = 2;
        known.NameWidth = ModelRow(model).NameWidth;
        known.Address = KnownAddress(*one);
        known.Taken = QDateTime::currentDateTime();
        for (int p = 1; p <= PLUs; ++p) {
            const QByteArray record = PLURecordToSend(*one, p, 2);
            SetSimPLURecord(sims[i].Register(), p, record);
            known.PLU.insert(p, record);
        }
        if (!SaveKnownImage(*one, known, error)) {
            std::fprintf(stderr, "bench_fleet: %s\n", qPrintable(error));
            return 1;
        }
    }
    if (!sims.Start(&error)) {
        std::fprintf(stderr, "bench_fleet: %s\n", qPrintable(error));
        return 1;
    }
    for (const int p : ChangedPLUs) plu.SetCell(p, pcPrice, "9.99");

    const TFleetRun one = SendChanges(state, all.mid(Registers - 1));
    const TFleetRun fifty = SendChanges(state, all.mid(0, Registers - 1));
    if (!one.Ok || !fifty.Ok) return 1;
    const double ratio = fifty.WallS / one.WallS;
    std::printf("10 prices changed of 500 PLUs, changes only, paced 115200, in one program\n");
    Row("one register alone: wall time", one.WallS, "s");
    Row("50 registers at once: wall time", fifty.WallS, "s");
    Row("50 registers / one alone", ratio, "ratio", "<= 1.2", ratio <= 1.2);
    Row("CPU per session (simulator included)", fifty.CpuS / 50, "s");
    Row("CPU of 50 sessions / wall time", fifty.CpuS / fifty.WallS, "cores", "< 2",
        fifty.CpuS / fifty.WallS < 2);
    return 0;
}
