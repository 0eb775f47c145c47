// One download to several registers of the list at once, without widgets:
// simulated registers served over TCP by one thread, each session in a
// worker of its own.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "items/itemtables.h"
#include "session/fleetdownload.h"
#include "session/knownimage.h"
#include "session/transferlog.h"
#include "settings/inifile.h"
#include "sim/ecrsim.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"
#include "tempprogramdir.h"

namespace {

struct Fleet : ::testing::Test {
    static constexpr int Count = 4;
    TTempProgramDir dir;
    TEcrSimGroup sims{Count};
    TProgramState &state = dir.State;

    void SetUp() override {
        QString error;
        ASSERT_TRUE(sims.ListenTcp("127.0.0.1", 0, &error)) << error.toStdString();
        ASSERT_TRUE(sims.Start(&error)) << error.toStdString();
        QString cfg = "[Comm]\r\nPort=1\r\n[Registers]\r\n";
        for (int i = 0; i < Count; ++i)
            cfg += QString("Till%1=%2\r\n").arg(i + 1).arg(sims[i].TcpAddress());
        dir.WriteSettings(cfg.toLatin1());
        state.LoadStartSettings();
        TItemTable &plu = state.Tables.PLU;
        for (int p = 1; p <= 5; ++p) {
            plu.SetCell(p, pcName, QString("P%1").arg(p));
            plu.SetCell(p, pcPrice, QString("1.%1").arg(p * 10));
            plu.SetCell(p, pcDept, "1");
        }
    }
    QList<TRegisterEntry> Registers() const {
        return TRegisterList::Read(TIniFile(state.SettingsPath())).Registers;
    }
    // Runs the download to every register; true when it finished in time.
    bool RunAll(TFleetDownload &fleet, const std::function<void(int)> &onChange = {}) {
        QEventLoop loop;
        QObject::connect(&fleet, &TFleetDownload::Finished, &loop, &QEventLoop::quit);
        if (onChange) QObject::connect(&fleet, &TFleetDownload::RegisterChanged, onChange);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(120000);
        fleet.Start();
        loop.exec();
        return fleet.Done();
    }
    TTransferLogEntry LogOf(const QString &name) const {
        for (const TTransferLogEntry &e :
             ReadTransferLog(TransferLogPath(state.ProgramDir)).Entries)
            if (e.Register == name) return e;
        return {};
    }
};

}  // namespace

// One register silent: the others get the PLUs byte for byte as the program
// sends them, the silent one's row says no register answered there, and each
// session wrote its own log line with what its register acknowledged. The
// tables are taken when the run is made: a later edit sends nothing.
TEST_F(Fleet, EveryRegisterThatAnswersGetsTheRecordsAndTheSilentOneIsNamed) {
    sims[2].Register().SetSilent(true);
    const QByteArray before = SimTable(sims[2].Register(), TSimTable::PLU);
    TRegisterDownloadOptions options;
    options.Request = {{TDownloadItem::PLU}, {1, 5}, {}};
    TFleetDownload fleet(state, Registers(), options);
    fleet.Timing = TSimFixture::ShortTiming();
    fleet.Jobs = 2;  // fewer at once than registers: the rest start as these end
    state.Tables.PLU.SetCell(1, pcName, "LATER");
    ASSERT_TRUE(RunAll(fleet));

    state.Tables.PLU.SetCell(1, pcName, "P1");
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i + 1);
        const QStringList row = fleet.SummaryRow(i);
        ASSERT_EQ(row.size(), 6);
        EXPECT_EQ(row[0], QString("Till%1").arg(i + 1));
        const TTransferLogEntry log = LogOf(row[0]);
        EXPECT_EQ(log.Command, "download");
        EXPECT_EQ(log.Address, sims[i].TcpAddress());
        EXPECT_EQ(log.PLUs, "1-5");
        EXPECT_TRUE(log.AcknowledgedKnown);
        if (i == 2) {
            EXPECT_EQ(row[1], "failed");
            EXPECT_TRUE(row[5].startsWith("No register answered on " + sims[2].TcpAddress()))
                << row[5].toStdString();
            EXPECT_EQ(SimTable(sims[2].Register(), TSimTable::PLU), before);
            EXPECT_EQ(log.Result, "failed");
            EXPECT_EQ(log.Acknowledged, "");
            continue;
        }
        EXPECT_EQ(row.mid(1, 3), (QStringList{"ok", "5", "0"}));
        const int decimals = sims[i].Register().Status()[simstatus::PriceDecimals];
        for (int p = 1; p <= 5; ++p)
            EXPECT_EQ(SimPLURecord(sims[i].Register(), p), PLURecordToSend(state, p, decimals))
                << "PLU " << p;
        EXPECT_EQ(log.Result, "ok");
        EXPECT_EQ(log.Acknowledged, "1-5");
        EXPECT_FALSE(sims[i].Register().InSession());
    }
    EXPECT_EQ(fleet.Succeeded(), Count - 1);
    // Each named register keeps its image under its name.
    state.RegisterName = "Till1";
    QString error;
    TRegisterImage image;
    EXPECT_TRUE(LoadKnownImage(state, state.Model.ModelNo, image, error)) << error.toStdString();
}

