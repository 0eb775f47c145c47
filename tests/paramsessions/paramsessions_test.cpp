// The register settings transfers end to end: the parameter image, the tariff
// table and the car messages through the download and upload sessions,
// against the simulated register on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "framelog.h"
#include "session/paramtransfer.h"
#include "session/registertransfer.h"
#include "sessionfixture.h"
#include "settings/inifile.h"
#include "settings/paramimage.h"
#include "sim/simparams.h"

namespace {

// The offsets where two images differ, for a readable failure.
QList<int> Differences(const QByteArray &a, const QByteArray &b) {
    QList<int> at;
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) at << i;
    return at;
}

const QStringList kImageRead = Blocks(5, 0, 11);
const QStringList kImageWrite = Blocks(1, 0, 11);

struct TModelCase {
    int Model;
    int TypeCode;
    int L;
};
const TModelCase kModels[] = {{0, 10, 24}, {1, 11, 48}};

// The handshake window of these tests. Every settings transfer's own connect
// first tries five speeds the register does not listen on, each waited out in
// full; the simulator answers the sixth within milliseconds, and an answer that
// missed the window would be found again by the speed search.
constexpr int kHandshakeReply = 50;

struct ParamSessionFixture : SessionTest {
    // Model `m` on the PC and a register of the same model with a fresh image.
    void UseModel(const TModelCase &m) {
        SetUpModel(m.Model, m.TypeCode);
        SetSimParamImage(sim.Register(), SimDefaultParamImage(m.L));
        sim.Register().ClearLog();
        op = TRecordingOperator();
    }

    // Model 0 on the PC; the register keeps its own type code until UseModel.
    void SetUp() override {
        SelectModel(0);
        Start();
        sim.Link.Timing.HandshakeReply = kHandshakeReply;
        if (!HasFatalFailure()) MakeSessions(sim);
    }

    // Download and Upload over PLUs 1..10 wait until the register heard it all;
    // Frames() leaves out the frames a transfer's own connect sends at speeds
    // the register does not listen on, and counts a frame sent again once.

    QString Setting(const QString &section, const QString &key) {
        return TIniFile(state.SettingsPath()).ReadString(section, key, "<absent>");
    }
};

}  // namespace

// Only the five service texts and the scale type change; every other byte of
// the register's image comes back as the register sent it, for both widths.
TEST_F(ParamSessionFixture, ServiceInfoDownloadChangesTheFiveTextsAndTheScaleTypeOnly) {
    // Every group has a value in the file that differs from the register's.
    dir.WriteSettings(
        "[Default]\r\n-% rate=01.00\r\nFlag00=1\r\nFlag01=1\r\nLcd Dark=7\r\nECR No.=9\r\n"
        "ClerkName1=ZOFIA\r\nClerkPWD1=777\r\nBCode1=9\r\nBaudRate=4\r\nScaleType=2\r\n"
        "Keeper Firmname=ABCDEFGHIJKLMNOPQRST\r\nKeeper Servicename0=Ewa\r\n"
        "Keeper Servicename1=Nowak\r\nKeeper Telphone0=123\r\nKeeper Telphone1=\r\n"
        "[HeaderDefault]\r\nHeaderTxt1=NEW LINE\r\n[TaxDefault]\r\nVAT1=05.00\r\nTax-free=0\r\n");
    for (const TModelCase &m : kModels) {
        SCOPED_TRACE(m.L);
        UseModel(m);
        const QByteArray before = SimParamImage(sim.Register());
        ASSERT_TRUE(Download({TDownloadItem::ServiceInfo}));
        EXPECT_EQ(Frames(), (kOpening + kImageRead + kImageWrite + QStringList{"14/2"}));
        EXPECT_TRUE(op.ErrorLines().isEmpty());
        EXPECT_EQ(op.Lines.value(2).Text, "Download:Service Info...");
        EXPECT_EQ(op.Totals, (QList<int>{0, 12}));
        EXPECT_EQ(op.LastProgress, 12);

        // What the register should now hold, written by the register's own offsets.
        const TSimParamOffsets at{m.L};
        QByteArray expected = before;
        expected.replace(at.Keeper(0), 20, "ABCDEFGHIJKLMNOPQRST");  // 20: no closing zero
        expected.replace(at.Keeper(1), 4, QByteArray("Ewa", 4));
        expected.replace(at.Keeper(2), 6, QByteArray("Nowak", 6));
        expected.replace(at.Keeper(3), 4, QByteArray("123", 4));
        expected[at.Keeper(4)] = '\0';
        expected[at.ScaleType()] = 2;
        const QByteArray after = SimParamImage(sim.Register());
        EXPECT_EQ(Differences(after, expected), QList<int>{});
        // The bytes after each text's closing zero are still the register's.
        EXPECT_EQ(after[at.Keeper(1) + 4], before[at.Keeper(1) + 4]);
        EXPECT_EQ(dir.ReadFile("staging/para.hex"), after);
    }
}

