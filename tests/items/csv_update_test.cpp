// A price list applied by key: only the cells of the rows a file names change.
#include <gtest/gtest.h>

#include "items/csvfile.h"
#include "items/csvupdate.h"
#include "itemsfixture.h"
#include "qtprinters.h"

namespace {

// Items in rows 1, 2, 4 and 7, with row 7 without a barcode, leave rows 3, 5 and 6 at their
// defaults; row 3 is therefore the first empty row the adding case fills, and two departments back
// the department checks.
void FillShop(TItemTables &t) {
    const struct {
        int Row;
        const char *Barcode, *Name, *Price, *Dept;
    } rows[] = {
        {1, "5900000000017", "MLEKO", "2.49", "1"},
        {2, "5900000000024", "CHLEB", "3.10", "2"},
        {4, "5900000000048", "COLA 0,5", "4.99", "1"},
        {7, "", "KAWA", "12.00", "3"},
    };
    for (const auto &r : rows) {
        t.PLU.SetCell(r.Row, pcBarcode, r.Barcode);
        t.PLU.SetCell(r.Row, pcName, QString::fromUtf8(r.Name));
        t.PLU.SetCell(r.Row, pcPrice, r.Price);
        t.PLU.SetCell(r.Row, pcDept, r.Dept);
    }
    t.Dept.SetCell(1, dcName, "NABIAL");
    t.Dept.SetCell(1, dcTax, "1");
    t.Dept.SetCell(2, dcName, "PIECZYWO");
    t.Dept.SetCell(2, dcTax, "2");
}

// Every data cell of a table, "row/col=text" for the cells not at their
// defaults, to compare before and after.
QStringList Cells(const TItemTable &t) {
    QStringList cells;
    // Cells equal to their column's default are left out, so a cell set back to its default counts
    // as unchanged and the lists compare only the data that differs.
    for (int r = 1; r <= t.LastRow(); ++r)
        for (int c = 1; c <= t.LastColumn(); ++c)
            if (t.Cell(r, c) != t.Default(c))
                cells << QString("%1/%2=%3").arg(r).arg(c).arg(t.Cell(r, c));
    return cells;
}

// The two-argument arg fills %3 and %4 in one pass, so a percent sign inside an old value is not
// taken as a placeholder for the new one.
QStringList Changes(const TCsvUpdate &plan) {
    QStringList out;
    for (const TCsvChange &c : plan.Changes)
        out << QString("%1/%2:%3>%4").arg(c.Row).arg(c.Col).arg(c.Old, c.New);
    return out;
}

// Each entry is the file line followed by its reason, matching the expected strings of the cases.
QStringList Lines(const QList<TCsvRefusal> &list) {
    QStringList out;
    for (const TCsvRefusal &r : list) out << QString("%1 %2").arg(r.Line).arg(r.Reason);
    return out;
}

}  // namespace

