// The parameter image: where each field stands for both header widths, how the
// download patches a register's image group by group, and how an uploaded
// image lands in SYSTEM.CFG.
#include <gtest/gtest.h>

#include <QLocale>
#include <functional>

#include "framelog.h"
#include "settings/ecrsettings.h"
#include "settings/inifile.h"
#include "settings/paramimage.h"
#include "tempprogramdir.h"

namespace {

// An image as a register might hold it: every byte different from its
// neighbours, so a byte written in the wrong place shows.
QByteArray RegisterBytes() {
    // A register-sized image filled with a pattern where each byte is 37 more than the one before,
    // modulo 256. For example, i = 0 gives 11 and i = 1 gives 48. No two neighbours are ever
    // equal, so a field written one byte off breaks a comparison.
    QByteArray b(ParamImageSize, '\0');
    for (int i = 0; i < b.size(); ++i) b[i] = char((i * 37 + 11) & 0xFF);
    return b;
}

// The offsets where two images differ, for a readable failure.
QList<int> Differences(const QByteArray &a, const QByteArray &b) {
    // Offsets where either image has no byte count as differences too. A size mismatch therefore
    // shows up as the trailing offsets, not as an empty list.
    QList<int> at;
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) at << i;
    return at;
}

// Overwrites bytes.size() bytes starting at `at`, keeping the image's length. A value longer than
// its field runs into the next field, as the 26-letter firm name below does.
void Put(QByteArray &image, int at, const QByteArray &bytes) {
    image.replace(at, bytes.size(), bytes);
}

// Each test gets its own temporary program directory. path() names SYSTEM.CFG inside it, and ini()
// opens a new TIniFile on that path at each call.
struct ImageFixture : ::testing::Test {
    TTempProgramDir dir;
    QString path() const { return dir.Path("SYSTEM.CFG"); }
    TIniFile ini() const { return TIniFile(path()); }
};

// A settings file that sets a value in every field the download writes.
const QByteArray kFullSettings =
    "[Default]\r\n"
    "-% rate=05.50\r\n+% rate=12.25\r\nLcd Dark=4\r\nScaleType=2\r\nECR No.=3\r\n"
    "Flag00=1\r\nFlag01=1\r\nFlag06=1\r\n"
    "ClerkName1=Anna\r\nClerkPWD1= 12 \r\nClerkPWD4=999\r\n"
    "BCode1=3\r\nBCode10=36\r\nBaudRate=2\r\n"
    "Keeper Firmname=Firma\r\nKeeper Servicename0=Jan\r\nKeeper Servicename1=Kowalski\r\n"
    "Keeper Telphone0=123456789\r\nKeeper Telphone1=987654321\r\n"
    "[HeaderDefault]\r\nHeaderTxt1=SKLEP\r\nHeaderBold1=0\r\nHeaderTxt2=AB\r\nHeaderBold2=1\r\n"
    "[TaxDefault]\r\nVAT1=23.00\r\nVAT2=08.00\r\nVAT3=05.00\r\nTax-free=2\r\n";

// All four download groups together. Building with these writes every field the download can
// write.
const TDownloadItems kAllGroups = {TDownloadItem::Parameter, TDownloadItem::Vat,
                                   TDownloadItem::Message, TDownloadItem::ServiceInfo};

}  // namespace

