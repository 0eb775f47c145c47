#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "filesizelimit.h"
#include "items/itemfiles.h"
#include "itemsfixture.h"
#include "recordingoperator.h"
#include "text/cp1250.h"

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Lines(const QList<QByteArray> &lines) {
    QByteArray out;
    for (const QByteArray &l : lines) out += l + "\r\n";
    return out;
}

// Opens a file set as the Open command does.
bool Open(TItemsFixture &f, const QString &path, TRecordingOperator &op) {
    f.t.NewDocument();
    return ReadItemFiles(f.t, path, op);
}

}  // namespace

TEST(ItemFiles, WritesWindowsTextAndLosesTheRowAfterTheLastName) {
    TItemsFixture f;
    TItemTable &plu = f.t.PLU;
    plu.SetCell(1, pcName, "Żubr 0,5");
    plu.SetCell(1, pcBarcode, "5901234123457");
    plu.SetCell(1, pcPrice, "2.49");
    plu.SetCell(1, pcRecycle, "3");
    plu.SetCell(1, pcUpdate, "1");
    plu.SetCell(3, pcName, "Tab\there");  // a TAB must not split the row
    plu.SetCell(120, pcName, "Last");
    plu.SetCell(121, pcBarcode, "99");
    f.t.Dept.SetCell(2, dcName, "GRUPA 2");
    f.t.Recy.Entry(1).Price = "0.50";
    f.t.Modified = true;

    const QString path = f.dir.Path("shop.PLU");
    TRecordingOperator op;
    ASSERT_TRUE(WriteItemFiles(f.t, path, op));
    EXPECT_FALSE(f.t.Modified);
    EXPECT_TRUE(op.Boxes.isEmpty());

    const QByteArray pluBytes = ReadAll(path);
    EXPECT_EQ(pluBytes.count("\r\n"), 120);
    EXPECT_TRUE(
        pluBytes.startsWith("5901234123457\t\xAF"
                            "ubr 0,5\t2.49\t\t0.000\t3\t0\t0\t0\t1\r\n"
                            "\t\t0.00\t\t0.000\t0\t0\t0\t0\t\r\n"
                            "\tTab here\t"));
    EXPECT_TRUE(pluBytes.endsWith("\tLast\t0.00\t\t0.000\t0\t0\t0\t0\t\r\n"));
    EXPECT_EQ(ReadAll(f.dir.Path("shop.DEP")), Lines({"\t\t0.00\t", "GRUPA 2\t\t0.00\t"}));
    const QByteArray rcy = ReadAll(f.dir.Path("shop.RCY"));
    EXPECT_EQ(rcy.count("\r\n"), 100);
    EXPECT_TRUE(rcy.startsWith("1\t0.50\r\n2\t0.00\r\n"));
    EXPECT_TRUE(rcy.endsWith("100\t0.00\r\n"));

    f.t.Modified = true;
    ASSERT_TRUE(Open(f, path, op));
    EXPECT_FALSE(f.t.Modified);
    EXPECT_TRUE(op.Boxes.isEmpty());
    EXPECT_EQ(plu.Cell(1, pcName), "Żubr 0,5");
    EXPECT_TRUE(plu.IsRefused(1));
    EXPECT_EQ(plu.Cell(120, pcName), "Last");
    EXPECT_EQ(plu.Cell(121, pcBarcode), "");  // lost: it came after the last name
    EXPECT_EQ(f.t.Dept.Cell(2, dcName), "GRUPA 2");
    EXPECT_EQ(f.t.Recy.Entry(1).Price, "0.50");
}

TEST(ItemFiles, EmptyTablesWriteEmptyFilesAndFullRecycling) {
    TItemsFixture f;
    TRecordingOperator op;
    const QString path = f.dir.Path("empty.PLU");
    ASSERT_TRUE(WriteItemFiles(f.t, path, op));
    EXPECT_EQ(ReadAll(path), QByteArray());
    EXPECT_EQ(ReadAll(f.dir.Path("empty.DEP")), QByteArray());
    EXPECT_EQ(ReadAll(f.dir.Path("empty.RCY")).count("\r\n"), 100);
}

