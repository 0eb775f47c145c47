#include "savefile.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The name QSaveFile gives the temporary of `name`: a dot and six letters.
bool IsTemporaryName(const QString &candidate, const QString &name) {
    if (candidate.size() != name.size() + 7 || !candidate.startsWith(name) ||
        candidate[name.size()] != u'.')
        return false;
    for (qsizetype i = name.size() + 1; i < candidate.size(); ++i) {
        const char16_t c = candidate[i].unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
    }
    return true;
}

}  // namespace

QStringList StaleTemporaries(const QString &path) {
    // A save writes beside the file a link points to.
    QFileInfo target(path);
    if (target.isSymLink() && !target.canonicalFilePath().isEmpty())
        target = QFileInfo(target.canonicalFilePath());
    const QString name = target.fileName();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-StaleTemporaryAge);
    QStringList stale;
    const QFileInfoList entries = target.absoluteDir().entryInfoList(
        {name + ".??????"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &f : entries)
        if (IsTemporaryName(f.fileName(), name) && f.isFile() && !f.isSymLink() &&
            f.ownerId() == ::getuid() && f.lastModified().toUTC() < before)
            stale << f.absoluteFilePath();
    return stale;
}

void RemoveStaleTemporaries(const QString &path) {
    for (const QString &f : StaleTemporaries(path)) QFile::remove(f);
}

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
    for (const TFileToSave &f : files) RemoveStaleTemporaries(f.Path);
    return true;
}
