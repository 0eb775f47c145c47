// Port names, the COM map, the open error, the port list and the trace.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "filesizelimit.h"
#include "link/linkengine.h"
#include "link/linktrace.h"
#include "link/portaccess.h"
#include "link/portmap.h"
#include "link/portopener.h"
#include "link/serialpostinfo.h"
#include "recordingoperator.h"
#include "session/transfercontext.h"
#include "sim/scriptcomm.h"
#include "sim/simfixture.h"
#include "tempprogramdir.h"
#include "text/sharedtexts.h"

namespace {

// Opens `link` on the port `name` as a session does: through the opener, with
// the reason of a failure in an error box.
bool OpenAs(TLinkEngine &link, const TProgramState &state, const QString &name, IOperator &op,
            const QString &trace = QString()) {
    // The opener reads the COM mapping from the settings path and words its failures with the
    // message texts; an empty trace leaves tracing to the settings.
    TPortOpener opener(state.SettingsPath(), state.Texts.MessageTexts);
    opener.SetTraceFile(trace);
    const TOpenOutcome o = opener.Open(link, name);
    if (!o.Ok) op.Error(o.Error);
    return o.Ok;
}

}  // namespace

TEST(PortMap, PortArgumentsNameAComNumberOrADevice) {
    struct Case {
        QString text;
        int portNo;
        QString device;
    };
    const Case cases[] = {
        {"COM3", 3, ""},
        {"com10", 10, ""},
        {"\\\\.\\COM10", 10, ""},
        {"3", 3, ""},
        {"/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
        {"./ecr", 0, "./ecr"},
        {"COM3x", 0, "COM3x"},
    };
    for (const Case &c : cases) {
        const TPortArgument a = ParsePortArgument(c.text);
        EXPECT_EQ(a.PortNo, c.portNo) << c.text.toStdString();
        EXPECT_EQ(a.Device, c.device) << c.text.toStdString();
    }
    EXPECT_EQ(PortName(3), "COM3");
    EXPECT_EQ(PortName(10), "\\\\.\\COM10");
}

TEST(PortMap, ComNumbersMapThroughTheSettings) {
    TTempProgramDir dir;
    // The settings use CRLF lines, a lower-case key with spaces around '=' and a quoted value that
    // comes back without its quotes.
    dir.WriteSettings("[Comm]\r\nPort=3\r\nCOM3=/dev/ttyUSB0\r\ncom10 = \"/tmp/ecr link\"\r\n");
    const QString cfg = dir.State.SettingsPath();
    struct Case {
        QString name;
        QString device;
    };
    // An unmapped COMn falls back to /dev/ttyS(n-1), e.g. COM9 to /dev/ttyS8; COM0 maps to no
    // device, and paths pass through unchanged.
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},           {"COM3", "/dev/ttyUSB0"},
        {"com3", "/dev/ttyUSB0"},         {"\\\\.\\COM3", "/dev/ttyUSB0"},
        {"COM9", "/dev/ttyS8"},           {"\\\\.\\COM10", "/tmp/ecr link"},
        {"COM12", "/dev/ttyS11"},         {"COM0", ""},
        {"/dev/ttyACM1", "/dev/ttyACM1"}, {"./ecr", "./ecr"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapPortName(c.name, cfg), c.device) << c.name.toStdString();
    // Without a settings file only the defaults apply.
    EXPECT_EQ(MapPortName("COM3", dir.Path("missing.cfg")), "/dev/ttyS2");
}

