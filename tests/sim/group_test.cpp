// Many simulated registers in one process: each its own memory and TCP port,
// all served by one thread; in process and as veltrano-ecr-sim --count.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "link/comm.h"
#include "link/linkengine.h"
#include "session/transfercontext.h"
#include "sim/ecrsim.h"
#include "sim/simfixture.h"

namespace {

// Connects to `address`, writes block 60:3 starting with `mark` (a command
// the register only keeps) and disconnects.
void WriteMark(const QString &address, char mark) {
    TLinkEngine link;
    link.SetTiming(TSimFixture::ShortTiming());
    ASSERT_TRUE(link.OpenDevice(address)) << link.Comm()->ErrorText().toStdString();
    ASSERT_EQ(link.Connect(TerminalId, false), TLinkResult::Ok) << address.toStdString();
    link.BlockData.Clear();
    link.BlockData[0] = uchar(mark);
    ASSERT_EQ(link.WriteBlock(60, 3), TLinkResult::Ok);
    link.Disconnect(TerminalId, false);
    link.ClosePort();
}

QString SimProgram() {
    return QCoreApplication::applicationDirPath() + "/veltrano-ecr-sim";
}

}  // namespace

// Three registers on one thread: what one session writes reaches only its
// register, over TCP and over each register's pseudo-terminal.
TEST(SimGroup, EachRegisterKeepsItsOwnMemory) {
    TEcrSimGroup group(3);
    QString error;
    ASSERT_TRUE(group.Open(&error)) << error.toStdString();
    ASSERT_TRUE(group.ListenTcp("127.0.0.1", 0, &error)) << error.toStdString();
    ASSERT_TRUE(group.Start(&error)) << error.toStdString();
    QSet<uint16_t> ports;
    for (int i = 0; i < group.Count(); ++i) ports.insert(group[i].TcpPort());
    EXPECT_EQ(ports.size(), 3);
    EXPECT_FALSE(ports.contains(0));

    WriteMark(group[1].TcpAddress(), 'B');
    WriteMark(group[2].DevicePath(), 'C');
    EXPECT_FALSE(group[0].Register().HasBlock(60, 3));
    EXPECT_EQ(group[1].Register().Block(60, 3).at(0), 'B');
    EXPECT_EQ(group[2].Register().Block(60, 3).at(0), 'C');
    // Over TCP too after a session on its pseudo-terminal.
    WriteMark(group[2].TcpAddress(), 'D');
    EXPECT_EQ(group[2].Register().Block(60, 3).at(0), 'D');
    EXPECT_EQ(group[1].Register().Block(60, 3).at(0), 'B');
    group.Close();
}

// --count N: one line per register on stdout; --load and --save name
// folders of I.mem files (a missing one starts empty); options that name one
// register's file are refused.
TEST(SimProgram, CountServesManyRegistersWithAFolderOfMemories) {
    ASSERT_TRUE(QFileInfo::exists(SimProgram())) << "build veltrano-ecr-sim first";
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(in));
    {
        TSimRegister second;
        QByteArray data(256, 0);
        data[0] = 'L';
        second.SetBlock(60, 3, data);
        ASSERT_TRUE(second.Save(in + "/2.mem"));
    }
    QProcess p;
    p.start(SimProgram(), {"--tcp", "0", "--count", "3", "--quiet", "--decimals", "3", "--load", in,
                           "--save", out, "--silent-registers", "2"});
    QStringList lines;
    while (lines.size() < 3 && p.waitForReadyRead(10000))
        while (p.canReadLine()) lines << QString::fromLocal8Bit(p.readLine()).trimmed();
    ASSERT_EQ(lines.size(), 3) << p.readAllStandardError().toStdString();
    QStringList addresses;
    for (const QString &line : lines) {
        const QStringList parts = line.split(' ');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        EXPECT_TRUE(parts[0].startsWith("/dev/pts/")) << line.toStdString();
        EXPECT_TRUE(parts[1].startsWith("tcp://127.0.0.1:")) << line.toStdString();
        addresses << parts[1];
    }
    WriteMark(addresses[2], 'W');
    // Register 2 alone is silent: it hears, and answers nobody.
    {
        TLinkEngine link;
        link.SetTiming(TSimFixture::ShortTiming());
        ASSERT_TRUE(link.OpenDevice(addresses[1]));
        EXPECT_NE(link.Connect(TerminalId, false), TLinkResult::Ok);
        link.ClosePort();
    }
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    TSimRegister saved[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(saved[i].Load(QString("%1/%2.mem").arg(out).arg(i + 1))) << i;
    EXPECT_FALSE(saved[0].HasBlock(60, 3));
    EXPECT_EQ(saved[1].Block(60, 3).at(0), 'L');  // loaded from in/2.mem
    EXPECT_EQ(saved[2].Block(60, 3).at(0), 'W');
    for (const TSimRegister &r : saved) EXPECT_EQ(r.Status()[simstatus::PriceDecimals], 3);

    const struct {
        QStringList args;
        const char *says;
    } refused[] = {
        {{"--count", "2"}, "--tcp"},
        {{"--count", "0", "--tcp", "0"}, "--count"},
        {{"--count", "2", "--tcp", "0", "--link", dir.filePath("ecr")}, "--link"},
        {{"--count", "2", "--tcp", "0", "--tables-out", out}, "--tables-out"},
        {{"--count", "2", "--tcp", "0", "--load", dir.filePath("none")}, "--load"},
        {{"--count", "2", "--tcp", "65535"}, "65535"},
        {{"--silent-registers", "1"}, "--silent-registers picks registers of --count"},
        {{"--count", "2", "--tcp", "0", "--silent-registers", "1,3"}, "register numbers 1..2"},
    };
    for (const auto &c : refused) {
        QProcess bad;
        bad.start(SimProgram(), c.args);
        ASSERT_TRUE(bad.waitForFinished(10000));
        EXPECT_EQ(bad.exitCode(), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(bad.readAllStandardError().contains(c.says)) << c.args.join(' ').toStdString();
    }
}
