#include "savefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// What a save's temporary is called: the file's name, ".veltrano-" and six
// letters or digits. A name no person gives a file, so that removing an old
// one never takes a file of the user's (shop.PLU.backup stays).
const QString TemporaryMark = QStringLiteral(".veltrano-");

bool IsTemporaryName(const QString &candidate, const QString &name) {
    const QString prefix = name + TemporaryMark;
    if (candidate.size() != prefix.size() + 6 || !candidate.startsWith(prefix)) return false;
    for (qsizetype i = prefix.size(); i < candidate.size(); ++i) {
        const char16_t c = candidate[i].unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// The file a save replaces: a link's target, so that the link stays.
QString SaveTarget(const QString &path) {
    const QFileInfo info(path);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) return info.canonicalFilePath();
    return info.absoluteFilePath();
}

// The permission bits a new file gets from this process: 0666 less the umask
// (read from the kernel, as setting it to learn it would race other threads).
mode_t NewFileMode() {
    static const mode_t mode = [] {
        mode_t mask = 022;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    mask = mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

// One file being saved: its complete temporary beside its target.
class TTemporary {
  public:
    explicit TTemporary(const QString &path)
        : Target(SaveTarget(path)), File(Target + TemporaryMark + QStringLiteral("XXXXXX")) {
        File.setAutoRemove(false);
    }
    ~TTemporary() {
        if (!Renamed && !File.fileName().isEmpty() && Opened) QFile::remove(File.fileName());
    }

    // Writes `bytes` into the temporary: every write, the flush and the sync
    // to disk checked, so that a file system that reports a full disk late
    // still fails here, before any rename. The reason of a failure, or empty.
    QString Write(const QByteArray &bytes) {
        if (QFileInfo(Target).isDir()) return QStringLiteral("is a folder");
        if (!File.open()) return File.errorString();
        Opened = true;
        // The new file keeps the old one's permissions, or gets a new file's.
        struct stat old {};
        const mode_t mode = ::stat(QFile::encodeName(Target).constData(), &old) == 0
                                ? mode_t(old.st_mode & 07777)
                                : NewFileMode();
        if (::fchmod(File.handle(), mode) != 0) return SystemReason();
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 n = File.write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0) return File.errorString();
            done += n;
        }
        if (!File.flush() || File.error() != QFileDevice::NoError) return File.errorString();
        if (::fsync(File.handle()) != 0) return SystemReason();
        File.close();
        if (File.error() != QFileDevice::NoError) return File.errorString();
        return QString();
    }

    // Puts the complete temporary in the target's place.
    QString Replace() {
        if (::rename(QFile::encodeName(File.fileName()).constData(),
                     QFile::encodeName(Target).constData()) != 0)
            return SystemReason();
        Renamed = true;
        return QString();
    }

  private:
    static QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

    QString Target;
    QTemporaryFile File;
    bool Opened = false;
    bool Renamed = false;
};

}  // namespace

QStringList StaleTemporaries(const QString &path) {
    const QFileInfo target(SaveTarget(path));
    const QString name = target.fileName();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-StaleTemporaryAge);
    QStringList stale;
    const QFileInfoList entries =
        target.absoluteDir().entryInfoList({name + TemporaryMark + QStringLiteral("??????")},
                                           QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &f : entries)
        if (IsTemporaryName(f.fileName(), name) && f.isFile() && !f.isSymLink() &&
            f.ownerId() == ::getuid() && f.lastModified().toUTC() < before)
            stale << f.absoluteFilePath();
    return stale;
}

void RemoveStaleTemporaries(const QString &path) {
    for (const QString &f : StaleTemporaries(path)) QFile::remove(f);
}

QString SaveProblem(const QString &path) {
    // A temporary made beside the target and removed again; the target is
    // not touched.
    if (QFileInfo(path).isDir()) return QStringLiteral("is a folder");
    TTemporary probe(path);
    return probe.Write(QByteArray());
}

bool SaveFileAtomically(const QString &path, const QByteArray &bytes, QString *error) {
    return SaveFilesAtomically({{path, bytes}}, error);
}

bool SaveFilesAtomically(const QList<TFileToSave> &files, QString *error, qsizetype *failed) {
    // A temporary that is not renamed is removed when it goes.
    std::vector<std::unique_ptr<TTemporary>> temporaries;
    const auto fail = [&](qsizetype i, const QString &why) {
        if (error) *error = why;
        if (failed) *failed = i;
        return false;
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        auto file = std::make_unique<TTemporary>(files[i].Path);
        if (const QString why = file->Write(files[i].Bytes); !why.isEmpty()) return fail(i, why);
        temporaries.push_back(std::move(file));
    }
    // Every file is complete on disk: now they replace the old ones.
    for (qsizetype i = 0; i < files.size(); ++i)
        if (const QString why = temporaries[size_t(i)]->Replace(); !why.isEmpty())
            return fail(i, why);
    for (const TFileToSave &f : files) RemoveStaleTemporaries(f.Path);
    return true;
}
