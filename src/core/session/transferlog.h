#pragma once
// The transfer log: log/transfers.jsonl of the program folder, one JSON
// object per line for every session that wrote to a register: when, who,
// which register, what was sent, how it ended, where its backup went and what
// the read-back found. A shop sees afterwards what reached which register.
//
// Each line goes to the file in one write(2) to a descriptor opened with
// O_APPEND, so two programs that append at once never mix their lines. A line
// that could not be written (a full disk, a folder that cannot be written) is
// reported to the caller, never claimed; a line cut short by a full disk is
// skipped by the reader and counted as damaged.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TTransferLogEntry {
    QDateTime Time;
    QString User;
    QString Register;  // the name in [Registers]; empty for a port named directly
    QString Address;   // the port the session opened
    QString Command;   // download, restore, program, ...
    QStringList Items;
    QString PLUs;  // the PLU numbers sent: "1-200", or "" when none
    // The PLU numbers the register acknowledged, "1-57,59-200" ("" when none;
    // those it refused are left out).
    QString Acknowledged;
    // Acknowledged was counted (lines of older versions and of commands that
    // do not count have no "acknowledged").
    bool AcknowledgedKnown = false;
    QString Result;        // ok, refused, failed, cancelled, differs, not sent
    QString Detail;        // how it failed, what was refused
    QString Backup;        // the backup's folder; empty when none was taken
    QString Verification;  // what the read-back found, or "not verified"
    bool operator==(const TTransferLogEntry &) const = default;
};

// log/transfers.jsonl of `programDir`.
QString TransferLogPath(const QString &programDir);
// The user running the program (the login name; "" when unknown).
QString CurrentUserName();

// The entry as one line of JSON (without the line end), and back; false for a
// line that is no entry.
QByteArray TransferLogLine(const TTransferLogEntry &entry);
bool ParseTransferLogLine(const QByteArray &line, TTransferLogEntry &entry);

// Appends the entry to the log at `path` (its folder made when missing).
// False with the reason when the whole line did not reach the file.
bool AppendTransferLog(const QString &path, const TTransferLogEntry &entry,
                       QString *error = nullptr);

struct TTransferLog {
    QList<TTransferLogEntry> Entries;  // in file order
    int Damaged = 0;                   // lines that are no entry, skipped
    QString Error;                     // the file could not be read; empty when it could
};
// The log at `path`; a missing file is an empty log.
TTransferLog ReadTransferLog(const QString &path);
