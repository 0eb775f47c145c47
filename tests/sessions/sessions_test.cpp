// Test, Download and Upload sessions end to end: the program's session code
// against the simulated register on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <functional>
#include <optional>

#include "fastkeys/fastkeys.h"
#include "filesizelimit.h"
#include "framelog.h"
#include "items/itemfiles.h"
#include "items/itemtables.h"
#include "items/records.h"
#include "items/selectionchecks.h"
#include "session/itemtransfers.h"
#include "session/registercopy.h"
#include "session/reportupload.h"
#include "session/sessionport.h"
#include "sessionfixture.h"
#include "settings/inifile.h"
#include "sim/simtables.h"
#include "text/cp1250.h"
#include "text/filelock.h"

namespace {

// A program state, a simulated register and the sessions between them: model
// 0 (narrow, type code 10) unless a test says otherwise.
struct SessionFixture : SessionTest {
    void NamePLU(int row, const QString &name, const QString &barcode,
                 const QString &price = "1.00", const QString &dept = "1") {
        TItemTable &plu = state.Tables.PLU;
        plu.SetCell(row, pcName, name);
        plu.SetCell(row, pcBarcode, barcode);
        plu.SetCell(row, pcPrice, price);
        plu.SetCell(row, pcDept, dept);
    }
};

}  // namespace

TEST_F(SessionFixture, TestTakesTheRegistersModelAndStoresIt) {
    sim.Register().SetTypeCode(12);
    int unlocked = 0;
    sessions->UnlockCommands = [&] { ++unlocked; };
    ASSERT_TRUE(sessions->Test());
    EXPECT_EQ(state.Model.ModelNo, 2);
    EXPECT_EQ(state.Model.AppliedModelNo, 2);
    EXPECT_EQ(state.Model.CurrentModel.Title, "Veltrano Tessik Plus");
    EXPECT_EQ(unlocked, 1);
    EXPECT_EQ(TIniFile(state.SettingsPath()).ReadInteger("Other", "Service", -1), 2);
    EXPECT_EQ(Frames(), (kOpening + QStringList{"14/2"}));
    EXPECT_FALSE(sim.Link.isActive());
    EXPECT_TRUE(op.ErrorLines().isEmpty());
}

TEST_F(SessionFixture, OnePLUDownloadSendsTheWorkedRecordAndItsFrameSequence) {
    NamePLU(1, "MILK", "5901234123457", "2.49", "1");
    state.Tables.PLU.SetCell(1, pcStock, "12.5");
    ASSERT_TRUE(Download({TDownloadItem::PLU}, 1, 10));
    EXPECT_EQ(Frames(), (kOpening + Blocks(13, 0, 9) + QStringList{"14/2"}));
    EXPECT_EQ(sim.Register().Disconnects(), 1);

    const QByteArray record =
        Hex("05901234123457"
            "4d494c4b0000000000000000000000000000000000000000"
            "f9000000"
            "00"
            "d4300000"
            "00"
            "0000000000"
            "0100"
            "0000000000000000"
            "00"
            "00000000000000");
    ASSERT_EQ(record.size(), 64);
    EXPECT_EQ(SimPLURecord(sim.Register(), 1), record);
    // Rows without a name erase the register's entry: an empty record.
    EXPECT_EQ(SimPLURecord(sim.Register(), 2), QByteArray(64, char(0xFF)));

    // The staging copy: every block as sent; block 1 is the count, index 0, the record, 0xFF.
    const QByteArray staged = dir.ReadFile("staging/downloadplu.hex");
    ASSERT_EQ(staged.size(), 10 * 256);
    EXPECT_EQ(staged.left(69), Hex("0100000000") + record);
    EXPECT_EQ(staged.mid(69, 187), QByteArray(187, char(0xFF)));
    EXPECT_EQ(staged.mid(256, 5), Hex("0101000000"));
    EXPECT_EQ(staged.mid(261, 251), QByteArray(251, char(0xFF)));
    EXPECT_EQ(sim.Link.RetryInterval,
              sim.Link.Timing.DownloadBlockReply);  // put back after the PLUs
}

// Every file below a folder, by relative path, with its size and digest.
QMap<QString, QString> FolderFiles(const QString &folder) {
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
        files[QDir(folder).relativeFilePath(path)] =
            QString("%1 bytes, %2")
                .arg(bytes.size())
                .arg(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    }
    return files;
}

