#pragma once
// How a command to the register ended. Every command of the link engine, and
// every transfer built on them, says so with one of these values instead of a
// yes/no and flags to read afterwards.

#include <QString>

enum class TLinkResult {
    Ok,
    Refused,     // the register answered 0x15: it refuses this record
    Busy,        // the register answered 0x05: an uncleared report blocks the change
    Timeout,     // no usable answer after every permitted send
    Aborted,     // the operator cancelled
    PortClosed,  // the port is not open (or was closed under the command)
    Invalid,     // the register's data cannot be right (a count beyond every limit)
    Failed,      // the step failed on this side (a file could not be written); the
                 // reason has been shown to the operator
};

inline bool Succeeded(TLinkResult r) {
    return r == TLinkResult::Ok;
}

const char *LinkResultName(TLinkResult r);
