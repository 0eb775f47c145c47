/*
 * Tests the cell checks, key filtering, number helpers and table housekeeping of the PLU,
 * department and recycling tables. Each test builds a TItemsFixture, whose program state is sized
 * for a model, and writes cells with SetCell. It then calls ValidateCell, FilterKey or another
 * table method and compares the verdict, the message and the cell text that remains. A check can
 * rewrite the cell, so most cases look at the text after the check as well as the result. Tests
 * that switch locale or model restore the C locale through TLocaleGuard or select the model again
 * themselves.
 */
#include <gtest/gtest.h>

#include "items/itemnumbers.h"
#include "itemsfixture.h"

namespace {

// One typed value and its expected outcome: the verdict, the cell's text after the check (the
// check may reformat it, as "2.5" to "2.50"), and the message shown.
struct CellCase {
    bool dept;  // the department table, else PLU
    int col;
    QString typed;
    bool ok;
    QString after;    // the cell after the check
    // Several refused cases expect an empty message, such as the barcode "12a": refusal and
    // message are checked separately.
    QString message;  // empty: no message
};

// Row 1 of each table holds a name (and a PLU barcode); the case is typed into
// row 2 and checked.
void RunCellCases(TItemsFixture &f, const std::vector<CellCase> &cases) {
    for (const CellCase &c : cases) {
        // Each case starts from an empty document, so a value typed by an earlier case can never
        // be reported as a repeat.
        f.t.NewDocument();
        // Row 1 holds the values the repeat cases collide with, so their messages always name row
        // 2 first and row 1 second.
        f.t.PLU.SetCell(1, pcName, "Cola-0,5");
        f.t.PLU.SetCell(1, pcBarcode, "12345");
        f.t.Dept.SetCell(1, dcName, "Milk");
        TItemTable &table = c.dept ? f.t.Dept : f.t.PLU;
        SCOPED_TRACE((c.dept ? "dept col " : "plu col ") + std::to_string(c.col) + " '" +
                     c.typed.toStdString() + "'");
        table.SetCell(2, c.col, c.typed);
        // The check runs after the write because it may reformat the cell, and the next line
        // compares that rewritten text.
        const TCellCheck r = f.t.ValidateCell(table, c.col, 2);
        EXPECT_EQ(r.Ok, c.ok);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(table.Cell(2, c.col), c.after);
    }
}

}  // namespace