// Upload stores the register's image in SYSTEM.CFG; a download of every
// group from that file gives the register back exactly the image it had.
TEST_F(ParamSessionFixture, UploadThenFullDownloadLeavesTheRegistersImageByteIdentical) {
    for (const TModelCase &m : kModels) {
        SCOPED_TRACE(m.L);
        UseModel(m);
        const QByteArray original = SimParamImage(sim.Register());
        ASSERT_TRUE(Upload({TUploadItem::Parameter}));
        EXPECT_EQ(Frames(), (kOpening + kImageRead + QStringList{"14/2"}));
        EXPECT_EQ(op.Totals, (QList<int>{0, 12}));
        EXPECT_EQ(op.LastProgress, 12);
        EXPECT_EQ(dir.ReadFile("staging/upfun.hex"), original);

        const std::pair<const char *, QString> stored[] = {
            {"FIS CODE&NUM", "SIM00123456789"},
            {"Keeper Firmname", "SERWIS KAS SIM"},
            {"Tail2", "SEE YOU AGAIN"},
            {"BCode4", "-1"},
            {"BCode10", "36"},
            {"ClerkPWD1", "001"},
            {"ClerkName3", ""},
            {"ECR No.", "1"},
            {"ScaleType", "1"},
            {"Print Speed", "3"},
        };
        for (const auto &[key, value] : stored) EXPECT_EQ(Setting("Default", key), value) << key;
        EXPECT_EQ(Setting("HeaderDefault", "HeaderTxt2"), "VELTRANO");
        EXPECT_EQ(Setting("HeaderDefault", "HeaderBold2"), "1");
        EXPECT_EQ(Setting("HeaderDefault", "HeaderTxt5"), QString(m.L, u'='));
        EXPECT_EQ(Setting("TaxDefault", "Tax-free"), "3");
        EXPECT_EQ(Setting("TaxDefault", "VAT4"), "00.00");

        // Four items, each in its own connect bracket, no final disconnect.
        sim.Register().ClearLog();
        ASSERT_TRUE(Download({TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
                              TDownloadItem::ServiceInfo}));
        const QStringList run = kBracket + kImageRead + kImageWrite + QStringList{"14/2"};
        EXPECT_EQ(Frames(), kOpening + run + run + run + run);
        EXPECT_TRUE(op.ErrorLines().isEmpty());
        EXPECT_EQ(Differences(SimParamImage(sim.Register()), original), QList<int>{});
    }
}

