#include "savefile.h"

#include <unistd.h>

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Writes `bytes` into the temporary behind `file` (open, unbuffered): every
// write, the flush and the sync to disk checked, so that a file system that
// reports a full disk late still fails here, before any rename. The reason of
// a failure, or empty.
QString WriteComplete(QSaveFile &file, const QByteArray &bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) return file.errorString();
        done += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) return file.errorString();
    if (::fsync(file.handle()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

}  // namespace

bool SaveFileAtomically(const QString &path, const QByteArray &bytes, QString *error) {
    return SaveFilesAtomically({{path, bytes}}, error);
}

bool SaveFilesAtomically(const QList<TFileToSave> &files, QString *error, qsizetype *failed) {
    // A QSaveFile that is not committed removes its temporary when it goes.
    std::vector<std::unique_ptr<QSaveFile>> temporaries;
    const auto fail = [&](qsizetype i, const QString &why) {
        for (const auto &file : temporaries) file->cancelWriting();
        if (error) *error = why;
        if (failed) *failed = i;
        return false;
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        auto file = std::make_unique<QSaveFile>(files[i].Path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(i, file->errorString());
        if (const QString why = WriteComplete(*file, files[i].Bytes); !why.isEmpty())
            return fail(i, why);
        temporaries.push_back(std::move(file));
    }
    // Every file is complete on disk: now they replace the old ones.
    for (qsizetype i = 0; i < files.size(); ++i)
        if (!temporaries[size_t(i)]->commit())
            return fail(i, temporaries[size_t(i)]->errorString());
    return true;
}
