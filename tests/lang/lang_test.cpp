/*
 * Tests for the language layer: how a language file's bytes are decoded and parsed, how written
 * values read back, how a file replaces the shared English texts, how message keys map onto
 * message texts, and how a language file is chosen from folders, a setting and the locale. Parsing
 * tests build files in memory through FromBytes. Tests that depend on files existing create empty
 * files in temporary folders. No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "lang/languagechoice.h"
#include "lang/languagefile.h"
#include "lang/languagetexts.h"
#include "text/cp1250.h"

namespace {

// A Polish text with every letter of the language beyond ASCII.
const QString Polish = QString::fromUtf8("Zażółć gęślą jaźń ŻÓŁW ĄĘŚĆŃŹ");

// Builds a one-entry file in section String with CRLF line ends and returns it as UTF-8; callers
// re-encode it when they need Windows-1250 bytes.
QByteArray FileWith(const QString &text) {
    return QString("[String]\r\nsTestOK=%1\r\n").arg(text).toUtf8();
}

}  // namespace

// The file is Windows-1250, as an editor on Windows saves it; valid UTF-8,
// with or without the byte order mark, is read as UTF-8.
TEST(LanguageFile, ReadsWindows1250AndUtf8) {
    const QByteArray utf8 = FileWith(Polish);
    const QByteArray cp1250 = cp1250::Encode(QString::fromUtf8(utf8));
    // If the Polish letters encoded the same in both encodings, the Windows-1250 case would repeat
    // the UTF-8 one and prove nothing about detection.
    ASSERT_NE(utf8, cp1250);
    struct Case {
        const char *what;
        QByteArray bytes;
        TLanguageFile::TEncoding encoding;
    } cases[] = {
        {"Windows-1250", cp1250, TLanguageFile::TEncoding::Windows1250},
        {"UTF-8", utf8, TLanguageFile::TEncoding::Utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8, TLanguageFile::TEncoding::Utf8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TLanguageFile f = TLanguageFile::FromBytes(c.bytes);
        EXPECT_EQ(f.Encoding(), c.encoding);
        EXPECT_EQ(f.Read("String", "sTestOK", "none"), Polish);
    }
}

// Each line below checks one parsing rule: lines before any section and lines starting with a
// semicolon give no key, and the first of two same-named keys wins.
TEST(LanguageFile, ReadsAsTheProfileFunctionsDo) {
    const TLanguageFile f = TLanguageFile::FromBytes(
        "orphan=before any section\r\n"
        "; a comment=not a key\r\n"
        "[MainForm]\r\n"
        "  NewItem.Caption  =   &Nowy   \r\n"
        "OpenItem.Caption=\"  Otwórz  \"\n"
        "SaveItem.Caption='Zapisz'\r\n"
        "newitem.caption=second of its name\r\n"
        "ExitItem.Caption=\r\n"
        "Multi=Pierwsza\\nDruga\r\n"
        "[mainform]\r\n"
        "FontItem.Caption=in a second section of the name\r\n"
        "[String]\r\n"
        "sTest=last line without a line end");
    // Section and key names are matched case-blind, and blanks around the key and the value are
    // dropped.
    EXPECT_EQ(f.Read("MAINFORM", "NEWITEM.caption", "-"), "&Nowy");
    // Surrounding quotes are stripped but the blanks inside them are kept.
    EXPECT_EQ(f.Read("MainForm", "OpenItem.Caption", "-"), QString::fromUtf8("  Otwórz  "));
    EXPECT_EQ(f.Read("MainForm", "SaveItem.Caption", "-"), "Zapisz");
    EXPECT_EQ(f.Read("MainForm", "ExitItem.Caption", "-"), "");
    EXPECT_TRUE(f.Contains("MainForm", "ExitItem.Caption"));
    // The two characters backslash and n in a value become a real line break.
    EXPECT_EQ(f.Read("MainForm", "Multi", "-"), "Pierwsza\nDruga");
    // A second section whose name differs only in case adds nothing, so its keys are not found
    // under the first.
    EXPECT_FALSE(f.Contains("MainForm", "FontItem.Caption"));
    EXPECT_FALSE(f.Contains("MainForm", "orphan"));
    EXPECT_FALSE(f.Contains("MainForm", "; a comment"));
    EXPECT_EQ(f.Read("String", "sTest", "-"), "last line without a line end");
    // Keys come back in file order with the first spelling, and the duplicate newitem.caption is
    // listed once.
    EXPECT_EQ(f.Keys("MainForm"), (QStringList{"NewItem.Caption", "OpenItem.Caption",
                                               "SaveItem.Caption", "ExitItem.Caption", "Multi"}));
}

// What the template writes reads back as it was.
TEST(LanguageFile, ValuesReadBackAsWritten) {
    // Leading blanks, quotes of either kind, a line break and the empty string would each be
    // changed by the parser if Value did not protect them.
    for (const QString &text :
         {QString("plain"), QString("  blanks at the ends "), QString("\"quoted\""),
          QString("'single'"), QString("two\nlines"), QString(), Polish}) {
        SCOPED_TRACE(text.toStdString());
        const TLanguageFile f =
            TLanguageFile::FromBytes(("[S]\nk=" + TLanguageFile::Value(text) + "\n").toUtf8());
        EXPECT_EQ(f.Read("S", "k", "missing"), text);
    }
}

TEST(LanguageFile, MissingAndUnreadableFilesAreEmpty) {
    QTemporaryDir dir;
    // The error starts non-empty so the next check proves that Load clears it for a missing file.
    QString error = "set";
    const TLanguageFile missing = TLanguageFile::Load(dir.filePath("none.LNG"), &error);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_TRUE(error.isEmpty());
    // A folder under a file's name cannot be read as a file: Load still returns an empty file but
    // reports an error, unlike a missing file.
    QDir(dir.path()).mkdir("folder.LNG");
    EXPECT_TRUE(TLanguageFile::Load(dir.filePath("folder.LNG"), &error).IsEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// A file whose only entry is sRegisterFound changes that message and nothing else;
// an empty value empties a text; keys beyond a list are ignored.
TEST(LanguageTexts, ReplaceWhatTheFileHasAKeyFor) {
    // A default-built TSharedTexts holds the English texts that every replacement is compared
    // against.
    const TSharedTexts english;
    TSharedTexts t;
    // The key sTestOK sets the member sRegisterFound, which is why the loop below skips that key.
    ApplySharedTexts(TLanguageFile::FromBytes(FileWith("Kasa znaleziona!")), t);
    EXPECT_EQ(t.MessageTexts.sRegisterFound, "Kasa znaleziona!");
    for (const TLanguageKey &k : MessageLanguageKeys()) {
        if (QString(k.Key) == "sTestOK") continue;
        EXPECT_EQ(t.MessageTexts.*k.Text, english.MessageTexts.*k.Text) << k.Key;
    }
    for (const TNumberedSection &s : NumberedSections())
        EXPECT_EQ(s.List(t), s.List(const_cast<TSharedTexts &>(english))) << s.Name;

    // PLU Titles holds 11 entries, 0 to 10, so key 11 is dropped. Key 10, with an empty value,
    // empties its title, while key 3 is absent and keeps its English text.
    ApplySharedTexts(TLanguageFile::FromBytes("[PLU Titles]\n0=NR\n2=Nazwa\n10=\n11=ignored\n"
                                              "[String]\nsError=\n"),
                     t);
    EXPECT_EQ(t.PLU.Titles.size(), 11);
    EXPECT_EQ(t.PLU.Titles[0], "NR");
    EXPECT_EQ(t.PLU.Titles[2], "Nazwa");
    EXPECT_EQ(t.PLU.Titles[3], "Unit price");
    EXPECT_EQ(t.PLU.Titles[10], "");
    EXPECT_EQ(t.MessageTexts.sError, "");
    // A second file without the key leaves the earlier replacement in place.
    EXPECT_EQ(t.MessageTexts.sRegisterFound, "Kasa znaleziona!");
}

// Every message the program shows can be replaced: one key per message
// text, no two keys for one text, and no two keys that a case-blind lookup
// takes for one.
TEST(LanguageTexts, EveryMessageHasItsOwnKey) {
    const auto &keys = MessageLanguageKeys();
    // The size comparison holds only while TMessageTexts contains nothing but QString members, one
    // for each key.
    EXPECT_EQ(sizeof(TMessageTexts), keys.size() * sizeof(QString));
    QSet<QString> names;
    QList<QString TMessageTexts::*> members;
    for (const TLanguageKey &k : keys) {
        // Lower-casing the names catches two keys that differ only in case, which a case-blind
        // lookup could not tell apart.
        EXPECT_FALSE(names.contains(QString(k.Key).toLower())) << k.Key;
        names.insert(QString(k.Key).toLower());
        EXPECT_FALSE(members.contains(k.Text)) << k.Key;
        members << k.Text;
    }
}

// An empty setting or auto follows the locale. A language code in the setting beats the locale, in
// either case. English, or a code with no file, gives English. A value holding a path gives
// English. The plain file wins over a locale file and has no code.
TEST(LanguageChoice, SettingLocaleAndFilesDecide) {
    struct Case {
        QStringList files;
        QString setting, locale;
        QString file, code;  // empty file: English
    } cases[] = {
        {{}, "", "pl_PL", "", ""},
        {{"veltrano.pl.LNG"}, "", "pl_PL", "veltrano.pl.LNG", "pl"},
        {{"veltrano.pl.LNG"}, "", "C", "", ""},
        {{"veltrano.pl.LNG"}, "", "en_GB", "", ""},
        {{"veltrano.pl.LNG"}, "auto", "pl_PL", "veltrano.pl.LNG", "pl"},
        {{"veltrano.pl.LNG"}, "pl", "en_US", "veltrano.pl.LNG", "pl"},
        {{"veltrano.pl.LNG"}, "PL", "C", "veltrano.pl.LNG", "pl"},
        {{"veltrano.pl.LNG"}, "en", "pl_PL", "", ""},
        {{"veltrano.pl.LNG"}, "de", "pl_PL", "", ""},
        {{"veltrano.pl.LNG"}, "../veltrano.pl", "pl_PL", "", ""},
        // A translator's own file goes first, in any letter case.
        {{"veltrano.pl.LNG", "veltrano.LNG"}, "", "pl_PL", "veltrano.LNG", ""},
        {{"VELTRANO.lng"}, "", "C", "VELTRANO.lng", ""},
        {{"veltrano.Lng"}, "", "C", "veltrano.Lng", ""},
        {{"veltrano.PL.lng"}, "pl", "C", "veltrano.PL.lng", "pl"},
        {{"other.LNG"}, "", "C", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.files.join(",") + " / " + c.setting + " / " + c.locale).toStdString());
        QTemporaryDir dir;
        for (const QString &name : c.files) {
            QFile f(dir.filePath(name));
            // An empty file is enough, since only the file names are used here.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const TLanguageChoice choice =
            ChooseLanguageFile({dir.path()}, "veltrano", c.setting, c.locale);
        EXPECT_EQ(choice.Path, c.file.isEmpty() ? QString() : dir.filePath(c.file));
        EXPECT_EQ(choice.Code, c.code);
    }
}

// The folders are searched in order: the program folder's own file before an
// installed translation.
TEST(LanguageChoice, FoldersInOrder) {
    // Only the installed folder has files at first, so its plain file is chosen.
    QTemporaryDir program, installed;
    for (const QString &path :
         {installed.filePath("veltrano.pl.LNG"), installed.filePath("veltrano.LNG")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ChooseLanguageFile({program.path(), installed.path()}, "veltrano", "", "pl_PL").Path,
              installed.filePath("veltrano.LNG"));
    QFile own(program.filePath("veltrano.LNG"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    EXPECT_EQ(ChooseLanguageFile({program.path(), installed.path()}, "veltrano", "", "pl_PL").Path,
              program.filePath("veltrano.LNG"));
    // With the setting pl, the installed Polish file beats the program folder's plain file, unlike
    // the empty setting above.
    EXPECT_EQ(ChooseLanguageFile({program.path(), installed.path()}, "veltrano", "pl", "C").Path,
              installed.filePath("veltrano.pl.LNG"));
}
