/*
 * Builds the numbered key names of the register's settings, and converts rate texts between their
 * stored form, hundredths and the masked edit's "dd" + separator + "dd" shape. The edit text and
 * the written rates always use the locale's separator from DecimalSeparator; the reader takes what
 * ParseDecimal accepts.
 */
#include "ecrsettings.h"

#include <QStringList>
#include <cmath>

#include "text/decimal.h"
#include "text/helpers.h"

namespace ecrkeys {

QString Flag(int byte, int bit) {
    return Fill(QString("Flag%1%2"), byte, bit);
}
QString ClerkName(int n) {
    return QString("ClerkName%1").arg(n);
}
QString ClerkPWD(int n) {
    return QString("ClerkPWD%1").arg(n);
}
QString BCode(int n) {
    return QString("BCode%1").arg(n);
}
QString Tail(int n) {
    return QString("Tail%1").arg(n);
}
QString KeeperServicename(int i) {
    return QString("Keeper Servicename%1").arg(i);
}
QString KeeperTelphone(int i) {
    return QString("Keeper Telphone%1").arg(i);
}
QString DriverName(int n) {
    return QString("DriverName%1").arg(n);
}
QString DriverPWD(int n) {
    return QString("DriverPWD%1").arg(n);
}
QString HeaderTxt(int k) {
    return QString("HeaderTxt%1").arg(k);
}
QString HeaderBold(int k) {
    return QString("HeaderBold%1").arg(k);
}
QString VAT(int n) {
    return QString("VAT%1").arg(n);
}
QString DisValue(int n) {
    return QString("DisValue%1").arg(n);
}

}  // namespace ecrkeys

const QStringList &ScaleTypeNames() {
    static const QStringList names = {"FTP/9600", "Angel", "Embeded Scale"};
    return names;
}

QString DefaultRateText() {
    return QString("00") + DecimalSeparator() + "00";
}

int ReadRateHundredths(const QString &text) {
    // Exactly, halves away from zero ("0.285" is 29), with either separator.
    int64_t v = 0;
    // Text that cannot be parsed and values beyond ±INT32_MAX both read as 0, so no caller can
    // tell them apart from a true zero.
    if (!ParseDecimal(text, 2, v) || v > INT32_MAX || v < -INT32_MAX) return 0;
    return int(v);
}

QString FormatRateText(int hundredths) {
    const bool negative = hundredths < 0;
    // The negation happens in 64 bits, so INT_MIN does not overflow.
    const qint64 v = negative ? -qint64(hundredths) : hundredths;
    QString s = QString::number(v / 100) + DecimalSeparator() +
                QString::number(v % 100).rightJustified(2, u'0');
    // Padding comes before the sign: -550 gives "5" + sep + "50", padded to "05.50", and then
    // "-05.50".
    s = s.rightJustified(5, u'0');
    return negative ? "-" + s : s;
}

bool RateHasEditShape(const QString &stored) {
    const QString t = stored.trimmed();
    // Any non-digit in the middle passes, so "12,50", "12.50" and "12x50" all have the shape.
    return t.size() == 5 && IsDigit(t[0]) && IsDigit(t[1]) && !IsDigit(t[2]) && IsDigit(t[3]) &&
           IsDigit(t[4]);
}

QString RateEditText(const QString &stored) {
    const QString t = stored.trimmed();
    const QChar sep = DecimalSeparator();
    // The digits are kept, but the middle character becomes the locale's separator: with '.' in
    // the locale, "12,50" shows as "12.50".
    if (RateHasEditShape(t)) return t.left(2) + sep + t.mid(3);
    const int v = ReadRateHundredths(t);
    // Zero, negative and values above 99.99 show the default, while "5.5" reads as 550 and shows
    // as "05" + sep + "50".
    if (v <= 0 || v > 9999) return DefaultRateText();
    return QString::number(v / 100).rightJustified(2, u'0') + sep +
           QString::number(v % 100).rightJustified(2, u'0');
}
