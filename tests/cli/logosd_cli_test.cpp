// veltrano-cli's logo downloads and its sdimport command, run as a user runs
// them: a separate process, against the simulated register.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>

#include "framelog.h"
#include "logo/logo.h"
#include "settings/inifile.h"
#include "sim/simfixture.h"
#include "sim/simlogo.h"
#include "sim/simsdcard.h"
#include "sim/simtables.h"
#include "tempprogramdir.h"

namespace {

// Each test gets a fresh program folder and a freshly started simulated register, and `out` and
// `err` hold what the last `Run` printed.
struct LogoSdCli : ::testing::Test {
    TTempProgramDir dir;
    TSimFixture sim;
    QString out, err;

    // A register of model 1 (type code 11), known to SYSTEM.CFG.
    void SetUp() override {
        // The type code is set before `Start`, so the register answers with it from its first
        // frame.
        sim.Register().SetTypeCode(11);
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        // Service=1 is the settings model that the logo and sdimport tests below accept; cases
        // that need another model rewrite SYSTEM.CFG themselves.
        dir.WriteSettings("[Other]\r\nService=1\r\n");
    }

    // Unlike `RunCli`, this passes `--port` with the simulator's device and omits `--quiet`, so
    // the CLI's progress lines reach `err`; it returns -1 when the process did not finish within
    // 60 seconds or crashed.
    int Run(const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELTRANO_TIME_SCALE", "0.1");
        p.setProcessEnvironment(env);
        p.setProgram(QCoreApplication::applicationDirPath() + "/veltrano-cli");
        p.setArguments(QStringList{"--dir", dir.State.ProgramDir, "--port", sim.Device()} + args);
        p.start();
        const bool done = p.waitForFinished(60000);
        out = QString::fromLocal8Bit(p.readAllStandardOutput());
        err = QString::fromLocal8Bit(p.readAllStandardError());
        if (!done) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // A grey picture as PNG.
    QString GreyPicture(const QString &name, int w, int h) {
        // An even grey fill leaves nothing ambiguous in the picture, so any size gives a valid
        // logo.
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(100, 100, 100));
        const QString path = dir.Path(name);
        image.save(path, "PNG");
        return path;
    }
};

}  // namespace

// Both kinds go through the same command, and each run overwrites logo.hex before it is compared
// with the register's record of that kind.
TEST_F(LogoSdCli, HeadAndTailLogoGoToTheRegisterAsTheirKind) {
    const QString picture = GreyPicture("shop.png", 120, 40);
    for (const TLogoKind kind : {TLogoKind::Head, TLogoKind::Tail}) {
        const QString item = kind == TLogoKind::Head ? "headlogo" : "taillogo";
        ASSERT_EQ(Run({"download", "--items", item, "--logo", picture}), 0) << err.toStdString();
        const QByteArray staged = dir.ReadFile("logo.hex");
        // 16 bytes plus one bit per pixel: 120 x 40 / 8 = 600, so 616 bytes in all.
        ASSERT_EQ(staged.size(), 16 + 40 * 120 / 8);
        EXPECT_EQ(SimLogoRecord(sim.Register(), kind), staged);
        EXPECT_TRUE(err.contains("Sent: " + item)) << err.toStdString();
    }
}

