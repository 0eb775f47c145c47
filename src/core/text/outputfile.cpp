#include "outputfile.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "savefile.h"

namespace {

// An existing file that is a device, a pipe or a socket.
bool IsDeviceOrPipe(const QFileInfo &info) {
    return info.exists() && !info.isFile() && !info.isDir();
}

// Writes all of `bytes` to an open unbuffered device; a short write is
// followed by the rest, a refused one ends with the device's reason.
QString WriteAll(QFile &file, const QByteArray &bytes) {
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) return file.errorString();
        done += n;
    }
    return QString();
}

}  // namespace

bool IsStandardOutputName(const QString &path) {
    return path == QLatin1String("-") || path == QLatin1String("/dev/stdout");
}

bool IsStreamOutput(const QString &path) {
    return IsStandardOutputName(path) || IsDeviceOrPipe(QFileInfo(path));
}

QString OutputProblem(const QString &path) {
    if (IsStandardOutputName(path)) return QString();
    const QFileInfo info(path);
    if (IsDeviceOrPipe(info))
        return info.isWritable() ? QString() : QStringLiteral("Permission denied");
    return SaveProblem(path);
}

QString WriteOutput(const QString &path, const QByteArray &bytes) {
    if (IsStandardOutputName(path)) {
        // What the program printed before through stdio goes first.
        std::fflush(stdout);
        QFile out;
        if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
            return out.errorString();
        return WriteAll(out, bytes);
    }
    if (IsDeviceOrPipe(QFileInfo(path))) {
        // Unbuffered, so that a write the device refuses fails here with the
        // device's reason. Opening a FIFO waits for its reader.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
        return WriteAll(file, bytes);
    }
    QString why;
    return SaveFileAtomically(path, bytes, &why) ? QString() : why;
}
