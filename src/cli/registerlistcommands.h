#pragma once
// The register list on the command line: --register NAME in place of
// --port, restore --last NAME, the transfer log of the commands that write to
// the register, and the log command that lists it.

class QCommandLineParser;
class QString;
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
