// veltrano-cli --registers: one command on the five registers of a shop at
// once, against simulated registers served over TCP by one thread of this
// test: the summary, the exit status, --retry-failed, a backup per register,
// and Ctrl+C reaching every session.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <functional>

#include "session/registercopy.h"
#include "session/transferlog.h"
#include "settings/inifile.h"
#include "sim/ecrsim.h"
#include "sim/simtables.h"
#include "tempprogramdir.h"

namespace {

struct FiveTills : ::testing::Test {
    TTempProgramDir dir;
    TEcrSimGroup sims{5};
    QString out, err;

    void SetUp() override {
        QString error;
        ASSERT_TRUE(sims.ListenTcp("127.0.0.1", 0, &error)) << error.toStdString();
        ASSERT_TRUE(sims.Start(&error)) << error.toStdString();
        QString cfg = "[Comm]\r\nPort=1\r\n[Registers]\r\n";
        for (int i = 0; i < 5; ++i)
            cfg += QString("Till%1=%2\r\n").arg(i + 1).arg(sims[i].TcpAddress());
        cfg += "[RegisterGroups]\r\nBack=Till4,Till5\r\n";
        dir.WriteSettings(cfg.toLatin1());
        QByteArray plu;
        for (int p = 1; p <= 5; ++p)
            plu += QString("%1\tP%1\t1.%2\t1\t0\t0\t0\t0\t0\t\r\n").arg(p).arg(p * 10).toLatin1();
        dir.WriteFile("shop.PLU", plu);
    }

