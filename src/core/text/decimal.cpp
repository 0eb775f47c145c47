/*
 * Reads and writes decimal texts as integers scaled by 10^decimals, working on the digits alone.
 * ParseDecimal keeps up to `decimals` fraction digits, pads the rest with zeros and rounds on the
 * first dropped digit. FormatDecimal does the reverse, using the locale's separator.
 */
#include "decimal.h"

#include <algorithm>
#include <limits>

#include "text/helpers.h"

namespace {

bool IsBlank(QChar c) {
    return c == u' ';
}

}  // namespace

bool ParseDecimal(const QString &text, int decimals, int64_t &scaled) {
    if (decimals < 0 || decimals > 9) return false;
    qsizetype i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';

    // Accumulated as a magnitude; the first dropped digit decides the rounding.
    constexpr uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t v = 0;
    int digits = 0, places = -1, roundDigit = -1;
    const auto add = [&](int d) {
        // v * 10 + d stays within the limit exactly when v <= (limit - d) / 10 in integer
        // division.
        if (v > (limit - uint64_t(d)) / 10) return false;
        v = v * 10 + uint64_t(d);
        return true;
    };
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (IsDigit(c)) {
            const int d = c.unicode() - u'0';
            ++digits;
            // Tracing "12.345" with 2 decimals: v becomes 1234 with places 2, and 5 is kept as
            // roundDigit, so the result is 1235. Later digits are ignored, so "0.2849" gives 28.
            if (places < 0 || places < decimals) {
                if (!add(d)) return false;
                if (places >= 0) ++places;
            } else if (roundDigit < 0) {
                roundDigit = d;
            }
        } else if ((c == u'.' || c == u',') && places < 0) {
            places = 0;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    for (int p = std::max(places, 0); p < decimals; ++p)
        if (!add(0)) return false;
    if (roundDigit >= 5) {
        // A magnitude already at the largest int64 cannot be rounded up.
        if (v == limit) return false;
        ++v;
    }
    scaled = negative ? -int64_t(v) : int64_t(v);
    return true;
}

QString FormatDecimal(int64_t scaled, int decimals) {
    const bool negative = scaled < 0;
    const uint64_t magnitude = negative ? 0 - uint64_t(scaled) : uint64_t(scaled);
    // For example, 5 with 2 decimals pads to "005" and becomes "0.05". The magnitude of the
    // smallest int64 is formed in unsigned arithmetic, so it does not overflow.
    QString digits = QString::number(magnitude).rightJustified(decimals + 1, u'0');
    if (decimals > 0) digits.insert(digits.size() - decimals, DecimalSeparator());
    return negative ? u'-' + digits : digits;
}