// A staging copy that cannot be saved (a full disk) leaves the older copy and
// is told when the session ends; the transfer's own result stands. A restore
// puts its copies into the program's staging folder, never into the backup
// it restores from.
TEST_F(SessionFixture, StagingCopiesThatCannotBeSavedAreToldAndABackupIsNeverWritten) {
    NamePLU(1, "MILK", "5901234123457", "2.49", "1");
    ASSERT_TRUE(Download({TDownloadItem::PLU}, 1, 10));
    const TBackup backup = BackupRegister(state, sim.Link, op, {{TDownloadItem::PLU}, {1, 10}, {}},
                                          dir.Path("backups"));
    ASSERT_TRUE(backup.Ok()) << backup.Error.toStdString();
    const QMap<QString, QString> backupFiles = FolderFiles(backup.Dir);
    ASSERT_TRUE(backupFiles.contains(backupfiles::ItemSet));
    struct Case {
        const char *what;
        bool full;
        std::function<TSessionResult()> run;
    };
    const Case cases[] = {
        {"download", false, [&] { return Download({TDownloadItem::PLU}, 1, 10); }},
        {"download, full disk", true, [&] { return Download({TDownloadItem::PLU}, 1, 10); }},
        {"restore", false, [&] { return RestoreBackup(state, sim.Link, op, backup).Session; }},
        {"restore, full disk", true,
         [&] { return RestoreBackup(state, sim.Link, op, backup).Session; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        op = TRecordingOperator();
        dir.WriteFile("staging/downloadplu.hex", "an older copy");
        TSessionResult result;
        {
            std::optional<TFileSizeLimit> full;
            if (c.full) full.emplace(100);  // the 2560-byte copy does not fit
            result = c.run();
        }
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(SimPLURecord(sim.Register(), 1).mid(7, 4), "MILK");
        const QByteArray staged = dir.ReadFile("staging/downloadplu.hex");
        if (c.full) {
            EXPECT_EQ(staged, "an older copy");
            // What the register now holds cannot be kept either: that is told too.
            ASSERT_EQ(result.Warnings.size(), 2);
            const QString warning = result.Warnings.value(0), known = result.Warnings.value(1);
            EXPECT_TRUE(warning.startsWith("Warning: the copy of the transfer's data in " +
                                           dir.Path("staging/downloadplu.hex")))
                << warning.toStdString();
            EXPECT_TRUE(known.startsWith("Warning: what the program knows the register holds"))
                << known.toStdString();
            EXPECT_EQ(op.Boxes, (QStringList{"information: " + warning, "information: " + known}));
        } else {
            EXPECT_EQ(staged.size(), 10 * 256);
            EXPECT_TRUE(result.Warnings.isEmpty());
            EXPECT_TRUE(op.Boxes.isEmpty()) << op.Boxes.join('\n').toStdString();
        }
        EXPECT_EQ(FolderFiles(backup.Dir), backupFiles);
    }
}

TEST_F(SessionFixture, ThreeItemDownloadBracketsEveryItemAndEndsWithoutFinalDisconnect) {
    SetUpModel(1, 11);  // wide layout
    NamePLU(1, "A", "1");
    state.Tables.Dept.SetCell(3, dcName, "FOOD");
    state.Tables.Dept.SetCell(3, dcTax, "1");
    state.Tables.Dept.SetCell(3, dcPrice, "10.00");
    state.Tables.Recy.Entry(1).Price = "0.50";
    state.Tables.Recy.Entry(100).Price = "1.20";
    state.Tables.Recy.Given = true;  // typed
    ASSERT_TRUE(
        Download({TDownloadItem::PLU, TDownloadItem::Department, TDownloadItem::Recycling}, 1, 2));
    EXPECT_EQ(Frames(),
              (kOpening + Blocks(13, 0, 1) + QStringList{"14/2"} + kBracket +
               QStringList{"12/3", "14/2"} + kBracket + Blocks(4, 0, 6) + QStringList{"14/2"}));

    QByteArray dept(64, '\0');
    dept.replace(0, 4, "FOOD");
    dept.replace(40, 5, Hex("00000003e8"));
    EXPECT_EQ(SimDeptRecord(sim.Register(), 3), dept);
    const QByteArray stagedDep = dir.ReadFile("staging/downloadDep.hex");
    EXPECT_EQ(stagedDep, Hex("0102000000") + dept);

    QByteArray area(1792, '\0');
    area.replace(7, 4, Hex("32000000"));
    area.replace(1591, 4, Hex("78000000"));
    EXPECT_EQ(SimRecyclingArea(sim.Register()), area);
}

// What the program holds nothing of the operator's for is not sent: a
// recycling table never read, typed or uploaded, departments without a name.
// With nothing else to send the register is not called at all.
TEST_F(SessionFixture, TablesWithoutTheOperatorsDataAreNotSent) {
    using I = TDownloadItem;
    NamePLU(1, "A", "1");
    const struct {
        TDownloadItems items;
        TDownloadItems skipped;
        QStringList frames;
    } cases[] = {
        {{I::Recycling}, {I::Recycling}, {}},
        {{I::Department, I::Recycling}, {I::Department, I::Recycling}, {}},
        {{I::PLU, I::Department, I::Recycling},
         {I::Department, I::Recycling},
         kOpening + Blocks(13, 0, 0) + QStringList{"14/2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items.Mask());
        sim.Register().ClearLog();
        const TSessionResult r = Download(c.items, 1, 1);
        EXPECT_TRUE(r.Ok());
        EXPECT_EQ(r.SkippedItems, c.skipped);
        EXPECT_EQ(Frames(), c.frames);
        EXPECT_TRUE(op.ErrorLines().isEmpty());
    }
    EXPECT_EQ(SimRecyclingArea(sim.Register()), QByteArray(1792, char(0xFF)));  // never written
    // Read from a file, the same table goes.
    dir.WriteFile("shop.RCY", "1\t0.50\r\n");
    ASSERT_TRUE(ReadRecyclingText(state.Tables.Recy, dir.Path("shop.RCY")).Ok);
    const TSessionResult r = Download({I::Recycling});
    EXPECT_TRUE(r.SkippedItems.isEmpty());
    EXPECT_EQ(SimRecyclingArea(sim.Register()).mid(7, 4), Hex("32000000"));
}

TEST_F(SessionFixture, RegisterStateChecksEndWithTheirLines) {
    struct Case {
        const char *what;
        int statusByte;
        int value;
        TDownloadItems items;
        QString line;
    } cases[] = {
        {"on sale", simstatus::OnSale, 1, {TDownloadItem::Department}, "ECR is on Sale!"},
        {"report",
         simstatus::ReportNotCleared,
         1,
         {TDownloadItem::Department},
         "ECR report don't clear!"},
        {"report, PLU locked",
         simstatus::ReportNotCleared,
         1,
         {TDownloadItem::PLU},
         "ECR report don't clear!"},
        {"type", simstatus::TypeCode, 11, {TDownloadItem::PLU}, "ECR Type is error."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim.Register().SetStatusByte(c.statusByte, uint8_t(c.value));
        sim.Register().ClearLog();
        op.Lines.clear();
        state.Tables.Dept.SetCell(1, dcName, "X");
        EXPECT_FALSE(Download(c.items));
        EXPECT_EQ(op.ErrorLines(), (QStringList{c.line}));
        // Nothing of the item was sent; four abandoning disconnects went first.
        ASSERT_TRUE(sim.WaitUntilHeard());  // the register has read every frame sent
        const QStringList frames = ::Frames(sim.Register());
        const int first = int(frames.indexOf("14/2"));
        ASSERT_GE(first, 0) << frames.join(' ').toStdString();
        EXPECT_EQ(WithoutRepeats(frames.mid(0, first).filter("/")), kOpening);
        EXPECT_TRUE(IsFourAbandoningDisconnects(frames.mid(first)));
        EXPECT_FALSE(sim.Link.isActive());
        sim.Register().SetStatusByte(c.statusByte, c.statusByte == simstatus::TypeCode ? 10 : 0);
    }
}

TEST_F(SessionFixture, PLUChangesAllowedWithUnclearedReportUntilTheRegisterAnswersBusy) {
    sim.Register().SetStatusByte(simstatus::ReportNotCleared, 1);
    sim.Register().SetStatusByte(simstatus::PLUChangeWithReport, 1);
    NamePLU(1, "A", "1");
    ASSERT_TRUE(Download({TDownloadItem::PLU}, 1, 3));
    EXPECT_TRUE(op.ErrorLines().isEmpty());

    QList<TSimFault> busy;
    ASSERT_TRUE(TSimFault::ParseList("13:1", TSimFault::Busy, busy));
    sim.Register().AddFault(busy[0]);
    EXPECT_FALSE(Download({TDownloadItem::PLU}, 1, 3));
    EXPECT_EQ(op.ErrorLines(), (QStringList{"Update PLU:ECR report don't clear!"}));
}

TEST_F(SessionFixture, RefusedPLUTurnsRedAndTheRestIsSent) {
    for (int p = 1; p <= 10; ++p) NamePLU(p, QString("ITEM %1").arg(p), QString::number(p));
    QList<TSimFault> nak;
    ASSERT_TRUE(TSimFault::ParseList("13:6", TSimFault::Nak, nak));
    sim.Register().AddFault(nak[0]);
    ASSERT_TRUE(Download({TDownloadItem::PLU}, 1, 10));
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(state.Tables.PLU.IsRefused(p), p == 7) << p;
    EXPECT_EQ(SimPLURecord(sim.Register(), 10).mid(7, 7), QByteArray("ITEM 10"));
    EXPECT_EQ(SimPLURecord(sim.Register(), 7)[0], char(0xFF));
    // A later acknowledged write does not clear the mark.
    sim.Register().ClearFaults();
    ASSERT_TRUE(Download({TDownloadItem::PLU}, 1, 10));
    EXPECT_TRUE(state.Tables.PLU.IsRefused(7));
}

TEST_F(SessionFixture, UploadNarrowRangeMidBlockWithSales) {
    // Register holds PLUs 5..8 in block 1; the range 5..6 fills only rows 5 and 6.
    TItemTables source(state.Texts);
    const TRecordLayout l(0, 24);
    for (int p = 5; p <= 8; ++p) {
        source.PLU.SetCell(p, pcName, QString("P%1").arg(p));
        source.PLU.SetCell(p, pcBarcode, QString::number(100 + p));
        source.PLU.SetCell(p, pcPrice, "-0.01");
        source.PLU.SetCell(p, pcDept, "2");
        source.PLU.SetCell(p, pcStock, "1.5");
        QByteArray rec(l.PLURecordSize(), '\0');
        BuildPLURecord(source.PLU, p, l, 2, TByteView(rec));
        SetSimPLURecord(sim.Register(), p, rec);
    }
    // Fifteen sales records fill bytes 0..254; the sixteenth straddles blocks 0 and 1.
    QList<TSimSale> sales;
    for (int i = 0; i < 15; ++i) sales << TSimSale{999, 1000, 1};
    sales << TSimSale{105, 2500, 123456} << TSimSale{106, -500, 7};
    SetSimSales(sim.Register(), sales);
    state.Tables.PLU.SetCell(7, pcName, "kept?");  // reset by the upload's preparation

    ASSERT_TRUE(Upload({TUploadItem::PLU}, 5, 6));
    EXPECT_EQ(Frames(), (kOpening + QStringList{"11/1", "8/0", "8/1", "14/2"}));
    const TItemTable &plu = state.Tables.PLU;
    EXPECT_EQ(plu.RowCells(5).mid(0, 9),
              (QStringList{"105", "P5", "-0.01", "2", "1.500", "0", "2.500", "1234.56", "0"}));
    EXPECT_EQ(plu.Cell(6, pcQuantity), "-0.500");
    EXPECT_EQ(plu.Cell(6, pcTotal), "0.07");
    EXPECT_EQ(plu.Name(7), QString());
    EXPECT_EQ(plu.Name(8), QString());
    EXPECT_EQ(dir.ReadFile("staging/uploadplu.hex").size(), 256);
}

TEST_F(SessionFixture, UploadWideLayoutAndDepartments) {
    SetUpModel(1, 11);
    const TRecordLayout l(1, 40);
    QByteArray rec(l.PLURecordSize(), '\0');
    rec[0] = 0;  // barcode 0
    rec.replace(7, 3, "TEN");
    SetSimPLURecord(sim.Register(), 10, rec);
    QByteArray dept(64, '\0');
    dept.replace(0, 4, "FOOD");
    dept.replace(40, 5, Hex("01fffffffe"));
    SetSimDeptRecord(sim.Register(), 6, dept);

    ASSERT_TRUE(Upload({TUploadItem::PLU, TUploadItem::Department}, 1, 10));
    EXPECT_EQ(Frames(), (kOpening + Blocks(11, 0, 3) + QStringList{"10/0", "10/1", "14/2"}));
    const TItemTable &plu = state.Tables.PLU;
    EXPECT_EQ(plu.Cell(10, pcBarcode), "0");
    EXPECT_EQ(plu.Name(10), "TEN");
    EXPECT_EQ(plu.Name(11), QString());  // in block 3 but outside the range
    EXPECT_EQ(plu.Cell(1, pcPrice), state.Texts.PriceDefault);
    const TItemTable &d = state.Tables.Dept;
    EXPECT_EQ(d.Name(6), "FOOD");
    EXPECT_EQ(d.Cell(6, dcTax), "2");
    EXPECT_EQ(d.Cell(6, dcPrice), "-0.02");
    EXPECT_EQ(d.Name(3), "GRUPA 3");
    EXPECT_EQ(dir.ReadFile("staging/uploadDep.hex").size(), 512);
}

TEST_F(SessionFixture, RecyclingRoundTripKeepsNegativePrices) {
    state.Tables.Recy.Entry(1).Price = "-1.00";
    state.Tables.Recy.Entry(50).Price = "12.34";
    state.Tables.Recy.Entry(2).No = "101";  // not sent
    state.Tables.Recy.Given = true;
    ASSERT_TRUE(Download({TDownloadItem::Recycling}));
    EXPECT_EQ(SimRecyclingArea(sim.Register()).mid(7, 4), Hex("9cffffff"));
    EXPECT_EQ(SimRecyclingArea(sim.Register()).mid(16 + 7, 4), Hex("00000000"));

    state.Tables.ResetRecycling();
    ASSERT_TRUE(Upload({TUploadItem::Recycling}));
    EXPECT_EQ(state.Tables.Recy.Entry(1).Price, "-1.00");
    EXPECT_EQ(state.Tables.Recy.Entry(50).Price, "12.34");
    EXPECT_EQ(state.Tables.Recy.Entry(2).No, "2");
    EXPECT_EQ(dir.ReadFile("staging/Recycle.hex").size(), 1792);
}

TEST_F(SessionFixture, FailedUploadPutsTheTableBack) {
    NamePLU(3, "MINE", "33");
    state.Tables.Recy.Entry(5).Price = "5.55";
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("11:0,3:4", TSimFault::Silence, silence));
    for (const TSimFault &f : silence) sim.Register().AddFault(f);
    sim.Link.RetryCount = 1;  // each silent block is waited out twice only
    EXPECT_FALSE(Upload({TUploadItem::PLU}));
    EXPECT_EQ(op.ErrorLines(), (QStringList{"Upload:PLU...Error!"}));
    EXPECT_EQ(state.Tables.PLU.Name(3), "MINE");
    EXPECT_FALSE(Upload({TUploadItem::Recycling}));
    EXPECT_EQ(state.Tables.Recy.Entry(5).Price, "5.55");
    EXPECT_FALSE(sim.Link.isActive());
}

TEST_F(SessionFixture, DepartmentConnectFailureInAMultiItemDownloadFailsTheSession) {
    NamePLU(1, "A", "1");
    state.Tables.Dept.SetCell(1, dcName, "D");
    state.Tables.Dept.SetCell(1, dcTax, "1");
    // The second handshake (the department's own connect) goes unanswered.
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("14:1", TSimFault::Silence, silence));
    bool armed = false;
    sessions->SetDownloadTransfer(TDownloadItem::PLU, [&](TTransferContext &c) {
        const TLinkResult r = DownloadPLU(c);
        for (TSimFault f : silence) sim.Register().AddFault(f);
        sim.Link.Timing.HandshakeReply = TSimFixture::SilentReply;
        armed = true;
        return r;
    });
    EXPECT_FALSE(Download({TDownloadItem::PLU, TDownloadItem::Department}, 1, 1));
    EXPECT_TRUE(armed);
    EXPECT_EQ(op.ErrorLines().value(0), "Connect...Error");
    EXPECT_FALSE(Frames().contains("12/1"));
    EXPECT_FALSE(sim.Link.isActive());
}

TEST_F(SessionFixture, ItemWithoutTransferEndsWithAnErrorLine) {
    // Sessions with no transfer registered at all.
    sessions = std::make_unique<TSessions>(state, sim.Link, op);
    EXPECT_FALSE(Download({TDownloadItem::Logo}));
    ASSERT_EQ(op.ErrorLines().size(), 1);
    EXPECT_TRUE(op.ErrorLines()[0].startsWith("Download:Head Logo"));
}

TEST_F(SessionFixture, CancelDuringAWaitEndsTheSessionQuietly) {
    for (int p = 1; p <= 10; ++p) NamePLU(p, QString("I%1").arg(p), QString::number(p));
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("13:4", TSimFault::Silence, silence));
    sim.Register().AddFault(silence[0]);
    op.CancelAtProgress(5);  // the operator presses Cancel while PLU 5 waits for its answer
    EXPECT_FALSE(Download({TDownloadItem::PLU}));
    EXPECT_TRUE(op.ErrorLines().isEmpty());
    EXPECT_FALSE(sim.Link.isActive());
    // The cancelled block was sent once, nothing after it.
    ASSERT_TRUE(sim.WaitUntilHeard());  // the register has read every frame sent
    const QStringList sent = ::Frames(sim.Register(), false).filter("13/");
    EXPECT_EQ(WithoutRepeats(sent), Blocks(13, 0, 4));
    EXPECT_EQ(sent.count("13/4"), 1);
}

TEST_F(SessionFixture, ReportUpload) {
    QString report = "old";
    // An empty first block: an empty report.
    ASSERT_TRUE(UploadReport(state, sim.Link, op, report));
    EXPECT_EQ(report, QString());
    EXPECT_EQ(Frames(), (kBracket + QStringList{"7/0", "14/2"}));

    // 564 full blocks are read whole, nothing beyond.
    QByteArray text;
    for (int i = 0; i < 564 * 256; ++i) text += char('A' + i % 26);
    SetSimReportText(sim.Register(), text, true);
    sim.Register().ClearLog();
    ASSERT_TRUE(UploadReport(state, sim.Link, op, report));
    EXPECT_EQ(report.size(), 564 * 256);
    EXPECT_EQ(cp1250::Encode(report), text);
    EXPECT_EQ(Frames().filter("7/").size(), 564);
}

// A Cancel stays a Cancel to the end of the session: pressed during the last
// disconnect (which always answers) it still fails the session, no further
// frames but the abandoning disconnects go out, and nothing is stored.
TEST_F(SessionFixture, CancelDuringTheClosingDisconnectFailsTheSession) {
    NamePLU(1, "A", "1");
    TIniFile(state.SettingsPath()).WriteInteger("Other", "Service", 3);
    struct Case {
        const char *what;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"download", [&] { return Download({TDownloadItem::PLU}, 1, 1).Ok(); }},
        {"upload", [&] { return Upload({TUploadItem::PLU}, 1, 1).Ok(); }},
        {"test", [&] { return sessions->Test().Ok(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        op = TRecordingOperator();
        sim.Register().ClearLog();
        // The register holds nothing at PLU 1: an upload would clear the row.
        state.Tables.PLU.SetCell(1, pcName, "A");
        op.CancelOnStatus("Disconnect");
        EXPECT_FALSE(c.run());
        EXPECT_FALSE(sim.Link.isActive());
        // The ordinary disconnect was not sent: only the four abandoning ones.
        ASSERT_TRUE(sim.WaitUntilHeard());
        const QStringList frames = ::Frames(sim.Register());
        const int first = int(frames.indexOf("14/2"));
        ASSERT_GE(first, 0) << frames.join(' ').toStdString();
        EXPECT_TRUE(IsFourAbandoningDisconnects(frames.mid(first)));
        EXPECT_EQ(state.Tables.PLU.Cell(1, pcName), "A");
        EXPECT_EQ(TIniFile(state.SettingsPath()).ReadInteger("Other", "Service", -1), 3);
        EXPECT_EQ(state.Model.AppliedModelNo, 0);
    }
}

// A Test that fails, or cannot keep the model it found, leaves the model that
// was applied before it, so the next transfer still checks the register's type.
TEST_F(SessionFixture, FailedTestKeepsTheModelCheck) {
    ASSERT_EQ(state.Model.AppliedModelNo, 0);
    sim.Register().SetTypeCode(11);
    sim.Register().SetSilent(true);
    sim.Link.Timing.HandshakeReply = TSimFixture::SilentReply;
    EXPECT_FALSE(sessions->Test());
    EXPECT_EQ(state.Model.AppliedModelNo, 0);

    ASSERT_TRUE(sim.WaitUntilHeard());  // it stays silent to its last frame
    sim.Register().SetSilent(false);
    sim.Link.Timing.HandshakeReply = TSimFixture::ShortTiming().HandshakeReply;
    ASSERT_TRUE(QDir().mkpath(state.SettingsPath()));  // SYSTEM.CFG cannot be written
    EXPECT_FALSE(sessions->Test());
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: The register's model could not be stored in " +
                                       state.SettingsPath()))
        << op.Boxes[0].toStdString();
    EXPECT_EQ(state.Model.AppliedModelNo, 0);
    EXPECT_EQ(state.Model.ModelNo, 0);

    // So a download to the register of model 1 is refused, not sent in model 0's layout.
    op = TRecordingOperator();
    NamePLU(1, "A", "1");
    EXPECT_FALSE(Download({TDownloadItem::PLU}, 1, 1));
    EXPECT_EQ(op.ErrorLines(), QStringList{"ECR Type is error."});
    EXPECT_TRUE(Frames().filter("13/").isEmpty());
}

// Counts from the register that cannot be right end the session with an error
// line; nothing is stored and nothing is read beyond the data.
TEST_F(SessionFixture, ImpossibleCountsFromTheRegisterEndTheSession) {
    NamePLU(1, "KEEP", "1");
    for (uint32_t sales : {0x0F0F0F10u, 0x7FFFFFFFu, 5001u}) {
        SCOPED_TRACE(sales);
        op = TRecordingOperator();
        sim.Register().ClearLog();
        sim.Register().SetSalesCount(sales);
        EXPECT_FALSE(Upload({TUploadItem::PLU}, 1, 1));
        EXPECT_EQ(op.ErrorLines(), QStringList{"Upload:PLU...Error!"});
        EXPECT_EQ(state.Tables.PLU.Cell(1, pcName), "KEEP");
        EXPECT_TRUE(Frames().filter("8/").isEmpty());
    }
    sim.Register().SetSalesCount(0);
    for (int decimals : {5, 20, 64}) {
        SCOPED_TRACE(decimals);
        op = TRecordingOperator();
        sim.Register().ClearLog();
        sim.Register().SetStatusByte(simstatus::PriceDecimals, uint8_t(decimals));
        EXPECT_FALSE(Download({TDownloadItem::PLU}, 1, 1));
        EXPECT_EQ(op.ErrorLines(),
                  QStringList{QString("The register reports %1 price decimals; no price can be "
                                      "moved with that many.")
                                  .arg(decimals)});
        EXPECT_TRUE(Frames().filter("13/").isEmpty());
    }
}

// A trace file that cannot be written: named for the session (the command
// line) it stops the session before anything is sent; named in the settings it
// is reported once and the sessions run without a trace.
TEST_F(SessionFixture, TraceFileThatCannotBeWrittenIsReported) {
    const QString missing = dir.Path("no-such-folder/link.trace");
    state.TraceFile = missing;
    EXPECT_FALSE(sessions->Test());
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: The trace file " + missing + " cannot be written: "))
        << op.Boxes[0].toStdString();
    EXPECT_TRUE(sim.Register().Log().isEmpty());
    EXPECT_FALSE(sim.Link.isActive());

    state.TraceFile.clear();
    ASSERT_TRUE(TIniFile(state.SettingsPath()).WriteString("Comm", "TraceFile", missing));
    op = TRecordingOperator();
    EXPECT_TRUE(sessions->Test());
    EXPECT_TRUE(sessions->Test());
    EXPECT_EQ(op.Boxes.size(), 1);
}

// A number the register cannot take is named before anything of its table is
// sent: never sent as 0, never cut to 32 bits.
TEST_F(SessionFixture, NumbersThatDoNotFitTheRegisterAreNamedBeforeSending) {
    struct Case {
        const char *price;
        int decimals;
    };
    for (const Case &c : {Case{"999999.99", 4}, Case{"1,2,3", 2}, Case{"12,500.5", 2}}) {
        SCOPED_TRACE(c.price);
        op = TRecordingOperator();
        sim.Register().ClearLog();
        sim.Register().SetStatusByte(simstatus::PriceDecimals, uint8_t(c.decimals));
        NamePLU(1, "A", "1", c.price);
        EXPECT_FALSE(Download({TDownloadItem::PLU}, 1, 1));
        ASSERT_EQ(op.Boxes.size(), 1);
        EXPECT_EQ(op.Boxes[0], QString("error: Unit price NR.1: \"%1\" is no number the register "
                                       "can take with %2 decimals; nothing was sent.")
                                   .arg(c.price)
                                   .arg(c.decimals));
        EXPECT_TRUE(Frames().filter("13/").isEmpty());
    }
    // The selection check before a download names the cell that fails the grid's check.
    NamePLU(1, "A", "1", "1.000.000");
    EXPECT_EQ(CheckDownloadSelection(state.Tables, state.Texts.MessageTexts, true, false, 1, 1,
                                     state.Model.PLUCount),
              "Unit price NR.1: Input data error!");
    NamePLU(1, "A", "1", "2,5");
    EXPECT_EQ(CheckDownloadSelection(state.Tables, state.Texts.MessageTexts, true, false, 1, 1,
                                     state.Model.PLUCount),
              QString());
    EXPECT_EQ(state.Tables.PLU.Cell(1, pcPrice), "2.50");
}

// The fault ports of the session paths: each ends in its line (or succeeds
// where the fault is survivable), with the port closed and in bounded time.
TEST_F(SessionFixture, FaultPortsEndEachInTheirLine) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        bool ok;
        QStringList errorLines;
        QList<int> refused;  // PLU rows marked refused
    };
    const auto faults = [&](const char *spec, TSimFault::Kind kind) {
        return [this, spec, kind] {
            QList<TSimFault> list;
            ASSERT_TRUE(TSimFault::ParseList(spec, kind, list));
            for (const TSimFault &f : list) sim.Register().AddFault(f);
        };
    };
    const Case cases[] = {
        {"silent register",
         [&] {
             sim.Register().SetSilent(true);
             sim.Link.Timing.HandshakeReply = TSimFixture::SilentReply;
         },
         false,
         {"Connect...Error"},
         {}},
        {"NAK storm", faults("13", TSimFault::Nak), true, {}, {1, 2, 3}},
        {"busy storm",
         faults("13", TSimFault::Busy),
         false,
         {"Update PLU:ECR report don't clear!"},
         {}},
        {"silence mid-table",
         faults("13:1", TSimFault::Silence),
         false,
         {"Download:PLU...Error!"},
         {}},
        {"cancel at connect", [&] { op.CancelOnStatus("Connect"); }, false, {}, {}},
        {"cancel at the item", [&] { op.CancelOnStatus("Download:"); }, false, {}, {}},
    };
    for (int p = 1; p <= 3; ++p) NamePLU(p, QString("F%1").arg(p), QString::number(p));
    sim.Link.RetryCount = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        op = TRecordingOperator();
        sim.Register().ClearFaults();
        sim.Register().SetSilent(false);
        sim.Link.Timing.HandshakeReply = TSimFixture::ShortTiming().HandshakeReply;
        for (int p = 1; p <= 3; ++p) state.Tables.PLU.SetRefused(p, false);
        c.arrange();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Download({TDownloadItem::PLU}, 1, 3).Ok(), c.ok);
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(op.ErrorLines(), c.errorLines);
        QList<int> refused;
        for (int p = 1; p <= 3; ++p)
            if (state.Tables.PLU.IsRefused(p)) refused << p;
        EXPECT_EQ(refused, c.refused);
        EXPECT_FALSE(sim.Link.isActive());
    }
}