    void Prepare(QProcess &p, const QStringList &args, bool scaled = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (scaled)
            env.insert("VELTRANO_TIME_SCALE", "0.1");
        else
            env.remove("VELTRANO_TIME_SCALE");  // the register's own reply windows
        p.setProcessEnvironment(env);
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        p.setArguments(QStringList{"--dir", dir.State.ProgramDir} + args);
    }
    int Finish(QProcess &p) {
        const bool done = p.waitForFinished(120000);
        out = QString::fromLocal8Bit(p.readAllStandardOutput());
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    int Cli(const QStringList &args) {
        QProcess p;
        Prepare(p, args);
        p.start();
        return Finish(p);
    }
    // The summary's row of a register: its cells, split at runs of spaces.
    QStringList Row(const QString &name) const {
        for (const QString &line : err.split('\n'))
            if (line.startsWith(name + ' ')) return line.split(QRegularExpression("  +"));
        return {};
    }
    QByteArray Table(int i) { return SimTable(sims[i].Register(), TSimTable::PLU); }
    // Whether register i heard the PLU download's block (PLUs are sent one
    // a block: block 2 is PLU 3).
    bool HeardPLUBlock(int i, int block) {
        for (const TSimLogEntry &e : sims[i].Register().Log())
            if (e.Command == 13 && e.BlockNo == block) return true;
        return false;
    }
    void StopWhileEveryRegisterWaits(const std::function<void(QProcess &)> &stop);
    TTransferLog Log() const { return ReadTransferLog(TransferLogPath(dir.State.ProgramDir)); }
};

}  // namespace

// One register silent: the other four get the file, the summary names the
// silent one, the run exits 1; --retry-failed later reaches only that one.
TEST_F(FiveTills, ADownloadToAllReachesEveryRegisterThatAnswersAndRetryFinishesTheRest) {
    sims[4].Register().SetSilent(true);
    const QByteArray before = Table(4);
    ASSERT_EQ(Cli({"download", "--items", "plu", "--registers", "all", dir.Path("shop.PLU")}), 1)
        << err.toStdString();
    EXPECT_NE(Table(0), before);
    EXPECT_EQ(SimPLURecord(sims[0].Register(), 5).mid(7, 2), QByteArray("P5"));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(Table(i), Table(0)) << "Till" << i + 1;
    EXPECT_EQ(Table(4), before);
    // The summary: four ok with their records, the silent one failed and why.
    for (int i = 1; i <= 4; ++i) {
        const QStringList row = Row(QString("Till%1").arg(i));
        ASSERT_GE(row.size(), 4) << err.toStdString();
        EXPECT_EQ(row.mid(1, 3), (QStringList{"ok", "5", "0"})) << err.toStdString();
    }
    const QStringList silent = Row("Till5");
    ASSERT_GE(silent.size(), 5) << err.toStdString();
    EXPECT_EQ(silent[1], "failed");
    EXPECT_TRUE(silent.last().startsWith("No register answered on " + sims[4].TcpAddress()))
        << err.toStdString();
    // Not a terminal: the status lines come prefixed with the register's name.
    EXPECT_TRUE(err.contains("Till3: Sent: 5 PLU records")) << err.toStdString();
    // Each session wrote its own log line with what the register acknowledged.
    const TTransferLog log = Log();
    ASSERT_EQ(log.Entries.size(), 5);
    for (const TTransferLogEntry &e : log.Entries) {
        const bool fifth = e.Register == "Till5";
        EXPECT_EQ(e.Result, fifth ? "failed" : "ok") << e.Register.toStdString();
        EXPECT_EQ(e.Acknowledged, fifth ? "" : "1-5") << e.Register.toStdString();
    }

    // --retry-failed goes with the command that failed: no test failed.
    EXPECT_EQ(Cli({"test", "--retry-failed"}), 0);
    EXPECT_TRUE(err.contains("no register failed a test")) << err.toStdString();
    EXPECT_EQ(sims[0].Register().FramesHeard(), sims[1].Register().FramesHeard());
    // Later runs on other registers, of this command or another, keep the
    // fifth in the list.
    ASSERT_EQ(Cli({"download", "--items", "plu", "--registers", "Till1", dir.Path("shop.PLU")}), 0)
        << err.toStdString();
    ASSERT_EQ(Cli({"test", "--registers", "Till2"}), 0) << err.toStdString();

    // The fifth comes back: the retry runs on it alone.
    sims[4].Register().SetSilent(false);
    const int heardByFirst = sims[0].Register().FramesHeard();
    ASSERT_EQ(Cli({"download", "--items", "plu", "--retry-failed", dir.Path("shop.PLU")}), 0)
        << err.toStdString();
    EXPECT_EQ(Table(4), Table(0));
    EXPECT_EQ(sims[0].Register().FramesHeard(), heardByFirst);
    EXPECT_TRUE(Row("Till1").isEmpty()) << err.toStdString();
    EXPECT_EQ(Row("Till5").value(1), "ok") << err.toStdString();
    // Nothing is left to retry.
    EXPECT_EQ(Cli({"download", "--items", "plu", "--retry-failed", dir.Path("shop.PLU")}), 0);
    EXPECT_TRUE(err.contains("no register failed a download in the last --registers runs"))
        << err.toStdString();
    EXPECT_EQ(sims[4].Register().Disconnects(), 1);
}

// Five backups at once: five folders, each holding what its own register held.
TEST_F(FiveTills, ParallelBackupsKeepEachRegistersOwnRecords) {
    ASSERT_EQ(Cli({"download", "--items", "plu", "--registers", "all", dir.Path("shop.PLU")}), 0)
        << err.toStdString();
    QList<QByteArray> own;
    for (int i = 0; i < 5; ++i) {
        QByteArray record = SimPLURecord(sims[i].Register(), 1);
        record.replace(7, 4, QString("OWN%1").arg(i + 1).toLatin1());
        SetSimPLURecord(sims[i].Register(), 1, record);
        own << record;
    }
    ASSERT_EQ(
        Cli({"download", "--items", "plu", "--backup", "--registers", "all", dir.Path("shop.PLU")}),
        0)
        << err.toStdString();
    const QList<TBackup> backups = ListBackups(dir.Path("backups"));
    ASSERT_EQ(backups.size(), 5) << err.toStdString();
    for (int i = 0; i < 5; ++i) {
        int found = 0;
        for (const TBackup &b : backups)
            if (b.Address == sims[i].TcpAddress()) {
                ++found;
                EXPECT_EQ(b.Image.PLU.value(1), own[i]) << "Till" << i + 1;
                EXPECT_EQ(b.Image.PLU.size(), 5);
            }
        EXPECT_EQ(found, 1) << "Till" << i + 1;
    }
    // Each log line names its own register's backup.
    int logged = 0;
    for (const TTransferLogEntry &e : Log().Entries) {
        if (e.Backup.isEmpty()) continue;
        ++logged;
        EXPECT_EQ(ReadBackup(e.Backup).Address, e.Address);
    }
    EXPECT_EQ(logged, 5);
}

// Every register waits for an answer to PLU 3 that never comes (each heard
// it, polled from the simulators' logs) when `stop` reaches the run.
void FiveTills::StopWhileEveryRegisterWaits(const std::function<void(QProcess &)> &stop) {
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("13:2", TSimFault::Silence, silence));
    for (int i = 0; i < 5; ++i) sims[i].Register().AddFault(silence[0]);
    QProcess p;
    Prepare(p, {"download", "--items", "plu", "--registers", "all", dir.Path("shop.PLU")}, false);
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    const auto waiting = [&] {
        for (int i = 0; i < 5; ++i)
            if (!HeardPLUBlock(i, 2)) return false;
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    while (!waiting() && p.state() == QProcess::Running && clock.elapsed() < 60000)
        p.waitForFinished(10);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    stop(p);
}

// Ctrl+C, a service stopped (SIGTERM) or a terminal closed (SIGHUP) while
// every register waits: each session is cancelled and disconnects, and the
// log says PLUs 1-2 reached each.
struct StopSignal : FiveTills, ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(FiveTills, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto &p) { return std::string(sigabbrev_np(p.param)); });

