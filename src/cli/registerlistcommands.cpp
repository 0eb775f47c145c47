/*
 * Reads the register list from the settings file, turns --register or --last into the register the
 * run works on, takes the hold on that register's line, finds its newest backup and appends each
 * started transfer to the transfer log. HandleLog prints that log as a padded table filtered by
 * register and time. HandleRegisters prints the registers and groups, or with --names just their
 * names. Functions return an exit status: 0 on success, 1 when the line is busy or a file cannot
 * be read or written, 2 when the register list needs mending, or what Usage returns.
 */
#include "registerlistcommands.h"

#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

#include "clicommand.h"
#include "clifiles.h"
#include "session/programstate.h"
#include "session/registerchoice.h"
#include "session/registercopy.h"
#include "session/registerdownload.h"
#include "session/sessionport.h"
#include "session/transferlog.h"
#include "settings/inifile.h"
#include "settings/registerlist.h"

namespace {

// Messages go to stderr with the program's name in front, so stdout carries only the tables.
void Say(const QString &line) {
    std::fprintf(stderr, "veltrano-cli: %s\n", line.toLocal8Bit().constData());
}

}  // namespace

// Overwrites list even when it fails. Any problem prints each line indented under one heading and
// returns 2, which callers pass on as the exit status.
int ReadRegisterList(const TProgramState &state, TRegisterList &list) {
    list = TRegisterList::Read(TIniFile(state.SettingsPath()));
    if (const QStringList problems = list.Problems(); !problems.isEmpty()) {
        Say("the register list of " + QDir::toNativeSeparators(state.SettingsPath()) +
            " needs mending:");
        for (const QString &line : problems)
            std::fprintf(stderr, "  %s\n", line.toLocal8Bit().constData());
        return 2;
    }
    return 0;
}

// Leaves state untouched and returns 0 when neither option names a register. --last excludes both
// --register and --port, and --register excludes --port. The name is trimmed before lookup.
int ApplyRegisterOptions(const QCommandLineParser &p, const TCliCommand &command,
                         TProgramState &state) {
    const bool last = p.isSet("last");
    // The log command's --register picks lines, not a port.
    const bool named = p.isSet("register") && command.Takes(TCliOpt::Port);
    if (!named && !last) return 0;
    if (last && (p.isSet("register") || p.isSet("port")))
        return Usage("--last NAME names the register itself: no --register or --port beside it");
    if (named && p.isSet("port"))
        return Usage("--port and --register both name the register: give one of them");
    const QString name = p.value(last ? "last" : "register").trimmed();
    TRegisterList list;
    if (const int status = ReadRegisterList(state, list)) return status;
    // Find matches one register only. On a miss, Resolve tells a group apart from an unknown name.
    // For a group of 3 the message reads "NAME is a group (3 registers); --last names one
    // register"; otherwise Resolve's own reason is used.
    const TRegisterEntry *entry = list.Find(name);
    if (!entry) {
        QString why;
        const QList<TRegisterEntry> found = list.Resolve(name, &why);
        if (!found.isEmpty())
            why = name + " is a group (" + QString::number(found.size()) + " registers); --" +
                  (last ? "last" : "register") + " names one register";
        return Usage(why);
    }
    UseRegister(state, *entry);
    return 0;
}

// Commands that do not work on a register pass at once. Otherwise the line must be taken, and if
// someone else holds it, the holder is reported and the status is 1.
int HoldRegister(const TCliCommand &command, const TProgramState &state, TLineHold &hold) {
    if (!command.Register || hold.Take(state)) return 0;
    std::fprintf(stderr, "%s\n", LineBusyText(state, hold.Holder()).toLocal8Bit().constData());
    return 1;
}

// Backups are matched by session address, not by register name. The first match is the newest,
// given ListBackups' order. With no match it returns an empty string and fills why.
QString NewestBackupOf(const TProgramState &state, const QString &root, QString &why) {
    const QString address = SessionAddress(state);
    for (const TBackup &b : ListBackups(root))  // the newest first
        if (b.Address == address) return b.Dir;
    why = QString("no backup of %1 (%2) in %3")
              .arg(state.RegisterName, address, QDir::toNativeSeparators(root));
    return QString();
}

// Runs that never started a transfer leave no entry. A failed append is only a warning and does
// not change the run's status.
void LogTransfer(TCliRun &run, int status) {
    if (!run.TransferStarted) return;
    TTransferLogEntry e = run.Transfer;
    FillTransferLogEntry(e, run.State, run.Command.Name, status);
    const QString path = TransferLogPath(run.State.ProgramDir);
    if (QString why; !AppendTransferLog(path, e, &why))
        Say("warning: the transfer log " + QDir::toNativeSeparators(path) + " was not written (" +
            why + "); this run is not in it");
}

