// CSV export and import of the PLU and department tables.
#include <gtest/gtest.h>

#include <QFile>

#include "filesizelimit.h"
#include "items/csvfile.h"
#include "itemsfixture.h"
#include "qtprinters.h"

namespace {

void FillPLU(TItemTable &plu) {
    plu.SetCell(1, pcBarcode, "5900000000017");
    plu.SetCell(1, pcName, "Żurek śląski");
    plu.SetCell(1, pcPrice, "12.50");
    plu.SetCell(1, pcDept, "2");
    plu.SetCell(3, pcName, "Cola \"0,5\"; zimna");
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
    EXPECT_TRUE(plu.contains("\r\n3,,\"Cola \"\"0,5\"\"; zimna\",3.99,1,10.250,"));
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

TEST(Csv, SpreadsheetFileWithSemicolonsDecimalCommasAndWindowsLetters) {
    TItemsFixture f;
    // What a spreadsheet on a Polish Windows saves as "CSV": Windows-1250,
    // semicolons, decimal commas, columns in its own order, an extra column.
    const QByteArray csv =
        "Name;Unit price;Notes;NO.;DEPARTMENT\r\n"
        "\xAF\xF3\xB3w;1,5;sold out;7;3\r\n"
        ";;;;\r\n"
        "\"Chleb;\r\nrazowy\";2,00;;8;1\r\n";
    const TCsvImport r = ImportCsv(f.t, TTableKind::PLU, csv);
    ASSERT_TRUE(r.Ok) << qPrintable(r.Error + r.Refused.value(0).Reason);
    EXPECT_EQ(r.Rows, 2);
    EXPECT_EQ(r.IgnoredColumns, QStringList{"Notes"});
    EXPECT_EQ(f.t.PLU.Cell(7, pcName), "Żółw");
    EXPECT_EQ(f.t.PLU.Cell(7, pcPrice), "1.50");
    EXPECT_EQ(f.t.PLU.Cell(7, pcDept), "3");
    EXPECT_EQ(f.t.PLU.Cell(7, pcStock), "0.000") << "a missing column keeps its default";
    EXPECT_EQ(f.t.PLU.Cell(8, pcName), "Chleb; razowy") << "a line break in a cell becomes a blank";
    EXPECT_EQ(f.t.PLU.Cell(1, pcName), QString());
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
        "4,\"Sok\nwielo\",1.00,1\n"  // lines 5-6
        "4,Kawa,1.00,1\n"            // line 7: row 4 again
        "99999,Herbata,1.00,1\n"     // line 8: no such row
        "9,Chleb,1.00,1\n"
        "10,Chleb,1.00,1\n"  // lines 9 and 10: the same name twice
        "11,Ω,1.00,1\n";     // line 11: not printable on the register
    const TCsvImport r = ImportCsv(f.t, TTableKind::PLU, csv);
    EXPECT_FALSE(r.Ok);
    QList<int> lines;
    for (const TCsvRefusal &x : r.Refused) lines << x.Line;
    EXPECT_EQ(lines, (QList<int>{3, 4, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(r.Refused[0].Reason.contains("PLU name and Dept name repeat"))
        << qPrintable(r.Refused[0].Reason);
    EXPECT_TRUE(r.Refused[1].Reason.contains("\"abc\"")) << qPrintable(r.Refused[1].Reason);
    EXPECT_TRUE(r.Refused[2].Reason.contains("line 5")) << qPrintable(r.Refused[2].Reason);
    EXPECT_EQ(Rows(f.t.PLU), before) << "a refused file loads nothing";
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
