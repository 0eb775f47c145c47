#pragma once
// The operator seam for tests: records every line, total, progress and box the
// code under test shows, and answers questions from a script. It can press
// Cancel when a chosen status line appears.

#include <QQueue>
#include <QString>
#include <QStringList>

#include "text/operator.h"

class TRecordingOperator : public IOperator {
  public:
    struct Line {
        bool Error;
        QString Text;
    };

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
    void Beep() override { ++Beeps; }

    // Presses Cancel (as the operator would) when a status line starting with
    // `prefix` is shown, or a moment after the n-th SetProgress call, while the
    // command that follows it waits for the register.
    void CancelOnStatus(const QString &prefix) { CancelPrefix = prefix; }
    void CancelAtProgress(int n) { CancelProgress = n; }
    void PressCancel();

    QList<Line> Lines;  // every status line shown while not closed
    QStringList Boxes;  // "information: ...", "error: ...", "question: ..."
    QList<int> Totals;  // every SetTotal
    int LastProgress = 0;
    int ProgressCalls = 0;
    bool Shown = false;  // the progress window is showing
    int Waits = 0;       // WaitForOperator calls
    int Beeps = 0;
    QQueue<TAnswer> Answers;  // answers to questions; Yes when empty

    QStringList ErrorLines() const;
    QString LastLine() const { return Lines.isEmpty() ? QString() : Lines.last().Text; }

  private:
    TProgressState State = TProgressState::Running;
    QString CancelPrefix;
    int CancelProgress = -1;
};
