// The known image of a register through the sessions against the simulator:
// what each session leaves known, the download of the changes alone with its
// spot check, and the speed the register last answered at.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "framelog.h"
#include "items/itemtables.h"
#include "model/model.h"
#include "session/changeddownload.h"
#include "session/knownimage.h"
#include "session/registercopy.h"
#include "sessionfixture.h"
#include "sim/simtables.h"

namespace {

// Presses Cancel when the progress reaches `CancelAt`, before that record is
// sent: the link checks the Cancel before every send, so exactly the records
// before it go.
class TCancellingOperator : public TRecordingOperator {
  public:
    int CancelAt = -1;
    std::function<void(int)> OnProgress;
    void SetProgress(int i) override {
        TRecordingOperator::SetProgress(i);
        if (OnProgress) OnProgress(i);
        if (i == CancelAt) PressCancel();
    }
};

struct KnownImage : SessionTestOf<TCancellingOperator> {
    // PLUs 1..n named and priced; the others empty.
    void NamePLUs(int n) {
        TItemTable &plu = state.Tables.PLU;
        for (int p = 1; p <= n; ++p) {
            plu.SetCell(p, pcName, QString("ITEM %1").arg(p));
            plu.SetCell(p, pcBarcode, QString::number(1000 + p));
            plu.SetCell(p, pcPrice, "1.00");
            plu.SetCell(p, pcDept, "1");
        }
    }
    TRegisterImage Known() {
        TRegisterImage image;
        QString error;
        EXPECT_TRUE(LoadKnownImage(state, state.Model.ModelNo, image, error))
            << error.toStdString();
        return image;
    }
    TChangePlan Plan(int first, int last) {
        return KnownChanges(state, {{TDownloadItem::PLU}, {first, last}, {}}).Plan;
    }
    // The PLU writes the register heard.
    int PLUWrites() {
        int n = 0;
        for (const QString &f : Frames())
            if (f.startsWith("13/")) ++n;
        return n;
    }
};

}  // namespace

