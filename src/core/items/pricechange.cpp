#include "pricechange.h"

#include "text/decimal.h"
#include "text/helpers.h"
#include "text/sharedtexts.h"

namespace {

// floor(a / b) for b > 0, also for a negative a.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The smallest step, in hundredths, that a register with `decimals` price
// decimals keeps: 1 for two or more, 10 for one, 100 for none.
int64_t Resolution(int decimals) {
    return decimals >= 2 ? 1 : decimals == 1 ? 10 : 100;
}

int64_t Step(TPriceRounding rounding) {
    switch (rounding) {
        case TPriceRounding::FiveCents:
            return 5;
        case TPriceRounding::TenCents:
            return 10;
        default:
            return 1;
    }
}

}  // namespace

bool ParsePriceChange(const QString &text, TPriceChangeKind kind, int64_t &value) {
    QString t = text.trimmed();
    if (kind == TPriceChangeKind::Percent && t.endsWith(u'%')) t = t.chopped(1).trimmed();
    // Two decimals at most: a third one would be rounded away unseen.
    int64_t two, six;
    if (!ParseDecimal(t, 2, two) || !ParseDecimal(t, 6, six) || six != two * 10000) return false;
    if (kind == TPriceChangeKind::Percent) {
        if (two < MinPercent || two > MaxPercent) return false;
    } else if (two < -MaxPriceHundredths || two > MaxPriceHundredths) {
        return false;
    }
    value = two;
    return true;
}

bool RoundingPossible(TPriceRounding rounding, int priceDecimals) {
    const bool ending = rounding == TPriceRounding::Ends09 || rounding == TPriceRounding::Ends99;
    return !ending || priceDecimals >= 2;
}

TNewPrice ChangedPrice(int64_t price, const TPriceChange &change, int priceDecimals) {
    if (!RoundingPossible(change.Rounding, priceDecimals)) return {price, TPriceProblem::NoEnding};
    // The exact new price is num / den hundredths.
    int64_t num, den;
    if (change.Kind == TPriceChangeKind::Percent) {
        num = price * (10000 + change.Value);
        den = 10000;
    } else {
        num = price + change.Value;
        den = 1;
    }
    if ((price > 0 && num < 0) || (price < 0 && num > 0)) return {0, TPriceProblem::SignChanges};
    const bool negative = num < 0;
    const int64_t a = negative ? -num : num;
    int64_t rounded;
    if (change.Rounding == TPriceRounding::Ends09 || change.Rounding == TPriceRounding::Ends99) {
        const int64_t ending = change.Rounding == TPriceRounding::Ends09 ? 9 : 99;
        // The prices with the ending are 100 k + ending, k >= 0. A raise goes
        // up to the next of them and a cut down, so that rounding never turns
        // a raise into a cut or the other way round; a price that stays goes
        // to the nearest, a half up.
        const int64_t old = (price < 0 ? -price : price) * den;
        if (a == 0) {
            rounded = 0;
        } else if (a > old) {
            const int64_t k = -FloorDiv(-(a - ending * den), 100 * den);
            rounded = 100 * std::max<int64_t>(k, 0) + ending;
        } else if (a < old) {
            const int64_t k = FloorDiv(a - ending * den, 100 * den);
            if (k < 0) return {price, TPriceProblem::NoEndingBelow};
            rounded = 100 * k + ending;
        } else {
            const int64_t k = FloorDiv(2 * (a - ending * den) + 100 * den, 200 * den);
            rounded = 100 * std::max<int64_t>(k, 0) + ending;
        }
    } else {
        // The step the operator chose, made a multiple of what the register
        // keeps (both divide 100, so the larger one is a multiple of the other).
        const int64_t step = std::max(Step(change.Rounding), Resolution(priceDecimals));
        rounded = (2 * a + step * den) / (2 * step * den) * step;
    }
    const int64_t result = negative ? -rounded : rounded;
    if (rounded > MaxPriceHundredths) return {result, TPriceProblem::TooLarge};
    return {result, TPriceProblem::None};
}

int PriceColumn(const TItemTable &table) {
    return table.IsPLU() ? int(pcPrice) : int(dcPrice);
}

TPriceChangePlan PlanPriceChange(const TItemTable &table, const QList<int> &rows,
                                 const TPriceChange &change, int priceDecimals,
                                 const TMessageTexts &texts) {
    TPriceChangePlan plan;
    const int col = PriceColumn(table);
    for (int row : rows) {
        if (row < 1 || row > table.LastRow() || table.Name(row).trimmed().isEmpty()) continue;
        TPriceChangeRow r{row, table.Name(row), table.Cell(row, col), QString()};
        int64_t price;
        if (!ParseDecimal(r.Old, 2, price)) {
            r.New = texts.sCsvNotAccepted.arg(table.Title(col), r.Old);
            plan.Refused << r;
            continue;
        }
        if (price <= 0) {
            ++plan.LeftAlone;
            continue;
        }
        const TNewPrice p = ChangedPrice(price, change, priceDecimals);
        switch (p.Problem) {
            case TPriceProblem::None:
                r.New = FormatDecimal(p.Price, 2);
                if (p.Price == price)
                    ++plan.Unchanged;
                else
                    plan.Changes << r;
                break;
            case TPriceProblem::TooLarge:
                r.New = texts.sPriceTooLarge.arg(FormatDecimal(p.Price, 2));
                plan.Refused << r;
                break;
            case TPriceProblem::SignChanges:
                r.New = texts.sPriceSignChanges;
                plan.Refused << r;
                break;
            case TPriceProblem::NoEnding:
                r.New = Fill(texts.sPriceNoEnding, priceDecimals);
                plan.Refused << r;
                break;
            case TPriceProblem::NoEndingBelow:
                r.New = Fill(texts.sPriceNoEndingBelow, FormatDecimal(price, 2));
                plan.Refused << r;
                break;
        }
    }
    return plan;
}

bool ApplyPriceChange(TItemTable &table, const TPriceChangePlan &plan) {
    if (!plan.Ok()) return false;
    const int col = PriceColumn(table);
    TItemTable::Batch batch(table);
    for (const TPriceChangeRow &r : plan.Changes) table.SetCell(r.Row, col, r.New);
    return true;
}
