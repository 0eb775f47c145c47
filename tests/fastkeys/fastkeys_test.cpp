// The fast sale buttons' byte layouts, and the tables SYSTEM.CFG keeps between
// runs: the fast keys of both layouts, the tariffs and the cars.
#include <gtest/gtest.h>

#include "fastkeys/fastkeys.h"
#include "fastkeys/fastkeystore.h"
#include "filesizelimit.h"
#include "framelog.h"
#include "session/fastkeytransfer.h"
#include "sessionfixture.h"
#include "settings/inifile.h"
#include "settings/registertablestore.h"

namespace {

// A 64-byte entry: kind, key number, sign, then the given code slots (seven
// bytes each, in hex) and zeros to its end.
QByteArray JournalEntry(const char *head, QList<const char *> codes) {
    QByteArray e = Hex(head);
    for (const char *s : codes) e += Hex(s);
    return e + QByteArray(64 - e.size(), '\0');
}

}  // namespace

TEST(FastKeyLayouts, EmptyTablesGoOutAsTheRegisterExpects) {
    const TFastKeyTables empty;
    EXPECT_EQ(NineByteImage(empty.FastKeys), QByteArray(256, '\0'));
    QByteArray entry = Hex("000000");
    for (int k = 0; k < FastKeySlots; ++k) entry += Hex("000000000000ff");
    entry += QByteArray(5, '\0');
    ASSERT_EQ(entry.size(), 64);
    EXPECT_EQ(JournalImage(empty.FastKeysEJ), entry.repeated(FastKeyCount));
}

TEST(FastKeyLayouts, NineByteCodesReadBack) {
    const struct {
        const char *code;
        QString barcode;
    } cases[] = {
        {"00000000001234", "1234"},
        {"ff000000001234", ""},  // a first byte FF: no code
        {"00000000000000", "0"},
        {"09999999999999", "9999999999999"},
        {"05901234123457", "5901234123457"},
    };
    QByteArray block(256, '\0');
    int e = 0;
    for (const auto &c : cases) block.replace(9 * e++ + 2, 7, Hex(c.code));
    block[9 * 1] = 6;      // index
    block[9 * 1 + 1] = 1;  // sign
    std::array<TSign, FastKeyCount> keys;
    keys[7].Barcode = "old";
    ReadNineByteBlock(block, keys);
    e = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keys[size_t(e++)].Barcode, c.barcode);
    }
    EXPECT_EQ(keys[1], (TSign{6, "", 1}));
    EXPECT_EQ(keys[7], (TSign{0, "0", 0}));  // every entry is read
}

// Entries of different kinds in one block are each read from their own 64
// bytes; an entry that starts with FF leaves its key as it was, and slots
// beyond a key's kind keep their codes.
TEST(FastKeyLayouts, JournalEntriesOfOneBlockEachFromTheirOwnSlot) {
    const char *empty = "000000000000ff";
    const QByteArray block =
        JournalEntry("020101", {"00000000000011", "00000000000022", empty, "00000000000044",
                                "00000000000055"}) +
        JournalEntry("0302ff",
                     {"00000000000101", "00000000000102", "00000000000103", "00000000000104",
                      "00000000000105", "00000000000106", "00000000000107", "05901234123457"}) +
        JournalEntry("ff0000", {}) + JournalEntry("010401", {"00000000000000", "00000000000999"});
    std::array<TSignEJ, FastKeyCount> keys;
    keys[0].Barcode[4] = "kept";
    keys[2] = {3, 1, {"untouched"}, 1};
    keys[3].Barcode[1] = "also kept";
    keys[4] = {5, 2, {"other block"}, 0};
    ReadJournalBlock(block, 0, keys);

    EXPECT_EQ(keys[0], (TSignEJ{1, 2, {"11", "22", "", "44", "kept"}, 1}));
    EXPECT_EQ(keys[1], (TSignEJ{2,
                                3,
                                {"101", "102", "103", "104", "105", "106", "107", "5901234123457"},
                                0}));  // a sign byte FF reads as 0
    EXPECT_EQ(keys[2], (TSignEJ{3, 1, {"untouched"}, 1}));
    EXPECT_EQ(keys[3], (TSignEJ{4, 1, {"", "also kept"}, 1}));  // a code 0 is no code
    EXPECT_EQ(keys[4], (TSignEJ{5, 2, {"other block"}, 0}));
}

