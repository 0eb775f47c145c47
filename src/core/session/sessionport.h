#pragma once
// The port a session talks through: the device the front end named, or the COM
// number of the settings, opened by the port opener with the settings' COM map
// and trace file.

#include <QString>

class IOperator;
class TLinkEngine;
struct TProgramState;

// The name the port is opened by.
QString SessionPortName(const TProgramState &state);

// Opens the session's port at the session speed (index 4). When it cannot be
// opened the operator sees why in an error box, and the result is false. A
// trace file named for the session (TraceFile) that cannot be opened fails it
// too, before anything is sent; one of the settings is reported once and the
// session runs without a trace.
bool OpenSessionPort(TProgramState &state, TLinkEngine &link, IOperator &op);
