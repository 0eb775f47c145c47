// Load SD Data: the readers of a register's SD-card files, the import of a
// folder, and the whole road from the simulated register's tables through its
// SD-card folder to the item files, compared with an upload of the same
// register.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fastkeys/sdfastkeys.h"
#include "items/itemfiles.h"
#include "items/itemtables.h"
#include "recordingoperator.h"
#include "session/registry.h"
#include "session/sdcard.h"
#include "session/sessions.h"
#include "settings/inifile.h"
#include "settings/paramimage.h"
#include "sim/simfixture.h"
#include "sim/simsdcard.h"
#include "tempprogramdir.h"
#include "text/byteview.h"

namespace {

// Bytes with numbers set at offsets: {offset, value, width} little-endian.
struct TPut {
    int At;
    int64_t Value;
    int Width = 1;
};
QByteArray Bytes(int size, std::initializer_list<TPut> puts) {
    QByteArray b(size, '\0');
    TByteView v(b);
    for (const TPut &p : puts) v.SetULe(p.At, p.Width, uint64_t(p.Value));
    return b;
}

// Model 1 (the journal model that writes SD cards) and a folder "sd".
struct SDFixture : ::testing::Test {
    TTempProgramDir dir;
    TProgramState &state = dir.State;
    TRecordingOperator op;
    QString folder;

    void SetUp() override {
        state.Model.SelectModel(1);
        state.ApplyModel();
        folder = dir.Path("sd");
        QDir().mkpath(folder);
    }
    void Put(const QString &name, const QByteArray &bytes) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList PLURow(int p) const {
        const TItemTable &t = state.Tables.PLU;
        return {t.Cell(p, pcBarcode), t.Cell(p, pcName),    t.Cell(p, pcPrice),  t.Cell(p, pcDept),
                t.Cell(p, pcStock),   t.Cell(p, pcRecycle), t.Cell(p, pcAlcohol)};
    }
    QStringList DeptRow(int n) const {
        const TItemTable &t = state.Tables.Dept;
        return {t.Cell(n, dcName), t.Cell(n, dcTax), t.Cell(n, dcPrice)};
    }
};

}  // namespace

TEST(SDFileKinds, EveryWordOfTheUpperCasedNameInReaderOrder) {
    EXPECT_EQ(SDFileKinds("PLUDEP.hex"), (QStringList{"DEP", "PLU"}));
    EXPECT_EQ(SDFileKinds("systemset.HEX"), (QStringList{"SYSTEMSET"}));
    EXPECT_EQ(SDFileKinds("FastKey_recycle.hex"), (QStringList{"RECYCLE", "FASTKEY"}));
    EXPECT_EQ(SDFileKinds("notes.hex"), QStringList());
}

TEST_F(SDFixture, AFileNamedPLUDEPIsReadAsDepartmentsAndThenAsPLUs) {
    // One 80-byte record that is department 1 and PLU 1 at once.
    Put("pludep.HEX", Bytes(80, {{0, 'A'},
                                 {1, 'B'},
                                 {7, 'X'},
                                 {40, 2},
                                 {41, 1250, 4},
                                 {47, 199, 4},
                                 {51, 1},
                                 {52, 2500, 4},
                                 {56, 7},
                                 {72, 1}}));
    state.Tables.Modified = true;
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_TRUE(op.Boxes.isEmpty()) << op.Boxes.join("\n").toStdString();
    EXPECT_EQ(DeptRow(1), (QStringList{"AB", "3", "12.50"}));
    EXPECT_EQ(PLURow(1), (QStringList{"41420000000000", "X", "1.99", "2", "2.500", "7", "1"}));
    EXPECT_TRUE(state.Tables.Modified);  // the modified mark is not the import's
    EXPECT_EQ(SDFolderSetting(state), folder);
}

