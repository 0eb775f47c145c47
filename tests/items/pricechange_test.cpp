// Changing many prices at once: exact decimal arithmetic, the roundings, the
// register's price decimals, the grid's limits, and which rows take part.
#include <gtest/gtest.h>

#include "items/pricechange.h"
#include "itemsfixture.h"

namespace {

using K = TPriceChangeKind;
using R = TPriceRounding;
using P = TPriceProblem;

}  // namespace

TEST(PriceChange, ParsesWhatTheOperatorTypes) {
    const struct {
        const char *text;
        TPriceChangeKind kind;
        bool ok;
        int64_t value;
    } cases[] = {
        {"10", K::Percent, true, 1000},
        {"12,5", K::Percent, true, 1250},
        {" -7.25 % ", K::Percent, true, -725},
        {"+3", K::Percent, true, 300},
        {"-100", K::Percent, true, -10000},
        {"-100.01", K::Percent, false, 0},
        {"1000", K::Percent, true, 100000},
        {"1000.01", K::Percent, false, 0},
        {"0.125", K::Percent, false, 0},
        {"0.20", K::Amount, true, 20},
        {"-1,5", K::Amount, true, -150},
        {"0.005", K::Amount, false, 0},
        {"5 %", K::Amount, false, 0},
        {"abc", K::Amount, false, 0},
        {"", K::Amount, false, 0},
        {"1e3", K::Percent, false, 0},
        {"999999.99", K::Amount, true, 99999999},
        {"1000000", K::Amount, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int64_t v = -1;
        EXPECT_EQ(ParsePriceChange(c.text, c.kind, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// Prices in hundredths: 499 is 4.99.
TEST(PriceChange, ExactArithmeticAndRoundings) {
    const struct {
        int64_t price;
        TPriceChangeKind kind;
        int64_t value;
        TPriceRounding rounding;
        int decimals;  // the register's price decimals
        int64_t expected;
        TPriceProblem problem;
    } cases[] = {
        // 4.99 + 10 % = 5.489 exactly: to 0.01 is 5.49, never 5.48.
        {499, K::Percent, 1000, R::Cent, 2, 549, P::None},
        // 0.285 - a binary double makes it 0.28499999...: exact gives 0.29.
        {300, K::Percent, -500, R::Cent, 2, 285, P::None},
        {190, K::Percent, 5000, R::Cent, 2, 285, P::None},
        {57, K::Percent, 5000, R::Cent, 2, 86, P::None},  // 0.855 -> 0.86 (half away from zero)
        {1000, K::Percent, 1250, R::FiveCents, 2, 1125, P::None},
        {1000, K::Percent, 1230, R::FiveCents, 2, 1125, P::None},  // 11.23 -> 11.25
        {1000, K::Percent, 1220, R::FiveCents, 2, 1120, P::None},  // 11.22 -> 11.20
        {1000, K::Percent, 1225, R::TenCents, 2, 1120, P::None},   // 11.225 -> 11.20
        {1000, K::Percent, 1250, R::TenCents, 2, 1130, P::None},   // 11.25 -> 11.30
        {499, K::Amount, 10, R::FiveCents, 2, 510, P::None},       // 5.09 -> 5.10
        {499, K::Amount, -49, R::Cent, 2, 450, P::None},
        // Endings with no change: the nearest price with them, halves up, not
        // below the first.
        {420, K::Amount, 0, R::Ends99, 2, 399, P::None},
        {460, K::Amount, 0, R::Ends99, 2, 499, P::None},
        {449, K::Amount, 0, R::Ends99, 2, 499, P::None},  // midway between 3.99 and 4.99
        {30, K::Amount, 0, R::Ends99, 2, 99, P::None},
        {420, K::Amount, 0, R::Ends09, 2, 409, P::None},
        {460, K::Amount, 0, R::Ends09, 2, 509, P::None},
        {3, K::Amount, 0, R::Ends09, 2, 9, P::None},
        // A raise goes up to the next ending, a cut down: never the other way.
        {499, K::Percent, 1000, R::Ends99, 2, 599, P::None},          // 5.489 -> 5.99, not 4.99
        {499, K::Percent, 1000, R::Ends09, 2, 609, P::None},          // 5.489 -> 6.09, not 5.09
        {219, K::Percent, 1000, R::Ends99, 2, 299, P::None},          // 2.409 -> 2.99, not 1.99
        {69, K::Percent, 1000, R::Ends99, 2, 99, P::None},            // 0.759 -> 0.99
        {499, K::Percent, -1000, R::Ends99, 2, 399, P::None},         // 4.491 -> 3.99
        {205, K::Percent, -100, R::Ends99, 2, 199, P::None},          // 2.0295 -> 1.99, not 2.99
        {510, K::Amount, -5, R::Ends09, 2, 409, P::None},             // 5.05 -> 4.09
        {50, K::Percent, -1000, R::Ends99, 2, 50, P::NoEndingBelow},  // nothing below 0.45
        // A register with fewer decimals: at least its step.
        {499, K::Percent, 1000, R::Cent, 1, 550, P::None},
        {499, K::Percent, 1000, R::FiveCents, 0, 500, P::None},
        {1449, K::Amount, 0, R::Cent, 0, 1400, P::None},
        {499, K::Amount, 0, R::Ends99, 1, 499, P::NoEnding},
        {499, K::Amount, 0, R::Ends09, 0, 499, P::NoEnding},
        {499, K::Amount, 0, R::Ends99, 3, 499, P::None},
        // The grid's limits and the sign.
        {99999999, K::Percent, 1, R::Cent, 2, 100009999, P::TooLarge},
        {99999999, K::Amount, 0, R::Cent, 2, 99999999, P::None},
        {99999996, K::Amount, 0, R::TenCents, 2, 100000000, P::TooLarge},
        {99999950, K::Amount, 0, R::Ends99, 2, 99999999, P::None},
        {50, K::Amount, -100, R::Cent, 2, 0, P::SignChanges},
        {100, K::Amount, -100, R::Ends99, 2, 0, P::None},  // exactly zero stays zero
        {499, K::Percent, -10000, R::Cent, 2, 0, P::None},
        {-420, K::Percent, 1000, R::Cent, 2, -462, P::None},  // a deposit keeps its sign
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " by " << c.value << " rounding "
                                        << int(c.rounding) << " decimals " << c.decimals);
        const TNewPrice p = ChangedPrice(c.price, {c.kind, c.value, c.rounding}, c.decimals);
        EXPECT_EQ(p.Problem, c.problem);
        if (c.problem == P::None || c.problem == P::TooLarge) {
            EXPECT_EQ(p.Price, c.expected);
        }
    }
}

// A plan over chosen rows: named rows with a price above zero change, the
// others are passed over; one refused row keeps the whole change from being
// applied; the new prices are written as the cell checks write them.
TEST(PriceChange, PlanAndApplyOverTableRows) {
    TItemsFixture f;
    TItemTable &plu = f.t.PLU;
    const struct {
        int row;
        const char *name, *price;
    } rows[] = {{1, "MLEKO", "3.79"}, {2, "CHLEB", "0.00"}, {3, "KAUCJA", "-0.50"},
                {4, "", "9.99"},      {5, "KAWA", "18.99"}, {6, "WODA", "2.20"}};
    for (const auto &r : rows) {
        plu.SetCell(r.row, pcName, r.name);
        plu.SetCell(r.row, pcPrice, r.price);
    }
    const TMessageTexts &texts = f.s.Texts.MessageTexts;
    const TPriceChange up{K::Percent, 1000, R::Ends99};
    TPriceChangePlan plan = PlanPriceChange(plu, {1, 2, 3, 4, 5, 6, 7}, up, 2, texts);
    ASSERT_TRUE(plan.Ok());
    ASSERT_EQ(plan.Changes.size(), 3);
    EXPECT_EQ(plan.Changes[0].Row, 1);
    EXPECT_EQ(plan.Changes[0].Old, "3.79");
    EXPECT_EQ(plan.Changes[0].New, "4.99");   // 4.169, up to the next .99
    EXPECT_EQ(plan.Changes[1].New, "20.99");  // 20.889
    EXPECT_EQ(plan.Changes[2].New, "2.99");   // 2.42, never down to 1.99
    EXPECT_EQ(plan.LeftAlone, 2);             // 0.00 and the deposit
    EXPECT_EQ(plan.Unchanged, 0);
    ASSERT_TRUE(ApplyPriceChange(plu, plan));
    EXPECT_EQ(plu.Cell(1, pcPrice), "4.99");
    EXPECT_EQ(plu.Cell(4, pcPrice), "9.99");  // no name, no item
    EXPECT_EQ(plu.Cell(3, pcPrice), "-0.50");
    for (int row : {1, 5, 6}) EXPECT_TRUE(f.t.ValidateCell(plu, pcPrice, row).Ok) << row;

    // Rounding a .99 price to .99 again changes nothing.
    plan = PlanPriceChange(plu, {1, 5, 6}, {K::Amount, 0, R::Ends99}, 2, texts);
    EXPECT_TRUE(plan.Changes.isEmpty());
    EXPECT_EQ(plan.Unchanged, 3);

    // One price beyond the limit: nothing is written.
    plu.SetCell(6, pcPrice, "999999.00");
    plan = PlanPriceChange(plu, {1, 6}, {K::Amount, 100, R::Cent}, 2, texts);
    ASSERT_FALSE(plan.Ok());
    ASSERT_EQ(plan.Refused.size(), 1);
    EXPECT_EQ(plan.Refused[0].Row, 6);
    EXPECT_EQ(plan.Refused[0].New, texts.sPriceTooLarge.arg("1000000.00"));
    EXPECT_FALSE(ApplyPriceChange(plu, plan));
    EXPECT_EQ(plu.Cell(1, pcPrice), "4.99");

    // The department table's price column, in a locale with a decimal comma.
    TLocaleGuard comma(CommaLocale(), f.s.Texts);
    f.t.Dept.SetCell(2, dcName, "NABIAŁ");
    f.t.Dept.SetCell(2, dcPrice, "10,00");
    plan = PlanPriceChange(f.t.Dept, {1, 2}, {K::Amount, -5, R::Cent}, 2, texts);
    ASSERT_EQ(plan.Changes.size(), 1);
    ASSERT_TRUE(ApplyPriceChange(f.t.Dept, plan));
    EXPECT_EQ(f.t.Dept.Cell(2, dcPrice), "9,95");
}
