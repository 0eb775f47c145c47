// The register list of SYSTEM.CFG: reading, what is wrong with it, naming
// registers on a command line, and writing it back around the other sections.
#include <gtest/gtest.h>

#include <QFile>

#include "settings/inifile.h"
#include "settings/registerlist.h"
#include "tempprogramdir.h"

namespace {

// Checks that SYSTEM.CFG's register sections are read into a register list and checked, with each
// problem named by its section and key as spelled in the file. It also checks that a
// comma-separated list of names, groups or "all" resolves to registers, and that Write rewrites
// only [Registers], [RegisterGroups] and [RegisterSpeeds]. Each test writes a settings file into a
// temporary program folder, reads it through TIniFile, then inspects the list or the bytes written
// back. Shop mixes a comment line, blanks around "=", a lower-case group member and CRLF line ends
// with sections on both sides, so reading must tolerate them and writing must keep them.
const char *Shop =
    "[Comm]\r\nPort=2\r\n; our tills\r\n"
    "[Registers]\r\nTill1=tcp://10.0.0.21:4001\r\nTill2 = /dev/ttyUSB0\r\nOffice=COM3\r\n"
    "[RegisterGroups]\r\nFront=Till1, till2\r\n"
    "[RegisterSpeeds]\r\nTill1=9600\r\n"
    "[Other]\r\nService=3\r\n";

// Reduces entries to their names so resolved lists compare in order and failures print readably.
QStringList Names(const QList<TRegisterEntry> &list) {
    QStringList names;
    for (const TRegisterEntry &e : list) names << e.Name;
    return names;
}

}  // namespace

TEST(RegisterList, ReadsRegistersGroupsAndSpeedsAndResolvesNames) {
    TTempProgramDir dir;
    dir.WriteSettings(Shop);
    TIniFile ini(dir.Path("SYSTEM.CFG"));
    const TRegisterList list = TRegisterList::Read(ini);
    EXPECT_TRUE(list.Problems().isEmpty()) << list.Problems().join('\n').toStdString();
    ASSERT_EQ(list.Registers.size(), 3);
    EXPECT_EQ(list.Registers[0], (TRegisterEntry{"Till1", "tcp://10.0.0.21:4001", 9600}));
    // Till2 has no [RegisterSpeeds] key, so it takes 115200, the same default ReadCommSessionSpeed
    // gives when [Comm] has no SessionSpeed.
    EXPECT_EQ(list.Registers[1], (TRegisterEntry{"Till2", "/dev/ttyUSB0", 115200}));
    EXPECT_EQ(list.Registers[2].Address, "COM3");

    // Names match regardless of case but come back as spelled in [Registers], and a group expands
    // to its members. A name met again is dropped, so "Office,Front,Till1" gives Office, Till1,
    // Till2. One unknown name refuses the whole spec, and the message lists what exists.
    const struct {
        const char *spec;
        QStringList names;  // empty: refused
        const char *says;
    } cases[] = {
        {"Till2", {"Till2"}, ""},
        {"office,TILL1", {"Office", "Till1"}, ""},
        {"front", {"Till1", "Till2"}, ""},
        {"Office,Front,Till1", {"Office", "Till1", "Till2"}, ""},
        {"all", {"Till1", "Till2", "Office"}, ""},
        {"Till1,Back",
         {},
         "no register or group Back in SYSTEM.CFG (registers: Till1, Till2, "
         "Office; groups: Front)"},
        {" , ", {}, "no register named"},
    };
    for (const auto &c : cases) {
        QString error;
        const QList<TRegisterEntry> found = list.Resolve(c.spec, &error);
        EXPECT_EQ(Names(found), c.names) << c.spec;
        // An accepted spec must leave the error empty, because it is compared exactly.
        EXPECT_EQ(error, QString(c.says)) << c.spec;
    }
    EXPECT_EQ(ReadCommSessionSpeed(ini), 115200);
}

