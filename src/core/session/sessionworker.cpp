/*
 * Runs one session function in a worker thread while the calling thread keeps its event loop
 * turning. TOperatorRelay stands between the session and the front end's operator: each call is
 * posted to the thread of the `anchor` object, blocking for those that must be answered or seen
 * before the session goes on, and queued without waiting for totals and progress.
 * RunSessionInWorker moves the link into the worker, runs the work on a copy of the state, then
 * has the worker close the port and hand the link back before the copy's changes are merged into
 * the real state.
 */
#include "sessionworker.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <mutex>

#include "link/linkengine.h"
#include "session/programstate.h"
#include "text/operator.h"

namespace {

// The operator as the worker sees it: every call goes to the front end's
// operator in the thread that owns `Home`.
class TOperatorRelay : public IOperator {
  public:
    // The front end keeps one Cancel handler for the relay's lifetime; the session swaps only
    // SessionCancel, under the mutex, so a Cancel pressed while the session changes its handler
    // sees either the old one or the new one.
    TOperatorRelay(IOperator &front, QObject &home) : Front(front), Home(home) {
        // The front end's Cancel calls whatever handler the session has set,
        // from the front end's thread; the handler (the link's Abort) is safe
        // from any thread.
        Front.SetCancelHandler([this] {
            std::lock_guard<std::mutex> lock(HandlerMutex);
            if (SessionCancel) SessionCancel();
        });
    }
    // The front end's handler captures `this`, so it is taken away before the relay dies.
    ~TOperatorRelay() override { Front.SetCancelHandler(nullptr); }

    void SetCancelHandler(std::function<void()> handler) override {
        std::lock_guard<std::mutex> lock(HandlerMutex);
        SessionCancel = std::move(handler);
    }

    void ShowProgress() override {
        Blocking([this] { Front.ShowProgress(); });
    }
    void CloseProgress() override {
        Blocking([this] { Front.CloseProgress(); });
    }
    void ShowStatus(bool error, const QString &text) override {
        Blocking([this, error, text] { Front.ShowStatus(error, text); });
    }
    // Counts come often: they go without waiting, in order with the rest.
    void SetTotal(int n) override {
        QMetaObject::invokeMethod(
            &Home, [this, n] { Front.SetTotal(n); }, Qt::QueuedConnection);
    }
    void SetProgress(int i) override {
        QMetaObject::invokeMethod(
            &Home, [this, i] { Front.SetProgress(i); }, Qt::QueuedConnection);
    }
    TProgressState ProgressState() const override {
        // Running is only the value before the blocking call; the call always overwrites it.
        TProgressState state = TProgressState::Running;
        Blocking([this, &state] { state = Front.ProgressState(); });
        return state;
    }
    void WaitForOperator() override {
        Blocking([this] { Front.WaitForOperator(); });
    }
    void Information(const QString &text) override {
        Blocking([this, text] { Front.Information(text); });
    }
    void Error(const QString &text) override {
        Blocking([this, text] { Front.Error(text); });
    }
    TAnswer Question(const QString &text, bool withCancel) override {
        // Cancel is overwritten by the front end's answer once the blocking call returns.
        TAnswer answer = TAnswer::Cancel;
        Blocking([&] { answer = Front.Question(text, withCancel); });
        return answer;
    }
    bool Confirm(const QString &text) override {
        bool yes = false;
        Blocking([&] { yes = Front.Confirm(text); });
        return yes;
    }
    void Beep() override {
        Blocking([this] { Front.Beep(); });
    }

  private:
    // A blocking queued call waits until Home's thread has run `call`, so it must come from
    // another thread: from Home's own thread Qt would deadlock.
    template <typename F>
    void Blocking(F &&call) const {
        QMetaObject::invokeMethod(&Home, std::forward<F>(call), Qt::BlockingQueuedConnection);
    }

    IOperator &Front;
    QObject &Home;
    std::mutex HandlerMutex;
    std::function<void()> SessionCancel;
};

}  // namespace

TSessionResult RunSessionInWorker(TProgramState &state, TLinkEngine &link, IOperator &op,
                                  const TSessionWork &work) {
    QThread *const home = QThread::currentThread();
    // moveToThread refuses an object with a parent and must be called from the object's current
    // thread, which is why the link starts here and goes back from inside the worker.
    Q_ASSERT(link.thread() == home && !link.parent());
    // The relay's calls are queued to this object, so they run in this thread while wait.exec()
    // below turns its event loop.
    QObject anchor;  // lives in this thread: the relayed calls run here
    TOperatorRelay relay(op, anchor);
    // The session never touches `state` itself; only TakeFromSession, after the worker has ended,
    // carries its changes over.
    const std::unique_ptr<TProgramState> copy = state.CopyForSession();

    TSessionResult result;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = work(*copy, link, relay);
        link.ClosePort();
        // The worker still owns the link at this point, so only the worker can push it back to
        // `home`.
        link.moveToThread(home);
    }));
    link.moveToThread(worker.get());
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    // Until the worker finishes, this loop runs the relayed operator calls as well as the window's
    // own events.
    wait.exec();
    // finished can fire before the thread has fully stopped; waiting here keeps the unique_ptr
    // from destroying a running QThread.
    worker->wait();
    state.TakeFromSession(*copy);
    return result;
}
