/*
 * Reads a bounded number of bytes. ReadFileStart opens a path itself and also reports whether it
 * exists and its whole size, while ReadAtMost drains an already open device in 64 KiB pieces. On a
 * failed read both discard what they had read.
 */
#include "readfile.h"

#include <QFile>
#include <algorithm>

TFileStart ReadFileStart(const QString &path, qint64 limit) {
    TFileStart r;
    QFile f(path);
    // Taken before opening, so a file that exists but cannot be opened can be told apart from a
    // missing one.
    r.Exists = f.exists();
    if (!f.open(QIODevice::ReadOnly)) {
        r.Error = f.errorString();
        return r;
    }
    r.Size = f.size();
    r.Bytes = f.read(limit);
    if (f.error() != QFileDevice::NoError) {
        r.Error = f.errorString();
        r.Bytes.clear();
        return r;
    }
    r.Ok = true;
    return r;
}

bool IsStandardInputName(const QString &path) {
    return path == QLatin1String("-") || path == QLatin1String("/dev/stdin");
}

bool ReadAtMost(QIODevice &device, qint64 limit, QByteArray &bytes) {
    constexpr qint64 Piece = 64 * 1024;
    bytes.clear();
    while (bytes.size() < limit) {
        const qint64 want = std::min(Piece, limit - qint64(bytes.size()));
        const qsizetype at = bytes.size();
        // Grown by the piece requested, then cut to what actually arrived, so bytes keeps no
        // unread space.
        bytes.resize(at + qsizetype(want));
        const qint64 n = device.read(bytes.data() + at, want);
        if (n < 0) {
            bytes.clear();
            return false;
        }
        bytes.resize(at + qsizetype(n));
        // A file's read waits for a pipe's or a terminal's bytes: nothing
        // read is its end.
        if (n == 0) break;
    }
    return true;
}
