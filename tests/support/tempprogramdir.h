#pragma once
// A program folder of its own for a test: SYSTEM.CFG and staging files go
// there and vanish with it.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "session/programstate.h"

class TTempProgramDir {
  public:
    TTempProgramDir() { State.ProgramDir = WithTrailingSeparator(Dir.path()); }
    QString Path(const QString &name) const { return State.ProgramDir + name; }
    void WriteFile(const QString &name, const QByteArray &bytes) const {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QByteArray ReadFile(const QString &name) const {
        QFile f(Path(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void WriteSettings(const QByteArray &bytes) const { WriteFile("SYSTEM.CFG", bytes); }
    QByteArray Settings() const { return ReadFile("SYSTEM.CFG"); }

    QTemporaryDir Dir;
    TProgramState State;
};
