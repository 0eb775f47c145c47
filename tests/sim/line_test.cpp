// The simulator on its pseudo-terminal, in process and as veltrano-ecr-sim.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "link/comm.h"
#include "link/marvoibus.h"
#include "session/transfercontext.h"
#include "sim/simfixture.h"

TEST(SimLine, PacingTakesTheWireTimeOfTheSessionSpeed) {
    TSimFixture sim;
    sim.Sim.Line.Pace = true;
    for (int command : {11, 13}) sim.Register().SetHandler(command, nullptr);  // plain store
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    sim.Link.SetBaudIndex(tbr9600);  // the session runs at 9600
    // A pseudo-terminal has no wire time of its own, so the reply windows
    // must hold the simulated one: 313 ms for a frame at 9600.
    sim.Link.Timing.HandshakeReply = 1000;
    sim.Link.RetryInterval = 2000;
    ASSERT_TRUE(sim.Link.OpenDevice(sim.Device()));
    ASSERT_EQ(sim.Link.Connect(TerminalId, false), TLinkResult::Ok);
    EXPECT_EQ(sim.Register().ListenBaud(), 9600);

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(sim.Link.WriteBlock(13, 0), TLinkResult::Ok);
    const qint64 write = clock.restart();
    ASSERT_EQ(sim.Link.ReadBlock(11, 0), TLinkResult::Ok);
    const qint64 read = clock.elapsed();
    // 301 bytes out and 1 back: 315 ms at 9600; a read brings 301 back: 627 ms.
    EXPECT_GE(write, 310);
    EXPECT_GE(read, 620);
    EXPECT_LT(write, 1500);
    EXPECT_LT(read, 2000);
}

namespace {

QString SimProgram() {
    return QCoreApplication::applicationDirPath() + "/veltrano-ecr-sim";
}

}  // namespace

TEST(SimProgram, HelpNamesTheMainOptions) {
    ASSERT_TRUE(QFileInfo::exists(SimProgram())) << "build veltrano-ecr-sim first";
    QProcess p;
    p.start(SimProgram(), {"--help"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char *option :
         {"--link", "--quiet", "--speed", "--type", "--silent", "--nak", "--busy", "--bad-checksum",
          "--noise", "--split", "--pace", "--log", "--load", "--save"})
        EXPECT_TRUE(help.contains(option)) << option;

    QProcess bad;
    bad.start(SimProgram(), {"--nak", "13:9-2"});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("--nak"));
}

TEST(SimProgram, ServesOnItsLinkAndSavesItsMemoryAtTheEnd) {
    ASSERT_TRUE(QFileInfo::exists(SimProgram())) << "build veltrano-ecr-sim first";
    QTemporaryDir dir;
    const QString link = dir.filePath("ecr");
    const QString memory = dir.filePath("ecr.mem");
    QProcess p;
    p.start(SimProgram(), {"--link", link, "--quiet", "--speed", "9600", "--type", "11", "--log",
                           "--save", memory});
    ASSERT_TRUE(p.waitForReadyRead(10000));
    const QString device = QString::fromLocal8Bit(p.readLine()).trimmed();
    EXPECT_TRUE(device.startsWith("/dev/pts/")) << device.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), device);

    {
        TMarvoIBusComm ecr;
        ecr.Timing.HandshakeReply = 300;
        ecr.RetryInterval = 500;
        ASSERT_TRUE(ecr.OpenDevice(link)) << ecr.Comm()->ErrorText().toStdString();
        ASSERT_EQ(ecr.Connect(TerminalId, false), TLinkResult::Ok);
        ASSERT_EQ(ecr.ReadBlock(0, 0), TLinkResult::Ok);
        EXPECT_EQ(ecr.BlockData[16], 11);
        ecr.BlockData[0] = 'Z';
        ASSERT_EQ(ecr.WriteBlock(60, 3), TLinkResult::Ok);  // a command the register only keeps
        ecr.Disconnect(TerminalId, false);
        ecr.ClosePort();
    }

    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_TRUE(log.contains("cmd 60 blk 3 data 5a 00")) << log.toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());  // removed at the end

    TSimRegister saved;
    ASSERT_TRUE(saved.Load(memory));
    EXPECT_EQ(saved.Block(60, 3).left(1), "Z");
    EXPECT_EQ(saved.BaseBaud(), 9600);
}