TEST_P(StopSignal, CancelsEverySessionAndTheLogSaysWhatEachAcknowledged) {
    StopWhileEveryRegisterWaits([&](QProcess &p) {
        ::kill(pid_t(p.processId()), GetParam());
        EXPECT_EQ(Finish(p), 130) << err.toStdString();
    });
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(sims[i].Register().InSession()) << "Till" << i + 1;
        EXPECT_GT(sims[i].Register().Disconnects(), 0) << "Till" << i + 1;
        EXPECT_EQ(Row(QString("Till%1").arg(i + 1)).value(1), "cancelled") << err.toStdString();
    }
    const TTransferLog log = Log();
    ASSERT_EQ(log.Entries.size(), 5);
    for (const TTransferLogEntry &e : log.Entries) {
        EXPECT_EQ(e.Result, "cancelled") << e.Register.toStdString();
        EXPECT_EQ(e.PLUs, "1-5");
        EXPECT_EQ(e.Acknowledged, "1-2") << e.Register.toStdString();
    }
    // The log command shows it.
    ASSERT_EQ(Cli({"log", "--register", "Till2"}), 0);
    EXPECT_TRUE(out.contains("1-5 (acknowledged: 1-2)")) << out.toStdString();
}

// A run killed outright (SIGKILL: nothing to hand on) takes its sessions with
// it: each is cancelled, disconnects and logs so, instead of going on alone.
TEST_F(FiveTills, AKilledRunLeavesNoSessionRunning) {
    StopWhileEveryRegisterWaits([&](QProcess &p) {
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
    });
    QElapsedTimer clock;
    clock.start();
    while (Log().Entries.size() < 5 && clock.elapsed() < 60000) QThread::msleep(10);
    const TTransferLog log = Log();
    ASSERT_EQ(log.Entries.size(), 5);
    for (const TTransferLogEntry &e : log.Entries) {
        EXPECT_EQ(e.Result, "cancelled") << e.Register.toStdString();
        EXPECT_EQ(e.Acknowledged, "1-2") << e.Register.toStdString();
    }
    for (int i = 0; i < 5; ++i) EXPECT_GT(sims[i].Register().Disconnects(), 0) << "Till" << i + 1;
}