// The cases show the rules. Leading zeros are dropped from a barcode ("0012345" becomes "12345"),
// and the next case then repeats it. Name keys ignore case, blanks, '-' and '_' but keep '.'
// against ','. A name that is only such characters gets the input error. Prices round halves away
// from zero ("0.285" to "0.29"), and recycle numbers lose leading zeros.
TEST(ItemCells, PLUAndDepartmentRules) {
    TItemsFixture f;
    // The shared message for malformed barcodes and names.
    const QString inputError = "Input data error!";
    RunCellCases(
        f,
        {
            // Barcodes: leading zeros go after the text comparison.
            {false, pcBarcode, "0012345", true, "12345", ""},
            {false, pcBarcode, "12345", false, "12345", "PLU BCode repeat: No. 2 and No. 1"},
            {false, pcBarcode, "0", false, "0", inputError},
            {false, pcBarcode, "000", false, "000", inputError},
            {false, pcBarcode, "-5", false, "-5", inputError},
            {false, pcBarcode, "12a", false, "12a", ""},
            {false, pcBarcode, "12345678901234", false, "12345678901234", ""},
            {false, pcBarcode, "", true, "", ""},
            {false, pcBarcode, "5901234123457", true, "5901234123457", ""},
            // Names are compared by their keys.
            {false, pcName, "cola 0,5", false, "cola 0,5", "PLU name repeat: No. 2 and No. 1"},
            {false, pcName, " COLA_0,5 ", false, " COLA_0,5 ", "PLU name repeat: No. 2 and No. 1"},
            {false, pcName, "MILK", false, "MILK",
             "PLU name and Dept name repeat: No. 2 and No. 1"},
            {false, pcName, "--", false, "--", inputError},
            {false, pcName, "   ", false, "   ", inputError},
            {false, pcName, "", true, "", ""},
            {false, pcName, "Cola 0.5", true, "Cola 0.5", ""},
            // Prices: two decimals, bounded both ways; '.' and ',' both separate
            // the decimals, and a number never holds a group separator.
            {false, pcPrice, "", true, "0.00", ""},
            {false, pcPrice, "2.5", true, "2.50", ""},
            {false, pcPrice, "-3", true, "-3.00", ""},
            {false, pcPrice, "999999.99", true, "999999.99", ""},
            {false, pcPrice, "1000000", false, "1000000", "The Price of Plu is no valid"},
            {false, pcPrice, "2,5", true, "2.50", ""},
            {false, pcPrice, "0.285", true, "0.29", ""},
            {false, pcPrice, "-999999.99", true, "-999999.99", ""},
            {false, pcPrice, "-1000000", false, "-1000000", "The Price of Plu is no valid"},
            {false, pcPrice, "1.000.000", false, "1.000.000", ""},
            {false, pcPrice, "1,234.5", false, "1,234.5", ""},
            {false, pcPrice, "-", false, "-", ""},
            {false, pcPrice, "1234567890", false, "1234567890", ""},
            // Stock: three decimals, both signs bounded.
            {false, pcStock, "12.5", true, "12.500", ""},
            {false, pcStock, "12,500", true, "12.500", ""},
            {false, pcStock, "-999999.999", true, "-999999.999", ""},
            {false, pcStock, "-1000000", false, "-1000000", "The Stcock of Plu is no valid"},
            // Department and recycle package numbers.
            {false, pcDept, "0", false, "0", "The Id of Deparment is no valid"},
            {false, pcDept, "9", false, "9", "The Id of Deparment is no valid"},
            {false, pcDept, "8", true, "8", ""},
            {false, pcDept, "", true, "", ""},
            {false, pcRecycle, "0", true, "0", ""},
            {false, pcRecycle, "100", true, "100", ""},
            {false, pcRecycle, "101", false, "101", "The value of Recycle  is no valid"},
            {false, pcRecycle, "007", true, "7", ""},
            {false, pcQuantity, "anything", true, "anything", ""},
            // Departments.
            {true, dcName, "COLA 0,5", false, "COLA 0,5",
             "Dept name and PLU name repeat: No. 2 and No. 1"},
            {true, dcName, "m-i-l-k", false, "m-i-l-k", "Dept name repeat: No. 2 and No. 1"},
            {true, dcName, "=", false, "=", inputError},
            {true, dcName, "Bread", true, "Bread", ""},
            {true, dcTax, "0", false, "0", "The value of Tax  is no valid"},
            {true, dcTax, "10", false, "10", ""},  // longer than the column takes
            {true, dcTax, "9", true, "9", ""},
            {true, dcPrice, "1000000", false, "1000000", "The Price of Dep is no valid"},
            {true, dcPrice, "", true, "0.00", ""},
        });
}

// Under a decimal-comma locale the cells are written with ',', while input still accepts '.' as
// well. The "-0,001" case shows that a value rounding to zero is shown without a minus sign.
TEST(ItemCells, CommaLocaleWritesAndReadsComma) {
    TItemsFixture f;
    // The guard sets the locale and rebuilds the default texts, and when the test ends it restores
    // the C locale, so later tests see '.' again.
    TLocaleGuard comma(CommaLocale(), f.s.Texts);
    // NewDocument comes after the guard, so the empty cells take defaults formatted with the
    // comma, as the next three lines expect.
    f.t.NewDocument();
    EXPECT_EQ(f.t.PLU.Cell(1, pcPrice), "0,00");
    EXPECT_EQ(f.t.PLU.Cell(1, pcStock), "0,000");
    EXPECT_EQ(f.t.Recy.Entry(1).Price, "0,00");
    RunCellCases(f, {
                        {false, pcPrice, "2,5", true, "2,50", ""},
                        {false, pcPrice, "-0,001", true, "0,00", ""},
                        {false, pcPrice, "2.5", true, "2,50", ""},
                        {false, pcPrice, "1.000.000", false, "1.000.000", ""},
                        {false, pcPrice, "", true, "0,00", ""},
                        {false, pcStock, "12,5", true, "12,500", ""},
                        {true, dcPrice, "1,005", true, "1,01", ""},
                        {true, dcPrice, "1,005e1", false, "1,005e1", ""},
                    });
}

