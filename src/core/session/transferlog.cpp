/*
 * Writes and reads the transfer log. Each entry becomes one compact JSON object on a line of its
 * own and is appended with a single write to an O_APPEND descriptor. The reader goes through the
 * file line by line: blank lines are skipped, and lines that are too long or are not entries are
 * counted as damaged, never as failures of the whole read.
 */
#include "transferlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The longest line the reader takes: a line of this program is a few hundred
// bytes.
constexpr qsizetype MaxLineLength = 64 * 1024;

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QString TransferLogPath(const QString &programDir) {
    return QDir(programDir).filePath(QStringLiteral("log/transfers.jsonl"));
}

QString CurrentUserName() {
    // The login name of the effective user; when the user database has no entry, the USER variable
    // is used, which may itself be empty.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QByteArray TransferLogLine(const TTransferLogEntry &e) {
    QJsonObject o;
    // Converting to its own offset makes the ISO text carry that offset explicitly (such as
    // "+02:00"), so the parser gets back the same instant.
    o["time"] = e.Time.toOffsetFromUtc(e.Time.offsetFromUtc()).toString(Qt::ISODate);
    o["user"] = e.User;
    o["register"] = e.Register;
    o["address"] = e.Address;
    o["command"] = e.Command;
    o["items"] = QJsonArray::fromStringList(e.Items);
    o["plu"] = e.PLUs;
    // The key is written only when counted; the parser sets AcknowledgedKnown from the key being
    // present, so the two round-trip.
    if (e.AcknowledgedKnown) o["acknowledged"] = e.Acknowledged;
    o["result"] = e.Result;
    o["detail"] = e.Detail;
    o["backup"] = e.Backup;
    o["verification"] = e.Verification;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool ParseTransferLogLine(const QByteArray &line, TTransferLogEntry &e) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject o = doc.object();
    // Only time, command and result are required; every other field that is missing reads as
    // empty.
    if (!o["time"].isString() || !o["command"].isString() || !o["result"].isString()) return false;
    // Cleared first so that fields from an earlier entry in `e` never survive a parse.
    e = {};
    e.Time = QDateTime::fromString(o["time"].toString(), Qt::ISODate);
    if (!e.Time.isValid()) return false;
    e.User = o["user"].toString();
    e.Register = o["register"].toString();
    e.Address = o["address"].toString();
    e.Command = o["command"].toString();
    for (const QJsonValue &v : o["items"].toArray()) e.Items << v.toString();
    e.PLUs = o["plu"].toString();
    e.AcknowledgedKnown = o["acknowledged"].isString();
    e.Acknowledged = o["acknowledged"].toString();
    e.Result = o["result"].toString();
    e.Detail = o["detail"].toString();
    e.Backup = o["backup"].toString();
    e.Verification = o["verification"].toString();
    return true;
}

bool AppendTransferLog(const QString &path, const TTransferLogEntry &entry, QString *error) {
    const auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    const QString dir = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) return fail(dir + ": the folder cannot be made");
    const QByteArray line = TransferLogLine(entry) + '\n';
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail(ErrnoText());
    // One write: with O_APPEND the kernel puts the whole line at the end of
    // the file, after any other program's line.
    ssize_t written;
    do written = ::write(fd, line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
    // errno is read before close, which may overwrite it.
    const QString why = written < 0 ? ErrnoText() : QString();
    const bool closed = ::close(fd) == 0;
    if (written < 0) return fail(why);
    // A short write, say 180 of 240 bytes, leaves a cut-off line that the reader later counts as
    // damaged.
    if (written != line.size())
        return fail(QStringLiteral("only %1 of %2 bytes written (is the disk full?)")
                        .arg(written)
                        .arg(line.size()));
    // A failed close is reported only once the write itself has gone through.
    if (!closed) return fail(ErrnoText());
    return true;
}

TTransferLog ReadTransferLog(const QString &path) {
    TTransferLog log;
    QFile f(path);
    if (!f.exists()) return log;
    if (!f.open(QIODevice::ReadOnly)) {
        log.Error = f.errorString();
        return log;
    }
    while (!f.atEnd()) {
        QByteArray line = f.readLine(MaxLineLength);
        // A chunk that filled the limit without a line end is part of an overlong line; its rest
        // is read away up to the next line end and the whole line counts once as damaged.
        if (line.size() >= MaxLineLength - 1 && !line.endsWith('\n')) {
            // Longer than any line of ours: skip the rest of it.
            while (!f.atEnd() && !line.endsWith('\n')) line = f.readLine(MaxLineLength);
            ++log.Damaged;
            continue;
        }
        if (line.trimmed().isEmpty()) continue;
        TTransferLogEntry e;
        // Trimming removes the line end and any blanks; a last line without a line end is parsed
        // like any other.
        if (ParseTransferLogLine(line.trimmed(), e))
            log.Entries << e;
        else
            ++log.Damaged;
    }
    return log;
}
