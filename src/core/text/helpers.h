#pragma once
// Small helpers that the tables, the item files and the transfers share:
// character classes of the register's character set, upper-casing that knows
// the Polish letters, packed decimal, and a few integer and text utilities.
// Characters are judged by their Windows-1250 byte; a character outside the
// code page belongs to no class.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <type_traits>

bool IsDigit(QChar c);
bool IsTariffLetter(QChar c);

// Names the register can print: bytes 32..126 without " ' ; | ~, plus the
// eighteen Polish letters.
bool IsNameChar(QChar c);

// A key typed into a number cell: '-', a digit or a decimal separator ('.' or
// ',': the checks read both); a second separator or a second '-' is refused.
bool IsNumberChar(QChar c, const QString &cellText);

// The characters that do not count when two names are compared.
bool IsIgnoredChar(QChar c);
void RemoveIgnoredChars(QString &text);
QString WithoutIgnoredChars(QString text);

// ASCII a..z and the nine Polish lower-case letters to upper case; every other
// character unchanged.
QString UpperCase1250(const QString &text);
QChar UpperCase1250(QChar c);

QString StripLeading(const QString &text, QChar c);

int64_t IntPower(int64_t base, int exponent);
int CeilDiv(int a, int b);

void CopyBytes(void *destination, const void *source, int n);

// Appends the fields of `text` separated by `separator` to `list` and returns it.
QStringList &SplitText(const QString &text, const QString &separator, QStringList &list);

// Packed decimal, most significant byte first, (digits - 1) / 2 + 1 bytes.
int BcdByteCount(int digits);
int64_t BcdToInt64(const unsigned char *bytes, int digits);
void Int64ToBcd(int64_t value, int digits, unsigned char *bytes);
QByteArray Int64ToBcd(int64_t value, int digits);

// The two lowest decimal digits of v as one BCD byte.
inline unsigned char BcdByte(int v) {
    return static_cast<unsigned char>(((v / 10) % 10) * 16 + v % 10);
}

// The locale's decimal separator (QLocale() default).
QChar DecimalSeparator();

// Fills %1, %2, … of a message in one pass, numbers written in decimal. A
// value that itself holds "%1" (a name, a path, a typed cell) stays as it is,
// where chained QString::arg calls would fill it in turn.
inline QString FillArgText(const QString &value) {
    return value;
}
inline QString FillArgText(QStringView value) {
    return value.toString();
}
inline QString FillArgText(const char *value) {
    return QString::fromUtf8(value);
}
inline QString FillArgText(QChar value) {
    return QString(value);
}
template <typename Number>
requires std::is_integral_v<Number> QString FillArgText(Number value) {
    return QString::number(value);
}
template <typename... Values>
QString Fill(const QString &message, const Values &...values) {
    return message.arg(FillArgText(values)...);
}
