#pragma once
// --registers NAME,…|GROUP|all: one command on several registers at once.
//
// Each register's session runs in a veltrano-cli of its own, started with
// --register NAME and the rest of the command line: its own program state,
// link, operator, trace (--trace FILE becomes FILE-NAME), backup folder,
// known image and transfer-log line, sharing nothing that changes with the
// others. This run starts at most --jobs of them at once, shows their
// progress (one line per register on a terminal, status lines prefixed with
// the register's name on a pipe), hands Ctrl+C to each, and ends with a table
// of what each register ended with.
//
// The registers that did not succeed are kept in log/failed-registers.txt of
// the program folder, for --retry-failed.

#include <QStringList>

class QCommandLineParser;
struct TCliCommand;
struct TProgramState;

// Set in the environment of each register's veltrano-cli: it then reports
// its progress and, at its end, what it sent as lines this run reads.
inline constexpr const char *RegisterChildVariable = "VELTRANO_CLI_REGISTER_CHILD";
// The lines it reports them with (on stderr), never shown to the operator.
inline constexpr const char *ProgressLinePrefix = "@@progress ";
inline constexpr const char *SummaryLinePrefix = "@@summary ";

// log/failed-registers.txt of `programDir`.
QString FailedRegistersPath(const QString &programDir);

// Runs `command` on the registers of --registers (or of --retry-failed); the
// exit status: 0 when every register succeeded, otherwise the highest status
// any of them ended with (2 for a wrong command line, nothing started).
int RunOnRegisters(const QCommandLineParser &parser, const TCliCommand &command,
                   const QStringList &args, const TProgramState &state);
