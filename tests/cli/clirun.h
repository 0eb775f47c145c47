#pragma once
// veltrano-cli as a process, for the command line's tests.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tempprogramdir.h"

// Runs the CLI in `dir` (quiet, the link's waits a tenth of the register's)
// with `args`; its exit code (-1 when it did not end), what it printed in
// `out` and `err`.
inline int RunCli(const TTempProgramDir &dir, const QStringList &args, QString &out, QString &err) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELTRANO_TIME_SCALE", "0.1");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/veltrano-cli",
            QStringList{"--dir", dir.State.ProgramDir, "--quiet"} + args);
    const bool done = p.waitForFinished(60000);
    out = QString::fromLocal8Bit(p.readAllStandardOutput());
    err = QString::fromLocal8Bit(p.readAllStandardError());
    return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
