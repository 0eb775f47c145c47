/*
 * Runs a download to the register as a fixed sequence of steps and reports how it ended. For a
 * changes-only download it first works out the change plan, then optionally backs up the records
 * about to be overwritten, sends (only the changes, or the full request), checks for refused rows
 * and optionally reads back and compares what was sent. Each step writes into one
 * TRegisterDownload, whose End and Log record where the sequence stopped. The `cancelled` callback
 * is polled between steps, so a Cancel takes effect at the next check. The remaining functions
 * turn session results and ends into the short texts used in the transfer log.
 */
#include "registerdownload.h"

#include <algorithm>

#include "items/itemtable.h"
#include "session/programstate.h"
#include "session/sessionport.h"
#include "session/sessions.h"
#include "text/helpers.h"

namespace {

// Every row number from First to Last inclusive, e.g. 5..7 gives 5,6,7; empty when Last is below
// First.
QList<int> RowsOf(const TPLURange &range) {
    QList<int> rows;
    for (int no = range.First; no <= range.Last; ++no) rows << no;
    return rows;
}

// A session that did not run to its end: cancelled or failed.
TDownloadEnd EndOf(const TSessionResult &result, const std::function<bool()> &cancelled) {
    // The ternary binds looser than ||, so either the session's own cancel flag or the caller's
    // callback yields Cancelled; anything else counts as Failed.
    return result.Cancelled() || cancelled() ? TDownloadEnd::Cancelled : TDownloadEnd::Failed;
}

// Whether the register refused any row of the PLU rows first..last or any
// department, or the car table it was sent holds rows it never gets.
bool AnyRefused(const TProgramState &state, const TPLURange &range, const TDownloadItems &sent) {
    // Car rows after CarsSent up to CarCount are not sent, so one with an Id or a car number is
    // reported as refused.
    if (sent.contains(TDownloadItem::Cars))
        for (int n = CarsSent + 1; n <= CarCount; ++n) {
            const TCarEntry &car = state.RegisterTables.Cars[size_t(n - 1)];
            if (!car.Id.isEmpty() || !car.CarNo.isEmpty()) return true;
        }
    const TItemTable &plu = state.Tables.PLU, &dept = state.Tables.Dept;
    // The PLU range is clamped to the table, e.g. range 0..500 with LastRow 120 checks rows
    // 1..120.
    for (int r = std::max(1, range.First); r <= std::min(range.Last, plu.LastRow()); ++r)
        if (plu.IsRefused(r)) return true;
    for (int r = 1; r <= dept.LastRow(); ++r)
        if (dept.IsRefused(r)) return true;
    return false;
}

// Reads back what was sent; the end it leaves (Ok when all is as sent).
TDownloadEnd VerifySent(TSessions &sessions, TRegisterDownload &d, const TDownloadItems &sent,
                        const TPLURange &range, const std::function<bool()> &cancelled) {
    // Verified is set before the read-back, so it stays true even when the read fails or is
    // cancelled.
    d.Verified = true;
    d.Verify = VerifyDownload(sessions.State(), sessions.LinkEngine(), sessions.SessionOperator(),
                              sent, range.First, range.Last);
    // Cancel is checked before ReadOk, so a read-back stopped by Cancel ends as Cancelled rather
    // than Failed.
    if (cancelled()) return TDownloadEnd::Cancelled;
    if (!d.Verify.ReadOk) {
        d.Log.Verification = "the read-back failed";
        return TDownloadEnd::Failed;
    }
    // For example, "240 records compared, 2 sent again, 1 differ".
    d.Log.Verification = Fill(QString("%1 records compared, %2 sent again, %3 differ"),
                              d.Verify.Checked, d.Verify.Resent, int(d.Verify.Differences.size()));
    return d.Verify.Differences.isEmpty() ? TDownloadEnd::Ok : TDownloadEnd::Differs;
}

}  // namespace

