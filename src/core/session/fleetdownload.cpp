/*
 * Downloads to a list of registers, each in its own thread with its own copy of the program state,
 * its own link engine and its own sessions, with at most max(1, Jobs) of them running at once. The
 * runner's thread owns every TFleetRegister: workers post their changes to it through their
 * operator as queued calls, and a worker's result is copied over in RunEnded once its thread has
 * finished. Start launches the first sessions, and each finished one starts the next. Finished is
 * emitted once every register has ended, started or not. Cancel reaches running sessions through
 * their cancel handlers and keeps waiting ones from starting.
 */
#include "fleetdownload.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <mutex>

#include "link/portmap.h"
#include "link/portopener.h"
#include "session/knownimage.h"
#include "session/programstate.h"
#include "session/registerchoice.h"
#include "session/registertransfer.h"
#include "session/registry.h"
#include "session/sessionport.h"
#include "session/sessions.h"
#include "session/transferlog.h"
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/helpers.h"
#include "text/operator.h"

// One register's session: its state, its operator and its thread.
struct TFleetDownload::TRun {
    TFleetRegister Info;
    // Made in StartNext, so a register skipped after Cancel never gets one; SummaryRow returns for
    // such a register before it reads the state.
    std::unique_ptr<TProgramState> State;
    std::unique_ptr<QThread> Thread;
    // Started when the session starts and read in RunEnded for the register's time.
    QElapsedTimer Clock;

    // What the worker found; read once the thread has finished.
    TRegisterDownload Result;
    QString LogError;

    // The operator the session sees: every line goes to the runner's thread
    // as a queued call; no question is asked of anyone.
    class TOperator : public IOperator {
      public:
        // A QPointer, so posts that arrive after the runner was destroyed are dropped.
        TOperator(TFleetDownload &owner, int index) : Owner(&owner), Index(index) {}
        void ShowProgress() override {
            Post([](TFleetRegister &r) { r.Total = r.Progress = 0; });
        }
        void CloseProgress() override {}
        void ShowStatus(bool error, const QString &text) override {
            Post([error, text](TFleetRegister &r) {
                r.Status = text;
                r.StatusIsError = error;
            });
        }
        void SetTotal(int n) override {
            Post([n](TFleetRegister &r) { r.Total = n; });
        }
        void SetProgress(int i) override {
            Post([i](TFleetRegister &r) { r.Progress = i; });
        }
        // Closed once Cancel was asked, Running otherwise.
        TProgressState ProgressState() const override {
            return Cancelled ? TProgressState::Closed : TProgressState::Running;
        }
        void WaitForOperator() override {}
        void Information(const QString &text) override { ShowStatus(false, text); }
        void Error(const QString &text) override { ShowStatus(true, text); }
        // No one is there to answer, so every question gets No.
        TAnswer Question(const QString &, bool) override { return TAnswer::No; }
        void SetCancelHandler(std::function<void()> handler) override {
            std::lock_guard<std::mutex> lock(Mutex);
            Handler = std::move(handler);
            // A Cancel that came between two sessions of the download reaches
            // the next one as soon as it has opened its port.
            if (Cancelled && Handler) Handler();
        }
        // From the runner's thread.
        void CancelNow() {
            // Cancelled is set before the lock is taken, so a SetCancelHandler that takes the lock
            // after it sees the flag and calls its new handler itself. Holding the lock while the
            // handler runs keeps it from being replaced meanwhile.
            Cancelled = true;
            std::lock_guard<std::mutex> lock(Mutex);
            if (Handler) Handler();
        }
        bool WasCancelled() const { return Cancelled; }

      private:
        template <typename F>
        void Post(F change) {
            // Queued to the runner's object, so the change runs in the runner's thread; the index
            // and the change are captured by value.
            QMetaObject::invokeMethod(
                Owner.data(),
                [owner = Owner, i = Index, change] {
                    if (!owner) return;
                    change(owner->Runs[size_t(i)]->Info);
                    emit owner->RegisterChanged(i);
                },
                Qt::QueuedConnection);
        }
        QPointer<TFleetDownload> Owner;
        int Index;
        // Atomic because the worker reads it through WasCancelled while the runner's thread sets
        // it.
        std::atomic<bool> Cancelled = false;
        std::mutex Mutex;
        std::function<void()> Handler;
    };
    std::unique_ptr<TOperator> Operator;
};

