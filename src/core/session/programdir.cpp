#include "programdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QString UserDataDir() {
    // One folder for the program, the CLI and the simulator, whatever each
    // executable is called.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/veltrano");
}

bool IsInstalledLayout(const QString &exeDir) {
    const QDir dir(exeDir);
    return dir.dirName() == QLatin1String("bin") &&
           QFileInfo(dir.absoluteFilePath(QStringLiteral("../share/veltrano"))).isDir();
}

QString ChooseProgramDir(const QString &exeDir, const QString &userDataDir,
                         const std::function<bool(const QString &)> &isWritable) {
    if (!IsInstalledLayout(exeDir) && isWritable(exeDir)) return exeDir;
    return userDataDir;
}

namespace {

bool MayWrite(const QString &dir) {
#ifdef Q_OS_UNIX
    // access() also says no on a read-only file system, even to root.
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
#else
    return QFileInfo(dir).isWritable();
#endif
}

}  // namespace

QString ProgramDirFor(const QString &exeDir) {
    const QString dir = ChooseProgramDir(exeDir, UserDataDir(), MayWrite);
    if (dir != exeDir) QDir().mkpath(dir);
    return dir;
}
