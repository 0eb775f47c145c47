// veltrano-cli: the program's sessions from a terminal, for automation and for
// anyone without a display. The same session code as the windows runs; only
// the operator is a terminal.
#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "clifiles.h"
#include "clilogosd.h"
#include "csvcommands.h"
#include "items/itemfiles.h"
#include "items/itemtables.h"
#include "items/selectionchecks.h"
#include "link/linkengine.h"
#include "link/portopener.h"
#include "servicecommands.h"
#include "session/programdir.h"
#include "session/programstate.h"
#include "session/registercopy.h"
#include "session/registry.h"
#include "session/reportupload.h"
#include "session/sessionport.h"
#include "session/sessions.h"
#include "terminaloperator.h"
#include "text/cp1250.h"

namespace {

const char *kHelp = R"(Usage: veltrano-cli [options] COMMAND [FILE]
       veltrano-cli --help | --version

Moves cash register data between an item file set and the register attached
to a serial port.

Commands:
  test                 connect, read the register's status and model, store the
                       model in SYSTEM.CFG (run it once before transfers)
  download FILE.PLU    send the item file set FILE.PLU / .DEP / .RCY (and the
                       settings items of SYSTEM.CFG) to the register
  upload FILE.PLU      read the register's tables and save them as the item
                       file set FILE.PLU / .DEP / .RCY
                       (FILE without an extension stands for FILE.PLU; only
                       plu, department and recycling use it)
  report               read the register's text PLU report
  restore DIR          send a backup (a folder made by --backup) back to the
                       register: its item files and its parameters
  backups              list the backups of the program folder (or --backup-dir)
  export FILE.PLU OUT.csv
                       write the PLU table (or with --table department the
                       department table) of an item file set as CSV
  import IN.csv FILE.PLU
                       replace the PLU (or department) table of an item file
                       set by a CSV file, after the grid's checks of every
                       cell; the set's other files stay as they are
  sdimport DIR FILE.PLU
                       read the tables a register wrote to its SD card (the
                       ".hex" files of the folder DIR) and save them as the
                       item file set FILE.PLU / .DEP / .RCY; its parameters
                       and its fast sale buttons go into SYSTEM.CFG
  dump                 read pages of the register's memory into TEMP.BIN and
                       the listing TEMP.LOG in the program folder (--out FILE:
                       into FILE and FILE.log)
  program FILE         send a new register program (firmware) from FILE,
                       starting at page [Address] Update of SYSTEM.CFG; asks
                       for the access code, shows what will be sent and asks
                       before sending
  passwd service|access
                       change the service password or the access code (the
                       current one is asked first)

Options:
  --dir DIR            program folder holding SYSTEM.CFG (default: the folder
                       of this program; for an installed program the user's
                       data folder ~/.local/share/veltrano)
  --port PORT          COM1 .. COM10 or just the number (mapped by [Comm] COMn of
                       SYSTEM.CFG), or a device path such as /dev/ttyUSB0, or
                       tcp://HOST:PORT for a register behind a serial device
                       server or ser2net in raw TCP mode (its line at 115200
                       baud) (default: [Comm] Port)
  --items LIST         comma list of items (default: plu,department,recycling)
                         download: plu, department, recycling, parameter, vat,
                                   message, serviceinfo, fastkeys, tariff,
                                   cars, headlogo or taillogo (with --logo)
                         upload:   plu, department, recycling, parameter,
                                   fastkeys
                       (parameter, vat, message, serviceinfo, fastkeys,
                       tariff and cars are the tables SYSTEM.CFG keeps: a
                       download sends them from there, an upload stores them
                       there; fastsalebutton is another name for fastkeys)
  --range FIRST-LAST   PLU numbers of a PLU transfer (default: download: rows 1
                       to the file's last row with a name; upload: the whole
                       PLU table of the model). Rows of the range without a
                       name clear those PLUs on the register.
  --backup             download: first read what the download overwrites from
                       the register into backups/<date and time>/ of the
                       program folder (or --backup-dir); nothing is sent when
                       the backup fails
  --backup-dir DIR     the folder that holds the backups
  --verify             download: read back every record sent and compare it;
                       a differing record is sent once more; exit status 4
                       when a difference remains (listed on stderr)
  --logo FILE          the picture of a headlogo or taillogo download: a
                       Windows bitmap, PNG or any picture format Qt reads, of
                       at most 8192 bytes (colours are dithered to black and
                       white; at most 384 pixels wide)
  --out FILE           report: write the text to FILE (default: stdout);
                       dump: write the pages to FILE and the listing to
                       FILE.log
  --base HEX           dump: the first page, hexadecimal (default 0)
  --count N            dump: the number of 256-byte pages (default 8)
  --area rom|ram       dump: the memory to read (default rom)
  --access-code-file FILE
                       program, passwd access: the access code is the first
                       line of FILE (default: typed at the terminal, unseen)
  --password-file FILE download --items serviceinfo, passwd service: the
                       service password is the first line of FILE (default:
                       typed at the terminal, unseen)
  --new-file FILE      passwd: the new value is the first line of FILE
                       (default: typed twice at the terminal, unseen)
  --yes                program: send without asking
  --trace FILE         append every frame and answer byte to FILE
  --table TABLE        export and import: plu (default) or department
  --quiet              no status lines and no progress bar
  -h, --help           this text
  --version            the program's version

Status lines, the progress bar and messages go to stderr; stdout carries only
data (the report without --out, the model line of test).

Exit status: 0 on success; 1 when the session failed or its result could not
be saved (the reason is on stderr), or a program was not confirmed; 2 for
wrong usage, a file that cannot be read or written, a password or access code
that is not right, or rows that fail the checks made before a download
(nothing is sent then); 3 when the register refused some PLU or department
records in this run (they are listed); 4 when --verify found records that
still differ after a second sending; 130 when Ctrl+C cancelled the run (it says
"Cancelled." and saves nothing).
)";