// A register without a tax-free rate, with texts that begin or end with
// blanks and with values outside what the dialogs offer, gets its own image
// back from an upload and a download of every group, also where the file
// named a tax-free rate before.
TEST_F(ParamSessionFixture, RoundTripKeepsARegisterWithoutTaxFreeRateAndOddValues) {
    for (const TModelCase &m : kModels) {
        SCOPED_TRACE(m.L);
        UseModel(m);
        dir.WriteSettings("[TaxDefault]\r\nTax-free=3\r\n");
        const TSimParamOffsets at{m.L};
        QByteArray image = SimDefaultParamImage(m.L);
        auto u16 = [&](int offset, int value) {
            image[offset] = char(value & 0xFF);
            image[offset + 1] = char(value >> 8);
        };
        u16(39, 10000);                                                  // -% 100.00
        u16(41, 65535);                                                  // +% 655.35
        const int vat[9] = {2300, 800, 500, 700, 12345, 0, 1, 9999, 0};  // VAT D no longer 10000
        for (int n = 1; n <= 9; ++n) u16(at.Vat(n), vat[n - 1]);
        image.replace(at.HeaderLine(1), 13, QByteArray("  SIM SHOP  \0", 13));
        image.replace(at.ClerkName(1), 10, QByteArray("  ANNA", 6) + QByteArray(4, '\0'));
        image.replace(at.ClerkName(2), 10, QByteArray("PIOTR  ", 7) + QByteArray(3, '\0'));
        image.replace(at.Keeper(0), 13, QByteArray(" SERWIS KAS \0", 13));
        image.replace(at.Keeper(1), 5, QByteArray("\"JAN\"", 5));  // then the register's bytes
        image[at.Keeper(1) + 5] = '\0';
        image.replace(at.Keeper(3), 13, QByteArray("   601200300\0", 13));
        image[at.LcdDark()] = 0;
        image[at.ScaleType()] = 5;
        image[at.EcrNo()] = 11;  // register 12
        image[at.BaudRate()] = char(200);
        image[at.BarcodeTypes()] = 0;
        image[at.BarcodeTypes() + 1] = 41;
        image[at.BarcodeTypes() + 2] = char(255);
        SetSimParamImage(sim.Register(), image);

        ASSERT_TRUE(Upload({TUploadItem::Parameter}));
        EXPECT_EQ(Setting("TaxDefault", "Tax-free"), "9");
        EXPECT_EQ(Setting("Default", "ClerkName1"), "  ANNA");
        EXPECT_EQ(Setting("Default", "Keeper Firmname"), " SERWIS KAS ");
        ASSERT_TRUE(Download({TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
                              TDownloadItem::ServiceInfo}));
        EXPECT_TRUE(op.ErrorLines().isEmpty());
        EXPECT_EQ(Differences(SimParamImage(sim.Register()), image), QList<int>{});
    }
}

// A read that fails ends the download before anything is written; an upload
// whose read fails leaves SYSTEM.CFG and the staging copy alone.
TEST_F(ParamSessionFixture, FailedReadsWriteNothing) {
    const QByteArray settings = "[Default]\r\nScaleType=2\r\nKeeper Firmname=MINE\r\n";
    dir.WriteSettings(settings);
    const QByteArray before = SimParamImage(sim.Register());
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("5:7", TSimFault::Silence, silence));
    sim.Register().AddFault(silence[0]);
    sim.Link.RetryCount = 1;  // the download's reply window is long: wait it out twice only

    EXPECT_FALSE(Download({TDownloadItem::Parameter}));
    EXPECT_EQ(op.ErrorLines(), QStringList{"Download:parameter...Error!"});
    EXPECT_TRUE(Frames().filter(QRegularExpression("^1/")).isEmpty());
    EXPECT_EQ(SimParamImage(sim.Register()), before);
    EXPECT_FALSE(QFileInfo::exists(dir.Path("staging/para.hex")));

    op = TRecordingOperator();
    EXPECT_FALSE(Upload({TUploadItem::Parameter}));
    EXPECT_EQ(op.ErrorLines(), QStringList{"Upload:parameter...Error!"});
    EXPECT_EQ(dir.Settings(), settings);
    EXPECT_FALSE(QFileInfo::exists(dir.Path("staging/upfun.hex")));
    EXPECT_FALSE(sim.Link.isActive());
}

// An upload that cannot write SYSTEM.CFG says so and fails.
TEST_F(ParamSessionFixture, UploadThatCannotWriteTheSettingsFails) {
    ASSERT_TRUE(QDir().mkpath(state.SettingsPath()));  // a folder where the file should be
    EXPECT_FALSE(Upload({TUploadItem::Parameter}));
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: The register's parameters could not be saved in " +
                                       state.SettingsPath()))
        << op.Boxes[0].toStdString();
    EXPECT_EQ(op.ErrorLines(), QStringList{"Upload:parameter...Error!"});
}

