#include "registercommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "clicommand.h"
#include "clifiles.h"
#include "clilogosd.h"
#include "items/itemfiles.h"
#include "items/itemtables.h"
#include "items/selectionchecks.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "registerlistcommands.h"
#include "servicecommands.h"
#include "session/changeddownload.h"
#include "session/programstate.h"
#include "session/registercopy.h"
#include "session/registerdownload.h"
#include "session/reportupload.h"
#include "session/sessions.h"
#include "settings/registertables.h"
#include "terminaloperator.h"
#include "text/cp1250.h"
#include "text/helpers.h"

namespace {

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

// The first item of `items` that the register's model (the one the last test
// found) does not have, worded for the user; empty when it has them all.
template <typename Items, typename Table>
QString ItemsNotOnModel(const TCliRun &run, const Items &items, const Table &table,
                        const char *what) {
    const int model = run.State.Model.ModelNo;
    for (const auto &info : table)
        if (*info.CliName && items.contains(info.Item) && !ModelHasItem(model, info.Item))
            return QString(
                       "%1: the register's model %2 (%3) has no %1 to %4 (run test first "
                       "when another register is attached)")
                .arg(QLatin1String(info.CliName), QString::number(model),
                     run.State.Texts.ModelNames.value(model), QLatin1String(what));
    return QString();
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

QString ItemList(const TCliRun &run) {
    return run.Has(TCliOpt::Items) ? run.Value(TCliOpt::Items) : "plu,department,recycling";
}

// The item file set and the PLU rows of a download or an upload.
struct TTransferFiles {
    QString File;         // the set's .PLU file; empty when none is named
    bool Tables = false;  // plu, department or recycling: the set is read or written
    TPLURange Range;
    bool RangeGiven = false;
};

// Takes the item file and --range for a transfer of `items`; 0, or the exit
// status of the usage error.
template <typename Item>
int TakeFilesAndRange(const TCliRun &run, const TItemSet<Item> &items, TTransferFiles &t) {
    if (items.isEmpty()) return Usage("no items given");
    // An item file set is named by its .PLU file; a name without an extension
    // gets it.
    const QString named = run.Args.value(1);
    t.File = named.isEmpty() ? QString() : WithDefaultExtension(named, ".PLU");
    t.Tables = TouchesTables(items);
    if (t.Tables && t.File.isEmpty()) return Usage("the item file FILE.PLU is missing");
    if (!t.Tables && !t.File.isEmpty())
        return Usage("unexpected argument " + named +
                     ": only plu, department and recycling use an item file");

    const int pluCount = run.State.Model.PLUCount;
    t.Range = {1, pluCount};
    t.RangeGiven = run.Has(TCliOpt::Range);
    if (t.RangeGiven) {
        const QStringList r = run.Value(TCliOpt::Range).split('-');
        bool ok1 = false, ok2 = false;
        const int first = r.value(0).toInt(&ok1), last = r.value(1).toInt(&ok2);
        if (r.size() != 2 || !ok1 || !ok2 || first < 1 || last > pluCount || last < first)
            return Usage(Fill(QString("%1 (PLU numbers 1 to %2)"),
                              run.State.Texts.MessageTexts.sRangeError, pluCount));
        t.Range = {first, last};
    }
    return 0;
}

// Reads the item file set of a download and makes the checks the download
// dialog makes before anything is sent; sets the PLU rows to send when no
// --range was given. 0, or the exit status.
int ReadDownloadTables(TCliRun &run, const TDownloadItems &items, TTransferFiles &t) {
    TProgramState &state = run.State;
    const QString plu = ExistingItemFile(t.File);
    if (plu.isEmpty()) return FileError("cannot read", t.File, "no such file", 2);
    // A table named in --items goes only from its own file: without it the
    // register would get an empty table.
    if (run.Has(TCliOpt::Items))
        for (const auto &[item, ext] : {std::pair{TDownloadItem::Department, ".DEP"},
                                        std::pair{TDownloadItem::Recycling, ".RCY"}})
            if (items.contains(item) && ExistingItemFile(WithExtension(t.File, ext)).isEmpty())
                return FileError("cannot read", WithExtension(t.File, ext),
                                 QString("no such file, and %1 is sent only from it")
                                     .arg(QLatin1String(ItemInfo(item).CliName)),
                                 2);
    for (const QString &f : {plu, ExistingItemFile(WithExtension(t.File, ".DEP")),
                             ExistingItemFile(WithExtension(t.File, ".RCY"))})
        if (const QString why = f.isEmpty() ? QString() : ItemFileReadProblem(f); !why.isEmpty())
            return FileError("cannot read", f, why, 2);
    state.Tables.NewDocument();
    if (!ReadItemFiles(state.Tables, t.File, run.Operator)) return 2;
    // The files keep the refusal marks of earlier runs; what is listed after
    // this one is what the register refused now.
    for (int r = t.Range.First; r <= t.Range.Last; ++r) state.Tables.PLU.SetRefused(r, false);
    for (int r = 1; r <= state.Tables.Dept.LastRow(); ++r) state.Tables.Dept.SetRefused(r, false);
    if (!t.RangeGiven && items.contains(TDownloadItem::PLU)) {
        // Up to the file's last PLU: the whole table would clear every PLU
        // beyond it on the register.
        const int lastNamed = state.Tables.PLU.LastNamedRow();
        if (lastNamed == 0)
            return Usage(t.File + " has no PLU with a name; give --range to clear PLUs");
        t.Range.Last = lastNamed;
    }
    // The checks the download dialog makes before anything is sent.
    const QString problem = CheckDownloadSelection(
        state.Tables, state.Texts.MessageTexts, items.contains(TDownloadItem::PLU),
        items.contains(TDownloadItem::Department), t.Range.First, t.Range.Last,
        state.Model.PLUCount);
    if (!problem.isEmpty()) {
        run.Operator.Error(problem);
        return 2;
    }
    return 0;
}

// What a download left out because the item file set has nothing for it.
void SayWhatWasNotSent(const TDownloadItems &skipped, const QString &file) {
    QStringList left;
    for (const auto &[item, ext] : {std::pair{TDownloadItem::Department, ".DEP"},
                                    std::pair{TDownloadItem::Recycling, ".RCY"}}) {
        if (!skipped.contains(item)) continue;
        const QString path = WithExtension(file, ext);
        left << QString("%1 (%2)").arg(QLatin1String(ItemInfo(item).CliName),
                                       !ExistingItemFile(path).isEmpty()
                                           ? QStringLiteral("no department has a name")
                                           : "no " + QDir::toNativeSeparators(path));
    }
    if (!left.isEmpty())
        std::fprintf(stderr, "Not sent: %s\n", left.join(", ").toLocal8Bit().constData());
}

// Rows 97 to 100 of the car table: eight blocks of twelve cars are all the
// register takes, so a SYSTEM.CFG that holds more (written by hand or by an
// older version) has rows that are never sent. Lists them; true when any.
bool ListCarsNotSent(const TRegisterTables &tables) {
    QStringList rows;
    for (int n = CarsSent + 1; n <= CarCount; ++n) {
        const TCarEntry &car = tables.Cars[size_t(n - 1)];
        if (!car.Id.isEmpty() || !car.CarNo.isEmpty()) rows << QString::number(n);
    }
    if (rows.isEmpty()) return false;
    std::fprintf(stderr, "Cars %s of SYSTEM.CFG were not sent: the register holds %d cars\n",
                 rows.join(", ").toLocal8Bit().constData(), CarsSent);
    return true;
}

// What a download sent, for the log of whoever runs it.
void SayWhatWasSent(const TCliRun &run, const TDownloadRequest &asked, const TDownloadItems &sent) {
    const TItemTable &dept = run.State.Tables.Dept;
    TDownloadRequest request = asked;
    request.Items = sent;
    QStringList done;
    if (request.Items.contains(TDownloadItem::PLU))
        done << Fill(QString("%1 PLU records (%2-%3)"), request.Range.Count(), request.Range.First,
                     request.Range.Last);
    if (request.Items.contains(TDownloadItem::Department)) {
        int named = 0;
        for (int r = 1; r <= std::min(8, dept.LastRow()); ++r)
            if (!dept.Name(r).trimmed().isEmpty()) ++named;
        done << QString("%1 departments").arg(named);
    }
    for (const TDownloadItemInfo &info : DownloadItemTable)
        if (request.Items.contains(info.Item) && info.Item != TDownloadItem::PLU &&
            info.Item != TDownloadItem::Department)
            done << (info.Item == TDownloadItem::Logo ? LogoItemName(request.Logo) : info.CliName);
    if (done.isEmpty()) done << "nothing";
    std::fprintf(stderr, "Sent: %s\n", done.join(", ").toLocal8Bit().constData());
}

// The summary's line of a transfer that was not verified.
QString NotVerifiedLine(const TCliRun &run, const char *command) {
    return QString("%1: %2 (%3 --verify reads it back)")
        .arg(QString(command).replace(0, 1, QChar(command[0]).toUpper()),
             run.State.Texts.MessageTexts.sNotVerified, QLatin1String(command));
}

// The folder of the backups: --backup-dir, or backups/ of the program folder.
QString BackupRoot(const TCliRun &run) {
    return run.Has(TCliOpt::BackupDir) ? WithTrailingSeparator(run.Value(TCliOpt::BackupDir))
                                       : DefaultBackupRoot(run.State);
}

// Items a download of the changes alone cannot compare: the register gives
// nothing of them back. Empty when there are none.
QString ChangedItemsProblem(const TDownloadItems &items) {
    QStringList none;
    for (TDownloadItem i : {TDownloadItem::Tariff, TDownloadItem::Cars, TDownloadItem::Logo})
        if (items.contains(i)) none << QLatin1String(ItemInfo(i).CliName);
    if (none.isEmpty()) return QString();
    return none.join(", ") + ": the register's image holds none of it; send it without --changed";
}

// The verification's lines; 0, or the exit status of a read-back that failed
// or was cancelled.
int SayVerified(TCliRun &run, const TRegisterDownload &d) {
    if (d.End == TDownloadEnd::Cancelled) return ExitCancelled;
    if (!d.Verify.ReadOk) {
        std::fprintf(stderr, "veltrano-cli: the read-back for the verification failed\n");
        return 1;
    }
    if (!run.Quiet())
        std::fprintf(stderr, "Verified: %d records, %d sent a second time\n", d.Verify.Checked,
                     d.Verify.Resent);
    for (const TRecordDifference &diff : d.Verify.Differences)
        std::fprintf(stderr, "Differs after a second sending: %s %d, %s\n", qPrintable(diff.Item),
                     diff.Record, qPrintable(diff.Field));
    return 0;
}

// run.Cancelled, asked from the session's worker in the thread it belongs to.
std::function<bool()> CancelledFromWorker(const TCliRun &run) {
    return [&run] {
        bool cancelled = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { cancelled = run.Cancelled(); },
            Qt::BlockingQueuedConnection);
        return cancelled;
    };
}

// What a download of the changes alone did, once it came as far as writing.
int SayChangesSent(TCliRun &run, const TRegisterDownload &d, const TPLURange &range) {
    TProgramState &state = run.State;
    if (d.End == TDownloadEnd::RegisterChanged) {
        // The session's error line said it; the exit status tells a script.
        std::fprintf(stderr, "veltrano-cli: %s\n", qPrintable(d.Refusal));
        return 5;
    }
    if (d.End == TDownloadEnd::NotSent) {
        std::fprintf(stderr, "veltrano-cli: %s\n", qPrintable(d.Refusal));
        return 2;
    }
    const TChangePlan &plan = d.Changes.Plan;
    if (!d.Session.Ok()) {
        ListRefused(state.Tables.PLU, "PLU", range.First, range.Last);
        ListRefused(state.Tables.Dept, "departments", 1, state.Tables.Dept.LastRow());
        const int status = run.Failed(d.Session, {});
        if (!d.Session.Cancelled())
            std::fprintf(stderr,
                         "%d of the %d changed records were sent; download --changed again "
                         "sends the rest\n",
                         d.Session.Sent, plan.Records());
        return status;
    }
    if (d.End == TDownloadEnd::Cancelled && !d.Verified) return ExitCancelled;
    if (!run.Quiet()) {
        std::fprintf(stderr,
                     "Sent: %d PLU records, %d departments%s (%d records read back first); "
                     "already right: %d PLU records, %d departments\n",
                     int(plan.PLU.size()), int(plan.Departments.size()),
                     qPrintable(QString(plan.Recycling ? ", recycling" : "") +
                                (plan.Parameters ? ", parameters" : "") +
                                (plan.FastKeys ? ", fast keys" : "")),
                     d.SpotChecked, plan.PLUAlreadyRight, plan.DepartmentsAlreadyRight);
    }
    ListRefused(state.Tables.PLU, "PLU", range.First, range.Last);
    ListRefused(state.Tables.Dept, "departments", 1, state.Tables.Dept.LastRow());
    if (d.Verified) {
        if (const int status = SayVerified(run, d)) return status;
    } else if (!d.Session.DownloadedItems.isEmpty() && !run.Quiet()) {
        std::fprintf(stderr, "%s\n", qPrintable(NotVerifiedLine(run, "download")));
    }
    return int(d.End);
}

// What a full download did, once it came as far as writing.
int SayDownloadSent(TCliRun &run, const TRegisterDownload &d, const TDownloadRequest &request,
                    const TTransferFiles &t) {
    TProgramState &state = run.State;
    const TSessionResult &result = d.Session;
    const TPLURange &range = t.Range;
    // A Cancel after the session's last step leaves nothing to say.
    if (result.Ok() && d.End == TDownloadEnd::Cancelled && !d.Verified) return ExitCancelled;
    if (!result.Ok()) {
        // What the register refused before it stopped.
        ListRefused(state.Tables.PLU, "PLU", range.First, range.Last);
        ListRefused(state.Tables.Dept, "departments", 1, state.Tables.Dept.LastRow());
        return run.Failed(result, request.Items.contains(TDownloadItem::PLU) ? range : TPLURange{});
    }
    if (!run.Quiet()) SayWhatWasSent(run, request, result.DownloadedItems);
    // What was left out is said even when nothing else is.
    SayWhatWasNotSent(result.SkippedItems, t.File);
    // What the register refused is listed before the verification marks the
    // rows that still differ; so are cars it was never given.
    ListRefused(state.Tables.PLU, "PLU", range.First, range.Last);
    ListRefused(state.Tables.Dept, "departments", 1, state.Tables.Dept.LastRow());
    if (result.DownloadedItems.contains(TDownloadItem::Cars)) ListCarsNotSent(state.RegisterTables);
    if (d.Verified) {
        if (const int status = SayVerified(run, d)) return status;
    } else if (!result.DownloadedItems.isEmpty() && !run.Quiet()) {
        std::fprintf(stderr, "%s\n", qPrintable(NotVerifiedLine(run, "download")));
    }
    return int(d.End);
}

}  // namespace