TEST(ItemCells, TooLongNumberOfTheChecksOwnFormatDoesNotLockTheCell) {
    TItemsFixture f;
    // Seven characters typed, ten after the check (over the typing limit of
    // nine); leaving the cell again must still work.
    f.t.PLU.SetCell(3, pcPrice, "-999999");
    // "-999999" passes and is rewritten to ten characters, one more than the nine that can be
    // typed.
    ASSERT_TRUE(f.t.ValidateCell(f.t.PLU, pcPrice, 3).Ok);
    EXPECT_EQ(f.t.PLU.Cell(3, pcPrice), "-999999.00");
    // A second check of that rewritten text must still pass, or the operator could not leave the
    // cell.
    EXPECT_TRUE(f.t.ValidateCell(f.t.PLU, pcPrice, 3).Ok);
    // Other long texts stay refused.
    f.t.PLU.SetCell(3, pcPrice, "0000000001");
    // Ten characters that are not the check's own formatted output are refused, even though their
    // value is 1.
    EXPECT_FALSE(f.t.ValidateCell(f.t.PLU, pcPrice, 3).Ok);
}

TEST(ItemCells, DepartmentNameIsComparedWithEveryPLURowOfTheModel) {
    // Model 1 gives 7000 PLU rows, so the rows compared reach well past the 5000 of model 0.
    TItemsFixture f(1);  // 7000 PLUs
    ASSERT_EQ(f.t.PLU.LastRow(), 7000);
    f.t.PLU.SetCell(6000, pcName, "Chleb");
    f.t.PLU.SetCell(7000, pcName, "Masło");
    f.t.Dept.SetCell(3, dcName, "CHLEB");
    // The message names the edited department row first and the matching PLU row second.
    EXPECT_EQ(f.t.ValidateCell(f.t.Dept, dcName, 3).Message,
              "Dept name and PLU name repeat: No. 3 and No. 6000");
    // Polish letters are upper-cased for the comparison.
    f.t.Dept.SetCell(3, dcName, "MASŁO");
    // "MASŁO" matches "Masło" only if 'Ł' and 'ł' are folded to the same case.
    EXPECT_EQ(f.t.ValidateCell(f.t.Dept, dcName, 3).Message,
              "Dept name and PLU name repeat: No. 3 and No. 7000");
    // A PLU name equal to a department name is refused as well.
    f.t.PLU.SetCell(6500, pcName, "masło");
    EXPECT_EQ(f.t.ValidateCell(f.t.PLU, pcName, 6500).Message,
              "PLU name repeat: No. 6500 and No. 7000");
}

