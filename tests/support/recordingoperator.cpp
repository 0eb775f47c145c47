/*
 * Records what the code under test shows through the operator interface and plays the operator as
 * well. WaitForOperator and PressCancel set the state to Closed, and ShowStatus then drops every
 * line until ShowProgress sets it to Running again.
 */
#include "recordingoperator.h"

#include <QTimer>

void TRecordingOperator::ShowProgress() {
    Shown = true;
    State = TProgressState::Running;
    LastProgress = 0;
}

void TRecordingOperator::CloseProgress() {
    Shown = false;
}

void TRecordingOperator::ShowStatus(bool error, const QString &text) {
    if (State == TProgressState::Closed) return;
    Lines.append({error, text});
    State = error ? TProgressState::ErrorShown : TProgressState::Running;
    // Only a non-error line can start the scripted cancel, and PressCancel's Closed state makes
    // ShowStatus drop the lines that follow.
    if (!error && !CancelPrefix.isEmpty() && text.startsWith(CancelPrefix)) PressCancel();
}

void TRecordingOperator::SetTotal(int n) {
    Totals.append(n);
}

void TRecordingOperator::SetProgress(int i) {
    LastProgress = i;
    ++ProgressCalls;
    // Fires once, when the count equals the target: CancelAtProgress(3) presses Cancel 20 ms after
    // the third call, once the event loop runs.
    if (CancelProgress >= 0 && ProgressCalls == CancelProgress)
        QTimer::singleShot(20, [this] { PressCancel(); });
}

void TRecordingOperator::WaitForOperator() {
    ++Waits;
    // The operator reads the line and presses OK.
    State = TProgressState::Closed;
    Shown = false;
}

void TRecordingOperator::PressCancel() {
    Cancel();
    State = TProgressState::Closed;
    Shown = false;
}

void TRecordingOperator::Information(const QString &text) {
    Boxes << "information: " + text;
}
void TRecordingOperator::Error(const QString &text) {
    Boxes << "error: " + text;
}

TAnswer TRecordingOperator::Question(const QString &text, bool) {
    Boxes << "question: " + text;
    return Answers.isEmpty() ? TAnswer::Yes : Answers.dequeue();
}

QStringList TRecordingOperator::ErrorLines() const {
    QStringList out;
    for (const Line &l : Lines)
        if (l.Error) out << l.Text;
    return out;
}