// In a multi-item download each settings transfer connects for itself; when
// that connect fails the transfer reports failure, so the session stops
// instead of going on with the next item on the closed port.
TEST_F(ParamSessionFixture, OwnConnectFailureFailsTheTransferAndTheSession) {
    struct Case {
        TDownloadItems Items;
        TDownloadItem Failing;  // the item whose own connect goes unanswered
        TItemTransfer Transfer;
        QString Blocks;  // the frames of its blocks
    };
    TRegisterTables tables;
    const Case cases[] = {
        {{TDownloadItem::Parameter, TDownloadItem::Tariff},
         TDownloadItem::Parameter,
         DownloadParameters,
         "^(1|5)/"},
        {{TDownloadItem::Tariff, TDownloadItem::Cars},
         TDownloadItem::Tariff,
         [&](TTransferContext &c) { return DownloadTariff(c, tables); },
         "^159/"},
        {{TDownloadItem::Tariff, TDownloadItem::Cars},
         TDownloadItem::Cars,
         [&](TTransferContext &c) { return DownloadCars(c, tables); },
         "^112/"},
    };
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("14:1", TSimFault::Silence, silence));
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.Failing));
        sim.Link.Timing.HandshakeReply = kHandshakeReply;
        MakeSessions(sim);
        sim.Register().ClearFaults();
        sim.Register().ClearLog();
        op = TRecordingOperator();
        int runs = 0;
        TLinkResult result = TLinkResult::Ok;
        sessions->SetDownloadTransfer(k.Failing, [&](TTransferContext &c) {
            for (const TSimFault &f : silence) sim.Register().AddFault(f);
            sim.Link.Timing.HandshakeReply = TSimFixture::SilentReply;
            ++runs;
            result = k.Transfer(c);
            return result;
        });
        EXPECT_FALSE(Download(k.Items));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(result, TLinkResult::Timeout);
        EXPECT_EQ(op.ErrorLines(), QStringList{"Connect...Error"});
        EXPECT_TRUE(Frames().filter(QRegularExpression(k.Blocks)).isEmpty());
        EXPECT_FALSE(sim.Link.isActive());
    }
}

// The tariff block and the car records as the register receives them, with
// their copies on disk.
TEST_F(ParamSessionFixture, TariffAndCarDownloadsSendTheTablesBytes) {
    TRegisterTables tables;
    tables.Tariff[4] = 'C';
    tables.Tariff[21] = 'A';
    tables.Cars[0] = {0, "WX12345ABC", "PO 2"};
    tables.Cars[13] = {13, "Żuk", "KR1"};
    tables.Cars[95] = {95, "LAST", "X"};
    tables.Cars[96] = {96, "NEVERSENT", "-"};
    RegisterTableTransfers(*sessions, tables);

    ASSERT_TRUE(Download({TDownloadItem::Tariff}));
    EXPECT_EQ(Frames(), (kOpening + QStringList{"159/0", "14/2"}));
    EXPECT_EQ(op.Lines.value(2).Text, "Download:Tariff...");
    EXPECT_EQ(op.Totals, (QList<int>{0, 1}));
    EXPECT_EQ(op.LastProgress, 1);
    QByteArray tariff(256, '\0');
    tariff[4] = 0x43;
    tariff[21] = 0x41;
    EXPECT_EQ(SimTariffBlock(sim.Register()), tariff);
    EXPECT_EQ(dir.ReadFile("staging/dn_TARIFF.hex"), tariff);

    sim.Register().ClearLog();
    op = TRecordingOperator();
    ASSERT_TRUE(Download({TDownloadItem::Cars}));
    EXPECT_EQ(Frames(), (kOpening + Blocks(112, 0, 7) + QStringList{"14/2"}));
    EXPECT_EQ(op.Totals, (QList<int>{0, 8}));
    EXPECT_EQ(op.LastProgress, 8);
    const QByteArray cars = SimCarBlocks(sim.Register());
    ASSERT_EQ(cars.size(), 2048);
    EXPECT_EQ(cars.mid(0, 21), Hex("00"
                                   "57583132333435414243"
                                   "504f2032000000000000"));
    // Entry 13: block 1, second record; national letters in Windows-1250.
    EXPECT_EQ(cars.mid(256 + 21, 21), Hex("0d"
                                          "af756b00000000000000"
                                          "4b523100000000000000"));
    // Entry 95: the last record of block 7; the block's last four bytes are zero.
    EXPECT_EQ(cars.mid(7 * 256 + 11 * 21, 21), Hex("5f"
                                                   "4c415354000000000000"
                                                   "58000000000000000000"));
    EXPECT_EQ(cars.mid(7 * 256 + 252, 4), QByteArray(4, '\0'));
    EXPECT_FALSE(cars.contains("NEVERSENT"));
    EXPECT_EQ(dir.ReadFile("dn_CarsMsg.hex"), cars);

    // Both at once: each in its own bracket.
    sim.Register().ClearLog();
    ASSERT_TRUE(Download({TDownloadItem::Tariff, TDownloadItem::Cars}));
    EXPECT_EQ(Frames(), (kOpening + kBracket + QStringList{"159/0", "14/2"} + kBracket +
                         Blocks(112, 0, 7) + QStringList{"14/2"}));
}
