#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "filesizelimit.h"
#include "settings/inifile.h"
#include "tempprogramdir.h"
#include "text/savefile.h"

namespace {

struct IniFixture : ::testing::Test {
    TTempProgramDir dir;
    QString path() const { return dir.Path("SYSTEM.CFG"); }
};

}  // namespace

TEST_F(IniFixture, LookupIgnoresCaseAndStripsBlanksAndOneQuotePair) {
    dir.WriteSettings(
        "[comm]\r\nPORT = 3 \r\n[Default]\r\nClerkName1=  \"Anna \" \r\nClerkName2='x'\r\n"
        "ClerkName3=\"\"a\"\"\r\nClerkName4=\"open\r\nHex=$1F\r\nHex2=0x10\r\nBad=12a\r\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("Comm", "Port", 1), 3);
    EXPECT_EQ(ini.ReadString("DEFAULT", "clerkname1", "-"), "Anna ");
    EXPECT_EQ(ini.ReadString("Default", "ClerkName2", "-"), "x");
    EXPECT_EQ(ini.ReadString("Default", "ClerkName3", "-"), "\"a\"");
    EXPECT_EQ(ini.ReadString("Default", "ClerkName4", "-"), "\"open");
    EXPECT_EQ(ini.ReadInteger("Default", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Default", "Hex2", 0), 16);
    EXPECT_EQ(ini.ReadInteger("Default", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Default", "Missing", 7), 7);
    EXPECT_EQ(ini.ReadString("Nowhere", "Port", "d"), "d");
}

TEST_F(IniFixture, WritesReplaceInPlaceAppendToSectionAndKeepOtherLinesByteForByte) {
    const QByteArray original =
        "; comment kept\r\n[Comm]\r\nPort=1\r\nBaudRate=0\r\n\r\n[TaxDefault]\nVAT1=05.00\r\n";
    dir.WriteSettings(original);
    TIniFile ini(path());
    ASSERT_TRUE(ini.WriteInteger("comm", "PORT", 4));
    ASSERT_TRUE(ini.WriteString("Comm", "COM4", "/dev/ttyUSB0"));
    ASSERT_TRUE(ini.WriteString("Other", "Service", "2"));
    EXPECT_EQ(dir.Settings(),
              "; comment kept\r\n[Comm]\r\nPORT=4\r\nBaudRate=0\r\nCOM4=/dev/ttyUSB0\r\n\r\n"
              "[TaxDefault]\nVAT1=05.00\r\n[Other]\r\nService=2\r\n");
    // `ECR NO.` and `ECR No.` are one key: one line remains.
    ASSERT_TRUE(ini.WriteInteger("Default", "ECR No.", 5));
    ASSERT_TRUE(ini.WriteInteger("Default", "ECR NO.", 3));
    EXPECT_EQ(dir.Settings().count("ECR"), 1);
    EXPECT_EQ(TIniFile(path()).ReadInteger("Default", "ecr no.", 0), 3);

    ASSERT_TRUE(ini.DeleteKey("Comm", "com4"));
    EXPECT_FALSE(TIniFile(path()).ValueExists("Comm", "COM4"));
    EXPECT_EQ(TIniFile(path()).ReadSection("Comm"), (QStringList{"PORT", "BaudRate"}));
}

TEST_F(IniFixture, MissingFileIsCreatedAndValuesAreWrittenVerbatim) {
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("Comm", "Port", 1), 1);
    ASSERT_TRUE(ini.WriteString("HeaderDefault", "HeaderTxt1", "  two blanks  "));
    EXPECT_EQ(dir.Settings(), "[HeaderDefault]\r\nHeaderTxt1=  two blanks  \r\n");
}

TEST_F(IniFixture, TextsAreWindows1250) {
    TIniFile ini(path());
    ASSERT_TRUE(ini.WriteString("Default", "ClerkName1", QString::fromUtf8("Łucja Żak")));
    EXPECT_TRUE(
        dir.Settings().contains("ClerkName1=\xA3ucja \xAF"
                                "ak"));
    EXPECT_EQ(TIniFile(path()).ReadString("Default", "ClerkName1", ""),
              QString::fromUtf8("Łucja Żak"));
}

TEST_F(IniFixture, HeaderLineScanTakesRawLinesInFileOrder) {
    dir.WriteSettings(
        "[HeaderDefault]\r\nHeaderTxt3=  third\r\nheadertxt2=lower case\r\nHeaderTxt1=first  \r\n"
        "[Other]\r\nHeaderTxt9=elsewhere\r\nHeaderTxt4=four\r\nHeaderTxt5=five\r\nHeaderTxt6="
        "six\r\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ScanHeaderLines(),
              (QStringList{"  third", "first  ", "elsewhere", "four", "five"}));
    // A key lookup finds the lower-case key the scan skips.
    EXPECT_EQ(ini.ReadString("HeaderDefault", "HeaderTxt2", ""), "lower case");
}

TEST_F(IniFixture, BrokenFilesAreReadAsFarAsTheyMakeSenseAndOnlyTouchedLinesChange) {
    using namespace std::string_literals;
    const QByteArray junk = QByteArray::fromStdString(
        "\x00\x01\xff\xfe\r\n[Comm\r\nPort=7\r\nno equals sign here\r\n\x00\x00=\x00\r\n"
        "[Other]\r\nService=3"s);
    dir.WriteSettings(junk);
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("Comm", "Port", 1), 7);
    EXPECT_EQ(ini.ReadInteger("Other", "Service", 0), 3);
    ASSERT_TRUE(ini.WriteInteger("Other", "Service", 1));
    QByteArray expected = junk;
    expected.replace("Service=3", "Service=1");
    EXPECT_EQ(dir.Settings(), expected);
    // A key added after a last line without line end gives that line one.
    ASSERT_TRUE(ini.WriteString("Other", "DirStr", "x"));
    EXPECT_TRUE(dir.Settings().endsWith("Service=1\r\nDirStr=x\r\n"));
}

TEST_F(IniFixture, UnwritablePathFailsWithAReason) {
    QDir().mkpath(path());  // SYSTEM.CFG is a folder: it reads as empty and cannot be written
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("Comm", "Port", 1), 1);
    EXPECT_FALSE(ini.WriteInteger("Comm", "Port", 9));
    EXPECT_FALSE(ini.LastError().isEmpty());
}

// A full disk: no write may leave SYSTEM.CFG emptied or cut, and none may
// report success. A small write fails as surely as a large one.
TEST_F(IniFixture, FailedSaveLeavesTheOldFileAndSaysWhy) {
    const QByteArray before = "[Comm]\r\nPort=2\r\nCOM1=/dev/ttyUSB0\r\n";
    dir.WriteSettings(before);
    TIniFile ini(path());
    {
        TFileSizeLimit full(0);
        EXPECT_FALSE(ini.WriteInteger("Comm", "Port", 9));
        EXPECT_FALSE(ini.LastError().isEmpty());
        EXPECT_FALSE(ini.WriteString("Default", "Keeper Firmname", QString(5000, 'X')));
        TIniFile::Batch batch(ini);
        ini.WriteInteger("Other", "Service", 1);
    }
    EXPECT_EQ(dir.Settings(), before);
    EXPECT_FALSE(ini.LastError().isEmpty());
    // With room again the next write saves everything the store holds.
    EXPECT_TRUE(ini.WriteInteger("Comm", "Port", 3));
    EXPECT_EQ(TIniFile(path()).ReadInteger("Comm", "Port", 0), 3);
}

TEST(SaveFile, FullDiskKeepsTheOldFileByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    ASSERT_TRUE(SaveFileAtomically(path, "old contents"));
    for (int size : {1, 100, 200000}) {
        SCOPED_TRACE(size);
        QString why;
        {
            TFileSizeLimit full(size > 1 ? 50 : 0);
            EXPECT_FALSE(SaveFileAtomically(path, QByteArray(size, 'n'), &why));
        }
        EXPECT_FALSE(why.isEmpty());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old contents");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.bin"});  // no leftovers
    QString why;
    EXPECT_FALSE(SaveFileAtomically(dir.filePath("no-folder/x.bin"), "x", &why));
    EXPECT_FALSE(why.isEmpty());
}

// A save removes the complete or cut temporaries that a killed save of the
// same file left beside it, and nothing else: not another file's, not a
// name of another shape, not one young enough to belong to a save running
// now, not a link.
TEST(SaveFile, StaleTemporariesOfTheSameFileGoAtItsNextSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shop.PLU");
    ASSERT_TRUE(SaveFileAtomically(path, "old contents"));
    struct Case {
        const char *name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"shop.PLU.veltrano-aBcDeF", true, true},   {"shop.PLU.veltrano-QW3RT9", true, true},
        {"shop.PLU.veltrano-aBcDeF", false, false},  // a minute has not passed
        {"shop.PLU.backup", true, false},            // a user's copy, six letters
        {"shop.PLU.aBcDeF", true, false},           {"shop.PLU.veltrano-aBcDe", true, false},
        {"shop.PLU.veltrano-aBcDeFg", true, false}, {"shop.PLU.veltrano-aB.DeF", true, false},
        {"shop.PLUveltrano-aBcDeF", true, false},   {"shop.DEP.veltrano-aBcDeF", true, false},
        {"xshop.PLU.veltrano-aBcDeF", true, false}, {"shop.PLU.veltrano-aBcDeF.txt", true, false},
    };
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString temp = dir.filePath(c.name);
        {
            QFile f(temp);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("a complete copy");
            ASSERT_TRUE(f.flush());
            if (c.old) {
                ASSERT_TRUE(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
            }
        }
        ASSERT_TRUE(SaveFileAtomically(path, "new contents"));
        EXPECT_EQ(QFile::exists(temp), !c.removed);
        QFile::remove(temp);
    }
    // A link of that name is not ours, nor what it points to.
    const QString elsewhere = dir.filePath("kept.bin");
    ASSERT_TRUE(SaveFileAtomically(elsewhere, "kept"));
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath("shop.PLU.veltrano-LnKLnK")));
    ASSERT_TRUE(SaveFileAtomically(path, "newer contents"));
    EXPECT_TRUE(QFileInfo(dir.filePath("shop.PLU.veltrano-LnKLnK")).isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere));
    // Saved through a link, the file's temporaries lie beside the file itself.
    const QString old = dir.filePath("shop.PLU.veltrano-XyZxYz");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.PLU")));
    ASSERT_TRUE(SaveFileAtomically(dir.filePath("link.PLU"), "through the link"));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.PLU")).isSymLink());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "through the link");
}