// The exit status after Ctrl+C, as a shell reports a program ended by SIGINT.
constexpr int ExitCancelled = 130;

// Set by the signal handler; the event loop hands it to the operator.
std::atomic<bool> SigIntPending{false};
extern "C" void OnSigInt(int) {
    SigIntPending = true;
}

int Usage(const QString &why) {
    std::fprintf(stderr, "veltrano-cli: %s\nTry 'veltrano-cli --help'.\n",
                 why.toLocal8Bit().constData());
    return 2;
}

// The advice of a port that does not open, in terms of this program's
// options rather than the windows' commands.
void UseCommandLineTexts(TMessageTexts &t) {
    t.sOpenPortAdvice = "Name another port with --port.";
    t.sOpenNoDevice =
        "No device is assigned to %1: name a device with --port, or assign one to %1 by "
        "[Comm] COMn=DEVICE in SYSTEM.CFG of the program folder (--dir).";
    t.sOpenAdviceNotFound =
        "There is no such device. Check the cable, and name the register's port with --port "
        "(a COM number stands for the device that [Comm] COMn in SYSTEM.CFG of the program "
        "folder assigns to it).";
}

// A file the run cannot use: what it could not do, with the file's name, and
// why; returns `status`.
int FileError(const QString &what, const QString &path, const QString &why, int status) {
    std::fprintf(stderr, "veltrano-cli: %s %s: %s\n", what.toLocal8Bit().constData(),
                 path.toLocal8Bit().constData(), why.toLocal8Bit().constData());
    return status;
}

// The items named in LIST (names of the item tables); an unknown name is an
// error.
template <typename Items, typename Table>
bool ParseItems(const QString &list, const Table &table, Items &items, QString &bad) {
    for (const QString &name : list.split(',', Qt::SkipEmptyParts)) {
        QString n = name.trimmed().toLower();
        if (n == "fastsalebutton") n = "fastkeys";  // the item's name in the windows
        const auto known = std::find_if(table.begin(), table.end(), [&n](const auto &info) {
            return *info.CliName && n == QLatin1String(info.CliName);
        });
        if (known == table.end()) {
            bad = n;
            return false;
        }
        items.insert(known->Item);
    }
    return true;
}

// The items that read or write the item file set.
template <typename Item>
bool TouchesTables(const TItemSet<Item> &items) {
    return items.contains(Item::PLU) || items.contains(Item::Department) ||
           items.contains(Item::Recycling);
}

