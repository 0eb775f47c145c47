#pragma once
// The port a session talks through: the device the front end named, or the COM
// number of the settings, opened by the port opener with the settings' COM map
// and trace file.

#include <QString>

#include "session/sessionresult.h"
#include "text/filelock.h"

class IOperator;
class TLinkEngine;
struct TProgramState;

// The name the port is opened by.
QString SessionPortName(const TProgramState &state);

// The port a session over `state` opens, as the backups and the transfer log
// record it: the name the operator gave, with the device it maps to when that
// differs.
QString SessionAddress(const TProgramState &state);

// One session at a time on a line: every session holds the lock of the line
// it opens (registers/<line>.lock of the program folder) while its port is
// open, so a second one, from this program or another, fails at once with
// the holder named instead of mixing its frames into the first one's. A COM
// number and the device it is mapped to are one line, and so are a by-id
// link and its device.
QString LineLockPath(const TProgramState &state);
// "Register Till1 is busy with another session (pid 4711); nothing was
// done." (the address when the session names no register).
QString LineBusyText(const TProgramState &state, qint64 holder);

// The lock of the line held for a whole command of several sessions (a
// backup, the download, its read-back): the sessions it runs in this process
// do not take it again, and nobody else gets in between them.
class TLineHold {
  public:
    TLineHold() = default;
    ~TLineHold();
    TLineHold(const TLineHold &) = delete;
    TLineHold &operator=(const TLineHold &) = delete;
    // False when another session holds the line (Holder() says who). A lock
    // file that cannot be made holds nothing and stops nothing.
    bool Take(const TProgramState &state);
    qint64 Holder() const { return Lock.Holder(); }

  private:
    TFileLock Lock;
    QString Path;
};

// Opens the session's port at the session speed (index 4). When it cannot be
// opened the operator sees why in an error box, and the result is false. A
// trace file named for the session (TraceFile) that cannot be opened fails it
// too, before anything is sent; one of the settings is reported once and the
// session runs without a trace.
//
// The handshake asks for the session speed of the settings (SessionSpeed);
// one that is no session speed fails the opening with a line that names the
// setting. A line another session holds fails it with LineBusyText.
bool OpenSessionPort(TProgramState &state, TLinkEngine &link, IOperator &op);

// The setting that holds the session's speed: "[Comm] SessionSpeed", or
// "[RegisterSpeeds] NAME" for a register of the list.
QString SessionSpeedSetting(const TProgramState &state);

// A Connect that failed: its error line and its kind. A handshake that was
// answered at one speed, followed by silence at the session speed it asked
// for, is a speed switch that failed: the line names the setting to change.
struct TConnectFailure {
    QString Line;
    TSessionFailure Failure = TSessionFailure::NoAnswer;
};
TConnectFailure DescribeConnectFailure(const TProgramState &state, const TLinkEngine &link);