// The fast sale buttons: the simple models send one block of nine-byte
// entries, the others two blocks of 64-byte entries; an upload reads them back.
TEST_F(SessionFixture, FastKeysTravelInTheirModelsLayout) {
    TFastKeyTables &keys = state.FastKeys;
    keys.FastKeys[0] = {0, "1234", 1};
    keys.FastKeys[7] = {7, "not a code", 0};
    ASSERT_TRUE(Download({TDownloadItem::FastSaleButton}));
    QByteArray nine(256, '\0');
    nine.replace(0, 9, Hex("000100000000001234"));
    nine[63] = 7;
    EXPECT_EQ(sim.Register().Block(98, 0), nine);
    EXPECT_EQ(dir.ReadFile("staging/dn_sing.hex"), nine);
    keys = TFastKeyTables();
    ASSERT_TRUE(Upload({TUploadItem::FastSaleButton}));
    EXPECT_EQ(keys.FastKeys[0], (TSign{0, "1234", 1}));
    EXPECT_EQ(keys.FastKeys[7], (TSign{7, "0", 0}));  // no code went as 0

    SetUpModel(1, 11);
    keys = TFastKeyTables();
    keys.FastKeysEJ[0] = {1, 2, {"11", "22", "", "44", "55"}, 1};
    keys.FastKeysEJ[5] = {6, 3, {"9", "", "", "", "", "", "", "5901234123457"}, 0};
    ASSERT_TRUE(Download({TDownloadItem::FastSaleButton}));
    const QByteArray b0 = sim.Register().Block(98, 0), b1 = sim.Register().Block(98, 1);
    EXPECT_EQ(b0.left(3 + 14).toHex(),
              "020101"
              "00000000000011"
              "00000000000022");
    EXPECT_EQ(b0.mid(3 + 14, 7).toHex(), "000000000000ff");  // an empty slot
    EXPECT_EQ(b0.mid(64, 3).toHex(), "000000");              // an empty key
    EXPECT_EQ(b0.mid(64 + 3, 7).toHex(), "000000000000ff");
    EXPECT_EQ(b1.mid(64, 3).toHex(), "030600");
    EXPECT_EQ(b1.mid(64 + 3 + 49, 7).toHex(), "05901234123457");
    const TFastKeyTables sent = keys;
    keys = TFastKeyTables();
    ASSERT_TRUE(Upload({TUploadItem::FastSaleButton}));
    // Every slot comes back, also those beyond the kind.
    EXPECT_EQ(keys.FastKeysEJ[0], sent.FastKeysEJ[0]);
    EXPECT_EQ(keys.FastKeysEJ[5], sent.FastKeysEJ[5]);
    EXPECT_EQ(dir.ReadFile("staging/upFastKey.hex"), b0 + b1);
}

