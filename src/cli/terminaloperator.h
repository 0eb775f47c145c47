#pragma once
// The operator seam on a terminal: status lines on stdout, a progress bar when
// stdout is a terminal, error lines and message boxes on stderr. Nobody sits at
// the keyboard, so an error line needs no OK and a question gets the scripted
// default answer.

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

    // Ctrl+C: what the progress window's Cancel does.
    void Interrupt();

    int ErrorCount = 0;
    TAnswer DefaultAnswer = TAnswer::No;

  private:
    void EndBar();
    void DrawBar();

    bool Quiet;
    bool Tty;
    bool BarShown = false;
    int Total = 0;
    int Current = 0;
    TProgressState State = TProgressState::Running;
};
