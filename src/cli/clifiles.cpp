/*
 * Checks and writes the files named on the command line, and each function returns an empty text
 * on success or why it failed. Report files go through OutputProblem and WriteOutput. Standard
 * output is written and flushed with the C library so that a failed write comes back as error
 * text. The trace file is tried by opening it for appending. Item files are checked as regular
 * files for reading, or as targets that SaveProblem accepts for saving.
 */
#include "clifiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/outputfile.h"
#include "text/savefile.h"

namespace {

const QString NotRegular = QStringLiteral("not a regular file");
const QString IsFolder = QStringLiteral("is a folder");

// A file that exists and is a device, a pipe or a socket.
bool IsDeviceOrPipe(const QFileInfo &info) {
    return info.exists() && !info.isFile() && !info.isDir();
}

}  // namespace

QString ReportFileProblem(const QString &path) {
    return OutputProblem(path);
}

QString WriteReportFile(const QString &path, const QByteArray &bytes) {
    return WriteOutput(path, bytes);
}

QString WriteStdout(const QByteArray &bytes) {
    // errno is cleared so that a value left by earlier code is not reported; when fwrite or fflush
    // fails without setting it, EIO's text stands in.
    errno = 0;
    // A short write and a failed flush give the same error text; the flush is what surfaces a full
    // disk behind a redirected stdout.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        return QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return QString();
}

QString TraceFileProblem(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir()) return IsFolder;
    QFile file(path);
    // Append mode creates a missing file and keeps an existing one's contents; the QFile closes
    // when it goes out of scope, so only the open is tried.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return file.errorString();
    return QString();
}

QString ItemFileReadProblem(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir()) return IsFolder;
    // A path that does not exist is neither a folder nor a file, so it also gets "not a regular
    // file".
    return info.isFile() ? QString() : NotRegular;
}

QString ItemFileSaveProblem(const QString &path) {
    // Only an existing device, pipe or socket is refused here; a missing path is passed to
    // SaveProblem, so a new file can be saved.
    if (IsDeviceOrPipe(QFileInfo(path))) return NotRegular;
    return SaveProblem(path);
}
