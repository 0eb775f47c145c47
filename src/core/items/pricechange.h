#pragma once
// A change of many prices at once: by a percentage or by an amount, rounded
// to a step (0.01, 0.05, 0.10) or to prices ending in .09 or .99. Prices are
// hundredths held as integers and every step is exact: 4.99 + 10 % is
// 5.489 before rounding, never 5.4890000001.
//
// The tables keep prices with two decimals; a register that keeps fewer (its
// status says how many) cannot hold 4.99, so the change rounds at least to
// what it keeps (a tenth, a whole unit). Endings need two decimals.

#include <QList>
#include <QString>
#include <cstdint>

#include "itemtable.h"

struct TMessageTexts;

enum class TPriceChangeKind { Percent, Amount };

enum class TPriceRounding { Cent, FiveCents, TenCents, Ends09, Ends99 };

struct TPriceChange {
    TPriceChangeKind Kind = TPriceChangeKind::Percent;
    // Percent: hundredths of a percent (1250 is +12.5 %); Amount: hundredths.
    int64_t Value = 0;
    TPriceRounding Rounding = TPriceRounding::Cent;
};

// The limits of a change: -100 % .. +1000 %, an amount within a price's range.
constexpr int64_t MinPercent = -10000, MaxPercent = 100000;
constexpr int64_t MaxPriceHundredths = 99999999;  // 999999.99

// Reads what the operator typed: "12,5", "-10 %", "+0.20". At most two
// decimals; the sign, blanks and a percent sign are allowed. False for
// anything else or beyond the limits above.
bool ParsePriceChange(const QString &text, TPriceChangeKind kind, int64_t &value);

// Whether a rounding can be kept by a register with `priceDecimals` decimals
// (the endings need two).
bool RoundingPossible(TPriceRounding rounding, int priceDecimals);

enum class TPriceProblem { None, TooLarge, SignChanges, NoEnding, NoEndingBelow };

struct TNewPrice {
    int64_t Price = 0;  // hundredths
    TPriceProblem Problem = TPriceProblem::None;
};

// The new price of `price` (hundredths). Rounding goes to the nearest step,
// halves away from zero; an ending goes, for a raise, up to the next price
// with it (at least the smallest, 0.09 or 0.99), for a cut down to the one
// before (a problem when there is none), and when the price stays to the
// nearest, halves upwards; a negative price is
// rounded as its amount is and keeps its sign. A price that would cross zero
// or leave ±999999.99 is a problem, as is an ending the register's decimals
// cannot hold.
TNewPrice ChangedPrice(int64_t price, const TPriceChange &change, int priceDecimals);

// What a change does to the rows of a table.
struct TPriceChangeRow {
    int Row = 0;
    QString Name, Old, New;  // New: the new price, or why it cannot be
};

struct TPriceChangePlan {
    QList<TPriceChangeRow> Changes;  // rows whose price changes
    QList<TPriceChangeRow> Refused;  // rows whose new price is refused, New says why
    int Unchanged = 0;               // rows whose price stays (the same after rounding)
    // Rows priced 0 (an open price) or below (a deposit): left as they are.
    int LeftAlone = 0;
    bool Ok() const { return Refused.isEmpty(); }
};

// The change over `rows` of a PLU or department table (its price column).
// Rows without a name hold no item and are passed over; prices of 0 or
// below are left alone.
TPriceChangePlan PlanPriceChange(const TItemTable &table, const QList<int> &rows,
                                 const TPriceChange &change, int priceDecimals,
                                 const TMessageTexts &texts);

// Writes the new prices of a plan without refusals into the table (in the
// form the cell checks write), in one batch; false, and nothing written,
// for a plan with refusals.
bool ApplyPriceChange(TItemTable &table, const TPriceChangePlan &plan);

// The price column of a table.
int PriceColumn(const TItemTable &table);
