#pragma once
// What the operator asks of a session, and what came of it.
//
// A session takes a request (the items, the PLU range, options) and returns a
// result: how it ended, in which item, how far that item got, and what was
// counted on the way. The front ends decide what to say from the result alone;
// none of them reads the error line the progress window showed to learn what
// happened.

#include <QString>
#include <QStringList>

#include "link/linkresult.h"
#include "logo/logo.h"
#include "model/transferitems.h"

// PLU numbers first..last (both included); empty when last < first.
struct TPLURange {
    int First = 1;
    int Last = 0;
    int Count() const { return Last >= First ? Last - First + 1 : 0; }
    bool operator==(const TPLURange &) const = default;
};

struct TDownloadRequest {
    TDownloadItems Items;
    TPLURange Range;                   // the PLU rows the PLU item sends
    TLogoKind Logo = TLogoKind::Head;  // which logo the Logo item sends
    // The transfers send data of their own (a restore sends a backup's bytes):
    // no item is left out for want of the operator's tables.
    bool CarriesOwnData = false;
};

struct TUploadRequest {
    TUploadItems Items;
    TPLURange Range;  // the PLU records the PLU item reads
    // Every block is read until two reads agree (TLinkEngine::ConfirmReads).
    bool Verify = false;
};

// Why a session did not run to its end.
enum class TSessionFailure {
    None,
    NoAnswer,   // the register never answered the session's first connect
    BrokeOff,   // it answered, then stopped answering (or gave data that cannot be right)
    Refused,    // it refused: a report to clear, a sale open, another model, a refused block
    Cancelled,  // the operator cancelled
    PCSide,     // this side could not do its part: the port, a file, the operator said no
};

// The progress of the item a session is in, kept by its transfer.
struct TItemProgress {
    int Sent = 0;              // records the register acknowledged or refused
    int Refused = 0;           // of those, refused
    int LastAcknowledged = 0;  // number of the last record it acknowledged; 0 none
};

struct TSessionResult {
    TSessionFailure Failure = TSessionFailure::None;
    TLinkResult Link = TLinkResult::Ok;  // how the last command ended
    // The download or upload item the session ended in (its item number) and
    // its name; -1 when it ended before any item or after the last one.
    int Item = -1;
    QString ItemName;
    TItemProgress Progress;  // of the item it ended in
    // Items that ran to their end, and their names in order.
    TDownloadItems DownloadedItems;
    TUploadItems UploadedItems;
    // Items of a download that were not sent because this side holds nothing
    // of the operator's for them (see ItemsWithoutData).
    TDownloadItems SkippedItems;
    QStringList DoneNames;
    // Counted over the whole session: records sent, refused by the register,
    // and (for a verification) compared.
    int Sent = 0;
    int Refused = 0;
    int Verified = 0;
    // An upload whose every block was read until two reads agreed.
    bool ReadsConfirmed = false;
    int ModelNo = -1;      // the model the register reported; -1 before its status
    QStringList Messages;  // the error lines the operator was shown
    QStringList Warnings;  // told when the session ended; they do not change its result

    bool Ok() const { return Failure == TSessionFailure::None; }
    explicit operator bool() const { return Ok(); }
    bool Cancelled() const { return Failure == TSessionFailure::Cancelled; }
};

// A result that failed in this way; `line` is the error line the operator saw.
inline TSessionResult SessionFailed(TSessionFailure failure, TLinkResult link,
                                    const QString &line = QString()) {
    TSessionResult r;
    r.Failure = failure;
    r.Link = link;
    if (!line.isEmpty()) r.Messages << line;
    return r;
}

// The failure a link result stands for once the register has answered.
TSessionFailure FailureOf(TLinkResult r);

struct TMessageTexts;
// One line for the status bar or the terminal: what happened and how far it
// got. Empty for a session that ran to its end (the front end says what it did).
QString DescribeFailure(const TSessionResult &result, const TMessageTexts &texts);