TRegisterDownload DownloadToRegister(TSessions &sessions, const TRegisterDownloadOptions &options,
                                     const std::function<bool()> &cancelled) {
    TProgramState &state = sessions.State();
    const TMessageTexts &t = state.Texts.MessageTexts;
    const TDownloadRequest &request = options.Request;
    TRegisterDownload d;
    d.Range = request.Range;
    d.Log.Items = LogItemNames(request);
    if (request.Items.contains(TDownloadItem::PLU))
        d.Log.PLUs = Fill(QString("%1-%2"), request.Range.First, request.Range.Last);

    // What the download leaves out needs no backup.
    TDownloadItems overwritten = request.Items.Without(ItemsWithoutData(state, request.Items));
    if (options.ChangedOnly) {
        d.Changes = KnownChanges(state, {overwritten, request.Range, request.Logo});
        // If the changes cannot be worked out, nothing is read or sent and the reason becomes the
        // refusal.
        if (!d.Changes.Known) {
            d.Refusal = d.Changes.Why;
            d.End = TDownloadEnd::NotSent;
            return d;
        }
        // An empty plan returns before any backup or session. Sent is 0 and the known records
        // count as already right.
        if (d.Changes.Plan.Empty()) {
            d.NothingToSend = true;
            d.Sent = 0;
            d.AlreadyRight = d.Changes.Plan.KnownRecords;
            return d;
        }
        // The backup holds the records about to change (the PLUs of the
        // range that covers them).
        overwritten = d.Changes.Plan.Items;
        // The backup then covers the PLUs from the plan's first listed row to its last, e.g.
        // 12,40,41 gives 12..41.
        if (!d.Changes.Plan.PLU.isEmpty())
            d.Range = {d.Changes.Plan.PLU.first(), d.Changes.Plan.PLU.last()};
    }

    d.BackupAsked = options.Backup;
    // A backup was asked for, but none of the overwritten items can be read back, so the flag is
    // set and the download goes on without one.
    if (options.Backup && ItemsToBackUp(overwritten).isEmpty()) {
        d.BackupNothingToRead = true;
    } else if (options.Backup) {
        if (cancelled()) {
            d.End = TDownloadEnd::Cancelled;
            return d;
        }
        d.Backup = BackupRegister(state, sessions.LinkEngine(), sessions.SessionOperator(),
                                  {overwritten, d.Range, {}}, options.BackupRoot);
        if (cancelled()) {
            d.End = TDownloadEnd::Cancelled;
            return d;
        }
        // A failed backup stops the download before anything is sent, so the register keeps its
        // records.
        if (!d.Backup.Ok()) {
            d.End = TDownloadEnd::Failed;
            return d;
        }
        d.Log.Backup = d.Backup.Dir;
    }
    if (cancelled()) {
        d.End = TDownloadEnd::Cancelled;
        return d;
    }

    // The verification text starts as not verified and is replaced only when VerifySent runs.
    d.Started = true;
    d.Log.Verification = t.sNotVerified;
    if (options.ChangedOnly) {
        const TChangedDownload changed = DownloadChanges(sessions, request, options.Seed);
        d.Session = changed.Session;
        d.Changes = changed.Changes;
        d.SpotChecked = changed.SpotChecked;
        const TChangePlan &plan = changed.Changes.Plan;
        // Differences found before sending mean the register no longer holds what the plan
        // assumed.
        if (!changed.Differs.isEmpty()) {
            d.Refusal = changed.Refusal;
            d.Log.Detail = changed.Refusal;
            d.End = TDownloadEnd::RegisterChanged;
            return d;
        }
        if (changed.NoImage()) {
            d.Refusal = changed.Refusal;
            d.End = TDownloadEnd::NotSent;
            return d;
        }
        // The log names the PLUs this download changes, not the range around
        // them.
        QStringList numbers;
        // The log lists the changed PLUs comma-joined, e.g. "12,40,41".
        for (const int no : plan.PLU) numbers << QString::number(no);
        d.Log.PLUs = numbers.join(',');
        d.Log.Acknowledged = AcknowledgedPLUs(state.Tables.PLU, d.Session, plan.PLU);
        d.Log.AcknowledgedKnown = true;
        d.Sent = d.Session.Sent;
        d.AlreadyRight = changed.AlreadyRight();
    } else {
        // A full download checks acknowledgements over every row of the requested range.
        d.Session = sessions.Download(request);
        if (request.Items.contains(TDownloadItem::PLU)) {
            d.Log.Acknowledged =
                AcknowledgedPLUs(state.Tables.PLU, d.Session, RowsOf(request.Range));
            d.Log.AcknowledgedKnown = true;
        }
        d.Sent = d.Session.Sent;
        d.AlreadyRight = 0;
    }
    // A failed or cancelled session ends here; no refusal check or verify follows.
    if (!d.Session.Ok()) {
        d.Log.Detail = DescribeFailure(d.Session, t);
        d.End = EndOf(d.Session, cancelled);
        return d;
    }
    // A Cancel after the session's last step leaves nothing to say.
    if (cancelled()) {
        d.End = TDownloadEnd::Cancelled;
        return d;
    }
    // The changes alone cover the rows from the first changed PLU to the last.
    if (const QList<int> &changedPLUs = d.Changes.Plan.PLU;
        options.ChangedOnly && !changedPLUs.isEmpty())
        d.Range = {changedPLUs.first(), changedPLUs.last()};
    if (d.Session.Refused > 0)
        d.Log.Detail = Fill(QString("%1 records refused"), d.Session.Refused);
    // What the register refused is counted before the verification marks the
    // rows that still differ.
    const bool refused = AnyRefused(state, d.Range, d.Session.DownloadedItems);
    // Only what was sent can be compared.
    const TDownloadItems sent = d.Session.DownloadedItems;
    // A verify end other than Ok (Cancelled, Failed or Differs) takes precedence over Refused.
    if (options.Verify && !sent.isEmpty()) {
        const TDownloadEnd verified = VerifySent(sessions, d, sent, d.Range, cancelled);
        if (verified != TDownloadEnd::Ok) {
            d.End = verified;
            return d;
        }
    }
    d.End = refused ? TDownloadEnd::Refused : TDownloadEnd::Ok;
    return d;
}