TEST(ItemCells, FirstMatchingRowFollowsEditsMovesAndModelSize) {
    // Several rows share the key of "tea", so each expected message shows which of them is
    // reported as the first match.
    TItemsFixture f(1);
    TItemTable &plu = f.t.PLU;
    plu.SetCell(10, pcName, "Tea");
    plu.SetCell(4, pcName, "T-E-A");
    plu.SetCell(6999, pcName, "tea");
    // Rows 4 and 10 both match, and row 4, the lower one, is reported.
    EXPECT_EQ(f.t.ValidateCell(plu, pcName, 6999).Message, "PLU name repeat: No. 6999 and No. 4");
    plu.SetCell(4, pcName, "Coffee");
    // Renaming row 4 leaves row 10 as the first match, so the name index follows edits.
    EXPECT_EQ(f.t.ValidateCell(plu, pcName, 6999).Message, "PLU name repeat: No. 6999 and No. 10");
    // Row 10 moved to row 2: the rows between shift down and keep their keys.
    plu.MoveRow(10, 2);
    EXPECT_EQ(plu.Cell(2, pcName), "Tea");
    EXPECT_EQ(plu.Cell(5, pcName), "Coffee");
    EXPECT_EQ(f.t.ValidateCell(plu, pcName, 6999).Message, "PLU name repeat: No. 6999 and No. 2");
    // Moving row 2 down to 20 shifts rows 3 to 20 up by one, so "Coffee" returns to row 4.
    plu.MoveRow(2, 20);
    EXPECT_EQ(plu.Cell(20, pcName), "Tea");
    EXPECT_EQ(plu.Cell(4, pcName), "Coffee");
    EXPECT_EQ(plu.FindName(NameKey("tea"), 6999), 20);

    // A model with fewer rows hides rows 5001.. from the checks and keeps them.
    f.s.Model.SelectModel(0);
    f.s.ApplyModel();
    EXPECT_EQ(plu.LastRow(), 5000);
    EXPECT_EQ(plu.FindName(NameKey("tea")), 20);
    plu.SetCell(20, pcName, "Juice");
    // 0 stands for "no row", since table rows start at 1.
    EXPECT_EQ(plu.FindName(NameKey("tea")), 0);
    f.s.Model.SelectModel(1);
    f.s.ApplyModel();
    // Back on model 1, the hidden row's text is still there.
    EXPECT_EQ(plu.Cell(6999, pcName), "tea");
}

// The cases show the filter rules. A number takes one decimal separator, either '.' or ','. A
// minus is refused in "-1", which already holds one. Price text is limited to nine characters,
// barcodes to thirteen and names to twenty-four. A selection lifts the length limit (the cases
// with 9 and 24 characters) but not the separator rule, as the stock case shows.
TEST(ItemKeys, FilterByColumnAndLength) {
    TItemsFixture f;
    TItemTables &t = f.t;
    struct Case {
        bool dept;
        int col;
        QString text;
        bool selection;
        QChar c;
        bool accepted;
    } cases[] = {
        {false, pcPrice, "1.5", false, u'.', false},
        {false, pcPrice, "15", false, u'.', true},
        {false, pcPrice, "-1", false, u'-', false},
        {false, pcPrice, "12", false, u'-', true},
        {false, pcPrice, "12", false, u',', true},  // either separator may be typed
        {false, pcPrice, "1.2", false, u',', false},
        {false, pcPrice, "12", false, u'a', false},
        {false, pcPrice, "123456789", false, u'1', false},
        {false, pcPrice, "123456789", true, u'1', true},
        {false, pcStock, "1.5", true, u'.', false},
        {false, pcTotal, "", false, u'-', true},
        {false, pcBarcode, "", false, u'-', false},
        {false, pcBarcode, "1234567890123", false, u'4', false},
        {false, pcDept, "", false, u'5', true},
        {false, pcDept, "5", false, u'6', false},
        {false, pcAlcohol, "", false, u'1', true},
        {false, pcName, "", false, u'a', true},
        {false, pcName, "", false, u'"', false},
        {false, pcName, "", false, u';', false},
        {false, pcName, "", false, u'~', false},
        {false, pcName, "", false, QChar(0x0105), true},   // ą
        {false, pcName, "", false, QChar(0x00DF), false},  // ß: in the code page, not a name
        {false, pcName, "", false, QChar(0x4E2D), false},  // not in the code page
        {false, pcName, QString(24, u'x'), false, u'a', false},
        {false, pcName, QString(24, u'x'), true, u'a', true},
        {true, dcName, "", false, u'#', true},
        {true, dcTax, "", false, u'.', false},
        {true, dcPrice, "2", false, u'.', true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " '" + c.text.toStdString() + "' + " +
                     QString(c.c).toStdString());
        // The arguments are the table, row 1, the column, the cell's current text, whether text is
        // selected, and the typed character.
        EXPECT_EQ(t.FilterKey(c.dept ? t.Dept : t.PLU, 1, c.col, c.text, c.selection, c.c),
                  c.accepted);
    }
    // Recycle package prices follow the same single-separator and length rules through their own
    // filter.
    EXPECT_FALSE(FilterRecyKey("1.5", 9, false, u'.'));
    EXPECT_FALSE(FilterRecyKey("123456789", 9, false, u'1'));
    EXPECT_TRUE(FilterRecyKey("12", 9, false, u'-'));
}