int HandleTest(TCliRun &run) {
    const TSessionResult result = run.InWorker(
        [](TProgramState &, TLinkEngine &, IOperator &, TSessions &s) { return s.Test(); });
    if (run.Cancelled()) return ExitCancelled;
    if (!result.Ok()) return run.Failed(result, {});
    const QString line = Fill(QString("Register model %1: %2\n"), run.State.Model.ModelNo,
                              run.State.Texts.ModelNames.value(run.State.Model.ModelNo));
    if (const QString why = WriteStdout(line.toLocal8Bit()); !why.isEmpty())
        return FileError("cannot write to", "stdout", why, 1);
    return 0;
}

int HandleDownload(TCliRun &run) {
    TProgramState &state = run.State;
    QString itemList = ItemList(run), bad;
    TDownloadItems items;
    // headlogo and taillogo are both item Logo, told apart by the kind.
    std::optional<TLogoKind> logoKind;
    if (!TakeLogoItems(itemList, logoKind, bad)) return Usage(bad);
    if (!ParseItems(itemList, DownloadItemTable, items, bad)) return Usage("unknown item " + bad);
    if (logoKind) {
        if (!run.Has(TCliOpt::Logo))
            return Usage(QString("%1 needs the picture: --logo FILE").arg(LogoItemName(*logoKind)));
        if (const QString why = LogoModelProblem(state, *logoKind); !why.isEmpty())
            return Usage(why);
        items.insert(TDownloadItem::Logo);
    } else if (run.Has(TCliOpt::Logo)) {
        return Usage(OptionMisuse(TCliOpt::Logo, run.Command));
    }
    if (const QString why = ItemsNotOnModel(run, items, DownloadItemTable, "send"); !why.isEmpty())
        return Usage(why);
    TTransferFiles t;
    if (const int status = TakeFilesAndRange(run, items, t)) return status;

    // The window keeps the service information behind the service password.
    if (items.contains(TDownloadItem::ServiceInfo))
        if (const int status = RequireServicePassword(state, run.Value(TCliOpt::PasswordFile)))
            return status;
    if (t.Tables)
        if (const int status = ReadDownloadTables(run, items, t)) return status;
    if (logoKind)
        if (const int status =
                PrepareLogo(state, run.Operator, *logoKind, run.Value(TCliOpt::Logo)))
            return status;
    if (items.contains(TDownloadItem::PLU))
        if (const int n = EmptyRowsInRange(state.Tables.PLU, t.Range.First, t.Range.Last))
            std::fprintf(
                stderr, "%s\n",
                qPrintable(
                    QString("This clears %1 PLUs on the register that your table leaves empty")
                        .arg(n)));

    TDownloadRequest request{items, t.Range, logoKind.value_or(TLogoKind::Head)};
    const bool changedOnly = run.Has(TCliOpt::Changed);
    if (changedOnly)
        if (const QString why = ChangedItemsProblem(items); !why.isEmpty()) return Usage(why);
    const TRegisterDownloadOptions options{request,
                                           changedOnly,
                                           run.Has(TCliOpt::Backup),
                                           BackupRoot(run),
                                           run.Has(TCliOpt::Verify),
                                           QRandomGenerator::global()->generate()};
    TRegisterDownload d;
    run.InWorker([&](TProgramState &, TLinkEngine &, IOperator &, TSessions &s) {
        d = DownloadToRegister(s, options, CancelledFromWorker(run));
        return d.Session;
    });
    const TTransferLogEntry &log = d.Log;
    run.Transfer.Items = log.Items;
    run.Transfer.PLUs = log.PLUs;
    run.Transfer.Acknowledged = log.Acknowledged;
    run.Transfer.AcknowledgedKnown = log.AcknowledgedKnown;
    run.Transfer.Backup = log.Backup;
    run.Transfer.Verification = log.Verification;
    run.Transfer.Detail = log.Detail;
    run.TransferStarted = d.Started;
    run.RecordsSent = d.Sent;
    run.RecordsRight = d.AlreadyRight;
    if (d.NothingToSend) {
        if (!run.Quiet())
            std::fprintf(stderr, "Nothing to send: %d records already right (known since %s)\n",
                         d.AlreadyRight, qPrintable(d.Changes.Since.toString("yyyy-MM-dd HH:mm")));
        return 0;
    }
    if (!d.Started) {
        if (d.End == TDownloadEnd::NotSent) {
            std::fprintf(stderr, "veltrano-cli: %s\n", qPrintable(d.Refusal));
            return 2;
        }
        if (d.End == TDownloadEnd::Cancelled) return ExitCancelled;
        std::fprintf(stderr, "veltrano-cli: the backup failed (%s); nothing was sent\n",
                     qPrintable(d.Backup.Error));
        return 1;
    }
    if (!run.Quiet()) {
        if (d.BackupNothingToRead)
            std::fprintf(stderr,
                         "Backup: none of these items can be read back from the register\n");
        else if (!d.Backup.Dir.isEmpty())
            std::fprintf(stderr, "Backup: %s\n",
                         qPrintable(QDir::toNativeSeparators(d.Backup.Dir)));
    }
    TTransferFiles sent = t;
    sent.Range = d.Range;
    return changedOnly ? SayChangesSent(run, d, d.Range) : SayDownloadSent(run, d, request, sent);
}

