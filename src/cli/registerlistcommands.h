#pragma once
// The register list on the command line: --register NAME in place of
// --port, restore --last NAME, the transfer log of the commands that write to
// the register, and the log command that lists it.

class QCommandLineParser;
class QString;
class TLineHold;
class TRegisterList;
struct TCliCommand;
struct TCliRun;
struct TProgramState;

// Reads the register list of the settings into `list`. 0, or 2 after
// printing every fault of a list that needs mending.
int ReadRegisterList(const TProgramState &state, TRegisterList &list);

// Applies --register NAME (or the register of restore --last NAME): its
// address becomes the session's port, its speed the session speed. 0, or the
// exit status of the error it printed (an unknown name, a list with faults,
// --port beside it).
int ApplyRegisterOptions(const QCommandLineParser &parser, const TCliCommand &command,
                         TProgramState &state);

// Holds the line of the register a command that talks to it is about to call
// (by the device or address its session opens, whatever names it), so that
// a second session to that register, from this program folder, fails at
// once instead of talking on the line of the first. 0, or 1 after saying
// that the register is busy. A lock file that cannot be made (a read-only
// folder) holds nothing and stops nothing.
int HoldRegister(const TCliCommand &command, const TProgramState &state, TLineHold &hold);

// The folder of the newest backup of the register the state names (its
// address as backups record it) in `root`; empty, with the reason in `why`,
// when there is none.
QString NewestBackupOf(const TProgramState &state, const QString &root, QString &why);

// Appends the transfer log's line of a run that wrote to the register (the
// handler set run.TransferStarted), with the result its exit status stands
// for. A line that could not be written is said on stderr; it does not change
// the status.
void LogTransfer(TCliRun &run, int status);

int HandleLog(TCliRun &run);
int HandleRegisters(TCliRun &run);
