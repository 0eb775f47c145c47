#include "transferbracket.h"

#include "link/marvoibus.h"
#include "session/programstate.h"
#include "text/operator.h"

namespace {

void FailAndClose(TTransferContext &c, const QString &line) {
    c.Operator.ShowStatus(true, line);
    c.Operator.WaitForOperator();
    c.Link.ClosePort();
}

}  // namespace

bool OwnBracket(const TTransferContext &c) {
    return c.State.SelectedCount >= 2;
}

bool OpenOwnBracket(TTransferContext &c) {
    if (!OwnBracket(c)) return true;
    if (c.Link.Connect(TerminalId, false)) return true;
    for (int i = 0; i < 4; ++i) c.Link.Disconnect(TerminalId, true);
    const TMessageTexts &t = c.State.Texts.MessageTexts;
    FailAndClose(c, t.sConnect + t.sError);
    return false;
}

bool CloseOwnBracket(TTransferContext &c) {
    if (!OwnBracket(c)) return true;
    const TMessageTexts &t = c.State.Texts.MessageTexts;
    c.Operator.ShowStatus(false, t.Disconnect + "...");
    if (c.Link.Disconnect(TerminalId, false)) return true;
    FailAndClose(c, t.Disconnect + t.sError);
    return false;
}
