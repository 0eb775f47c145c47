// The simulator on its pseudo-terminal, in process and as veltrano-ecr-sim.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>

#include "link/comm.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "session/transfercontext.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"

TEST(SimLine, PacingTakesTheWireTimeOfTheSessionSpeed) {
    TSimFixture sim;
    sim.Sim.Line.Pace = true;
    for (int command : {11, 13}) sim.Register().SetHandler(command, nullptr);  // plain store
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    // The handshake goes at 9600, the session runs at 38400.
    sim.Link.SetBaudIndex(Baud38400);
    // A pseudo-terminal has no wire time of its own, so the reply windows
    // must hold the simulated one: 313 ms for a frame at 9600.
    sim.Link.Timing.HandshakeReply = 1000;
    sim.Link.RetryInterval = 2000;
    ASSERT_TRUE(sim.Link.OpenDevice(sim.Device()));
    ASSERT_EQ(sim.Link.Connect(TerminalId, false), TLinkResult::Ok);
    EXPECT_EQ(sim.Register().ListenBaud(), 38400);

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(sim.Link.WriteBlock(13, 0), TLinkResult::Ok);
    const qint64 write = clock.restart();
    ASSERT_EQ(sim.Link.ReadBlock(11, 0), TLinkResult::Ok);
    const qint64 read = clock.elapsed();
    // 301 bytes out and 1 back: 79 ms at 38400; a read brings 301 back: 157 ms.
    EXPECT_GE(write, 77);
    EXPECT_GE(read, 155);
    EXPECT_LT(write, 1500);
    EXPECT_LT(read, 2000);
}

// A line with faults: one bit of about one byte in five hundred flipped each
// way. Every frame the register takes and every answer frame the program takes
// is counted; the counts add up with what went over the line.
TEST(SimLine, ACorruptLineFlipsBitsBothWaysAtItsRate) {
    TSimFixture sim;
    sim.Sim.Line.CorruptRate = 0.002;
    sim.Sim.Line.Seed = 7;
    for (int command : {11, 13}) sim.Register().SetHandler(command, nullptr);  // plain store
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    sim.Link.RetryCount = 10;
    // The simulator answers within a millisecond: short windows keep the
    // many repeats quick.
    sim.Link.RetryInterval = sim.Link.Timing.HandshakeReply = 15;
    ASSERT_TRUE(sim.Link.OpenDevice(sim.Device()));
    // Half the 301-byte frames cross whole, and a write or read has eleven sends.
    // Only a few sends of a speed search go at the register's speed: search again.
    TLinkResult connected = TLinkResult::Timeout;
    for (int i = 0; i < 5 && connected != TLinkResult::Ok; ++i)
        connected = sim.Link.Handshake(TerminalId, false);
    ASSERT_EQ(connected, TLinkResult::Ok);
    int writes = 0, reads = 0;
    for (int i = 0; i < 60; ++i) {
        std::memset(sim.Link.BlockData.data(), i, TBlockData::Size);
        writes += sim.Link.WriteBlock(13, i) == TLinkResult::Ok;
        reads += sim.Link.ReadBlock(11, i) == TLinkResult::Ok;
    }
    const TSimLineCounts c = sim.Sim.LineCounts();
    // Everything was heard and sent through the fault: 0.2 % of the bytes each way.
    EXPECT_GT(c.BytesHeard, 60 * 2 * 301);
    EXPECT_GT(c.BytesSent, 60 * 301);
    EXPECT_NEAR(double(c.FlipsHeard) / double(c.BytesHeard), 0.002, 0.0006);
    EXPECT_NEAR(double(c.FlipsSent) / double(c.BytesSent), 0.002, 0.0006);
    // Damaged frames were dropped on both sides, and the retries got most through.
    EXPECT_GT(c.FramesHeardDamaged, 0);
    EXPECT_GT(c.FramesSentDamaged, 0);
    // Each acknowledged write was a frame the register took, each read an
    // answer frame the program took.
    EXPECT_GE(c.FramesHeard - c.FramesHeardDamaged, writes + reads);
    EXPECT_GE(c.FramesSent - c.FramesSentDamaged, reads);
    EXPECT_GT(writes, 55);
    EXPECT_GT(reads, 50);

    // Without the option nothing is touched and nothing counted.
    TSimFixture clean;
    for (int command : {11, 13}) clean.Register().SetHandler(command, nullptr);
    ASSERT_TRUE(clean.Connect()) << clean.Error.toStdString();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(clean.Link.WriteBlock(13, i), TLinkResult::Ok);
    const TSimLineCounts none = clean.Sim.LineCounts();
    EXPECT_EQ(none.BytesHeard + none.FlipsHeard + none.FramesHeard + none.BytesSent, 0);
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
          "--noise", "--split", "--pace", "--corrupt", "--seed", "--log", "--load", "--save",
          "--tables-in", "--tables-out"})
        EXPECT_TRUE(help.contains(option)) << option;

    QProcess bad;
    bad.start(SimProgram(), {"--nak", "13:9-2"});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("--nak"));
}

