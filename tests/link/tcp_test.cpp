// A register behind a serial device server: the link over tcp://HOST:PORT
// against the simulator listening on TCP.
#include <gtest/gtest.h>

#include "link/comm.h"
#include "link/linkengine.h"
#include "link/portopener.h"
#include "link/tcpcomm.h"
#include "session/transfercontext.h"
#include "sim/simfixture.h"
#include "tempprogramdir.h"

// The table pins down what ParseTcpAddress accepts. The scheme may be upper case, a trailing slash
// is ignored, and an IPv6 host in brackets comes back without them. The host must not be empty and
// the port must lie in 1..65535. A device path is refused.
TEST(TcpPort, AddressesAreTcpHostColonPort) {
    struct Case {
        QString text;
        bool ok;
        QString host;
        quint16 port;
    };
    const Case cases[] = {
        {"tcp://192.168.1.50:4001", true, "192.168.1.50", 4001},
        {"TCP://ecr-server.local:2001/", true, "ecr-server.local", 2001},
        {"tcp://[::1]:4001", true, "::1", 4001},
        {"tcp://host", false, "", 0},
        {"tcp://host:0", false, "", 0},
        {"tcp://host:65536", false, "", 0},
        {"tcp://:4001", false, "", 0},
        {"/dev/ttyUSB0", false, "", 0},
    };
    for (const Case &c : cases) {
        QString host;
        quint16 port = 0;
        EXPECT_EQ(ParseTcpAddress(c.text, host, port), c.ok) << c.text.toStdString();
        // Host and port are compared only for accepted text; after a refusal their values are not
        // part of what is checked.
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
    // Leading blanks before the scheme are tolerated, while "/dev/tcp" shows that containing the
    // word is not enough.
    EXPECT_TRUE(IsTcpAddress(" tcp://x:1"));
    EXPECT_FALSE(IsTcpAddress("/dev/tcp"));
}

TEST(TcpPort, SessionWithTheRegisterBehindADeviceServer) {
    TTempProgramDir dir;
    TSimFixture sim;
    sim.Register().SetBaseBaud(115200);  // the device server's line runs at 115200
    ASSERT_TRUE(sim.Sim.ListenTcp("127.0.0.1", 0, &sim.Error)) << sim.Error.toStdString();
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    const QString address = sim.Sim.TcpAddress();
    ASSERT_EQ(address, QStringLiteral("tcp://127.0.0.1:%1").arg(sim.Sim.TcpPort()));

    // The same opener, engine and trace as on a serial port.
    TPortOpener opener(dir.State.SettingsPath(), dir.State.Texts.MessageTexts);
    opener.SetTraceFile(dir.Path("trace.txt"));
    // The opener takes the TCP address through the same path as a serial device, and the outcome's
    // Device gives it back unchanged.
    const TOpenOutcome open = opener.Open(sim.Link, address);
    ASSERT_TRUE(open.Ok) << open.Error.toStdString();
    EXPECT_EQ(open.Device, address);
    ASSERT_EQ(sim.Link.Connect(TerminalId, false), TLinkResult::Ok);
    QByteArray data(256, '\0');
    for (int i = 0; i < 256; ++i) data[i] = char(i);
    // Every byte value from 0 to 255 appears in the block, zero included, so any byte the TCP path
    // altered or dropped shows in the comparison with what the register kept.
    ASSERT_EQ(sim.Link.WriteBlock(60, 3, data), TLinkResult::Ok);  // a block it only keeps
    EXPECT_EQ(sim.Register().Block(60, 3), data);
    // The type code is changed after the connection is made, so the status read below has to carry
    // the register's current state.
    sim.Register().SetTypeCode(12);
    QByteArray status;
    ASSERT_EQ(sim.Link.ReadBlock(0, 0, status), TLinkResult::Ok);
    EXPECT_EQ(status, sim.Register().Status());

    // One program at a time: a second connection is closed by the device server.
    TLinkEngine second;
    second.SetTiming(TSimFixture::ShortTiming());
    // The second open may itself fail when the device server turns the connection away; Connect is
    // checked only when the open succeeded, and then it must fail and leave the engine inactive.
    if (second.OpenDevice(address)) {
        EXPECT_NE(second.Connect(TerminalId, false), TLinkResult::Ok);
        EXPECT_FALSE(second.isActive());
    }
    // Disconnecting before the port is closed is what takes the register out of its session.
    sim.Link.Disconnect(TerminalId, false);
    sim.Link.ClosePort();
    EXPECT_FALSE(sim.Register().InSession());
    const QByteArray trace = dir.ReadFile("trace.txt");
    EXPECT_TRUE(trace.contains("open " + address.toUtf8())) << trace.left(300).toStdString();
    // The trace records the speed set on the register's line and the traced frame length of 301
    // for the 256-byte block.
    EXPECT_TRUE(trace.contains("TX 115200 cmd 60 blk 3 frame (301)"));
    EXPECT_TRUE(trace.contains("close"));

    // Speed cannot be set over raw TCP: a register listening at 9600 behind
    // the 115200 line never hears the speed search's 9600 attempts.
    sim.Register().SetBaseBaud(9600);
    sim.Link.Timing.HandshakeReply = TSimFixture::SilentReply;
    ASSERT_TRUE(sim.Link.OpenDevice(address));
    EXPECT_EQ(sim.Link.Connect(TerminalId, false), TLinkResult::Timeout);
    sim.Link.ClosePort();
}

// Each failure kind is recorded on the comm object and turned into a four-line message joined by
// CRLF. The first line names the address, the third starts with the address and a colon, and the
// fourth carries the advice for that kind.
TEST(TcpPort, OpenFailuresSayWhatToCheck) {
    // A port nothing listens on: one the simulator just gave back.
    uint16_t freePort = 0;
    {
        // The simulator binds a free port and gives it back when it goes out of scope, so a
        // connection to it afterwards is expected to be refused.
        TEcrSimulator gone;
        ASSERT_TRUE(gone.ListenTcp("127.0.0.1", 0));
        freePort = gone.TcpPort();
    }
    TTempProgramDir dir;
    struct Case {
        QString address;
        TOpenFailure failure;
        QString advice;
    };
    const Case cases[] = {
        {QStringLiteral("tcp://127.0.0.1:%1").arg(freePort), TOpenFailure::Refused,
         "Check that the serial device server (or ser2net) is running"},
        {"tcp://bad..host:4001", TOpenFailure::UnknownHost, "This host name is not known"},
        {"tcp://192.168.1.50", TOpenFailure::BadAddress, "tcp://HOST:PORT"},
    };
    for (const Case &c : cases) {
        // A fresh engine and opener for every case, so one case's LastOpenFailure cannot be read
        // in the next.
        TLinkEngine link;
        TPortOpener opener(dir.State.SettingsPath(), dir.State.Texts.MessageTexts);
        const TOpenOutcome o = opener.Open(link, c.address);
        EXPECT_FALSE(o.Ok) << c.address.toStdString();
        EXPECT_FALSE(link.isActive());
        EXPECT_EQ(link.Comm()->LastOpenFailure(), c.failure) << c.address.toStdString();
        // The second line of the message is not checked here.
        const QStringList lines = o.Error.split("\r\n");
        ASSERT_EQ(lines.size(), 4) << o.Error.toStdString();
        EXPECT_EQ(lines[0], "Error opening " + c.address + "!");
        EXPECT_TRUE(lines[2].startsWith(c.address + ": ")) << lines[2].toStdString();
        EXPECT_TRUE(lines[3].contains(c.advice)) << lines[3].toStdString();
    }
}
