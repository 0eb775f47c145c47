#pragma once
// The connect/disconnect bracket that every transfer but the PLU download puts
// around its own blocks in a download of more than one item. With one
// item the session's own connection carries the blocks and neither call does
// anything.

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