// A noisy line and answers in pieces still deliver every record. The line's
// options are set before the simulator starts, as it requires.
TEST(SessionLine, NoiseAndAnswersInPiecesStillDeliverEveryRecord) {
    for (const bool noise : {true, false}) {
        SCOPED_TRACE(noise ? "noise before answers" : "answers in pieces");
        TSimFixture sim;
        if (noise)
            sim.Sim.Line.NoiseBytes = 7;
        else
            sim.Sim.Line.SplitChunks = true;
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        TProgramRig pc;
        pc.SelectModel(0);
        pc.MakeSessions(sim);
        for (int p = 1; p <= 3; ++p) {
            pc.state.Tables.PLU.SetCell(p, pcName, QString("F%1").arg(p));
            pc.state.Tables.PLU.SetCell(p, pcBarcode, QString::number(p));
            pc.state.Tables.PLU.SetCell(p, pcDept, "1");
        }
        EXPECT_TRUE(pc.sessions->Download({{TDownloadItem::PLU}, {1, 3}, {}}));
        EXPECT_TRUE(pc.op.ErrorLines().isEmpty());
        EXPECT_EQ(SimPLURecord(sim.Register(), 3).mid(7, 2), QByteArray("F3"));
        EXPECT_FALSE(sim.Link.isActive());
    }
}

