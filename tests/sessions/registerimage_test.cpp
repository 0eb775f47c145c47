// Backups as the register's own bytes: a download with a backup changes the
// register, and the restore gives every record back byte for byte; a backup
// folder that was touched afterwards sends nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include "items/itemtables.h"
#include "model/model.h"
#include "session/imagetransfers.h"
#include "session/registercopy.h"
#include "sessionfixture.h"
#include "settings/inifile.h"
#include "settings/paramimage.h"
#include "sim/simparams.h"
#include "sim/simtables.h"

namespace {

// Bytes that no conversion through cells could keep: a fixed pseudo-random
// sequence, so that every byte of every record is one the PC never makes.
struct TOddBytes {
    uint32_t Seed;
    QByteArray Next(int n) {
        QByteArray b(n, '\0');
        for (char &c : b) {
            Seed = Seed * 1103515245u + 12345u;
            c = char(Seed >> 16);
        }
        return b;
    }
};

constexpr int kFastKeyWrite = 98;

// What the register held before: every record of every item.
struct TRegisterBytes {
    QList<QByteArray> PLU;   // PLUs 1..12
    QList<QByteArray> Dept;  // departments 1..8
    QByteArray Recycling, Parameters, FastKeys;

    static TRegisterBytes Of(const TSimRegister &r, int keyBlocks) {
        TRegisterBytes b;
        for (int p = 1; p <= 12; ++p) b.PLU << SimPLURecord(r, p);
        for (int n = 1; n <= 8; ++n) b.Dept << SimDeptRecord(r, n);
        b.Recycling = SimRecyclingArea(r);
        b.Parameters = SimParamImage(r);
        for (int i = 0; i < keyBlocks; ++i) b.FastKeys += r.Block(kFastKeyWrite, i);
        return b;
    }
};

struct ImageCase {
    int Model, TypeCode, Decimals;
};

struct RegisterImageTest : SessionTest, ::testing::WithParamInterface<ImageCase> {
    int KeyBlocks() const {
        return ModelRow(GetParam().Model).FastKeys == TFastKeyLayout::Nine ? 1 : 2;
    }

    // A register whose every item holds bytes the PC would never send.
    void FillRegister() {
        TSimRegister &r = sim.Register();
        r.SetStatusByte(simstatus::PriceDecimals, uint8_t(GetParam().Decimals));
        TOddBytes odd{uint32_t(GetParam().Model * 7 + GetParam().Decimals)};
        const int W = ModelRow(GetParam().Model).NameWidth, R = 40 + W;
        for (int p = 1; p <= 12; ++p) {
            QByteArray record = odd.Next(R);
            record[0] = char(p % 9);                               // not the empty mark
            if (p == 3) record.replace(7, W, QByteArray(W, 'N'));  // a name of full width
            if (p == 5) record = QByteArray(R, char(0xFF));        // no item
            if (p == 6) record.replace(7 + W, 4, QByteArray(4, char(0xFF)));  // price -1
            SetSimPLURecord(r, p, record);
        }
        const int D = ModelRow(GetParam().Model).WideRecords ? 64 : 32;
        for (int n = 1; n <= 8; ++n) {
            QByteArray record = odd.Next(D);
            if (n == 3) record = QByteArray(D, char(0xFF));  // empty, as a register has it
            if (n == 4) record = QByteArray(D, '\0');        // empty, as some registers have it
            SetSimDeptRecord(r, n, record);
        }
        SetSimRecyclingArea(r, odd.Next(7 * 256));
        const int L = ModelRow(GetParam().Model).HeaderWidth;
        QByteArray params = odd.Next(ParamImageSize);
        TParamImage image(L, params);
        image.SetU16(image.Layout.ClerkPWD(1), 1234);
        image.SetU16(image.Layout.ClerkPWD(2), 65535);
        image.SetU16(image.Layout.Vat(3), TaxFreeMark);  // two tax-free rates
        image.SetU16(image.Layout.Vat(5), TaxFreeMark);
        SetSimParamImage(r, image.Bytes());
        for (int i = 0; i < KeyBlocks(); ++i) {
            QByteArray keys = odd.Next(256);
            keys[0] = char(0xFF);  // an empty mark
            keys.replace(9, 7, QByteArray(7, char(0xFF)));
            r.SetBlock(kFastKeyWrite, i, keys);
        }
    }

