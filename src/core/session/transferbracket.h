#pragma once
// The connect/disconnect bracket that every transfer but the PLU download puts
// around its own blocks in a download of more than one item. With one
// item the session's own connection carries the blocks and neither call does
// anything.

#include "link/linkengine.h"
#include "session/transfercontext.h"

// True when the transfer stands in a bracket of its own.
bool OwnBracket(const TTransferContext &c);

// Connects for the transfer. When the register does not answer: four
// abandoning disconnects, the error line "Connect...Error", the operator's OK,
// the port closed, and the connect's result, so the session stops instead of
// going on with its next item on a closed port.
TLinkResult OpenOwnBracket(TTransferContext &c);

// "Disconnect..." and the ordinary disconnect. A failed disconnect shows
// "Disconnect...Error", waits for the operator, closes the port and gives its
// result.
TLinkResult CloseOwnBracket(TTransferContext &c);

// Raises the link's reply window to the one a table block write takes, for as
// long as it lives, and puts back the value it found.
class TTableReplyWindow {
  public:
    explicit TTableReplyWindow(TLinkEngine &link) : Link(link), Saved(link.RetryInterval) {
        Link.RetryInterval = link.Timing.TableBlockReply;
    }
    ~TTableReplyWindow() { Link.RetryInterval = Saved; }
    TTableReplyWindow(const TTableReplyWindow &) = delete;
    TTableReplyWindow &operator=(const TTableReplyWindow &) = delete;

  private:
    TLinkEngine &Link;
    int Saved;
};