TEST_F(LogoSdCli, LogoMistakesAreRefusedBeforeTheRegisterIsCalled) {
    const QString picture = GreyPicture("shop.png", 16, 8);
    // One byte over the 8192-byte limit that the CLI reports.
    dir.WriteFile("long.bmp", QByteArray(8193, 'B'));
    dir.WriteFile("text.png", "no picture");
    // A one-bit bitmap of 384 x 100 pixels with 10 bytes of its 4800.
    QImage mono(384, 100, QImage::Format_Mono);
    mono.fill(0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(mono.save(&buffer, "BMP"));
    // A 384-pixel row is 48 bytes, already a multiple of four, so the pixels take 48 x 100 = 4800
    // bytes. Subtracting that from the BMP's size leaves the headers and palette, and keeping 10
    // more bytes cuts the pixel data short.
    const qsizetype pixels = buffer.data().size() - 4800;
    dir.WriteFile("cut.bmp", buffer.data().left(pixels + 10));
    // A marker that proves no refused case rewrites the staged logo.
    dir.WriteFile("logo.hex", "the last logo");
    struct Case {
        QStringList args;
        QString says;
        // Cases use Service=1 unless they name other settings; the last case switches to
        // Service=0, which the CLI refuses for logos.
        const char *settings = "[Other]\r\nService=1\r\n";
    };
    const Case cases[] = {
        {{"download", "--items", "headlogo"}, "headlogo needs the picture: --logo FILE"},
        {{"download", "--items", "plu", "--logo", picture, "x.PLU"}, "--logo is only for"},
        {{"download", "--items", "headlogo,taillogo", "--logo", picture}, "two downloads"},
        {{"download", "--items", "taillogo", "--logo", dir.Path("none.bmp")}, "File is not exist!"},
        {{"download", "--items", "taillogo", "--logo", dir.Path("long.bmp")},
         "Not a valid file!\nA logo picture may have at most 8192 bytes; " + dir.Path("long.bmp") +
             " has 8193 bytes."},
        {{"download", "--items", "taillogo", "--logo", dir.Path("cut.bmp")},
         "The picture " + dir.Path("cut.bmp") +
             " is cut short: its header declares 384 x 100 pixels in 4800 bytes, but only 10 bytes "
             "of them are in the file."},
        {{"download", "--items", "taillogo", "--logo", dir.Path("text.png")},
         "The picture " + dir.Path("text.png") + " cannot be read"},
        {{"download", "--items", "headlogo", "--logo", picture},
         "headlogo: the Kalmiron Plus prints no logo",
         "[Other]\r\nService=0\r\n"},
    };
    for (const Case &c : cases) {
        dir.WriteSettings(c.settings);
        // Exit code 2 marks a mistake in the command or its input.
        EXPECT_EQ(Run(c.args), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_EQ(dir.ReadFile("logo.hex"), "the last logo") << c.args.join(' ').toStdString();
    }
    // Across all eight cases nothing was sent, so each check runs before the serial link is used.
    EXPECT_TRUE(Frames(sim.Register()).isEmpty());
}

TEST_F(LogoSdCli, SdImportSavesTheItemFilesAndTheParameters) {
    // The register's card: one PLU, one department, one package price.
    TSimRegister &r = sim.Register();
    QByteArray plu(80, '\0');
    // Byte 6 holds 0x77, which appears as "77" at the start of the exported line.
    plu[6] = 0x77;
    plu.replace(7, 4, "SOAP");
    plu[47] = char(150);  // 1.50
    // The records are stored on the simulator, and `WriteSimSDCard` then writes them as card files
    // into `card`.
    SetSimPLURecord(r, 3, plu);
    QByteArray dept(64, '\0');
    dept.replace(0, 5, "CLEAN");
    SetSimDeptRecord(r, 2, dept);
    const QString card = dir.Path("card");
    QString error;
    ASSERT_TRUE(WriteSimSDCard(r, card, &error)) << error.toStdString();

    // The second argument is the path of the item files without an extension; the PLU, DEP and RCY
    // files are written beside it.
    ASSERT_EQ(Run({"sdimport", card, dir.Path("shop")}), 0) << err.toStdString();
    EXPECT_TRUE(dir.ReadFile("shop.PLU").contains("\r\n77\tSOAP\t1.50\t1\t0.000\t0\t0\t0\t0\t\r\n"))
        << dir.ReadFile("shop.PLU").left(200).toStdString();
    EXPECT_TRUE(dir.ReadFile("shop.DEP").contains("\r\nCLEAN\t1\t0.00\t\r\n"));
    // The package-price file is expected to have 100 CRLF-ended lines.
    EXPECT_EQ(dir.ReadFile("shop.RCY").count("\r\n"), 100);
    const TIniFile ini(dir.Path("SYSTEM.CFG"));
    // The import records the card folder in the settings and adds a Default section.
    EXPECT_EQ(ini.ReadString("Other", "DirStr", QString()), card);
    EXPECT_TRUE(ini.SectionExists("Default"));
    // The register settings changed: the file as it was is kept beside it.
    EXPECT_EQ(dir.ReadFile("SYSTEM.CFG.bak"), "[Other]\r\nService=1\r\n");
    EXPECT_TRUE(err.contains("register settings changed; the previous settings file is kept as " +
                             dir.Path("SYSTEM.CFG.bak")))
        << err.toStdString();

    // Only the models that write SD cards, and only a folder.
    dir.WriteSettings("[Other]\r\nService=4\r\n");
    // With Service=4 the command is refused by model before the card is read.
    EXPECT_EQ(Run({"sdimport", card, dir.Path("other")}), 2);
    EXPECT_TRUE(err.contains("sdimport: the VODEN T writes no SD card")) << err.toStdString();
    dir.WriteSettings("[Other]\r\nService=3\r\n");
    // A missing card folder and a missing target path are both refused with exit code 2.
    EXPECT_EQ(Run({"sdimport", dir.Path("none"), dir.Path("other")}), 2);
    EXPECT_EQ(Run({"sdimport", card}), 2);
    EXPECT_FALSE(QFile::exists(dir.Path("other.PLU")));
    // sdimport reads only the card and never uses the serial link.
    EXPECT_TRUE(Frames(r).isEmpty());
}

// Hostile cards: sdimport refuses each, says why, exits 1, and leaves
// SYSTEM.CFG and the item files byte for byte as they were.
TEST_F(LogoSdCli, HostileCardsLeaveSettingsAndItemFilesByteIdentical) {
    // The settings carry a DirStr and a Default section, so any change made by the import would
    // show in the byte comparison.
    const QByteArray settings =
        "[Other]\r\nService=1\r\nDirStr=/old\r\n[Default]\r\nKeeper Firmname=SHOP\r\n";
    const QByteArray items[3] = {"old PLU\r\n", "old DEP\r\n", "old RCY\r\n"};
    const char *ext[3] = {"PLU", "DEP", "RCY"};
    QByteArray plu(80, '\0');
    plu[6] = 0x12;
    plu.replace(7, 4, "SOAP");
    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> files;
        QString says;
    };
    // 3072 bytes of 0xFF pass the size check but fail the range check; 80 + 40 = 120 bytes is not
    // a whole number of 80-byte PLU records; names that only resemble PLU.hex are not taken as
    // register files.
    const Case cases[] = {
        {"erased parameters",
         {{"PLU.hex", plu}, {"SYSTEMSET.hex", QByteArray(3072, char(0xFF))}},
         "SYSTEMSET.hex: BaudRate = 255 is out of range (0 to 4)"},
        {"short parameters",
         {{"PLU.hex", plu}, {"SYSTEMSET.hex", QByteArray(10, 'A')}},
         "SYSTEMSET.hex holds 10 bytes"},
        {"a PLU record cut", {{"PLU.hex", plu + plu.left(40)}}, "PLU.hex holds 120 bytes"},
        {"odd names", {{"PLU_old.hex", plu}, {"DEP_PLU_notes.hex", plu}}, "holds no register data"},
        {"an empty card", {}, "holds no register data"},
    };
    const QString card = dir.Path("card");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The card is rebuilt for each case, so no file from an earlier case is left behind.
        QDir(card).removeRecursively();
        QDir().mkpath(card);
        for (const auto &[name, bytes] : c.files) {
            QFile f(QDir(card).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Settings and item files are reset for each case, so one case's damage cannot hide
        // another's.
        dir.WriteSettings(settings);
        for (int i = 0; i < 3; ++i) dir.WriteFile(QString("shop.") + ext[i], items[i]);
        // A rejected card exits with 1, unlike the usage mistakes above, which exit with 2; here
        // the target is given with its .PLU extension.
        EXPECT_EQ(Run({"sdimport", card, dir.Path("shop.PLU")}), 1);
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_EQ(dir.Settings(), settings);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(dir.ReadFile(QString("shop.") + ext[i]), items[i]);
        // No backup appears because SYSTEM.CFG was never replaced.
        EXPECT_FALSE(QFile::exists(dir.Path("SYSTEM.CFG.bak")));
    }
}

// A SYSTEM.CFG far larger than any settings file: every command stops at
// once with the reason, and the file stays as it is.
TEST_F(LogoSdCli, ASettingsFileBeyondTheLimitStopsEveryCommand) {
    QByteArray big = "[Other]\r\nService=1\r\n";
    // The 20-byte header plus 2 MiB of newlines gives 2097172 bytes, over the 1048576-byte limit
    // in the message.
    big += QByteArray(2 * 1024 * 1024, '\n');
    dir.WriteSettings(big);
    // Even `test`, a command that would otherwise only talk to the register, stops with exit code
    // 2 before any frame is sent.
    EXPECT_EQ(Run({"test"}), 2);
    EXPECT_TRUE(err.contains(dir.Path("SYSTEM.CFG") + " holds 2097172 bytes, more than the "
                                                      "1048576 bytes a settings file"))
        << err.toStdString();
    EXPECT_EQ(dir.Settings(), big);
    EXPECT_TRUE(Frames(sim.Register()).isEmpty());
}