TFleetDownload::TFleetDownload(const TProgramState &state, const QList<TRegisterEntry> &registers,
                               const TRegisterDownloadOptions &options, QObject *parent)
    : QObject(parent), Snapshot(state.CopyForSession()), Options(options) {
    for (int i = 0; i < registers.size(); ++i) {
        auto run = std::make_unique<TRun>();
        run->Info.Register = registers[i];
        // Every register gets its operator up front, so Cancel can reach all of them, started or
        // not.
        run->Operator = std::make_unique<TRun::TOperator>(*this, i);
        Runs.push_back(std::move(run));
    }
}

TFleetDownload::~TFleetDownload() {
    // The workers use the state and operator owned here, so every started thread is waited for
    // before they go.
    Cancel();
    for (const auto &run : Runs)
        if (run->Thread) run->Thread->wait();
}

const TFleetRegister &TFleetDownload::Register(int i) const {
    return Runs[size_t(i)]->Info;
}

int TFleetDownload::Succeeded() const {
    int n = 0;
    for (const auto &run : Runs) n += run->Info.Succeeded() ? 1 : 0;
    return n;
}

void TFleetDownload::Start() {
    if (Started) return;
    Started = true;
    if (Runs.empty()) {
        emit Finished();
        return;
    }
    // With Jobs 3 and five registers, registers 0, 1 and 2 start here and each RunEnded starts one
    // more; a Jobs of 0 still starts one.
    for (int i = 0; i < std::max(1, Jobs) && Next < int(Runs.size()); ++i) StartNext();
}

void TFleetDownload::Cancel() {
    CancelAsked = true;
    for (const auto &run : Runs) run->Operator->CancelNow();
}

void TFleetDownload::StartNext() {
    const int i = Next++;
    TRun &run = *Runs[size_t(i)];
    if (CancelAsked) {
        // Its turn came after Cancel: it is not started.
        run.Info.Phase = TFleetRegister::TPhase::Ended;
        ++Ended;
        emit RegisterChanged(i);
        // A skipped register goes straight on to the next one. Finished is emitted here only when
        // this was the last register and every other one has also ended; otherwise the RunEnded of
        // a register still running emits it.
        if (Next < int(Runs.size()))
            StartNext();
        else if (Ended == int(Runs.size()))
            emit Finished();
        return;
    }
    // The register's own copy of the snapshot: its address, speed and name.
    run.State = Snapshot->CopyForSession();
    TProgramState &state = *run.State;
    const TRegisterEntry &entry = run.Info.Register;
    const TPortArgument port = ParsePortArgument(entry.Address);
    state.PortNo = port.PortNo;
    state.PortDevice = port.Device;
    state.SessionSpeed = entry.SessionSpeed;
    state.RegisterName = entry.Name;
    // The snapshot's trace file wins over the settings file's; each register's trace then gets its
    // own name through WithRegisterName.
    const QString trace = !Snapshot->TraceFile.isEmpty()
                              ? Snapshot->TraceFile
                              : TIniFile(state.SettingsPath())
                                    .ReadString(appkeys::Comm, linkkeys::TraceFile, QString());
    if (!trace.isEmpty()) state.TraceFile = WithRegisterName(trace, entry.Name);
    run.Info.Phase = TFleetRegister::TPhase::Running;
    run.Info.Started = true;
    run.Clock.start();

    TRegisterDownloadOptions options = Options;
    // Each register gets its own seed, so the spot checks pick different records: with seed 100,
    // register 2 gets 102.
    options.Seed = Options.Seed + quint32(i);
    const TLinkTiming timing = Timing;
    TRun *r = &run;
    // The worker keeps a raw pointer to its run, which stays valid because the run is held by
    // unique_ptr in Runs and the destructor waits for the thread.
    run.Thread.reset(QThread::create([r, options, timing] {
        TProgramState &s = *r->State;
        TakeOverPortImage(s);
        TLinkEngine link;
        link.SetTiming(timing);
        TSessions sessions(s, link, *r->Operator);
        RegisterItemTransfers(sessions);
        RegisterTableTransfers(sessions, s.RegisterTables);
        r->Result =
            DownloadToRegister(sessions, options, [r] { return r->Operator->WasCancelled(); });
        // The port is closed before the log line is written.
        link.ClosePort();
        // Each session appends its own line, as a single one does.
        if (r->Result.Started) {
            TTransferLogEntry e = r->Result.Log;
            FillTransferLogEntry(e, s, "download", int(r->Result.End));
            QString why;
            if (!AppendTransferLog(TransferLogPath(s.ProgramDir), e, &why)) r->LogError = why;
        }
    }));
    // With this as the context the slot runs in the runner's thread, where the TFleetRegister
    // entries are changed.
    connect(run.Thread.get(), &QThread::finished, this, [this, i] { RunEnded(i); });
    emit RegisterChanged(i);
    run.Thread->start();
}