// Each case: a file, how it is applied, what changes (row/col:old>new), and
// the lines that matched nothing or were refused. A refused line changes
// nothing at all.
TEST(CsvUpdate, ChangesOnlyTheCellsOfTheRowsTheFileNames) {
    // The column numbers come from the column constants, so expected change strings are built from
    // them and not written as literals.
    const QString price = QString::number(pcPrice), dept = QString::number(pcDept);
    const struct {
        const char *What;
        const char *Csv;
        TCsvKey Key;
        bool Add;
        // Passed unchanged into the options; the expected lists show that a header mapped to -1 no
        // longer changes its column.
        QHash<QString, int> Map;
        QStringList Changes;
        QStringList Unmatched;
        QStringList Refused;  // the start of each refused line
    } cases[] = {
        {"supplier headers in any case and accents, numbers with currencies",
         "KOD KRESKOWY;Cena Brutto;Dział;Opakowanie\n"
         "5900000000017;2,59 zł;;karton\n"
         "05900000000024;\" 3.20 PLN \";2;\n"
         "5999999999999;1,00;;\n",
         TCsvKey::Barcode,
         false,
         {},
         {"1/" + price + ":2.49>2.59", "2/" + price + ":3.10>3.20"},
         {"4 Barcode \"5999999999999\" matches no row"},
         {}},
        {"a price with three decimals is rounded as the grid rounds it",
         "EAN,price\n5900000000048,\"4,995\"\n",
         TCsvKey::Barcode,
         false,
         {},
         {"4/" + price + ":4.99>5.00"},
         {},
         {}},
        {"by name, as the grid compares names",
         "nazwa;cena\ncola-0,5;5.49\n",
         TCsvKey::Name,
         false,
         {},
         {"4/" + price + ":4.99>5.49"},
         {},
         {}},
        {"by number; a row at its defaults is no match",
         "nr,dept\n7,5\n3,1\n",
         TCsvKey::Number,
         false,
         {},
         {"7/" + dept + ":3>5"},
         {"3 NO. \"3\" matches no row"},
         {}},
        {"the operator's map, and a known name mapped away",
         "Symbol;Cena det.;Cena\n2;3,33;9,99\n",
         TCsvKey::Number,
         false,
         {{CsvNameKey("Symbol"), 0}, {CsvNameKey("Cena det."), int(pcPrice)}, {"cena", -1}},
         {"2/" + price + ":3.10>3.33"},
         {},
         {}},
        {"a line repeated with the same values is harmless",
         "EAN;Cena\n5900000000017;2.59\n5900000000017;2.59\n",
         TCsvKey::Barcode,
         false,
         {},
         {"1/" + price + ":2.49>2.59"},
         {},
         {}},
        {"added into the first empty row, with its name",
         "EAN;Nazwa;Cena\n5901111111111;MASLO;6,50\n",
         TCsvKey::Barcode,
         true,
         {},
         {"3/1:>5901111111111", "3/2:>MASLO", "3/" + price + ":0.00>6.50"},
         {},
         {}},
        {"a line repeated with other values",
         "EAN;Cena\n5900000000017;2.59\n5900000000017;2.69\n",
         TCsvKey::Barcode,
         false,
         {},
         {},
         {},
         {"3 Barcode \"5900000000017\" was given on line 2"}},
        {"a number a check refuses",
         "EAN;Cena\n5900000000017;2.59\n5900000000024;1 234,00\n",
         TCsvKey::Barcode,
         false,
         {},
         {},
         {},
         {"3 Unit price: \"1 234,00\" holds the character"}},
        {"text in a number column",
         "EAN;Cena\n5900000000017;2.59 USDx\n",
         TCsvKey::Barcode,
         false,
         {},
         {},
         {},
         {"2 Unit price"}},
        {"a department out of range",
         "EAN;Dział\n5900000000017;9\n",
         TCsvKey::Barcode,
         false,
         {},
         {},
         {},
         {"2 Department: \"9\""}},
        {"a name another row has",
         "nr;nazwa\n1;CHLEB\n",
         TCsvKey::Number,
         false,
         {},
         {},
         {},
         {"2 Name: \"CHLEB\""}},
        {"an added line without a name",
         "EAN;Cena\n5901111111111;6,50\n",
         TCsvKey::Barcode,
         true,
         {},
         {},
         {},
         {"2 Barcode \"5901111111111\" matches no row and has no Name"}},
    };
    // Every case starts from a fresh fixture so the tables of one case never reach the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TItemsFixture f;
        FillShop(f.t);
        const QStringList before = Cells(f.t.PLU);
        TCsvUpdateOptions options;
        options.Key = c.Key;
        options.Add = c.Add;
        options.Map = c.Map;
        const TCsvUpdate plan =
            PlanCsvUpdate(f.t, TTableKind::PLU, QString::fromUtf8(c.Csv), options);
        ASSERT_TRUE(plan.Error.isEmpty()) << qPrintable(plan.Error);
        EXPECT_EQ(Changes(plan), c.Changes);
        EXPECT_EQ(Lines(plan.Unmatched), c.Unmatched);
        const QStringList refused = Lines(plan.Refused);
        ASSERT_EQ(refused.size(), c.Refused.size()) << qPrintable(refused.join('\n'));
        for (int i = 0; i < refused.size(); ++i)
            EXPECT_TRUE(refused[i].startsWith(c.Refused[i])) << qPrintable(refused[i]);
        // Planning alone leaves every cell as it was; only ApplyCsvUpdate writes.
        EXPECT_EQ(Cells(f.t.PLU), before) << "a plan changes nothing";

        // In these cases apply succeeds exactly when no line was refused; a refused line keeps the
        // whole plan from being written.
        EXPECT_EQ(ApplyCsvUpdate(f.t, plan), c.Refused.isEmpty());
        QStringList expected = before;
        // The expected table is rebuilt by setting each planned new value on a fresh copy, so any
        // cell written outside the plan makes the two lists differ; with refusals the table must
        // stay as before.
        if (c.Refused.isEmpty()) {
            // Exactly the planned cells differ afterwards.
            TItemsFixture g;
            FillShop(g.t);
            for (const TCsvChange &x : plan.Changes) g.t.PLU.SetCell(x.Row, x.Col, x.New);
            expected = Cells(g.t.PLU);
        }
        EXPECT_EQ(Cells(f.t.PLU), expected);
    }
}

