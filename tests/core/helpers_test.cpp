/*
 * Tests for the Windows-1250 conversion, the character-class and text helpers, the integer and
 * packed-decimal helpers, the shared default texts and the bounds-checked byte view. Helpers in
 * the anonymous namespace build test strings from Windows-1250 byte values through
 * cp1250::ToUnicode. LocaleGuard changes the process-wide default QLocale for one scope. Tests
 * that depend on the decimal separator create a LocaleGuard, so the default returns to the C
 * locale when they end and later tests do not depend on run order.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "text/byteview.h"
#include "text/cp1250.h"
#include "text/helpers.h"
#include "text/sharedtexts.h"

namespace {

// Maps one Windows-1250 byte to its Unicode character, so tests can name characters by their
// code-page byte instead of spelling them in source.
QChar W(unsigned char b) {
    return cp1250::ToUnicode(b);
}

// Appends the decoded characters in list order; an empty list gives an empty QString.
QString Bytes(std::initializer_list<unsigned char> bytes) {
    QString s;
    for (unsigned char b : bytes) s += W(b);
    return s;
}

// The destructor resets the default to QLocale::c(), not to whatever was default before, so the C
// locale is the baseline every test starts from.
struct LocaleGuard {
    explicit LocaleGuard(QLocale l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

// Decoding all 256 byte values and encoding the result must give back the same bytes and leave ok
// true, so no two bytes decode to the same character.
TEST(Cp1250, EveryByteSurvivesARoundTrip) {
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    bool ok = false;
    EXPECT_EQ(cp1250::Encode(cp1250::Decode(all), &ok), all);
    EXPECT_TRUE(ok);
}

TEST(Cp1250, PolishLettersAndUnmappableCharacters) {
    EXPECT_EQ(cp1250::Decode(QByteArray("\xA3\xF3\xBF\xEA", 4)), QString::fromUtf8("Łóżę"));
    // ok starts true so the expectation below shows that Encode clears it when a character cannot
    // be mapped.
    bool ok = true;
    // The character with no Windows-1250 byte becomes '?', and the rest of the text is still
    // encoded.
    EXPECT_EQ(cp1250::Encode(QString::fromUtf8("a€b中"), &ok), QByteArray("a\x80"
                                                                          "b?"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(cp1250::CanEncode(QChar(0x4E2D)));
}

TEST(Helpers, NameCharacters) {
    // Quote, apostrophe, semicolon, bar, tilde, tab and DEL are rejected, while space and the
    // other printable ASCII shown are accepted.
    for (char c : {'"', '\'', ';', '|', '~', '\t', '\x7f'}) EXPECT_FALSE(IsNameChar(QChar(c))) << c;
    for (char c : {' ', 'A', 'z', '0', '-', '}', '!'}) EXPECT_TRUE(IsNameChar(QChar(c))) << c;
    // Letters outside ASCII are listed by their Windows-1250 byte; the four bytes checked after
    // them are not name characters.
    for (unsigned char b :
         {140, 143, 156, 159, 163, 165, 175, 179, 185, 191, 198, 202, 209, 211, 230, 234, 241, 243})
        EXPECT_TRUE(IsNameChar(W(b))) << int(b);
    for (unsigned char b : {138, 200, 223, 252}) EXPECT_FALSE(IsNameChar(W(b))) << int(b);
    EXPECT_FALSE(IsNameChar(QChar(0x4E2D)));
}

TEST(Helpers, NumberCharacters) {
    struct Case {
        QChar c;
        QString cell;
        bool ok;
    } cases[] = {
        {'-', "12", true}, {'-', "-12", false}, {'.', "1.5", false},
        {'.', "15", true}, {'5', "-1.5", true}, {'a', "", false},
        {',', "1", true},  {',', "1.5", false}, {'.', "1,5", false},
    };
    // Per these cases, a minus passes only while the cell holds none, and a dot or comma only
    // while the cell holds neither separator; a digit passes even after a separator, and a letter
    // fails.
    for (const Case &c : cases) EXPECT_EQ(IsNumberChar(c.c, c.cell), c.ok) << c.cell.toStdString();

    // The Polish locale uses a comma as its decimal separator, and the same rules hold under it.
    LocaleGuard comma(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_TRUE(IsNumberChar(',', "12"));
    EXPECT_FALSE(IsNumberChar(',', "1,2"));
    EXPECT_TRUE(IsNumberChar('.', "12"));  // either separator, in every locale
}

TEST(Helpers, UpperCase1250) {
    // Each lower-case byte maps to its upper-case pair, for example 191 to 175; byte 223 stays as
    // it is, ASCII letters are upper-cased and digits are left alone.
    EXPECT_EQ(UpperCase1250(Bytes({191, 243, 179, 230})), Bytes({175, 211, 163, 198}));
    EXPECT_EQ(UpperCase1250(Bytes({223}) + "09az"), Bytes({223}) + "09AZ");
    EXPECT_EQ(UpperCase1250(Bytes({156, 159, 185, 234, 241})), Bytes({140, 143, 165, 202, 209}));
}

TEST(Helpers, IgnoredCharacters) {
    QString s = "Cola-0,5 (l)!";
    // RemoveIgnoredChars edits the string in place: blanks, the minus and the brackets go, while
    // the comma of 0,5 stays.
    RemoveIgnoredChars(s);
    EXPECT_EQ(s, "Cola0,5l");
    EXPECT_EQ(WithoutIgnoredChars(" -+?$%&():_!#*=[]{}<>@`^"), QString());
    EXPECT_FALSE(IsIgnoredChar('.'));
    EXPECT_FALSE(IsIgnoredChar(','));
}

TEST(Helpers, SplitText) {
    struct Case {
        QString text, sep;
        QStringList fields;
    } cases[] = {
        {"a\tb\t", "\t", {"a", "b", ""}},
        {"", "\t", {""}},
        {"a||b||||c", "||", {"a", "b", "", "c"}},
        {"\t", "\t", {"", ""}},
    };
    for (const Case &c : cases) {
        // The list is pre-filled so the check shows that SplitText appends fields instead of
        // replacing the list.
        QStringList list{"kept"};
        SplitText(c.text, c.sep, list);
        // In each case n separators give n+1 fields, including empty fields at either end or
        // between doubled separators; empty text gives one empty field.
        EXPECT_EQ(list, QStringList{"kept"} + c.fields) << c.text.toStdString();
    }
}

TEST(Helpers, StripLeadingAndIntegers) {
    EXPECT_EQ(StripLeading("", '0'), QString());
    EXPECT_EQ(StripLeading("000120", '0'), "120");
    // A string made only of the stripped character becomes empty, not a single zero.
    EXPECT_EQ(StripLeading("0000", '0'), QString());
    EXPECT_EQ(IntPower(10, 2), 100);
    EXPECT_EQ(IntPower(10, 0), 1);
    // Negative exponents truncate as integer division does: 10 to the -2 gives 0, while base 1
    // still gives 1.
    EXPECT_EQ(IntPower(10, -2), 0);
    EXPECT_EQ(IntPower(1, -3), 1);
    EXPECT_EQ(CeilDiv(0, 256), 0);
    // A negative dividend gives 0, not a negative count; 257 over 256 rounds up to 2.
    EXPECT_EQ(CeilDiv(-5, 256), 0);
    EXPECT_EQ(CeilDiv(256, 256), 1);
    EXPECT_EQ(CeilDiv(257, 256), 2);
}

TEST(Helpers, FillTakesEveryValueAsItIs) {
    // A value holding "%1" or "%2" is not filled in again, whatever its place.
    EXPECT_EQ(Fill("\"%1\" is not a row number of the table (1 to %2)", "%1", 5000),
              "\"%1\" is not a row number of the table (1 to 5000)");
    // Placeholders take their arguments by number, not by position: %2 takes 7, and %1 takes
    // "a%2", whose own %2 is left as written.
    EXPECT_EQ(Fill("%2 of %1: %3", QString("a%2"), 7, QChar('x')), "7 of a%2: x");
    EXPECT_EQ(Fill("%1 bytes", int64_t(-3)), "-3 bytes");
}

TEST(Helpers, PackedDecimal) {
    // Thirteen digits pack two per byte into seven bytes, so the odd count leaves a zero high
    // nibble in the first byte: 05 90 12 34 12 34 57.
    EXPECT_EQ(Int64ToBcd(5901234123457LL, 13), QByteArray("\x05\x90\x12\x34\x12\x34\x57", 7));
    // Eight digits fill four bytes, and 1234 is padded with leading zero digits.
    EXPECT_EQ(Int64ToBcd(1234, 8), QByteArray("\x00\x00\x12\x34", 4));
    const unsigned char four[] = {0x00, 0x00, 0x12, 0x34};
    EXPECT_EQ(BcdToInt64(four, 8), 1234);
    const unsigned char seven[] = {0x05, 0x90, 0x12, 0x34, 0x12, 0x34, 0x57};
    EXPECT_EQ(BcdToInt64(seven, 13), 5901234123457LL);
    // Nibbles above 9 count with their value; the digit above an odd count rides along.
    const unsigned char junk[] = {0x0F};
    EXPECT_EQ(BcdToInt64(junk, 1), 15);
    EXPECT_EQ(Int64ToBcd(123, 1), QByteArray("\x23", 1));
    // Only the last two decimal digits are packed: 2024 gives 0x24.
    EXPECT_EQ(BcdByte(2024), 0x24);
}

TEST(SharedTexts, DecimalDefaultsFollowTheLocale) {
    {
        // The defaults are built when TSharedTexts is constructed, so the object must be created
        // inside the guard to pick up the comma.
        LocaleGuard comma(QLocale(QLocale::Polish, QLocale::Poland));
        TSharedTexts t;
        EXPECT_EQ(t.PLU.Defaults[pcPrice], "0,00");
        EXPECT_EQ(t.PLU.Defaults[pcStock], "0,000");
        EXPECT_EQ(t.Recy.Defaults[1], "0,00");
    }
    // After the guard ends, the C locale gives a dot; the recycle and alcohol defaults have no
    // decimals, and the update column defaults to empty.
    TSharedTexts t;
    EXPECT_EQ(t.Dept.Defaults[dcPrice], "0.00");
    EXPECT_EQ(t.PLU.Defaults[pcRecycle], "0");
    EXPECT_EQ(t.PLU.Defaults[pcAlcohol], "0");
    EXPECT_EQ(t.PLU.Defaults[pcUpdate], QString());
    EXPECT_EQ(t.PLU.Limits.size(), 11);
    EXPECT_EQ(t.MessageTexts.sPLURecycleInvalid, "The value of Recycle  is no valid");
    EXPECT_EQ(MessageLanguageKeys().size(), 295u);  // 42 of the register family, 253 of our own
}

TEST(ByteView, NamedByteOrdersAndNoAccessOutsideTheView) {
    QByteArray bytes(12, '\0');
    bytes.append("tail");  // beyond the view: must never change
    // The view covers only the first 12 bytes; the appended tail lies outside it.
    TByteView v(reinterpret_cast<uint8_t *>(bytes.data()), 12);
    v.SetU32le(0, 0x11223344);
    v.SetU32be(4, 0x11223344);
    v.SetU16le(8, 0xABCD);
    // Little-endian writes the low byte first and big-endian the high byte first, so 0x11223344
    // appears as 44332211 and then 11223344.
    EXPECT_EQ(bytes.left(10).toHex(), "4433221111223344cdab");
    EXPECT_EQ(v.I32le(0), 0x11223344);
    EXPECT_EQ(v.U32be(4), 0x11223344u);
    EXPECT_EQ(v.U16le(8), 0xABCD);

    // A field that reaches past the end reads zeros and writes nothing.
    v.SetU32le(10, 0xFFFFFFFF);
    // A 5-byte text at 11 and a 13-digit BCD, which needs 7 bytes, at 11 both overrun the 12-byte
    // view, so neither call changes any byte.
    v.SetText(11, 5, "XYZ");
    v.SetBcd(11, 13, 123);
    EXPECT_EQ(bytes.mid(10), QByteArray("\0\0tail", 6));
    EXPECT_EQ(v.U32le(10), 0u);
    // Eight bytes at offset 8 would end at 16, past 12, so Sub gives an empty view; four bytes fit
    // and read the same data.
    EXPECT_EQ(v.Sub(8, 8).size(), 0);
    EXPECT_EQ(v.Sub(8, 4).U16le(0), 0xABCD);

    // Texts stop at their first zero; BCD as the records pack barcodes.
    QByteArray rec(16, '\0');
    TByteView r(rec);
    // Only 4 bytes fit the field, so the text is cut to four characters; Text may read 8 bytes but
    // stops at the zero that follows.
    r.SetText(0, 4, "ŻUKIEW");
    EXPECT_EQ(r.Text(0, 8), "ŻUKI");
    r.SetBcd(8, 13, 5901234123457);
    EXPECT_EQ(rec.mid(8, 7).toHex(), "05901234123457");
    EXPECT_EQ(r.Bcd(8, 13), 5901234123457);
}
