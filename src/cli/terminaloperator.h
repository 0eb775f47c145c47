#pragma once
// The operator seam on a terminal. Everything meant for the person at the
// terminal (status lines, the progress bar, error lines, message boxes) goes to
// stderr, so that stdout carries only the data a command produces and can be
// piped. Nobody sits at the keyboard, so an error line needs no OK and a
// question gets the scripted default answer.

#include "text/operator.h"

class TTerminalOperator : public IOperator {
  public:
    explicit TTerminalOperator(bool quiet = false);

    void ShowProgress() override;
    void CloseProgress() override;
    void ShowStatus(bool error, const QString &text) override;
    void SetTotal(int n) override;
    void SetProgress(int i) override;
    TProgressState ProgressState() const override { return State; }
    void WaitForOperator() override;

    void Information(const QString &text) override;
    void Error(const QString &text) override;
    TAnswer Question(const QString &text, bool withCancel = false) override;
    // Asked on the terminal (default No); without a terminal the answer is
    // No, unless AssumeYes (--yes) answers it.
    bool Confirm(const QString &text) override;
    bool AssumeYes = false;
    // The last Confirm was answered No.
    bool Declined = false;

    // Ctrl+C: what the progress window's Cancel does. Only the first one
    // counts; later ones change nothing and print nothing.
    void Interrupt();
    bool WasInterrupted() const { return Interrupted; }

    // The last error line a session showed (empty when none).
    const QString &LastErrorLine() const { return LastError; }

    int ErrorCount = 0;
    TAnswer DefaultAnswer = TAnswer::No;

  private:
    void EndBar();
    void DrawBar();

    bool Quiet;
    bool Tty;
    // Run for --registers: the progress goes as lines the caller reads.
    bool ProgressLines;
    bool BarShown = false;
    bool Interrupted = false;
    int Total = 0;
    int Current = 0;
    QString LastError;
    TProgressState State = TProgressState::Running;
};
