// CSV export and import of the PLU and department tables.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <iterator>

#include "filesizelimit.h"
#include "items/csvfile.h"
#include "itemsfixture.h"
#include "qtprinters.h"
#include "text/operator.h"

namespace {

void FillPLU(TItemTable &plu) {
    plu.SetCell(1, pcBarcode, "5900000000017");
    plu.SetCell(1, pcName, "Żurek śląski");
    plu.SetCell(1, pcPrice, "12.50");
    plu.SetCell(1, pcDept, "2");
    plu.SetCell(3, pcName, "Cola 0,5, zimna");
    plu.SetCell(3, pcPrice, "3.99");
    plu.SetCell(3, pcDept, "1");
    plu.SetCell(3, pcStock, "10.250");
}

QStringList Rows(const TItemTable &t) {
    QStringList rows;
    for (int r = 1; r <= t.LastRow(); ++r) rows << t.RowCells(r).join('|');
    return rows;
}

}  // namespace

TEST(Csv, ExportThenImportIsAnIdentity) {
    TItemsFixture f;
    FillPLU(f.t.PLU);
    f.t.PLU.SetRefused(3, true);  // the refusal mark is state, not data
    f.t.Dept.SetCell(2, dcName, "Napoje ąę");
    f.t.Dept.SetCell(2, dcTax, "3");
    const QByteArray plu = TableToCsv(f.t.PLU);
    const QByteArray dept = TableToCsv(f.t.Dept);
    EXPECT_TRUE(
        plu.startsWith("\xEF\xBB\xBF"
                       "NO.,Barcode,Name,Unit price,"));
    EXPECT_TRUE(plu.contains("\r\n3,,\"Cola 0,5, zimna\",3.99,1,10.250,"));
    EXPECT_FALSE(plu.contains("\r\n2,")) << "rows at their defaults are left out";

    f.t.PLU.SetRefused(3, false);
    const QStringList pluBefore = Rows(f.t.PLU), deptBefore = Rows(f.t.Dept);
    TItemsFixture g;
    TCsvImport d = ImportCsv(g.t, TTableKind::Dept, dept);
    ASSERT_TRUE(d.Ok) << qPrintable(d.Error);
    TCsvImport p = ImportCsv(g.t, TTableKind::PLU, plu);
    ASSERT_TRUE(p.Ok) << qPrintable(p.Error + p.Refused.value(0).Reason);
    EXPECT_EQ(p.Rows, 2);
    EXPECT_EQ(Rows(g.t.PLU), pluBefore);
    EXPECT_EQ(Rows(g.t.Dept), deptBefore);
    EXPECT_TRUE(p.IgnoredColumns.isEmpty());
}

// An item set with every odd cell goes out as CSV and comes back into item
// files that are byte for byte those of the set: blanks at the ends of names,
// names a spreadsheet would take for formulas, commas, Polish letters,
// negative numbers.
TEST(Csv, OddCellsComeBackIntoByteIdenticalItemFiles) {
    TItemsFixture f;
    TItemTable &plu = f.t.PLU;
    FillPLU(plu);
    const char *names[] = {"  spaced  ", "=HYPERLINK(x)", "+48 600",         "-5% rabat",
                           "@dom",       " ĄĘ łódź,",     "Sok 0,5, zimny ", "=1+2"};
    for (int i = 0; i < int(std::size(names)); ++i)
        plu.SetCell(10 + i, pcName, QString::fromUtf8(names[i]));
    plu.SetCell(10, pcPrice, "-3.00");
    plu.SetCell(11, pcStock, "-2.500");
    plu.SetCell(12, pcQuantity, "12");
    plu.SetCell(12, pcTotal, "-24.00");
    plu.SetCell(13, pcAlcohol, "1");
    plu.SetCell(14, pcRecycle, "100");
    plu.SetCell(14, pcBarcode, "1");
    f.t.Dept.SetCell(1, dcName, "=NAPOJE ");
    f.t.Dept.SetCell(1, dcPrice, "-1.00");
    f.t.Dept.SetCell(3, dcName, "Pieczywo, ciasta");
    f.t.Dept.SetCell(3, dcTax, "9");

    const QByteArray pluCsv = TableToCsv(plu), deptCsv = TableToCsv(f.t.Dept);
    for (const char *exported : {",\"  spaced  \",-3.00,", ",'=HYPERLINK(x),", ",'+48 600,",
                                 ",'-5% rabat,", ",'@dom,", ",'=1+2,", ",12,-24.00,"})
        EXPECT_TRUE(pluCsv.contains(exported)) << exported;
    EXPECT_TRUE(deptCsv.contains("\r\n1,\"'=NAPOJE \",,-1.00\r\n")) << deptCsv.constData();

    TSilentOperator op;
    ASSERT_TRUE(WriteItemFiles(f.t, f.dir.Path("before.PLU"), op));
    TItemsFixture g;
    const TCsvImport d = ImportCsv(g.t, TTableKind::Dept, deptCsv);
    ASSERT_TRUE(d.Ok) << qPrintable(d.Error + d.Refused.value(0).Reason);
    const TCsvImport p = ImportCsv(g.t, TTableKind::PLU, pluCsv);
    ASSERT_TRUE(p.Ok) << qPrintable(p.Error + p.Refused.value(0).Reason);
    EXPECT_TRUE(p.Notes.isEmpty()) << qPrintable(p.Notes.join('|'));
    ASSERT_TRUE(WriteItemFiles(g.t, f.dir.Path("after.PLU"), op));
    for (const char *ext : {".PLU", ".DEP", ".RCY"})
        EXPECT_EQ(f.dir.ReadFile(QString("after") + ext), f.dir.ReadFile(QString("before") + ext))
            << ext;
}

