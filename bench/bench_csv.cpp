// CSV import of files far larger than a table: the time and the peak memory
// of importing a CSV file of nothing but empty lines (10 MB, and 60 MB), each
// of which must end in a refusal, not in the memory running out.
//
//   build/bin/bench_csv
//
// Goals: the 10 MB file in under 1 s with a peak of under 4 times its size
// above what the program held before.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "benchmemory.h"
#include "items/csvfile.h"
#include "session/programstate.h"

namespace {

// The peak resident memory starts again from the memory now resident.
void ResetPeak() {
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

bool WriteEmptyLines(const QString &path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray chunk(1 << 20, '\n');
    for (qint64 done = 0; done < bytes; done += chunk.size())
        if (f.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - done)) < 0)
            return false;
    return true;
}

void Bench(const QTemporaryDir &dir, int megabytes) {
    const QString path = dir.filePath(QString("empty%1.csv").arg(megabytes));
    if (!WriteEmptyLines(path, qint64(megabytes) << 20)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return;
    }
    TProgramState state;
    state.Model.SelectModel(1);
    state.ApplyModel();
    ResetPeak();
    const double before = StatusMB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const TCsvImport r = ImportCsvFile(state.Tables, TTableKind::PLU, path);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double peak = StatusMB("VmHWM:") - before;
    std::printf(
        "csv of empty lines, %d MB: %.1f ms, peak memory %.1f MB above the start (%.2f x "
        "the file); %s\n",
        megabytes, ms, peak, peak / megabytes,
        r.Ok ? "imported" : qPrintable("refused: " + r.Error));
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Bench(dir, 10);
    Bench(dir, 60);
    return 0;
}