// A session that does not run to its end says how it ended, in which item and
// how far that item got, so a front end can say where to go on from; none of
// it is read from the error line.
TEST_F(SessionFixture, ResultSaysWhereTheSessionStopped) {
    for (int p = 1; p <= 5; ++p) NamePLU(p, QString("R%1").arg(p), QString::number(p));
    state.Tables.Dept.SetCell(1, dcName, "D1");
    // The register falls silent once it has taken PLU `n`.
    const auto silentAfterPLU = [this](int n) {
        sim.Register().SetHandler(13, [n](TSimRegister &r, const TSimRequest &q) {
            const TSimReply reply = TSimRegister::StoreAndAck(r, q);
            if (q.BlockNo == n - 1) r.SetSilent(true);
            return reply;
        });
    };
    struct Case {
        const char *what;
        std::function<void()> arrange;
        TDownloadItems items;
        TSessionFailure failure;
        int item;  // -1: before any item
        int sent, lastAcknowledged, refused;
        QStringList done;
    };
    const Case cases[] = {
        {"silent from the start",
         [&] {
             sim.Register().SetSilent(true);
             sim.Link.Timing.HandshakeReply = TSimFixture::SilentReply;  // nothing will answer it
         },
         {TDownloadItem::PLU},
         TSessionFailure::NoAnswer,
         -1,
         0,
         0,
         0,
         {}},
        {"silent after PLU 3",
         [&] { silentAfterPLU(3); },
         {TDownloadItem::PLU},
         TSessionFailure::BrokeOff,
         int(TDownloadItem::PLU),
         3,
         3,
         0,
         {}},
        // It answered the PLU item: the department item's own connect is no
        // "never answered".
        {"silent at the department's connect",
         [&] {
             silentAfterPLU(5);
             // The department's connect goes unanswered 21 times; the opening
             // handshake is answered within milliseconds, and one that missed
             // this window would be found again by the speed search.
             sim.Link.Timing.HandshakeReply = 30;
         },
         {TDownloadItem::PLU, TDownloadItem::Department},
         TSessionFailure::BrokeOff,
         int(TDownloadItem::Department),
         0,
         0,
         0,
         {"Download:PLU"}},
        // PLU 2 is never answered: the Cancel comes while the link waits for it.
        {"cancelled at the second PLU",
         [&] {
             sim.Register().AddFault({TSimFault::Silence, 13, 1, 1, -1});
             op.CancelAtProgress(2);
         },
         {TDownloadItem::PLU},
         TSessionFailure::Cancelled,
         int(TDownloadItem::PLU),
         1,
         1,
         0,
         {}},
        {"a refused department",
         [&] {
             sim.Register().AddFault({TSimFault::Nak, 12, 1, 1, -1});
         },
         {TDownloadItem::Department},
         TSessionFailure::None,
         -1,
         0,
         0,
         0,
         {"Download:department"}},
    };
    QList<TSessionResult> results;
    sim.Link.RetryCount = 1;  // a block that goes unanswered is waited out twice only
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        op = TRecordingOperator();
        sim.Register().SetSilent(false);
        sim.Register().ClearFaults();
        sim.Register().SetHandler(13, TSimRegister::StoreAndAck);
        sim.Link.Timing.HandshakeReply = TSimFixture::ShortTiming().HandshakeReply;
        c.arrange();
        const TSessionResult r = Download(c.items, 1, 5);
        results << r;
        EXPECT_EQ(r.Failure, c.failure);
        EXPECT_EQ(r.Item, c.item);
        EXPECT_EQ(r.Progress.Sent, c.sent);
        EXPECT_EQ(r.Progress.LastAcknowledged, c.lastAcknowledged);
        EXPECT_EQ(r.DoneNames, c.done);
        EXPECT_EQ(r.Messages, op.ErrorLines());
        EXPECT_FALSE(sim.Link.isActive());
    }
    // The refused department is counted, and the line for the status bar
    // says what happened and how far it got.
    EXPECT_EQ(results[4].Sent, 1);
    EXPECT_EQ(results[4].Refused, 1);
    EXPECT_EQ(results[2].Sent, 5);
    EXPECT_EQ(DescribeFailure(results[2], state.Texts.MessageTexts),
              "The register stopped answering during Download:department; finished before it: "
              "Download:PLU");
}