// A save keeps the permissions of the file it replaces; a new file gets what
// the process's umask gives; no temporary stays after a save.
TEST(SaveFile, ReplacedFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("SYSTEM.CFG");
    ASSERT_TRUE(SaveFileAtomically(path, "first"));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(SaveFileAtomically(path, "second"));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"SYSTEM.CFG"});
}

TEST_F(IniFixture, BatchWritesOnceAndFileStaysCompleteMeanwhile) {
    dir.WriteSettings("[Comm]\r\nPort=2\r\n");
    {
        TIniFile ini(path());
        TIniFile::Batch batch(ini);
        for (int i = 1; i <= 10; ++i) ini.WriteInteger("Default", QString("BCode%1").arg(i), i);
        EXPECT_EQ(dir.Settings(), "[Comm]\r\nPort=2\r\n");
    }
    TIniFile after(path());
    EXPECT_EQ(after.ReadInteger("Default", "BCode10", 0), 10);
    EXPECT_EQ(after.ReadSection("Default").size(), 10);
}

// What is written is what is read: a line break cannot split a line (and so
// cannot start a section of its own), and a text written with WriteText comes
// back with its blanks and quotes.
TEST_F(IniFixture, ValuesKeepTheirLineAndTextsReadBackAsGiven) {
    dir.WriteSettings("[Other]\r\nService=0\r\n");
    TIniFile ini(path());
    ASSERT_TRUE(ini.WriteString("HeaderDefault", "HeaderTxt1", "Shop\r\n[Other]\nService=4"));
    EXPECT_EQ(TIniFile(path()).ReadInteger("Other", "Service", -1), 0);
    EXPECT_EQ(TIniFile(path()).ReadSection("Other"), QStringList{"Service"});
    EXPECT_EQ(TIniFile(path()).ReadString("HeaderDefault", "HeaderTxt1", ""),
              "Shop  [Other] Service=4");

    for (const QString &text : {QString("  FIRM"), QString("'AB'"), QString("\"Q\""),
                                QString("tail  "), QString("plain"), QString()}) {
        ASSERT_TRUE(ini.WriteText("Default", "Keeper Firmname", text));
        EXPECT_EQ(TIniFile(path()).ReadString("Default", "Keeper Firmname", "<absent>"), text)
            << text.toStdString();
    }
}