// A register one session talks to is busy for every other session from
// this program folder, whether it names the register or its address: the
// second fails at once, saying which process holds it, and sends nothing.
TEST_F(FiveTills, ASecondSessionToABusyRegisterFailsAtOnce) {
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("13:2", TSimFault::Silence, silence));
    sims[0].Register().AddFault(silence[0]);
    QProcess first;
    Prepare(first, {"download", "--items", "plu", "--register", "Till1", dir.Path("shop.PLU")},
            false);
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!HeardPLUBlock(0, 2) && first.state() == QProcess::Running && clock.elapsed() < 60000)
        first.waitForFinished(10);
    const int heard = sims[0].Register().FramesHeard();
    const QString busy = QString("is busy with another session (pid %1)").arg(first.processId());
    const struct {
        QStringList args;
        QString says;
    } cases[] = {
        {{"download", "--items", "plu", "--registers", "Till1,Till2", dir.Path("shop.PLU")},
         "Till1: Register Till1 "},
        {{"test", "--register", "Till1"}, "Register Till1 "},
        {{"test", "--port", sims[0].TcpAddress()}, sims[0].TcpAddress() + ' '},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Cli(c.args), 1) << c.args.join(' ').toStdString() << err.toStdString();
        EXPECT_TRUE(err.contains(c.says + busy)) << err.toStdString();
        // The run on two: the busy one failed, the other went on.
        if (c.args.contains("--registers")) {
            EXPECT_EQ(Row("Till1").value(1), "failed") << err.toStdString();
            EXPECT_EQ(Row("Till2").value(1), "ok") << err.toStdString();
        }
    }
    EXPECT_EQ(sims[0].Register().FramesHeard(), heard);
    ASSERT_EQ(first.state(), QProcess::Running) << "the first session ended before the others";
    ::kill(pid_t(first.processId()), SIGINT);
    EXPECT_EQ(Finish(first), 130) << err.toStdString();
    // Free again once it ended.
    EXPECT_EQ(Cli({"test", "--register", "Till1"}), 0) << err.toStdString();
}

// Registers of two models in one run: the summary shows each register's
// model and says that they differ; a download then reaches the registers of
// the model SYSTEM.CFG holds, and the others refuse it, the table says why.
TEST_F(FiveTills, RegistersOfAnotherModelAreNamedInTheSummary) {
    sims[2].Register().SetModel(3);
    ASSERT_EQ(Cli({"test", "--registers", "Till1,Till2,Till3"}), 0) << err.toStdString();
    const int stored = TIniFile(dir.Path("SYSTEM.CFG")).ReadInteger("Other", "Service", -1);
    ASSERT_TRUE(stored == 0 || stored == 3) << stored;
    for (const auto &[name, model] : {std::pair{"Till1", "0"}, {"Till2", "0"}, {"Till3", "3"}})
        EXPECT_EQ(Row(name).value(5), model) << err.toStdString();
    EXPECT_TRUE(
        err.contains("these registers are not all of one model: model 0 (Kalmiron "
                     "Plus): Till1, Till2; model 3 (Tessik E): Till3"))
        << err.toStdString();

    EXPECT_EQ(
        Cli({"download", "--items", "plu", "--registers", "Till1,Till3", dir.Path("shop.PLU")}), 1);
    const QString other = stored == 0 ? "Till3" : "Till1";
    const QString same = stored == 0 ? "Till1" : "Till3";
    EXPECT_EQ(Row(same).value(1), "ok") << err.toStdString();
    EXPECT_EQ(Row(other).value(1), "failed") << err.toStdString();
    EXPECT_TRUE(Row(other).last().contains(QString("is not model %1").arg(stored)))
        << err.toStdString();
    EXPECT_TRUE(err.contains(other + ": ECR Type is error.")) << err.toStdString();
}