    // The operator's tables: PLUs 1..6 (row 2 empty, so it clears PLU 2),
    // departments 1, 3 and 5, package prices, fast keys.
    void FillTables() {
        TItemTable &plu = state.Tables.PLU;
        for (int p : {1, 3, 4, 5, 6}) {
            plu.SetCell(p, pcName, QString("ITEM %1").arg(p));
            plu.SetCell(p, pcBarcode, QString::number(100 + p));
            plu.SetCell(p, pcPrice, "1.25");
            plu.SetCell(p, pcDept, "1");
        }
        for (int n : {1, 3, 5}) {
            state.Tables.Dept.SetCell(n, dcName, QString("DEPT %1").arg(n));
            state.Tables.Dept.SetCell(n, dcTax, "1");
            state.Tables.Dept.SetCell(n, dcPrice, "2.00");
        }
        state.Tables.Recy.Entry(1).Price = "0.50";
        state.Tables.Recy.Given = true;
        state.FastKeys.FastKeys[0].Barcode = "5";
        state.FastKeys.FastKeysEJ[0].Barcode[0] = "5";
    }

    void SetUp() override {
        SetUpModel(GetParam().Model, GetParam().TypeCode);
        Start();
        if (!HasFatalFailure()) MakeSessions(sim);
        FillRegister();
        FillTables();
    }

    TDownloadRequest Request() const {
        return {{TDownloadItem::PLU, TDownloadItem::Department, TDownloadItem::Recycling,
                 TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
                 TDownloadItem::FastSaleButton},
                {1, 6},
                {}};
    }

    // The blocks the register was sent, by command.
    QMap<int, QSet<int>> Writes() {
        EXPECT_TRUE(sim.WaitUntilHeard());
        QMap<int, QSet<int>> writes;
        for (const TSimLogEntry &e : sim.Register().Log())
            if (QList<int>{13, 12, 4, 1, 98}.contains(e.Command))
                writes[e.Command].insert(e.BlockNo);
        return writes;
    }