// Every field at the offsets the register uses, for L = 24 and L = 48; the
// fields the PC never writes keep the register's bytes.
TEST_F(ImageFixture, FieldsStandAtTheRegistersOffsetsForBothHeaderWidths) {
    struct Offsets {
        int L, header2, trailer, bcode, print, scale, pwd, name, vat, lcd, baud, ecrNo, firm, svc0,
            svc1, tel0, tel1;
    };
    const Offsets cases[] = {
        {24, 71, 167, 215, 225, 250, 341, 349, 389, 435, 457, 820, 837, 857, 877, 897, 917},
        {48, 95, 287, 383, 393, 418, 509, 517, 557, 603, 625, 988, 1005, 1025, 1045, 1065, 1085},
    };
    // The same settings file serves both widths; only the layout changes.
    dir.WriteSettings(kFullSettings);
    for (const Offsets &o : cases) {
        SCOPED_TRACE(o.L);
        // The register image is uniform 0xEE, so any slice of it equals reg.mid(0, n). That lets
        // the checks below compare untouched spans against reg.mid(0, ...) regardless of where
        // they sit.
        const QByteArray reg(ParamImageSize, char(0xEE));
        // The image starts as the register's bytes. BuildParameterImage patches only the groups it
        // is given and leaves every other byte as it was.
        TParamImage image(o.L, reg);
        BuildParameterImage(image, kAllGroups, path());
        const QByteArray &b = image.Bytes();

        EXPECT_EQ(b.mid(3, 14), reg.mid(3, 14));  // fiscal code and number: never written
        // The first two bytes are the -% rate 5.50 as 550 = 0x0226 and the next two the +% rate
        // 12.25 as 1225 = 0x04C9, both low byte first. The four flag bytes follow.
        EXPECT_EQ(b.mid(39, 8), Hex("2602c904fa88a002"));
        EXPECT_EQ(b.mid(47, 6), QByteArray("SKLEP\0", 6));
        // A plain header line is written as its text and one closing zero only; the rest of the
        // line keeps the register's bytes.
        EXPECT_EQ(b.mid(53, 1), "\xEE");  // after the closing zero the register's bytes stay
        // A bold line puts a 0x01 byte before each character, so "AB" takes four bytes. Unlike a
        // plain line, the bold line is zero-filled to the full width L.
        EXPECT_EQ(b.mid(o.header2, o.L), Hex("01410142") + QByteArray(o.L - 4, '\0'));
        EXPECT_EQ(b.mid(o.header2 + o.L, 3 * o.L), reg.mid(0, 3 * o.L));  // lines 3..5
        EXPECT_EQ(b.mid(o.trailer, 2 * o.L), reg.mid(0, 2 * o.L));
        // Each barcode type goes as its value plus one: BCode1=3 gives 04 and BCode10=36 gives
        // 0x25 = 37. Absent keys read as 0 and go as 01.
        EXPECT_EQ(b.mid(o.bcode, 10), Hex("04010101010101010125"));
        EXPECT_EQ(b.mid(o.print, 1), "\xEE");
        EXPECT_EQ(b.mid(o.scale, 1), Hex("02"));
        // Four 16-bit clerk passwords, low byte first. " 12 " is trimmed to 12 = 0x000C, absent
        // ones are 0, and 999 = 0x03E7.
        EXPECT_EQ(b.mid(o.pwd, 8), Hex("0c0000000000e703"));
        EXPECT_EQ(b.mid(o.name, 40), QByteArray("Anna") + QByteArray(36, '\0'));
        // Nine 16-bit VAT rates: A 23.00 as 2300 = 0x08FC and B 8.00 as 800 = 0x0320. Tax-free=2
        // puts 10000 = 0x2710 at the third rate, C, instead of VAT3's 5.00. The remaining six are
        // zero.
        EXPECT_EQ(b.mid(o.vat, 18), Hex("fc082003102700000000000000000000"
                                        "0000"));
        EXPECT_EQ(b.mid(o.lcd, 1), Hex("04"));
        EXPECT_EQ(b.mid(o.baud, 1), Hex("02"));
        // The register number is sent less one: ECR No.=3 goes as 02.
        EXPECT_EQ(b.mid(o.ecrNo, 1), Hex("02"));
        // The firm name and the four service texts are 20-byte fields (837, 857, 877, 897, 917).
        // Each is written as text plus one zero, leaving the rest of its 20 bytes untouched.
        EXPECT_EQ(b.mid(o.firm, 6), QByteArray("Firma\0", 6));
        EXPECT_EQ(b.mid(o.svc0, 4), QByteArray("Jan\0", 4));
        EXPECT_EQ(b.mid(o.svc1, 9), QByteArray("Kowalski\0", 9));
        EXPECT_EQ(b.mid(o.tel0, 10), QByteArray("123456789\0", 10));
        EXPECT_EQ(b.mid(o.tel1, 10), QByteArray("987654321\0", 10));
        // Everything past the last 20-byte service text is register data the download never
        // touches.
        EXPECT_EQ(b.mid(o.tel1 + 20), reg.mid(o.tel1 + 20));  // register data to the end
    }
}

TEST_F(ImageFixture, ServiceInfoAloneChangesTheFiveTextsAndTheScaleTypeOnly) {
    dir.WriteSettings(kFullSettings);
    // Twenty characters fill the firm name field exactly, so no closing zero fits and none is
    // written.
    TIniFile(path()).WriteString(ecrkeys::Default, ecrkeys::KeeperFirmname,
                                 "ABCDEFGHIJKLMNOPQRST");  // 20 characters: no closing zero
    const QByteArray reg = RegisterBytes();
    TParamImage image(48, reg);
    BuildParameterImage(image, {TDownloadItem::ServiceInfo}, path());

    // The expected image is the register's bytes with only the five texts and the scale type at
    // 418 replaced. Differences then lists any byte written outside those fields.
    QByteArray expected = reg;
    Put(expected, 1005, "ABCDEFGHIJKLMNOPQRST");
    Put(expected, 1025, QByteArray("Jan\0", 4));
    Put(expected, 1045, QByteArray("Kowalski\0", 9));
    Put(expected, 1065, QByteArray("123456789\0", 10));
    Put(expected, 1085, QByteArray("987654321\0", 10));
    Put(expected, 418, Hex("02"));
    EXPECT_EQ(Differences(image.Bytes(), expected), QList<int>());
}

