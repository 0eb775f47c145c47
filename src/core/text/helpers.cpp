/*
 * Character tests, upper-casing and packed-decimal conversion for the register's Windows-1250
 * character set, plus small integer and text utilities, as free functions that share no state.
 * Characters are judged through ByteOf, so one outside the code page gets -1 and matches no byte
 * range or table.
 */
#include "helpers.h"

#include <QLocale>
#include <cstring>

#include "cp1250.h"

namespace {

// Byte of a character in Windows-1250; -1 when it has none.
int ByteOf(QChar c) {
    unsigned char b;
    return cp1250::FromUnicode(c, b) ? b : -1;
}

constexpr unsigned char kPolishLetters[] = {140, 143, 156, 159, 163, 165, 175, 179, 185,
                                            191, 198, 202, 209, 211, 230, 234, 241, 243};

constexpr char kIgnoredChars[] = {' ', '-', '+', '?', '$', '%', '&', '(', ')', ':', '_', '!',
                                  '#', '*', '=', '[', ']', '{', '}', '<', '>', '@', '`', '^'};

// Lower-case Polish letters and their capitals.
constexpr unsigned char kUpperPairs[][2] = {{156, 140}, {159, 143}, {179, 163},
                                            {191, 175}, {185, 165}, {230, 198},
                                            {234, 202}, {241, 209}, {243, 211}};

}  // namespace

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsTariffLetter(QChar c) {
    char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') u = char16_t(u - 32);
    return u >= u'A' && u <= u'I';
}

bool IsNameChar(QChar c) {
    const int b = ByteOf(c);
    // A -1 from ByteOf falls below 32 and reaches the table, which it never matches.
    if (b >= 32 && b <= 126) return b != '"' && b != '\'' && b != ';' && b != '|' && b != '~';
    for (unsigned char p : kPolishLetters)
        if (b == p) return true;
    return false;
}

bool IsNumberChar(QChar c, const QString &cellText) {
    // Either separator may be typed (the checks read both); one per number.
    if (c == u'.' || c == u',') return !cellText.contains(u'.') && !cellText.contains(u',');
    // Refused when the cell already holds a '-' anywhere, not only at its start.
    if (c == u'-') return !cellText.contains(u'-');
    return IsDigit(c);
}

bool IsIgnoredChar(QChar c) {
    for (char i : kIgnoredChars)
        if (c == QLatin1Char(i)) return true;
    return false;
}

void RemoveIgnoredChars(QString &text) {
    text.removeIf([](QChar c) { return IsIgnoredChar(c); });
}

QString WithoutIgnoredChars(QString text) {
    RemoveIgnoredChars(text);
    return text;
}

QChar UpperCase1250(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') return QChar(char16_t(u - 32));
    const int b = ByteOf(c);
    // Each pair is the lower-case byte, then the capital byte; the capital goes back through
    // cp1250.
    for (const auto &pair : kUpperPairs)
        if (b == pair[0]) return cp1250::ToUnicode(pair[1]);
    return c;
}

QString UpperCase1250(const QString &text) {
    QString out = text;
    for (QChar &c : out) c = UpperCase1250(c);
    return out;
}

QString StripLeading(const QString &text, QChar c) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == c) ++i;
    return text.mid(i);
}

int64_t IntPower(int64_t base, int exponent) {
    if (exponent < 0) {
        const int64_t d = IntPower(base, -exponent);
        // Integer reciprocal: base 2, exponent -3 gives 1 / 8 = 0; only a d of 1 or -1 gives a
        // non-zero result.
        return d == 0 ? 0 : 1 / d;
    }
    int64_t r = 1;
    for (int i = 0; i < exponent; ++i) r *= base;
    return r;
}

int CeilDiv(int a, int b) {
    if (a <= 0) return 0;
    // Rounds up: 7 and 2 give 3 + 1 = 4, while 6 and 2 give 3.
    return a / b + (a % b ? 1 : 0);
}

void CopyBytes(void *destination, const void *source, int n) {
    // memmove, so the two ranges may overlap.
    if (n > 0) std::memmove(destination, source, size_t(n));
}

QStringList &SplitText(const QString &text, const QString &separator, QStringList &list) {
    if (separator.isEmpty()) {
        list.append(text);
        return list;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0) break;
        list.append(text.mid(start, at - start));
        start = at + separator.size();
    }
    // The rest after the last separator is always appended: "a;;b" with ";" gives "a", "", "b".
    list.append(text.mid(start));
    return list;
}

int BcdByteCount(int digits) {
    // 5 digits give 4 / 2 + 1 = 3 bytes; 0 digits give 1, as -1 / 2 truncates to 0.
    return (digits - 1) / 2 + 1;
}

int64_t BcdToInt64(const unsigned char *bytes, int digits) {
    int64_t v = 0;
    for (int i = 0; i < BcdByteCount(digits); ++i)
        v = v * 100 + (bytes[i] >> 4) * 10 + (bytes[i] & 0x0F);
    return v;
}

void Int64ToBcd(int64_t value, int digits, unsigned char *bytes) {
    uint64_t v = static_cast<uint64_t>(value);
    // Filled from the last byte back: 1234 in 2 bytes gives bytes[1] = 0x34, then bytes[0] = 0x12;
    // higher digits are dropped.
    for (int i = BcdByteCount(digits) - 1; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(((v / 10) % 10) * 16 + v % 10);
        v /= 100;
    }
}

QByteArray Int64ToBcd(int64_t value, int digits) {
    QByteArray out(BcdByteCount(digits), '\0');
    Int64ToBcd(value, digits, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

QChar DecimalSeparator() {
    const QString s = QLocale().decimalPoint();
    // Only the first character is used; an empty decimal point falls back to '.'.
    return s.isEmpty() ? QChar(u'.') : s.at(0);
}