// Lists the rows the register refused; true when there were any.
bool ListRefused(const TItemTable &table, const char *what, int first, int last) {
    QStringList rows;
    for (int r = std::max(1, first); r <= std::min(last, table.LastRow()); ++r)
        if (table.IsRefused(r)) rows << QString::number(r);
    if (rows.isEmpty()) return false;
    std::fprintf(stderr, "The register refused %s: %s\n", what,
                 rows.join(", ").toLocal8Bit().constData());
    return true;
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption dirOpt("dir", "", "DIR"), portOpt("port", "", "PORT"),
        itemsOpt("items", "", "LIST"), rangeOpt("range", "", "RANGE"), outOpt("out", "", "FILE"),
        traceOpt("trace", "", "FILE"), quietOpt("quiet"), helpOpt(QStringList{"h", "help"}),
        versionOpt("version"), tableOpt("table", "", "TABLE"), backupOpt("backup"),
        backupDirOpt("backup-dir", "", "DIR"), verifyOpt("verify"), logoOpt("logo", "", "FILE");
    p.addOptions({dirOpt, portOpt, itemsOpt, rangeOpt, outOpt, traceOpt, quietOpt, helpOpt,
                  versionOpt, tableOpt, backupOpt, backupDirOpt, verifyOpt, logoOpt});
    const TServiceOptions serviceOpts;
    serviceOpts.AddTo(p);
    if (!p.parse(app.arguments())) return Usage(p.errorText());
    if (p.isSet(helpOpt)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (p.isSet(versionOpt)) {
        std::printf("veltrano-cli %s\n", VELTRANO_VERSION);
        return 0;
    }
    const QStringList args = p.positionalArguments();
    if (args.isEmpty()) return Usage("no command given");
    const QString command = args[0];
    const bool transfer = command == "download" || command == "upload";
    const bool csv = command == "export" || command == "import";
    const bool restore = command == "restore", backups = command == "backups";
    const bool sdImport = command == "sdimport";
    const bool service = IsServiceCommand(command);
    if (!transfer && !csv && !restore && !backups && !sdImport && !service && command != "test" &&
        command != "report")
        return Usage("unknown command " + command);
    // test and report take no file, download and upload one item file, export
    // and import two files, sdimport a folder and an item file.
    const int argCount = csv || sdImport       ? 3
                         : transfer || restore ? 2
                         : service             ? ServiceArgumentCount(command)
                                               : 1;
    if (restore && args.size() < 2) return Usage("restore needs the backup's folder");
    if ((p.isSet(backupOpt) || p.isSet(verifyOpt)) && command != "download")
        return Usage("--backup and --verify are only for download");
    if (p.isSet(backupDirOpt) && command != "download" && !backups)
        return Usage("--backup-dir is only for download and backups");
    if (csv && args.size() < 3) return Usage(command + " needs two files");
    if (p.isSet(tableOpt) &&
        (!csv || (p.value(tableOpt) != "plu" && p.value(tableOpt) != "department")))
        return Usage("--table is plu or department, for export and import");
    if (args.size() > argCount) return Usage("unexpected argument " + args[argCount]);
    // An empty value would quietly stand for a default (an empty --port for COM1).
    for (const QCommandLineOption *o :
         {&dirOpt, &portOpt, &itemsOpt, &rangeOpt, &outOpt, &traceOpt, &backupDirOpt, &logoOpt})
        if (p.isSet(*o) && p.value(*o).trimmed().isEmpty())
            return Usage("--" + o->names().constFirst() + " needs a value");
    if (p.isSet(outOpt) && command != "report" && command != "dump")
        return Usage("--out is only for report and dump");
    if (const QString why = serviceOpts.Misuse(p, command); !why.isEmpty()) return Usage(why);
    if (p.isSet(logoOpt) && command != "download")
        return Usage("--logo is only for a download of headlogo or taillogo");
    if (!transfer && (p.isSet(itemsOpt) || p.isSet(rangeOpt)))
        return Usage("--items and --range are only for download and upload");
    if (p.isSet(dirOpt) && !QFileInfo(p.value(dirOpt)).isDir())
        return Usage(p.value(dirOpt) + ": no such folder");
    // An item file set is named by its .PLU file; a name without an extension
    // gets it.
    const QString file =
        args.value(1).isEmpty() ? QString() : WithDefaultExtension(args.value(1), ".PLU");
    if (csv && (p.isSet(portOpt) || p.isSet(traceOpt) || p.isSet(itemsOpt) || p.isSet(rangeOpt)))
        return Usage(command + " does not talk to the register");
    if (sdImport && args.size() < 3) return Usage("sdimport needs a folder DIR and FILE.PLU");
    if (sdImport && !QFileInfo(args[1]).isDir()) return Usage(args[1] + ": no such folder");

    TProgramState state;
    UseCommandLineTexts(state.Texts.MessageTexts);
    state.ProgramDir = WithTrailingSeparator(
        p.isSet(dirOpt) ? p.value(dirOpt) : ProgramDirFor(QCoreApplication::applicationDirPath()));
    state.LoadStartSettings();
    state.LoadCommSettings();
    state.ApplyModel();
    if (csv) {
        TTerminalOperator op(p.isSet(quietOpt));
        const QString table = p.isSet(tableOpt) ? p.value(tableOpt) : "plu";
        return command == "export" ? ExportCsvCommand(state, op, file, args[2], table)
                                   : ImportCsvCommand(state, op, args[1],
                                                      WithDefaultExtension(args[2], ".PLU"), table);
    }
    const QString backupRoot = p.isSet(backupDirOpt) ? WithTrailingSeparator(p.value(backupDirOpt))
                                                     : DefaultBackupRoot(state);
    if (backups) {
        QString list;
        for (const TBackup &b : ListBackups(backupRoot)) {
            QStringList items;
            for (const TUploadItemInfo &info : UploadItemTable)
                if (b.Items.contains(info.Item)) items << info.CliName;
            list += QString("%1  model %2 (%3)  %4  PLU %5-%6  %7\n")
                        .arg(b.Taken)
                        .arg(b.ModelNo)
                        .arg(state.Texts.ModelNames.value(b.ModelNo), items.join(','))
                        .arg(b.RangeFirst)
                        .arg(b.RangeLast)
                        .arg(QDir::toNativeSeparators(b.Dir));
        }
        if (const QString why = WriteStdout(list.toLocal8Bit()); !why.isEmpty())
            return FileError("cannot write to", "stdout", why, 1);
        return 0;
    }
    if (p.isSet(portOpt)) {
        // "COM3", "\\.\COM10" or "3" picks a COM number; anything else is a device.
        const TPortArgument port = ParsePortArgument(p.value(portOpt));
        state.PortNo = port.PortNo;
        state.PortDevice = port.Device;
    }
    if (p.isSet(traceOpt)) {
        state.TraceFile = p.value(traceOpt);
        if (const QString why = TraceFileProblem(state.TraceFile); !why.isEmpty())
            return FileError("cannot open the trace file", state.TraceFile, why, 2);
    }

    TTerminalOperator op(p.isSet(quietOpt));
    TLinkEngine link;
    link.SetTiming(TLinkTiming::FromEnvironment());
    TSessions sessions(state, link, op);
    RegisterItemTransfers(sessions);

    // Ctrl+C is the progress window's Cancel. The session ends at its next
    // step; whatever it then returns, the run ends as cancelled. A Ctrl+C that
    // comes after the session's last wait is seen when it returns.
    struct sigaction action {};
    action.sa_handler = OnSigInt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    QTimer interruptWatch;
    QObject::connect(&interruptWatch, &QTimer::timeout, [&] {
        if (SigIntPending.exchange(false)) op.Interrupt();
    });
    interruptWatch.start(50);
    const auto cancelled = [&] {
        if (SigIntPending.exchange(false)) op.Interrupt();
        return op.WasInterrupted();
    };

    // A session that failed has shown its error line; say how far it got.
    // When no register answered at all, say where it was looked for and what
    // to check. A PLU download that stopped part way says how to go on.
    const auto failed = [&](const TSessionResult &result, const TPLURange &range = {}) {
        if (result.Cancelled()) return ExitCancelled;
        if (result.Failure == TSessionFailure::NoAnswer) {
            const TMessageTexts &t = state.Texts.MessageTexts;
            const QString port = SessionPortName(state);
            const QString device = TPortOpener(state.SettingsPath(), t).DeviceOf(port);
            const QString where = device == port ? device : port + " (" + device + ")";
            std::fprintf(stderr,
                         "No register answered on %s. Check that the register is switched on, "
                         "that its cable is plugged in at both ends, that --port names the port "
                         "the cable is on, and that the register is in PC communication mode.\n",
                         where.toLocal8Bit().constData());
            return 1;
        }
        if (const QString line = DescribeFailure(result, state.Texts.MessageTexts);
            !line.isEmpty() && result.Failure != TSessionFailure::PCSide)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        // `range` is given for a PLU download only; its rows go out in order.
        if (result.Item == int(TDownloadItem::PLU) && range.Count() > 0) {
            const int next = range.First + result.Progress.Sent;
            if (next <= range.Last)
                std::fprintf(stderr, "PLUs %d-%d were not sent; to go on: --range %d-%d\n", next,
                             range.Last, next, range.Last);
        }
        return 1;
    };

    if (service) {
        TServiceRun run{p, serviceOpts, p.isSet(quietOpt), state, link, op, cancelled, failed};
        return RunServiceCommand(command, args, run);
    }

    if (command == "test") {
        const TSessionResult result = sessions.Test();
        if (cancelled()) return ExitCancelled;
        if (!result.Ok()) return failed(result);
        const QString line = QString("Register model %1: %2\n")
                                 .arg(state.Model.ModelNo)
                                 .arg(state.Texts.ModelNames.value(state.Model.ModelNo));
        if (const QString why = WriteStdout(line.toLocal8Bit()); !why.isEmpty())
            return FileError("cannot write to", "stdout", why, 1);
        return 0;
    }
    if (restore) {
        const TBackup backup = ReadBackup(args[1]);
        if (!backup.Ok()) return FileError("cannot restore", args[1], backup.Error, 2);
        const TSessionResult result = RestoreBackup(state, link, op, backup);
        if (cancelled()) return ExitCancelled;
        return result.Ok() ? 0 : failed(result, {backup.RangeFirst, backup.RangeLast});
    }
    if (sdImport) {
        if (const QString why = SDImportModelProblem(state); !why.isEmpty()) return Usage(why);
        return RunSDImport(state, op, args[1], WithDefaultExtension(args[2], ".PLU"));
    }
    if (command == "report") {
        const QString outPath = p.value(outOpt);
        if (p.isSet(outOpt))
            if (const QString why = ReportFileProblem(outPath); !why.isEmpty())
                return FileError("cannot write the report to", outPath, why, 2);
        QString report;
        const TSessionResult result = UploadReport(state, link, op, report);
        if (cancelled()) return ExitCancelled;
        if (!result.Ok()) return failed(result);
        if (!p.isSet(outOpt)) {
            if (const QString why = WriteStdout(report.toLocal8Bit()); !why.isEmpty())
                return FileError("cannot write the report to", "stdout", why, 1);
            return 0;
        }
        const QByteArray text = cp1250::Encode(report).replace("\r\n", "\n").replace('\n', "\r\n");
        if (const QString why = WriteReportFile(outPath, text); !why.isEmpty())
            return FileError("cannot write the report to", outPath, why, 1);
        return 0;
    }
    const bool download = command == "download";
    QString itemList = p.isSet(itemsOpt) ? p.value(itemsOpt) : "plu,department,recycling";
    TDownloadItems downloadItems;
    TUploadItems uploadItems;
    QString bad;
    // headlogo and taillogo are both item Logo, told apart by the kind.
    std::optional<TLogoKind> logoKind;
    if (download && !TakeLogoItems(itemList, logoKind, bad)) return Usage(bad);
    if (download ? !ParseItems(itemList, DownloadItemTable, downloadItems, bad)
                 : !ParseItems(itemList, UploadItemTable, uploadItems, bad))
        return Usage("unknown item " + bad);
    if (logoKind) {
        if (!p.isSet(logoOpt))
            return Usage(QString("%1 needs the picture: --logo FILE").arg(LogoItemName(*logoKind)));
        if (const QString why = LogoModelProblem(state, *logoKind); !why.isEmpty())
            return Usage(why);
        downloadItems.insert(TDownloadItem::Logo);
    } else if (p.isSet(logoOpt)) {
        return Usage("--logo is only for a download of headlogo or taillogo");
    }
    if (downloadItems.isEmpty() && uploadItems.isEmpty()) return Usage("no items given");
    const bool tables = TouchesTables(downloadItems) || TouchesTables(uploadItems);
    if (tables && file.isEmpty()) return Usage("the item file FILE.PLU is missing");
    if (!tables && !file.isEmpty())
        return Usage("unexpected argument " + args.value(1) +
                     ": only plu, department and recycling use an item file");

    TPLURange range{1, state.Model.PLUCount};
    const bool rangeGiven = p.isSet(rangeOpt);
    if (rangeGiven) {
        const QStringList r = p.value(rangeOpt).split('-');
        bool ok1 = false, ok2 = false;
        const int first = r.value(0).toInt(&ok1), last = r.value(1).toInt(&ok2);
        if (r.size() != 2 || !ok1 || !ok2 || first < 1 || last > state.Model.PLUCount ||
            last < first)
            return Usage(QString("%1 (PLU numbers 1 to %2)")
                             .arg(state.Texts.MessageTexts.sRangeError)
                             .arg(state.Model.PLUCount));
        range.First = first;
        range.Last = last;
    }

    if (download) {
        // The window keeps the service information behind the service password.
        if (downloadItems.contains(TDownloadItem::ServiceInfo))
            if (const int status = RequireServicePassword(state, p.value(serviceOpts.PasswordFile));
                status != 0)
                return status;
        if (tables) {
            const QString plu = ExistingItemFile(file);
            if (plu.isEmpty()) return FileError("cannot read", file, "no such file", 2);
            for (const QString &f : {plu, ExistingItemFile(WithExtension(file, ".DEP")),
                                     ExistingItemFile(WithExtension(file, ".RCY"))})
                if (const QString why = f.isEmpty() ? QString() : ItemFileReadProblem(f);
                    !why.isEmpty())
                    return FileError("cannot read", f, why, 2);
            state.Tables.NewDocument();
            if (!ReadItemFiles(state.Tables, file, op)) return 2;
            // The files keep the refusal marks of earlier runs; what is listed
            // after this one is what the register refused now.
            for (int r = range.First; r <= range.Last; ++r) state.Tables.PLU.SetRefused(r, false);
            for (int r = 1; r <= state.Tables.Dept.LastRow(); ++r)
                state.Tables.Dept.SetRefused(r, false);
            if (!rangeGiven && downloadItems.contains(TDownloadItem::PLU)) {
                // Up to the file's last PLU: the whole table would clear every
                // PLU beyond it on the register.
                const int lastNamed = state.Tables.PLU.LastNamedRow();
                if (lastNamed == 0)
                    return Usage(file + " has no PLU with a name; give --range to clear PLUs");
                range.Last = lastNamed;
            }
            // The checks the download dialog makes before anything is sent.
            const QString problem = CheckDownloadSelection(
                state.Tables, state.Texts.MessageTexts, downloadItems.contains(TDownloadItem::PLU),
                downloadItems.contains(TDownloadItem::Department), range.First, range.Last,
                state.Model.PLUCount);
            if (!problem.isEmpty()) {
                op.Error(problem);
                return 2;
            }
        }
        if (logoKind)
            if (const int status = PrepareLogo(state, op, *logoKind, p.value(logoOpt)))
                return status;
        if (downloadItems.contains(TDownloadItem::PLU))
            if (const int n = EmptyRowsInRange(state.Tables.PLU, range.First, range.Last))
                std::fprintf(stderr, "%s\n",
                             qPrintable(QString("This clears %1 PLUs on the register that your "
                                                "table leaves empty")
                                            .arg(n)));
        if (p.isSet(backupOpt) && ItemsToBackUp(downloadItems).isEmpty()) {
            if (!p.isSet(quietOpt))
                std::fprintf(stderr,
                             "Backup: none of these items can be read back from the "
                             "register\n");
        } else if (p.isSet(backupOpt)) {
            const TBackup backup =
                BackupRegister(state, link, op, {downloadItems, range, {}}, backupRoot);
            if (cancelled()) return ExitCancelled;
            if (!backup.Ok()) {
                std::fprintf(stderr, "veltrano-cli: the backup failed (%s); nothing was sent\n",
                             qPrintable(backup.Error));
                return 1;
            }
            if (!p.isSet(quietOpt))
                std::fprintf(stderr, "Backup: %s\n",
                             qPrintable(QDir::toNativeSeparators(backup.Dir)));
        }
        TDownloadRequest request{downloadItems, range, logoKind.value_or(TLogoKind::Head)};
        const TSessionResult result = sessions.Download(request);
        if (cancelled()) return ExitCancelled;
        if (!result.Ok()) {
            // What the register refused before it stopped.
            ListRefused(state.Tables.PLU, "PLU", range.First, range.Last);
            ListRefused(state.Tables.Dept, "departments", 1, state.Tables.Dept.LastRow());
            return failed(result, downloadItems.contains(TDownloadItem::PLU) ? range : TPLURange{});
        }
        // What was done, for the log of whoever runs it.
        if (!p.isSet(quietOpt)) {
            QStringList done;
            if (downloadItems.contains(TDownloadItem::PLU))
                done << QString("%1 PLU records (%2-%3)")
                            .arg(range.Last - range.First + 1)
                            .arg(range.First)
                            .arg(range.Last);
            if (downloadItems.contains(TDownloadItem::Department)) {
                int named = 0;
                for (int r = 1; r <= std::min(8, state.Tables.Dept.LastRow()); ++r)
                    if (!state.Tables.Dept.Name(r).trimmed().isEmpty()) ++named;
                done << QString("%1 departments").arg(named);
            }
            for (const TDownloadItemInfo &info : DownloadItemTable)
                if (downloadItems.contains(info.Item) && info.Item != TDownloadItem::PLU &&
                    info.Item != TDownloadItem::Department)
                    done << (info.Item == TDownloadItem::Logo ? LogoItemName(*logoKind)
                                                              : info.CliName);
            std::fprintf(stderr, "Sent: %s\n", done.join(", ").toLocal8Bit().constData());
        }
        // What the register refused is listed before the verification marks
        // the rows that still differ.
        const bool refused =
            ListRefused(state.Tables.PLU, "PLU", range.First, range.Last) |
            ListRefused(state.Tables.Dept, "departments", 1, state.Tables.Dept.LastRow());
        int status = 0;
        if (p.isSet(verifyOpt)) {
            const TVerifyResult v =
                VerifyDownload(state, link, op, downloadItems, range.First, range.Last);
            if (cancelled()) return ExitCancelled;
            if (!v.ReadOk) {
                std::fprintf(stderr, "veltrano-cli: the read-back for the verification failed\n");
                return 1;
            }
            if (!p.isSet(quietOpt))
                std::fprintf(stderr, "Verified: %d records, %d sent a second time\n", v.Checked,
                             v.Resent);
            for (const TRecordDifference &d : v.Differences)
                std::fprintf(stderr, "Differs after a second sending: %s %d, %s\n",
                             qPrintable(d.Item), d.Record, qPrintable(d.Field));
            if (!v.Differences.isEmpty()) status = 4;
        }
        return status != 0 ? status : refused ? 3 : 0;
    }

    // The files the upload will save must take it before anything is read.
    if (tables)
        for (const auto &[item, f] :
             {std::pair{TUploadItem::PLU, file},
              std::pair{TUploadItem::Department, WithExtension(file, ".DEP")},
              std::pair{TUploadItem::Recycling, WithExtension(file, ".RCY")}})
            if (uploadItems.contains(item))
                if (const QString why = ItemFileSaveProblem(f); !why.isEmpty())
                    return FileError("cannot write", f, why, 2);
    const TSessionResult result = sessions.Upload({uploadItems, range});
    if (cancelled()) return ExitCancelled;
    if (!result.Ok()) return failed(result);
    // Only the files of the tables read: the others stay as they are.
    const TItemFileSet read{uploadItems.contains(TUploadItem::PLU),
                            uploadItems.contains(TUploadItem::Department),
                            uploadItems.contains(TUploadItem::Recycling)};
    if (tables && !WriteItemFiles(state.Tables, file, op, read)) return 1;
    return 0;
}
