/*
 * Opens and closes the connection around a single transfer, but only when the context asks for a
 * bracket of its own; otherwise both calls return Ok without touching the link. On a failed
 * connect or disconnect, FailAndClose records the line, shows it, waits for the operator and
 * closes the port, and the link's result is handed back to stop the session.
 */
#include "transferbracket.h"

#include "link/linkengine.h"
#include "session/programstate.h"
#include "session/sessionport.h"
#include "text/operator.h"

namespace {

void FailAndClose(TTransferContext &c, const QString &line) {
    // Messages tells the session that this line has already been shown, so it is not shown a
    // second time.
    c.Messages << line;
    c.Operator.ShowStatus(true, line);
    c.Operator.WaitForOperator();
    c.Link.ClosePort();
}

}  // namespace

bool OwnBracket(const TTransferContext &c) {
    return c.OwnBrackets;
}

TLinkResult OpenOwnBracket(TTransferContext &c) {
    if (!OwnBracket(c)) return TLinkResult::Ok;
    const TLinkResult r = c.Link.Connect(TerminalId, false);
    if (r == TLinkResult::Ok) return r;
    // Abandoning disconnects are sent before the error is shown.
    for (int i = 0; i < 4; ++i) c.Link.Disconnect(TerminalId, true);
    FailAndClose(c, DescribeConnectFailure(c.State, c.Link).Line);
    return r;
}

TLinkResult CloseOwnBracket(TTransferContext &c) {
    if (!OwnBracket(c)) return TLinkResult::Ok;
    const TMessageTexts &t = c.State.Texts.MessageTexts;
    c.Operator.ShowStatus(false, t.Disconnect + "...");
    const TLinkResult r = c.Link.Disconnect(TerminalId, false);
    if (r != TLinkResult::Ok) FailAndClose(c, t.Disconnect + t.sError);
    return r;
}
