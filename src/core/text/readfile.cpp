#include "readfile.h"

#include <QFile>

TFileStart ReadFileStart(const QString &path, qint64 limit) {
    TFileStart r;
    QFile f(path);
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