TEST_F(SDFixture, ShortPLUFileGivesZeroRecordsAndAnEmptyMarkLeavesTheRow) {
    // Record 1 named, record 2 empty (0xFF), and the file ends there.
    QByteArray file = Bytes(80, {{6, 0x42}, {7, 'M'}, {47, -250, 4}, {51, 3}});
    file += QByteArray(80, char(0xFF));
    Put("PLU.hex", file);
    state.Tables.PLU.SetCell(2, pcName, "KEPT?");
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_EQ(PLURow(1), (QStringList{"42", "M", "-2.50", "4", "0.000", "0", "0"}));
    // Row 2 stays as the reset left it: the defaults.
    EXPECT_EQ(PLURow(2), (QStringList{"", "", "0.00", "", "0.000", "0", "0"}));
    for (int p : {3, 7000})
        EXPECT_EQ(PLURow(p), (QStringList{"0", "", "0.00", "1", "0.000", "0", "0"})) << p;
}

TEST_F(SDFixture, DepartmentsWithoutANameStayEmpty) {
    QByteArray file;
    for (int n = 1; n <= 8; ++n) {
        const int first = n == 4 ? 0 : n == 5 ? 0xFF : 'A' + n;
        file += Bytes(64, {{0, first}, {1, 'x'}, {40, n - 1}, {41, 100 * n, 4}});
    }
    Put("DEP.hex", file);
    state.Tables.Dept.SetCell(4, dcName, "OLD");
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_EQ(DeptRow(3), (QStringList{"Dx", "3", "3.00"}));
    EXPECT_EQ(DeptRow(4), (QStringList{"", "", "0.00"}));  // no "GRUPA 4", no "OLD"
    EXPECT_EQ(DeptRow(5), (QStringList{"", "", "0.00"}));
    EXPECT_EQ(DeptRow(8), (QStringList{"Ix", "8", "8.00"}));
}

TEST_F(SDFixture, RecyclingPricesInHundredthsWithAllOnesAsZero) {
    Put("RECYCLE.hex", Bytes(48, {{7, 0xFFFFFFFF, 4}, {16 + 7, 0xFFFFFF9C, 4}, {32 + 7, 250, 4}}));
    state.Tables.Recy.Entry(100) = {"7", "9.99"};
    ASSERT_TRUE(LoadSDData(state, folder, op));
    const TRecyTable &recy = state.Tables.Recy;
    EXPECT_EQ(recy.Entry(1), (TRecy{"1", "0.00"}));
    EXPECT_EQ(recy.Entry(2), (TRecy{"2", "-1.00"}));
    EXPECT_EQ(recy.Entry(3), (TRecy{"3", "2.50"}));
    EXPECT_EQ(recy.Entry(100), (TRecy{"100", "0.00"}));  // beyond the file: zeros
}

TEST_F(SDFixture, FastKeysReadEveryEntryAndTheSlotsTheirKindReaches) {
    QByteArray file = Bytes(64, {{0, 1}, {1, 5}, {2, 0xFF}, {3 + 6, 0x42}, {10 + 6, 0x99}});
    // Entry 1: kind 255 reads all eight slots; slot 0 empty by 0xFF, slot 1
    // by the block transfers' empty mark, slot 7 a code.
    file +=
        Bytes(64, {{0, 0xFF}, {1, 2}, {2, 3}, {3, 0xFF}, {10 + 6, 0xFF}, {52, 0x01}, {58, 0x23}});
    Put("FASTKEY.hex", file);
    auto &keys = state.FastKeys.FastKeysEJ;
    keys[0].Barcode[1] = "beyond kind 1";
    keys[1].Barcode[3] = "read over";
    keys[7].KeyType = 2;
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_EQ(keys[0].KeyType, 1);
    EXPECT_EQ(keys[0].DepNo, 5);
    EXPECT_EQ(keys[0].Sign, 0);
    EXPECT_EQ(keys[0].Barcode[0], "42");
    EXPECT_EQ(keys[0].Barcode[1], "beyond kind 1");
    EXPECT_EQ(keys[1].KeyType, 255);
    EXPECT_EQ(keys[1].Sign, 3);
    EXPECT_EQ(keys[1].Barcode[0], "");
    EXPECT_EQ(keys[1].Barcode[1], "");
    EXPECT_EQ(keys[1].Barcode[3], "");
    EXPECT_EQ(keys[1].Barcode[7], "1000000000023");
    // Entries beyond the file: kind 0, no slots read.
    EXPECT_EQ(keys[7].KeyType, 0);
}

