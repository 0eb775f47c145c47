// Sessions in a worker thread: the link works in the worker, the operator's
// lines and questions come to the calling thread, Cancel reaches the link from
// there, and the program state takes what the session changed once it ended.
#include <gtest/gtest.h>

#include <QThread>

#include "items/itemtables.h"
#include "session/sessionworker.h"
#include "sessionfixture.h"
#include "sim/simtables.h"

namespace {

// Notes in which thread the operator was called and in which the link was
// at that moment.
struct ThreadNotingOperator : TRecordingOperator {
    const TLinkEngine *Link = nullptr;
    bool CalledOutsideCaller = false;
    bool LinkInCaller = false;
    void Note() {
        CalledOutsideCaller |= QThread::currentThread() != qApp->thread();
        LinkInCaller |= Link->thread() == qApp->thread();
    }
    void ShowStatus(bool error, const QString &text) override {
        Note();
        TRecordingOperator::ShowStatus(error, text);
    }
    void SetProgress(int i) override {
        Note();
        TRecordingOperator::SetProgress(i);
    }
};

// The sessions are made in the worker, on its copy of the state.
struct WorkerFixture : SessionTestOf<ThreadNotingOperator> {
    void SetUp() override {
        SetUpModel(0, 10);
        Start();
        if (HasFatalFailure()) return;
        op.Link = &sim.Link;
        for (int p = 1; p <= 3; ++p) {
            state.Tables.PLU.SetCell(p, pcName, QString("W%1").arg(p));
            state.Tables.PLU.SetCell(p, pcBarcode, QString::number(p));
            state.Tables.PLU.SetCell(p, pcDept, "1");
        }
    }

    TSessionResult Run(const std::function<TSessionResult(TSessions &)> &session) {
        return RunSessionInWorker(state, sim.Link, op,
                                  [&](TProgramState &s, TLinkEngine &link, IOperator &o) {
                                      TSessions inWorker(s, link, o);
                                      RegisterItemTransfers(inWorker);
                                      return session(inWorker);
                                  });
    }
};

}  // namespace

TEST_F(WorkerFixture, DownloadRunsInTheWorkerAndItsMarksComeBack) {
    sim.Register().AddFault({TSimFault::Nak, 13, 1, 1, -1});  // refuses PLU 2
    const TSessionResult r = Run([](TSessions &s) {
        return s.Download({{TDownloadItem::PLU}, {1, 3}, {}});
    });
    EXPECT_TRUE(r.Ok()) << op.ErrorLines().join('\n').toStdString();
    EXPECT_EQ(r.Refused, 1);
    EXPECT_FALSE(op.CalledOutsideCaller);
    EXPECT_FALSE(op.LinkInCaller);
    ASSERT_FALSE(op.Lines.isEmpty());
    EXPECT_EQ(sim.Link.thread(), qApp->thread());
    EXPECT_FALSE(sim.Link.isActive());
    EXPECT_EQ(SimPLURecord(sim.Register(), 3).mid(7, 2), QByteArray("W3"));
    // The refusal mark came back into the program's own table.
    EXPECT_TRUE(state.Tables.PLU.IsRefused(2));
    EXPECT_FALSE(state.Tables.PLU.IsRefused(1));
}

TEST_F(WorkerFixture, UploadedRowsComeBackIntoTheProgramsTables) {
    ASSERT_TRUE(Run([](TSessions &s) {
                    return s.Download({{TDownloadItem::PLU}, {1, 3}, {}});
                }).Ok());
    state.Tables.PLU.ResetGrid();
    const int rows = state.Tables.PLU.RowCount();
    const TSessionResult r = Run([](TSessions &s) {
        return s.Upload({{TUploadItem::PLU}, {1, 3}});
    });
    ASSERT_TRUE(r.Ok()) << op.ErrorLines().join('\n').toStdString();
    EXPECT_EQ(state.Tables.PLU.Name(2), "W2");
    EXPECT_EQ(state.Tables.PLU.RowCount(), rows);
}

// The operator's Cancel, pressed in the calling thread while the worker waits
// for a register that does not answer, ends the session at once.
TEST_F(WorkerFixture, CancelFromTheCallingThreadReachesTheLink) {
    sim.Register().AddFault({TSimFault::Silence, 13, 0, 0xFFFF, -1});
    sim.Link.Timing.BlockReply = sim.Link.Timing.DownloadBlockReply = 60000;
    op.CancelAtProgress(1);
    QElapsedTimer clock;
    clock.start();
    const TSessionResult r = Run([](TSessions &s) {
        return s.Download({{TDownloadItem::PLU}, {1, 3}, {}});
    });
    EXPECT_TRUE(r.Cancelled());
    EXPECT_EQ(r.Item, int(TDownloadItem::PLU));
    EXPECT_EQ(r.Progress.Sent, 0);
    // Far less than one reply window of a minute.
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(sim.Link.thread(), qApp->thread());
    EXPECT_FALSE(sim.Link.isActive());
}