    TBackup TakeBackup() {
        const TBackup b = BackupRegister(state, sim.Link, op, Request(), dir.Path("backups"));
        EXPECT_TRUE(b.Ok()) << b.Error.toStdString();
        EXPECT_TRUE(sim.WaitUntilHeard());
        return b;
    }
};

// Both record widths, two and three price decimals.
INSTANTIATE_TEST_SUITE_P(Layouts, RegisterImageTest,
                         ::testing::Values(ImageCase{0, 10, 2}, ImageCase{0, 10, 3},
                                           ImageCase{1, 11, 2}, ImageCase{1, 11, 3}));

TEST_P(RegisterImageTest, RestoreGivesBackEveryByteOfWhatTheDownloadOverwrote) {
    const TRegisterBytes before = TRegisterBytes::Of(sim.Register(), KeyBlocks());
    const TBackup backup = TakeBackup();
    ASSERT_TRUE(backup.Ok());
    EXPECT_EQ(backup.Image.PLU.keys(), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(backup.Image.Departments.keys(), (QList<int>{1, 3, 5}));
    EXPECT_EQ(backup.Image.PriceDecimals, GetParam().Decimals);
    const QString about = QString::fromUtf8(
        dir.ReadFile(QDir(dir.Path("")).relativeFilePath(backup.Dir + backupfiles::About)));
    EXPECT_TRUE(about.contains("Register: " + sim.Device())) << about.toStdString();
    EXPECT_TRUE(about.contains(QString("Model: %1 ").arg(GetParam().Model)));
    EXPECT_TRUE(about.contains("ECR No.: " + QString::number(backup.EcrNo)));

    sim.Register().ClearLog();
    ASSERT_TRUE(sessions->Download(Request()));
    const TRegisterBytes after = TRegisterBytes::Of(sim.Register(), KeyBlocks());
    for (int p : {1, 2, 3, 4, 6}) EXPECT_NE(after.PLU[p - 1], before.PLU[p - 1]) << p;
    for (int n : {1, 3, 5}) EXPECT_NE(after.Dept[n - 1], before.Dept[n - 1]) << n;
    EXPECT_NE(after.Recycling, before.Recycling);
    EXPECT_NE(after.Parameters, before.Parameters);
    EXPECT_NE(after.FastKeys, before.FastKeys);

    const TBackup read = ReadBackup(backup.Dir);
    ASSERT_TRUE(read.Ok()) << read.Error.toStdString();
    sim.Register().ClearLog();
    const TRestoreResult restored = RestoreBackup(state, sim.Link, op, read);
    ASSERT_TRUE(restored.Ok()) << op.ErrorLines().join('\n').toStdString();
    EXPECT_EQ(TRegisterBytes::Of(sim.Register(), KeyBlocks()).PLU, before.PLU);
    EXPECT_EQ(TRegisterBytes::Of(sim.Register(), KeyBlocks()).Dept, before.Dept);
    EXPECT_EQ(SimRecyclingArea(sim.Register()), before.Recycling);
    EXPECT_EQ(SimParamImage(sim.Register()), before.Parameters);
    EXPECT_EQ(TRegisterBytes::Of(sim.Register(), KeyBlocks()).FastKeys, before.FastKeys);
    // Only the records the download wrote: PLUs 1..6, departments 1, 3 and 5.
    const QMap<int, QSet<int>> writes = Writes();
    EXPECT_EQ(writes.value(13), (QSet<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(writes.value(12), (QSet<int>{1, 3, 5}));
    EXPECT_EQ(writes.value(4).size(), 7);
    EXPECT_EQ(writes.value(1).size(), ParamBlockCount);
    EXPECT_EQ(writes.value(98).size(), KeyBlocks());
}

// Every file of a backup folder, removed, cut short or changed (the manifest,
// an image file, the description's range), stops the restore before anything
// is sent; the folder as written restores.
// The checks before a restore, for both record widths.
struct RegisterImageChecks : RegisterImageTest {};
INSTANTIATE_TEST_SUITE_P(Layouts, RegisterImageChecks,
                         ::testing::Values(ImageCase{0, 10, 2}, ImageCase{1, 11, 2}));

TEST_P(RegisterImageChecks, ATouchedBackupSendsNothing) {
    const TBackup backup = TakeBackup();
    ASSERT_TRUE(backup.Ok());
    const QStringList files = QDir(backup.Dir).entryList(QDir::Files, QDir::Name);
    for (const QString &f : {imagefiles::Manifest, imagefiles::PLU, imagefiles::Departments,
                             imagefiles::Recycling, imagefiles::Parameters, imagefiles::FastKeys,
                             backupfiles::About, backupfiles::ItemSet, backupfiles::Settings})
        EXPECT_TRUE(files.contains(f)) << f.toStdString();

    struct Change {
        const char *What;
        std::function<void(QByteArray &)> Apply;  // a null one removes the file
    };
    const QList<Change> changes{
        {"removed", nullptr},
        {"cut short", [](QByteArray &b) { b.chop(1); }},
        {"one byte changed", [](QByteArray &b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 1); }},
    };
    int n = 0;
    const auto copyOf = [&] {
        const QString to = dir.Path(QString("touched%1/").arg(++n));
        EXPECT_TRUE(QDir().mkpath(to));
        for (const QString &f : files) EXPECT_TRUE(QFile::copy(backup.Dir + f, to + f));
        return to;
    };
    const auto sendsNothing = [&](const QString &folder, const std::string &what) {
        SCOPED_TRACE(what);
        sim.Register().ClearLog();
        op = TRecordingOperator();
        const TRestoreResult r = RestoreBackup(state, sim.Link, op, ReadBackup(folder));
        EXPECT_FALSE(r.Ok());
        EXPECT_FALSE(r.Refusal.isEmpty());
        EXPECT_TRUE(Writes().isEmpty());
    };
    for (const QString &f : files) {
        for (const Change &c : changes) {
            const QString folder = copyOf();
            QFile file(folder + f);
            if (!c.Apply) {
                ASSERT_TRUE(file.remove());
            } else {
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                QByteArray bytes = file.readAll();
                c.Apply(bytes);
                ASSERT_TRUE(file.resize(0));
                ASSERT_TRUE(file.seek(0));
                ASSERT_EQ(file.write(bytes), bytes.size());
                file.close();
            }
            sendsNothing(folder, (f + ": " + c.What).toStdString());
        }
    }
    // The ranges edited by hand, in the manifest and in the description.
    for (const auto &[f, from, to] :
         {std::tuple{imagefiles::Manifest, QByteArray("PLU records: 1-6"),
                     QByteArray("PLU records: 1-9")},
          std::tuple{backupfiles::About, QByteArray("PLU range: 1-6"),
                     QByteArray("PLU range: 1-9")}}) {
        const QString folder = copyOf();
        QFile file(folder + f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        ASSERT_TRUE(bytes.contains(from)) << bytes.toStdString();
        bytes.replace(from, to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        sendsNothing(folder, (f + ": range edited").toStdString());
    }
    sim.Register().ClearLog();
    EXPECT_TRUE(RestoreBackup(state, sim.Link, op, ReadBackup(copyOf())).Ok());
}

// A file of an image that was loaded once and then written in place, with its
// size and modification time put back as they were, still fails the next load:
// the program remembers what it has hashed, never a file it has not read since.
TEST_P(RegisterImageChecks, AFileChangedInPlaceAfterALoadFailsTheNextLoad) {
    const TBackup backup = TakeBackup();
    ASSERT_TRUE(backup.Ok());
    TRegisterImage image;
    QString error;
    ASSERT_TRUE(LoadRegisterImage(backup.Dir, image, error, state.Texts.MessageTexts))
        << error.toStdString();
    ASSERT_TRUE(LoadRegisterImage(backup.Dir, image, error, state.Texts.MessageTexts));
    const QByteArray path = QFile::encodeName(backup.Dir + imagefiles::PLU);
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    QFile file(backup.Dir + imagefiles::PLU);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[3] = char(bytes[3] ^ 0x20);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    EXPECT_FALSE(LoadRegisterImage(backup.Dir, image, error, state.Texts.MessageTexts));
    EXPECT_TRUE(error.contains(imagefiles::PLU)) << error.toStdString();
}

// A register of other price decimals (or another model) gets nothing of a
// backup, and the line says why.
TEST_P(RegisterImageChecks, ARegisterUnlikeTheBackupsGetsNothing) {
    const TBackup backup = TakeBackup();
    ASSERT_TRUE(backup.Ok());
    const int otherType = GetParam().Model == 0 ? 11 : 10;
    struct Other {
        const char *What;
        int Decimals, TypeCode;
    };
    for (const Other &o :
         {Other{"decimals", 3, GetParam().TypeCode}, Other{"model", 2, otherType}}) {
        SCOPED_TRACE(o.What);
        sim.Register().SetStatusByte(simstatus::PriceDecimals, uint8_t(o.Decimals));
        sim.Register().SetTypeCode(o.TypeCode);
        sim.Register().ClearLog();
        op = TRecordingOperator();
        const TRestoreResult r = RestoreBackup(state, sim.Link, op, ReadBackup(backup.Dir));
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(r.Refusal.startsWith("The backup in " + backup.Dir)) << r.Refusal.toStdString();
        EXPECT_TRUE(op.ErrorLines().contains(r.Refusal));
        EXPECT_TRUE(Writes().isEmpty());
    }
}

// Backups that meet in one second take folders of their own; a backup that
// fails removes only what it made, never a folder another run made.
TEST_F(SessionTest, BackupsInOneSecondKeepTheirOwnFoldersAndAFailureTouchesNoOther) {
    TItemTable &plu = state.Tables.PLU;
    plu.SetCell(1, pcName, "A");
    plu.SetCell(1, pcBarcode, "1");
    const TDownloadRequest request{{TDownloadItem::PLU}, {1, 2}, {}};
    const QString root = dir.Path("backups/");
    // Another run's folders under the names of the next minute.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 60; ++s) {
        const QString other = root + now.addSecs(s).toString("yyyy-MM-ddTHH-mm-ss");
        ASSERT_TRUE(QDir().mkpath(other));
        QFile f(other + "/backup.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another run's");
    }
    const TBackup first = BackupRegister(state, sim.Link, op, request, root);
    const TBackup second = BackupRegister(state, sim.Link, op, request, root);
    ASSERT_TRUE(first.Ok()) << first.Error.toStdString();
    ASSERT_TRUE(second.Ok()) << second.Error.toStdString();
    EXPECT_NE(first.Dir, second.Dir);
    EXPECT_TRUE(first.Dir.endsWith("-2/")) << first.Dir.toStdString();
    EXPECT_TRUE(ReadBackup(first.Dir).Ok());
    EXPECT_TRUE(ReadBackup(second.Dir).Ok());

    // A register that stops answering: the backup fails and leaves every
    // other folder as it was.
    sim.Register().SetSilent(true);
    sim.Link.Timing.HandshakeReply = TSimFixture::SilentReply;
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const TBackup failed = BackupRegister(state, sim.Link, op, request, root);
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
    for (const QString &f : folders)
        EXPECT_FALSE(QDir(root + f).entryList(QDir::Files).isEmpty()) << f.toStdString();
    EXPECT_TRUE(ReadBackup(first.Dir).Ok());
}

}  // namespace
