/*
 * Reads and writes the numbers that item cells hold as text. ParseInt64 reads a whole number by
 * exact integer arithmetic. FormatFixed prints a double with a fixed number of decimals and puts
 * in the locale's decimal separator.
 */
#include "itemnumbers.h"

#include <cmath>
#include <limits>

#include "text/helpers.h"

namespace {

bool IsBlank(QChar c) {
    return c == u' ';
}

}  // namespace

bool ParseInt64(const QString &text, int64_t &value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i == n) return false;
    // Accumulate as a negative number so that the lowest value fits.
    int64_t v = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; i < n; ++i) {
        if (!IsDigit(text[i])) return false;
        const int d = text[i].unicode() - u'0';
        // Checks before multiplying that v * 10 - d stays at or above the lowest value. Example: v
        // = -922337203685477580 with d = 8 reaches exactly the lowest value, while d = 9 fails.
        if (v < (lowest + d) / 10) return false;
        v = v * 10 - d;
    }
    if (!negative) {
        // "9223372036854775808" without a minus sign accumulates to the lowest value, which has no
        // positive counterpart, so it is refused.
        if (v == lowest) return false;
        v = -v;
    }
    value = v;
    return true;
}

QString FormatFixed(double value, int decimals) {
    QString s = QString::asprintf("%.*f", decimals, value);
    // "-0.00" for a tiny negative value: the register and the operator read 0.
    if (s.startsWith(u'-')) {
        bool allZero = true;
        for (qsizetype i = 1; i < s.size(); ++i)
            if (s[i] != u'0' && s[i] != u'.') allZero = false;
        if (allZero) s.remove(0, 1);
    }
    const QChar sep = DecimalSeparator();
    if (sep != u'.') s.replace(u'.', sep);
    return s;
}