TEST(ItemFiles, FieldCountsLineEndsAndLinesBeyondTheTable) {
    TItemsFixture f(4);  // 1000 PLUs
    QByteArray plu = Lines({
        "1\tTwelve\t1.00\t1\t2.000\t3\t4\t5\t1\t\textra11\textra12",
        "2\tThree\t2.00",
    });
    plu += "3\tLF only\n4\tCR only\r";  // line ends as Windows text lists take them
    for (int n = 5; n <= 1005; ++n) plu += QByteArray("\tRow ") + QByteArray::number(n) + "\r\n";
    WriteBytes(f.dir.Path("a.PLU"), plu);
    TRecordingOperator op;
    ASSERT_TRUE(Open(f, f.dir.Path("a.PLU"), op));
    EXPECT_TRUE(op.Boxes.isEmpty());
    EXPECT_EQ(f.t.PLU.RowCells(1),
              (QStringList{"1", "Twelve", "1.00", "1", "2.000", "3", "4", "5", "1", ""}));
    EXPECT_EQ(f.t.PLU.RowCells(2),
              (QStringList{"2", "Three", "2.00", "", "0.000", "0", "0", "0", "0", ""}));
    EXPECT_EQ(f.t.PLU.Cell(3, pcName), "LF only");
    EXPECT_EQ(f.t.PLU.Cell(4, pcName), "CR only");
    EXPECT_EQ(f.t.PLU.Cell(1000, pcName), "Row 1000");
    EXPECT_EQ(f.t.PLU.LastNamedRow(), 1000);
}

TEST(ItemFiles, RepeatedNamesStopReadingWithBothRowNumbers) {
    TItemsFixture f;
    WriteBytes(f.dir.Path("d.PLU"), Lines({"\tCola-0,5", "\tFanta", "\tCOLA 0,5", "\tSprite"}));
    WriteBytes(f.dir.Path("d.DEP"), Lines({"Drinks\t1\t0.00\t"}));
    WriteBytes(f.dir.Path("d.RCY"), Lines({"1\t0.25"}));
    TRecordingOperator op;
    EXPECT_FALSE(Open(f, f.dir.Path("d.PLU"), op));
    EXPECT_EQ(op.Boxes, (QStringList{"information: PLU name repeat: No. 3 and No. 1"}));
    EXPECT_EQ(f.t.PLU.Cell(3, pcName), "COLA 0,5");  // the row that stopped stays
    EXPECT_EQ(f.t.PLU.Cell(4, pcName), "");          // later lines are not read
    EXPECT_EQ(f.t.Dept.Cell(1, dcName), "Drinks");   // the other files still are
    EXPECT_EQ(f.t.Recy.Entry(1).Price, "0.25");
}

TEST(ItemFiles, DepartmentFileChecks) {
    struct Case {
        QList<QByteArray> dep;
        QString message;
        int lastLoaded;
    } cases[] = {
        {{"Milk\t1", "Bread\t2", "MILK\t3", "Tea\t4"}, "Dept name repeat: No. 3 and No. 1", 3},
        {{"Milk\t1", "cola 0,5\t2", "Tea\t3"},
         "Dept name and PLU name repeat: No. 2 and No. 6500",
         2},
        {{"Milk\t1", "-- \t2", "Tea\t3"}, "Input data error!", 2},
        {{"Milk\t1", "\t2", "Tea\t3"}, "", 3},
    };
    for (const Case &c : cases) {
        TItemsFixture f(1);
        SCOPED_TRACE(c.message.toStdString());
        WriteBytes(f.dir.Path("x.PLU"), QByteArray());
        WriteBytes(f.dir.Path("x.DEP"), Lines(c.dep));
        TRecordingOperator op;
        f.t.NewDocument();
        f.t.PLU.SetCell(6500, pcName, "Cola-0,5");  // beyond the first 5000 PLUs
        EXPECT_EQ(ReadItemFiles(f.t, f.dir.Path("x.PLU"), op), c.message.isEmpty());
        EXPECT_EQ(op.Boxes,
                  c.message.isEmpty() ? QStringList() : QStringList{"information: " + c.message});
        int last = 0;
        for (int r = 1; r <= 8; ++r)
            if (f.t.Dept.Cell(r, dcTax) != "") last = r;
        EXPECT_EQ(last, c.lastLoaded);
    }
}