// A key that two rows hold is refused naming both; the department table has
// no barcodes; a file without the key's column or without anything to change
// is refused as a whole.
TEST(CsvUpdate, RefusesKeysThatNameNoSingleRowAndFilesWithoutKeyOrData) {
    TItemsFixture f;
    FillShop(f.t);
    f.t.PLU.SetCell(9, pcBarcode, "5900000000017");  // as an old file may hold it
    f.t.PLU.SetCell(9, pcName, "MLEKO 2");
    // Barcode 5900000000017 now sits in rows 1 and 9, so the line naming it cannot pick one row
    // and is refused with both row numbers.
    const TCsvUpdate twice =
        PlanCsvUpdate(f.t, TTableKind::PLU, "EAN;Cena\n5900000000017;1.00\n", {});
    EXPECT_EQ(Lines(twice.Refused),
              QStringList{"2 Barcode \"5900000000017\" is in two rows, 1 and 9"});
    // One refused line is enough to make the plan not applicable.
    EXPECT_FALSE(twice.CanApply());

    TCsvUpdateOptions byBarcode;
    // Default options key by barcode, and the department table has none, so the whole file is
    // refused with that message.
    EXPECT_EQ(PlanCsvUpdate(f.t, TTableKind::Dept, "EAN;VAT\n1;2\n", byBarcode).Error,
              f.s.Texts.MessageTexts.sCsvNoBarcodeKey);
    EXPECT_EQ(PlanCsvUpdate(f.t, TTableKind::PLU, "Nazwa;Cena\nX;1\n", byBarcode).Error,
              "The file has no column for the key \"Barcode\"; nothing was changed.");
    // The key column is present but the other header names no column, so the file would change
    // nothing and is refused as a whole.
    EXPECT_EQ(PlanCsvUpdate(f.t, TTableKind::PLU, "EAN;Hurt\n1;1\n", byBarcode).Error,
              "The file has no column to change besides the key \"Barcode\"; nothing was "
              "changed.");

    // Departments by name: VAT and price under a supplier's names.
    TCsvUpdateOptions byName;
    byName.Key = TCsvKey::Name;
    const TCsvUpdate dept =
        PlanCsvUpdate(f.t, TTableKind::Dept, "Nazwa;Stawka;Cena\npieczywo;3;1,5\n", byName);
    EXPECT_EQ(Changes(dept), (QStringList{QString("2/%1:2>3").arg(dcTax),
                                          QString("2/%1:0.00>1.50").arg(dcPrice)}));
    // 1,5 needs no rounding, so the summary counts 0 rounded prices next to two cells in one row.
    EXPECT_EQ(CsvUpdateSummary(f.s.Texts.MessageTexts, dept),
              "2 cells changed in 1 rows; 0 lines matched nothing; 0 prices rounded to 2 decimals");
}