TEST_F(KnownImage, EachSessionLeavesKnownWhatTheRegisterAcknowledgedOrGave) {
    NamePLUs(6);
    // The register refuses PLU 2 and never answers PLU 5: the download breaks
    // off there.
    QList<TSimFault> nak, silence;
    ASSERT_TRUE(TSimFault::ParseList("13:1", TSimFault::Nak, nak));
    ASSERT_TRUE(TSimFault::ParseList("13:4", TSimFault::Silence, silence));
    sim.Register().AddFault(nak[0]);
    sim.Register().AddFault(silence[0]);
    sim.Link.RetryCount = 1;
    EXPECT_FALSE(Download({TDownloadItem::PLU}, 1, 10));
    TRegisterImage image = Known();
    // 1, 3 and 4 acknowledged; 2 refused and 5 unanswered stay unknown, and
    // 6..10 were never sent (nothing was known of them before).
    EXPECT_EQ(image.PLU.keys(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(image.PLU.value(1), SimPLURecord(sim.Register(), 1));
    EXPECT_EQ(image.PriceDecimals, 2);
    EXPECT_EQ(image.Address, sim.Device());

    // An upload takes every record it read, whatever was known before.
    sim.Register().ClearFaults();
    ASSERT_TRUE(Upload({TUploadItem::PLU, TUploadItem::Department}, 1, 12));
    image = Known();
    EXPECT_EQ(image.PLU.size(), 12);
    EXPECT_EQ(image.PLU.value(2), SimPLURecord(sim.Register(), 2));
    EXPECT_EQ(image.Departments.size(), ModelRow(0).DeptCount);
    // Against the file (the upload put the register's rows into the table),
    // only PLU 2 (refused) and 5, 6 (never written) differ.
    NamePLUs(6);
    const TChangePlan plan = Plan(1, 10);
    EXPECT_EQ(plan.PLU, (QList<int>{2, 5, 6}));
    EXPECT_EQ(plan.PLUAlreadyRight, 7);

    // A backup and a verification read through the sessions too: a record
    // changed behind the program's back and read by them is known as read.
    QByteArray changed = SimPLURecord(sim.Register(), 3);
    changed[7] = 'X';
    SetSimPLURecord(sim.Register(), 3, changed);
    const TBackup backup = BackupRegister(state, sim.Link, op, {{TDownloadItem::PLU}, {3, 3}, {}},
                                          dir.Path("backups"));
    ASSERT_TRUE(backup.Ok()) << backup.Error.toStdString();
    EXPECT_EQ(Known().PLU.value(3), changed);
}

TEST_F(KnownImage, ChangedDownloadSendsOnlyWhatDiffersAfterItsSpotCheck) {
    SetUpModel(1, 11);  // 7000 PLUs, wide records: three to a block
    NamePLUs(60);
    ASSERT_TRUE(Download({TDownloadItem::PLU}, 1, 60));
    const QList<int> rows{3, 9, 14, 22, 27, 35, 41, 48, 52, 60};
    for (int p : rows) state.Tables.PLU.SetCell(p, pcPrice, "2.59");
    const TChangePlan plan = Plan(1, 60);
    EXPECT_EQ(plan.PLU, rows);
    ASSERT_EQ(plan.Differences.size(), 10);
    EXPECT_EQ(plan.Differences[0].Line, "PLU 3 ITEM 3: Unit price 1.00 -> 2.59");

    sim.Register().ClearLog();
    const TChangedDownload d = DownloadChanges(*sessions, {{TDownloadItem::PLU}, {1, 60}, {}}, 7);
    ASSERT_TRUE(d.Ok()) << d.Refusal.toStdString();
    EXPECT_EQ(d.Sent(), 10);
    EXPECT_EQ(d.AlreadyRight(), 50);
    const QStringList frames = Frames();
    const QStringList writes = frames.filter(QRegularExpression("^13/"));
    const QStringList reads = frames.filter(QRegularExpression("^11/"));
    QStringList expected;
    for (int p : rows) expected << QString("13/%1").arg(p - 1);
    EXPECT_EQ(writes, expected);
    // The ten blocks that hold a record about to change (each in a block of
    // its own) and eight others, all read before the first write; each block
    // read compares its three records.
    EXPECT_EQ(reads.size(), 18);
    EXPECT_LT(frames.lastIndexOf(reads.last()), frames.indexOf(expected.first()));
    EXPECT_EQ(d.SpotChecked, 18 * 3);
    for (int p : rows) EXPECT_EQ(SimPLURecord(sim.Register(), p).mid(47, 4), Hex("03010000"));
    // Nothing differs any more.
    EXPECT_TRUE(Plan(1, 60).Empty());
}

TEST_F(KnownImage, ARegisterChangedBehindTheProgramsBackIsRefusedAndNothingIsWritten) {
    NamePLUs(20);
    ASSERT_TRUE(Download({TDownloadItem::PLU}, 1, 20));
    // Every price on the register changed elsewhere.
    for (int p = 1; p <= 20; ++p) {
        QByteArray r = SimPLURecord(sim.Register(), p);
        r[31] = char(0x77);
        SetSimPLURecord(sim.Register(), p, r);
    }
    state.Tables.PLU.SetCell(5, pcPrice, "3.00");
    sim.Register().ClearLog();
    const TChangedDownload d = DownloadChanges(*sessions, {{TDownloadItem::PLU}, {1, 20}, {}}, 1);
    EXPECT_FALSE(d.Ok());
    EXPECT_TRUE(d.Differs.startsWith("PLU ")) << d.Differs.toStdString();
    EXPECT_FALSE(d.NoImage());
    EXPECT_EQ(PLUWrites(), 0);
    // What the program knew is forgotten: the next one needs an upload.
    EXPECT_FALSE(KnownChanges(state, {{TDownloadItem::PLU}, {1, 20}, {}}).Known);
}

TEST_F(KnownImage, ACancelledChangedDownloadLeavesTheUnsentRecordsToTheNextDiff) {
    NamePLUs(30);
    ASSERT_TRUE(Download({TDownloadItem::PLU}, 1, 30));
    const QList<int> rows{2, 5, 8, 11, 14, 17, 20, 23, 26, 29};
    for (int p : rows) state.Tables.PLU.SetCell(p, pcPrice, "4.20");
    op.CancelAt = 4;  // before the fourth changed record goes
    const TChangedDownload d = DownloadChanges(*sessions, {{TDownloadItem::PLU}, {1, 30}, {}}, 3);
    EXPECT_TRUE(d.Session.Cancelled());
    EXPECT_TRUE(sim.WaitUntilHeard());
    op.CancelAt = -1;
    const TChangePlan next = Plan(1, 30);
    EXPECT_EQ(next.PLU, rows.mid(3));
    QStringList lines;
    for (const TKnownDifference &diff : next.Differences) lines << diff.Line;
    EXPECT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.first(), "PLU 11 ITEM 11: Unit price 1.00 -> 4.20");
}

TEST_F(KnownImage, WhileADownloadWritesTheStoredImageClaimsNoneOfItsRecords) {
    // A program that dies half way through a download leaves on the disk
    // what it knew of the records the download does not touch, and nothing
    // of those it does.
    NamePLUs(30);
    state.Tables.Dept.SetCell(1, dcName, "NAPOJE");
    ASSERT_TRUE(Download({TDownloadItem::PLU, TDownloadItem::Department}, 1, 30));
    ASSERT_FALSE(Known().Departments.isEmpty());
    for (int p = 11; p <= 20; ++p) state.Tables.PLU.SetCell(p, pcPrice, "4.20");
    QList<int> storedMidway;
    bool departmentsMidway = true;
    op.OnProgress = [&](int i) {
        if (i != 4) return;
        const TRegisterImage stored = Known();
        storedMidway = stored.PLU.keys();
        departmentsMidway = !stored.Departments.isEmpty();
    };
    op.CancelAt = 4;
    EXPECT_FALSE(Download({TDownloadItem::PLU}, 11, 20));
    op.OnProgress = nullptr;
    op.CancelAt = -1;
    QList<int> outside;
    for (int p = 1; p <= 30; ++p)
        if (p < 11 || p > 20) outside << p;
    EXPECT_EQ(storedMidway, outside);
    EXPECT_TRUE(departmentsMidway);
    // After the cancel the records the register acknowledged are known with
    // their new bytes, and those never sent with the old ones they still have.
    EXPECT_EQ(Known().PLU.size(), 30);
    EXPECT_EQ(Plan(1, 30).PLU, (QList<int>{14, 15, 16, 17, 18, 19, 20}));
}

TEST_F(KnownImage, WithoutAnImageNothingIsSentAndTheAdviceSaysHowToGetOne) {
    NamePLUs(5);
    const TChangedDownload d = DownloadChanges(*sessions, {{TDownloadItem::PLU}, {1, 5}, {}}, 1);
    EXPECT_TRUE(d.NoImage());
    EXPECT_TRUE(d.Refusal.contains("upload from it, or run a full download"))
        << d.Refusal.toStdString();
    EXPECT_TRUE(Frames().isEmpty());
}

TEST_F(KnownImage, ARegisterAt115200IsReachedWithTheFirstHandshakeOfTheSecondSession) {
    sim.Register().SetBaseBaud(115200);
    const auto handshakes = [&] {
        int n = 0;
        for (const TSimLogEntry &e : sim.Register().Log())
            if ((e.Command == 14 && e.BlockNo == 1) || e.Command == -1) ++n;
        return n;
    };
    ASSERT_TRUE(sessions->Test());
    ASSERT_TRUE(sim.WaitUntilHeard());
    EXPECT_EQ(handshakes(), 6);  // 9600, 9600, 19200, 38400, 57600, 115200
    EXPECT_EQ(RememberedSpeed(state), 4);
    sim.Register().ClearLog();
    ASSERT_TRUE(Upload({TUploadItem::Department}));
    EXPECT_EQ(handshakes(), 1);
    // A register whose speed changed is found by the usual search after it.
    sim.Register().SetBaseBaud(19200);
    sim.Register().ClearLog();
    ASSERT_TRUE(Upload({TUploadItem::Department}));
    EXPECT_EQ(handshakes(), 4);  // 115200, 9600, 9600, 19200
    EXPECT_EQ(RememberedSpeed(state), 1);
}