TEST_F(ImageFixture, ThreeHeaderLinesLeaveLinesFourAndFiveAsTheRegisterHadThem) {
    // Lines pair with their bold flags in file order: the first line found is
    // "  third  ", bold by HeaderBold1.
    dir.WriteSettings(
        "[HeaderDefault]\r\nHeaderTxt3=  third  \r\nHeaderTxt1=first\r\nHeaderTxt2="
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nHeaderBold1=1\r\n");
    const QByteArray reg = RegisterBytes();
    TParamImage image(24, reg);
    BuildParameterImage(image, {TDownloadItem::Message}, path());

    QByteArray expected = reg;
    // "  third  " is nine characters with its blanks kept. Bold doubles it to 18 bytes, and six
    // zeros fill the line out to 24.
    Put(expected, 47,
        Hex("012001200174016801690172016401200120"
            "000000000000"));
    // "first" is not bold, since HeaderBold2 is absent, so it goes as text plus a closing zero.
    Put(expected, 71, QByteArray("first\0", 6));
    Put(expected, 95, "ABCDEFGHIJKLMNOPQRSTUVWX");  // exactly L: no zero, line 4 untouched
    // With L = 24 the scale type sits at 250. No ScaleType key exists, so it goes as 0.
    Put(expected, 250, Hex("00"));                  // the scale type travels in every run
    EXPECT_EQ(Differences(image.Bytes(), expected), QList<int>());
}

TEST_F(ImageFixture, BoldLineOfTwoCharactersOnAShortModel) {
    // Two bold characters take four bytes, well inside a 24-byte line.
    dir.WriteSettings("[HeaderDefault]\r\nHeaderTxt1=AB\r\nHeaderBold1=1\r\n");
    TParamImage image(24, RegisterBytes());
    BuildParameterImage(image, {TDownloadItem::Message}, path());
    EXPECT_EQ(image.Bytes().mid(47, 24), Hex("01410142") + QByteArray(20, '\0'));

    // Storing into a separate directory shows that the image alone is enough to give back the text
    // and its bold flag.
    TTempProgramDir other;
    ASSERT_TRUE(StoreParameterImage(image, other.Path("SYSTEM.CFG")));
    TIniFile stored(other.Path("SYSTEM.CFG"));
    EXPECT_EQ(stored.ReadString("HeaderDefault", "HeaderTxt1", "-"), "AB");
    EXPECT_TRUE(stored.ReadBool("HeaderDefault", "HeaderBold1", false));
}

// A bold line needs two bytes per character, so a 24-byte line holds 12 characters. Of the 16
// given, A through L go and M through P are dropped.
TEST_F(ImageFixture, BoldLineIsCutToHalfTheWidth) {
    dir.WriteSettings("[HeaderDefault]\r\nHeaderTxt1=ABCDEFGHIJKLMNOP\r\nHeaderBold1=1\r\n");
    TParamImage image(24, RegisterBytes());
    BuildParameterImage(image, {TDownloadItem::Message}, path());
    EXPECT_EQ(image.Bytes().mid(47, 24), Hex("014101420143014401450146014701480149014a014b014c"));
}

// Tax-free names a rate by its zero-based index: 2 is VAT C.
TEST_F(ImageFixture, TaxFreeRateTravelsAsTheMarkAndComesBackAsItsIndex) {
    // VAT3=07.00 is overridden by the tax-free mark, and VAT2 is absent so it goes as 0.
    dir.WriteSettings("[TaxDefault]\r\nVAT1=23.00\r\nVAT3=07.00\r\nTax-free=2\r\n");
    TParamImage image(24, RegisterBytes());
    BuildParameterImage(image, {TDownloadItem::Vat}, path());
    // VAT C is the third 16-bit rate, so it sits at 389 + 2*2 = 393.
    EXPECT_EQ(image.U16(389 + 4), 10000);  // VAT C, whatever VAT3 holds
    EXPECT_EQ(image.U16(389 + 16), 0);     // VAT I is no longer tax-free

    TTempProgramDir other;
    // The stale Tax-free=8 in the target file must be replaced by what the image says.
    other.WriteSettings("[TaxDefault]\r\nTax-free=8\r\n");
    ASSERT_TRUE(StoreParameterImage(image, other.Path("SYSTEM.CFG")));
    TIniFile stored(other.Path("SYSTEM.CFG"));
    EXPECT_EQ(stored.ReadInteger("TaxDefault", "Tax-free", -1), 2);
    // The rate that carries the mark is stored as 00.00, with only its index kept under Tax-free.
    EXPECT_EQ(stored.ReadString("TaxDefault", "VAT3", "-"), "00.00");
    EXPECT_EQ(stored.ReadString("TaxDefault", "VAT1", "-"), "23.00");
    EXPECT_EQ(stored.ReadString("TaxDefault", "VAT9", "-"), "00.00");

    // Without the mark Tax-free says that no rate is tax-free, whatever the
    // file had; with two the last wins.
    TParamImage none(24);
    ASSERT_TRUE(StoreParameterImage(none, other.Path("SYSTEM.CFG")));
    EXPECT_EQ(TIniFile(other.Path("SYSTEM.CFG")).ReadInteger("TaxDefault", "Tax-free", -1), 9);
    TParamImage two(24);
    // Marks at VAT A (index 0) and VAT F (389 + 10, index 5); the stored index is 5, the later
    // one.
    two.SetU16(389, 10000);
    two.SetU16(389 + 10, 10000);
    ASSERT_TRUE(StoreParameterImage(two, other.Path("SYSTEM.CFG")));
    EXPECT_EQ(TIniFile(other.Path("SYSTEM.CFG")).ReadInteger("TaxDefault", "Tax-free", -1), 5);
}

// A register without a tax-free rate gets its rates back as they were, also
// when the file named a tax-free rate before the upload.
TEST_F(ImageFixture, ImageWithoutTaxFreeRateComesBackWithoutOne) {
    // Three starting files: no file content, one naming C tax-free, and one naming no rate
    // tax-free with a VAT9 value. In each case the upload must overwrite Tax-free with 9.
    const QByteArray before[] = {"", "[TaxDefault]\r\nTax-free=2\r\n",
                                 "[TaxDefault]\r\nTax-free=8\r\nVAT9=05.00\r\n"};
    for (const QByteArray &file : before) {
        SCOPED_TRACE(file.toStdString());
        const TParamLayout at(24);
        QByteArray b = RegisterBytes();
        // No rate holds 10000, so the image has no tax-free rate. Values such as 12345 and 65535
        // must still come back exactly through their keys.
        const int vat[9] = {2300, 800, 500, 0, 12345, 9999, 1, 0, 65535};
        for (int n = 1; n <= 9; ++n) {
            // Rates are stored low byte first: 2300 = 0x08FC goes as FC then 08.
            b[at.Vat(n)] = char(vat[n - 1] & 0xFF);
            b[at.Vat(n) + 1] = char(vat[n - 1] >> 8);
        }
        dir.WriteSettings(file);
        ASSERT_TRUE(StoreParameterImage(TParamImage(24, b), path()));
        EXPECT_EQ(ini().ReadInteger("TaxDefault", "Tax-free", -1), 9);
        TParamImage image(24, b);
        BuildParameterImage(image, {TDownloadItem::Vat}, path());
        // Building from the stored keys onto the same bytes gives back every rate unchanged. So
        // Tax-free=9 leads to no mark being written.
        EXPECT_EQ(Differences(image.Bytes(), b), QList<int>());
    }
}

TEST_F(ImageFixture, AbsentTaxFreeMakesVatIThemark) {
    TParamImage image(48, RegisterBytes());
    BuildParameterImage(image, {TDownloadItem::Vat}, path());  // no settings file at all
    // Rates A..H are 16-bit values at 557, 559, ... 571.
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(image.U16(557 + 2 * (n - 1)), 0) << n;
    EXPECT_EQ(image.U16(557 + 16), 10000);
}

TEST_F(ImageFixture, RegisterNumberIsSentLessOneAndStoredUnderOneKey) {
    dir.WriteSettings("[Default]\r\nECR No.=1\r\n");
    TParamImage image(24, RegisterBytes());
    BuildParameterImage(image, {TDownloadItem::Parameter}, path());
    // ECR No.=1 goes as 0 at offset 820 (L = 24).
    EXPECT_EQ(image.U8(820), 0);

    ASSERT_TRUE(StoreParameterImage(image, path()));
    EXPECT_EQ(ini().ReadInteger("Default", "ECR No.", -1), 1);
    // Exactly one key line starting "ECR N" exists, spelled "ECR NO.". The read under "ECR No."
    // still finds it.
    EXPECT_EQ(dir.Settings().count("ECR N"), 1);
    EXPECT_TRUE(dir.Settings().contains("ECR NO.=1\r\n"));

    // Absent, the register number is 5.
    TTempProgramDir empty;
    // With no key the register number is 5, sent as 4 at offset 988 (L = 48).
    TParamImage fresh(48, RegisterBytes());
    BuildParameterImage(fresh, {TDownloadItem::Parameter}, empty.Path("SYSTEM.CFG"));
    EXPECT_EQ(fresh.U8(988), 4);
}

TEST_F(ImageFixture, ClerkPasswordsTravelAsNumbersAndComeBackWithEveryDigit) {
    // Three problem inputs: " 12 " trims to 12, "abc" reads as 0, and ClerkPWD4 is absent.
    dir.WriteSettings("[Default]\r\nClerkPWD1= 12 \r\nClerkPWD2=0\r\nClerkPWD3=abc\r\n");
    TParamImage image(24, RegisterBytes());
    BuildParameterImage(image, {TDownloadItem::Parameter}, path());
    EXPECT_EQ(image.Bytes().mid(341, 8), Hex("0c00000000000000"));  // absent and "abc" are 0

    // Clerk 3's password sits at 341 + 4 and clerk 4's at 341 + 6, two bytes each.
    image.SetU16(341 + 4, 65535);
    image.SetU16(341 + 6, 1234);  // a longer number keeps every digit
    TTempProgramDir other;
    ASSERT_TRUE(StoreParameterImage(image, other.Path("SYSTEM.CFG")));
    TIniFile stored(other.Path("SYSTEM.CFG"));
    // Stored passwords are zero-padded to at least three digits: 12 becomes "012" and 0 becomes
    // "000". Longer values keep every digit.
    const QStringList expected = {"012", "000", "65535", "1234"};
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(stored.ReadString("Default", ecrkeys::ClerkPWD(n), "-"), expected[n - 1]) << n;
}

TEST_F(ImageFixture, BarcodeTypesTravelPlusOneAndAZeroByteComesBackAsMinusOne) {
    TParamImage image(24, RegisterBytes());
    // Byte n+1 goes into BCode(n+1), stored as one less. Byte 0 for BCode1 gives -1, byte 2 for
    // BCode2 gives 1, and byte 10 for BCode10 gives 9.
    for (int n = 0; n < 10; ++n) image.SetU8(215 + n, n == 0 ? 0 : n + 1);
    ASSERT_TRUE(StoreParameterImage(image, path()));
    EXPECT_EQ(ini().ReadInteger("Default", "BCode1", 99), -1);
    EXPECT_EQ(ini().ReadInteger("Default", "BCode2", 99), 1);
    EXPECT_EQ(ini().ReadInteger("Default", "BCode10", 99), 9);
}

TEST_F(ImageFixture, OptionBitsFollowTheirPolarity) {
    // Every key set: the ten inverted bits are clear, all others set.
    QByteArray settings = "[Default]\r\n";
    // Keys Flag00..Flag37 are named by byte 0..3 and bit 0..7, giving 32 keys, one per bit of the
    // four flag bytes at 43..46.
    for (int byte = 0; byte < 4; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            settings += ecrkeys::Flag(byte, bit).toLatin1() + "=1\r\n";
    dir.WriteSettings(settings);
    TParamImage image(24, RegisterBytes());
    BuildParameterImage(image, {TDownloadItem::Parameter}, path());
    EXPECT_EQ(image.Bytes().mid(43, 4), Hex("46775ffd"));

    // An image with every bit set stores the inverted keys as 0 and all others as 1.
    image.SetU16(43, 0xFFFF);
    image.SetU16(45, 0xFFFF);
    TTempProgramDir other;
    ASSERT_TRUE(StoreParameterImage(image, other.Path("SYSTEM.CFG")));
    TIniFile stored(other.Path("SYSTEM.CFG"));
    // Collects the keys stored as false. With every bit set, these must be exactly the inverted
    // ones.
    QStringList cleared;
    for (int byte = 0; byte < 4; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (!stored.ReadBool("Default", ecrkeys::Flag(byte, bit), true))
                cleared << ecrkeys::Flag(byte, bit);
    EXPECT_EQ(cleared, (QStringList{"Flag00", "Flag03", "Flag04", "Flag05", "Flag07", "Flag13",
                                    "Flag17", "Flag25", "Flag27", "Flag31"}));
}

TEST_F(ImageFixture, UploadStoresEveryFieldOfTheImage) {
    // Each Put fills one field at its L = 48 offset. Bytes outside the fields keep RegisterBytes'
    // pattern, which the upload must not turn into keys.
    QByteArray b = RegisterBytes();
    // Fourteen bytes at offset 3: a 4-character fiscal code and a 10-digit number, stored together
    // under one key.
    Put(b, 3, "KODA1234567890");  // fiscal code "KODA", number "1234567890"
    Put(b, 39,
        Hex("2602"
            "1027"));  // -% 5.50, +% 100.00
    // Text stops at the first zero, so "xyz" after it is dropped. The leading and trailing blanks
    // are kept.
    Put(b, 47, QByteArray("  Sklep u Jana  \0xyz", 20));
    Put(b, 95, Hex("01410142") + QByteArray(44, '\0'));
    Put(b, 143, QByteArray("line\r\nthree\0", 12));  // a line break cannot enter the file
    Put(b, 287, QByteArray("Dziekujemy\0", 11));
    Put(b, 335, QByteArray("Zapraszamy\0", 11));
    // Offsets 393 and 418 are print speed and scale type for L = 48.
    Put(b, 393, Hex("07"));
    Put(b, 418, Hex("01"));
    Put(b, 517, QByteArray("Ewa\0\0\0\0\0\0\0", 10));
    Put(b, 603, Hex("03"));
    Put(b, 625, Hex("05"));
    // 988 holds the register number less one, so 08 stores as ECR No.=9.
    Put(b, 988, Hex("08"));
    // Only the 20-byte firm field (1005..1024) is stored under Keeper Firmname. The last six
    // letters overwrite the start of service text 0 at 1025.
    Put(b, 1005, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // 20 of them belong to the firm name
    // Offset 1065 is Keeper Telphone0: 12 digits and a zero.
    Put(b, 1065, QByteArray("123456789012\0", 13));
    TParamImage reg(48, b);
    ASSERT_TRUE(StoreParameterImage(reg, path()));

    const TIniFile s = ini();
    EXPECT_EQ(s.ReadString("Default", "FIS CODE&NUM", "-"), "KODA1234567890");
    EXPECT_EQ(s.ReadString("Default", "-% rate", "-"), "05.50");
    EXPECT_EQ(s.ReadString("Default", "+% rate", "-"), "100.00");
    EXPECT_EQ(s.ScanHeaderLines().value(0), "  Sklep u Jana  ");
    EXPECT_EQ(s.ReadString("HeaderDefault", "HeaderTxt2", "-"), "AB");
    EXPECT_EQ(s.ReadString("HeaderDefault", "HeaderTxt3", "-"), "line  three");
    EXPECT_EQ(s.ReadInteger("HeaderDefault", "HeaderBold2", -1), 1);
    EXPECT_EQ(s.ReadInteger("HeaderDefault", "HeaderBold1", -1), 0);
    EXPECT_EQ(s.ReadString("Default", "Tail1", "-"), "Dziekujemy");
    EXPECT_EQ(s.ReadString("Default", "Tail2", "-"), "Zapraszamy");
    EXPECT_EQ(s.ReadInteger("Default", "Print Speed", -1), 7);
    EXPECT_EQ(s.ReadInteger("Default", "ScaleType", -1), 1);
    EXPECT_EQ(s.ReadString("Default", "ClerkName1", "-"), "Ewa");
    EXPECT_EQ(s.ReadInteger("Default", "Lcd Dark", -1), 3);
    EXPECT_EQ(s.ReadInteger("Default", "BaudRate", -1), 5);
    EXPECT_EQ(s.ReadInteger("Default", "ECR No.", -1), 9);
    EXPECT_EQ(s.ReadString("Default", "Keeper Firmname", "-"), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(s.ReadString("Default", "Keeper Telphone0", "-"), "123456789012");
}

// Texts of the image with blanks at their ends, or enclosed in quotes, land in
// the file so that they read as they were and go back as the same bytes.
TEST_F(ImageFixture, TextsKeepTheirBlanksAndQuotesThroughTheFile) {
    const TParamLayout at(48);
    QByteArray b = RegisterBytes();
    // Sixteen bytes are written but the field holds 14, so the stored value ends at "8". The blank
    // and "9" beyond it fall outside the field.
    Put(b, 3, "  AB 0123456789 ");  // fiscal code "  AB", number " 0123456789"[..10]
    Put(b, at.TrailerLine(1), QByteArray("  thanks  \0", 11));
    Put(b, at.ClerkName(1), QByteArray("  Ewa", 5) + QByteArray(5, '\0'));
    Put(b, at.ClerkName(2), QByteArray("Jan ", 4) + QByteArray(6, '\0'));
    Put(b, at.KeeperFirmname(), QByteArray(" SERWIS KAS  \0", 14));
    Put(b, at.KeeperServicename(0), QByteArray("\"Jan\"\0", 6));
    Put(b, at.KeeperServicename(1), QByteArray("   \0", 4));
    Put(b, at.KeeperTelphone(0), QByteArray("'601'\0", 6));
    // Exactly 20 bytes fill the field, so the stored text runs to its end with no closing zero.
    Put(b, at.KeeperTelphone(1), "12345678901234567 89");  // full width, no zero
    ASSERT_TRUE(StoreParameterImage(TParamImage(48, b), path()));

    const std::pair<QString, QString> stored[] = {
        {"FIS CODE&NUM", "  AB 012345678"},
        {"Tail1", "  thanks  "},
        {"ClerkName1", "  Ewa"},
        {"ClerkName2", "Jan "},
        {"Keeper Firmname", " SERWIS KAS  "},
        {"Keeper Servicename0", "\"Jan\""},
        {"Keeper Servicename1", "   "},
        {"Keeper Telphone0", "'601'"},
        {"Keeper Telphone1", "12345678901234567 89"},
    };
    // Each value must read back with its blanks and quotes exactly as the image had them.
    for (const auto &[key, value] : stored)
        EXPECT_EQ(ini().ReadString("Default", key, "-"), value) << key.toStdString();

    // Building ServiceInfo from the stored keys must reproduce every original byte, blanks and
    // quotes included.
    TParamImage image(48, b);
    BuildParameterImage(image, {TDownloadItem::ServiceInfo}, path());
    EXPECT_EQ(Differences(image.Bytes(), b), QList<int>());
    // The Parameter group writes the clerk names; a leading or trailing blank must survive the
    // round trip.
    BuildParameterImage(image, {TDownloadItem::Parameter}, path());
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(image.Bytes().mid(at.ClerkName(n), 10), b.mid(at.ClerkName(n), 10)) << n;
}

// Sets the default locale for one test and restores the C locale when it goes out of scope. A
// failed ASSERT that leaves the test early still resets it for the following tests.
struct LocaleGuard {
    explicit LocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

TEST_F(ImageFixture, RatesUseTheLocalesSeparatorBothWays) {
    LocaleGuard polish(QLocale(QLocale::Polish, QLocale::Poland));
    TParamImage image(24);
    // 550 at offset 39 is the -% rate, 5.50.
    image.SetU16(39, 550);
    ASSERT_TRUE(StoreParameterImage(image, path()));
    // Under the Polish locale, the stored rate uses a comma as its separator.
    EXPECT_EQ(ini().ReadString("Default", "-% rate", "-"), "05,50");

    // A file written on a PC with a comma reads the same on one with a point,
    // and the reverse: a rate is never read as 0 for its separator.
    dir.WriteSettings("[Default]\r\n-% rate=05,50\r\n+% rate=12.25\r\n");
    TParamImage comma(24);
    BuildParameterImage(comma, {TDownloadItem::Parameter}, path());
    EXPECT_EQ(comma.U16(39), 550);
    EXPECT_EQ(comma.U16(41), 1225);
    // Switches to a point-separator locale inside the guard's scope. The guard still restores C at
    // the end.
    QLocale::setDefault(QLocale::c());
    TParamImage point(24);
    BuildParameterImage(point, {TDownloadItem::Parameter}, path());
    EXPECT_EQ(point.U16(39), 550);
    EXPECT_EQ(point.U16(41), 1225);
}

namespace {

// A register's image with ordinary values in every field the keys hold.
QByteArray OrdinaryImage(int L) {
    // Fills every key-bearing field with a value the keys can state exactly, so a store-then-build
    // round trip returns the same bytes.
    const TParamLayout at(L);
    QByteArray b = RegisterBytes();
    Put(b, at.HeaderLine(1), QByteArray("Sklep\0", 6));
    // A bold header line: four characters, each after a 0x01 byte, then zeros to width L.
    Put(b, at.HeaderLine(2), Hex("015801590120015a") + QByteArray(L - 8, '\0'));
    // A header line that fills the full width with no closing zero.
    Put(b, at.HeaderLine(3), QByteArray(L, 'x'));
    Put(b, at.HeaderLine(4), QByteArray("\0", 1));
    Put(b, at.HeaderLine(5), QByteArray("  two blanks  \0", 15));
    // Barcode type 3 is zero, which stores as -1. The others are multiples of 3 and store as one
    // less.
    for (int n = 1; n <= 10; ++n) b[at.BarcodeTypes() + n - 1] = char(n == 3 ? 0 : n * 3);
    for (int n = 1; n <= 4; ++n) {
        // Clerk 2's password is 0, the others 999 (0x03E7); each stores as a key of at least three
        // digits.
        Put(b, at.ClerkPWD(n), Hex(n == 2 ? "0000" : "e703"));
        Put(b, at.ClerkName(n), QByteArray("Clerk") + QByteArray(5, '\0'));
    }
    // VAT D carries 0x2710 = 10000, the value these tests treat as the tax-free mark. The other
    // rates are 23.00.
    for (int n = 1; n <= 9; ++n) Put(b, at.Vat(n), n == 4 ? Hex("1027") : Hex("fc08"));
    Put(b, at.KeeperFirmname(), QByteArray("Serwis\0", 7));
    // Twenty letters fill the 20-byte service field with no closing zero.
    Put(b, at.KeeperServicename(0), "ABCDEFGHIJKLMNOPQRST");
    Put(b, at.KeeperServicename(1), QByteArray("\0", 1));
    Put(b, at.KeeperTelphone(0), QByteArray("601200300\0", 10));
    Put(b, at.KeeperTelphone(1), QByteArray("+48 22 1234567\0", 15));
    return b;
}

}  // namespace

// Upload then download against the same register: the image goes back as it came.
TEST_F(ImageFixture, UploadThenDownloadLeavesTheRegistersImageByteIdentical) {
    for (int L : {24, 48}) {
        SCOPED_TRACE(L);
        const QByteArray b = OrdinaryImage(L);

        TTempProgramDir pc;
        const QString settings = pc.Path("SYSTEM.CFG");
        // Stores the upload into a fresh file, then rebuilds onto the same register bytes.
        ASSERT_TRUE(StoreParameterImage(TParamImage(L, b), settings));
        TParamImage image(L, b);
        BuildParameterImage(image, kAllGroups, settings);
        EXPECT_EQ(Differences(image.Bytes(), b), QList<int>());

        // And the settings come back as they were stored.
        const QByteArray first = pc.Settings();
        ASSERT_TRUE(StoreParameterImage(image, settings));
        EXPECT_EQ(pc.Settings(), first);
    }
}

// Values the keys cannot say go back as the register had them: to the same
// register, and to one that holds other bytes since (every field the download
// writes then holds the uploaded bytes).
TEST_F(ImageFixture, UploadThenDownloadGivesBackWhatTheKeysCannotSay) {
    // Each case pairs a name for the trace with a lambda that writes one value the keys cannot
    // express. The lambda returns the (offset, width) fields it changed.
    struct Case {
        const char *name;
        // Puts the unusual value into `b`; returns the fields it wrote.
        std::function<QList<std::pair<int, int>>(const TParamLayout &, QByteArray &)> put;
    };
    const Case cases[] = {
        {"clerk password 1234",
         [](const TParamLayout &at, QByteArray &b) {
             // 0x04D2 = 1234 has four digits, so the key alone could not carry it back.
             Put(b, at.ClerkPWD(1), Hex("d204"));
             return QList<std::pair<int, int>>{{at.ClerkPWD(1), 2}};
         }},
        {"clerk password 65535",
         [](const TParamLayout &at, QByteArray &b) {
             Put(b, at.ClerkPWD(4), Hex("ffff"));
             return QList<std::pair<int, int>>{{at.ClerkPWD(4), 2}};
         }},
        {"VAT C and E both tax-free",
         [](const TParamLayout &at, QByteArray &b) {
             // VAT D loses its mark while C and E both get 10000, which a single Tax-free index
             // cannot express.
             Put(b, at.Vat(4), Hex("fc08"));
             Put(b, at.Vat(3), Hex("1027"));
             Put(b, at.Vat(5), Hex("1027"));
             return QList<std::pair<int, int>>{{at.Vat(3), 2}, {at.Vat(4), 2}, {at.Vat(5), 2}};
         }},
        {"bytes after a clerk name's zero",
         [](const TParamLayout &at, QByteArray &b) {
             // Bytes after the zero in a clerk name are not in the name key but must still come
             // back.
             Put(b, at.ClerkName(2), QByteArray("Ann\0xyz\xff\x01\0\x07", 10));
             return QList<std::pair<int, int>>{{at.ClerkName(2), 10}};
         }},
        {"a line break in a service text",
         [](const TParamLayout &at, QByteArray &b) {
             Put(b, at.KeeperServicename(1), QByteArray("Jan\r\nNowak\0", 11));
             // The service field is 20 bytes wide. The line break cannot pass through the key, so
             // the whole field is compared.
             return QList<std::pair<int, int>>{{at.KeeperServicename(1), 20}};
         }},
        {"a header line with a bold mark only at its start",
         [](const TParamLayout &at, QByteArray &b) {
             // A line bold only at its first character, unlike the all-or-nothing HeaderBold key.
             Put(b, at.HeaderLine(3), Hex("01414243") + QByteArray(at.L - 4, '\0'));
             return QList<std::pair<int, int>>{{at.HeaderLine(3), at.L}};
         }},
    };
    for (const Case &c : cases)
        for (int L : {24, 48}) {
            SCOPED_TRACE(std::string(c.name) + ", L " + std::to_string(L));
            const TParamLayout at(L);
            QByteArray b = OrdinaryImage(L);
            const QList<std::pair<int, int>> fields = c.put(at, b);
            TTempProgramDir pc;
            const QString settings = pc.Path("SYSTEM.CFG");
            ASSERT_TRUE(StoreParameterImage(TParamImage(L, b), settings));

            TParamImage same(L, b);
            BuildParameterImage(same, kAllGroups, settings);
            EXPECT_EQ(Differences(same.Bytes(), b), QList<int>());

            // A register holding all 0xFF: every field the download writes must take the uploaded
            // bytes, not those of this register.
            TParamImage other(L, QByteArray(ParamImageSize, char(0xFF)));
            BuildParameterImage(other, kAllGroups, settings);
            for (auto [offset, width] : fields)
                EXPECT_EQ(other.Bytes().mid(offset, width).toHex(), b.mid(offset, width).toHex());
        }
}

// A key the operator changed goes as it says; the fields whose keys are as
// the upload wrote them keep the uploaded bytes.
TEST_F(ImageFixture, ChangedKeysGoAsTheySayTheOthersAsUploaded) {
    const TParamLayout at(24);
    QByteArray b = OrdinaryImage(24);
    // 0x04D2 = 1234: a password the key alone cannot state.
    Put(b, at.ClerkPWD(1), Hex("d204"));
    // Clerk names 2 and 3 each carry bytes after their zero. Only name 2's key is changed below.
    Put(b, at.ClerkName(2), QByteArray("Ann\0xyz\0\0\0", 10));
    Put(b, at.ClerkName(3), QByteArray("Ola\0junk\0\0", 10));
    Put(b, at.Vat(3), Hex("1027"));
    Put(b, at.Vat(4), Hex("fc08"));
    Put(b, at.Vat(5), Hex("1027"));
    ASSERT_TRUE(StoreParameterImage(TParamImage(24, b), path()));
    {
        TIniFile edit(path());
        // The three edits are written together when the batch commits.
        TIniFile::Batch batch(edit);
        edit.WriteString("Default", "ClerkPWD1", "777");
        edit.WriteString("Default", "ClerkName2", "Ewa");
        edit.WriteString("TaxDefault", "Tax-free", "0");  // VAT A now, E a rate of 00.00
        ASSERT_TRUE(batch.Commit());
    }
    TParamImage image(24, b);
    BuildParameterImage(image, kAllGroups, path());
    QByteArray expected = b;
    // The changed password 777 = 0x0309 goes as 09 03.
    Put(expected, at.ClerkPWD(1), Hex("0903"));
    // The changed name goes as its text and zeros; the trailing bytes of the uploaded name are
    // gone.
    Put(expected, at.ClerkName(2), QByteArray("Ewa\0\0\0\0\0\0\0", 10));
    // Tax-free=0 puts the mark on VAT A, and VAT E becomes 0. VAT C's key was untouched, so its
    // uploaded 10000 stays.
    Put(expected, at.Vat(1), Hex("1027"));
    Put(expected, at.Vat(5), Hex("0000"));
    EXPECT_EQ(Differences(image.Bytes(), expected), QList<int>());

    // The uploaded image of another header width is not used: the keys alone.
    TParamImage wide(48, OrdinaryImage(48));
    BuildParameterImage(wide, kAllGroups, path());
    const TParamLayout at48(48);
    // From the key alone, clerk name 3 is "Ola" and zeros; its trailing "junk" is lost.
    EXPECT_EQ(wide.Bytes().mid(at48.ClerkName(3), 10), QByteArray("Ola\0\0\0\0\0\0\0", 10));
    EXPECT_EQ(wide.U16(at48.Vat(3)), 0);
    // Nor is an image whose hex was damaged.
    QByteArray settings = dir.Settings();
    // block + 7 is the first character after "=", so block + 9 lands inside the hex text. 'x' is
    // not a hex digit, which invalidates the stored image.
    const qsizetype block = settings.indexOf("Block1=");
    ASSERT_GE(block, 0);
    settings[block + 9] = 'x';
    dir.WriteSettings(settings);
    TParamImage damaged(24, b);
    BuildParameterImage(damaged, kAllGroups, path());
    EXPECT_EQ(damaged.Bytes().mid(at.ClerkName(3), 10), QByteArray("Ola\0\0\0\0\0\0\0", 10));
}

TEST_F(ImageFixture, BlocksCarryTheirPartOfTheImage) {
    TParamImage image(24);
    // Each block n is 256 bytes of value n+1, laid into bytes n*256 .. n*256+255.
    for (int n = 0; n < ParamBlockCount; ++n) image.SetBlock(n, QByteArray(256, char(n + 1)));
    EXPECT_EQ(image.Bytes().size(), ParamImageSize);
    EXPECT_EQ(image.U8(255), 1);
    EXPECT_EQ(image.U8(256), 2);
    // Byte 3071 = 12*256 - 1 is the last byte of block 11, which holds 12.
    EXPECT_EQ(image.U8(3071), 12);
    EXPECT_EQ(image.Block(11), QByteArray(256, char(12)));
}

TEST(RateTexts, ReadFormatAndShowInTheEdit) {
    struct Case {
        QString text;
        int hundredths;
    };
    // Rates round to the nearest hundredth, half up: 0.005 gives 1, 0.285 gives 29, 1.005 gives
    // 101. A comma counts as the separator. Text with two separators, or none that parses, reads
    // as 0, while a leading minus is kept.
    const Case reads[] = {{"05.50", 550},  {" 5.5 ", 550}, {"100", 10000}, {"0.005", 1},
                          {"", 0},         {"abc", 0},     {"5,50", 550},  {".", 0},
                          {"-1.25", -125}, {"12.3.4", 0},  {"0.285", 29},  {"1.005", 101},
                          {"12,5.0", 0}};
    for (const Case &c : reads)
        EXPECT_EQ(ReadRateHundredths(c.text), c.hundredths) << c.text.toStdString();
    EXPECT_EQ(FormatRateText(550), "05.50");
    EXPECT_EQ(FormatRateText(0), "00.00");
    // At least two integer digits and always two decimals: 10000 gives "100.00".
    EXPECT_EQ(FormatRateText(10000), "100.00");
    EXPECT_EQ(FormatRateText(65535), "655.35");
    EXPECT_EQ(DefaultRateText(), "00.00");
    EXPECT_EQ(RateEditText("07.25"), "07.25");
    EXPECT_EQ(RateEditText("07,25"), "07.25");  // the mask keeps the digits
    EXPECT_EQ(RateEditText("5"), "05.00");
    // The edit holds two integer digits, so a rate of 100 or more shows as "00.00".
    EXPECT_EQ(RateEditText("100.00"), "00.00");  // beyond what the edit holds
    EXPECT_EQ(RateEditText("junk"), "00.00");
}

TEST(ParamImage, DifferencesAreNamedByTheirField) {
    // A register of 24-character header lines with VAT B at 8.00 and the
    // tax-free rate at E.
    TParamImage held(24);
    held.SetU16(held.Layout.Vat(2), 800);
    held.SetU16(held.Layout.Vat(5), TaxFreeMark);
    held.SetPlainHeaderLine(2, "SKLEP");
    held.SetU16(held.Layout.ClerkPWD(1), 1234);
    struct TCase {
        const char *what;
        std::function<void(TParamImage &)> change;
        QStringList lines;
    } cases[] = {
        {"nothing", [](TParamImage &) {}, {}},
        {"a VAT rate",
         [](TParamImage &i) { i.SetU16(i.Layout.Vat(2), 500); },
         {"VAT B 8.00 -> 5.00"}},
        {"the tax-free rate moves",
         [](TParamImage &i) {
             // Moving the mark yields one line per rate changed, A first and then E.
             i.SetU16(i.Layout.Vat(5), 0);
             i.SetU16(i.Layout.Vat(1), TaxFreeMark);
         },
         {"VAT A 0.00 -> tax-free", "VAT E tax-free -> 0.00"}},
        {"a header line",
         [](TParamImage &i) { i.SetPlainHeaderLine(2, "SKLEP 2"); },
         {"header line 2 \"SKLEP\" -> \"SKLEP 2\""}},
        {"a password is never shown",
         [](TParamImage &i) { i.SetU16(i.Layout.ClerkPWD(1), 4321); },
         {"clerk 1 password changed"}},
        {"a byte of no field",
         [](TParamImage &i) { i.SetU8(i.Layout.End() + 5, 0x41); },
         {QString("byte %1 0x00 -> 0x41").arg(held.Layout.End() + 5)}},
    };
    // Each case starts from a copy of the held bytes, changes one thing, and expects exactly the
    // listed lines.
    for (const TCase &c : cases) {
        TParamImage sent(24, held.Bytes());
        c.change(sent);
        // A byte beyond Layout.End() belongs to no field, so it is reported by offset with hex
        // values.
        EXPECT_EQ(ParamImageDifferences(held.Bytes(), sent.Bytes(), 24), c.lines) << c.what;
    }
}
