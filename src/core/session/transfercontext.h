#pragma once
// What a per-item transfer works with. A transfer is called with the port open,
// the register connected and the status known, and the progress window showing
// the item's line; it says how it ended (a link result, or Failed when this
// side could not do its part).

#include <QStringList>
#include <functional>

#include "link/linkresult.h"
#include "link/linktiming.h"
#include "session/ecrstatus.h"
#include "session/sessionresult.h"

class IOperator;
class TLinkEngine;
struct TProgramState;
struct TRegisterImage;

struct TTransferContext {
    TTransferContext(TProgramState &state, TLinkEngine &link, IOperator &op, TEcrStatus &status)
        : State(state), Link(link), Operator(op), EcrStatus(status) {}

    TProgramState &State;
    TLinkEngine &Link;
    IOperator &Operator;
    TEcrStatus &EcrStatus;
    // The PLU rows a PLU transfer sends or reads.
    TPLURange Range;
    // Every item of the download (the parameter image takes its parts from it).
    TDownloadItems Items;
    // Which logo a logo download sends.
    TLogoKind Logo = TLogoKind::Head;
    // In a download of more than one item, every item but the PLU download
    // stands in a connect/disconnect bracket of its own.
    bool OwnBrackets = false;
    // The records of the running item: the transfer counts what it sends.
    TItemProgress Progress;
    // Error lines the transfer showed itself (a bracket's connect that failed).
    QStringList Messages;
    // What the operator is told when the session ends, whatever its result (a
    // staging copy that could not be saved).
    QStringList Warnings;
    // The register's known image, kept by the session (null: none is kept). A
    // transfer forgets a record before it writes it and takes in its bytes
    // when the register acknowledged it, and takes in every record it reads.
    TRegisterImage *Known = nullptr;
};

using TItemTransfer = std::function<TLinkResult(TTransferContext &)>;

// The terminal number of every connect and disconnect.
constexpr int TerminalId = 1234;
