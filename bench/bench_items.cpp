// Item tables on a full 7000-PLU model: one name-cell check, opening and
// saving an item file set, and the program's resident memory with the full
// table shown in the main window.
//
//   build/bin/bench_items
//
// Goals: a check under 2 ms, open and save under 150 ms each, memory under
// 120 MB.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchmemory.h"
#include "items/itemfiles.h"
#include "items/itemgrid.h"
#include "mainform.h"
#include "session/programstate.h"
#include "text/operator.h"

namespace {

// Messages go nowhere: the benchmark only times.
struct TCountingOperator : TSilentOperator {
    void Information(const QString &) override { ++Boxes; }
    void Error(const QString &) override { ++Boxes; }
    int Boxes = 0;
};

struct TFigures {
    double Mean = 0, Max = 0, Median = 0, P99 = 0;
};

TFigures Summarise(std::vector<double> ms) {
    TFigures f;
    std::sort(ms.begin(), ms.end());
    for (double v : ms) f.Mean += v;
    f.Mean /= double(ms.size());
    f.Max = ms.back();
    f.Median = ms[ms.size() / 2];
    f.P99 = ms[ms.size() * 99 / 100];
    return f;
}

double Ms(const QElapsedTimer &t) {
    return double(t.nsecsElapsed()) / 1e6;
}

const char *Verdict(double value, double goal) {
    return value < goal ? "ok" : "MISSED";
}

void FullModel(TProgramState &state) {
    state.Model.SelectModel(1);  // 7000 PLUs, 40-character names
    state.ApplyModel();
    state.Texts.PLU.Limits[pcName] = state.Model.NameWidth;
    state.Texts.Dept.Limits[dcName] = state.Model.NameWidth;
    state.Tables.FillTestData();
}

void BenchChecks() {
    TProgramState state;
    FullModel(state);
    TItemTables &t = state.Tables;
    // Every departure from a name cell: the row's own name (passes after a
    // look-up in every PLU row and every department), and a repeated name
    // (fails on the first matching row, the last row of the table).
    std::vector<double> pass, repeat, dept;
    for (int i = 0; i < 2000; ++i) {
        const int row = 1 + (i * 7919) % 7000;
        QElapsedTimer timer;
        timer.start();
        const bool ok = t.ValidateCell(t.PLU, pcName, row).Ok;
        pass.push_back(Ms(timer));
        if (!ok) std::printf("unexpected failed check in row %d\n", row);
    }
    t.PLU.SetCell(3, pcName, "plu 7000");
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer timer;
        timer.start();
        const TCellCheck r = t.ValidateCell(t.PLU, pcName, 3);
        repeat.push_back(Ms(timer));
        if (r.Ok) std::printf("unexpected passed check\n");
    }
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer timer;
        timer.start();
        t.ValidateCell(t.Dept, dcName, 1 + i % 8);
        dept.push_back(Ms(timer));
    }
    for (const auto &[name, v] :
         {std::pair{"PLU name, unique", &pass}, std::pair{"PLU name, repeated", &repeat},
          std::pair{"department name", &dept}}) {
        const TFigures f = Summarise(*v);
        // The 99th percentile: a single slow sample on a shared machine is the
        // scheduler, not the check.
        std::printf(
            "check %-20s on 7000 rows: mean %.4f ms, 99%% %.4f ms, max %.4f ms   (goal < 2 ms: "
            "%s)\n",
            name, f.Mean, f.P99, f.Max, Verdict(f.P99, 2));
    }
}

void BenchFiles() {
    QTemporaryDir dir;
    TProgramState state;
    FullModel(state);
    TCountingOperator op;
    const QString path = dir.filePath("full.PLU");
    std::vector<double> save, open;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!WriteItemFiles(state.Tables, path, op)) std::printf("save failed\n");
        save.push_back(Ms(timer));
        timer.restart();
        state.Tables.NewDocument();
        if (!ReadItemFiles(state.Tables, path, op)) std::printf("open stopped\n");
        open.push_back(Ms(timer));
    }
    const TFigures s = Summarise(save), o = Summarise(open);
    std::printf(
        "save 7000-row item file set (%lld bytes): median %.1f ms, max %.1f ms   (goal < 150 ms: "
        "%s)\n",
        QFileInfo(path).size(), s.Median, s.Max, Verdict(s.Max, 150));
    std::printf(
        "open 7000-row item file set:                median %.1f ms, max %.1f ms   (goal < 150 ms: "
        "%s)\n",
        o.Median, o.Max, Verdict(o.Max, 150));
    if (state.Tables.PLU.Cell(7000, pcName) != "PLU-7000") std::printf("round trip lost rows\n");
}

void BenchMemory() {
    QTemporaryDir dir;
    {
        QFile cfg(dir.filePath("SYSTEM.CFG"));
        cfg.open(QIODevice::WriteOnly);
        cfg.write("[Other]\r\nService=1\r\n");
    }
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());
    state.LoadStartSettings();
    TMainForm form(state);
    form.show();
    QApplication::processEvents();
    TDocumentController &document = form.Document();
    TItemGrid *plu = form.Grid(TTableKind::PLU);
    document.FillTestData();
    // Show the whole table once: page to the last row and back.
    QScrollBar *bar = plu->verticalScrollBar();
    for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
        bar->setValue(v);
        plu->viewport()->repaint();
    }
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    form.grab();
    // Open and save through the window, with both grids showing the tables.
    TCountingOperator op;
    form.SetItemSeams(&op, document.Dialogs());
    const QString path = dir.filePath("shown.PLU");
    QElapsedTimer timer;
    timer.start();
    document.WriteItemFiles(path);
    const double saveMs = Ms(timer);
    timer.restart();
    document.NewDocument();
    document.ReadItemFiles(path);
    QApplication::processEvents();
    plu->viewport()->repaint();
    const double openMs = Ms(timer);
    std::printf(
        "save with the grids shown: %.1f ms, open with the grids shown (repainted): %.1f ms   "
        "(goal < 150 ms: %s)\n",
        saveMs, openMs, Verdict(std::max(saveMs, openMs), 150));
    std::printf(
        "resident memory, 7000-row table shown: %.1f MB (peak %.1f MB)   (goal < 120 MB: %s)\n",
        StatusMB("VmRSS:"), StatusMB("VmHWM:"), Verdict(StatusMB("VmHWM:"), 120));
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Memory first, while the process holds nothing else.
    BenchMemory();
    BenchChecks();
    BenchFiles();
    return 0;
}
