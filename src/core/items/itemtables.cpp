/*
 * Holds the PLU, department and recycling tables of one document and checks cells when the
 * operator leaves them. A check rewrites an accepted cell in its normal form through SetCell. Name
 * checks look across both tables, so a PLU and a department cannot share a name key. ApplyModel
 * sizes the tables to the model's counts. NewDocument resets all three tables and clears Modified.
 * The key filters decide which typed characters reach a cell.
 */
#include "itemtables.h"

#include <cmath>

#include "itemnumbers.h"
#include "model/model.h"
#include "text/helpers.h"

namespace {

// The largest magnitudes a price (hundredths) and a stock (thousandths) may
// have: both fit the register's signed 32-bit fields, a price with up to three
// price decimals (the register's count is checked again before a download).
constexpr int64_t MaxPrice = 99999999;   // 999999.99
constexpr int64_t MaxStock = 999999999;  // 999999.999

// The whole numbers the department, recycling and tax columns take.
struct TWholeRange {
    int From, To;
    // Both bounds are inclusive: DeptNumbers holds 1 through 8.
    bool Holds(int64_t v) const { return v >= From && v <= To; }
};
constexpr TWholeRange DeptNumbers{1, 8};
constexpr TWholeRange RecyclingNumbers{0, 100};
constexpr TWholeRange TaxNumbers{1, 9};

// Decimal places of the number columns that the checks rewrite; 0 for others.
int Decimals(const TItemTable &table, int col) {
    // Prices are kept in hundredths and stocks in thousandths; every other column here is whole or
    // text.
    if (table.IsPLU()) return col == pcPrice ? 2 : col == pcStock ? 3 : 0;
    return col == dcPrice ? 2 : 0;
}

// A number text exactly as the checks write it. Such a text may be longer
// than the typing limit ("-99999999" typed becomes "-99999999.00"); it must
// not lock the operator in the cell the next time it is left.
bool IsOwnNumberText(const QString &text, int decimals) {
    int64_t v;
    // Decimals 0 exempts nothing. A text is exempt only when FormatDecimal writes its parsed value
    // back unchanged.
    return decimals > 0 && ParseDecimal(text, decimals, v) && FormatDecimal(v, decimals) == text;
}

// A number cell: read exactly, within ±max, written back in the checks' form.
TCellCheck CheckNumber(TItemTable &table, int row, int col, int decimals, int64_t max,
                       const QString &tooLarge) {
    int64_t v;
    // Text that does not parse fails without a message. Only a value out of range gets the
    // column's own message.
    if (!ParseDecimal(table.Cell(row, col), decimals, v)) return TCellCheck::Fail();
    // The bound applies to the scaled integer. Example: a price of 1000000 parses to 100000000,
    // which is above MaxPrice.
    if (v > max || v < -max) return TCellCheck::Fail(tooLarge);
    // Writes the value back in the checks' own form, so the next check of an over-long result
    // passes through IsOwnNumberText.
    table.SetCell(row, col, FormatDecimal(v, decimals));
    return TCellCheck::Pass();
}

}  // namespace

int NumberDecimals(const TItemTable &table, int col) {
    return Decimals(table, col);
}

QString AllowedValues(const TItemTable &table, int col, const TMessageTexts &msg) {
    // The range shown is symmetric, from the negated top to the top, matching the ±max test in
    // CheckNumber.
    const auto number = [&](int64_t max, int decimals) {
        const QString top = FormatDecimal(max, decimals);
        return Fill(msg.sAllowedNumber, "-" + top, top, decimals);
    };
    const auto whole = [&](TWholeRange r) { return Fill(msg.sAllowedWhole, r.From, r.To); };
    if (table.IsPLU()) {
        switch (col) {
            case pcName:
                return Fill(msg.sAllowedName, table.Limit(col));
            case pcBarcode:
                return Fill(msg.sAllowedBarcode, table.Limit(col));
            case pcPrice:
                return number(MaxPrice, 2);
            case pcStock:
                return number(MaxStock, 3);
            case pcDept:
                return whole(DeptNumbers);
            case pcRecycle:
                return whole(RecyclingNumbers);
            default:
                return QString();
        }
    }
    switch (col) {
        case dcName:
            return Fill(msg.sAllowedName, table.Limit(col));
        case dcPrice:
            return number(MaxPrice, 2);
        case dcTax:
            return whole(TaxNumbers);
        default:
            return QString();
    }
}

// Replaces the first two "%d" in order, the first with a and the second with b. Example: "Row %d
// repeats row %d" with 5 and 12 gives "Row 5 repeats row 12". Any further "%d" is left as it is.
QString FormatMessage(const QString &text, int a, int b) {
    QString out = text;
    int n = 0;
    for (qsizetype at = out.indexOf(QLatin1String("%d")); at >= 0 && n < 2;
         at = out.indexOf(QLatin1String("%d"), at), ++n) {
        const QString value = QString::number(n == 0 ? a : b);
        out.replace(at, 2, value);
        // The search resumes after the inserted number.
        at += value.size();
    }
    return out;
}

