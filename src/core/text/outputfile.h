#pragma once
// Where a command writes its result: a file it replaces, a device, a pipe, or
// the standard output.
//
// "-" (and /dev/stdout) is the standard output. A path that names an existing
// character device, FIFO or socket is opened and written directly: the device
// or pipe stays what it is (an atomic save would put a regular file in its
// place). Anything else, a regular file or a new one, is saved atomically
// through SaveFileAtomically: only a complete file replaces the old one.

#include <QByteArray>
#include <QString>

// "-" or /dev/stdout.
bool IsStandardOutputName(const QString &path);

// Whether `path` is written directly (the standard output, a device, a pipe)
// rather than replaced.
bool IsStreamOutput(const QString &path);

// Why output to `path` cannot start, checked before the work that produces it
// (a folder, a folder that does not take a new file, a device not writable);
// empty when it can. Touches nothing.
QString OutputProblem(const QString &path);

// Writes `bytes` to `path` as above; empty when done, otherwise the system's
// reason.
QString WriteOutput(const QString &path, const QByteArray &bytes);