TEST(ItemFiles, DuplicateInTheLastRowIsFound) {
    TItemsFixture f(4);
    QByteArray plu;
    for (int n = 1; n <= 999; ++n) plu += QByteArray("\tItem ") + QByteArray::number(n) + "\r\n";
    plu += "\tITEM-7\r\n";
    WriteBytes(f.dir.Path("l.PLU"), plu);
    TRecordingOperator op;
    EXPECT_FALSE(Open(f, f.dir.Path("l.PLU"), op));
    EXPECT_EQ(op.Boxes, (QStringList{"information: PLU name repeat: No. 1000 and No. 7"}));
}

TEST(ItemFiles, MissingDepartmentAndRecyclingFilesKeepDefaults) {
    TItemsFixture f;
    WriteBytes(f.dir.Path("only.PLU"), Lines({"\tTea"}));
    f.t.Dept.SetCell(1, dcName, "old");
    TRecordingOperator op;
    EXPECT_TRUE(Open(f, f.dir.Path("only.PLU"), op));
    EXPECT_TRUE(op.Boxes.isEmpty());
    EXPECT_EQ(f.t.Dept.Cell(1, dcName), "");
    EXPECT_EQ(f.t.Recy.Entry(5), (TRecy{"5", "0.00"}));
}

TEST(ItemFiles, SiblingsInOtherLetterCaseAreFound) {
    TItemsFixture f;
    WriteBytes(f.dir.Path("win.plu"), Lines({"\tTea"}));
    WriteBytes(f.dir.Path("win.dep"), Lines({"Drinks\t1"}));
    WriteBytes(f.dir.Path("win.rcy"), Lines({"1\t0.10", "short line", "2\t0.20\tignored"}));
    TRecordingOperator op;
    EXPECT_TRUE(Open(f, f.dir.Path("win.plu"), op));
    EXPECT_EQ(f.t.Dept.Cell(1, dcName), "Drinks");
    EXPECT_EQ(f.t.Recy.Entry(2), (TRecy{"2", "0.20"}));
    EXPECT_EQ(WithExtension("/a.b/shop.PLU", ".DEP"), "/a.b/shop.DEP");
    EXPECT_EQ(WithExtension("/a.b/shop", ".DEP"), "/a.b/shop.DEP");
}

TEST(ItemFiles, CommaFileOpenedWithPointSeparatorKeepsItsTexts) {
    TItemsFixture f;
    {
        TLocaleGuard comma(CommaLocale(), f.s.Texts);
        f.t.NewDocument();
        f.t.PLU.SetCell(1, pcName, "Tea");
        f.t.PLU.SetCell(1, pcPrice, "2,5");
        ASSERT_TRUE(f.t.ValidateCell(f.t.PLU, pcPrice, 1).Ok);
        TRecordingOperator op;
        ASSERT_TRUE(WriteItemFiles(f.t, f.dir.Path("c.PLU"), op));
    }
    TRecordingOperator op;
    ASSERT_TRUE(Open(f, f.dir.Path("c.PLU"), op));
    EXPECT_EQ(f.t.PLU.Cell(1, pcPrice), "2,50");
    EXPECT_EQ(f.t.PLU.Cell(1, pcStock), "0,000");
    EXPECT_EQ(f.t.Recy.Entry(1).Price, "0,00");
    EXPECT_EQ(f.t.PLU.Cell(2, pcPrice), "0.00");
    // The check reads the comma as the decimal separator and writes the
    // locale's.
    EXPECT_TRUE(f.t.ValidateCell(f.t.PLU, pcPrice, 1).Ok);
    EXPECT_EQ(f.t.PLU.Cell(1, pcPrice), "2.50");
}

