/*
 * Maps link results onto session failure kinds and turns a session result into the one line the
 * operator reads.
 */
#include "sessionresult.h"

#include "text/helpers.h"
#include "text/sharedtexts.h"

TSessionFailure FailureOf(TLinkResult r) {
    switch (r) {
        case TLinkResult::Ok:
            return TSessionFailure::None;
        case TLinkResult::Refused:
        case TLinkResult::Busy:
            return TSessionFailure::Refused;
        case TLinkResult::Aborted:
            return TSessionFailure::Cancelled;
        case TLinkResult::Failed:
            return TSessionFailure::PCSide;
        case TLinkResult::Timeout:
        case TLinkResult::PortClosed:
        case TLinkResult::Invalid:
            // A timeout, a closed port or invalid data once the register has answered counts as
            // BrokeOff, as does any value not listed.
            break;
    }
    return TSessionFailure::BrokeOff;
}

QString DescribeFailure(const TSessionResult &result, const TMessageTexts &t) {
    // An empty item name means the session ended before any item, so the line names its start.
    const QString where = result.ItemName.isEmpty() ? t.sSessionStart : result.ItemName;
    QString line;
    switch (result.Failure) {
        case TSessionFailure::None:
            return QString();
        case TSessionFailure::NoAnswer:
        case TSessionFailure::BrokeOff:
            line = t.sSessionBrokeOff.arg(where);
            break;
        case TSessionFailure::Refused:
            line = t.sSessionRefused.arg(where);
            break;
        case TSessionFailure::Cancelled:
            line = t.sSessionCancelled.arg(where);
            break;
        case TSessionFailure::PCSide:
            line = t.sSessionPCSide.arg(where);
            break;
    }
    const TItemProgress &p = result.Progress;
    // Sent 40 with LastAcknowledged 37 adds both numbers; Sent 5 with none acknowledged adds the
    // none-acknowledged text; Sent 0 adds nothing.
    if (p.Sent > 0)
        line +=
            ": " + (p.LastAcknowledged > 0 ? Fill(t.sSessionProgress, p.Sent, p.LastAcknowledged)
                                           : t.sSessionNoneAcknowledged.arg(p.Sent));
    // Items finished before the failure follow, comma-joined in order.
    if (!result.DoneNames.isEmpty())
        line += "; " + t.sSessionItemsDone.arg(result.DoneNames.join(", "));
    return line;
}
