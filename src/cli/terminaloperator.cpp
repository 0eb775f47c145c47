#include "terminaloperator.h"

#include <unistd.h>

#include <cstdio>

namespace {
void Print(FILE *to, const QString &text) {
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
    std::fflush(to);
}
}  // namespace

TTerminalOperator::TTerminalOperator(bool quiet) : Quiet(quiet), Tty(isatty(STDOUT_FILENO)) {}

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
        Print(stderr, text);
        State = TProgressState::ErrorShown;
    } else {
        if (!Quiet) Print(stdout, text);
        State = TProgressState::Running;
    }
}

void TTerminalOperator::SetTotal(int n) {
    Total = n > 0 ? n : 0;
    Current = 0;
    if (Total > 0) DrawBar();
}

void TTerminalOperator::SetProgress(int i) {
    Current = i;
    // Redraw about every percent; a terminal cannot keep up with every block.
    if (Total > 0 && (i == Total || i % std::max(1, Total / 100) == 0)) DrawBar();
}

void TTerminalOperator::DrawBar() {
    if (!Tty || Quiet) return;
    constexpr int width = 40;
    const int filled = Total ? Current * width / Total : 0;
    std::printf("\r[%s%s] %d/%d", QByteArray(filled, '#').constData(),
                QByteArray(width - filled, ' ').constData(), Current, Total);
    std::fflush(stdout);
    BarShown = true;
}

void TTerminalOperator::EndBar() {
    if (!BarShown) return;
    std::printf("\n");
    std::fflush(stdout);
    BarShown = false;
}

void TTerminalOperator::WaitForOperator() {
    State = TProgressState::Closed;
}

void TTerminalOperator::Interrupt() {
    EndBar();
    Print(stderr, "Cancelled.");
    Cancel();
    State = TProgressState::Closed;
    ++ErrorCount;
}

void TTerminalOperator::Information(const QString &text) {
    EndBar();
    Print(stderr, text);
}

void TTerminalOperator::Error(const QString &text) {
    EndBar();
    ++ErrorCount;
    Print(stderr, text);
}

TAnswer TTerminalOperator::Question(const QString &text, bool) {
    EndBar();
    Print(stderr, text + (DefaultAnswer == TAnswer::Yes ? " [yes]" : " [no]"));
    return DefaultAnswer;
}
