// The fast sale buttons' byte layouts, and the tables SYSTEM.CFG keeps between
// runs: the fast keys of both layouts, the tariffs and the cars.
#include <gtest/gtest.h>

#include "fastkeys/fastkeys.h"
#include "fastkeys/fastkeystore.h"
#include "filesizelimit.h"
#include "framelog.h"
#include "session/fastkeytransfer.h"
#include "session/registercopy.h"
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
// bytes, every key as its entry holds it: all eight slots whatever the kind,
// and an entry that starts with FF as kind 255.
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

    EXPECT_EQ(keys[0], (TSignEJ{1, 2, {"11", "22", "", "44", "55"}, 1}));
    EXPECT_EQ(keys[1], (TSignEJ{2,
                                3,
                                {"101", "102", "103", "104", "105", "106", "107", "5901234123457"},
                                0}));  // a sign byte FF reads as 0
    EXPECT_EQ(keys[2], (TSignEJ{0, 255, {}, 0}));
    EXPECT_EQ(keys[3], (TSignEJ{4, 1, {"", "999"}, 1}));  // a code 0 is no code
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
    // Every slot as the register holds it, also those beyond the kind.
    EXPECT_EQ(state.FastKeys.FastKeysEJ[0], (TSignEJ{1, 1, {"777"}, 1}));
    TFastKeyTables read;
    ReadFastKeyTables(TIniFile(state.SettingsPath()), read);
    EXPECT_EQ(read.FastKeysEJ, state.FastKeys.FastKeysEJ);
    EXPECT_EQ(read.JournalRead, sim.Register().Block(98, 0) + sim.Register().Block(98, 1));
    // The other table is not written.
    EXPECT_EQ(read.FastKeys, TFastKeyTables().FastKeys);
    EXPECT_EQ(read.NineRead, QByteArray());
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
    // The copy of what was read could not be saved either, nor what the
    // program knows the register holds: told at the end.
    ASSERT_EQ(op.Boxes.size(), 3) << op.Boxes.join('\n').toStdString();
    EXPECT_TRUE(
        op.Boxes[0].startsWith("error: The settings could not be saved in " + state.SettingsPath()))
        << op.Boxes[0].toStdString();
    EXPECT_TRUE(op.Boxes[1].startsWith("information: Warning: the copy of the transfer's data in " +
                                       state.StagingDir() + staging::FastKeysRead))
        << op.Boxes[1].toStdString();
    EXPECT_TRUE(op.Boxes[2].startsWith(
        "information: Warning: what the program knows the register holds could not be saved"))
        << op.Boxes[2].toStdString();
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

namespace {

// An ordinary 64-byte table as a register holds it, with one entry replaced.
QByteArray JournalBlocks(int entry, const QByteArray &bytes) {
    TFastKeyTables t;
    t.FastKeysEJ[0] = {1, 1, {"5901234123457"}, 1};
    t.FastKeysEJ[4] = {5, 2, {"1", "2", "3", "4"}, 0};
    QByteArray image = JournalImage(t.FastKeysEJ);
    image.replace(256 * (entry / 4) + 64 * (entry % 4), 64, bytes);
    return image;
}

// An ordinary nine-byte block with some bytes replaced.
QByteArray NineBlock(int at, const QByteArray &bytes) {
    TFastKeyTables t;
    t.FastKeys[0] = {0, "1234", 1};
    t.FastKeys[6] = {6, "5901234123457", 0};
    QByteArray image = NineByteImage(t.FastKeys);
    image.replace(at, bytes.size(), bytes);
    return image;
}

const char *const kNoCode = "000000000000ff";

}  // namespace