void TFleetDownload::RunEnded(int i) {
    TRun &run = *Runs[size_t(i)];
    // The wait makes sure the thread has fully ended before its Result and LogError are read.
    run.Thread->wait();
    run.Info.Result = run.Result;
    run.Info.LogError = run.LogError;
    run.Info.Ms = run.Clock.elapsed();
    run.Info.Phase = TFleetRegister::TPhase::Ended;
    ++Ended;
    emit RegisterChanged(i);
    // The next register starts before the Finished check, so Finished comes only once nothing is
    // left to start.
    if (Next < int(Runs.size())) StartNext();
    if (Ended == int(Runs.size())) emit Finished();
}

QStringList TFleetDownload::SummaryTitles() {
    return {"REGISTER", "RESULT", "SENT", "ALREADY RIGHT", "TIME", "DETAIL"};
}

QStringList TFleetDownload::SummaryRow(int i) const {
    const TRun &run = *Runs[size_t(i)];
    const TFleetRegister &r = run.Info;
    if (r.Phase != TFleetRegister::TPhase::Ended)
        return {r.Register.Name, "", "", "", "", r.Status};
    if (!r.Started) return {r.Register.Name, "not started", "-", "-", "-", ""};
    const TRegisterDownload &d = r.Result;
    const TMessageTexts &t = run.State->Texts.MessageTexts;
    QString detail;
    switch (d.End) {
        case TDownloadEnd::Ok:
        case TDownloadEnd::Differs:
            // What the read-back found, in the window's words.
            if (d.Verified)
                detail = d.Verify.Differences.isEmpty() ? Fill(t.sRecordsVerified, d.Verify.Checked)
                         : d.Verify.Differences.size() == 1
                             ? t.sRecordDiffers
                             : Fill(t.sRecordsDiffer, int(d.Verify.Differences.size()));
            break;
        case TDownloadEnd::Refused:
            detail = d.Log.Detail;
            break;
        case TDownloadEnd::NotSent:
        case TDownloadEnd::RegisterChanged:
            detail = d.Refusal;
            break;
        case TDownloadEnd::Failed:
        case TDownloadEnd::Cancelled:
            // A failed backup is named only when the download never started; otherwise no answer,
            // an unread verification or the session's failure is named, in that order.
            if (!d.Started && d.BackupAsked && !d.Backup.Error.isEmpty())
                detail = Fill(t.sBackupFailed, d.Backup.Error);
            else if (d.Session.Failure == TSessionFailure::NoAnswer)
                detail = Fill(t.sNoAnswer, SessionAddress(*run.State));
            else if (d.Verified && !d.Verify.ReadOk)
                detail = t.sVerifyNotRead;
            else
                detail = DescribeFailure(d.Session, t);
            break;
    }
    // This replaces whatever detail was chosen above.
    if (d.NothingToSend) detail = "nothing to send";
    if (!r.LogError.isEmpty())
        detail += (detail.isEmpty() ? "" : "; ") + Fill(t.sLogNotWritten, r.LogError);
    // A negative count shows as "-".
    const auto count = [](int n) { return n < 0 ? QStringLiteral("-") : QString::number(n); };
    // The time shows in seconds with one decimal: 1234 ms becomes "1.2 s".
    return {r.Register.Name,
            DownloadEndText(d.End),
            count(d.Sent),
            count(d.AlreadyRight),
            QString::number(double(r.Ms) / 1000.0, 'f', 1) + " s",
            detail};
}
