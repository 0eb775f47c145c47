#pragma once
// veltrano-cli's commands and options, each in one table.
//
// A command's row names its positional arguments, the options it takes,
// whether it talks to the register, its summary and help, and its handler.
// Which option goes with which command is checked from these rows before any
// handler runs, and both help texts are made from them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

#include "session/sessionresult.h"
#include "session/transferlog.h"

class IOperator;
class QCommandLineParser;
class TLinkEngine;
class TSessions;
class TTerminalOperator;
struct TProgramState;

// The exit status after Ctrl+C, as a shell reports a program ended by SIGINT.
constexpr int ExitCancelled = 130;

// The options, in the order the help lists them.
enum class TCliOpt {
    Dir,
    Port,
    Items,
    Range,
    Backup,
    BackupDir,
    Verify,
    Changed,
    Logo,
    Out,
    Base,
    Count,
    Area,
    AccessCodeFile,
    PasswordFile,
    NewFile,
    Yes,
    Trace,
    Table,
    Update,
    Key,
    Add,
    DryRun,
    Map,
    Quiet,
    Help,
    Version,
    Register,
    Last,
    Since,
    Registers,
    Jobs,
    RetryFailed,
    Names,
};
constexpr int CliOptCount = int(TCliOpt::Names) + 1;

struct TCliOption {
    TCliOpt Id;
    const char *Name;       // without the dashes
    const char *ValueName;  // nullptr for a switch
    // Its lines in the help, after the name column; the lines after the first
    // get the column's indent.
    const char *Help;
    // Given to a command that does not take it: %1 the commands that do
    // (joined by "and"), %2 the command given. nullptr: "--NAME is only for %1";
    // never used for the options every command takes.
    const char *Misuse = nullptr;
    // The values it takes, "|" between them; nullptr for any. A value not
    // among them gets the Misuse text too.
    const char *Values = nullptr;
};

// The options' table; row i is TCliOpt(i).
const TCliOption &CliOption(TCliOpt id);

// A set of options.
using TCliOpts = std::uint64_t;
constexpr TCliOpts Opts(std::initializer_list<TCliOpt> options) {
    TCliOpts set = 0;
    for (const TCliOpt o : options) set |= TCliOpts(1) << int(o);
    return set;
}

struct TCliCommand;

// What a command works with; main() has set it up.
struct TCliRun {
    const TCliCommand &Command;
    const QCommandLineParser &Parser;
    const QStringList &Args;  // the positional arguments, the command first
    TProgramState &State;
    TTerminalOperator &Operator;
    TLinkEngine &Link;
    std::function<bool()> Cancelled;  // Ctrl+C came
    // Says how a session that did not run to its end ended; its exit status.
    // The range is that of the PLUs a download or a restore sends (empty for
    // anything else): one that broke off says how to go on.
    std::function<int(const TSessionResult &, const TPLURange &)> Failed;

    // Runs a session in a worker thread of its own, as the window does: the
    // work gets the worker's copy of the state, the link, the operator that
    // relays to the terminal, and sessions over them; the state takes what
    // the session changed when it ends.
    using TWork =
        std::function<TSessionResult(TProgramState &, TLinkEngine &, IOperator &, TSessions &)>;
    TSessionResult InWorker(const TWork &work) const;

    bool Has(TCliOpt option) const;
    QString Value(TCliOpt option) const;
    bool Quiet() const { return Has(TCliOpt::Quiet); }

    // The transfer log's line of a command that writes to the register: the
    // handler fills it and sets TransferStarted before its first session
    // that writes; main() adds the result and appends it (transferlog.h).
    TTransferLogEntry Transfer;
    bool TransferStarted = false;

    // What a download sent and what it found already right (-1: not a
    // download, or it sent nothing); the summary of --registers shows them.
    int RecordsSent = -1;
    int RecordsRight = -1;
    // The model the register reported in the run's last session that read
    // its status; -1 when none did.
    mutable int ModelSeen = -1;
};

struct TCliCommand {
    const char *Name;
    // Its positional arguments after the name, " " between them, and how
    // many must be given; fewer is the usage error `Missing`.
    const char *Args;
    int Required;
    const char *Missing;
    // The options it takes besides those every command takes (--dir,
    // --quiet, --help, --version); one that talks to the register takes
    // --port and --trace as well.
    TCliOpts Options;
    bool Register;        // talks to the register
    const char *Summary;  // for the list of commands; wrapped when printed
    const char *Help;     // paragraphs, "\n\n" between them; wrapped when printed
    int (*Handler)(TCliRun &run);

    int ArgCount() const;
    bool Takes(TCliOpt option) const;
};

// The table of commands, in the order the help lists them.
std::span<const TCliCommand> CliCommands();

// The command of that name in the table of commands; nullptr when there is
// none.
const TCliCommand *FindCliCommand(const QString &name);

// Puts every option of the table into the parser.
void AddCliOptions(QCommandLineParser &parser);

// The usage error of `option` given to `command` (or with a value it does not
// take).
QString OptionMisuse(TCliOpt option, const TCliCommand &command);

// The checks of the command line that come from the tables: the arguments,
// the options the command takes and their values, --dir. The usage error, or
// an empty text when the line is right. `args` holds the command first.
QString CommandLineProblem(const QCommandLineParser &parser, const TCliCommand &command,
                           const QStringList &args);

// `veltrano-cli --help`, and `veltrano-cli COMMAND --help`.
QString OverallHelp();
QString CommandHelp(const TCliCommand &command);

// A usage error on stderr with the pointer to --help; returns 2.
int Usage(const QString &why);

// A file the run cannot use: what it could not do, with the file's name, and
// why; returns `status`.
int FileError(const QString &what, const QString &path, const QString &why, int status);
