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