// Each file holds exactly one fault, e.g. a 33-character name, a reserved "all", or a speed given
// for a register that [Registers] lacks, which is reported as that register having no address.
TEST(RegisterList, SaysWhatIsWrongInTheWordsOfTheFile) {
    const struct {
        const char *file;
        const char *problem;  // a part of the one problem expected
    } cases[] = {
        {"[Registers]\r\nall=COM1\r\n", "[Registers] all: \"all\" stands for every register"},
        {"[Registers]\r\nTill 1=COM1\r\n", "[Registers] Till 1: a name is made of letters"},
        {"[Registers]\r\nTill1=\r\n", "[Registers] Till1: no address"},
        {"[Registers]\r\nTill1=tcp://host\r\n", "not an address tcp://HOST:PORT"},
        {"[Registers]\r\nTill1=tcp://host:70000\r\n", "not an address tcp://HOST:PORT"},
        {"[Registers]\r\nTill1=COM1\r\ntill1=COM2\r\n", "the name is given twice"},
        {"[Registers]\r\nTill1=COM1\r\n[RegisterSpeeds]\r\nTill1=12000\r\n",
         "[RegisterSpeeds] Till1: the session speed is 9600, 19200, 38400, 57600 or 115200"},
        {"[Registers]\r\nTill1=COM1\r\n[RegisterSpeeds]\r\nTill9=9600\r\n",
         "[Registers] Till9: no address"},
        {"[Registers]\r\nTill1=COM1\r\n[RegisterGroups]\r\nFront=Till1,Till3\r\n",
         "[RegisterGroups] Front: no register Till3 in [Registers]"},
        {"[Registers]\r\nTill1=COM1\r\n[RegisterGroups]\r\ntill1=Till1\r\n",
         "[RegisterGroups] till1: a register has that name too"},
        {"[Registers]\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ0123456=COM1\r\n", "longer than 32"},
    };
    for (const auto &c : cases) {
        TTempProgramDir dir;
        dir.WriteSettings(c.file);
        TIniFile ini(dir.Path("SYSTEM.CFG"));
        const TRegisterList list = TRegisterList::Read(ini);
        // ASSERT stops this case before Problems()[0] is read from an empty or longer list.
        ASSERT_EQ(list.Problems().size(), 1) << c.file << "\n"
                                             << list.Problems().join('\n').toStdString();
        EXPECT_TRUE(list.Problems()[0].contains(c.problem))
            << list.Problems()[0].toStdString() << " / " << c.problem;
        // A list with a problem is never written.
        QString error;
        // Write refuses a list that has a problem and reports the same text as Problems().
        EXPECT_FALSE(list.Write(ini, &error));
        EXPECT_TRUE(error.contains(c.problem));
    }
    // A missing SessionSpeed gives 115200, while a value outside the allowed speeds or not a
    // number gives -1.
    for (const auto &[value, speed] :
         {std::pair{"", 115200}, std::pair{"SessionSpeed=9600", 9600},
          std::pair{"SessionSpeed=9601", -1}, std::pair{"SessionSpeed=fast", -1}}) {
        TTempProgramDir dir;
        dir.WriteSettings(QString("[Comm]\r\nPort=1\r\n%1\r\n").arg(value).toLatin1());
        EXPECT_EQ(ReadCommSessionSpeed(TIniFile(dir.Path("SYSTEM.CFG"))), speed) << value;
    }
}

// Add, rename, remove and a changed speed: the three sections change, every
// other byte of the file stays.
TEST(RegisterList, WritesBackKeepingTheOtherSections) {
    TTempProgramDir dir;
    dir.WriteSettings(Shop);
    TIniFile ini(dir.Path("SYSTEM.CFG"));
    TRegisterList list = TRegisterList::Read(ini);
    QString error;
    // Rename refuses a name already used by a register or group, and the reserved "all".
    EXPECT_FALSE(list.Rename("Till1", "Office", &error));
    EXPECT_EQ(error, "Office: a register or group has that name already");
    EXPECT_FALSE(list.Rename("Till1", "all", &error));
    // The rename also has to carry Till1's speed and its place in Front over to Door.
    ASSERT_TRUE(list.Rename("Till1", "Door", &error)) << error.toStdString();
    list.Remove("Till2");
    list.Registers << TRegisterEntry{"Back", "tcp://10.0.0.22:4001", 19200};
    // After Till2 is removed, the order is Door, Office, Back, so index 1 is Office.
    list.Registers[1].SessionSpeed = 57600;  // Office
    ASSERT_TRUE(list.Write(ini, &error)) << error.toStdString();

    QFile f(dir.Path("SYSTEM.CFG"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Office keeps its line in [Registers] while the renamed Door and the new Back follow it. The
    // group loses the removed till2, and [Comm] with its comment and [Other] stay byte for byte.
    EXPECT_EQ(f.readAll(),
              "[Comm]\r\nPort=2\r\n; our tills\r\n"
              "[Registers]\r\nOffice=COM3\r\nDoor=tcp://10.0.0.21:4001\r\n"
              "Back=tcp://10.0.0.22:4001\r\n"
              "[RegisterGroups]\r\nFront=Door\r\n"
              "[RegisterSpeeds]\r\nDoor=9600\r\nOffice=57600\r\nBack=19200\r\n"
              "[Other]\r\nService=3\r\n");
    const TRegisterList again = TRegisterList::Read(TIniFile(dir.Path("SYSTEM.CFG")));
    // The re-read order follows the file, not the in-memory order before Write.
    EXPECT_EQ(Names(again.Registers), (QStringList{"Office", "Door", "Back"}));
    // Find matches regardless of case and returns a pointer to the entry.
    EXPECT_EQ(again.Find("door")->SessionSpeed, 9600);
    EXPECT_EQ(again.Groups[0].Members, QStringList{"Door"});
}