TEST(PortMap, OpenPortUsesTheMappedDeviceAndExplainsAFailure) {
    TTempProgramDir dir;
    dir.WriteSettings("[Comm]\r\nCOM3=/dev/ttyUSB7\r\n");
    struct Case {
        TOpenFailure failure;
        const char *hint;
    };
    const Case cases[] = {
        // A device that is not there to look at: no group to advise.
        {TOpenFailure::PermissionDenied, "Your user may not use this port."},
        {TOpenFailure::Busy, "Another program holds this port"},
        {TOpenFailure::NotFound, "no such device"},
    };
    for (const Case &c : cases) {
        auto *port = new TScriptComm;
        // The scripted port fails its open with this reason and records which device it was asked
        // for.
        port->FailOpen = c.failure;
        TLinkEngine link(port);
        TRecordingOperator op;
        EXPECT_FALSE(OpenAs(link, dir.State, "COM3", op));
        EXPECT_FALSE(link.isActive());
        EXPECT_EQ(port->OpenedDevices, QStringList{"/dev/ttyUSB7"});
        ASSERT_EQ(op.Boxes.size(), 1);
        // The box has at least four CRLF lines: the port as the user named it, a request to pick
        // another, the mapped device with the port's error, and the hint for this reason.
        const QStringList lines = op.Boxes[0].split("\r\n");
        ASSERT_GE(lines.size(), 4) << op.Boxes[0].toStdString();
        EXPECT_EQ(lines[0], "error: Error opening COM3!");
        EXPECT_EQ(lines[1], "please select other ports.");
        EXPECT_EQ(lines[2], "/dev/ttyUSB7: scripted failure");
        EXPECT_TRUE(lines[3].contains(c.hint, Qt::CaseInsensitive)) << lines[3].toStdString();
    }

    // COM0 ("None") names no device at all.
    auto *port = new TScriptComm;
    TLinkEngine link(port);
    TRecordingOperator op;
    EXPECT_FALSE(OpenAs(link, dir.State, "COM0", op));
    EXPECT_TRUE(port->OpenedDevices.isEmpty());
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(
        op.Boxes[0].startsWith("error: Error opening COM0!\r\nplease select other ports.\r\n"));
}

// Runs against the simulator's real device, so both failures come from the system and not from a
// script.
TEST(PortMap, RealPortOpenFailures) {
    TSimFixture sim;
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    ASSERT_TRUE(sim.Open()) << sim.Error.toStdString();

    // A second component on the same line finds it busy.
    TTempProgramDir dir;
    // The simulator already holds the line open, so this second open must fail as busy.
    TLinkEngine second;
    TRecordingOperator op;
    EXPECT_FALSE(OpenAs(second, dir.State, sim.Device(), op));
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: Error opening " + sim.Device() + "!\r\n"));
    EXPECT_TRUE(op.Boxes[0].contains("Another program holds this port"))
        << op.Boxes[0].toStdString();

    TLinkEngine missing;
    EXPECT_FALSE(OpenAs(missing, dir.State, "/dev/veltrano-no-such-tty", op));
    ASSERT_EQ(op.Boxes.size(), 2);
    EXPECT_TRUE(op.Boxes[1].contains("\r\n/dev/veltrano-no-such-tty: "))
        << op.Boxes[1].toStdString();
    EXPECT_TRUE(op.Boxes[1].contains("no such device", Qt::CaseInsensitive));
}

// MapAsCom writes a COM4 entry into the settings, so the open goes through the mapping; Connect
// succeeding shows the link reaches the simulator.
TEST(PortMap, ComNumberReachesTheSimulatorThroughTheSettings) {
    TTempProgramDir dir;
    TSimFixture sim;
    ASSERT_TRUE(sim.MapAsCom(dir.State.SettingsPath(), 4));
    TRecordingOperator op;
    ASSERT_TRUE(OpenAs(sim.Link, dir.State, "COM4", op)) << op.Boxes.join("\n").toStdString();
    EXPECT_EQ(sim.Link.Connect(TerminalId, false), TLinkResult::Ok);
}