int HandleUpload(TCliRun &run) {
    QString bad;
    TUploadItems items;
    if (!ParseItems(ItemList(run), UploadItemTable, items, bad))
        return Usage("unknown item " + bad);
    // The default items are those the model has; named ones it lacks are refused.
    if (!run.Has(TCliOpt::Items))
        for (const TUploadItemInfo &info : UploadItemTable)
            if (!ModelHasItem(run.State.Model.ModelNo, info.Item)) items.remove(info.Item);
    if (const QString why = ItemsNotOnModel(run, items, UploadItemTable, "read"); !why.isEmpty())
        return Usage(why);
    TTransferFiles t;
    if (const int status = TakeFilesAndRange(run, items, t)) return status;

    // The files the upload will save must take it before anything is read.
    if (t.Tables)
        for (const auto &[item, f] :
             {std::pair{TUploadItem::PLU, t.File},
              std::pair{TUploadItem::Department, WithExtension(t.File, ".DEP")},
              std::pair{TUploadItem::Recycling, WithExtension(t.File, ".RCY")}})
            if (items.contains(item))
                if (const QString why = ItemFileSaveProblem(f); !why.isEmpty())
                    return FileError("cannot write", f, why, 2);
    const TSessionResult result =
        run.InWorker([&](TProgramState &, TLinkEngine &, IOperator &, TSessions &s) {
            return s.Upload({items, t.Range, run.Has(TCliOpt::Verify)});
        });
    if (run.Cancelled()) return ExitCancelled;
    if (!result.Ok()) return run.Failed(result, {});
    // Only the files of the tables read: the others stay as they are.
    const TItemFileSet read{items.contains(TUploadItem::PLU),
                            items.contains(TUploadItem::Department),
                            items.contains(TUploadItem::Recycling)};
    if (t.Tables && !WriteItemFiles(run.State.Tables, t.File, run.Operator, read)) return 1;
    if (!run.Quiet())
        std::fprintf(stderr, "%s\n",
                     qPrintable(result.ReadsConfirmed
                                    ? "Upload: " + run.State.Texts.MessageTexts.sReadsConfirmed
                                    : NotVerifiedLine(run, "upload")));
    return 0;
}

