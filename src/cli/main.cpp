// veltrano-cli: the program's sessions from a terminal, for automation and for
// anyone without a display. The same session code as the windows runs; only
// the operator is a terminal.
//
// main() reads the command line, finds the command in the table of commands
// (commandtable.cpp), makes the checks that follow from it, sets up what
// every command works with and runs the command's handler.
#include <signal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>

#include "clicommand.h"
#include "clifiles.h"
#include "link/linkengine.h"
#include "link/portopener.h"
#include "multiregister.h"
#include "registerlistcommands.h"
#include "session/programdir.h"
#include "session/programstate.h"
#include "session/registry.h"
#include "session/sessionport.h"
#include "session/sessions.h"
#include "terminaloperator.h"

namespace {

// Set by the signal handler; the event loop hands it to the operator.
std::atomic<bool> SigIntPending{false};
extern "C" void OnSigInt(int) {
    SigIntPending = true;
}

// The advice of a port that does not open, in terms of this program's
// options rather than the windows' commands.
void UseCommandLineTexts(TMessageTexts &t) {
    t.sOpenPortAdvice = "Name another port with --port.";
    t.sOpenNoDevice =
        "No device is assigned to %1: name a device with --port, or assign one to %1 by "
        "[Comm] COMn=DEVICE in SYSTEM.CFG of the program folder (--dir).";
    t.sOpenAdviceNotFound =
        "There is no such device. Check the cable, and name the register's port with --port "
        "(a COM number stands for the device that [Comm] COMn in SYSTEM.CFG of the program "
        "folder assigns to it).";
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    AddCliOptions(p);
    if (!p.parse(app.arguments())) return Usage(p.errorText());
    const QStringList args = p.positionalArguments();
    const TCliCommand *command = args.isEmpty() ? nullptr : FindCliCommand(args[0]);
    if (p.isSet("help")) {
        // COMMAND --help: that command's help; otherwise the whole of it.
        std::fputs(qPrintable(command ? CommandHelp(*command) : OverallHelp()), stdout);
        return 0;
    }
    if (p.isSet("version")) {
        std::printf("veltrano-cli %s\n", VELTRANO_VERSION);
        return 0;
    }
    if (args.isEmpty()) return Usage("no command given");
    if (!command) return Usage("unknown command " + args[0]);
    if (const QString why = CommandLineProblem(p, *command, args); !why.isEmpty())
        return Usage(why);

    TProgramState state;
    UseCommandLineTexts(state.Texts.MessageTexts);
    state.ProgramDir = WithTrailingSeparator(
        p.isSet("dir") ? p.value("dir") : ProgramDirFor(QCoreApplication::applicationDirPath()));
    // A settings file far larger than any is not read (so not searched line
    // by line for every key) and must not be written over with what little
    // would be known of it: nothing runs.
    if (const QString why = state.SettingsFileProblem(); !why.isEmpty()) {
        std::fprintf(stderr, "veltrano-cli: %s\n", qPrintable(why));
        return 2;
    }
    // Several registers: a veltrano-cli of its own for each.
    if (p.isSet("registers") || p.isSet("retry-failed"))
        return RunOnRegisters(p, *command, args, state);
    if (p.isSet("jobs")) return Usage("--jobs goes with --registers or --retry-failed");
    state.LoadStartSettings();
    state.LoadCommSettings();
    state.ApplyModel();
    // The checks above let --port and --trace through only for a command
    // that takes them.
    if (p.isSet("port")) {
        // "COM3", "\\.\COM10" or "3" picks a COM number; anything else is a device.
        const TPortArgument port = ParsePortArgument(p.value("port"));
        state.PortNo = port.PortNo;
        state.PortDevice = port.Device;
    }
    if (const int status = ApplyRegisterOptions(p, *command, state)) return status;
    // One session at a time on a register.
    TLineHold registerLine;
    if (const int status = HoldRegister(*command, state, registerLine)) return status;
    if (p.isSet("trace")) {
        state.TraceFile = p.value("trace");
        if (const QString why = TraceFileProblem(state.TraceFile); !why.isEmpty())
            return FileError("cannot open the trace file", state.TraceFile, why, 2);
    }

    TTerminalOperator op(p.isSet("quiet"));
    TLinkEngine link;
    link.SetTiming(TLinkTiming::FromEnvironment());

    // Ctrl+C is the progress window's Cancel. The session ends at its next
    // step; whatever it then returns, the run ends as cancelled. A Ctrl+C that
    // comes after the session's last wait is seen when it returns. The
    // commands that take no --port (the CSV files) leave Ctrl+C as it is.
    // SIGTERM (a service stopped, a --registers run that ended) and SIGHUP
    // (the terminal closed) cancel the same way: the register is left
    // disconnected, never in the middle of a session.
    QTimer interruptWatch;
    if (command->Takes(TCliOpt::Port)) {
        struct sigaction action {};
        action.sa_handler = OnSigInt;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
        QObject::connect(&interruptWatch, &QTimer::timeout, [&] {
            if (SigIntPending.exchange(false)) op.Interrupt();
        });
        interruptWatch.start(50);
    }
    const auto cancelled = [&] {
        if (SigIntPending.exchange(false)) op.Interrupt();
        return op.WasInterrupted();
    };

    // A session that failed has shown its error line; say how far it got.
    // When no register answered at all, say where it was looked for and what
    // to check. A PLU download that stopped part way says how to go on.
    const auto failed = [&](const TSessionResult &result, const TPLURange &range) {
        if (result.Failure == TSessionFailure::NoAnswer && !result.Cancelled()) {
            const TMessageTexts &t = state.Texts.MessageTexts;
            const QString port = SessionPortName(state);
            const QString device = TPortOpener(state.SettingsPath(), t).DeviceOf(port);
            const QString where = device == port ? device : port + " (" + device + ")";
            std::fprintf(stderr,
                         "No register answered on %s. Check that the register is switched on, "
                         "that its cable is plugged in at both ends, that --port names the port "
                         "the cable is on, and that the register is in PC communication mode.\n",
                         where.toLocal8Bit().constData());
            return 1;
        }
        if (const QString line = DescribeFailure(result, state.Texts.MessageTexts);
            !line.isEmpty() && result.Failure != TSessionFailure::PCSide)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        // `range` is given for a PLU download only; its rows go out in order.
        if (result.Item == int(TDownloadItem::PLU) && range.Count() > 0) {
            const int next = range.First + result.Progress.Sent;
            if (next <= range.Last)
                std::fprintf(stderr, "PLUs %d-%d were not sent; to go on: --range %d-%d\n", next,
                             range.Last, next, range.Last);
        }
        return result.Cancelled() || cancelled() ? ExitCancelled : 1;
    };

    TCliRun run{*command, p, args, state, op, link, cancelled, failed, {}, false};
    const int status = command->Handler(run);
    LogTransfer(run, status);
    // For the summary of the --registers run that started this one.
    if (qEnvironmentVariableIsSet(RegisterChildVariable))
        std::fprintf(stderr, "%s%d %d %d\n", SummaryLinePrefix, run.RecordsSent, run.RecordsRight,
                     run.ModelSeen);
    return status;
}