TEST(ItemKeys, TypingIntoTheNameClearsTheRefusalMark) {
    TItemsFixture f;
    TItemTable &plu = f.t.PLU;
    // Rows 3 and 4 are marked, so the test can clear each mark by a different route.
    plu.SetRefused(3, true);
    plu.SetRefused(4, true);
    EXPECT_TRUE(plu.IsRefused(3));
    // A refused character or another column leaves the mark.
    EXPECT_FALSE(f.t.FilterKey(plu, 3, pcName, "", false, u'|'));
    EXPECT_TRUE(f.t.FilterKey(plu, 3, pcPrice, "", false, u'1'));
    EXPECT_TRUE(plu.IsRefused(3));
    // An accepted character in the name column is what clears the mark.
    EXPECT_TRUE(f.t.FilterKey(plu, 3, pcName, "", false, u'A'));
    EXPECT_FALSE(plu.IsRefused(3));
    // A backspace clears the mark only in the name column, as the next three lines show.
    f.t.BackspaceTyped(plu, 4, pcPrice);
    EXPECT_TRUE(plu.IsRefused(4));
    f.t.BackspaceTyped(plu, 4, pcName);
    EXPECT_FALSE(plu.IsRefused(4));
    // Clearing the marks leaves the document unmodified.
    EXPECT_FALSE(f.t.Modified);
}

TEST(ItemNumbers, ParseAndFormat) {
    // Exact decimal reading: either separator, halves away from zero, never a
    // group separator.
    struct Case {
        const char *text;
        int decimals;
        int64_t scaled;
    };
    // Values are held as integers scaled by 10^decimals. "-12.345" becomes -1235 because the half
    // goes away from zero, and "0.0049" falls below half a cent and becomes 0.
    const Case good[] = {
        {" -3 ", 2, -300},   {".5", 2, 50},
        {"2,49", 2, 249},    {"2.49", 2, 249},
        {"0.285", 2, 29},    {"1.005", 2, 101},
        {"12.345", 2, 1235}, {"-12.345", 2, -1235},
        {"2.675", 2, 268},   {"12,500", 3, 12500},
        {"7", 0, 7},         {"0.0049", 2, 0},
        {"+1,5", 3, 1500},   {"999999.99", 2, 99999999},
    };
    for (const Case &c : good) {
        int64_t v = 0;
        EXPECT_TRUE(ParseDecimal(c.text, c.decimals, v)) << c.text;
        EXPECT_EQ(v, c.scaled) << c.text;
    }
    int64_t v = 0;
    // Refused inputs include group separators, exponents, hex, "inf"/"nan", a trailing minus and a
    // value too large for int64_t.
    for (const char *bad : {"", " ", "-", ".", "1.2.3", "1,2.3", "1.000.000", "1e3", "inf", "nan",
                            "1 000", "0x10", "99999999999999999999", "1-"})
        EXPECT_FALSE(ParseDecimal(bad, 2, v)) << bad;
    EXPECT_EQ(FormatDecimal(-1235, 2), "-12.35");
    EXPECT_EQ(FormatDecimal(5, 3), "0.005");
    EXPECT_EQ(FormatDecimal(0, 2), "0.00");
    int64_t i = 0;
    // A leading blank is accepted but a trailing one ("12 ") is not, and the full int64_t range
    // down to INT64_MIN parses.
    EXPECT_TRUE(ParseInt64(" 0012345", i));
    EXPECT_EQ(i, 12345);
    EXPECT_TRUE(ParseInt64("-9223372036854775808", i));
    EXPECT_EQ(i, INT64_MIN);
    for (const char *bad : {"", "-", "9223372036854775808", "12 ", "1.0", "+"})
        EXPECT_FALSE(ParseInt64(bad, i)) << bad;
    // FormatFixed works on doubles, so it rounds the stored binary value, unlike ParseDecimal,
    // which gave 268 for "2.675".
    EXPECT_EQ(FormatFixed(2.675, 2), "2.67");  // the nearest double is below the half
    EXPECT_EQ(FormatFixed(0.125, 2), "0.13");  // a true half goes away from zero
    // A result that rounds to zero is shown without a minus sign.
    EXPECT_EQ(FormatFixed(-0.004, 2), "0.00");
    EXPECT_EQ(FormatMessage("No. %d and No. %d", 7, 12), "No. 7 and No. 12");
    // When the arguments run out, the remaining "%d" is left as it stands.
    EXPECT_EQ(FormatMessage("%d%d%d", 1, 2), "12%d");
}