// Two users of the file: each write starts from what the file holds, so
// neither loses the other's key.
TEST_F(IniFixture, TwoUsersKeepEachOthersWrites) {
    TIniFile a(path()), b(path());
    ASSERT_TRUE(a.WriteString("Comm", "COM1", "/dev/ttyUSB0"));
    ASSERT_TRUE(b.WriteInteger("Other", "Service", 3));
    {
        TIniFile::Batch batch(a);
        a.WriteInteger("Comm", "Port", 2);
        EXPECT_TRUE(batch.Commit());
    }
    const TIniFile after(path());
    EXPECT_EQ(after.ReadString("Comm", "COM1", ""), "/dev/ttyUSB0");
    EXPECT_EQ(after.ReadInteger("Other", "Service", 0), 3);
    EXPECT_EQ(after.ReadInteger("Comm", "Port", 0), 2);

    // A batch whose save fails says so.
    TFileSizeLimit full(0);
    TIniFile::Batch batch(a);
    a.WriteInteger("Comm", "Port", 5);
    EXPECT_FALSE(batch.Commit());
    EXPECT_FALSE(a.LastError().isEmpty());
}

// A batch saves its own writes on what the file holds when it ends: a key
// another user wrote while the batch was open stays, and so does a key the
// batch deleted that the other user did not write.
TEST_F(IniFixture, ABatchKeepsWhatOthersWroteWhileItWasOpen) {
    dir.WriteSettings("[Comm]\r\nPort=1\r\nCOM2=/dev/ttyS9\r\n[Other]\r\nService=0\r\n");
    TIniFile editor(path());
    {
        TIniFile::Batch batch(editor);
        editor.WriteInteger("Comm", "Port", 2);
        editor.DeleteKey("Comm", "COM2");
        TIniFile session(path());
        ASSERT_TRUE(session.WriteInteger("Other", "Service", 5));
        ASSERT_TRUE(session.WriteString("Registers", "Till1", "tcp://10.0.0.1:4001"));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(dir.Settings(),
              "[Comm]\r\nPort=2\r\n[Other]\r\nService=5\r\n[Registers]\r\n"
              "Till1=tcp://10.0.0.1:4001\r\n");
}

// Writers at once (a --registers run's sessions each storing what they
// found): every key each wrote is in the file at the end.
TEST_F(IniFixture, WritersAtOnceLoseNoLine) {
    dir.WriteSettings("[Comm]\r\nPort=1\r\n");
    constexpr int writers = 4, keys = 15;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            TIniFile ini(path());
            for (int k = 0; k < keys; ++k)
                if (!ini.WriteInteger(QString("Writer%1").arg(w), QString("Key%1").arg(k), k))
                    ++failed;
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(failed, 0);
    const TIniFile after(path());
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(after.ReadSection(QString("Writer%1").arg(w)).size(), keys) << "writer " << w;
    EXPECT_EQ(after.ReadInteger("Comm", "Port", 0), 1);
}

// Lines end in CR LF, LF or a lone CR; a read finds every key whatever the
// ends, a write changes only its own line, and added lines take the file's end.
TEST_F(IniFixture, EveryLineEndIsALineEnd) {
    struct Case {
        const char *name;
        QByteArray file;
        QByteArray written;  // after Service=3 and a new key DirStr=x
    };
    const Case cases[] = {
        {"CR", "[Comm]\rPort=4\r[Other]\rService=2\r",
         "[Comm]\rPort=4\r[Other]\rService=3\rDirStr=x\r"},
        {"LF", "[Comm]\nPort=4\n[Other]\nService=2\n",
         "[Comm]\nPort=4\n[Other]\nService=3\nDirStr=x\n"},
        {"mixed", "[Comm]\rPort=4\n\r\n[Other]\r\nService=2\r",
         "[Comm]\rPort=4\n\r\n[Other]\r\nService=3\rDirStr=x\r\n"},
        {"CR, no last end", "[Comm]\rPort=4\r[Other]\rService=2",
         "[Comm]\rPort=4\r[Other]\rService=3\rDirStr=x\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteSettings(c.file);
        TIniFile ini(path());
        EXPECT_EQ(ini.ReadInteger("Comm", "Port", 0), 4);
        EXPECT_EQ(ini.ReadInteger("Other", "Service", 0), 2);
        EXPECT_EQ(ini.ReadSection("Other"), QStringList{"Service"});
        ASSERT_TRUE(ini.WriteInteger("Other", "Service", 3));
        ASSERT_TRUE(ini.WriteString("Other", "DirStr", "x"));
        EXPECT_EQ(dir.Settings(), c.written);
    }
}

// A file far beyond any settings file is not read (each read would walk all
// its lines) and never written over: reads give the defaults, writes fail
// and say why, and the file stays as it was.
TEST_F(IniFixture, AFileBeyondTheLimitIsNeitherReadNorWritten) {
    QByteArray big = "[Comm]\r\nPort=4\r\n";
    big += QByteArray(TIniFile::MaxFileSize - big.size() + 1, '\n');
    dir.WriteSettings(big);
    TIniFile ini(path());
    EXPECT_TRUE(ini.IsTooLarge());
    EXPECT_EQ(ini.ReadInteger("Comm", "Port", 1), 1);
    EXPECT_FALSE(ini.WriteInteger("Comm", "Port", 2));
    EXPECT_EQ(ini.LastError(), path() +
                                   " holds 1048577 bytes, more than the 1048576 bytes a "
                                   "settings file of this program may have; it was neither "
                                   "read nor changed.");
    {
        TIniFile::Batch batch(ini);
        ini.WriteString("Other", "DirStr", "x");
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(dir.Settings(), big);
    // One byte less is a settings file.
    big.chop(1);
    dir.WriteSettings(big);
    EXPECT_EQ(TIniFile(path()).ReadInteger("Comm", "Port", 1), 4);
}
