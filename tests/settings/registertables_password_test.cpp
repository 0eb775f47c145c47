// The tariff and car blocks as the register takes them, and the service
// password kept as a salted hash.
#include <gtest/gtest.h>

#include "settings/inifile.h"
#include "settings/registertables.h"
#include "settings/servicepassword.h"
#include "tempprogramdir.h"

// Checks the fixed blocks TariffBlock and CarBlocks build from TRegisterTables, and the service
// password kept in [Access] as "pbkdf2-sha256$iterations$salt$hash". PBKDF2-SHA256 is checked
// against fixed vectors, and PasswordMatches must refuse any stored value not in that exact form
// or not using the program's parameters. CheckServicePassword accepts the factory answer while no
// hash is stored, writes a salted hash on first use and keeps it, and SetServicePassword replaces
// it. Answers are trimmed of blanks and control characters at the ends only.
TEST(RegisterTables, TariffBlockIsTheTableAndZeros) {
    TRegisterTables t;
    t.Tariff[4] = 'C';
    t.Tariff[21] = 'I';
    // The tariff table fills a 256-byte block and every byte not set stays zero.
    const QByteArray block = TariffBlock(t);
    ASSERT_EQ(block.size(), 256);
    QByteArray expected(256, '\0');
    expected[4] = 'C';
    expected[21] = 'I';
    EXPECT_EQ(block, expected);
}

// Each car record is 21 bytes: the number byte, an identifier padded or cut to 10, then a 10-byte
// field. Twelve records fill 252 bytes of a 256-byte block, leaving a 4-byte zero tail. The 2048
// bytes are eight blocks, or 96 records, so entry 96 is left out.
TEST(RegisterTables, CarRecordsTwelveToABlockAndOnlyCompleteBlocks) {
    TRegisterTables t;
    // Numbering each entry by its index makes each record's first byte show where it landed.
    for (int e = 0; e < CarCount; ++e) t.Cars[size_t(e)].Number = e;
    t.Cars[0] = {0, "WX12345", "KR 1A"};
    t.Cars[12] = {12, "ABCDEFGHIJKLMN", "0123456789"};  // the identifier is cut to 10
    t.Cars[96] = {96, "never", "sent"};
    const QByteArray all = CarBlocks(t);
    ASSERT_EQ(all.size(), 2048);
    EXPECT_EQ(all.mid(0, 21), QByteArray("\0WX12345\0\0\0KR 1A\0\0\0\0\0", 21));
    EXPECT_EQ(all.mid(21, 1), QByteArray("\x01", 1));
    // Entry 11 starts at 11 * 21 = 231, the last record before the tail at 252.
    EXPECT_EQ(all.mid(231, 1), QByteArray("\x0b", 1));  // entry 11, last of block 0
    EXPECT_EQ(all.mid(252, 4), QByteArray(4, '\0'));    // block tail
    // Entry 12 opens block 1 at 256, so offsets restart per block rather than running on at 12 *
    // 21.
    EXPECT_EQ(all.mid(256, 21), QByteArray("\x0c"
                                           "ABCDEFGHIJ"
                                           "0123456789"));
    EXPECT_EQ(all.mid(7 * 256 + 11 * 21, 1), QByteArray("\x5f", 1));  // entry 95
    EXPECT_FALSE(all.contains("never"));
}

// With "password" and "salt", the 32-byte output is compared as 64 hex digits for 1, 2 and 4096
// iterations.
TEST(ServicePassword, Pbkdf2MatchesTheKnownVectors) {
    struct Case {
        int iterations;
        const char *hex;
    };
    const Case cases[] = {
        {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pbkdf2Sha256("password", "salt", c.iterations).toHex(), QByteArray(c.hex))
            << c.iterations;
}

TEST(ServicePassword, FactoryPasswordOpensUntilChangedAndIsNeverStoredInClear) {
    TTempProgramDir dir;
    const QString path = dir.Path("SYSTEM.CFG");
    dir.WriteSettings("[Comm]\r\nPort=2\r\n");

    struct Case {
        QString answer;
        bool opens;
    };
    // Only the ends are trimmed, so an inner blank, a missing digit or an extra character refuses.
    const Case cases[] = {{"73608214", true},   {" 73608214\t", true}, {"73608215", false},
                          {"7360821", false},   {"736082144", false},  {"", false},
                          {"73608214x", false}, {"7 3608214", false}};
    for (const Case &c : cases)
        EXPECT_EQ(CheckServicePassword(path, c.answer), c.opens) << c.answer.toStdString();

    const QString stored = TIniFile(path).ReadString("Access", "ServicePassword", QString());
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$20000$")) << stored.toStdString();
    // The raw file never contains the factory answer, and the [Comm] lines before [Access] are
    // kept.
    EXPECT_FALSE(dir.Settings().contains("73608214"));
    EXPECT_TRUE(dir.Settings().startsWith("[Comm]\r\nPort=2\r\n"));

    // The hash made at first use stays; another program folder gets another salt.
    EXPECT_TRUE(CheckServicePassword(path, "73608214"));
    // A second check verifies against the stored hash and does not salt it again.
    EXPECT_EQ(TIniFile(path).ReadString("Access", "ServicePassword", QString()), stored);
    TTempProgramDir other;
    EXPECT_TRUE(CheckServicePassword(other.Path("SYSTEM.CFG"), "73608214"));
    // Another folder's first use draws its own salt, so the same answer stores a different string.
    EXPECT_NE(TIniFile(other.Path("SYSTEM.CFG")).ReadString("Access", "ServicePassword", ""),
              stored);

    ASSERT_TRUE(SetServicePassword(path, "5511"));
    EXPECT_TRUE(CheckServicePassword(path, "5511"));
    // Once a password is set, the factory answer no longer opens.
    EXPECT_FALSE(CheckServicePassword(path, "73608214"));
}

TEST(ServicePassword, MalformedStoredValuesOpenNothing) {
    const QString good = PasswordHash("1234", "0123456789abcdef");
    EXPECT_TRUE(PasswordMatches("1234", good));
    EXPECT_FALSE(PasswordMatches("1235", good));
    // These cover a wrong scheme, zero or non-numeric iterations, an empty salt, a cut hash, an
    // extra field, and a correct hash made with 10 iterations instead of the program's 20000.
    const QString bad[] = {"1234", "", "sha1$10$30$" + good.section('$', 3),
                           "pbkdf2-sha256$0$30313233$" + good.section('$', 3),
                           "pbkdf2-sha256$x$30313233$" + good.section('$', 3),
                           "pbkdf2-sha256$10$$" + good.section('$', 3), good.left(good.size() - 2),
                           good + "$extra",
                           // a true hash of "1234", but not with the program's parameters
                           PasswordHash("1234", "0123456789abcdef", 10)};
    for (const QString &stored : bad)
        EXPECT_FALSE(PasswordMatches("1234", stored)) << stored.toStdString();

    TTempProgramDir dir;
    dir.WriteSettings("[Access]\r\nServicePassword=73608214\r\n");
    // A stored value that is not a hash refuses even the factory answer, instead of falling back
    // to it.
    EXPECT_FALSE(CheckServicePassword(dir.Path("SYSTEM.CFG"), "73608214"));
}

TEST(ServicePassword, AnswersLoseBlanksAndControlCharactersAtTheEnds) {
    EXPECT_EQ(TrimAnswer(" \t\r\nab c\x01 "), "ab c");
    // DEL is not trimmed, so a lone 0x7f stays.
    EXPECT_EQ(TrimAnswer("\x7f"), "\x7f");
    EXPECT_EQ(TrimAnswer(""), "");
}