TEST(ItemFiles, BadInputHasDefinedResults) {
    TItemsFixture f;
    TRecordingOperator op;
    // Not text: NUL bytes, control bytes, bytes the code page leaves
    // undefined. Lines split at CR and LF; whatever the names are, reading
    // ends without a crash and the set can be written back.
    QByteArray junk;
    for (int i = 0; i < 4096; ++i) junk += char((i * 7919 + 13) % 256);
    WriteBytes(f.dir.Path("junk.PLU"), junk);
    Open(f, f.dir.Path("junk.PLU"), op);
    EXPECT_LE(op.Boxes.size(), 1);

    // Unmapped bytes come back byte for byte.
    op.Boxes.clear();
    const QByteArray odd = Lines({"\tA\x81\x83\x88\x90\x98Z\t1.00\t1\t0.000\t0\t0\t0\t0\t"});
    WriteBytes(f.dir.Path("odd.PLU"), odd);
    ASSERT_TRUE(Open(f, f.dir.Path("odd.PLU"), op));
    ASSERT_TRUE(WriteItemFiles(f.t, f.dir.Path("odd2.PLU"), op));
    EXPECT_EQ(ReadAll(f.dir.Path("odd2.PLU")), odd);

    // An overlong line is cut; the next line is still row 2.
    QByteArray longLine = "\t" + QByteArray(1 << 20, 'x') + "\r\n\tSecond\r\n";
    WriteBytes(f.dir.Path("long.PLU"), longLine);
    ASSERT_TRUE(Open(f, f.dir.Path("long.PLU"), op));
    EXPECT_EQ(f.t.PLU.Cell(1, pcName).size(), 64 * 1024 - 1);
    EXPECT_EQ(f.t.PLU.Cell(2, pcName), "Second");

    // A file that cannot be read is an error that ends the reading.
    QDir(f.dir.State.ProgramDir).mkdir("dir.PLU");
    op.Boxes.clear();
    EXPECT_FALSE(Open(f, f.dir.Path("dir.PLU"), op));
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: Cannot read " + f.dir.Path("dir.PLU")));
    EXPECT_EQ(f.t.PLU.LastNamedRow(), 0);
}