int HandleReport(TCliRun &run) {
    const bool toFile = run.Has(TCliOpt::Out);
    const QString outPath = run.Value(TCliOpt::Out);
    if (toFile)
        if (const QString why = ReportFileProblem(outPath); !why.isEmpty())
            return FileError("cannot write the report to", outPath, why, 2);
    QString report;
    const TSessionResult result =
        run.InWorker([&](TProgramState &s, TLinkEngine &link, IOperator &op, TSessions &) {
            return UploadReport(s, link, op, report);
        });
    if (run.Cancelled()) return ExitCancelled;
    if (!result.Ok()) return run.Failed(result, {});
    // No PLU sales: the report is read and empty, which is no failure.
    if (report.trimmed().isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(EnglishMessageTexts().sReportEmpty));
    if (!toFile) {
        if (const QString why = WriteStdout(report.toLocal8Bit()); !why.isEmpty())
            return FileError("cannot write the report to", "stdout", why, 1);
        return 0;
    }
    const QByteArray text = cp1250::Encode(report).replace("\r\n", "\n").replace('\n', "\r\n");
    if (const QString why = WriteReportFile(outPath, text); !why.isEmpty())
        return FileError("cannot write the report to", outPath, why, 1);
    return 0;
}

int HandleRestore(TCliRun &run) {
    QString dir = run.Args.value(1);
    if (run.Has(TCliOpt::Last)) {
        if (!dir.isEmpty())
            return Usage("restore takes a backup's folder DIR or --last NAME, not both");
        QString why;
        dir = NewestBackupOf(run.State, BackupRoot(run), why);
        if (dir.isEmpty()) return FileError("cannot restore", run.Value(TCliOpt::Last), why, 2);
        if (!run.Quiet())
            std::fprintf(stderr, "Restoring %s\n", qPrintable(QDir::toNativeSeparators(dir)));
    }
    if (dir.isEmpty()) return Usage("restore needs the backup's folder (or --last NAME)");
    const TBackup backup = ReadBackup(dir, run.State.Texts.MessageTexts);
    if (!backup.Ok()) return FileError("cannot restore", dir, backup.Error, 2);
    // The parameter image carries the service information, which the window
    // keeps behind the service password.
    if (backup.Image.HoldsServiceInfo())
        if (const int status = RequireServicePassword(run.State, run.Value(TCliOpt::PasswordFile)))
            return status;
    if (const int n = backup.Image.EmptyPLUs())
        std::fprintf(stderr, "%s\n",
                     qPrintable(run.State.Texts.MessageTexts.sRestoreClearsPLUs.arg(n)));
    TRestoreResult restored;
    for (const TUploadItemInfo &info : UploadItemTable)
        if (backup.Items.contains(info.Item)) run.Transfer.Items << info.CliName;
    if (backup.RangeLast >= backup.RangeFirst)
        run.Transfer.PLUs = Fill(QString("%1-%2"), backup.RangeFirst, backup.RangeLast);
    run.Transfer.Backup = backup.Dir;
    run.Transfer.Verification = run.State.Texts.MessageTexts.sNotVerified;
    run.TransferStarted = true;
    run.InWorker([&](TProgramState &s, TLinkEngine &link, IOperator &op, TSessions &) {
        restored = RestoreBackup(s, link, op, backup);
        return restored.Session;
    });
    run.RecordsSent = restored.Session.Sent;
    if (run.Cancelled()) return ExitCancelled;
    // A register the backup cannot go to: nothing was sent.
    if (!restored.Refusal.isEmpty()) {
        run.Transfer.Detail = restored.Refusal;
        return 2;
    }
    if (!restored.Session.Ok()) {
        run.Transfer.Detail = DescribeFailure(restored.Session, run.State.Texts.MessageTexts);
        return run.Failed(restored.Session, {backup.RangeFirst, backup.RangeLast});
    }
    if (restored.Session.Refused > 0) {
        run.Transfer.Detail = Fill(QString("%1 records refused"), restored.Session.Refused);
        std::fprintf(stderr, "The register refused %d records of the backup\n",
                     restored.Session.Refused);
        return 3;
    }
    return 0;
}