// Upload, a new start of the program (the tables come from SYSTEM.CFG), and a
// download of keys nobody edited: the register holds again the bytes it had,
// and a verification of that download finds nothing to report.
TEST_F(UploadFixture, RoundTripThroughTheSettingsGivesTheRegisterItsBytesBack) {
    struct Case {
        const char *name;
        int model, typeCode;
        QByteArray blocks;
    };
    const Case cases[] = {
        {"codes beyond a kind-1 key's slot", 1, 11,
         JournalBlocks(
             1, JournalEntry("010201", {"00000000000777", kNoCode, "00000000000011",
                                        "00000000000022", kNoCode, kNoCode, kNoCode, kNoCode}))},
        {"an empty entry", 1, 11, JournalBlocks(2, QByteArray(64, char(0xFF)))},
        {"an empty entry with bytes after its mark", 1, 11,
         JournalBlocks(5, Hex("ff0607") + QByteArray(61, '\x12'))},
        {"a sign byte FF", 1, 11,
         JournalBlocks(3, JournalEntry("0104ff", {"00000000000005", kNoCode, kNoCode, kNoCode,
                                                  kNoCode, kNoCode, kNoCode, kNoCode}))},
        {"a code of seven zero bytes", 1, 11,
         JournalBlocks(6, JournalEntry("020700", {"00000000000009", "00000000000000", kNoCode,
                                                  kNoCode, kNoCode, kNoCode, kNoCode, kNoCode}))},
        {"bytes 59-63 of an entry", 3, 13,
         JournalBlocks(7, JournalEntry("000800", {kNoCode, kNoCode, kNoCode, kNoCode, kNoCode,
                                                  kNoCode, kNoCode, kNoCode})
                                  .left(59) +
                              Hex("0102030405"))},
        {"a code of seven FF bytes", 0, 10, NineBlock(9 + 2, QByteArray(7, char(0xFF)))},
        {"a code whose first byte is FF", 2, 12, NineBlock(18 + 2, Hex("ff000000001234"))},
        {"a sign byte 5 and a key number 7", 0, 10, NineBlock(27, Hex("0705"))},
        {"bytes after the entries", 0, 10, NineBlock(72, QByteArray(184, '\x5a'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUpModel(c.model, c.typeCode);
        const int blocks = int(c.blocks.size() / 256);
        for (int n = 0; n < blocks; ++n) sim.Register().SetBlock(98, n, c.blocks.mid(256 * n, 256));
        dir.WriteSettings("");
        ASSERT_TRUE(Upload()) << op.ErrorLines().join('\n').toStdString();

        state.FastKeys = TFastKeyTables();
        ReadFastKeyTables(TIniFile(state.SettingsPath()), state.FastKeys);
        for (int n = 0; n < blocks; ++n) sim.Register().SetBlock(98, n, QByteArray(256, '\0'));
        ASSERT_TRUE(sessions->Download({{TDownloadItem::FastSaleButton}, {1, 10}, {}}));
        QByteArray now;
        for (int n = 0; n < blocks; ++n) now += sim.Register().Block(98, n);
        EXPECT_EQ(now.toHex(), c.blocks.toHex());

        const TVerifyResult v =
            VerifyDownload(state, sim.Link, op, {TDownloadItem::FastSaleButton}, 1, 10);
        EXPECT_TRUE(v.ReadOk);
        EXPECT_EQ(v.Checked, FastKeyCount);
        EXPECT_EQ(v.Differences.size(), 0) << v.Differences.value(0).Record;
    }
}

// What the operator changes goes as the key says; the fields left alone keep
// the bytes they were read with, and so do the bytes no field covers.
TEST(FastKeyLayouts, ChangedFieldsGoAsTheKeySaysTheRestAsRead) {
    const QByteArray read = JournalBlocks(
        2, JournalEntry("0103ff", {"00000000000777", "00000000000000", kNoCode, "00000000000022",
                                   kNoCode, kNoCode, kNoCode, kNoCode})
                   .left(59) +
               Hex("0102030405"));
    std::array<TSignEJ, FastKeyCount> keys;
    ReadJournalBlock(read.left(256), 0, keys);
    ReadJournalBlock(read.mid(256), 1, keys);
    EXPECT_EQ(JournalImage(keys, read), read);

    keys[2].Barcode[0] = "778";
    QByteArray expected = read;
    expected.replace(128 + 3, 7, Hex("00000000000778"));
    EXPECT_EQ(JournalImage(keys, read).toHex(), expected.toHex());
    keys[2].Sign = 1;
    expected[128 + 2] = 1;
    EXPECT_EQ(JournalImage(keys, read).toHex(), expected.toHex());
    keys[2].Barcode[3] = "";  // a code taken out: the empty-slot mark
    expected.replace(128 + 3 + 21, 7, Hex(kNoCode));
    EXPECT_EQ(JournalImage(keys, read).toHex(), expected.toHex());

    // Without blocks read, or blocks of another size: the keys alone.
    EXPECT_EQ(JournalImage(keys, QByteArray()), JournalImage(keys));
    EXPECT_EQ(JournalImage(keys, read.left(256)), JournalImage(keys));

    const QByteArray nine = NineBlock(9, Hex("0100ffffffffffffff") + QByteArray(183, '\x01'));
    std::array<TSign, FastKeyCount> simple;
    ReadNineByteBlock(nine, simple);
    EXPECT_EQ(NineByteImage(simple, nine), nine);
    simple[1].Barcode = "0";
    QByteArray typed = nine;
    typed.replace(9 + 2, 7, QByteArray(7, '\0'));
    EXPECT_EQ(NineByteImage(simple, nine).toHex(), typed.toHex());
}