TEST_F(SDFixture, ParameterFileUpTo3072BytesIsStoredZeroPaddedALongerOneIsNot) {
    const QByteArray settings = "[Default]\r\nKeeper Firmname=BEFORE\r\n";
    const TParamLayout at(48);
    // 1000 bytes: the image's bytes 1000 .. 3071 are zero.
    dir.WriteSettings(settings);
    Put("SYSTEMSET.hex", QByteArray(1000, 'A'));
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_TRUE(op.Boxes.isEmpty());
    TIniFile ini(state.SettingsPath());
    ASSERT_LT(at.LcdDark(), 1000);
    ASSERT_GE(at.KeeperFirmname(), 1000);
    EXPECT_EQ(ini.ReadInteger("Default", "Lcd Dark", -1), 'A');
    EXPECT_EQ(ini.ReadString("Default", "Keeper Firmname", "?"), "");
    // Exactly what a parameter upload of that image stores.
    TTempProgramDir other;
    other.WriteSettings(settings);
    ASSERT_TRUE(StoreParameterImage(TParamImage(48, QByteArray(1000, 'A') + QByteArray(2072, '\0')),
                                    other.State.SettingsPath()));
    EXPECT_EQ(dir.Settings(), other.Settings() + "[Other]\r\nDirStr=" + folder.toUtf8() + "\r\n");

    // 3073 bytes: the operator is told, the settings stay, the other files are read.
    dir.WriteSettings(settings);
    QFile::remove(QDir(folder).filePath("SYSTEMSET.hex"));
    const QString path = QDir(folder).filePath("systemset.hex");
    Put("systemset.hex", QByteArray(3073, 'B'));
    Put("DEP.hex", Bytes(64, {{0, 'Q'}}));
    op = TRecordingOperator();
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_EQ(op.Boxes, QStringList{"error: " + path +
                                    " holds 3073 bytes, more than the 3072 bytes of the register's "
                                    "parameters; the settings were left as they were."});
    EXPECT_TRUE(dir.Settings().startsWith(settings));
    EXPECT_EQ(TIniFile(state.SettingsPath()).ReadSection("Default"),
              QStringList{"Keeper Firmname"});
    EXPECT_EQ(DeptRow(1).value(0), "Q");
}

TEST_F(SDFixture, AFileThatCannotBeReadIsNamedAndTheFilesBeforeItKeepTheirEffect) {
    Put("1DEP.hex", Bytes(64, {{0, 'F'}}));
    // A file whose every read fails (as root too): the test process's memory
    // at address 0.
    const QString bad = QDir(folder).filePath("2PLU.hex");
    ASSERT_TRUE(QFile::link("/proc/self/mem", bad));
    Put("3RECYCLE.hex", Bytes(16, {{7, 500, 4}}));
    ASSERT_FALSE(LoadSDData(state, folder, op));
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: " + bad + " cannot be read: "))
        << op.Boxes[0].toStdString();
    EXPECT_EQ(DeptRow(1).value(0), "F");
    EXPECT_EQ(state.Tables.Recy.Entry(1).Price, "0.00");  // after the failure: not read
    EXPECT_EQ(SDFolderSetting(state), "");                // not taken as the last folder
}

TEST_F(SDFixture, AFolderWithoutHexFilesResetsBothTablesOnly) {
    Put("PLU.txt", Bytes(80, {{7, 'Z'}}));
    state.Tables.PLU.SetCell(1, pcName, "MILK");
    state.Tables.Dept.SetCell(1, dcName, "FOOD");
    state.Tables.Recy.Entry(1).Price = "1.50";
    state.FastKeys.FastKeysEJ[0].DepNo = 9;
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_EQ(state.Tables.PLU.Name(1), "");
    EXPECT_EQ(state.Tables.Dept.Name(1), "");
    EXPECT_EQ(state.Tables.Recy.Entry(1).Price, "1.50");
    EXPECT_EQ(state.FastKeys.FastKeysEJ[0].DepNo, 9);
    EXPECT_EQ(dir.Settings(), "[Other]\r\nDirStr=" + folder.toUtf8() + "\r\n");
}

namespace {

// One program state with its sessions against the shared simulated register.
struct TProgram {
    TTempProgramDir dir;
    TRecordingOperator op;
    std::unique_ptr<TSessions> sessions;
    TProgram(TSimFixture &sim) {
        dir.State.Model.SelectModel(1);
        dir.State.ApplyModel();
        dir.State.PortDevice = sim.Device();
        sessions = std::make_unique<TSessions>(dir.State, sim.Link, op);
        RegisterItemTransfers(*sessions);
    }
};

}  // namespace