// The window program and the simulator answer --help and --version and end,
// without asking for a display (the window's platform plugin would fail
// without one).
TEST(SimProgram, HelpAndVersionNeedNoDisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    const QString dir = QCoreApplication::applicationDirPath();
    const struct {
        const char *program, *option, *says;
    } cases[] = {
        {"veltrano", "--version", "veltrano "},
        {"veltrano", "--help", "Usage: veltrano"},
        {"veltrano-ecr-sim", "--version", "veltrano-ecr-sim "},
        {"veltrano-ecr-sim", "--help", "--tables-in"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.option);
        ASSERT_TRUE(QFileInfo::exists(dir + "/" + c.program)) << "build " << c.program << " first";
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(dir + "/" + c.program, {c.option});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_TRUE(out.contains(c.says)) << out.toStdString();
    }
}

// --model makes it any model of the table, also one without a type code:
// its SD card holds that model's PLUs, and the start line names it.
TEST(SimProgram, ModelOptionSimulatesAnyModelOfTheTable) {
    ASSERT_TRUE(QFileInfo::exists(SimProgram())) << "build veltrano-ecr-sim first";
    for (const TModelRecord &m : ModelTable()) {
        SCOPED_TRACE(m.Index);
        QTemporaryDir dir;
        QProcess p;
        p.start(SimProgram(), {"--model", QString::number(m.Index), "--sd-card", dir.path()});
        ASSERT_TRUE(p.waitForReadyRead(10000));
        EXPECT_TRUE(p.readLine().startsWith("/dev/pts/"));
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(said.contains(QString("model %1 (%2)").arg(m.Index).arg(m.Name)))
            << said.toStdString();
        EXPECT_EQ(QFileInfo(dir.filePath("PLU.hex")).size(), qint64(m.PLUCount) * 80);
    }
    QProcess bad;
    bad.start(SimProgram(), {"--model", QString::number(ModelCount)});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("--model"));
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
        TLinkEngine ecr;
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

// --tables-in starts the register with the bytes of NAME.bin files, the rest
// of each table empty (0xFF); --tables-out writes every table at the end. A
// file of no table, or one longer than its table, is refused.
TEST(SimProgram, TablesComeFromFilesAndGoToFiles) {
    ASSERT_TRUE(QFileInfo::exists(SimProgram())) << "build veltrano-ecr-sim first";
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QByteArray depts(70, '\0');
    for (int i = 0; i < depts.size(); ++i) depts[i] = char(i * 7);
    ASSERT_TRUE(write("in/departments.bin", depts));
    ASSERT_TRUE(write("in/fastkeys.bin", QByteArray(9, '\1')));

    QProcess p;
    p.start(SimProgram(), {"--model", "1", "--quiet", "--tables-in", dir.filePath("in"),
                           "--tables-out", dir.filePath("out")});
    ASSERT_TRUE(p.waitForReadyRead(10000)) << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    TSimRegister model1;
    model1.SetModel(1);
    for (TSimTable t : SimTables()) {
        const QString name = SimTableName(t);
        QFile f(dir.filePath("out/" + name + ".bin"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        QByteArray expected = SimTable(model1, t);
        if (t == TSimTable::Departments) expected.replace(0, depts.size(), depts);
        if (t == TSimTable::FastKeys) expected.replace(0, 9, QByteArray(9, '\1'));
        EXPECT_EQ(f.readAll(), expected) << name.toStdString();
    }

    const struct {
        QString file;
        QByteArray bytes;
        QString says;
    } refused[] = {
        {"bad1/plus.bin", "x", "plus.bin: no table of that name"},
        {"bad2/tariff.bin", QByteArray(257, 'T'), "tariff.bin: 257 bytes, the table holds 256"},
    };
    for (const auto &c : refused) {
        ASSERT_TRUE(write(c.file, c.bytes));
        QProcess bad;
        bad.start(SimProgram(), {"--tables-in", QFileInfo(dir.filePath(c.file)).path()});
        ASSERT_TRUE(bad.waitForFinished(10000));
        EXPECT_EQ(bad.exitCode(), 2);
        const QString said = QString::fromLocal8Bit(bad.readAllStandardError());
        EXPECT_TRUE(said.contains("--tables-in") && said.contains(c.says)) << said.toStdString();
    }
}
