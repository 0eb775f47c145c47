// Prints how long the program takes from start to a shown main window, and its
// resident memory then. Runs offscreen unless a platform is given.
//
//   bench_startup [--model N] [--language CODE]
//
// Without options the window starts with the defaults (model 0: 5000 PLU
// rows, English). --model 1 starts with a model of 7000 PLU rows; --language
// pl starts in Polish, with the language file lang/veltrano.pl.LNG of the
// source tree beside the program and Qt's own translations.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "mainform.h"
#include "session/programstate.h"

#ifndef VELTRANO_SOURCE_DIR
#define VELTRANO_SOURCE_DIR "."
#endif

static long ResidentKiB() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int model = -1;
    QByteArray language;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--model") == 0) {
            model = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--language") == 0) {
            language = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: bench_startup [--model N] [--language CODE]\n");
            return 2;
        }
    }
    // The settings file and the language file are written before the clock
    // starts: the program finds them in its folder.
    QTemporaryDir dir;  // no settings file: the defaults
    QByteArray settings = "[Other]\r\n";
    if (model >= 0) settings += "Service=" + QByteArray::number(model) + "\r\n";
    if (!language.isEmpty()) {
        settings += "Language=" + language + "\r\n";
        const QString name = "veltrano." + QString::fromLatin1(language) + ".LNG";
        if (!QFile::copy(QStringLiteral(VELTRANO_SOURCE_DIR "/lang/") + name, dir.filePath(name))) {
            std::fprintf(stderr, "no language file %s\n", qPrintable(name));
            return 1;
        }
    }
    if (model >= 0 || !language.isEmpty()) {
        QFile f(dir.filePath("SYSTEM.CFG"));
        if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size()) return 1;
    }
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());
    state.LoadStartSettings();
    TMainForm form(state);
    form.SetProgramFile(dir.filePath("veltrano"));
    form.show();
    app.processEvents();
    const qint64 ms = clock.elapsed();
    std::printf("start-up to shown main window: %lld ms\n", static_cast<long long>(ms));
    std::printf("resident memory after start-up: %.1f MB\n", ResidentKiB() / 1024.0);
    return 0;
}
