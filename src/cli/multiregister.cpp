/*
 * Runs one command on several registers by starting a child copy of this program for each
 * register, with at most --jobs children running at once. RunOnRegisters first checks the command
 * line and picks the registers, either from --registers or from the failed-registers file. It then
 * builds each child's arguments and drives a local event loop: startNext launches children, and
 * each finish call frees a slot and launches the next one. A polling timer turns a signal flag
 * into SIGINT for each running child and redraws the terminal rows. After the loop, the function
 * prints a result table, warns when the registers are of mixed models, and rewrites the
 * failed-registers file under a file lock.
 */
#include "multiregister.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "clicommand.h"
#include "model/model.h"
#include "registerlistcommands.h"
#include "session/programstate.h"
#include "session/registerchoice.h"
#include "session/registerdownload.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "settings/registerlist.h"
#include "text/filelock.h"
#include "text/savefile.h"

namespace {

// Only the signal handler sets this. The watch timer swaps it back to false inside the event loop,
// and the atomic lets both sides touch it without a data race.
std::atomic<bool> InterruptPending{false};
// Only raises the flag; the children are cancelled later from the watch timer, outside the signal
// context.
extern "C" void OnInterrupt(int) {
    InterruptPending = true;
}

// For this run's own messages. Lines relayed from a child carry the register's name as their
// prefix instead.
void Say(const QString &line) {
    std::fprintf(stderr, "veltrano-cli: %s\n", line.toLocal8Bit().constData());
}

// One register's run.
struct TRegisterRun {
    TRegisterEntry Register;
    QStringList Args;
    // Created only when the run is started, so it stays null for registers that were never
    // started. That is why the watch timer checks Started before using it.
    std::unique_ptr<QProcess> Process;
    // Set before the process starts, so a run that fails to start also counts as started. Done is
    // set once, by finish.
    bool Started = false;
    bool Done = false;
    // Stays -1 until finish. It then holds the child's exit code, or 1 after a crash or a failed
    // start.
    int Status = -1;
    // Filled from the summary line; -1 shows as "-" in the table.
    int Sent = -1, Right = -1;
    int Model = -1;  // the model the register reported; -1 when it did not
    // Filled from progress lines. A Total of 0 leaves the bar empty and omits the count.
    int Current = 0, Total = 0;
    QString LastLine;
    QStringList Lines;  // what it said on stderr
    // Holds a partial line between reads until its newline arrives.
    QByteArray ErrBuf, OutBuf;
    QElapsedTimer Clock;
    qint64 Ms = 0;
};

// What a command's exit status means for the summary.
QString ResultText(const TCliCommand &command, const TRegisterRun &r) {
    // Started is tested first because Status is still -1 for a run that never began.
    if (!r.Started) return "not started";
    // For diff, 0, 1 and 2 map to their own texts; for example, diff ending with 1 shows
    // "changes". Any other command ending with 1 goes through DownloadEndText.
    if (QLatin1String(command.Name) == QLatin1String("diff") && r.Status >= 0 && r.Status <= 2)
        return QStringList{"no changes", "changes", "no image"}[r.Status];
    // Every command ends with the statuses of a download.
    if ((r.Status >= 0 && r.Status <= 5) || r.Status == ExitCancelled)
        return DownloadEndText(TDownloadEnd(r.Status));
    return QString("failed (%1)").arg(r.Status);
}

// The cast in ResultText relies on a child's cancelled exit status matching the Cancelled download
// end.
static_assert(int(TDownloadEnd::Cancelled) == ExitCancelled);

// Whether the register goes into the list of --retry-failed.
bool Failed(const TCliCommand &command, const TRegisterRun &r) {
    // For diff, exit 1 means differences were found, which is a success; only 2 and above count as
    // failed.
    if (QLatin1String(command.Name) == QLatin1String("diff")) return r.Status >= 2 || !r.Started;
    return r.Status != 0 || !r.Started;
}

// Falls back to 80 columns when stderr is not a terminal or reports 20 columns or fewer.
int TerminalWidth() {
    winsize w{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 20) return w.ws_col;
    return 80;
}

// The command line of one register's veltrano-cli, but for the register:
// every option as given except those that pick registers or name per
// register files, and the arguments.
QStringList CommonArgs(const QCommandLineParser &p) {
    QStringList out;
    for (int i = 0; i < CliOptCount; ++i) {
        const TCliOption &o = CliOption(TCliOpt(i));
        switch (o.Id) {
            // These options belong to this run alone and are not passed on. --trace is added back
            // later for each register, with that register's name in the file name.
            case TCliOpt::Registers:
            case TCliOpt::Jobs:
            case TCliOpt::RetryFailed:
            case TCliOpt::Trace:
            case TCliOpt::Help:
            case TCliOpt::Version:
                continue;
            default:
                break;
        }
        if (!p.isSet(o.Name)) continue;
        // An option without a value is passed bare. An option with values is repeated once per
        // value as --name=value, which keeps each value in the same argument as its name.
        if (!o.ValueName) {
            out << QString("--") + o.Name;
            continue;
        }
        for (const QString &v : p.values(o.Name)) out << QString("--%1=%2").arg(o.Name, v);
    }
    return out;
}

// The registers that failed, by command: "COMMAND<tab>NAME" a line.
using TFailedList = QList<QPair<QString, QString>>;

// A line with a tab yields a (command, name) pair. The first tab-less line sets the command, and
// every later tab-less line becomes a name under it. For example, "upload\nA\nB" gives (upload, A)
// and (upload, B).
TFailedList ReadFailedList(const QByteArray &bytes) {
    TFailedList list;
    QString command;  // a line without a tab names the command of the lines after it
    for (const QString &line : QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0 && command.isEmpty())
            command = line.trimmed();
        else if (tab < 0)
            list << qMakePair(command, line.trimmed());
        else
            list << qMakePair(line.left(tab).trimmed(), line.mid(tab + 1).trimmed());
    }
    return list;
}