// A disk that fills up while one file of the set is written: the files
// before it are complete temporaries by then, yet none of them replaces its old
// file. Every old file stays byte for byte, no temporary is left, the error
// names the file that failed, and the modified mark stays for another try.
TEST(ItemFiles, FailedSaveLeavesTheWholeOldSetAndSaysWhy) {
    TItemsFixture f(1);
    const QStringList names = {"keep.PLU", "keep.DEP", "keep.RCY"};
    // The new set: a short PLU file, a longer department file and the longest
    // recycling file, so that a file size limit can fall between any two.
    const auto makeNew = [&f] {
        f.t.NewDocument();
        f.t.PLU.SetCell(1, pcName, "New");
        for (int r = 1; r <= 6; ++r) f.t.Dept.SetCell(r, dcName, "NEW GROUP " + QString::number(r));
        for (int n = 1; n <= TRecyTable::Count; ++n)
            f.t.Recy.Entry(n) = {QString::number(n), "1234.56"};
    };
    makeNew();
    QDir(f.dir.State.ProgramDir).mkdir("new");
    TRecordingOperator op;
    ASSERT_TRUE(WriteItemFiles(f.t, f.dir.Path("new/keep.PLU"), op));
    QList<qint64> newSize;
    for (const QString &name : names) newSize << QFileInfo(f.dir.Path("new/" + name)).size();
    ASSERT_LT(newSize[0], newSize[1]);
    ASSERT_LT(newSize[1], newSize[2]);

    const struct {
        int failing;   // index in names
        qint64 limit;  // the largest file the disk still takes
    } cases[] = {{0, 0}, {0, newSize[0] - 1}, {1, newSize[1] - 1}, {2, newSize[2] - 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(names[c.failing].toStdString() + " limit " + std::to_string(c.limit));
        f.t.NewDocument();
        f.t.PLU.SetCell(1, pcName, "Old");
        f.t.Dept.SetCell(1, dcName, "OLD GROUP");
        ASSERT_TRUE(WriteItemFiles(f.t, f.dir.Path("keep.PLU"), op));
        QList<QByteArray> before;
        for (const QString &name : names) before << ReadAll(f.dir.Path(name));

        makeNew();
        f.t.Modified = true;
        op.Boxes.clear();
        bool saved = true;
        {
            TFileSizeLimit full(rlim_t(c.limit));
            saved = WriteItemFiles(f.t, f.dir.Path("keep.PLU"), op);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(f.t.Modified);
        ASSERT_EQ(op.Boxes.size(), 1);
        EXPECT_TRUE(
            op.Boxes[0].startsWith("error: Cannot save " + f.dir.Path(names[c.failing]) + ": "))
            << op.Boxes[0].toStdString();
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(ReadAll(f.dir.Path(names[i])), before[i]) << names[i].toStdString();
        EXPECT_EQ(QDir(f.dir.State.ProgramDir).entryList({"keep.*"}, QDir::Files),
                  QStringList({"keep.DEP", "keep.PLU", "keep.RCY"}))
            << "a temporary was left";
    }

    // The department file cannot be made (a folder holds its name): neither
    // the PLU file before it nor the recycling file after it changes.
    const QByteArray pluBefore = ReadAll(f.dir.Path("keep.PLU"));
    const QByteArray rcyBefore = ReadAll(f.dir.Path("keep.RCY"));
    op.Boxes.clear();
    ASSERT_TRUE(QFile::remove(f.dir.Path("keep.DEP")));
    ASSERT_TRUE(QDir(f.dir.State.ProgramDir).mkdir("keep.DEP"));
    EXPECT_FALSE(WriteItemFiles(f.t, f.dir.Path("keep.PLU"), op));
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: Cannot save " + f.dir.Path("keep.DEP")));
    EXPECT_EQ(ReadAll(f.dir.Path("keep.PLU")), pluBefore);
    EXPECT_EQ(ReadAll(f.dir.Path("keep.RCY")), rcyBefore);

    // With room again the whole set is saved.
    op.Boxes.clear();
    ASSERT_TRUE(QDir(f.dir.State.ProgramDir).rmdir("keep.DEP"));
    EXPECT_TRUE(WriteItemFiles(f.t, f.dir.Path("keep.PLU"), op));
    EXPECT_TRUE(op.Boxes.isEmpty());
    for (const QString &name : names)
        EXPECT_EQ(ReadAll(f.dir.Path(name)), ReadAll(f.dir.Path("new/" + name)))
            << name.toStdString();
}

// A disk with no room at all: even a file of one short row is not saved, the
// save says so, and the modified mark stays (so Save can be tried again).
TEST(ItemFiles, SmallSaveOnAFullDiskFailsAndKeepsTheFiles) {
    TItemsFixture f(1);
    TRecordingOperator op;
    const QString path = f.dir.Path("small.PLU");
    f.t.PLU.SetCell(1, pcName, "Old");
    ASSERT_TRUE(WriteItemFiles(f.t, path, op));
    const QByteArray before = ReadAll(path);
    f.t.PLU.SetCell(1, pcName, "New");
    f.t.Modified = true;
    bool saved = true;
    {
        TFileSizeLimit full(0);
        saved = WriteItemFiles(f.t, path, op);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(f.t.Modified);
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: Cannot save " + path + ": "));
    EXPECT_EQ(ReadAll(path), before);
}
