// Prints how long the program takes from start to a shown main window, and its
// resident memory then. Runs offscreen unless a platform is given.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "mainform.h"
#include "session/programstate.h"

static long ResidentKiB() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QTemporaryDir dir;  // no settings file: the defaults
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());
    state.LoadStartSettings();
    TMainForm form(state);
    form.show();
    app.processEvents();
    const qint64 ms = clock.elapsed();
    std::printf("start-up to shown main window: %lld ms\n", static_cast<long long>(ms));
    std::printf("resident memory after start-up: %.1f MB\n", ResidentKiB() / 1024.0);
    return 0;
}