// Every cell except the last is padded to its column width plus two spaces. The width list needs
// at least as many entries as there are cells.
QString Row(const QStringList &cells, const QList<qsizetype> &width) {
    QString line;
    for (int i = 0; i < cells.size(); ++i)
        line += i + 1 < cells.size() ? cells[i].leftJustified(width[i] + 2) : cells[i];
    return line;
}

}  // namespace

QString FailedRegistersPath(const QString &programDir) {
    return QDir(programDir).filePath("log/failed-registers.txt");
}

int RunOnRegisters(const QCommandLineParser &p, const TCliCommand &command, const QStringList &args,
                   const TProgramState &state) {
    // Each child is given its own --register, so a --port or --register here would clash with it.
    const bool retry = p.isSet("retry-failed");
    if (p.isSet("port") || p.isSet("register"))
        return Usage(
            "--registers and --retry-failed name the registers: no --port or "
            "--register beside them");
    const bool restore = QLatin1String(command.Name) == QLatin1String("restore");
    // Each child gets --last=NAME for its own newest backup, which leaves no room for a DIR or
    // another --last.
    if (restore && (args.size() > 1 || p.isSet("last")))
        return Usage(
            "restore on several registers sends each register its own newest backup: "
            "no DIR or --last beside --registers");
    // Parameters and fast keys read from a register go into SYSTEM.CFG: from
    // several, each would overwrite the one before.
    if (QLatin1String(command.Name) == QLatin1String("upload") && p.isSet("items"))
        for (const QString &item : p.value("items").split(','))
            if (item.trimmed() == "parameter" || item.trimmed() == "fastkeys")
                return Usage(item.trimmed() +
                             " is stored in SYSTEM.CFG, which one register's upload fills: "
                             "upload it from one register (--register NAME)");
    // Eight sessions by default; a given value must be a whole number from 1 to 256.
    int jobs = 8;
    if (p.isSet("jobs")) {
        bool ok = false;
        jobs = p.value("jobs").toInt(&ok);
        if (!ok || jobs < 1 || jobs > 256) return Usage("--jobs: a number of sessions, 1..256");
    }

    TRegisterList list;
    // A non-zero status from reading the register list is returned unchanged.
    if (const int status = ReadRegisterList(state, list)) return status;
    QList<TRegisterEntry> registers;
    if (p.isSet("registers")) {
        QString why;
        // An empty result means the selection did not resolve, and why holds the reason.
        registers = list.Resolve(p.value("registers"), &why);
        if (registers.isEmpty()) return Usage(why);
    }
    const QString failedPath = FailedRegistersPath(state.ProgramDir);
    // A missing file just means nothing failed before. A file that exists but cannot be read ends
    // the run with status 2.
    if (retry) {
        QFile f(failedPath);
        TFailedList lines;
        if (f.open(QIODevice::ReadOnly))
            lines = ReadFailedList(f.readAll());
        else if (f.exists())
            return FileError("cannot read", failedPath, f.errorString(), 2);
        QList<TRegisterEntry> failed;
        // Only lines for this command are used. A name no longer in the list stops the whole run.
        // With --registers, only failed registers that are also in that selection are kept, and
        // duplicates are dropped.
        for (const auto &[failedCommand, name] : lines) {
            if (failedCommand != QLatin1String(command.Name)) continue;
            const TRegisterEntry *entry = list.Find(name);
            if (!entry)
                return Usage(name +
                             " failed last time and is no longer in [Registers] of SYSTEM.CFG");
            const bool listed = !p.isSet("registers") ||
                                std::any_of(registers.begin(), registers.end(),
                                            [&](const TRegisterEntry &e) { return e == *entry; });
            if (listed && !failed.contains(*entry)) failed << *entry;
        }
        // Nothing to retry is not an error, so the run exits with 0.
        if (failed.isEmpty()) {
            if (!p.isSet("quiet"))
                Say(QString("%1 failed a %2 in the last --registers runs")
                        .arg(p.isSet("registers") ? "none of these registers" : "no register",
                             command.Name));
            return 0;
        }
        registers = failed;
    }

    const bool quiet = p.isSet("quiet");
    // On a terminal the rows are redrawn in place. --quiet switches this off, which sends child
    // lines out prefixed, as on a pipe.
    const bool tty = isatty(STDERR_FILENO) && !quiet;
    const QStringList common = CommonArgs(p);
    const bool upload = QLatin1String(command.Name) == QLatin1String("upload");
    std::vector<std::unique_ptr<TRegisterRun>> runs;
    for (const TRegisterEntry &e : registers) {
        auto r = std::make_unique<TRegisterRun>();
        r->Register = e;
        QStringList positional = args;
        // An upload from each register writes an item file set of its own.
        if (upload && positional.size() > 1)
            positional[1] = WithRegisterName(positional[1], e.Name);
        r->Args = positional + common;
        // For restore, the register is named through --last, so the child restores that register's
        // newest backup.
        r->Args << (restore ? "--last=" : "--register=") + e.Name;
        if (p.isSet("trace")) r->Args << "--trace=" + WithRegisterName(p.value("trace"), e.Name);
        runs.push_back(std::move(r));
    }

    QEventLoop loop;
    bool cancelled = false;
    int running = 0;
    size_t next = 0;
    qsizetype nameWidth = 8;
    // The name column is the longest register name, but at least 8 characters wide.
    for (const auto &r : runs) nameWidth = std::max(nameWidth, r->Register.Name.size());

    // A line of the session's own numbers after `prefix` ("@@progress 12 300",
    // "@@summary 5 0 3").
    const auto takeNumbers = [](const QString &line, const char *prefix,
                                std::initializer_list<int *> to) {
        // Returns true for any line that has the prefix, even when the count of numbers is wrong,
        // so malformed control lines are swallowed. "@@progress 12 300" sets Current to 12 and
        // Total to 300.
        if (!line.startsWith(prefix)) return false;
        const QStringList n = line.mid(qsizetype(strlen(prefix))).split(' ');
        if (n.size() == qsizetype(to.size())) {
            int i = 0;
            for (int *number : to) *number = n[i++].toInt();
        }
        return true;
    };
    const auto takeLine = [&](TRegisterRun &r, const QString &line) {
        if (takeNumbers(line, ProgressLinePrefix, {&r.Current, &r.Total})) return;
        if (takeNumbers(line, SummaryLinePrefix, {&r.Sent, &r.Right, &r.Model})) return;
        // Blank lines neither replace LastLine nor reach the failure listing.
        if (line.trimmed().isEmpty()) return;
        r.LastLine = line;
        r.Lines << line;
        // A pipe gets every line, prefixed; a terminal the last one in the row.
        if (!tty) std::fprintf(stderr, "%s: %s\n", qPrintable(r.Register.Name), qPrintable(line));
    };
    const auto takeBytes = [&](TRegisterRun &r, QByteArray &buf, const QByteArray &bytes, bool err,
                               bool all) {
        buf += bytes;
        // Takes each complete line. When all is true (the process has ended), it also takes the
        // unterminated tail. For example, "a\nb" with all false yields "a" and keeps "b" in the
        // buffer.
        for (qsizetype nl; (nl = buf.indexOf('\n')) >= 0 || (all && !buf.isEmpty());) {
            const qsizetype end = nl >= 0 ? nl : buf.size();
            QString line = QString::fromLocal8Bit(buf.left(end));
            buf.remove(0, nl >= 0 ? end + 1 : end);
            // Strips the carriage return of CRLF line endings.
            if (line.endsWith('\r')) line.chop(1);
            if (err) {
                // A progress bar's redraws come as \r: the last one counts.
                takeLine(r, line.section('\r', -1));
            } else {
                // A child's stdout is passed straight through, with the register's name as prefix.
                // Flushing after each line keeps different children's lines from mixing within a
                // line.
                std::fprintf(stdout, "%s: %s\n", qPrintable(r.Register.Name),
                             line.toLocal8Bit().constData());
                std::fflush(stdout);
            }
        }
    };

    int drawn = 0;
    const auto draw = [&] {
        if (!tty) return;
        const int width = TerminalWidth() - 1;
        QByteArray out;
        // Moves the cursor up over the block drawn last time so it is overwritten; on the first
        // draw, drawn is 0.
        if (drawn > 0) out += QString("\x1b[%1A").arg(drawn).toLatin1();
        for (const auto &r : runs) {
            QString row = r->Register.Name.leftJustified(nameWidth + 1);
            if (r->Done) {
                row += ResultText(command, *r);
            } else if (!r->Started) {
                row += cancelled ? "not started" : "waiting";
            } else {
                constexpr int bar = 20;
                // For example, Current 150 of Total 300 on a 20-wide bar gives 10 '#' characters.
                const int filled = r->Total > 0 ? r->Current * bar / r->Total : 0;
                row += '[' + QString(filled, '#') + QString(bar - filled, ' ') + ']';
                if (r->Total > 0) row += QString(" %1/%2").arg(r->Current).arg(r->Total);
            }
            if (!r->LastLine.isEmpty()) row += "  " + r->LastLine;
            // Clears the line before writing it. Cutting the row to width keeps lines from
            // wrapping, which would break the cursor-up count.
            out += "\x1b[2K" + row.left(width).toLocal8Bit() + '\n';
        }
        drawn = int(runs.size());
        std::fputs(out.constData(), stderr);
        std::fflush(stderr);
    };

    // Declared ahead of time because finish calls it, and the slots that startNext connects call
    // finish.
    std::function<void()> startNext;
    const auto finish = [&](TRegisterRun &r, int status) {
        // A second report for the same run is ignored, so running is never decremented twice.
        if (r.Done) return;
        r.Done = true;
        r.Status = status;
        r.Ms = r.Clock.elapsed();
        --running;
        // Frees a slot; startNext fills it, or quits the loop once nothing runs and nothing is
        // left.
        startNext();
    };
    startNext = [&] {
        while (!cancelled && running < jobs && next < runs.size()) {
            TRegisterRun &r = *runs[next++];
            r.Process = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(RegisterChildVariable, "1");
            r.Process->setProcessEnvironment(env);
            // A run killed outright (SIGKILL, which it cannot hand on) takes
            // its sessions with it: each gets SIGTERM and cancels as on
            // Ctrl+C. One whose run died before this took hold goes at once.
            const pid_t parent = ::getpid();
            r.Process->setChildProcessModifier([parent] {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != parent) ::_exit(ExitCancelled);
            });
            // The slots hold r by reference. Each run lives behind a unique_ptr in runs, and runs
            // is not resized after this point.
            QObject::connect(r.Process.get(), &QProcess::readyReadStandardError, [&r, &takeBytes] {
                takeBytes(r, r.ErrBuf, r.Process->readAllStandardError(), true, false);
            });
            QObject::connect(r.Process.get(), &QProcess::readyReadStandardOutput, [&r, &takeBytes] {
                takeBytes(r, r.OutBuf, r.Process->readAllStandardOutput(), false, false);
            });
            QObject::connect(
                r.Process.get(), &QProcess::finished,
                [&r, &takeBytes, &finish](int code, QProcess::ExitStatus how) {
                    // Drains what is left with all set to true, so a last line without a newline
                    // still counts.
                    takeBytes(r, r.ErrBuf, r.Process->readAllStandardError(), true, true);
                    takeBytes(r, r.OutBuf, r.Process->readAllStandardOutput(), false, true);
                    if (how != QProcess::NormalExit)
                        r.LastLine = "its veltrano-cli ended abnormally";
                    finish(r, how == QProcess::NormalExit ? code : 1);
                });
            QObject::connect(
                r.Process.get(), &QProcess::errorOccurred, [&r, &finish](QProcess::ProcessError e) {
                    // Only a failure to start ends the run here, because that case brings no
                    // finished signal. Other errors are handled through finished.
                    if (e != QProcess::FailedToStart) return;
                    r.LastLine = "could not start veltrano-cli: " + r.Process->errorString();
                    r.Lines << r.LastLine;
                    finish(r, 1);
                });
            // running is counted before start, so finish's decrement balances it whenever a failed
            // start is reported.
            r.Started = true;
            ++running;
            r.Clock.start();
            r.Process->start(QCoreApplication::applicationFilePath(), r.Args);
            // The children get end-of-file on stdin.
            r.Process->closeWriteChannel();
        }
        // After a cancel no new children start, so the loop ends as soon as the running ones have
        // finished.
        if (running == 0 && (cancelled || next >= runs.size())) loop.quit();
    };

    // Ctrl+C, SIGTERM (the service stopped) or SIGHUP (the terminal went):
    // every session is cancelled as a single one is (each ends at its next
    // step and disconnects); the registers not yet started are not.
    constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
    // before keeps the previous handlers so they can be put back after the loop.
    struct sigaction action {
    }, before[std::size(stopSignals)]{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(stopSignals); ++i)
        sigaction(stopSignals[i], &action, &before[i]);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // exchange clears the flag. A signal arriving after the cancel only clears it again. A
        // processId of 0 skips children that have not yet started running.
        if (InterruptPending.exchange(false) && !cancelled) {
            cancelled = true;
            for (const auto &r : runs)
                if (r->Started && !r->Done && r->Process->processId() > 0)
                    ::kill(pid_t(r->Process->processId()), SIGINT);
            if (!tty) Say("Cancelled.");
            // With nothing running, no finish will come to quit the loop, so it quits here.
            if (running == 0) loop.quit();
        }
        draw();
    });
    watch.start(tty ? 200 : 50);

    // Posted to the event loop so the first children start inside loop.exec.
    QTimer::singleShot(0, [&] { startNext(); });
    loop.exec();
    watch.stop();
    for (size_t i = 0; i < std::size(stopSignals); ++i)
        sigaction(stopSignals[i], &before[i], nullptr);
    // The last draw shows every row's final result.
    draw();

    // On a terminal the rows showed only the last line of each: what the
    // registers that did not succeed said, in full.
    if (tty)
        for (const auto &r : runs)
            if (Failed(command, *r))
                for (const QString &line : r->Lines)
                    std::fprintf(stderr, "%s: %s\n", qPrintable(r->Register.Name),
                                 qPrintable(line));

    // The model SYSTEM.CFG holds now (a test stored what its register
    // reported): the transfers go by it, and a register of another model
    // refuses them.
    const int stored =
        TIniFile(state.SettingsPath()).ReadInteger(appkeys::Other, appkeys::Service, 0);
    const QStringList modelNames = ModelDisplayNames();
    const auto modelText = [&](int model) {
        // A model number outside the name list shows as "?".
        return QString("model %1 (%2)").arg(model).arg(modelNames.value(model, "?"));
    };
    int status = 0;
    QList<QStringList> rows{
        {"REGISTER", "RESULT", "SENT", "ALREADY RIGHT", "TIME", "MODEL", "DETAIL"}};
    QStringList failed;
    QMap<int, QStringList> byModel;
    for (const auto &r : runs) {
        // A register that never started counts as ExitCancelled; the run's status is the highest
        // status of all registers.
        const int s = r->Started ? r->Status : ExitCancelled;
        status = std::max(status, s);
        const bool bad = Failed(command, *r);
        if (bad) failed << r->Register.Name;
        if (r->Model >= 0) byModel[r->Model] << r->Register.Name;
        // The detail is the last line up to its first ". ", capped at 100 characters.
        QString detail = bad ? r->LastLine.section(". ", 0, 0).left(100) : QString();
        // A reported model that differs from the stored one is put in front of any failure detail.
        if (r->Model >= 0 && r->Model != stored)
            detail = QString("its %1 is not %2 of SYSTEM.CFG")
                         .arg(modelText(r->Model), modelText(stored)) +
                     (detail.isEmpty() ? QString() : ": " + detail);
        rows << QStringList{r->Register.Name,
                            ResultText(command, *r),
                            r->Sent < 0 ? "-" : QString::number(r->Sent),
                            r->Right < 0 ? "-" : QString::number(r->Right),
                            r->Started ? QString::number(double(r->Ms) / 1000, 'f', 1) + " s" : "-",
                            r->Model < 0 ? "-" : QString::number(r->Model),
                            detail};
    }
    QList<qsizetype> width(rows[0].size(), 0);
    for (const QStringList &r : rows)
        for (int i = 0; i < r.size(); ++i) width[i] = std::max(width[i], r[i].size());
    for (const QStringList &r : rows)
        std::fprintf(stderr, "%s\n", qPrintable(Row(r, width).trimmed()));
    // One program folder holds one model: registers of others refuse what
    // it sends. Said once, with who is which.
    if (byModel.size() > 1) {
        QStringList models;
        for (auto m = byModel.begin(); m != byModel.end(); ++m)
            models << modelText(m.key()) + ": " + m.value().join(", ");
        Say("these registers are not all of one model: " + models.join("; ") +
            ". SYSTEM.CFG holds " + modelText(stored) +
            "; the transfers go by it, and a register of another model refuses them (\"" +
            state.Texts.MessageTexts.sRegisterTypeWrong +
            "\"). Keep the registers of each model in a program folder (--dir) of their own.");
    }
    std::fflush(stderr);

    // What --retry-failed runs next time: the registers of this run that did
    // not succeed, kept beside those that failed other commands and beside the
    // registers other runs of this command ran (runs at once take turns).
    QString why;
    TFileLock listLock;
    // Waits for the lock so that runs going on at the same time take turns. The lock is held until
    // listLock goes out of scope at the end of the function.
    listLock.Lock(failedPath + ".lock", TFileLock::TWait::Yes);
    TFailedList kept;
    if (QFile f(failedPath); f.open(QIODevice::ReadOnly)) kept = ReadFailedList(f.readAll());
    // Removes this command's entries for every register this run ran, whether it succeeded or
    // failed, comparing names without regard to case. This run's failures are then appended.
    // Entries for other commands and other registers stay.
    kept.removeIf([&](const QPair<QString, QString> &e) {
        return e.first == QLatin1String(command.Name) &&
               std::any_of(runs.begin(), runs.end(), [&](const auto &r) {
                   return r->Register.Name.compare(e.second, Qt::CaseInsensitive) == 0;
               });
    });
    for (const QString &name : failed) kept << qMakePair(QString(command.Name), name);
    QByteArray failedList;
    for (const auto &[failedCommand, name] : kept)
        failedList += (failedCommand + '\t' + name + '\n').toUtf8();
    // A failed write only produces a warning; the returned status is unchanged.
    if (!QDir().mkpath(QFileInfo(failedPath).absolutePath()) ||
        !SaveFileAtomically(failedPath, failedList, &why))
        Say("warning: " + QDir::toNativeSeparators(failedPath) + " was not written (" + why +
            "); --retry-failed does not know the registers that failed now");
    return status;
}
