#pragma once
// One download to several registers of the list at once.
//
// The tables and settings are taken once, when the run is made: every
// register gets the same snapshot, whatever the operator does meanwhile.
// Each register's session runs in a worker thread of its own, with its own
// link engine, its own copy of the program state (its address, session speed
// and name), its own known image (registers/@NAME/), backup folder and trace
// file (FILE-NAME), and appends its own line to the transfer log. At most
// Jobs sessions run at once; the next register starts when one ends.
//
// Nobody answers a register's questions: a question is answered No (the
// safe answer), an error line is kept as that register's status and the
// session goes on to its end. Cancel reaches every running session at once
// (each sends its disconnects as a single session does); a register whose
// turn has not come is not started. The calling thread's event loop runs
// throughout: what the sessions say reaches it as queued calls.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "link/linkengine.h"
#include "session/registerdownload.h"
#include "settings/registerlist.h"

struct TProgramState;

struct TFleetRegister {
    TRegisterEntry Register;
    enum class TPhase { Waiting, Running, Ended } Phase = TPhase::Waiting;
    bool Started = false;  // its session ran (false: cancelled before its turn)
    QString Status;        // the session's last status line
    bool StatusIsError = false;
    int Total = 0, Progress = 0;  // of the item being sent
    TRegisterDownload Result;     // once ended
    qint64 Ms = 0;                // how long it took
    QString LogError;             // its log line could not be written: why
    bool Succeeded() const { return Phase == TPhase::Ended && Started && Result.Ok(); }
};

class TFleetDownload : public QObject {
    Q_OBJECT
  public:
    // Takes the snapshot of `state`'s tables and settings now.
    TFleetDownload(const TProgramState &state, const QList<TRegisterEntry> &registers,
                   const TRegisterDownloadOptions &options, QObject *parent = nullptr);
    // Cancels what still runs and waits for it.
    ~TFleetDownload() override;

    // Sessions at once.
    int Jobs = 8;
    // The reply windows and pauses of every session's link.
    TLinkTiming Timing;

    void Start();
    // Cancels every session; those not started yet never start.
    void Cancel();
    bool Running() const { return Started && Ended < int(Runs.size()); }
    bool Done() const { return Started && Ended == int(Runs.size()); }
    bool WasCancelled() const { return CancelAsked; }
    int Count() const { return int(Runs.size()); }
    const TFleetRegister &Register(int i) const;
    int Succeeded() const;

    // The summary's row of register i: name, result, records sent, already
    // right, time, detail (as the command line's table has them).
    QStringList SummaryRow(int i) const;
    static QStringList SummaryTitles();

  signals:
    // Register i's status, progress or phase changed.
    void RegisterChanged(int i);
    // Every register has ended.
    void Finished();

  private:
    struct TRun;
    void StartNext();
    void RunEnded(int i);

    std::unique_ptr<TProgramState> Snapshot;
    TRegisterDownloadOptions Options;
    std::vector<std::unique_ptr<TRun>> Runs;
    int Next = 0, Ended = 0;
    bool Started = false;
    bool CancelAsked = false;
};