// One session at a time on a line: while another holds the line's lock (here
// a lock of its own on the same file, as another program's would be), a
// session fails before a byte goes and names the register; a command that
// holds the line for its sessions lets them through; the lock goes with the
// port, so the next session gets it.
TEST_F(SessionFixture, ASessionToALineAnotherHoldsFailsAtOnceAndNamesIt) {
    state.RegisterName = "Till1";
    {
        TFileLock other;
        ASSERT_TRUE(other.Lock(LineLockPath(state), TFileLock::TWait::No));
        other.LeaveProcessId();
        const TSessionResult r = sessions->Test();
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(op.Boxes.value(0), "error: Register Till1 is busy with another session (pid " +
                                         QString::number(QCoreApplication::applicationPid()) +
                                         "); nothing was done.");
        EXPECT_TRUE(Frames().isEmpty());
    }
    op.Boxes.clear();
    {
        TLineHold command;
        ASSERT_TRUE(command.Take(state));
        EXPECT_TRUE(sessions->Test().Ok()) << op.Boxes.join('\n').toStdString();
        // A second program meanwhile finds the line busy.
        TFileLock other;
        EXPECT_FALSE(other.Lock(LineLockPath(state), TFileLock::TWait::No));
        EXPECT_TRUE(other.Busy());
    }
    EXPECT_TRUE(sessions->Test().Ok()) << op.Boxes.join('\n').toStdString();
    TFileLock after;
    EXPECT_TRUE(after.Lock(LineLockPath(state), TFileLock::TWait::No));
}
