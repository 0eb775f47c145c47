// veltrano-cli's service commands as a user runs them: a separate process
// against the simulated register on a pseudo-terminal, with the secrets
// given in files (the tests have no terminal).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "framelog.h"
#include "settings/servicepassword.h"
#include "sim/simfixture.h"
#include "tempprogramdir.h"
#include "text/byteview.h"

namespace {

// Each test runs veltrano-cli as its own process against the simulator's device, with no terminal,
// so secrets reach it only through files: SetUp writes code, which the CLI takes as the access
// code, and password, which it takes as the service password.
struct CliService : ::testing::Test {
    TTempProgramDir dir;
    TSimFixture sim;
    QString err;

    void SetUp() override {
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        // One file ends in \n and the other in \r\n, and both are accepted, so the CLI drops
        // either line ending when it reads a secret file.
        dir.WriteFile("code", "mirob4826\n");
        dir.WriteFile("password", "73608214\r\n");
    }

    // Returns the exit code, or -1 when the process crashed or was still running after 60 s; err
    // keeps stderr either way, and stdout is not read.
    int Run(const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELTRANO_TIME_SCALE", "0.1");
        p.setProcessEnvironment(env);
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        p.setArguments(QStringList{"--dir", dir.State.ProgramDir, "--port", sim.Device()} + args);
        // With stdin on the null device, every prompt for a code, a password or a confirmation
        // goes unanswered; the "there is no terminal" and refused-confirmation cases rely on this.
        p.setStandardInputFile(QProcess::nullDevice());
        p.start();
        const bool done = p.waitForFinished(60000);
        err = QString::fromLocal8Bit(p.readAllStandardError());
        if (!done) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // A program of 72 pages whose pages all differ.
    QString Program(const QString &name = "fw.bin") {
        // 0x4800 bytes are 72 pages of 256. For i = 256p + j the byte is (29j + p) mod 256, so
        // each page is page 0 shifted by its page number: byte 0 is 0 on page 0 and 1 on page 1.
        QByteArray b(0x4800, '\0');
        for (int i = 0; i < b.size(); ++i) b[i] = char(i * 29 + (i >> 8));
        TByteView(b).SetU32le(0x4404, 1);
        dir.WriteFile(name, b);
        sim.Register().SetRom(b);
        return dir.Path(name);
    }
};

}  // namespace

TEST_F(CliService, DumpWritesThePagesAndTheListing) {
    QByteArray ram(0x3000, '\0');
    for (int i = 0; i < ram.size(); ++i) ram[i] = char(i * 7);
    sim.Register().SetRam(ram);
    // --base is a page number in hex, so 1F starts at 0x1F00, and two pages are the 512 bytes from
    // there; without --out they go to TEMP.BIN, with the listing in TEMP.LOG.
    ASSERT_EQ(Run({"dump", "--base", "1F", "--count", "2", "--area", "ram"}), 0)
        << err.toStdString();
    EXPECT_EQ(dir.ReadFile("TEMP.BIN"), ram.mid(0x1F00, 512));
    const QByteArray listing = dir.ReadFile("TEMP.LOG");
    // The listing has 16 bytes a line, so 512 bytes give 32 CRLF lines; the first starts at
    // 00001F00, where 0x1F00 × 7 mod 256 is 00, followed by 07, 0E and 15.
    EXPECT_EQ(listing.count("\r\n"), 32);
    EXPECT_TRUE(listing.startsWith("00001F00  00 07 0E 15 "));
    EXPECT_TRUE(err.contains("Wrote")) << err.toStdString();

    // Without --base or --area the dump reads page 0 of the ROM, and the listing goes beside --out
    // with .log appended; TEMP.BIN stays as the first run left it.
    ASSERT_EQ(Run({"--quiet", "dump", "--count", "1", "--out", dir.Path("rom.bin")}), 0)
        << err.toStdString();
    EXPECT_EQ(dir.ReadFile("rom.bin"), sim.Register().Rom().left(256));
    EXPECT_TRUE(dir.ReadFile("rom.bin.log").startsWith("00000000  "));
    EXPECT_EQ(dir.ReadFile("TEMP.BIN"), ram.mid(0x1F00, 512));  // untouched
}

TEST_F(CliService, WrongUsageSendsNothing) {
    struct Case {
        QStringList args;
        QString says;
    };
    const Case cases[] = {
        {{"dump", "--base", "G"}, "--base"},
        {{"dump", "--count", "0"}, "page count"},
        {{"dump", "--area", "flash"}, "--area"},
        {{"dump", "--base", "10000"}, "base page"},
        {{"test", "--base", "1"}, "--base is only for dump"},
        {{"report", "--yes"}, "--yes is only for program"},
        {{"program"}, "FILE is missing"},
        {{"passwd", "root"}, "passwd: say which, service"},
        {{"passwd", "access", "--password-file", "x"}, "--password-file is for passwd service"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
    // The log is checked once, after all nine runs: none of them sent a frame, so every refusal
    // comes before the port is used.
    EXPECT_TRUE(sim.Register().Log().isEmpty());
}

TEST_F(CliService, ProgramAsksForTheCodeAndForConfirmation) {
    const QString fw = Program();
    struct Case {
        QStringList args;
        int status;
        QString says;
    };
    const Case cases[] = {
        // No code file and no terminal to type it on.
        {{"program", fw, "--yes"}, 2, "there is no terminal"},
        {{"program", fw, "--yes", "--access-code-file", dir.Path("password")},
         2,
         "the access code is not right; nothing was sent."},
        // The confirmation cannot be answered without a terminal: No.
        {{"program", fw, "--access-code-file", dir.Path("code")}, 1, "Nothing was sent."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
    EXPECT_TRUE(sim.Register().Log().isEmpty());
    // err holds the stderr of the last run, the refused confirmation, so the start word is shown
    // before the question is asked.
    EXPECT_TRUE(err.contains("Start word: ")) << err.toStdString();

    // A 1000-byte file is refused even with the right code and --yes.
    dir.WriteFile("short.bin", QByteArray(1000, 'x'));
    EXPECT_EQ(
        Run({"program", dir.Path("short.bin"), "--yes", "--access-code-file", dir.Path("code")}),
        2);
    EXPECT_TRUE(err.contains("Not a valid file!")) << err.toStdString();
    EXPECT_TRUE(sim.Register().Log().isEmpty());

    ASSERT_EQ(Run({"program", fw, "--yes", "--access-code-file", dir.Path("code")}), 0)
        << err.toStdString();
    EXPECT_TRUE(err.contains("Sent the program: 57 blocks from page 16")) << err.toStdString();
    const TSimFirmware f = sim.Register().Firmware();
    EXPECT_TRUE(f.SumMatches()) << f.Report().toStdString();
    EXPECT_EQ(f.Image, dir.ReadFile("fw.bin"));
    // Frames read as command/block with repeats dropped, in order: the opening, 15/0, the frames
    // Blocks(15, 16, 72) lists, and then 15/1.
    EXPECT_EQ(WithoutRepeats(Frames(sim.Register(), false)),
              (kOpening + QStringList{"15/0"} + Blocks(15, 16, 72) + QStringList{"15/1"}));
}

TEST_F(CliService, PasswdChangesTheCodeTheProgramCommandAsksFor) {
    const QString fw = Program();
    dir.WriteFile("new", "k0d-9\n");
    ASSERT_EQ(Run({"passwd", "access", "--access-code-file", dir.Path("code"), "--new-file",
                   dir.Path("new")}),
              0)
        << err.toStdString();
    EXPECT_TRUE(err.contains("The access code has been changed.")) << err.toStdString();
    // The new code must not appear as plain text in SYSTEM.CFG.
    EXPECT_FALSE(dir.Settings().contains("k0d-9"));

    // The old code is now refused with status 2 and no frame sent, while the new one programs.
    EXPECT_EQ(Run({"program", fw, "--yes", "--access-code-file", dir.Path("code")}), 2);
    EXPECT_TRUE(sim.Register().Log().isEmpty());
    EXPECT_EQ(Run({"program", fw, "--yes", "--access-code-file", dir.Path("new")}), 0)
        << err.toStdString();

    // The old code no longer changes it either; the service password is apart.
    EXPECT_EQ(Run({"passwd", "access", "--access-code-file", dir.Path("code"), "--new-file",
                   dir.Path("code")}),
              2);
    // The new code still holds after the refused passwd, and changing the access code left the
    // service password as it was.
    EXPECT_TRUE(CheckAccessCode(dir.State.SettingsPath(), "k0d-9"));
    EXPECT_TRUE(CheckServicePassword(dir.State.SettingsPath(), "73608214"));
}

TEST_F(CliService, TheServiceInformationGoesOnlyWithTheServicePassword) {
    // The access code, given as the service password, is refused.
    EXPECT_EQ(Run({"download", "--items", "serviceinfo", "--password-file", dir.Path("code")}), 2);
    EXPECT_TRUE(err.contains("the service password is not right; nothing was sent."))
        << err.toStdString();
    EXPECT_EQ(Run({"download", "--items", "serviceinfo"}), 2);
    EXPECT_TRUE(err.contains("there is no terminal")) << err.toStdString();
    EXPECT_TRUE(sim.Register().Log().isEmpty());

    ASSERT_EQ(Run({"download", "--items", "serviceinfo", "--password-file", dir.Path("password")}),
              0)
        << err.toStdString();
    // A run with the right password sends frame 1/0.
    EXPECT_TRUE(Frames(sim.Register()).contains("1/0"));
    // Items the window does not guard need no password.
    sim.Register().ClearLog();
    // ClearLog just before this run means the check sees only the vat run's frames.
    ASSERT_EQ(Run({"download", "--items", "vat"}), 0) << err.toStdString();
    EXPECT_TRUE(Frames(sim.Register()).contains("14/2"));
}
