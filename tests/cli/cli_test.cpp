// veltrano-cli as a user runs it: a separate process against the simulated
// register on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "fastkeys/fastkeys.h"
#include "framelog.h"
#include "settings/inifile.h"
#include "sim/simfixture.h"
#include "sim/simparams.h"
#include "sim/simtables.h"
#include "tempprogramdir.h"

namespace {

struct CliFixture : ::testing::Test {
    TTempProgramDir dir;
    TSimFixture sim;
    QString out, err;
    // Runs with --quiet unless a test wants the status lines.
    bool quiet = true;
    // The simulator answers at once: a tenth of the register's reply windows.
    QString timeScale = "0.1";
    // For a register kept silent on purpose: every window is waited out in
    // full (21 of them in a speed search), so they are as short as a timer goes.
    static constexpr const char *SilentScale = "0.005";

    void SetUp() override { ASSERT_TRUE(sim.Start()) << sim.Error.toStdString(); }

    // Sets up `p` to run the CLI on the simulator; `setUp` may redirect its streams.
    void Prepare(QProcess &p, const QStringList &args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELTRANO_TIME_SCALE", timeScale);
        p.setProcessEnvironment(env);
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        QStringList all{"--dir", dir.State.ProgramDir, "--port", sim.Device()};
        if (quiet) all << "--quiet";
        p.setArguments(all + args);
    }