TEST(ItemTable, ResetClearSnapshotAndRestore) {
    TItemsFixture f;
    TItemTable &plu = f.t.PLU;
    plu.SetCell(1, pcName, "A");
    plu.SetCell(1, pcPrice, "1.00");
    plu.SetCell(2, pcName, "B");
    plu.SetCell(3, pcName, "C");
    // The clear covers rows 1 to 2 from the name column to the price column. Cleared cells take
    // their defaults ("0.00" for a price), and the name index forgets "B".
    plu.ClearCells(1, pcName, 2, pcPrice);
    EXPECT_EQ(plu.RowCells(1), (QStringList{"", "", "0.00", "", "0.000", "0", "0", "0", "0", ""}));
    EXPECT_EQ(plu.Cell(3, pcName), "C");
    EXPECT_EQ(plu.FindName("B"), 0);

    struct Recorder : TTableObserver {
        QStringList calls;
        void TableAboutToReset() override { calls << "about"; }
        void TableReset() override { calls << "reset"; }
        void CellsChanged(int a, int b) override { calls << QString("cells %1-%2").arg(a).arg(b); }
    } rec;
    plu.SetObserver(&rec);
    // A copy of the table does not carry the observer.
    const TItemTable saved = plu;
    EXPECT_EQ(saved.TableObserver(), nullptr);
    {
        // Both writes inside the batch are reported in the expected list as the single notice
        // "cells 4-7".
        TItemTable::Batch batch(plu);
        plu.SetCell(7, pcName, "X");
        plu.SetCell(4, pcName, "Y");
    }
    plu.ResetRows(5, 4);  // nothing
    plu.ResetGrid();
    EXPECT_EQ(plu.Cell(3, pcName), "");
    // Assigning the snapshot back restores the cells and the name index, but the table keeps its
    // own observer.
    plu = saved;
    EXPECT_EQ(plu.Cell(3, pcName), "C");
    EXPECT_EQ(plu.Cell(7, pcName), "");
    EXPECT_EQ(plu.FindName("C"), 3);
    EXPECT_EQ(plu.FindName("Y"), 0);
    EXPECT_EQ(plu.TableObserver(), &rec);
    // ResetGrid sends "about" before "reset", in that order.
    EXPECT_EQ(rec.calls, (QStringList{"cells 4-7", "cells 3-7", "about", "reset"}));
    plu.SetObserver(nullptr);

    // Writes outside the table are ignored; column 0 is the row number.
    plu.SetCell(0, pcName, "no");
    plu.SetCell(5001, pcName, "no");
    plu.SetCell(1, 11, "no");
    EXPECT_EQ(plu.Cell(5001, pcName), "");
    // Column 0 reports the row number as text.
    EXPECT_EQ(plu.Cell(42, 0), "42");
}