TEST(SerialPostInfo, ListsComNumbersWhoseDeviceExists) {
    TTempProgramDir dir;
    dir.WriteFile("fake-tty", "x");
    // COM2 maps to a file that exists, COM5 to one that does not, and COM6 to a device the system
    // lists.
    dir.WriteSettings("[Comm]\r\nCOM2=" + dir.Path("fake-tty").toUtf8() +
                      "\r\nCOM5=" + dir.Path("gone").toUtf8() + "\r\nCOM6=/dev/ttyUSB0\r\n");
    // The system lists ttyS0 (COM1), ttyUSB0 (mapped to COM6) and ttyS13 (COM14).
    const TSerialPostInfo info(dir.State.SettingsPath(),
                               {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS13"});
    // COM5 is left out as its file is missing; /dev/ttyUSB0 shows up as COM6, not as a port of its
    // own, and /dev/ttyS13 as COM14, with the names in number order.
    EXPECT_EQ(info.Names(), (QStringList{"COM1", "COM2", "COM6", "COM14"}));
    EXPECT_EQ(info.Count(), 4);
    EXPECT_EQ(info[1], "COM2");

    // With neither settings nor system devices the list is empty.
    const TSerialPostInfo none(dir.Path("missing.cfg"), {});
    EXPECT_EQ(none.Count(), 0);
}

TEST(LinkTrace, OffByDefaultOnBySettingOrFromCode) {
    TTempProgramDir dir;
    const QString traceFile = dir.Path("link.trace");

    auto run = [&](TLinkEngine &link, TScriptComm *port, const QString &override = QString()) {
        // The register answers every send with 0x44 then 0x02; the write still ends Ok, and the
        // trace shows both bytes and the reply they were read as.
        port->OnWrite = [](TScriptComm &p, int, const QByteArray &) {
            p.Deliver(QByteArray::fromHex("4402"), 1);
        };
        link.RetryInterval = 50;
        TRecordingOperator op;
        ASSERT_TRUE(OpenAs(link, dir.State, "/dev/scripted", op, override));
        ASSERT_EQ(link.WriteBlock(13, 5), TLinkResult::Ok);
        link.ClosePort();
    };
    {
        auto *port = new TScriptComm;
        TLinkEngine link(port);
        run(link, port);
        EXPECT_FALSE(QFile::exists(traceFile));
    }
    {
        dir.WriteSettings("[Comm]\r\nTraceFile=" + traceFile.toUtf8() + "\r\n");
        auto *port = new TScriptComm;
        TLinkEngine link(port);
        run(link, port);
        const QByteArray trace = dir.ReadFile("link.trace");
        const QList<QByteArray> lines = trace.split('\n');
        auto has = [&](const char *a, const char *b) {
            for (const QByteArray &l : lines)
                if (l.contains(a) && l.contains(b)) return true;
            return false;
        };
        // Command 13 and block 5 go out as 0x8D and 0x85 after the 0x03 start byte, and the block
        // number's high byte 0 as 0x80.
        EXPECT_TRUE(has(" TX 115200 cmd 13 blk 5 frame (301): 03 8d 85 80", ""))
            << trace.toStdString();
        EXPECT_TRUE(has(" RX 115200 cmd 13 blk 5 bytes (2): 44 02", "")) << trace.toStdString();
        EXPECT_TRUE(has("cmd 13 blk 5", "reply: ack")) << trace.toStdString();
    }
    {
        // With the setting cleared, only the path handed to the opener turns the trace on.
        dir.WriteSettings("");
        const QString other = dir.Path("cli.trace");
        auto *port = new TScriptComm;
        TLinkEngine link(port);
        run(link, port, other);
        EXPECT_TRUE(dir.ReadFile("cli.trace").contains("reply: ack"));
    }
}

// A trace that fills the disk stops instead of going on with holes, and says why.
TEST(LinkTrace, AFullDiskStopsTheTrace) {
    QTemporaryDir dir;
    TLinkTrace trace;
    ASSERT_TRUE(trace.Open(dir.filePath("link.trace")));
    {
        // The size limit holds only inside this scope; the loop stops as soon as the trace turns
        // itself off, at most 20 notes of 40 characters each.
        TFileSizeLimit full(200);
        for (int i = 0; i < 20 && trace.IsOn(); ++i) trace.Note(115200, 13, i, QString(40, 'x'));
    }
    EXPECT_FALSE(trace.IsOn());
    EXPECT_FALSE(trace.WriteFailureText().isEmpty());
    EXPECT_LE(QFileInfo(dir.filePath("link.trace")).size(), 200);
}

// The advice for a device the system refused names a group to join only when
// that group may read and write the device and is not root's, and the user
// is not in it yet.
TEST(PortMap, PermissionAdviceNamesAGroupOnlyWhereJoiningItHelps) {
    const TMessageTexts texts;
    struct Case {
        const char *what;
        TDeviceAccess access;
        const char *advice;  // the advice in full
    };
    // Builds a device whose access is known; the group counts as root's only when it is named
    // root.
    const auto device = [](const char *owner, const char *group, bool readWrite) {
        TDeviceAccess a;
        a.Known = true;
        a.Owner = owner;
        a.Group = group;
        a.GroupIsRoot = QLatin1String(group) == QLatin1String("root");
        a.GroupReadWrite = readWrite;
        return a;
    };
    // Listed without being in the group now stands for a user added to the group after this login
    // began.
    TDeviceAccess listed = device("root", "dialout", true);
    listed.InGroupListed = true;
    TDeviceAccess inGroup = device("root", "dialout", true);
    inGroup.InGroupNow = inGroup.InGroupListed = true;
    // A device the user owns, whose group may not read and write it.
    TDeviceAccess own = device("ecr", "tty", false);
    own.OwnerIsUser = true;
    const Case cases[] = {
        {"USB adapter, crw-rw---- root:dialout", device("root", "dialout", true),
         "Your user may not use this port. Add the user to the group \"dialout\" (sudo usermod "
         "-aG dialout $USER), then log out and in again."},
        {"another distribution's group", device("root", "uucp", true),
         "Your user may not use this port. Add the user to the group \"uucp\" (sudo usermod -aG "
         "uucp $USER), then log out and in again."},
        {"pseudo-terminal of root, crw--w---- root:tty", device("root", "tty", false),
         "Only its owner (root) may use this device, and no group your user could join: run the "
         "program as root, or ask the administrator to give your user access to the device."},
        {"crw-rw---- root:root", device("root", "root", true),
         "Only its owner (root) may use this device, and no group your user could join: run the "
         "program as root, or ask the administrator to give your user access to the device."},
        {"joined, not logged in again", listed,
         "Your user is in the group \"dialout\" of this port, but this login began before it "
         "was added: log out and in again."},
        {"in the group already", inGroup, "Your user may not use this port."},
        {"the user's own device", own, "Your user may not use this port."},
        {"not there to look at", TDeviceAccess{}, "Your user may not use this port."},
    };
    for (const Case &c : cases) EXPECT_EQ(PermissionAdvice(c.access, texts), c.advice) << c.what;
}

// What the advice is made from, read from a real file: its owner, its group
// and whether that group may read and write it.
TEST(PortMap, DeviceAccessReadsOwnerGroupAndModes) {
    TTempProgramDir dir;
    dir.WriteFile("tty", "");
    // The test creates the file, so its owner is the effective user and its group the effective
    // group.
    const QByteArray path = QFile::encodeName(dir.Path("tty"));
    struct Case {
        mode_t mode;
        bool groupReadWrite;
    };
    // Only 0660 gives the group both read and write; 0620 lacks read, 0640 lacks write and 0600
    // gives the group nothing.
    for (const Case c :
         {Case{0660, true}, Case{0620, false}, Case{0600, false}, Case{0640, false}}) {
        ASSERT_EQ(chmod(path.constData(), c.mode), 0);
        const TDeviceAccess a = DeviceAccessOf(dir.Path("tty"));
        EXPECT_TRUE(a.Known);
        EXPECT_TRUE(a.OwnerIsUser);
        EXPECT_EQ(a.Owner, QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
        EXPECT_EQ(a.Group, QString::fromLocal8Bit(getgrgid(getegid())->gr_name));
        EXPECT_TRUE(a.InGroupNow);
        EXPECT_EQ(a.GroupReadWrite, c.groupReadWrite) << std::oct << c.mode;
    }
    // A path that does not exist gives an access that is not known, which the advice test turns
    // into the plain message.
    EXPECT_FALSE(DeviceAccessOf(dir.Path("missing")).Known);
}
