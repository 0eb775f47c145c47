/*
 * Implements IOperator for the command line, with all of its output on stderr. Progress shows
 * either as a 40-column bar redrawn in place with \r (only on a terminal and when not quiet), or,
 * when RegisterChildVariable is set, as prefixed "current total" lines for the caller. EndBar
 * closes an open bar with a newline before any other message, so no message shares the bar's line.
 * WaitForOperator and Interrupt set the state to Closed, which silences ShowStatus until
 * ShowProgress sets Running again. Question prints its default answer without reading input; only
 * Confirm reads the terminal.
 */
#include "terminaloperator.h"

#include <unistd.h>

#include <cstdio>

#include "multiregister.h"
#include "secretinput.h"

namespace {
// One message on stderr; the shared texts break lines the Windows way.
void Print(const QString &text) {
    QString t = text;
    // A stray \r would move the cursor to the line start and let the rest of the text overwrite
    // what came before.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::fprintf(stderr, "%s\n", t.toLocal8Bit().constData());
    std::fflush(stderr);
}
}  // namespace

TTerminalOperator::TTerminalOperator(bool quiet)
    : Quiet(quiet),
      Tty(isatty(STDERR_FILENO)),
      ProgressLines(qEnvironmentVariableIsSet(RegisterChildVariable)) {}

void TTerminalOperator::ShowProgress() {
    State = TProgressState::Running;
    Total = Current = 0;
}

void TTerminalOperator::CloseProgress() {
    EndBar();
}

void TTerminalOperator::ShowStatus(bool error, const QString &text) {
    if (State == TProgressState::Closed) return;
    EndBar();
    if (error) {
        ++ErrorCount;
        LastError = text;
        Print(text);
        State = TProgressState::ErrorShown;
    } else {
        if (!Quiet) Print(text);
        State = TProgressState::Running;
    }
}

void TTerminalOperator::SetTotal(int n) {
    Total = n > 0 ? n : 0;
    Current = 0;
    if (Total > 0) DrawBar();
}

void TTerminalOperator::SetProgress(int i) {
    // For example a Total of 500 redraws every 5 blocks and at 500, while a Total of 50 redraws at
    // every block.
    Current = i;
    // Redraw about every percent; a terminal cannot keep up with every block.
    if (Total > 0 && (i == Total || i % std::max(1, Total / 100) == 0)) DrawBar();
}

void TTerminalOperator::DrawBar() {
    if (ProgressLines) {
        std::fprintf(stderr, "%s%d %d\n", ProgressLinePrefix, Current, Total);
        std::fflush(stderr);
        return;
    }
    if (!Tty || Quiet) return;
    constexpr int width = 40;
    // For example 3 of 10 fills 12 of the 40 columns.
    const int filled = Total ? Current * width / Total : 0;
    std::fprintf(stderr, "\r[%s%s] %d/%d", QByteArray(filled, '#').constData(),
                 QByteArray(width - filled, ' ').constData(), Current, Total);
    std::fflush(stderr);
    BarShown = true;
}

void TTerminalOperator::EndBar() {
    if (!BarShown) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    BarShown = false;
}

void TTerminalOperator::WaitForOperator() {
    State = TProgressState::Closed;
}

void TTerminalOperator::Interrupt() {
    if (Interrupted) return;
    Interrupted = true;
    EndBar();
    Print("Cancelled.");
    // The state goes to Closed, so status lines the session sends after the cancel are not
    // printed.
    Cancel();
    State = TProgressState::Closed;
    ++ErrorCount;
}

void TTerminalOperator::Information(const QString &text) {
    EndBar();
    Print(text);
}

void TTerminalOperator::Error(const QString &text) {
    EndBar();
    ++ErrorCount;
    Print(text);
}

TAnswer TTerminalOperator::Question(const QString &text, bool) {
    EndBar();
    Print(text + (DefaultAnswer == TAnswer::Yes ? " [yes]" : " [no]"));
    return DefaultAnswer;
}

bool TTerminalOperator::Confirm(const QString &text) {
    EndBar();
    Print(text);
    Declined = false;
    if (AssumeYes) return true;
    // A No typed at the terminal and the lack of any terminal both end with Declined set.
    if (TerminalCanAsk() && AskYesOnTerminal("Go on?")) return true;
    if (!TerminalCanAsk()) Print("There is no terminal to answer on: the answer is No.");
    Declined = true;
    return false;
}