int HandleLog(TCliRun &run) {
    QDateTime since;
    if (run.Has(TCliOpt::Since)) {
        const QString text = run.Value(TCliOpt::Since).trimmed();
        // A full ISO date-time is tried first. A bare yyyy-mm-dd then becomes midnight local time,
        // and anything else is a usage error.
        since = QDateTime::fromString(text, Qt::ISODate);
        if (!since.isValid()) since = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        if (!since.isValid())
            return Usage("--since " + text + ": a date yyyy-mm-dd or a time yyyy-mm-ddThh:mm");
    }
    const QString path = TransferLogPath(run.State.ProgramDir);
    const TTransferLog log = ReadTransferLog(path);
    if (!log.Error.isEmpty()) return FileError("cannot read", path, log.Error, 1);
    const QString only =
        run.Has(TCliOpt::Register) ? run.Value(TCliOpt::Register).trimmed() : QString();
    QList<QStringList> rows{{"TIME", "USER", "REGISTER", "ADDRESS", "COMMAND", "ITEMS", "PLU",
                             "RESULT", "VERIFICATION", "BACKUP"}};
    for (const TTransferLogEntry &e : log.Entries) {
        // The register filter is an exact, case-insensitive name match, and entries older than
        // --since are dropped.
        if (!only.isEmpty() && e.Register.compare(only, Qt::CaseInsensitive) != 0) continue;
        if (since.isValid() && e.Time < since) continue;
        QString result = e.Result;
        if (!e.Detail.isEmpty()) result += ": " + e.Detail;
        // The PLU cell gains "(acknowledged: ...)" only when the acknowledgement is known and
        // differs from what was sent. An empty acknowledgement shows as "none".
        rows << QStringList{
            e.Time.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"),
            e.User,
            e.Register.isEmpty() ? "-" : e.Register,
            e.Address,
            e.Command,
            e.Items.isEmpty() ? "-" : e.Items.join(','),
            (e.PLUs.isEmpty() ? "-" : e.PLUs) +
                (!e.AcknowledgedKnown || e.Acknowledged == e.PLUs
                     ? QString()
                     : " (acknowledged: " + (e.Acknowledged.isEmpty() ? "none" : e.Acknowledged) +
                           ")"),
            result,
            e.Verification.isEmpty() ? "-" : e.Verification,
            e.Backup.isEmpty() ? "-" : QDir::toNativeSeparators(e.Backup)};
    }
    // Columns as wide as their widest cell; the last one as it is.
    QList<qsizetype> width(rows[0].size(), 0);
    // Each column's width is its longest cell, header included. Every column but the last is
    // padded to that width plus 2, so a 7-character widest cell gives 9 characters.
    for (const QStringList &r : rows)
        for (int i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
    QString table;
    // When only the header row exists, the table stays empty and nothing is written to stdout.
    if (rows.size() > 1)
        for (const QStringList &r : rows) {
            QString line;
            for (int i = 0; i < r.size(); ++i)
                line += i + 1 < r.size() ? r[i].leftJustified(width[i] + 2) : r[i];
            table += line + '\n';
        }
    // Skipped damaged lines are reported on stderr even when the table is empty.
    if (log.Damaged > 0)
        Say(QString("%1 line(s) of %2 could not be read and were skipped")
                .arg(log.Damaged)
                .arg(QDir::toNativeSeparators(path)));
    if (const QString why = WriteStdout(table.toLocal8Bit()); !why.isEmpty())
        return FileError("cannot write to", "stdout", why, 1);
    return 0;
}

int HandleRegisters(TCliRun &run) {
    QString text;
    if (run.Has(TCliOpt::Names)) {
        // For the shell's completion: whatever names the file holds, even
        // in a list that needs mending, and no word on stderr.
        const TRegisterList list = TRegisterList::Read(TIniFile(run.State.SettingsPath()));
        for (const TRegisterEntry &e : list.Registers) text += "register " + e.Name + '\n';
        for (const TRegisterGroup &g : list.Groups) text += "group " + g.Name + '\n';
    } else {
        TRegisterList list;
        if (const int status = ReadRegisterList(run.State, list)) return status;
        // The missing-register warning is dropped under --quiet, and the header row exists only
        // when there are registers, so an empty list prints nothing.
        if (list.Registers.isEmpty() && !run.Quiet())
            Say("SYSTEM.CFG of " + QDir::toNativeSeparators(run.State.ProgramDir) +
                " names no register ([Registers] NAME=ADDRESS)");
        QList<QStringList> rows;
        if (!list.Registers.isEmpty()) rows << QStringList{"REGISTER", "ADDRESS", "SESSION SPEED"};
        for (const TRegisterEntry &e : list.Registers)
            rows << QStringList{e.Name, e.Address, QString::number(e.SessionSpeed)};
        QList<qsizetype> width(3, 0);
        for (const QStringList &r : rows)
            for (int i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
        for (const QStringList &r : rows)
            text += (r[0].leftJustified(width[0] + 2) + r[1].leftJustified(width[1] + 2) + r[2])
                        .trimmed() +
                    '\n';
        // Starts at 5, the length of the GROUP heading, so the heading always fits.
        qsizetype groupWidth = 5;
        for (const TRegisterGroup &g : list.Groups)
            groupWidth = std::max(groupWidth, g.Name.size());
        if (!list.Groups.isEmpty())
            text += (rows.isEmpty() ? "" : "\n") + QString("GROUP").leftJustified(groupWidth + 2) +
                    "REGISTERS\n";
        for (const TRegisterGroup &g : list.Groups)
            text += g.Name.leftJustified(groupWidth + 2) + g.Members.join(',') + '\n';
    }
    if (const QString why = WriteStdout(text.toLocal8Bit()); !why.isEmpty())
        return FileError("cannot write to", "stdout", why, 1);
    return 0;
}