TEST(SDCardEndToEnd, ImportOfTheRegistersCardEqualsAnUploadOfTheRegister) {
    TSimFixture sim;
    sim.Register().SetTypeCode(11);
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();

    // The register's tables, put there by a download.
    TProgram shop(sim);
    TItemTables &t = shop.dir.State.Tables;
    for (int p = 1; p <= 20; p += 3) {
        t.PLU.SetCell(p, pcBarcode, QString::number(5900000000000LL + p));
        t.PLU.SetCell(p, pcName, QString("ITEM %1 ŽÁK").arg(p));
        t.PLU.SetCell(p, pcPrice, QString("%1.%2").arg(p).arg(p % 100, 2, 10, QChar('0')));
        t.PLU.SetCell(p, pcDept, QString::number(p % 8 + 1));
        t.PLU.SetCell(p, pcStock, p == 4 ? "-1.250" : "12.5");
        t.PLU.SetCell(p, pcRecycle, QString::number(p % 3));
        t.PLU.SetCell(p, pcAlcohol, p == 7 ? "1" : "0");
    }
    for (int n = 1; n <= 8; ++n) {
        t.Dept.SetCell(n, dcName, QString("DEPT %1").arg(n));
        t.Dept.SetCell(n, dcTax, QString::number(n % 4 + 1));
        t.Dept.SetCell(n, dcPrice, n == 2 ? "-3.00" : QString("%1.25").arg(n));
    }
    t.Recy.Entry(1).Price = "0.50";
    t.Recy.Entry(2).Price = "-1.00";
    t.Recy.Entry(100).Price = "12.34";
    auto &keys = shop.dir.State.FastKeys.FastKeysEJ;
    keys[0] = {1, 3, {"5900000000001", "", "42"}, 1};  // a set: all eight slots
    keys[5] = {2, 0, {}, 0};
    const TDownloadRequest request{{TDownloadItem::PLU, TDownloadItem::Department,
                                    TDownloadItem::Recycling, TDownloadItem::FastSaleButton},
                                   {1, 30},
                                   {}};
    ASSERT_TRUE(shop.sessions->Download(request)) << shop.op.ErrorLines().join("\n").toStdString();

    // An upload of the same register.
    TProgram upload(sim);
    TProgramState &u = upload.dir.State;
    ASSERT_TRUE(
        upload.sessions->Upload({{TUploadItem::PLU, TUploadItem::Department, TUploadItem::Recycling,
                                  TUploadItem::Parameter, TUploadItem::FastSaleButton},
                                 {1, 30}}));
    ASSERT_TRUE(WriteItemFiles(u.Tables, upload.dir.Path("up.PLU"), upload.op));

    // Its SD card, imported.
    TProgram card(sim);
    const QString folder = card.dir.Path("card");
    QString error;
    ASSERT_TRUE(WriteSimSDCard(sim.Register(), folder, &error)) << error.toStdString();
    ASSERT_TRUE(LoadSDData(card.dir.State, folder, card.op));
    EXPECT_TRUE(card.op.Boxes.isEmpty()) << card.op.Boxes.join("\n").toStdString();
    ASSERT_TRUE(WriteItemFiles(card.dir.State.Tables, card.dir.Path("sd.PLU"), card.op));

    for (const char *ext : {"PLU", "DEP", "RCY"}) {
        const QByteArray uploaded = upload.dir.ReadFile(QString("up.") + ext);
        EXPECT_GT(uploaded.size(), 100) << ext;
        EXPECT_EQ(card.dir.ReadFile(QString("sd.") + ext), uploaded) << ext;
    }
    EXPECT_EQ(card.dir.State.FastKeys.FastKeysEJ, u.FastKeys.FastKeysEJ);
    EXPECT_EQ(card.dir.State.FastKeys.FastKeysEJ[0].Barcode[2], "42");
    // The parameters: the same settings, and the folder kept besides.
    EXPECT_EQ(card.dir.Settings(),
              upload.dir.Settings() + "[Other]\r\nDirStr=" + folder.toUtf8() + "\r\n");
}