// SYSTEM.CFG as a hand-written file holds the tables: what the program reads
// at start.
TEST(KeptTables, SettingsFileGivesTheTablesAtStart) {
    TTempProgramDir dir;
    dir.WriteSettings(
        "[Other]\r\nService=1\r\n"
        "[FastKeys]\r\nIndex1=0\r\nSign1=1\r\nBarcode1=1234\r\nIndex8=7\r\nBarcode8=\r\n"
        "[FastKeysEJ]\r\nDepNo2=2\r\nKeyType2=3\r\nSign2=1\r\nBarcode2.1=11\r\n"
        "Barcode2.8=5901234123457\r\n"
        "[Tariff]\r\nTariff1=A\r\nTariffK=i\r\nStart Fee=C\r\nAgree Price=Z\r\nTariff2=\r\n"
        "[Cars]\r\nCarID1=\" AB 1 \"\r\nCarNO1=WX 44\r\nCarNO100=LAST\r\n");
    TProgramState &s = dir.State;
    s.LoadStartSettings();
    EXPECT_EQ(s.Model.CurrentModel.Index, 1);
    EXPECT_EQ(s.FastKeys.FastKeys[0], (TSign{0, "1234", 1}));
    EXPECT_EQ(s.FastKeys.FastKeys[7], (TSign{7, "", 0}));
    EXPECT_EQ(s.FastKeys.FastKeysEJ[1],
              (TSignEJ{2, 3, {"11", "", "", "", "", "", "", "5901234123457"}, 1}));
    EXPECT_EQ(s.FastKeys.FastKeysEJ[0], TSignEJ());
    const auto &tariff = s.RegisterTables.Tariff;
    EXPECT_EQ(tariff[0], 'A');
    EXPECT_EQ(tariff[19], 'I');
    EXPECT_EQ(tariff[20], 'C');
    EXPECT_EQ(tariff[21], 0);  // no VAT letter
    EXPECT_EQ(tariff[1], 0);
    const auto &cars = s.RegisterTables.Cars;
    EXPECT_EQ(cars[0], (TCarEntry{0, " AB 1 ", "WX 44"}));
    EXPECT_EQ(cars[99], (TCarEntry{99, "", "LAST"}));
    EXPECT_EQ(cars[50], (TCarEntry{50, "", ""}));

    // Without the sections: the cleared tables of a fresh start.
    TTempProgramDir fresh;
    fresh.State.LoadStartSettings();
    EXPECT_EQ(fresh.State.FastKeys, TFastKeyTables());
    EXPECT_EQ(fresh.State.RegisterTables, TRegisterTables());
}

TEST(KeptTables, WrittenTablesReadBackAsTheyWereAndLeaveTheRestAlone) {
    TTempProgramDir dir;
    const QByteArray before = "; the shop's register\r\n[Comm]\r\nPort=3\r\n";
    dir.WriteSettings(before);
    TFastKeyTables keys;
    keys.FastKeys[0] = {0, "1234", 1};
    keys.FastKeys[3] = {9, "not digits", 5};
    keys.FastKeysEJ[0] = {1, 2, {"11", "", "33", "44", "kept beyond"}, 1};
    keys.FastKeysEJ[7] = {8, 7, {"", "", "", "", "", "", "", "5901234123457"}, 0};
    TRegisterTables tables;
    tables.Tariff = {'A', 0, 'I'};
    tables.Tariff[21] = 'E';
    for (int n = 0; n < CarCount; ++n) tables.Cars[size_t(n)].Number = n;
    tables.Cars[0] = {0, " AB ", "\"Q\""};
    tables.Cars[99] = {99, "ŻÓŁW", "9"};
    {
        TIniFile ini(dir.State.SettingsPath());
        TIniFile::Batch batch(ini);
        WriteFastKeys(ini, keys.FastKeys);
        WriteFastKeysEJ(ini, keys.FastKeysEJ);
        WriteTariffTable(ini, tables);
        WriteCarTable(ini, tables);
        ASSERT_TRUE(batch.Commit()) << ini.LastError().toStdString();
    }
    EXPECT_TRUE(dir.Settings().startsWith(before));
    dir.State.LoadStartSettings();
    EXPECT_EQ(dir.State.FastKeys, keys);
    EXPECT_EQ(dir.State.RegisterTables, tables);
}