// A name that changes clears the row's refusal mark, as typing it does; a
// plan made over cells that have changed since is not applied.
TEST(CsvUpdate, ApplyClearsTheRefusalMarkOfARenamedRowAndRefusesAStalePlan) {
    TItemsFixture f;
    FillShop(f.t);
    // Both rows start marked refused, so the test can tell which change clears the mark.
    f.t.PLU.SetRefused(1, true);
    f.t.PLU.SetRefused(2, true);
    TCsvUpdateOptions options;
    const TCsvUpdate plan =
        PlanCsvUpdate(f.t, TTableKind::PLU,
                      "EAN;Nazwa;Cena\n5900000000017;MLEKO UHT;\n5900000000024;;3.50\n", options);
    ASSERT_TRUE(plan.CanApply()) << qPrintable(Lines(plan.Refused).join('\n'));
    ASSERT_TRUE(ApplyCsvUpdate(f.t, plan));
    EXPECT_EQ(f.t.PLU.Name(1), "MLEKO UHT");
    EXPECT_FALSE(f.t.PLU.IsRefused(1));
    EXPECT_TRUE(f.t.PLU.IsRefused(2)) << "only a price changed";
    EXPECT_EQ(f.t.PLU.Cell(2, pcPrice), "3.50");

    // The plan is made while row 1's price is 2.49; after the cell is set to 1.11 the plan no
    // longer fits the table, so apply returns false and writes nothing.
    const TCsvUpdate again =
        PlanCsvUpdate(f.t, TTableKind::PLU, "EAN;Cena\n5900000000017;9.99\n", options);
    f.t.PLU.SetCell(1, pcPrice, "1.11");
    EXPECT_FALSE(ApplyCsvUpdate(f.t, again));
    EXPECT_EQ(f.t.PLU.Cell(1, pcPrice), "1.11");
}

// An export edited in a spreadsheet (prices changed, columns reordered, some
// deleted, the numbers written with a comma) and read back by number changes
// exactly the edited cells.
TEST(CsvUpdate, AnEditedExportChangesExactlyTheEditedCells) {
    TItemsFixture f;
    FillShop(f.t);
    f.t.PLU.SetCell(4, pcStock, "10.500");
    f.t.PLU.SetCell(4, pcName, "COLA ZERO");  // no comma: the split below stays simple
    // The export begins with a byte-order mark, which fromUtf8 keeps as U+FEFF and which would
    // otherwise stick to the first header.
    const QString exported = QString::fromUtf8(TableToCsv(f.t.PLU)).remove(QChar(0xFEFF));
    // What the spreadsheet saves: Name, Unit price, NO., Stocks; the barcode
    // and the other columns deleted; two prices and a stock edited.
    QStringList edited{"Name;Unit price;NO.;Stocks"};
    const QStringList lines = exported.split("\r\n", Qt::SkipEmptyParts);
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(',');
        QString priceText = cells[pcPrice], stock = cells[pcStock];
        if (cells[0] == "2") priceText = "3.15";
        if (cells[0] == "7") priceText = "11.90";
        // Stock "9.5" becomes "9,5" and is read back as 9.500, giving the change 10.500>9.500;
        // unedited prices written with a comma read back equal and change nothing.
        if (cells[0] == "4") stock = "9.5";
        edited << QStringList{cells[pcName], priceText.replace('.', ','), cells[0],
                              stock.replace('.', ',')}
                      .join(';');
    }
    TCsvUpdateOptions options;
    options.Key = TCsvKey::Number;
    const TCsvUpdate plan = PlanCsvUpdate(f.t, TTableKind::PLU, edited.join("\r\n"), options);
    ASSERT_TRUE(plan.CanApply()) << qPrintable(plan.Error + Lines(plan.Refused).join('\n'));
    EXPECT_EQ(Changes(plan), (QStringList{QString("2/%1:3.10>3.15").arg(pcPrice),
                                          QString("4/%1:10.500>9.500").arg(pcStock),
                                          QString("7/%1:12.00>11.90").arg(pcPrice)}));
    // Every exported row names a row that holds an item, so reading back by number matches each
    // line.
    EXPECT_EQ(plan.UnmatchedCount, 0);
}