    // Waits for `p` and keeps what it printed; its exit code, -1 when it crashed.
    int Finish(QProcess &p) {
        const bool done = p.waitForFinished(60000);
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
        err += QString::fromLocal8Bit(p.readAllStandardError());
        if (!done) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // shop.PLU with PLUs 1 to 5, and a register that never answers PLU 3.
    void FivePLUsTheRegisterFallsSilentAt3() {
        QByteArray plu;
        for (int p = 1; p <= 5; ++p)
            plu += QString("%1\tP%1\t1.00\t1\t0\t0\t0\t0\t0\t\r\n").arg(p).toLatin1();
        dir.WriteFile("shop.PLU", plu);
        QList<TSimFault> silence;
        ASSERT_TRUE(TSimFault::ParseList("13:2", TSimFault::Silence, silence));
        sim.Register().AddFault(silence[0]);
    }

    int Run(const QStringList &args, const std::function<void(QProcess &)> &setUp = {}) {
        QProcess p;
        Prepare(p, args);
        if (setUp) setUp(p);
        out.clear();
        err.clear();
        p.start();
        return Finish(p);
    }
};

}  // namespace

TEST_F(CliFixture, TestDownloadUploadRoundTrip) {
    sim.Register().SetTypeCode(12);
    ASSERT_EQ(Run({"test"}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Tessik Plus"));
    EXPECT_EQ(TIniFile(dir.Path("SYSTEM.CFG")).ReadInteger("Other", "Service", -1), 2);

    dir.WriteFile("shop.PLU",
                  "5901234123457\tMILK\t2.49\t1\t12.5\t0\t0\t0\t0\t\r\n"
                  "42\tBREAD\t1.20\t2\t0.000\t0\t0\t0\t0\t\r\n");
    dir.WriteFile("shop.DEP", "FOOD\t1\t0.00\t\r\n");
    // The register refuses PLU 2; the rest goes through and the exit status says so.
    QList<TSimFault> nak;
    ASSERT_TRUE(TSimFault::ParseList("13:1", TSimFault::Nak, nak));
    sim.Register().AddFault(nak[0]);
    EXPECT_EQ(
        Run({"download", "--items", "plu,department", "--range", "1-3", dir.Path("shop.PLU")}), 3);
    EXPECT_TRUE(err.contains("The register refused PLU: 2")) << err.toStdString();
    EXPECT_EQ(SimPLURecord(sim.Register(), 1).mid(7, 4), QByteArray("MILK"));

    ASSERT_EQ(Run({"upload", "--items", "plu,department", "--range", "1-3", dir.Path("back.PLU")}),
              0)
        << err.toStdString();
    EXPECT_TRUE(dir.ReadFile("back.PLU").startsWith("5901234123457\tMILK\t2.49\t1\t12.500\t0\t"));
    EXPECT_TRUE(dir.ReadFile("back.DEP").startsWith("FOOD\t1\t0.00\t\r\nGRUPA 2\t"));
}

TEST_F(CliFixture, WrongUsageAndSilentRegister) {
    EXPECT_EQ(Run({"download", "--items", "plu"}), 2);  // no file
    EXPECT_EQ(Run({"download", "--items", "bogus", "x.PLU"}), 2);
    EXPECT_EQ(Run({"upload", "--range", "9-3", "x.PLU"}), 2);
    EXPECT_TRUE(err.contains("Invalid PLU range"));
    // The rows about to be sent get the download dialog's checks.
    dir.WriteFile("bad.PLU", "\tNO BARCODE\t1.00\t1\t0.000\t0\t0\t0\t0\t\r\n");
    EXPECT_EQ(Run({"download", "--items", "plu", dir.Path("bad.PLU")}), 2);
    EXPECT_TRUE(err.contains("The BarCode of PLU can't be empty")) << err.toStdString();
    EXPECT_TRUE(sim.Register().Log().isEmpty());

    sim.Register().SetSilent(true);
    timeScale = SilentScale;
    // A register that never answers: the connect fails after its attempts.
    EXPECT_EQ(Run({"report"}), 1);
    EXPECT_TRUE(err.contains("Connect...Error")) << err.toStdString();
}

TEST_F(CliFixture, StatusLinesOnStderrDataOnStdout) {
    sim.Register().SetTypeCode(12);
    SetSimReportText(sim.Register(), "PLU REPORT\r\n1 MILK 2.49\r\n");
    quiet = false;
    ASSERT_EQ(Run({"test"}), 0) << err.toStdString();
    EXPECT_EQ(out, "Register model 2: Tessik Plus\n");
    EXPECT_TRUE(err.contains("Connect...")) << err.toStdString();
    EXPECT_TRUE(err.contains("Check ecr status...")) << err.toStdString();

    ASSERT_EQ(Run({"report"}), 0) << err.toStdString();
    EXPECT_EQ(out, "PLU REPORT\r\n1 MILK 2.49\r\n");
    EXPECT_TRUE(err.contains("Upload report...")) << err.toStdString();
}

TEST_F(CliFixture, CtrlCSaysCancelledOnceAndExits130) {
    // A register that never answers keeps each session waiting in its connect.
    sim.Register().SetSilent(true);
    const QStringList runs[] = {
        {"test"},
        {"report", "--out", dir.Path("report.txt")},
        {"upload", "--items", "plu", dir.Path("back.PLU")},
    };
    for (const QStringList &args : runs) {
        SCOPED_TRACE(args.join(' ').toStdString());
        sim.Register().ClearLog();
        QProcess p;
        Prepare(p, args);
        p.setReadChannel(QProcess::StandardError);
        out.clear();
        err.clear();
        p.start();
        // The first frame on the line: the session runs and Ctrl+C is its Cancel.
        QElapsedTimer clock;
        clock.start();
        while (sim.Register().Log().isEmpty() && clock.elapsed() < 30000) p.waitForFinished(10);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), SIGINT);
        while (!err.contains("Cancelled.") && p.state() == QProcess::Running &&
               clock.elapsed() < 30000) {
            p.waitForReadyRead(100);
            err += QString::fromLocal8Bit(p.readAllStandardError());
        }
        // A second Ctrl+C while it winds up.
        if (p.state() == QProcess::Running) ::kill(pid_t(p.processId()), SIGINT);
        EXPECT_EQ(Finish(p), 130) << err.toStdString();
        EXPECT_EQ(err.count("Cancelled."), 1) << err.toStdString();
        EXPECT_FALSE(err.contains("Error")) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
    // Nothing was saved.
    EXPECT_FALSE(QFileInfo::exists(dir.Path("report.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.Path("back.PLU")));
}

// Ctrl+C during a PLU download: the run says how far it got and how to go on.
TEST_F(CliFixture, CtrlCDuringADownloadSaysWhereToGoOn) {
    // PLU 3 is never answered, and its reply windows are long: Ctrl+C comes
    // while the link waits for it.
    FivePLUsTheRegisterFallsSilentAt3();
    QProcess p;
    Prepare(p, {"download", "--items", "plu", dir.Path("shop.PLU")});
    QProcessEnvironment env = p.processEnvironment();
    env.remove("VELTRANO_TIME_SCALE");  // the register's own reply windows
    p.setProcessEnvironment(env);
    p.start();
    const auto heardPLU3 = [&] {
        for (const TSimLogEntry &e : sim.Register().Log())
            if (e.Command == 13 && e.BlockNo == 2) return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (!heardPLU3() && clock.elapsed() < 30000) p.waitForFinished(10);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGINT);
    EXPECT_EQ(Finish(p), 130) << err.toStdString();
    EXPECT_TRUE(err.contains("Cancelled during Download:PLU: 2 records sent")) << err.toStdString();
    EXPECT_TRUE(err.contains("PLUs 3-5 were not sent; to go on: --range 3-5\n"))
        << err.toStdString();
}

TEST_F(CliFixture, VersionPrintsTheProjectVersion) {
    EXPECT_EQ(Run({"--version"}), 0) << err.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^veltrano-cli \d+\.\d+(\.\d+)*\n$)").match(out).hasMatch())
        << out.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_TRUE(sim.Register().Log().isEmpty());
}

TEST_F(CliFixture, OutAndTraceThatCannotBeWrittenStopBeforeConnecting) {
    QDir(dir.State.ProgramDir).mkdir("folder");
    const struct {
        QStringList args;
        QString named;  // the file the message names
    } cases[] = {
        {{"report", "--out", dir.Path("missing/report.txt")}, "missing/report.txt"},
        {{"report", "--out", dir.Path("folder")}, "folder"},
        {{"test", "--trace", dir.Path("missing/link.trace")}, "missing/link.trace"},
        {{"report", "--trace", dir.Path("folder")}, "folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), 2) << err.toStdString();
        EXPECT_TRUE(err.contains(c.named)) << err.toStdString();
        EXPECT_TRUE(sim.Register().Log().isEmpty());
    }
    EXPECT_EQ(QDir(dir.Path("folder")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

TEST_F(CliFixture, ReportThatDoesNotFitIsAnErrorAndKeepsTheOldFile) {
    QByteArray text;
    for (int i = 1; i <= 200; ++i) text += "PLU " + QByteArray::number(i) + " MILK 2.49\r\n";
    SetSimReportText(sim.Register(), text);

    ASSERT_EQ(Run({"report", "--out", dir.Path("report.txt")}), 0) << err.toStdString();
    EXPECT_EQ(dir.ReadFile("report.txt"), text);

    // Disk full behind a device, a file size limit, and stdout on a full device.
    const auto limitFileSize = [](QProcess &p) {
        p.setChildProcessModifier([] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    };
    const auto stdoutFull = [](QProcess &p) { p.setStandardOutputFile("/dev/full"); };
    dir.WriteFile("old.txt", "OLD REPORT\r\n");
    const struct {
        QStringList args;
        std::function<void(QProcess &)> setUp;
        QString named;
    } cases[] = {
        {{"report", "--out", "/dev/full"}, {}, "/dev/full"},
        {{"report", "--out", dir.Path("old.txt")}, limitFileSize, "old.txt"},
        {{"report"}, stdoutFull, "stdout"},
        {{"test"}, stdoutFull, "stdout"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args, c.setUp), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(c.named)) << err.toStdString();
        EXPECT_TRUE(err.contains("cannot write")) << err.toStdString();
    }
    EXPECT_EQ(dir.ReadFile("old.txt"), QByteArray("OLD REPORT\r\n"));
    EXPECT_EQ(QDir(dir.State.ProgramDir).entryList({"old.txt*"}, QDir::Files),
              QStringList{"old.txt"});
}

TEST_F(CliFixture, RefusesWhatItDoesNotUnderstand) {
    const QString shop = dir.Path("shop.PLU");
    dir.WriteFile("shop.PLU", "42\tBREAD\t1.20\t1\t0.000\t0\t0\t0\t0\t\r\n");
    const struct {
        QStringList args;
        QString says;
    } cases[] = {
        {{"test", "upload"}, "unexpected argument upload"},
        {{"report", "shop.PLU"}, "unexpected argument shop.PLU"},
        {{"download", shop, "more.PLU"}, "unexpected argument more.PLU"},
        {{"download", "--items", "parameter", shop},
         "only plu, department and recycling use an item file"},
        {{"--port", "", "test"}, "--port needs a value"},
        {{"--port", " ", "test"}, "--port needs a value"},
        {{"--trace", "", "test"}, "--trace needs a value"},
        {{"--dir", dir.Path("missing"), "test"}, "no such folder"},
        {{"test", "--out", dir.Path("r.txt")}, "--out is only for report"},
        {{"report", "--range", "1-3"}, "only for download, diff and upload"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), 2) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
    EXPECT_TRUE(sim.Register().Log().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.Path("r.txt")));
}

TEST_F(CliFixture, ItemFilesThatAreNotRegularFilesAreRefused) {
    const QByteArray row = "42\tBREAD\t1.20\t1\t0.000\t0\t0\t0\t0\t\r\n";
    ASSERT_TRUE(QFile::link("/dev/zero", dir.Path("zero.PLU")));
    ASSERT_EQ(::mkfifo(dir.Path("fifo.PLU").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.State.ProgramDir).mkdir("folder.PLU"));
    dir.WriteFile("shop.PLU", row);
    ASSERT_EQ(::mkfifo(dir.Path("shop.DEP").toLocal8Bit().constData(), 0600), 0);
    const struct {
        QStringList args;
        QString named;
    } cases[] = {
        {{"download", dir.Path("zero.PLU")}, "zero.PLU"},
        {{"download", dir.Path("fifo.PLU")}, "fifo.PLU"},
        {{"download", dir.Path("folder.PLU")}, "folder.PLU"},
        {{"download", dir.Path("shop.PLU")}, "shop.DEP"},
        {{"upload", dir.Path("fifo.PLU")}, "fifo.PLU"},
        {{"upload", dir.Path("folder.PLU")}, "folder.PLU"},
        {{"upload", dir.Path("shop.PLU")}, "shop.DEP"},
        {{"upload", dir.Path("missing/back.PLU")}, "missing/back.PLU"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), 2) << err.toStdString();
        EXPECT_TRUE(err.contains(c.named)) << err.toStdString();
    }
    EXPECT_TRUE(sim.Register().Log().isEmpty());
    EXPECT_TRUE(QFileInfo(dir.Path("fifo.PLU")).exists() &&
                !QFileInfo(dir.Path("fifo.PLU")).isFile());
    EXPECT_EQ(dir.ReadFile("shop.PLU"), row);
}

TEST_F(CliFixture, ItemFileNameWithoutExtensionMeansPLU) {
    sim.Register().SetTypeCode(12);
    ASSERT_EQ(Run({"test"}), 0) << err.toStdString();
    dir.WriteFile("shop.PLU", "5901234123457\tMILK\t2.49\t1\t12.5\t0\t0\t0\t0\t\r\n");
    ASSERT_EQ(Run({"download", "--items", "plu", "--range", "1-2", dir.Path("shop")}), 0)
        << err.toStdString();
    EXPECT_EQ(SimPLURecord(sim.Register(), 1).mid(7, 4), QByteArray("MILK"));

    ASSERT_EQ(Run({"upload", "--items", "plu", "--range", "1-2", dir.Path("back")}), 0)
        << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.Path("back")));
    EXPECT_TRUE(dir.ReadFile("back.PLU").startsWith("5901234123457\tMILK\t2.49\t"));
    EXPECT_FALSE(QFileInfo::exists(dir.Path("back.DEP")));  // departments were not read
}

TEST_F(CliFixture, ListsOnlyTheRecordsRefusedInThisRun) {
    sim.Register().SetTypeCode(12);
    ASSERT_EQ(Run({"test"}), 0) << err.toStdString();
    // Both files carry refusal marks ("1" in the last field) from an earlier run.
    dir.WriteFile("shop.PLU",
                  "5901234123457\tMILK\t2.49\t1\t12.5\t0\t0\t0\t0\t1\r\n"
                  "42\tBREAD\t1.20\t2\t0.000\t0\t0\t0\t0\t1\r\n");
    dir.WriteFile("shop.DEP", "FOOD\t1\t0.00\t1\r\n");
    const QStringList args{"download", "--items", "plu,department",
                           "--range",  "1-3",     dir.Path("shop.PLU")};
    EXPECT_EQ(Run(args), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("refused")) << err.toStdString();

    // Now the register refuses PLU 2.
    QList<TSimFault> nak;
    ASSERT_TRUE(TSimFault::ParseList("13:1", TSimFault::Nak, nak));
    sim.Register().AddFault(nak[0]);
    EXPECT_EQ(Run(args), 3) << err.toStdString();
    EXPECT_TRUE(err.contains("The register refused PLU: 2\n")) << err.toStdString();
    EXPECT_FALSE(err.contains("refused departments")) << err.toStdString();
}

TEST_F(CliFixture, NoAnswerNamesTheDeviceAndWhatToCheck) {
    sim.Register().SetSilent(true);
    timeScale = SilentScale;
    ASSERT_TRUE(sim.MapAsCom(dir.Path("SYSTEM.CFG"), 3));
    const struct {
        QStringList args;
        QString where;
    } cases[] = {
        {{"test"}, "No register answered on " + sim.Device() + "."},
        {{"report"}, "No register answered on " + sim.Device() + "."},
        {{"--port", "COM3", "upload", "--items", "parameter"},
         "No register answered on COM3 (" + sim.Device() + ")."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("Connect...Error\n" + c.where)) << err.toStdString();
        for (const char *check : {"switched on", "cable", "--port", "communication mode"})
            EXPECT_TRUE(err.contains(check)) << check;
    }
}

// A register that answered and then fell silent is no "No register answered":
// the run says how far it got and how to go on.
TEST_F(CliFixture, DownloadThatBrokeOffSaysWhereToGoOn) {
    FivePLUsTheRegisterFallsSilentAt3();
    // The silent PLU's repeats are waited out briefly.
    const auto briefWindows = [](QProcess &p) {
        QProcessEnvironment env = p.processEnvironment();
        env.insert("VELTRANO_TIME_SCALE", "0.02");
        p.setProcessEnvironment(env);
    };
    EXPECT_EQ(Run({"download", "--items", "plu", dir.Path("shop.PLU")}, briefWindows), 1)
        << err.toStdString();
    EXPECT_TRUE(
        err.contains("The register stopped answering during Download:PLU: 2 records sent, "
                     "the last acknowledged: 2\n"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("PLUs 3-5 were not sent; to go on: --range 3-5\n"))
        << err.toStdString();
    EXPECT_FALSE(err.contains("No register answered")) << err.toStdString();
}

TEST_F(CliFixture, PortThatDoesNotOpenIsExplainedInTermsOfOptions) {
    for (const QString &port : {dir.Path("no-such-device"), QString("COM0")}) {
        SCOPED_TRACE(port.toStdString());
        EXPECT_EQ(Run({"--port", port, "test"}), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("Error opening " + port)) << err.toStdString();
        EXPECT_TRUE(err.contains("--port")) << err.toStdString();
        EXPECT_FALSE(err.contains("Communication")) << err.toStdString();
        EXPECT_FALSE(err.contains("select other ports")) << err.toStdString();
        EXPECT_FALSE(err.contains("No register answered")) << err.toStdString();
    }
    EXPECT_TRUE(sim.Register().Log().isEmpty());
}

// An upload writes the files of the tables it read and no other; the rows to
// be sent pass every check of the grid before anything is sent.
TEST_F(CliFixture, WritesOnlyWhatItWasAskedAndSendsOnlyCheckedRows) {
    const QByteArray plu = "5901234123457\tMILK\t2.49\t1\t12.500\t0\t0\t0\t0\t\r\n";
    const QByteArray rcy = "1\t0.50\r\n";
    dir.WriteFile("shop.PLU", plu);
    dir.WriteFile("shop.RCY", rcy);
    ASSERT_EQ(Run({"upload", "--items", "department", dir.Path("shop.PLU")}), 0)
        << err.toStdString();
    EXPECT_EQ(dir.ReadFile("shop.PLU"), plu);
    EXPECT_EQ(dir.ReadFile("shop.RCY"), rcy);
    EXPECT_TRUE(dir.ReadFile("shop.DEP").startsWith("GRUPA 1\t"));

    struct Case {
        QByteArray row;
        const char *message;
    };
    const Case cases[] = {
        {"1\tA\t1.000.000\t1\t0\t0\t0\t0\t0\t\r\n", "Unit price NR.1: Input data error!"},
        {"1\tA\t50000000.00\t1\t0\t0\t0\t0\t0\t\r\n",
         "Unit price NR.1: The Price of Plu is no valid"},
        {"1\tA\t1.00\t9\t0\t0\t0\t0\t0\t\r\n", "Department NR.1: The Id of Deparment is no valid"},
        {"123456789012345678901\tA\t1.00\t1\t0\t0\t0\t0\t0\t\r\n",
         "Barcode NR.1: Input data error!"},
    };
    for (const Case &c : cases) {
        dir.WriteFile("bad.PLU", c.row);
        sim.Register().ClearLog();
        EXPECT_EQ(Run({"download", "--items", "plu", "--range", "1-1", dir.Path("bad.PLU")}), 2);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_TRUE(sim.Register().Log().isEmpty());
    }
}

// Without --quiet a download says what it sent, on stderr.
TEST_F(CliFixture, DownloadSaysWhatItSent) {
    quiet = false;
    dir.WriteFile("shop.PLU", "5901234123457\tMILK\t2.49\t1\t12.5\t0\t0\t0\t0\t\r\n");
    dir.WriteFile("shop.DEP", "FOOD\t1\t0.00\t\r\nDRINK\t1\t0.00\t\r\n");
    ASSERT_EQ(Run({"download", "--range", "1-5", dir.Path("shop.PLU")}), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("Sent: 5 PLU records (1-5), 2 departments\n")) << err.toStdString();
    EXPECT_TRUE(err.contains("Not sent: recycling (no " + dir.Path("shop.RCY") + ")\n"))
        << err.toStdString();
    EXPECT_TRUE(out.isEmpty());
}

// A table without its file beside the .PLU is not sent: the register keeps
// its own and the run says what it left out, --quiet or not. A table named in
// --items without its file stops the run before anything is sent.
TEST_F(CliFixture, DownloadSendsNoTableWithoutItsFile) {
    QByteArray area(1792, '\0');
    area[7] = 0x32;  // package 1 at 0.50
    SetSimRecyclingArea(sim.Register(), area);
    dir.WriteFile("shop.PLU", "42\tBREAD\t1.20\t1\t0.000\t0\t0\t0\t0\t\r\n");
    ASSERT_EQ(Run({"download", dir.Path("shop.PLU")}), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QString("Not sent: department (no %1), recycling (no %2)\n")
                                 .arg(dir.Path("shop.DEP"), dir.Path("shop.RCY"))))
        << err.toStdString();
    EXPECT_EQ(SimRecyclingArea(sim.Register()), area);
    EXPECT_EQ(SimPLURecord(sim.Register(), 1).mid(7, 5), QByteArray("BREAD"));

    for (const char *items : {"recycling", "plu,department"}) {
        SCOPED_TRACE(items);
        sim.Register().ClearLog();
        EXPECT_EQ(Run({"download", "--items", items, dir.Path("shop.PLU")}), 2);
        EXPECT_TRUE(
            err.contains(", and " + QString(items).section(',', -1) + " is sent only from it"))
            << err.toStdString();
        EXPECT_TRUE(sim.Register().Log().isEmpty());
    }
    EXPECT_EQ(SimRecyclingArea(sim.Register()), area);
}

// An item that the register's model (found by the last test) does not have is
// refused before the register is called, naming the model; an upload without
// --items reads what the model has.
TEST_F(CliFixture, ItemsTheModelDoesNotHaveAreRefused) {
    const QString shop = dir.Path("shop.PLU");
    const struct {
        int model;
        QStringList args;
        QString says;
    } cases[] = {
        {0,
         {"download", "--items", "tariff"},
         "tariff: the register's model 0 (Kalmiron Plus) has no tariff to send"},
        {3, {"download", "--items", "cars,tariff"}, "tariff: the register's model 3 (Tessik E)"},
        {4,
         {"upload", "--items", "recycling", shop},
         "recycling: the register's model 4 (VODEN T) has no recycling to read"},
        {4, {"upload", "--items", "fastkeys"}, "fastkeys: the register's model 4 (VODEN T)"},
        {4, {"upload", "--items", "fastsalebutton"}, "fastkeys: the register's model 4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        dir.WriteSettings(QString("[Other]\r\nService=%1\r\n").arg(c.model).toLatin1());
        sim.Register().ClearLog();
        EXPECT_EQ(Run(c.args), 2) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_TRUE(sim.Register().Log().isEmpty());
    }
    sim.Register().SetModel(4);
    ASSERT_EQ(Run({"upload", "--range", "1-4", shop}), 0) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.Path("shop.DEP")));
    EXPECT_FALSE(QFileInfo::exists(dir.Path("shop.RCY")));
}

// Cars 97 to 100 that a SYSTEM.CFG holds (the editor keeps only the 96 the
// register takes) are named as not sent, and the exit status says so.
TEST_F(CliFixture, CarsTheRegisterDoesNotTakeAreNamed) {
    dir.WriteSettings("[Cars]\r\nCarID1=AB\r\nCarID98=LOST\r\nCarNO100=9\r\n");
    EXPECT_EQ(Run({"download", "--items", "cars"}), 3) << err.toStdString();
    EXPECT_TRUE(
        err.contains("Cars 98, 100 of SYSTEM.CFG were not sent: the register holds 96 cars"))
        << err.toStdString();
    EXPECT_EQ(sim.Register().Block(112, 0).mid(0, 3), QByteArray("\0AB", 3));
}

// A transfer's summary says whether it was verified: a download without
// --verify, and an upload without it, are not.
TEST_F(CliFixture, SummarySaysWhetherTheTransferWasVerified) {
    quiet = false;
    sim.Register().SetTypeCode(12);
    ASSERT_EQ(Run({"test"}), 0) << err.toStdString();
    dir.WriteFile("shop.PLU", "5901234123457\tMILK\t2.49\t1\t12.500\t0\t0\t0\t0\t\r\n");
    const struct {
        QStringList args;
        const char *says;
    } cases[] = {
        {{"download", "--items", "plu", dir.Path("shop.PLU")},
         "Download: not verified (download --verify reads it back)"},
        {{"download", "--items", "plu", "--verify", dir.Path("shop.PLU")},
         "Verified: 1 records, 0 sent a second time"},
        {{"upload", "--items", "plu", "--range", "1-4", dir.Path("back.PLU")},
         "Upload: not verified (upload --verify reads it back)"},
        {{"upload", "--items", "plu", "--range", "1-4", "--verify", dir.Path("back.PLU")},
         "Upload: every block read until two reads agreed (verified)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ASSERT_EQ(Run(c.args), 0) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_EQ(err.contains("not verified"), !c.args.contains("--verify"));
    }
    EXPECT_TRUE(dir.ReadFile("back.PLU").startsWith("5901234123457\tMILK\t2.49\t"));
}

// --backup keeps what the register had, --verify catches a record the register
// stored wrong, and restore gives the register its bytes back.
TEST_F(CliFixture, BackupVerifyAndRestore) {
    quiet = false;
    sim.Register().SetTypeCode(12);
    ASSERT_EQ(Run({"test"}), 0) << err.toStdString();
    dir.WriteFile("old.PLU",
                  "5901234123457\tMILK\t2.49\t1\t12.500\t0\t0\t0\t0\t\r\n"
                  "42\tBREAD\t1.20\t2\t0.000\t0\t0\t0\t0\t\r\n"
                  "43\tROLL\t0.30\t2\t0.000\t0\t0\t0\t0\t\r\n");
    ASSERT_EQ(Run({"download", "--items", "plu", dir.Path("old.PLU")}), 0) << err.toStdString();
    ASSERT_EQ(Run({"upload", "--items", "plu", "--range", "1-3", dir.Path("before.PLU")}), 0);

    // The new table leaves row 2 empty: the download says it clears it.
    dir.WriteFile("new.PLU",
                  "7\tTEA\t3.10\t1\t0.000\t0\t0\t0\t0\t\r\n"
                  "\t\t0.00\t\t0.000\t0\t0\t0\t0\t\r\n"
                  "8\tCOFFEE\t5.00\t1\t0.000\t0\t0\t0\t0\t\r\n");
    ASSERT_EQ(Run({"download", "--items", "plu", "--backup", "--verify", dir.Path("new.PLU")}), 0)
        << err.toStdString();
    EXPECT_TRUE(err.contains("This clears 1 PLUs on the register that your table leaves empty"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("Verified: 3 records, 0 sent a second time")) << err.toStdString();
    const QStringList backups =
        QDir(dir.Path("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    const QString backup = dir.Path("backups/" + backups[0] + "/");
    EXPECT_TRUE(err.contains("Backup: " + backup)) << err.toStdString();
    QFile saved(backup + "register.PLU");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), dir.ReadFile("before.PLU"));
    EXPECT_EQ(SimPLURecord(sim.Register(), 1).mid(7, 3), QByteArray("TEA"));

    // The register keeps row 3's name wrong: the first time only, then always.
    const int size = 40 + SimNameWidth(sim.Register());
    for (const bool always : {false, true}) {
        auto wrongWrites = std::make_shared<int>(0);
        sim.Register().SetHandler(13, [=](TSimRegister &r, const TSimRequest &q) {
            QByteArray record(reinterpret_cast<const char *>(q.Data.data()) + 5, size);
            if (q.BlockNo == 2 && (always || (*wrongWrites)++ == 0)) record[8] = 'X';
            SetSimPLURecord(r, q.BlockNo + 1, record);
            return TSimReply::Answer(TSimReply::Ack);
        });
        const int status = Run({"download", "--items", "plu", "--verify", dir.Path("new.PLU")});
        EXPECT_TRUE(err.contains("Verified: 3 records, 1 sent a second time")) << err.toStdString();
        if (always) {
            EXPECT_EQ(status, 4);
            EXPECT_TRUE(err.contains("Differs after a second sending: PLU 3, Name\n"))
                << err.toStdString();
        } else {
            EXPECT_EQ(status, 0) << err.toStdString();
            EXPECT_FALSE(err.contains("Differs")) << err.toStdString();
        }
    }
    InstallItemTables(sim.Register());

    ASSERT_EQ(Run({"backups"}), 0);
    EXPECT_TRUE(out.contains("model 2 (Tessik Plus)  plu  PLU 1-3")) << out.toStdString();
    ASSERT_EQ(Run({"restore", backup}), 0) << err.toStdString();
    ASSERT_EQ(Run({"upload", "--items", "plu", "--range", "1-3", dir.Path("after.PLU")}), 0);
    EXPECT_EQ(dir.ReadFile("after.PLU"), dir.ReadFile("before.PLU"));

    // The fast sale buttons: the backup keeps the register's, a restore sends
    // those back, not the ones SYSTEM.CFG holds now. The register holds keys
    // as the program once wrote them (number, sign, code 10 + number).
    QByteArray keys(256, '\0');
    for (int e = 0; e < 8; ++e) {
        keys[9 * e] = char(e);
        keys[9 * e + 1] = char(e % 2);
        keys[9 * e + 8] = char(0x10 + e);
    }
    SetSimTable(sim.Register(), TSimTable::FastKeys, keys);
    const QByteArray registers = SimTable(sim.Register(), TSimTable::FastKeys);
    {
        TIniFile ini(dir.Path("SYSTEM.CFG"));
        ASSERT_TRUE(ini.WriteString("FastKeys", "Barcode1", "999"));
    }
    ASSERT_EQ(Run({"download", "--items", "fastkeys", "--backup"}), 0) << err.toStdString();
    ASSERT_NE(SimTable(sim.Register(), TSimTable::FastKeys), registers);
    const QString keysBackup = err.section("Backup: ", 1).section('\n', 0, 0);
    ASSERT_EQ(Run({"restore", keysBackup}), 0) << err.toStdString();
    EXPECT_EQ(SimTable(sim.Register(), TSimTable::FastKeys), registers);
}

// Two downloads with a backup started at once, from one program folder, each
// to its own register: two complete backup folders, each naming its register.
// A restore says which PLUs it clears.
TEST_F(CliFixture, TwoBackupsStartedAtOnceKeepTwoCompleteFolders) {
    quiet = false;
    TSimFixture other;
    ASSERT_TRUE(other.Start()) << other.Error.toStdString();
    dir.WriteFile("shop.PLU",
                  "1\tONE\t1.00\t1\t0\t0\t0\t0\t0\t\r\n"
                  "2\tTWO\t2.00\t1\t0\t0\t0\t0\t0\t\r\n");
    const QStringList args{"download", "--items",           "plu", "--backup", "--range",
                           "1-4",      dir.Path("shop.PLU")};
    QProcess a, b;
    Prepare(a, args);
    Prepare(b, args);
    QStringList bArgs = b.arguments();
    bArgs[bArgs.indexOf("--port") + 1] = other.Device();
    b.setArguments(bArgs);
    a.start();
    b.start();
    EXPECT_EQ(Finish(a), 0) << err.toStdString();
    EXPECT_EQ(Finish(b), 0) << err.toStdString();
    const QStringList folders =
        QDir(dir.Path("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 2) << folders.join(' ').toStdString();
    QMap<QString, QString> folderOf;  // register -> its backup folder
    for (const QString &f : folders) {
        const QString about = QString::fromUtf8(dir.ReadFile("backups/" + f + "/backup.txt"));
        folderOf[about.section("Register: ", 1).section("\r\n", 0, 0)] = f;
    }
    QStringList devices{sim.Device(), other.Device()};
    devices.sort();
    EXPECT_EQ(folderOf.keys(), devices);
    ASSERT_EQ(Run({"backups"}), 0);
    EXPECT_EQ(out.count('\n'), 2) << out.toStdString();

    // The registers had no PLUs: the restore clears the four again.
    const QString mine = dir.Path("backups/" + folderOf.value(sim.Device()) + "/");
    ASSERT_EQ(Run({"restore", mine}), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("This clears 4 PLUs on the register that the backup holds empty"))
        << err.toStdString();
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(SimPLURecord(sim.Register(), p), QByteArray(64, char(0xFF)));
}

// A backup of the parameters holds the service information: its restore asks
// for the service password. A register of other price decimals gets nothing.
TEST_F(CliFixture, RestoreOfParametersAsksForTheServicePasswordAndChecksTheRegister) {
    quiet = false;
    const QByteArray before = SimParamImage(sim.Register());
    ASSERT_EQ(Run({"download", "--items", "parameter", "--backup"}), 0) << err.toStdString();
    ASSERT_NE(SimParamImage(sim.Register()), before);
    const QByteArray changed = SimParamImage(sim.Register());
    const QString backup = err.section("Backup: ", 1).section('\n', 0, 0);
    dir.WriteFile("wrong", "12345678\r\n");
    dir.WriteFile("right", "73608214\r\n");
    struct Case {
        const char *What;
        QStringList Args;
        int Decimals, Status;
        const char *Says;
    };
    const Case cases[] = {
        {"wrong password",
         {"--password-file", dir.Path("wrong")},
         2,
         2,
         "the service password is not right; nothing was sent"},
        {"other decimals",
         {"--password-file", dir.Path("right")},
         3,
         2,
         "price decimals. Nothing was sent."},
        {"restored", {"--password-file", dir.Path("right")}, 2, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        sim.Register().SetStatusByte(simstatus::PriceDecimals, uint8_t(c.Decimals));
        sim.Register().ClearLog();
        EXPECT_EQ(Run(QStringList{"restore", backup} + c.Args), c.Status) << err.toStdString();
        EXPECT_TRUE(err.contains(c.Says)) << err.toStdString();
        EXPECT_EQ(SimParamImage(sim.Register()), c.Status == 0 ? before : changed);
    }
}

// export and import need no register: a table goes out as CSV and comes back,
// and a refused file changes nothing.
TEST(CliCsv, ExportImportRoundTripAndRefusal) {
    TTempProgramDir dir;
    auto run = [&](const QStringList &args, QString *err = nullptr) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        p.setArguments(QStringList{"--dir", dir.State.ProgramDir} + args);
        p.start();
        p.waitForFinished(30000);
        if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QByteArray plu =
        "5901234123457\tMLEKO \xA3\xA5"
        "CKIE\t2.49\t1\t12.500\t0\t0\t0\t0\t\r\n"
        "42\tCHLEB\t1.20\t2\t0.000\t0\t0\t0\t0\t\r\n";
    dir.WriteFile("shop.PLU", plu);
    dir.WriteFile("shop.DEP", "FOOD\t1\t0.00\t\r\n");
    QString err;
    ASSERT_EQ(run({"export", dir.Path("shop.PLU"), dir.Path("plu.csv")}, &err), 0)
        << err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(dir.ReadFile("plu.csv")).contains("MLEKO ŁĄCKIE"));
    ASSERT_EQ(run({"export", dir.Path("shop"), dir.Path("dep.csv"), "--table", "department"}), 0);
    EXPECT_TRUE(dir.ReadFile("dep.csv").contains("\r\n1,FOOD,1,0.00\r\n"));

    // Into a new set: only the imported table's file is written.
    ASSERT_EQ(run({"import", dir.Path("plu.csv"), dir.Path("copy.PLU")}, &err), 0)
        << err.toStdString();
    EXPECT_EQ(dir.ReadFile("copy.PLU"), plu);
    EXPECT_FALSE(QFileInfo::exists(dir.Path("copy.DEP")));
    EXPECT_FALSE(QFileInfo::exists(dir.Path("copy.RCY")));

    // A refused row: listed with its line, exit 2, the file untouched.
    dir.WriteFile("bad.csv", "NO.;Name;Unit price\n1;MILK;1,00\n2;BREAD;x\n");
    EXPECT_EQ(run({"import", dir.Path("bad.csv"), dir.Path("copy.PLU")}, &err), 2);
    EXPECT_TRUE(err.contains("Line 3: Unit price")) << err.toStdString();
    EXPECT_EQ(dir.ReadFile("copy.PLU"), plu);
    EXPECT_EQ(run({"import", dir.Path("bad.csv"), dir.Path("copy.PLU"), "--table", "cars"}), 2);
}

// "-" is the standard output of export and the standard input of import: a
// table goes through a pipe as it goes through a file, and what stdin does
// not hold as a table changes nothing.
TEST(CliCsv, ExportToStdoutAndImportFromStdin) {
    TTempProgramDir dir;
    QString err;
    QByteArray out;
    auto run = [&](const QStringList &args, const QByteArray &in) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        p.setArguments(QStringList{"--dir", dir.State.ProgramDir} + args);
        p.setWorkingDirectory(dir.State.ProgramDir);
        p.start();
        p.write(in);
        p.closeWriteChannel();
        const bool done = p.waitForFinished(30000);
        out = p.readAllStandardOutput();
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QByteArray plu =
        "5901234123457\tMLEKO\t2.49\t1\t12.500\t0\t0\t0\t0\t\r\n"
        "42\tCHLEB\t1.20\t2\t0.000\t0\t0\t0\t0\t\r\n";
    dir.WriteFile("shop.PLU", plu);
    dir.WriteFile("shop.DEP", "FOOD\t1\t0.00\t\r\n");
    ASSERT_EQ(run({"export", dir.Path("shop.PLU"), dir.Path("plu.csv")}, {}), 0)
        << err.toStdString();
    const QByteArray csv = dir.ReadFile("plu.csv");

    const struct {
        QStringList args;
        QByteArray in;
        int status;
        QByteArray file;  // copy.PLU after the run (empty: none)
        const char *said;
    } cases[] = {
        // The standard output carries the table alone.
        {{"export", dir.Path("shop.PLU"), "-"}, {}, 0, {}, ""},
        // The export read from a pipe, and a spreadsheet's semicolons.
        {{"import", "-", dir.Path("copy.PLU")}, csv, 0, plu, "2 rows imported from -"},
        {{"import", "-", dir.Path("copy2.PLU")},
         "NO.;Name;Unit price\n7;SER;3,50\n",
         0,
         {},
         "1 rows imported from -"},
        // Nothing, or no table, on stdin: refused, the set untouched.
        {{"import", "-", dir.Path("copy.PLU")}, {}, 2, plu, "no header row"},
        {{"import", "-", dir.Path("copy.PLU")}, "just text\n", 2, plu, "no header row"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args, c.in), c.status) << err.toStdString();
        EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
        if (c.args[0] == "export") {
            EXPECT_EQ(out, csv);
        }
        if (!c.file.isEmpty()) {
            EXPECT_EQ(dir.ReadFile("copy.PLU"), c.file);
        }
        EXPECT_FALSE(QFileInfo::exists(dir.Path("-")));
    }
    EXPECT_TRUE(dir.ReadFile("copy2.PLU").contains("\tSER\t3.50\t"))
        << dir.ReadFile("copy2.PLU").toStdString();
}

// An import that would empty the table or carry characters the grid refuses
// is refused before anything is written; export and import of odd cells give
// back byte-identical item files.
TEST(CliCsv, ImportRefusesWhatWouldLoseItemsAndOddCellsRoundTrip) {
    TTempProgramDir dir;
    QString err;
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        p.setArguments(QStringList{"--dir", dir.State.ProgramDir} + args);
        p.start();
        p.waitForFinished(30000);
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QByteArray plu =
        "5901234123457\t  MLEKO \xA3\xA5"
        "CKIE \t-2.49\t1\t12.500\t0\t0\t0\t0\t\r\n"
        "\t=HYPERLINK(x)\t1.20\t2\t-0.500\t0\t0\t0\t0\t\r\n"
        "\t+48 600, -5%\t0.00\t2\t0.000\t0\t0\t0\t0\t\r\n"
        "\t\t0.00\t\t0.000\t0\t0\t0\t0\t\r\n"
        "\t@dom\t0.01\t3\t0.000\t100\t5\t-7.50\t1\t\r\n";
    const QByteArray dep = "=FOOD \t1\t-1.00\t\r\n\t\t0.00\t\r\nZ\xB3oty\t2\t0.00\t\r\n";
    dir.WriteFile("shop.PLU", plu);
    dir.WriteFile("shop.DEP", dep);
    ASSERT_EQ(run({"export", dir.Path("shop.PLU"), dir.Path("plu.csv")}), 0) << err.toStdString();
    ASSERT_EQ(run({"export", dir.Path("shop"), dir.Path("dep.csv"), "--table", "department"}), 0);
    ASSERT_EQ(run({"import", dir.Path("plu.csv"), dir.Path("copy.PLU")}), 0) << err.toStdString();
    ASSERT_EQ(run({"import", dir.Path("dep.csv"), dir.Path("copy"), "--table", "department"}), 0)
        << err.toStdString();
    EXPECT_EQ(dir.ReadFile("copy.PLU"), plu);
    EXPECT_EQ(dir.ReadFile("copy.DEP"), dep);

    const struct {
        const char *what;
        QByteArray csv;
        int status;
        QStringList says;
    } cases[] = {
        {"no name column",
         "Barcode;Unit price\n5901234123457;2,00\n42;3,00\n",
         2,
         {"no \"Name\" column", "remove its 4 items"}},
        {"numbers and prices only", "NO.;Unit price\n1;2,00\n2;3,00\n", 2, {"no \"Name\" column"}},
        {"a header only", "NO.;Name;Unit price\r\n", 2, {"no row with a \"Name\"", "4 items"}},
        {"euro sign", "NO.;Name\n1;Kawa \xE2\x82\xAC\n", 2, {"Line 2: Name", "(U+20AC)"}},
        {"ESC", "NO.;Name\n1;\"Kawa\x1B[2J\"\n", 2, {"Line 2: Name", "U+001B"}},
        {"a price with three decimals",
         "NO.;Name;Unit price\n1;Kawa;41,999\n3;Herbata;1,00\n",
         0,
         {"2 rows imported", "1 prices rounded to 2 decimals"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.WriteFile("target.PLU", plu);
        dir.WriteFile("in.csv", c.csv);
        EXPECT_EQ(run({"import", dir.Path("in.csv"), dir.Path("target.PLU")}), c.status)
            << err.toStdString();
        for (const QString &s : c.says) EXPECT_TRUE(err.contains(s)) << err.toStdString();
        EXPECT_FALSE(err.contains(QChar(0x1B)));
        if (c.status != 0) {
            EXPECT_EQ(dir.ReadFile("target.PLU"), plu);
        }
    }
    EXPECT_TRUE(dir.ReadFile("target.PLU").startsWith("\tKawa\t42.00\t"));
}

// A supplier's price list of 500 lines (EAN, the supplier's price header, 20
// columns of its own, some barcodes unknown) over a set of 5000 PLUs: exactly
// the 500 matched price cells change and no other byte of the item files, the
// unknown lines are listed, exit 3; the dry run prints the same changes and
// writes nothing; one line that fails a check and nothing is written.
TEST(CliCsv, PriceListUpdatesOnlyTheMatchedPrices) {
    TTempProgramDir dir;
    QString out, err;
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        p.setArguments(QStringList{"--dir", dir.State.ProgramDir} + args);
        p.start();
        p.waitForFinished(60000);
        out = QString::fromLocal8Bit(p.readAllStandardOutput());
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QList<QByteArray> rows;
    for (int n = 1; n <= 5000; ++n)
        rows << QString("%1\tITEM %2\t%3.%4\t%5\t1.000\t0\t0\t0\t0\t")
                    .arg(5900000000000 + n)
                    .arg(n)
                    .arg(n % 90 + 1)
                    .arg(n % 100, 2, 10, QChar('0'))
                    .arg(n % 8 + 1)
                    .toLatin1();
    const QByteArray plu = rows.join("\r\n") + "\r\n";
    const QByteArray dep = "FOOD\t1\t0.00\t\r\n";
    dir.WriteFile("shop.PLU", plu);
    dir.WriteFile("shop.DEP", dep);
    dir.WriteFile("shop.RCY", "1\t0.50\r\n");
    const QByteArray rcy = dir.ReadFile("shop.RCY");

    QStringList header{"Lp.", "EAN", "Cena brutto"};
    for (int i = 1; i <= 20; ++i) header << QString("Kolumna %1").arg(i);
    QStringList csv{header.join(';')};
    QHash<int, QByteArray> newPrice;  // row -> its price cell after the update
    for (int i = 0; i < 500; ++i) {
        const int n = 3 + i * 9;
        const QString price = QString("%1,%2").arg(n % 70 + 2).arg(i % 100, 2, 10, QChar('0'));
        newPrice.insert(n, price.toLatin1().replace(',', '.'));
        csv << QString("%1;%2;\"%3 z\u0142\"").arg(i + 1).arg(5900000000000 + n).arg(price) +
                   QString(";x").repeated(20);
        if (i % 100 == 50)  // a barcode the shop does not have
            csv << QString("0;%1;1,00").arg(5800000000000 + i) + QString(";x").repeated(20);
    }
    dir.WriteFile("cennik.csv", csv.join("\r\n").toUtf8());

    const QStringList update{
        "import", "--update", "--key", "barcode", dir.Path("cennik.csv"), dir.Path("shop.PLU")};
    ASSERT_EQ(run(update + QStringList{"--dry-run"}), 3) << err.toStdString();
    const QString dryOut = out;
    EXPECT_EQ(dir.ReadFile("shop.PLU"), plu);
    EXPECT_EQ(dryOut.count('\n'), 500);
    EXPECT_TRUE(dryOut.startsWith("PLU 3 ITEM 3: Unit price 4.03 -> "))
        << dryOut.left(80).toStdString();
    EXPECT_TRUE(
        err.contains("500 cells changed in 500 rows; 5 lines matched nothing; 0 prices "
                     "rounded to 2 decimals"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("Columns ignored: Lp., Kolumna 1, Kolumna 2")) << err.toStdString();

    ASSERT_EQ(run(update), 3) << err.toStdString();
    EXPECT_EQ(out, dryOut);
    EXPECT_EQ(err.count("matches no row"), 5) << err.toStdString();
    EXPECT_TRUE(err.contains("Line 53: Barcode \"5800000000050\" matches no row"))
        << err.toStdString();
    const QList<QByteArray> now = dir.ReadFile("shop.PLU").split('\n');
    ASSERT_EQ(now.size(), 5001);
    int changed = 0;
    for (int n = 1; n <= 5000; ++n) {
        QList<QByteArray> expected = rows[n - 1].split('\t');
        if (newPrice.contains(n)) expected[2] = newPrice.value(n);
        changed += expected[2] != rows[n - 1].split('\t')[2];
        ASSERT_EQ(now[n - 1], expected.join('\t') + '\r') << "PLU " << n;
    }
    EXPECT_EQ(changed, 500);
    EXPECT_EQ(dir.ReadFile("shop.DEP"), dep);
    EXPECT_EQ(dir.ReadFile("shop.RCY"), rcy);

    // Again: nothing left to change, the file stays as it is.
    const QByteArray updated = dir.ReadFile("shop.PLU");
    EXPECT_EQ(run(update), 3);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains("0 cells changed in 0 rows; 5 lines")) << err.toStdString();

    // One line that fails a check: named, exit 2, nothing written.
    csv[400] = csv[400].replace(" z\u0142", " zl0");
    dir.WriteFile("bad.csv", csv.join("\r\n").toUtf8());
    EXPECT_EQ(run({"import", "--update", dir.Path("bad.csv"), dir.Path("shop.PLU")}), 2);
    EXPECT_TRUE(err.contains("Line 401: Unit price")) << err.toStdString();
    EXPECT_TRUE(err.contains("Nothing was changed: 1 lines of")) << err.toStdString();
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(dir.ReadFile("shop.PLU"), updated);

    // Every line matched: exit 0; a department table by name; usage errors.
    dir.WriteFile("one.csv", "EAN;Cena\n5900000000001;9.99\n");
    EXPECT_EQ(run({"import", "--update", dir.Path("one.csv"), dir.Path("shop")}), 0)
        << err.toStdString();
    EXPECT_EQ(out, "PLU 1 ITEM 1: Unit price 2.01 -> 9.99\n");
    dir.WriteFile("dep.csv", "Nazwa;Stawka VAT\nfood;3\n");
    EXPECT_EQ(run({"import", "--update", "--table", "department", "--key", "name",
                   dir.Path("dep.csv"), dir.Path("shop.PLU")}),
              0)
        << err.toStdString();
    EXPECT_EQ(dir.ReadFile("shop.DEP"), "FOOD\t3\t0.00\t\r\n");
    EXPECT_EQ(run({"import", "--update", "--table", "department", "--key", "barcode",
                   dir.Path("dep.csv"), dir.Path("shop.PLU")}),
              2);
    EXPECT_EQ(run({"import", "--dry-run", dir.Path("one.csv"), dir.Path("shop.PLU")}), 2);
    EXPECT_TRUE(err.contains("--key, --add and --dry-run go with import --update"));
    EXPECT_EQ(run({"import", "--update", "--map", "Cena=cena hurtowa", dir.Path("one.csv"),
                   dir.Path("shop.PLU")}),
              2);
    EXPECT_TRUE(err.contains("\"cena hurtowa\" names no column")) << err.toStdString();
    dir.WriteFile("map.csv", "Symbol;Cena det.\n1;8,88\n");
    EXPECT_EQ(run({"import", "--update", "--key", "no", "--map", "Symbol=no,CENA DET.=price",
                   dir.Path("map.csv"), dir.Path("shop.PLU")}),
              0)
        << err.toStdString();
    EXPECT_EQ(out, "PLU 1 ITEM 1: Unit price 9.99 -> 8.88\n");
}

// The fast sale buttons and cars travel from SYSTEM.CFG to the
// register, in the layout of the model, and an upload of the fast sale
// buttons stores them there and writes nothing else; a SYSTEM.CFG that cannot
// take them fails the upload and stays as it was.
TEST_F(CliFixture, KeptTablesGoFromAndComeIntoTheSettingsFile) {
    const struct {
        int typeCode;
        const char *sentKey;  // the first entry as the register gets it
    } models[] = {
        {10, "000100000000001234"},
        {11, "01010100000000000077"},
    };
    for (const auto &m : models) {
        SCOPED_TRACE(m.typeCode);
        sim.Register().SetTypeCode(m.typeCode);
        ASSERT_EQ(Run({"test"}), 0) << err.toStdString();
        {
            TIniFile ini(dir.Path("SYSTEM.CFG"));
            TIniFile::Batch batch(ini);
            ini.WriteString("FastKeys", "Sign1", "1");
            ini.WriteString("FastKeys", "Barcode1", "1234");
            ini.WriteString("FastKeysEJ", "KeyType1", "1");
            ini.WriteString("FastKeysEJ", "DepNo1", "1");
            ini.WriteString("FastKeysEJ", "Sign1", "1");
            ini.WriteString("FastKeysEJ", "Barcode1.1", "77");
            ini.WriteString("Tariff", "TariffA", "B");
            ini.WriteString("Cars", "CarID1", "AB");
            ASSERT_TRUE(batch.Commit());
        }
        dir.WriteFile("shop.PLU", "42\tBREAD\t1.20\t1\t0.000\t0\t0\t0\t0\t\r\n");

        ASSERT_EQ(Run({"download", "--items", "fastkeys,cars"}), 0) << err.toStdString();
        const QByteArray key = QByteArray::fromHex(m.sentKey);
        EXPECT_EQ(sim.Register().Block(98, 0).left(key.size()).toHex(), key.toHex());
        EXPECT_EQ(sim.Register().HasBlock(98, 1), m.typeCode == 11);
        EXPECT_EQ(sim.Register().Block(112, 0).mid(0, 3), QByteArray("\0AB", 3));

        // The register's table comes back into SYSTEM.CFG (under the name the
        // windows give the item, too).
        TFastKeyTables reg;
        reg.FastKeys[0] = {0, "555", 0};
        reg.FastKeysEJ[0] = {1, 2, {"5", "6", "7", "8"}, 0};
        const QByteArray image =
            m.typeCode == 10 ? NineByteImage(reg.FastKeys) : JournalImage(reg.FastKeysEJ);
        for (int n = 0; n * 256 < image.size(); ++n)
            sim.Register().SetBlock(98, n, image.mid(n * 256, 256));
        const QByteArray settings = dir.ReadFile("SYSTEM.CFG");
        const QStringList files = QDir(dir.State.ProgramDir).entryList(QDir::Files);
        ASSERT_EQ(Run({"upload", "--items", "fastsalebutton"}), 0) << err.toStdString();
        const TIniFile ini(dir.Path("SYSTEM.CFG"));
        if (m.typeCode == 10) {
            EXPECT_EQ(ini.ReadString("FastKeys", "Barcode1", ""), "555");
            EXPECT_EQ(ini.ReadString("FastKeysEJ", "Barcode1.1", ""), "77");
        } else {
            EXPECT_EQ(ini.ReadString("FastKeysEJ", "Barcode1.4", ""), "8");
            EXPECT_EQ(ini.ReadString("FastKeys", "Barcode1", ""), "1234");
        }
        EXPECT_EQ(ini.ReadString("Tariff", "TariffA", ""), "B");
        EXPECT_EQ(ini.ReadString("Cars", "CarID1", ""), "AB");
        EXPECT_NE(dir.ReadFile("SYSTEM.CFG"), settings);
        EXPECT_EQ(QDir(dir.State.ProgramDir).entryList(QDir::Files), files);
        EXPECT_EQ(dir.ReadFile("shop.PLU"), "42\tBREAD\t1.20\t1\t0.000\t0\t0\t0\t0\t\r\n");

        // Another table on the register, and no room for SYSTEM.CFG.
        reg.FastKeys[0].Barcode = "666";
        reg.FastKeysEJ[0].Barcode[0] = "666";
        const QByteArray again =
            m.typeCode == 10 ? NineByteImage(reg.FastKeys) : JournalImage(reg.FastKeysEJ);
        for (int n = 0; n * 256 < again.size(); ++n)
            sim.Register().SetBlock(98, n, again.mid(n * 256, 256));
        const QByteArray kept = dir.ReadFile("SYSTEM.CFG");
        const auto noRoom = [&kept](QProcess &p) {
            const rlim_t room = rlim_t(kept.size()) - 1;
            p.setChildProcessModifier([room] {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{room, room};
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        };
        EXPECT_EQ(Run({"upload", "--items", "fastkeys"}, noRoom), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("could not be saved in " + dir.Path("SYSTEM.CFG")))
            << err.toStdString();
        EXPECT_EQ(dir.ReadFile("SYSTEM.CFG"), kept);
    }
}

// Every output file of the command line writes into a pipe or the standard
// output ("-") as it is: the pipe stays a pipe, no file "-" appears.
TEST_F(CliFixture, OutputFilesWriteIntoPipesAndStdout) {
    const QByteArray report = "PLU REPORT\r\n1 MILK 2.49\r\n";
    SetSimReportText(sim.Register(), report);
    dir.WriteFile("shop.PLU", "42\tMILK\t2.49\t1\t0.000\t0\t0\t0\t0\t\r\n");
    ASSERT_EQ(mkfifo(dir.Path("pipe").toLocal8Bit().constData(), 0600), 0);
    const QString cli = QCoreApplication::applicationDirPath() + "/veltrano-cli";
    // Runs the CLI in the program folder; its exit status and standard output.
    const auto runRaw = [&](const QStringList &args, QByteArray &stdOut) {
        QProcess p;
        Prepare(p, {});
        p.setWorkingDirectory(dir.State.ProgramDir);
        QStringList all{"--dir", dir.State.ProgramDir, "--quiet"};
        if (args.first() != "export") all << "--port" << sim.Device();
        p.setArguments(all + args);
        p.start();
        const bool done = p.waitForFinished(60000);
        stdOut = p.readAllStandardOutput();
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QByteArray unused;
    ASSERT_EQ(runRaw({"export", dir.Path("shop.PLU"), dir.Path("plu.csv")}, unused), 0);
    const QByteArray csv = dir.ReadFile("plu.csv");

    const struct {
        QStringList args;  // the output goes to OUT
        QByteArray expected;
    } cases[] = {
        {{"export", dir.Path("shop.PLU"), "OUT"}, csv},
        {{"report", "--out", "OUT"}, report},
        {{"dump", "--count", "1", "--out", "OUT"}, sim.Register().Rom().left(256)},
    };
    for (const auto &c : cases) {
        for (const QString &target : {dir.Path("pipe"), QString("-")}) {
            SCOPED_TRACE((c.args.join(' ') + " into " + target).toStdString());
            QStringList args = c.args;
            args.replaceInStrings(QRegularExpression("^OUT$"), target);
            // The reading end is open before the CLI runs (what it writes
            // fits the pipe's buffer), so the CLI never waits for a reader.
            const int reader =
                target == "-" ? -1 : open(target.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
            QByteArray stdOut;
            EXPECT_EQ(runRaw(args, stdOut), 0) << err.toStdString();
            QByteArray got = stdOut;
            if (reader >= 0) {
                got.clear();
                char buffer[4096];
                for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
                    got.append(buffer, n);
                close(reader);
                EXPECT_TRUE(stdOut.isEmpty());
            }
            EXPECT_EQ(got, c.expected);
            struct stat st {};
            ASSERT_EQ(stat(dir.Path("pipe").toLocal8Bit().constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
            EXPECT_FALSE(QFileInfo::exists(dir.Path("-")));
            EXPECT_FALSE(QFileInfo::exists(dir.Path("pipe.log")));
        }
    }
}

// A character device is written as it is, and what it refuses is an error
// that names it; it stays a device.
TEST_F(CliFixture, OutputFilesWriteIntoCharacterDevices) {
    dir.WriteFile("shop.PLU", "42\tMILK\t2.49\t1\t0.000\t0\t0\t0\t0\t\r\n");
    const auto run = [&](const QStringList &args) {
        QProcess p;
        Prepare(p, {});
        QStringList all{"--dir", dir.State.ProgramDir, "--quiet"};
        if (args.first() != "export") all << "--port" << sim.Device();
        p.setArguments(all + args);
        p.start();
        return Finish(p);
    };
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{"export", dir.Path("shop.PLU"), "/dev/null"}, 0},
        {{"dump", "--count", "1", "--out", "/dev/null"}, 0},
        {{"export", dir.Path("shop.PLU"), "/dev/full"}, 2},
        {{"dump", "--count", "1", "--out", "/dev/full"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        err.clear();
        EXPECT_EQ(run(c.args), c.status) << err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(err.contains("No space left on device")) << err.toStdString();
        }
        for (const char *device : {"/dev/null", "/dev/full"}) {
            struct stat st {};
            ASSERT_EQ(stat(device, &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
        }
        EXPECT_FALSE(QFileInfo::exists("/dev/null.log"));
        EXPECT_FALSE(QFileInfo::exists("/dev/full.log"));
    }
}

// What changed only: diff against the register's known image, download
// --changed with its spot check, and the refusal when the register was
// programmed behind the program's back.
TEST_F(CliFixture, DiffAndChangedDownloadSendOnlyWhatChanged) {
    sim.Register().SetModel(1);  // 7000 PLUs, wide records
    ASSERT_EQ(Run({"test"}), 0) << err.toStdString();
    const auto file = [](const QMap<int, QString> &prices) {
        QByteArray plu;
        for (int p = 1; p <= 60; ++p)
            plu += QString("%1\tITEM %1\t%2\t1\t0.000\t0\t0\t0\t0\t\r\n")
                       .arg(p)
                       .arg(prices.value(p, "1.00"))
                       .toLatin1();
        return plu;
    };
    dir.WriteFile("shop.PLU", file({}));
    // No image yet: diff and --changed say how to get one.
    EXPECT_EQ(Run({"diff", "--items", "plu", dir.Path("shop.PLU")}), 2);
    EXPECT_TRUE(err.contains("upload from it, or run a full download")) << err.toStdString();
    EXPECT_EQ(Run({"download", "--changed", "--items", "plu", dir.Path("shop.PLU")}), 2);

    ASSERT_EQ(Run({"download", "--items", "plu", dir.Path("shop.PLU")}), 0) << err.toStdString();
    EXPECT_EQ(Run({"diff", "--items", "plu", dir.Path("shop.PLU")}), 0);
    EXPECT_TRUE(out.startsWith("0 records would change")) << out.toStdString();

    const QList<int> rows{3, 9, 14, 22, 27, 35, 41, 48, 52, 60};
    QMap<int, QString> prices;
    for (int p : rows) prices.insert(p, "2.59");
    dir.WriteFile("shop.PLU", file(prices));
    EXPECT_EQ(Run({"diff", "--items", "plu", dir.Path("shop.PLU")}), 1);
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 11) << out.toStdString();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines[i], QString("PLU %1 ITEM %1: Unit price 1.00 -> 2.59").arg(rows[i]));
    EXPECT_TRUE(lines[10].startsWith("10 records would change")) << lines[10].toStdString();

    sim.Register().ClearLog();
    quiet = false;
    ASSERT_EQ(Run({"download", "--changed", "--items", "plu", dir.Path("shop.PLU")}), 0)
        << err.toStdString();
    EXPECT_TRUE(err.contains("Sent: 10 PLU records, 0 departments")) << err.toStdString();
    EXPECT_TRUE(err.contains("already right: 50 PLU records")) << err.toStdString();
    quiet = true;
    ASSERT_TRUE(sim.WaitUntilHeard());
    const QStringList frames = WithoutRepeats(Frames(sim.Register(), false));
    QStringList expected;
    for (int p : rows) expected << QString("13/%1").arg(p - 1);
    EXPECT_EQ(frames.filter(QRegularExpression("^13/")), expected);
    // The spot check: the ten blocks about to change and eight others.
    EXPECT_EQ(frames.filter(QRegularExpression("^11/")).size(), 18);

    // An upload afterwards gives the file back.
    ASSERT_EQ(Run({"upload", "--items", "plu", "--range", "1-60", dir.Path("back.PLU")}), 0);
    for (int p = 1; p <= 60; ++p)
        EXPECT_TRUE(
            dir.ReadFile("back.PLU")
                .split('\n')
                .value(p - 1)
                .startsWith(
                    QString("%1\tITEM %1\t%2\t").arg(p).arg(prices.value(p, "1.00")).toLatin1()))
            << p;

    // The register changed behind the program's back: every price differs.
    for (int p = 1; p <= 60; ++p) {
        QByteArray r = SimPLURecord(sim.Register(), p);
        r[47] = char(0x55);
        SetSimPLURecord(sim.Register(), p, r);
    }
    prices.insert(5, "7.00");
    dir.WriteFile("shop.PLU", file(prices));
    sim.Register().ClearLog();
    EXPECT_EQ(Run({"download", "--changed", "--items", "plu", dir.Path("shop.PLU")}), 5);
    EXPECT_TRUE(err.contains("does not hold what the program knows of it: PLU"))
        << err.toStdString();
    ASSERT_TRUE(sim.WaitUntilHeard());
    EXPECT_TRUE(Frames(sim.Register(), false).filter(QRegularExpression("^13/")).isEmpty());
    // Nothing is known any more: diff says so.
    EXPECT_EQ(Run({"diff", "--items", "plu", dir.Path("shop.PLU")}), 2);
}

// A changed VAT rate is named as the settings name it, compared with the
// parameter image the last upload read; diff needs no item file for it.
TEST_F(CliFixture, DiffNamesAChangedParameterByItsSetting) {
    ASSERT_EQ(Run({"upload", "--items", "parameter"}), 0) << err.toStdString();
    EXPECT_EQ(Run({"diff", "--items", "vat"}), 0) << err.toStdString();
    {
        TIniFile ini(dir.Path("SYSTEM.CFG"));
        const QString was = ini.ReadString("TaxDefault", "VAT2", "");
        ASSERT_EQ(was, "08.00");
        ini.WriteString("TaxDefault", "VAT2", "05.00");
    }
    EXPECT_EQ(Run({"diff", "--items", "vat"}), 1) << err.toStdString();
    EXPECT_TRUE(out.startsWith("parameter: VAT B 8.00 -> 5.00\n")) << out.toStdString();
}
