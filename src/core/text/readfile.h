#pragma once
// Reading the start of a file whole, for the readers that take a file's bytes
// at once (SD-card tables, logo pictures). At most `limit` bytes are read, so
// a file far larger than its format allows costs no memory.

#include <QByteArray>
#include <QString>

struct TFileStart {
    bool Ok = false;
    bool Exists = false;
    QByteArray Bytes;  // the first min(Size, limit) bytes
    qint64 Size = 0;   // the file's whole size
    QString Error;     // why it could not be read (when not Ok)
};

TFileStart ReadFileStart(const QString &path, qint64 limit);

class QIODevice;

// "-" or /dev/stdin: the standard input, for the command line's readers.
bool IsStandardInputName(const QString &path);

// At most `limit` bytes of an open file (a regular one, a pipe, a terminal),
// read in pieces until its end: one whose size nobody knows beforehand costs
// no more memory than what is read. false when the read failed.
bool ReadAtMost(QIODevice &device, qint64 limit, QByteArray &bytes);
