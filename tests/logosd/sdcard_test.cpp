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
#include "session/sdcard.h"
#include "sessionfixture.h"
#include "settings/inifile.h"
#include "settings/paramimage.h"
#include "sim/simfixture.h"
#include "sim/simparams.h"
#include "sim/simsdcard.h"
#include "tempprogramdir.h"
#include "text/byteview.h"

namespace {

// Bytes with numbers set at offsets: {offset, value, width} little-endian.
struct TPut {
    // Byte offset in the buffer where the value's lowest byte goes.
    int At;
    // Signed so tests can write negative prices; Bytes casts it to uint64_t, so -250 with Width 4
    // lands as its two's-complement bytes.
    int64_t Value;
    // Number of bytes written, lowest first.
    int Width = 1;
};
// Starts from size zero bytes and applies the puts in order, so a later put over the same offsets
// overwrites an earlier one.
QByteArray Bytes(int size, std::initializer_list<TPut> puts) {
    QByteArray b(size, '\0');
    TByteView v(b);
    for (const TPut &p : puts) v.SetULe(p.At, p.Width, uint64_t(p.Value));
    return b;
}

// Model 1 (the journal model that writes SD cards) and a folder "sd".
struct SDFixture : ::testing::Test {
    TTempProgramDir dir;
    // Bound to dir.State; dir is declared first, so the reference is bound after dir is built.
    TProgramState &state = dir.State;
    TRecordingOperator op;
    QString folder;

