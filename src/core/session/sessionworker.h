#pragma once
// A session in a worker thread of its own.
//
// The link engine, with its port, moves into the worker for the session and
// comes back after it; the session works on a copy of the program state, and
// what it changed comes back into the real one when it has ended. The
// operator the session sees relays every call to the front end's operator in
// the calling thread: status lines, totals and progress as queued calls, the
// wait for OK and every question as blocking queued calls, so the operator
// has seen a line before the session takes its next step. Cancel reaches the
// link at once, from whatever thread it is pressed in.
//
// The calling thread's event loop runs meanwhile: a window stays readable and
// its timers run, and nothing of the session runs in the window's thread.

#include <functional>

#include "session/sessionresult.h"

class IOperator;
class TLinkEngine;
struct TProgramState;

// The session itself: called in the worker with the worker's copy of the
// state, the link (now in the worker's thread) and the relaying operator.
using TSessionWork =
    std::function<TSessionResult(TProgramState &state, TLinkEngine &link, IOperator &op)>;

// Runs `work` in a worker thread and returns its result once the worker has
// ended and the state has taken what the session changed. `link` must not
// have a parent (it moves between threads) and must belong to the calling
// thread; its port is closed when the session ends.
TSessionResult RunSessionInWorker(TProgramState &state, TLinkEngine &link, IOperator &op,
                                  const TSessionWork &work);