// Maps a status number to its log text. Any value not listed, including the failed end, gives
// "failed".
QString TransferResultText(int status) {
    switch (status) {
        case 0:
            return "ok";
        case 2:
            return "not sent";
        case 3:
            return "refused";
        case 4:
            return "differs";
        case int(TDownloadEnd::Cancelled):
            return "cancelled";
        default:
            return "failed";
    }
}

void FillTransferLogEntry(TTransferLogEntry &e, const TProgramState &state, const QString &command,
                          int status) {
    e.Time = QDateTime::currentDateTime();
    e.User = CurrentUserName();
    e.Register = state.RegisterName;
    e.Address = SessionAddress(state);
    e.Command = command;
    e.Result = TransferResultText(status);
}

// Cancellation is checked first, then failure, so a cancelled session is never reported as failed
// or refused.
int SessionEndStatus(const TSessionResult &result) {
    if (result.Cancelled()) return int(TDownloadEnd::Cancelled);
    if (!result.Ok()) return int(TDownloadEnd::Failed);
    return result.Refused > 0 ? int(TDownloadEnd::Refused) : int(TDownloadEnd::Ok);
}

// Empty when the session succeeded and nothing was refused.
QString SessionEndDetail(const TSessionResult &result, const TMessageTexts &texts) {
    if (!result.Ok()) return DescribeFailure(result, texts);
    return result.Refused > 0 ? Fill(QString("%1 records refused"), result.Refused) : QString();
}

QString DownloadEndText(TDownloadEnd end) {
    switch (end) {
        case TDownloadEnd::Ok:
            return "ok";
        case TDownloadEnd::Failed:
            return "failed";
        case TDownloadEnd::NotSent:
            return "not sent";
        case TDownloadEnd::Refused:
            return "records refused";
        case TDownloadEnd::Differs:
            return "differs after verify";
        case TDownloadEnd::RegisterChanged:
            return "register changed";
        case TDownloadEnd::Cancelled:
            return "cancelled";
    }
    // Reached only for a value outside the enumerators listed above.
    return "failed";
}

QString AcknowledgedPLUs(const TItemTable &table, const TSessionResult &result,
                         const QList<int> &rows) {
    // All rows count when the PLU item completed. If the session stopped during PLUs, only the
    // first Progress.Sent rows count. Otherwise none count and the result is empty.
    qsizetype count = 0;
    if (result.DownloadedItems.contains(TDownloadItem::PLU))
        count = rows.size();
    else if (result.Item == int(TDownloadItem::PLU))
        count = std::min(rows.size(), qsizetype(result.Progress.Sent));
    QStringList ranges;
    int from = 0, to = 0;
    // from == 0 means no run is open. A run of one row prints as a single number.
    const auto flush = [&] {
        if (from) ranges << (from == to ? QString::number(from) : Fill(QString("%1-%2"), from, to));
        from = to = 0;
    };
    // Consecutive non-refused rows collapse into runs, and a refused row breaks the run. For
    // example, rows 1..5 with row 3 refused give "1-2,4-5".
    for (qsizetype i = 0; i < count; ++i) {
        const int no = rows[i];
        if (table.IsRefused(no)) {
            flush();
            continue;
        }
        if (from && no == to + 1)
            to = no;
        else {
            flush();
            from = to = no;
        }
    }
    flush();
    return ranges.join(',');
}

QStringList LogItemNames(const TDownloadRequest &request) {
    QStringList names;
    // The names follow the order of DownloadItemTable, not the request. The logo is named taillogo
    // or headlogo according to request.Logo.
    for (const TDownloadItemInfo &info : DownloadItemTable)
        if (request.Items.contains(info.Item))
            names << (info.Item != TDownloadItem::Logo  ? QString(info.CliName)
                      : request.Logo == TLogoKind::Tail ? QStringLiteral("taillogo")
                                                        : QStringLiteral("headlogo"));
    return names;
}