// The tables start at the design row counts; ApplyModel later sizes them to the connected model.
TItemTables::TItemTables(const TSharedTexts &texts)
    : Texts(&texts),
      PLU(TTableKind::PLU, &texts.PLU, DesignPLURows),
      Dept(TTableKind::Dept, &texts.Dept, DesignDeptRows),
      Recy(texts.Recy.Defaults.value(1)) {}

void TItemTables::ApplyModel(const TModelState &model) {
    // The extra 1 is the title row.
    PLU.SetRowCount(model.PLUCount + 1);
    Dept.SetRowCount(model.DeptCount + 1);
}

void TItemTables::ResetRecycling() {
    Recy.Reset(Texts->Recy.Defaults.value(1));
}

void TItemTables::NewDocument() {
    PLU.ResetGrid();
    Dept.ResetGrid();
    ResetRecycling();
    Modified = false;
}

TCellCheck TItemTables::ValidateCell(TItemTable &table, int col, int row) {
    // Positions outside the data cells pass without any check.
    if (row < 1 || row > table.LastRow() || col < 1 || col > table.LastColumn())
        return TCellCheck::Pass();
    const QString t = table.Cell(row, col);
    // Over-long text fails, unless it is a number exactly as the checks write it.
    if (t.size() > table.Limit(col) && !IsOwnNumberText(t, Decimals(table, col)))
        return TCellCheck::Fail();
    // An empty cell takes the column default and passes without the column check.
    if (t.isEmpty()) {
        table.SetCell(row, col, table.Default(col));
        return TCellCheck::Pass();
    }
    return table.IsPLU() ? ValidatePLU(col, row) : ValidateDept(col, row);
}

TCellCheck TItemTables::ValidatePLU(int col, int row) {
    const QString t = PLU.Cell(row, col);
    switch (col) {
        case pcName: {
            const QString key = NameKey(t);
            // A name of blanks or ignored characters only has an empty key and is refused. The row
            // is then compared first with the other PLU rows and then with every department row.
            if (key.isEmpty()) return TCellCheck::Fail(Msg().sInputDataError);
            if (const int other = PLU.FindName(key, row))
                return TCellCheck::Fail(FormatMessage(Msg().sPLUNameRepeat, row, other));
            if (const int dept = Dept.FindName(key))
                return TCellCheck::Fail(FormatMessage(Msg().sPLUDeptNameRepeat, row, dept));
            return TCellCheck::Pass();
        }
        case pcBarcode: {
            int64_t v;
            if (!ParseInt64(t, v)) return TCellCheck::Fail();
            // A negative barcode cannot be packed into the register's digits.
            if (v <= 0) return TCellCheck::Fail(Msg().sInputDataError);
            // The texts are compared as typed, before the leading zeros go.
            if (const int other = PLU.FindBarcode(t, row))
                return TCellCheck::Fail(FormatMessage(Msg().sPLUBarcodeRepeat, row, other));
            // Stores the parsed value, so "00123" becomes "123".
            PLU.SetCell(row, col, QString::number(v));
            return TCellCheck::Pass();
        }
        case pcPrice:
            return CheckNumber(PLU, row, col, 2, MaxPrice, Msg().sPLUPriceInvalid);
        case pcStock:
            return CheckNumber(PLU, row, col, 3, MaxStock, Msg().sPLUStockInvalid);
        case pcDept:
        case pcRecycle: {
            int64_t v;
            if (!ParseInt64(t, v)) return TCellCheck::Fail();
            const bool dept = col == pcDept;
            // PLU department numbers must be 1..8 and recycling numbers 0..100; each range has its
            // own message.
            if (!(dept ? DeptNumbers : RecyclingNumbers).Holds(v))
                return TCellCheck::Fail(dept ? Msg().sPLUDeptInvalid : Msg().sPLURecycleInvalid);
            PLU.SetCell(row, col, QString::number(v));
            return TCellCheck::Pass();
        }
        default:
            return TCellCheck::Pass();
    }
}

TCellCheck TItemTables::ValidateDept(int col, int row) {
    const QString t = Dept.Cell(row, col);
    switch (col) {
        case dcName: {
            const QString key = NameKey(t);
            if (key.isEmpty()) return TCellCheck::Fail(Msg().sInputDataError);
            if (const int other = Dept.FindName(key, row))
                return TCellCheck::Fail(FormatMessage(Msg().sDeptNameRepeat, row, other));
            // Every PLU row of the model, not only the first 5000.
            if (const int plu = PLU.FindName(key))
                return TCellCheck::Fail(FormatMessage(Msg().sDeptPLUNameRepeat, row, plu));
            return TCellCheck::Pass();
        }
        case dcPrice:
            return CheckNumber(Dept, row, col, 2, MaxPrice, Msg().sDeptPriceInvalid);
        case dcTax: {
            int64_t v;
            if (!ParseInt64(t, v)) return TCellCheck::Fail();
            // Tax numbers must be 1..9.
            if (!TaxNumbers.Holds(v)) return TCellCheck::Fail(Msg().sTaxInvalid);
            Dept.SetCell(row, col, QString::number(v));
            return TCellCheck::Pass();
        }
        default:
            return TCellCheck::Pass();
    }
}