    // Every SDFixture test imports into model 1's tables from an empty "sd" folder under the
    // temporary program directory.
    void SetUp() override {
        state.Model.SelectModel(1);
        state.ApplyModel();
        folder = dir.Path("sd");
        QDir().mkpath(folder);
    }
    // ASSERT_TRUE in a void helper only returns from Put, so the calling test goes on even after a
    // failed write.
    void Put(const QString &name, const QByteArray &bytes) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The seven cells in the order the expected lists use: barcode, name, price, dept, stock,
    // recycle, alcohol.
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

// Only the stem before ".hex" decides the kind, compared without letter case; any other extension,
// prefix, suffix or doubled extension yields the empty kind.
TEST(SDFileKind, TheWholeNameDecidesLetterCaseIgnored) {
    EXPECT_EQ(SDFileKind("PLU.hex"), "PLU");
    EXPECT_EQ(SDFileKind("systemset.HEX"), "SYSTEMSET");
    EXPECT_EQ(SDFileKind("Recycle.Hex"), "RECYCLE");
    for (const char *name : {"PLU_old.hex", "DEP_PLU_notes.hex", "PLUDEP.hex", "xDEP.hex",
                             "FASTKEY.hex.hex", "notes.hex", "PLU.bin"})
        EXPECT_EQ(SDFileKind(name), "") << name;
}

// Traced through the expected rows: department byte 40 = 2 reads as tax "3", and the 4-byte 1250
// at 41 reads as "12.50". In the PLU record, byte 6 = 0x42 reads as barcode "42", 199 at 47 as
// "1.99", dept byte 1 as "2", 2500 at 52 as stock "2.500", and 7 at 56 and 1 at 72 as recycle and
// alcohol.
TEST_F(SDFixture, ExactNamesAreReadAndOtherHexFilesAreNamedAsIgnored) {
    // A department and a PLU record; the odd names hold records of their own.
    Put("dep.HEX", Bytes(64, {{0, 'A'}, {1, 'B'}, {40, 2}, {41, 1250, 4}}));
    Put("pLu.hex",
        Bytes(80, {{6, 0x42}, {7, 'X'}, {47, 199, 4}, {51, 1}, {52, 2500, 4}, {56, 7}, {72, 1}}));
    // These records carry their own markers ('O', 'N'), so a wrongly accepted odd name would show
    // up in row 1.
    Put("PLU_old.hex", Bytes(80, {{7, 'O'}}));
    Put("DEP_PLU_notes.hex", Bytes(80, {{0, 'N'}, {7, 'N'}}));
    // Set before the import to show the import leaves the mark as it finds it.
    state.Tables.Modified = true;
    ASSERT_TRUE(LoadSDData(state, folder, op));
    // All ignored names share one information box, listed in sorted order.
    EXPECT_EQ(op.Boxes, QStringList{"information: Files ignored (no file kind of the register): "
                                    "DEP_PLU_notes.hex, PLU_old.hex"});
    EXPECT_EQ(DeptRow(1), (QStringList{"AB", "3", "12.50"}));
    EXPECT_EQ(PLURow(1), (QStringList{"42", "X", "1.99", "2", "2.500", "7", "1"}));
    // A department beyond the one-record file reads as an empty row.
    EXPECT_EQ(DeptRow(2), (QStringList{"", "", "0.00"}));
    EXPECT_TRUE(state.Tables.Modified);  // the modified mark is not the import's
    // Only a successful import stores the folder as the last SD folder.
    EXPECT_EQ(SDFolderSetting(state), folder);
}

// A 0xFF record and a record beyond the file differ: the 0xFF record keeps the reset row, with
// barcode and dept empty, while a missing record decodes as zeros, giving barcode "0" and dept
// "1".
TEST_F(SDFixture, ShortPLUFileGivesZeroRecordsAndAnEmptyMarkLeavesTheRow) {
    // Record 1 named, record 2 empty (0xFF), and the file ends there.
    QByteArray file = Bytes(80, {{6, 0x42}, {7, 'M'}, {47, -250, 4}, {51, 3}});
    file += QByteArray(80, char(0xFF));
    Put("PLU.hex", file);
    // Written before the import so the reset that precedes reading can be seen to wipe it.
    state.Tables.PLU.SetCell(2, pcName, "KEPT?");
    ASSERT_TRUE(LoadSDData(state, folder, op));
    // -250 comes back as the signed price "-2.50", and dept byte 3 as "4".
    EXPECT_EQ(PLURow(1), (QStringList{"42", "M", "-2.50", "4", "0.000", "0", "0"}));
    // Row 2 stays as the reset left it: the defaults.
    EXPECT_EQ(PLURow(2), (QStringList{"", "", "0.00", "", "0.000", "0", "0"}));
    // Row 7000 shows that the zero decoding reaches far past the file, not just the next row.
    for (int p : {3, 7000})
        EXPECT_EQ(PLURow(p), (QStringList{"0", "", "0.00", "1", "0.000", "0", "0"})) << p;
}

TEST_F(SDFixture, DepartmentsWithoutANameStayEmpty) {
    QByteArray file;
    for (int n = 1; n <= 8; ++n) {
        // A first name byte of 0 (department 4) or 0xFF (department 5) marks the record as
        // nameless; the others start with 'A'+n, so department 3 is "Dx".
        const int first = n == 4 ? 0 : n == 5 ? 0xFF : 'A' + n;
        file += Bytes(64, {{0, first}, {1, 'x'}, {40, n - 1}, {41, 100 * n, 4}});
    }
    Put("DEP.hex", file);
    // A prior name on department 4 must not survive a nameless record.
    state.Tables.Dept.SetCell(4, dcName, "OLD");
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_EQ(DeptRow(3), (QStringList{"Dx", "3", "3.00"}));
    EXPECT_EQ(DeptRow(4), (QStringList{"", "", "0.00"}));  // no "GRUPA 4", no "OLD"
    EXPECT_EQ(DeptRow(5), (QStringList{"", "", "0.00"}));
    EXPECT_EQ(DeptRow(8), (QStringList{"Ix", "8", "8.00"}));
}

// Records are 16 bytes with the 4-byte price at offset 7; 0xFFFFFF9C is -100 as a signed 32-bit
// value, so entry 2 reads "-1.00", while all ones reads as "0.00", not -0.01.
TEST_F(SDFixture, RecyclingPricesInHundredthsWithAllOnesAsZero) {
    Put("RECYCLE.hex", Bytes(48, {{7, 0xFFFFFFFF, 4}, {16 + 7, 0xFFFFFF9C, 4}, {32 + 7, 250, 4}}));
    // Entry 100 is set beforehand to show that entries beyond the three-record file are reset to
    // zero.
    state.Tables.Recy.Entry(100) = {"7", "9.99"};
    ASSERT_TRUE(LoadSDData(state, folder, op));
    const TRecyTable &recy = state.Tables.Recy;
    EXPECT_EQ(recy.Entry(1), (TRecy{"1", "0.00"}));
    EXPECT_EQ(recy.Entry(2), (TRecy{"2", "-1.00"}));
    EXPECT_EQ(recy.Entry(3), (TRecy{"3", "2.50"}));
    EXPECT_EQ(recy.Entry(100), (TRecy{"100", "0.00"}));  // beyond the file: zeros
}

// Entries are 64 bytes: kind at 0, department at 1, sign at 2, and eight 7-byte barcode slots from
// offset 3, so slot k ends at 9+7k. A sign byte of 0xFF reads as 0. Entry 0 has kind 1, so only
// slot 0 is read and slot 1's 0x99 is skipped. In entry 1, slot 7 runs from 0x01 at 52 to 0x23 at
// 58, giving "1000000000023".
TEST_F(SDFixture, FastKeysReadEveryEntryAndTheSlotsTheirKindReaches) {
    QByteArray file = Bytes(64, {{0, 1}, {1, 5}, {2, 0xFF}, {3 + 6, 0x42}, {10 + 6, 0x99}});
    // Entry 1: kind 255 reads all eight slots; slot 0 empty by 0xFF, slot 1
    // by the block transfers' empty mark, slot 7 a code.
    file +=
        Bytes(64, {{0, 0xFF}, {1, 2}, {2, 3}, {3, 0xFF}, {10 + 6, 0xFF}, {52, 0x01}, {58, 0x23}});
    Put("FASTKEY.hex", file);
    auto &keys = state.FastKeys.FastKeysEJ;
    // These three presets tell read slots from untouched ones: slot 1 of a kind-1 entry stays,
    // slot 3 of a kind-255 entry is overwritten, and entry 7 beyond the file is reset.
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

TEST_F(SDFixture, AParameterImageIsStoredAsAnUploadStoresItWithACopyOfTheOldFile) {
    // The settings of an upload of the same image, but for two values.
    const QByteArray image = SimDefaultParamImage(48);
    // Stores the image the way an upload would, so the card matches the settings except for the
    // two values edited next.
    ASSERT_TRUE(StoreParameterImage(TParamImage(48, image), state.SettingsPath()));
    QByteArray settings = dir.Settings();
    settings.replace("Keeper Firmname=SERWIS KAS SIM", "Keeper Firmname=BEFORE");
    settings.replace("VAT2=08.00", "VAT2=07.00");
    dir.WriteSettings(settings);
    Put("SYSTEMSET.hex", image);
    // Answering No refuses the whole card: false, settings byte for byte unchanged and no .bak
    // written.
    op.Answers.enqueue(TAnswer::No);
    EXPECT_FALSE(LoadSDData(state, folder, op));
    ASSERT_EQ(op.Boxes.size(), 1);
    // The question names each change.
    EXPECT_EQ(op.Boxes[0], "question: The SD card changes 2 register settings in " +
                               dir.Path("SYSTEM.CFG") +
                               ":\n[TaxDefault] VAT2: \"07.00\" -> \"08.00\"\n[Default] Keeper "
                               "Firmname: \"BEFORE\" -> \"SERWIS KAS SIM\"\nThe file as it is now "
                               "is kept as " +
                               dir.Path("SYSTEM.CFG.bak") + ". Load the card?");
    EXPECT_EQ(dir.Settings(), settings);
    EXPECT_FALSE(QFile::exists(dir.Path("SYSTEM.CFG.bak")));

    // A fresh operator with no queued answer; as the next comment notes, the question is answered
    // Yes this time.
    op = TRecordingOperator();
    ASSERT_TRUE(LoadSDData(state, folder, op));
    EXPECT_EQ(op.Boxes.size(), 1);  // asked, and Yes
    // A second directory holding the same starting settings, with the image stored as an upload
    // stores it, gives the expected file; the import differs only by the DirStr line recording the
    // folder.
    TTempProgramDir other;
    other.WriteSettings(settings);
    ASSERT_TRUE(StoreParameterImage(TParamImage(48, image), other.State.SettingsPath()));
    EXPECT_EQ(dir.Settings(), other.Settings() + "[Other]\r\nDirStr=" + folder.toUtf8() + "\r\n");
    EXPECT_EQ(dir.ReadFile("SYSTEM.CFG.bak"), settings);
}

// One unreadable file stops the import before anything is applied, so the readable DEP and RECYCLE
// files leave no trace.
TEST_F(SDFixture, AFileThatCannotBeReadRefusesTheWholeCard) {
    Put("DEP.hex", Bytes(64, {{0, 'F'}}));
    // A file whose every read fails (as root too): the test process's memory
    // at address 0.
    const QString bad = QDir(folder).filePath("PLU.hex");
    // A symbolic link to /proc/self/mem, so this test needs Linux.
    ASSERT_TRUE(QFile::link("/proc/self/mem", bad));
    Put("RECYCLE.hex", Bytes(16, {{7, 500, 4}}));
    ASSERT_FALSE(LoadSDData(state, folder, op));
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].contains("\n" + bad + " cannot be read: "))
        << op.Boxes[0].toStdString();
    EXPECT_EQ(DeptRow(1).value(0), "");
    EXPECT_EQ(state.Tables.Recy.Entry(1).Price, "0.00");
    EXPECT_EQ(SDFolderSetting(state), "");  // not taken as the last folder
}

// Hostile cards: each is refused (or found empty) with a message that names
// the file and what is wrong, and leaves the tables, the fast sale buttons
// and SYSTEM.CFG as they were, byte for byte.
TEST_F(SDFixture, HostileCardsChangeNothing) {
    // Rewritten before every case so SYSTEM.CFG can be compared byte for byte afterwards.
    const QByteArray settings =
        "[Default]\r\nKeeper Firmname=SHOP\r\nClerkName1=ANNA\r\n[Other]\r\nDirStr=/old\r\n";
    // Valid records placed beside a bad file show that a good file is not applied when another
    // file fails.
    const QByteArray goodDept = Bytes(64, {{0, 'D'}, {40, 1}});
    const QByteArray goodPLU = Bytes(80, {{6, 1}, {7, 'P'}});
    QByteArray wrongVat = SimDefaultParamImage(48);
    // 10001 hundredths is 100.01, just above the 99.99 limit.
    TByteView(wrongVat).SetU16le(TParamLayout(48).Vat(2), 10001);
    QByteArray badName = SimDefaultParamImage(48);
    badName[TParamLayout(48).ClerkName(3)] = char(0x07);  // BEL
    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> files;
        QStringList says;  // every line the message must hold
    };
    // The messages give the required sizes: parameters exactly 3072 bytes, and PLU, department,
    // recycling and fast-key files whole multiples of 80, 64, 16 and 64 bytes. Two names that
    // differ only in case count as the same table twice.
    const Case cases[] = {
        {"erased parameters",
         {{"DEP.hex", goodDept}, {"SYSTEMSET.hex", QByteArray(3072, char(0xFF))}},
         {"SYSTEMSET.hex: VAT1 = 655.35 is out of range (00.00 to 99.99)",
          "SYSTEMSET.hex: BaudRate = 255 is out of range (0 to 4)",
          "SYSTEMSET.hex: ECR NO. = 256 is out of range (1 to 9)",
          "SYSTEMSET.hex: FIS CODE&NUM holds the byte 0xFF, which is no character the register "
          "prints",
          "SYSTEMSET.hex: Keeper Telphone1 holds the byte 0xFF"}},
        {"one rate beyond the tax-free mark",
         {{"SYSTEMSET.hex", wrongVat}},
         {"SYSTEMSET.hex: VAT2 = 100.01 is out of range (00.00 to 99.99)"}},
        {"a control character in a clerk name",
         {{"SYSTEMSET.hex", badName}},
         {"SYSTEMSET.hex: ClerkName3 holds the byte 0x07"}},
        {"short parameters",
         {{"PLU.hex", goodPLU}, {"SYSTEMSET.hex", QByteArray(10, '\x01')}},
         {"SYSTEMSET.hex holds 10 bytes; the register's parameters are exactly 3072 bytes"}},
        {"long parameters",
         {{"SYSTEMSET.hex", SimDefaultParamImage(48) + "x"}},
         {"SYSTEMSET.hex holds 3073 bytes, more than the 3072 bytes"}},
        {"a PLU record cut",
         {{"DEP.hex", goodDept}, {"PLU.hex", goodPLU + goodPLU.left(30)}},
         {"PLU.hex holds 110 bytes, which is not a whole number of 80-byte records"}},
        {"a short department file",
         {{"DEP.hex", goodDept.left(63)}},
         {"DEP.hex holds 63 bytes, which is not a whole number of 64-byte records"}},
        {"recycling and fast keys cut",
         {{"RECYCLE.hex", QByteArray(17, '\0')}, {"FASTKEY.hex", QByteArray(65, '\0')}},
         {"FASTKEY.hex holds 65 bytes", "RECYCLE.hex holds 17 bytes"}},
        {"one table twice",
         {{"PLU.hex", goodPLU}, {"plu.HEX", goodPLU}},
         {"both hold the PLU table"}},
        {"odd names only",
         {{"PLU_old.hex", goodPLU}, {"DEP_PLU_notes.hex", goodDept}},
         {"holds no register data",
          "Files ignored (no file kind of the register): DEP_PLU_notes.hex, PLU_old.hex"}},
        {"empty files only", {{"PLU.hex", ""}, {"SYSTEMSET.hex", ""}}, {"holds no register data"}},
        {"an empty folder", {}, {"holds no register data"}},
    };
    // Each case starts from an empty folder, the fixed settings and freshly marked tables, so one
    // case cannot leak into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const auto &[name, bytes] : c.files) Put(name, bytes);
        dir.WriteSettings(settings);
        // NewDocument clears the tables, then one known value goes into each table to detect any
        // change.
        state.Tables.NewDocument();
        state.Tables.PLU.SetCell(1, pcName, "MILK");
        state.Tables.Dept.SetCell(1, dcName, "FOOD");
        state.Tables.Recy.Entry(1).Price = "1.50";
        state.FastKeys.FastKeysEJ[0].DepNo = 9;
        // Snapshots taken after the marks, compared against the state after the refusal.
        const TItemTable plu = state.Tables.PLU, dept = state.Tables.Dept;
        // A fresh operator so Boxes holds only this case's single message.
        op = TRecordingOperator();
        EXPECT_FALSE(LoadSDData(state, folder, op));
        ASSERT_EQ(op.Boxes.size(), 1);
        for (const QString &line : c.says)
            EXPECT_TRUE(op.Boxes[0].contains(line)) << op.Boxes[0].toStdString();
        EXPECT_EQ(dir.Settings(), settings);
        EXPECT_FALSE(QFile::exists(dir.Path("SYSTEM.CFG.bak")));
        for (int p : {1, 2, 3}) EXPECT_EQ(state.Tables.PLU.RowCells(p), plu.RowCells(p)) << p;
        EXPECT_EQ(state.Tables.Dept.RowCells(1), dept.RowCells(1));
        EXPECT_EQ(state.Tables.Recy.Entry(1).Price, "1.50");
        EXPECT_EQ(state.FastKeys.FastKeysEJ[0].DepNo, 9);
    }
}