// What spreadsheets save: Windows-1250 with semicolons and decimal commas,
// UTF-16 "Unicode text" with tabulators and a byte-order mark, blank lines
// before the header.
TEST(Csv, SpreadsheetFilesInTheirEncodingsAndLayouts) {
    const QString rows = QString::fromUtf8(
        "Name;Unit price;Notes;NO.;DEPARTMENT\r\n"
        "Żółw;1,5;sold out;7;3\r\n"
        ";;;;\r\n"
        "\"Chleb; razowy\";2,00;;8;1\r\n");
    QString tabs = rows;
    tabs.replace(';', '\t').replace("\"Chleb\t razowy\"", "Chleb razowy");
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    const struct {
        const char *what;
        QByteArray csv;
    } cases[] = {
        {"Windows-1250",
         "Name;Unit price;Notes;NO.;DEPARTMENT\r\n"
         "\xAF\xF3\xB3w;1,5;sold out;7;3\r\n"
         ";;;;\r\n"
         "\"Chleb, razowy\";2,00;;8;1\r\n"},
        {"UTF-16 LE", le.encode(tabs)},
        {"UTF-16 BE", be.encode(tabs)},
        {"blank lines first", "\r\n\r\n" + rows.toUtf8().replace("Chleb; razowy", "Chleb, razowy")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TItemsFixture f;
        const TCsvImport r = ImportCsv(f.t, TTableKind::PLU, c.csv);
        ASSERT_TRUE(r.Ok) << qPrintable(r.Error + r.Refused.value(0).Reason);
        EXPECT_EQ(r.Rows, 2);
        EXPECT_EQ(r.IgnoredColumns, QStringList{"Notes"});
        EXPECT_EQ(f.t.PLU.Cell(7, pcName), "Żółw");
        EXPECT_EQ(f.t.PLU.Cell(7, pcPrice), "1.50");
        EXPECT_EQ(f.t.PLU.Cell(7, pcDept), "3");
        EXPECT_EQ(f.t.PLU.Cell(7, pcStock), "0.000") << "a missing column keeps its default";
        EXPECT_TRUE(f.t.PLU.Cell(8, pcName).startsWith("Chleb"))
            << qPrintable(f.t.PLU.Cell(8, pcName));
        EXPECT_EQ(f.t.PLU.Cell(1, pcName), QString());
    }
}

TEST(Csv, RefusedRowsAreReportedAndNothingIsLoaded) {
    TItemsFixture f;
    f.t.Dept.SetCell(1, dcName, "NAPOJE");
    FillPLU(f.t.PLU);
    const QStringList before = Rows(f.t.PLU);
    const QByteArray csv =
        "NO.,Name,Unit price,Department\n"
        "1,Woda,1.00,1\n"
        "2,napoje,1.00,1\n"          // line 3: a department's name
        "3,Sok,abc,1\n"              // line 4: not a number
        "4,\"Sok\nwielo\",1.00,1\n"  // lines 5-6: a line break in a name
        "4,Kawa,1.00,1\n"            // line 7: row 4 again
        "99999,Herbata,1.00,1\n"     // line 8: no such row
        "9,Chleb,1.00,1\n"
        "10,Chleb,1.00,1\n"     // lines 9 and 10: the same name twice
        "11,Ω,1.00,1\n"         // line 11: not printable on the register
        "12,Mleko,1.00,9\n"     // line 12: no such department
        "13,Maka,1000000,1\n";  // line 13: a price beyond the register's
    const TCsvImport r = ImportCsv(f.t, TTableKind::PLU, csv);
    EXPECT_FALSE(r.Ok);
    QList<int> lines;
    for (const TCsvRefusal &x : r.Refused) lines << x.Line;
    ASSERT_EQ(lines, (QList<int>{3, 4, 5, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(r.RefusedCount, 10);
    EXPECT_TRUE(r.Refused[0].Reason.contains("PLU name and Dept name repeat"))
        << qPrintable(r.Refused[0].Reason);
    EXPECT_TRUE(r.Refused[1].Reason.contains("\"abc\"")) << qPrintable(r.Refused[1].Reason);
    EXPECT_TRUE(r.Refused[2].Reason.contains("U+000A")) << qPrintable(r.Refused[2].Reason);
    EXPECT_TRUE(r.Refused[3].Reason.contains("line 5")) << qPrintable(r.Refused[3].Reason);
    EXPECT_TRUE(r.Refused[7].Reason.contains("U+03A9")) << qPrintable(r.Refused[7].Reason);
    // A refused value says what the column takes.
    EXPECT_TRUE(r.Refused[8].Reason.endsWith("(allowed: a whole number from 1 to 8)"))
        << qPrintable(r.Refused[8].Reason);
    EXPECT_TRUE(r.Refused[9].Reason.endsWith(
        "(allowed: a number from -999999.99 to 999999.99 with at most 2 decimals)"))
        << qPrintable(r.Refused[9].Reason);
    EXPECT_EQ(Rows(f.t.PLU), before) << "a refused file loads nothing";
}

// A file that would empty the table, and cells the grid would not take when
// typed: refused, with what is missing or the line and the character, and
// the table stays as it was.
TEST(Csv, FilesThatWouldLoseOrCorruptItemsAreRefused) {
    const struct {
        const char *what;
        QByteArray csv;
        QStringList says;  // in the error, or in the refusal of `line`
        int line;          // 0: the whole file is refused
    } cases[] = {
        {"no name column",
         "Barcode;Unit price\n5900000000017;2,00\n42;3,00\n",
         {"no \"Name\" column", "remove its 3 items"},
         0},
        {"numbers and prices only",
         "NO.;Unit price\n1;2,00\n2;3,00\n",
         {"no \"Name\" column", "3 items"},
         0},
        {"a header only", "NO.,Name,Unit price\r\n", {"no row with a \"Name\"", "3 items"}, 0},
        {"rows without names", "NO.,Name,Unit price\r\n5,,2.00\r\n", {"no row with a"}, 0},
        {"tabulator", "NO.,Name\n4,\"Tab\tx\"\n", {"U+0009"}, 2},
        {"vertical bar", "NO.,Name\n4,pipe|x\n", {"\"|\" (U+007C)"}, 2},
        {"tilde", "NO.,Name\n4,a~b\n", {"(U+007E)"}, 2},
        {"quote", "NO.,Name\n4,\"\"\"q\"\"\"\n", {"(U+0022)"}, 2},
        {"apostrophe", "NO.,Name\n4,Bob's\n", {"(U+0027)"}, 2},
        {"euro sign", "NO.,Name\n\n4,Kawa \xE2\x82\xAC\n", {"(U+20AC)"}, 3},
        {"NUL", QByteArray("NO.,Name\n4,A\0B\n", 15), {"U+0000"}, 2},
        {"ESC", "NO.,Name\n4,A\x1B[31mB\n", {"U+001B", "A<U+001B>[31mB"}, 2},
        {"BEL", "NO.,Name\n4,A\aB\n", {"U+0007"}, 2},
        {"letters in a quantity", "Name,Quantity\nWoda,1e5\n", {"Quantity", "(U+0065)"}, 2},
        // What the file holds is shown as it is, also when it looks like a
        // placeholder of the message.
        {"a row number of %1", "NO.,Name\n%1,Kawa\n", {"\"%1\" is not a row number", "(1 to "}, 2},
        {"a long name of %1%2",
         "NO.,Name\n4,%1%2 Kawa ziarnista 1000 g\n",
         {"\"%1%2 Kawa ziarnista 1000 g\" is longer than 24"},
         2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TItemsFixture f;
        FillPLU(f.t.PLU);
        f.t.PLU.SetCell(5, pcName, "Woda");
        const QStringList before = Rows(f.t.PLU);
        const TCsvImport r = ImportCsv(f.t, TTableKind::PLU, c.csv);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(Rows(f.t.PLU), before);
        const QString said = c.line == 0 ? r.Error : r.Refused.value(0).Reason;
        if (c.line != 0) {
            EXPECT_EQ(r.Refused.value(0).Line, c.line);
            EXPECT_TRUE(r.Error.isEmpty()) << qPrintable(r.Error);
        }
        for (const QString &s : c.says) EXPECT_TRUE(said.contains(s)) << qPrintable(said);
        EXPECT_FALSE(said.contains(QChar(0x1B)) || said.contains(QChar(0)) || said.contains('\a'));
    }
}

// The summary counts the rows that hold an item, and says how many numbers
// were rounded to the decimals their column keeps (as the grid rounds).
TEST(Csv, SummaryCountsItemsAndRoundedNumbers) {
    TItemsFixture f;
    const TCsvImport r = ImportCsv(f.t, TTableKind::PLU,
                                   "NO.;Name;Unit price;Stocks\n"
                                   "1;Kawa;41,999;1,0005\n"
                                   "2;Herbata;41,990;\n"
                                   "3;;2,00;\n"
                                   "4;Woda;-0,125;\n");
    ASSERT_TRUE(r.Ok) << qPrintable(r.Error + r.Refused.value(0).Reason);
    EXPECT_EQ(r.Rows, 3) << "a row without a name holds no item";
    EXPECT_EQ(f.t.PLU.Cell(1, pcPrice), "42.00");
    EXPECT_EQ(f.t.PLU.Cell(1, pcStock), "1.001");
    EXPECT_EQ(f.t.PLU.Cell(2, pcPrice), "41.99");
    EXPECT_EQ(f.t.PLU.Cell(4, pcPrice), "-0.13");
    EXPECT_EQ(r.Notes,
              (QStringList{"2 prices rounded to 2 decimals", "1 stocks rounded to 3 decimals"}));
}

// However many rows a file refuses, the list stays short and the count says
// how many there are.
TEST(Csv, RefusalsOfAHugeFileAreCountedAndTheFirstListed) {
    TItemsFixture f;
    QByteArray csv = "Name\n";
    for (int i = 0; i < 20000; ++i) csv += "x\n";
    const TCsvImport r = ImportCsv(f.t, TTableKind::PLU, csv);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.RefusedCount, 20000) << "every x repeats a name or has no row";
    ASSERT_EQ(r.Refused.size(), MaxCsvRefusals);
    EXPECT_EQ(r.Refused.front().Line, 2);
    EXPECT_EQ(r.Refused.back().Line, MaxCsvRefusals + 1);
}

TEST(Csv, FilesWithoutUsableHeaderOrUnreadable) {
    TItemsFixture f;
    EXPECT_FALSE(ImportCsv(f.t, TTableKind::PLU, "").Ok);
    EXPECT_EQ(ImportCsv(f.t, TTableKind::PLU, "1,Woda,1.00\n").Error,
              f.s.Texts.MessageTexts.sCsvNoHeader);
    // A number column alone names no data.
    EXPECT_FALSE(ImportCsv(f.t, TTableKind::Dept, "NO.\n1\n").Ok);
    const TCsvImport missing = ImportCsvFile(f.t, TTableKind::PLU, f.dir.Path("none.csv"));
    EXPECT_FALSE(missing.Ok);
    EXPECT_TRUE(missing.Error.contains("none.csv"));
    EXPECT_FALSE(ImportCsvFile(f.t, TTableKind::PLU, f.dir.Path(".")).Ok);
}

TEST(Csv, ExportToAFullDiskKeepsTheOldFile) {
    TItemsFixture f;
    FillPLU(f.t.PLU);
    for (int r = 10; r < 2000; ++r) f.t.PLU.SetCell(r, pcName, QString("Towar %1").arg(r));
    const QString path = f.dir.Path("plu.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    {
        TFileSizeLimit limit(4096);
        const TFileResult r = ExportCsv(f.t.PLU, path);
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Error.isEmpty());
    }
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
}