TEST(ItemTable, NewDocumentAndTestData) {
    TItemsFixture f(1);
    f.t.Modified = true;
    // The generated rows follow their row number: barcode 12345678 followed by the number in five
    // digits, a price of ten per row, and departments cycling 1 to 8 (row 9 is back to 1).
    f.t.FillTestData();
    EXPECT_TRUE(f.t.Modified);  // the fill does not touch the mark
    const TItemTable &plu = f.t.PLU;
    EXPECT_EQ(plu.RowCells(1), (QStringList{"1234567800001", "PLU-1", "10.00", "1", "0.000", "0",
                                            "0", "0", "0", ""}));
    EXPECT_EQ(plu.Cell(8, pcDept), "8");
    EXPECT_EQ(plu.Cell(9, pcDept), "1");
    EXPECT_EQ(plu.Cell(7000, pcBarcode), "1234567807000");
    EXPECT_EQ(plu.Cell(7000, pcPrice), "70000.00");
    EXPECT_EQ(f.t.Dept.RowCells(8), (QStringList{"GRUPA-8", "8", "80.00", ""}));
    EXPECT_EQ(f.t.Recy.Entry(100), (TRecy{"100", "900.00"}));
    // The generated names pass their own checks.
    EXPECT_TRUE(f.t.ValidateCell(f.t.PLU, pcName, 6000).Ok);
    EXPECT_TRUE(f.t.ValidateCell(f.t.Dept, dcName, 8).Ok);

    // NewDocument clears the modified mark and every name, and resets recycling prices to "0.00"
    // while keeping the package numbers.
    f.t.NewDocument();
    EXPECT_FALSE(f.t.Modified);
    EXPECT_EQ(plu.LastNamedRow(), 0);
    EXPECT_EQ(f.t.Recy.Entry(100), (TRecy{"100", "0.00"}));
}

TEST(ItemTable, PrintLinesSkipRowsWithoutName) {
    TItemsFixture f;
    f.t.PLU.SetCell(2, pcName, "Bread");
    f.t.PLU.SetCell(3, pcBarcode, "777");  // no name: not printed
    f.t.PLU.SetCell(5, pcName, " ");       // blanks count as a name
    // Each printed line starts with an empty field, and the following fields are separated by
    // tabs. Row 3 has a barcode but no name, so it is not printed.
    EXPECT_EQ(f.t.PrintLines(), (QStringList{"\tBread\t0.00\t\t0.000\t0\t0\t0\t0\t",
                                             "\t \t0.00\t\t0.000\t0\t0\t0\t0\t"}));
}

TEST(RecyclingCells, PackagePriceRule) {
    TItemsFixture f;
    struct Case {
        QString typed;
        bool ok;
        QString after;
        QString message;
    } cases[] = {
        {"", true, "0.00", ""},
        {"0.5", true, "0.50", ""},
        {"-1", true, "-1.00", ""},
        {"999999.99", true, "999999.99", ""},
        {"1000000", false, "1000000", "The Price of Package is no valid"},
        {"abc", false, "abc", ""},
        {"1234567890", false, "1234567890", ""},
    };
    for (const Case &c : cases) {
        QString price = c.typed;
        // The price is passed by reference because the check rewrites it in place, as it does
        // "0.5" to "0.50".
        const TCellCheck r = f.t.ValidateRecyPrice(price);
        EXPECT_EQ(r.Ok, c.ok) << c.typed.toStdString();
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(price, c.after);
    }
}

// Rows that a larger model showed are kept while the model is smaller, but New,
// Open and an upload start from an empty table: they never come back.
TEST(ItemTable, ResetForgetsRowsTheModelHides) {
    // Model 1 gives 7000 rows, so row 6995 exists only while model 1 is selected.
    TItemsFixture f(1);  // 7000 PLUs
    f.t.PLU.SetCell(6995, pcName, "HIDDEN");
    f.t.PLU.SetCell(6995, pcBarcode, "77");
    f.s.Model.SelectModel(0);  // 5000 PLUs
    f.s.ApplyModel();
    f.s.Model.SelectModel(1);
    f.s.ApplyModel();
    EXPECT_EQ(f.t.PLU.Name(6995), "HIDDEN");  // a model change alone keeps them

    f.s.Model.SelectModel(0);
    f.s.ApplyModel();
    // Starting a new document under the smaller model also clears the hidden rows, so the later
    // switch back to model 1 shows them empty.
    f.t.NewDocument();
    f.s.Model.SelectModel(1);
    f.s.ApplyModel();
    EXPECT_EQ(f.t.PLU.Name(6995), QString());
    EXPECT_EQ(f.t.PLU.LastNamedRow(), 0);
    EXPECT_EQ(f.t.PLU.FindName(NameKey("HIDDEN")), 0);
    // The barcode index is cleared as well as the name index.
    EXPECT_EQ(f.t.PLU.FindBarcode("77"), 0);
}