namespace {
// Quantity and total count as number columns for typing, but the checks do not rewrite them
// (Decimals gives 0).
bool IsNumberColumn(const TItemTable &table, int col) {
    return table.IsPLU() ? (col == pcPrice || col == pcStock || col == pcQuantity || col == pcTotal)
                         : col == dcPrice;
}
}  // namespace

QChar TItemTables::TypedChar(const TItemTable &table, int col, QChar c) {
    // Either '.' or ',' typed in a number column becomes the locale separator; other columns keep
    // the character.
    return (c == u'.' || c == u',') && IsNumberColumn(table, col) ? DecimalSeparator() : c;
}

bool TItemTables::AcceptsChar(const TItemTable &table, int col, const QString &cellText, QChar c) {
    // The name column is tested first, then the number columns; any other column takes digits
    // only.
    if (col == table.NameColumn()) return IsNameChar(c);
    if (IsNumberColumn(table, col)) return IsNumberChar(c, cellText);
    return IsDigit(c);
}

bool TItemTables::FilterKey(TItemTable &table, int row, int col, const QString &cellText,
                            bool hasSelection, QChar c) {
    // A full cell refuses any character unless a selection exists for the character to replace.
    if (cellText.size() >= table.Limit(col) && !hasSelection) return false;
    const bool accepted = AcceptsChar(table, col, cellText, c);
    // Editing a name clears the refusal mark. SetCell skips the write when the mark is already
    // clear.
    if (accepted && col == table.NameColumn()) table.SetRefused(row, false);
    return accepted;
}

void TItemTables::BackspaceTyped(TItemTable &table, int row, int col) {
    // Deleting from a name clears the refusal mark as well.
    if (col == table.NameColumn()) table.SetRefused(row, false);
}

// Fills every row with sample values. Department numbers cycle 1..8, so n = 16 gives 8. Barcodes
// append n padded to five digits, so n = 42 gives "1234567800042". Each table's writes are batched
// into one notification.
void TItemTables::FillTestData() {
    {
        TItemTable::Batch batch(PLU);
        for (int n = 1; n <= PLU.LastRow(); ++n) {
            PLU.SetCell(n, pcName, "PLU-" + QString::number(n));
            PLU.SetCell(n, pcDept, QString::number(n % 8 == 0 ? 8 : n % 8));
            PLU.SetCell(n, pcPrice, FormatFixed(n * 10.0, 2));
            PLU.SetCell(n, pcBarcode, "12345678" + QString::asprintf("%5.5d", n));
            PLU.SetCell(n, pcRecycle, QStringLiteral("0"));
        }
    }
    {
        TItemTable::Batch batch(Dept);
        for (int n = 1; n <= Dept.LastRow(); ++n) {
            Dept.SetCell(n, dcName, "GRUPA-" + QString::number(n));
            Dept.SetCell(n, dcTax, QString::number(n % 9));
            Dept.SetCell(n, dcPrice, FormatFixed(n * 10.0, 2));
        }
    }
    // Recycling entry n gets the number n and a price of n × 9 with two decimals.
    for (int n = 1; n <= TRecyTable::Count; ++n)
        Recy.Entry(n) = {QString::number(n), FormatFixed(n * 9.0, 2)};
    Recy.Given = true;
}

QStringList TItemTables::PrintLines() const {
    QStringList lines;
    // Only rows with a non-empty name are listed; each line holds columns 1..LastColumn joined by
    // tabs, without the row number.
    for (int r = 1; r <= PLU.LastRow(); ++r)
        if (!PLU.Name(r).isEmpty()) lines << PLU.RowCells(r).join(u'\t');
    return lines;
}

// Applies the same limit, default and range steps as ValidateCell and CheckNumber to a recycling
// price held in a string. The string is rewritten in place with the default or the normal form.
TCellCheck TItemTables::ValidateRecyPrice(QString &price) const {
    if (price.size() > Texts->Recy.Limits.value(1) && !IsOwnNumberText(price, 2))
        return TCellCheck::Fail();
    if (price.isEmpty()) {
        price = Texts->Recy.Defaults.value(1);
        return TCellCheck::Pass();
    }
    int64_t v;
    if (!ParseDecimal(price, 2, v)) return TCellCheck::Fail();
    if (v > MaxPrice || v < -MaxPrice) return TCellCheck::Fail(Msg().sPackagePriceInvalid);
    price = FormatDecimal(v, 2);
    return TCellCheck::Pass();
}

bool FilterRecyKey(const QString &cellText, int limit, bool hasSelection, QChar c) {
    // The same rule FilterKey applies to a number column, with the limit passed in by the caller.
    if (cellText.size() >= limit && !hasSelection) return false;
    return IsNumberChar(c, cellText);
}
