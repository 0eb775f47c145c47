#pragma once
// The operator as the sessions see them: the progress window and the message
// boxes. The GUI implements it with the progress window and message boxes, the
// command-line front end with a terminal progress bar and stderr, the tests with
// a recorder that answers from a script. Core code never shows a widget itself.

#include <QString>
#include <cstdint>
#include <functional>

enum class TProgressState : uint8_t {
    Running = 0,     // status lines replace each other
    ErrorShown = 1,  // an error line waits for the operator's OK
    Closed = 2,      // the operator closed the window (OK or Cancel)
};

enum class TAnswer { Yes, No, Cancel };

class IOperator {
  public:
    virtual ~IOperator() = default;

    // The progress window. Show resets it to state Running with no total;
    // Close hides it after a successful transfer.
    virtual void ShowProgress() = 0;
    virtual void CloseProgress() = 0;
    // Ignored once the operator closed the window (state Closed).
    virtual void ShowStatus(bool error, const QString &text) = 0;
    virtual void SetTotal(int n) = 0;
    virtual void SetProgress(int i) = 0;
    virtual TProgressState ProgressState() const = 0;
    // Lets the operator read an error line: returns when the state is Closed.
    virtual void WaitForOperator() = 0;

    // Called when the operator presses Cancel; a session points it at the
    // link's Abort for its duration.
    virtual void SetCancelHandler(std::function<void()> handler) {
        CancelHandler = std::move(handler);
    }

    // Message boxes with one OK button, and questions.
    virtual void Information(const QString &text) = 0;
    virtual void Error(const QString &text) = 0;
    virtual TAnswer Question(const QString &text, bool withCancel = false) = 0;
    // A question before a step that cannot be undone: Yes and No, with No as
    // the answer a plain Return gives. True for Yes.
    virtual bool Confirm(const QString &text) { return Question(text) == TAnswer::Yes; }
    // The system's default beep, where an input is not taken.
    virtual void Beep() {}

  protected:
    void Cancel() {
        if (CancelHandler) CancelHandler();
    }
    std::function<void()> CancelHandler;
};

// An operator nobody watches: every line is taken, nothing is shown, every
// question is answered No. Where a conversation has no one to tell (a port
// probe without a window, a benchmark, a fuzz target); a variant overrides
// what it keeps.
class TSilentOperator : public IOperator {
  public:
    void ShowProgress() override {}
    void CloseProgress() override {}
    void ShowStatus(bool, const QString &) override {}
    void SetTotal(int) override {}
    void SetProgress(int) override {}
    TProgressState ProgressState() const override { return TProgressState::Running; }
    void WaitForOperator() override {}
    void Information(const QString &) override {}
    void Error(const QString &) override {}
    TAnswer Question(const QString &, bool) override { return TAnswer::No; }
};
