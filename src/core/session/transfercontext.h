#pragma once
// What a per-item transfer works with. A transfer is called with the port open,
// the register connected and the status known, and the progress window showing
// the item's line; it says how it ended (a link result, or Failed when this
// side could not do its part).

#include <functional>

#include "link/linkresult.h"
#include "link/linktiming.h"
#include "session/ecrstatus.h"

class IOperator;
class TMarvoIBusComm;
struct TProgramState;

struct TTransferContext {
    TProgramState &State;
    TMarvoIBusComm &Link;
    IOperator &Operator;
    TEcrStatus &EcrStatus;
};

using TItemTransfer = std::function<TLinkResult(TTransferContext &)>;

// The terminal number of every connect and disconnect.
constexpr int TerminalId = 1234;