// What the command line refuses before any register is called, and the file
// names each register's run gets.
TEST_F(FiveTills, WrongLinesAreRefusedAndEachUploadGetsItsOwnFiles) {
    const struct {
        QStringList args;
        const char *says;
    } refused[] = {
        {{"test", "--registers", "all", "--port", "COM1"}, "no --port or --register beside"},
        {{"test", "--registers", "Till1,Till9"}, "Till9"},
        {{"test", "--registers", "all", "--jobs", "0"}, "--jobs: a number of sessions"},
        {{"test", "--jobs", "2"}, "--jobs goes with --registers"},
        {{"restore", "--registers", "all", "backups/x"}, "no DIR or --last beside --registers"},
        {{"report", "--registers", "all"}, "--registers is only for"},
        {{"upload", "--items", "plu,parameter", "--registers", "all", "back.PLU"},
         "parameter is stored in SYSTEM.CFG"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(Cli(c.args), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_EQ(sims[0].Register().FramesHeard(), 0);
    }
    ASSERT_EQ(Cli({"download", "--items", "plu", "--registers", "Back", dir.Path("shop.PLU")}), 0)
        << err.toStdString();
    ASSERT_EQ(Cli({"upload", "--items", "plu", "--range", "1-5", "--registers", "Till4,Till5",
                   "--trace", dir.Path("trace.txt"), dir.Path("back.PLU")}),
              0)
        << err.toStdString();
    for (const char *name : {"Till4", "Till5"}) {
        EXPECT_TRUE(dir.ReadFile(QString("back-%1.PLU").arg(name)).contains("P5\t1.50"))
            << name << err.toStdString();
        EXPECT_FALSE(dir.ReadFile(QString("trace-%1.txt").arg(name)).isEmpty()) << name;
    }
    EXPECT_FALSE(QFile::exists(dir.Path("back.PLU")));
    EXPECT_EQ(sims[0].Register().FramesHeard(), 0);
}

// The register list as the command line reads it: a table for people, a
// line per name for the shell's completion.
TEST_F(FiveTills, TheRegistersCommandListsTheRegistersAndGroups) {
    ASSERT_EQ(Cli({"registers"}), 0) << err.toStdString();
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8) << out.toStdString();
    EXPECT_EQ(lines[3].split(QRegularExpression(" +")),
              (QStringList{"Till3", sims[2].TcpAddress(), "115200"}));
    EXPECT_EQ(lines[7].split(QRegularExpression(" +")), (QStringList{"Back", "Till4,Till5"}));
    ASSERT_EQ(Cli({"registers", "--names"}), 0) << err.toStdString();
    EXPECT_EQ(out,
              "register Till1\nregister Till2\nregister Till3\nregister Till4\nregister "
              "Till5\ngroup Back\n");
    // A list that needs mending: the table says what is wrong, the names
    // are still offered.
    dir.WriteSettings("[Registers]\r\nTill1=COM1\r\n[RegisterGroups]\r\nBack=Till9\r\n");
    EXPECT_EQ(Cli({"registers"}), 2);
    EXPECT_TRUE(err.contains("Till9")) << err.toStdString();
    EXPECT_EQ(Cli({"registers", "--names"}), 0);
    EXPECT_EQ(out, "register Till1\ngroup Back\n");
}

// A register named for the first time takes over the image kept under its
// address; the address then keeps none, so that no session trusts an image
// the other way of naming the register has made old.
TEST_F(FiveTills, ANamedRegisterTakesOverTheImageKeptUnderItsAddress) {
    ASSERT_EQ(
        Cli({"download", "--items", "plu", "--port", sims[0].TcpAddress(), dir.Path("shop.PLU")}),
        0)
        << err.toStdString();
    EXPECT_EQ(Cli({"diff", "--items", "plu", "--register", "Till1", dir.Path("shop.PLU")}), 0)
        << err.toStdString();
    EXPECT_TRUE(QFileInfo(dir.Path("registers/@Till1")).isDir());
    EXPECT_EQ(Cli({"diff", "--items", "plu", "--port", sims[0].TcpAddress(), dir.Path("shop.PLU")}),
              2)
        << err.toStdString();
    // diff on several: each by its own image (Till2 has none yet).
    EXPECT_EQ(Cli({"diff", "--items", "plu", "--registers", "Till1,Till2", dir.Path("shop.PLU")}),
              2);
    EXPECT_EQ(Row("Till1").value(1), "no changes") << err.toStdString();
    EXPECT_EQ(Row("Till2").value(1), "no image") << err.toStdString();
}