namespace {

// Model 1 (journal fast keys) on both sides, and the sessions between them.
struct UploadFixture : SessionTest {
    void SetUp() override {
        SetUpModel(1, 11);
        Start();
        if (HasFatalFailure()) return;
        MakeSessions(sim);
        // What the register holds.
        TFastKeyTables reg;
        reg.FastKeysEJ[0] = {1, 1, {"777"}, 1};
        const QByteArray image = JournalImage(reg.FastKeysEJ);
        sim.Register().SetBlock(98, 0, image.left(256));
        sim.Register().SetBlock(98, 1, image.mid(256));
        // What the program holds.
        state.FastKeys.FastKeysEJ[0] = {1, 2, {"1", "2"}, 0};
        dir.WriteSettings("[FastKeysEJ]\r\nKeyType1=2\r\n");
    }
    TSessionResult Upload() { return sessions->Upload({{TUploadItem::FastSaleButton}, {1, 10}}); }
};

}  // namespace

TEST_F(UploadFixture, UploadKeepsTheTableInTheSettingsFile) {
    ASSERT_TRUE(Upload()) << op.ErrorLines().join('\n').toStdString();
    EXPECT_EQ(state.FastKeys.FastKeysEJ[0], (TSignEJ{1, 1, {"777", "2"}, 1}));
    TFastKeyTables read;
    ReadFastKeyTables(TIniFile(state.SettingsPath()), read);
    EXPECT_EQ(read.FastKeysEJ, state.FastKeys.FastKeysEJ);
    EXPECT_EQ(read.FastKeys, TFastKeyTables().FastKeys);  // the other table is not written
}

// A settings file that cannot take the table fails the upload with the reason;
// the file and the table stay as they were.
TEST_F(UploadFixture, UploadThatCannotBeKeptFailsAndChangesNothing) {
    const QByteArray before = dir.Settings();
    const TFastKeyTables held = state.FastKeys;
    bool ok = true;
    {
        // Room for the port's lock file, not for the table.
        TFileSizeLimit full(400);
        ok = Upload().Ok();
    }
    EXPECT_FALSE(ok);
    // The copy of what was read could not be saved either: told at the end.
    ASSERT_EQ(op.Boxes.size(), 2);
    EXPECT_TRUE(
        op.Boxes[0].startsWith("error: The settings could not be saved in " + state.SettingsPath()))
        << op.Boxes[0].toStdString();
    EXPECT_TRUE(op.Boxes[1].startsWith("information: Warning: the copy of the transfer's data in " +
                                       state.StagingDir() + staging::FastKeysRead))
        << op.Boxes[1].toStdString();
    EXPECT_EQ(op.ErrorLines(), QStringList{"Upload:FastSaleButton...Error!"});
    EXPECT_EQ(dir.Settings(), before);
    EXPECT_EQ(state.FastKeys, held);
}

// Cancel after the blocks came and were kept: the upload is undone in the
// file as in the program.
TEST_F(UploadFixture, CancelAfterTheTableWasKeptPutsTheFileBackToo) {
    const TFastKeyTables held = state.FastKeys;
    op.CancelOnStatus("Disconnect");
    EXPECT_FALSE(Upload());
    EXPECT_EQ(state.FastKeys, held);
    TFastKeyTables read;
    ReadFastKeyTables(TIniFile(state.SettingsPath()), read);
    EXPECT_EQ(read.FastKeysEJ, held.FastKeysEJ);
}
