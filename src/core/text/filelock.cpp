/*
 * Takes an exclusive flock on a lock file or a folder and holds it as long as the descriptor stays
 * open. After a failed attempt it records whether another holder was the cause and reads the
 * process id that holder wrote with LeaveProcessId.
 */
#include "filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

bool TFileLock::Lock(const QString &path, TWait wait, QString *why) {
    // Any lock this object holds is dropped first, and the results of the last failure are
    // cleared.
    Release();
    HolderPid = 0;
    IsBusy = false;
    const QFileInfo info(path);
    if (!info.isDir()) QDir().mkpath(info.absolutePath());
    const QByteArray name = QFile::encodeName(path);
    const int fd = info.isDir() ? ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                : ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int r;
    do {
        r = ::flock(fd, LOCK_EX | (wait == TWait::No ? LOCK_NB : 0));
    } while (r != 0 && errno == EINTR && wait == TWait::Yes);
    if (r != 0) {
        const int error = errno;
        // EWOULDBLOCK can come only from the non-blocking attempt.
        IsBusy = error == EWOULDBLOCK;
        if (!info.isDir()) {
            char buf[32] = {};
            if (::pread(fd, buf, sizeof buf - 1, 0) > 0)
                HolderPid = QByteArray(buf).trimmed().toLongLong();
        }
        ::close(fd);
        if (why) *why = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    Fd = fd;
    return true;
}

void TFileLock::LeaveProcessId() {
    if (Fd < 0) return;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The file is truncated first so that a shorter id does not keep the trailing digits of a
    // longer one.
    if (::ftruncate(Fd, 0) == 0 && ::pwrite(Fd, pid.constData(), size_t(pid.size()), 0) < 0) {
        // A holder without its id is still the holder: others say "busy"
        // without naming it.
    }
}

void TFileLock::Release() {
    if (Fd < 0) return;
    ::close(Fd);  // closing the only descriptor releases the lock
    Fd = -1;
}