namespace {

// One program state with its sessions against the shared simulated register.
struct TProgram : TProgramRig {
    // Each TProgram gets its own temporary directory on model 1, with sessions over the shared
    // simulator's line.
    TProgram(TSimFixture &sim) {
        SelectModel(1);
        MakeSessions(sim);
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
    // Rows 1, 4, …, 19 are filled; row 4, for example, gets price "4.04", dept "5", stock "-1.250"
    // and recycle "1". The names carry non-ASCII letters, so both paths must convert them the same
    // way.
    for (int p = 1; p <= 20; p += 3) {
        t.PLU.SetCell(p, pcBarcode, QString::number(5900000000000LL + p));
        t.PLU.SetCell(p, pcName, QString("ITEM %1 ŽÁK").arg(p));
        t.PLU.SetCell(p, pcPrice, QString("%1.%2").arg(p).arg(p % 100, 2, 10, QChar('0')));
        t.PLU.SetCell(p, pcDept, QString::number(p % 8 + 1));
        t.PLU.SetCell(p, pcStock, p == 4 ? "-1.250" : "12.5");
        t.PLU.SetCell(p, pcRecycle, QString::number(p % 3));
        t.PLU.SetCell(p, pcAlcohol, p == 7 ? "1" : "0");
    }
    // Taxes cycle through 1 to 4, and department 2 gets a negative price.
    for (int n = 1; n <= 8; ++n) {
        t.Dept.SetCell(n, dcName, QString("DEPT %1").arg(n));
        t.Dept.SetCell(n, dcTax, QString::number(n % 4 + 1));
        t.Dept.SetCell(n, dcPrice, n == 2 ? "-3.00" : QString("%1.25").arg(n));
    }
    t.Recy.Entry(1).Price = "0.50";
    t.Recy.Entry(2).Price = "-1.00";
    t.Recy.Entry(100).Price = "12.34";
    t.Recy.Given = true;  // as if typed: the table goes
    auto &keys = shop.dir.State.FastKeys.FastKeysEJ;
    keys[0] = {1, 3, {"5900000000001", "", "42"}, 1};  // a set: all eight slots
    // A key with a kind but no department or barcodes.
    keys[5] = {2, 0, {}, 0};
    // The PLU range 1 to 30 covers every filled row from 1 to 19.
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
    // The register's parameters are in range; the operator was asked before
    // they replaced the settings.
    ASSERT_EQ(card.op.Boxes.size(), 1) << card.op.Boxes.join("\n").toStdString();
    EXPECT_TRUE(card.op.Boxes[0].startsWith("question: The SD card changes "));
    ASSERT_TRUE(WriteItemFiles(card.dir.State.Tables, card.dir.Path("sd.PLU"), card.op));

    // A byte-for-byte comparison of the item files from both paths; the size check keeps two empty
    // files from passing as equal.
    for (const char *ext : {"PLU", "DEP", "RCY"}) {
        const QByteArray uploaded = upload.dir.ReadFile(QString("up.") + ext);
        EXPECT_GT(uploaded.size(), 100) << ext;
        EXPECT_EQ(card.dir.ReadFile(QString("sd.") + ext), uploaded) << ext;
    }
    EXPECT_EQ(card.dir.State.FastKeys.FastKeysEJ, u.FastKeys.FastKeysEJ);
    // Slot 2 of key 0 surviving shows the journal key's later slots make the whole round trip.
    EXPECT_EQ(card.dir.State.FastKeys.FastKeysEJ[0].Barcode[2], "42");
    // The parameters: the same settings, and the folder kept besides.
    EXPECT_EQ(card.dir.Settings(),
              upload.dir.Settings() + "[Other]\r\nDirStr=" + folder.toUtf8() + "\r\n");
}
