// How long whole transfers take: a 7000-PLU download and upload through the
// sessions against the simulated register, paced like a real line at 115200
// baud and divided by their wire time, and unpaced blocks per second.
//
//     build/bin/bench_sessions [--plu N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "items/itemtables.h"
#include "session/programstate.h"
#include "session/registry.h"
#include "session/sessions.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"
#include "text/operator.h"

namespace {

// Nobody watches: every line is accepted, nothing is asked.
class TQuietOperator : public TSilentOperator {
  public:
    void ShowStatus(bool error, const QString &text) override {
        if (error) std::fprintf(stderr, "bench_sessions: %s\n", qPrintable(text));
    }
    void Error(const QString &text) override { ShowStatus(true, text); }
};

struct TRun {
    double DownloadS = 0, UploadS = 0;
    int Blocks = 0;  // data blocks each way
    bool Ok = false;
};

TRun Run(bool paced, int plus) {
    TRun run;
    QTemporaryDir dir;
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());
    state.Model.SelectModel(1);  // 7000 PLUs, wide records
    state.ApplyModel();
    state.Tables.FillTestData();
    TSimFixture sim;
    sim.Sim.Line.Pace = paced;
    sim.Register().SetTypeCode(11);
    if (!sim.Start()) {
        std::fprintf(stderr, "bench_sessions: %s\n", qPrintable(sim.Error));
        return run;
    }
    state.PortDevice = sim.Device();
    // A paced line takes the wire time of what the register hears too: a
    // handshake at 9600 outlasts the tests' short reply windows, so the paced
    // run keeps the register's own.
    if (paced) sim.Link.SetTiming(TLinkTiming{});
    TQuietOperator op;
    TSessions sessions(state, sim.Link, op);
    RegisterItemTransfers(sessions);

    QElapsedTimer t;
    t.start();
    if (!sessions.Download({{TDownloadItem::PLU}, {1, plus}, {}})) return run;
    run.DownloadS = t.nsecsElapsed() / 1e9;

    t.restart();
    if (!sessions.Upload({{TUploadItem::PLU}, {1, plus}})) return run;
    run.UploadS = t.nsecsElapsed() / 1e9;
    run.Blocks = plus;
    run.Ok = true;
    return run;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int plus = 7000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--plu") == 0)
            plus = std::max(1, std::min(7000, std::atoi(argv[i + 1])));

    // Wire time at 115200 baud, 10 bits a byte. A download is one 301-byte frame
    // and a one-byte answer per PLU; an upload a request frame and an answer
    // frame per block of three wide records. Each session adds its handshake,
    // identity, status and disconnect frames.
    const double byteS = 10.0 / 115200;
    const int uploadBlocks = (plus + 2) / 3;
    const double sessionFrames = 3 * 2 * 301 + 301 + 1;
    const double downloadWire = (plus * (301 + 1) + sessionFrames) * byteS;
    const double uploadWire = (uploadBlocks * 2 * 301 + sessionFrames) * byteS;

    const TRun paced = Run(true, plus);
    if (!paced.Ok) return 1;
    std::printf(
        "paced at 115200, %d PLUs: download %.2f s / wire %.2f s = %.3f; "
        "upload %.2f s / wire %.2f s = %.3f (goal <= 1.05)\n",
        plus, paced.DownloadS, downloadWire, paced.DownloadS / downloadWire, paced.UploadS,
        uploadWire, paced.UploadS / uploadWire);

    const TRun fast = Run(false, plus);
    if (!fast.Ok) return 1;
    std::printf("unpaced, %d PLUs: download %.0f blocks/s, upload %.0f blocks/s (goal >= 2000)\n",
                plus, plus / fast.DownloadS, uploadBlocks / fast.UploadS);
    return 0;
}