// Send only the changes: a register with a known image gets what changed; one
// without gets "not sent" with the advice, never a full download.
TEST_F(Fleet, ChangesOnlyGoWhereAnImageIsKnown) {
    TRegisterDownloadOptions full;
    full.Request = {{TDownloadItem::PLU}, {1, 5}, {}};
    {
        TFleetDownload first(state, Registers().mid(0, 1), full);
        first.Timing = TSimFixture::ShortTiming();
        ASSERT_TRUE(RunAll(first));
        ASSERT_EQ(first.SummaryRow(0).value(1), "ok");
    }
    state.Tables.PLU.SetCell(4, pcPrice, "9.99");
    TRegisterDownloadOptions changes = full;
    changes.ChangedOnly = true;
    TFleetDownload fleet(state, Registers().mid(0, 2), changes);
    fleet.Timing = TSimFixture::ShortTiming();
    const int heard = sims[1].Register().FramesHeard();
    ASSERT_TRUE(RunAll(fleet));
    EXPECT_EQ(fleet.SummaryRow(0).mid(1, 3), (QStringList{"ok", "1", "4"}));
    const QStringList none = fleet.SummaryRow(1);
    EXPECT_EQ(none.value(1), "not sent");
    EXPECT_TRUE(none.value(5).contains("upload from it, or run a full download"))
        << none.value(5).toStdString();
    EXPECT_EQ(sims[1].Register().FramesHeard(), heard);
    EXPECT_EQ(SimPLURecord(sims[0].Register(), 4),
              PLURecordToSend(state, 4, sims[0].Register().Status()[simstatus::PriceDecimals]));
}

// Cancel while every register waits for the answer to PLU 3 (block 2): each
// session is cancelled and disconnects, and the log says PLUs 1-2 reached
// each register.
TEST_F(Fleet, CancelReachesEverySessionAndEachDisconnects) {
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("13:2", TSimFault::Silence, silence));
    for (int i = 0; i < Count; ++i) sims[i].Register().AddFault(silence[0]);
    TRegisterDownloadOptions options;
    options.Request = {{TDownloadItem::PLU}, {1, 5}, {}};
    TFleetDownload fleet(state, Registers(), options);
    // The register's own reply windows: the unanswered block waits long
    // enough for the Cancel.
    const auto heardBlock2 = [&] {
        for (int i = 0; i < Count; ++i) {
            bool heard = false;
            for (const TSimLogEntry &e : sims[i].Register().Log())
                heard = heard || (e.Command == 13 && e.BlockNo == 2);
            if (!heard) return false;
        }
        return true;
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fleet.WasCancelled() && heardBlock2()) fleet.Cancel();
    });
    poll.start(5);
    ASSERT_TRUE(RunAll(fleet));
    ASSERT_TRUE(fleet.WasCancelled());
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(fleet.SummaryRow(i).value(1), "cancelled");
        EXPECT_FALSE(sims[i].Register().InSession());
        EXPECT_GT(sims[i].Register().Disconnects(), 0);
        const TTransferLogEntry log = LogOf(QString("Till%1").arg(i + 1));
        EXPECT_EQ(log.Result, "cancelled");
        EXPECT_EQ(log.Acknowledged, "1-2");
    }
}
