#pragma once
// What a per-item transfer works with. A transfer is called with the port open,
// the register connected and the status known, and the progress window showing
// the item's line; it returns success or failure.

#include <functional>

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

using TItemTransfer = std::function<bool(TTransferContext &)>;

// The terminal number of every connect and disconnect.
constexpr int TerminalId = 1234;