int HandleBackups(TCliRun &run) {
    QString list;
    for (const TBackup &b : ListBackups(BackupRoot(run))) {
        QStringList items;
        for (const TUploadItemInfo &info : UploadItemTable)
            if (b.Items.contains(info.Item)) items << info.CliName;
        const QString range = b.RangeLast >= b.RangeFirst
                                  ? Fill(QString("  PLU %1-%2"), b.RangeFirst, b.RangeLast)
                                  : QString();
        list += Fill(QString("%1  model %2 (%3)  %4%5  register %6  %7\n"), b.Taken, b.ModelNo,
                     run.State.Texts.ModelNames.value(b.ModelNo), items.join(','), range, b.Address,
                     QDir::toNativeSeparators(b.Dir));
    }
    if (const QString why = WriteStdout(list.toLocal8Bit()); !why.isEmpty())
        return FileError("cannot write to", "stdout", why, 1);
    return 0;
}

int HandleDiff(TCliRun &run) {
    TProgramState &state = run.State;
    QString bad;
    TDownloadItems items;
    if (!ParseItems(ItemList(run), DownloadItemTable, items, bad))
        return Usage("unknown item " + bad);
    if (const QString why = ChangedItemsProblem(items); !why.isEmpty()) return Usage(why);
    if (const QString why = ItemsNotOnModel(run, items, DownloadItemTable, "compare");
        !why.isEmpty())
        return Usage(why);
    TTransferFiles t;
    if (const int status = TakeFilesAndRange(run, items, t)) return status;
    if (t.Tables)
        if (const int status = ReadDownloadTables(run, items, t)) return status;
    const TDownloadItems compared = items.Without(ItemsWithoutData(state, items));
    const TKnownChanges changes = KnownChanges(state, {compared, t.Range, {}});
    if (!changes.Known) {
        std::fprintf(stderr, "veltrano-cli: %s\n", qPrintable(changes.Why));
        return 2;
    }
    QString text;
    for (const TKnownDifference &d : changes.Plan.Differences) text += d.Line + '\n';
    const int n = changes.Plan.Records();
    text += Fill(QString("%1 %2 would change (register on %3, known since %4)\n"), n,
                 QString(n == 1 ? "record" : "records"), KnownAddress(state),
                 changes.Since.toString("yyyy-MM-dd HH:mm"));
    if (const QString why = WriteStdout(text.toLocal8Bit()); !why.isEmpty())
        return FileError("cannot write to", "stdout", why, 2);
    return n > 0 ? 1 : 0;
}
