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

struct LogoSdCli : ::testing::Test {
    TTempProgramDir dir;
    TSimFixture sim;
    QString out, err;

    // A register of model 1 (type code 11), known to SYSTEM.CFG.
    void SetUp() override {
        sim.Register().SetTypeCode(11);
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        dir.WriteSettings("[Other]\r\nService=1\r\n");
    }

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
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(100, 100, 100));
        const QString path = dir.Path(name);
        image.save(path, "PNG");
        return path;
    }
};

}  // namespace

TEST_F(LogoSdCli, HeadAndTailLogoGoToTheRegisterAsTheirKind) {
    const QString picture = GreyPicture("shop.png", 120, 40);
    for (const TLogoKind kind : {TLogoKind::Head, TLogoKind::Tail}) {
        const QString item = kind == TLogoKind::Head ? "headlogo" : "taillogo";
        ASSERT_EQ(Run({"download", "--items", item, "--logo", picture}), 0) << err.toStdString();
        const QByteArray staged = dir.ReadFile("logo.hex");
        ASSERT_EQ(staged.size(), 16 + 40 * 120 / 8);
        EXPECT_EQ(SimLogoRecord(sim.Register(), kind), staged);
        EXPECT_TRUE(err.contains("Sent: " + item)) << err.toStdString();
    }
}

TEST_F(LogoSdCli, LogoMistakesAreRefusedBeforeTheRegisterIsCalled) {
    const QString picture = GreyPicture("shop.png", 16, 8);
    dir.WriteFile("long.bmp", QByteArray(8193, 'B'));
    dir.WriteFile("text.png", "no picture");
    dir.WriteFile("logo.hex", "the last logo");
    struct Case {
        QStringList args;
        QString says;
        const char *settings = "[Other]\r\nService=1\r\n";
    };
    const Case cases[] = {
        {{"download", "--items", "headlogo"}, "headlogo needs the picture: --logo FILE"},
        {{"download", "--items", "plu", "--logo", picture, "x.PLU"}, "--logo is only for"},
        {{"download", "--items", "headlogo,taillogo", "--logo", picture}, "two downloads"},
        {{"download", "--items", "taillogo", "--logo", dir.Path("none.bmp")}, "File is not exist!"},
        {{"download", "--items", "taillogo", "--logo", dir.Path("long.bmp")}, "Not a valid file!"},
        {{"download", "--items", "taillogo", "--logo", dir.Path("text.png")},
         "The picture " + dir.Path("text.png") + " cannot be read"},
        {{"download", "--items", "headlogo", "--logo", picture},
         "headlogo: the Kalmiron Plus prints no logo",
         "[Other]\r\nService=0\r\n"},
    };
    for (const Case &c : cases) {
        dir.WriteSettings(c.settings);
        EXPECT_EQ(Run(c.args), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_EQ(dir.ReadFile("logo.hex"), "the last logo") << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(Frames(sim.Register()).isEmpty());
}

TEST_F(LogoSdCli, SdImportSavesTheItemFilesAndTheParameters) {
    // The register's card: one PLU, one department, one package price.
    TSimRegister &r = sim.Register();
    QByteArray plu(80, '\0');
    plu[6] = 0x77;
    plu.replace(7, 4, "SOAP");
    plu[47] = char(150);  // 1.50
    SetSimPLURecord(r, 3, plu);
    QByteArray dept(64, '\0');
    dept.replace(0, 5, "CLEAN");
    SetSimDeptRecord(r, 2, dept);
    const QString card = dir.Path("card");
    QString error;
    ASSERT_TRUE(WriteSimSDCard(r, card, &error)) << error.toStdString();

    ASSERT_EQ(Run({"sdimport", card, dir.Path("shop")}), 0) << err.toStdString();
    EXPECT_TRUE(dir.ReadFile("shop.PLU").contains("\r\n77\tSOAP\t1.50\t1\t0.000\t0\t0\t0\t0\t\r\n"))
        << dir.ReadFile("shop.PLU").left(200).toStdString();
    EXPECT_TRUE(dir.ReadFile("shop.DEP").contains("\r\nCLEAN\t1\t0.00\t\r\n"));
    EXPECT_EQ(dir.ReadFile("shop.RCY").count("\r\n"), 100);
    const TIniFile ini(dir.Path("SYSTEM.CFG"));
    EXPECT_EQ(ini.ReadString("Other", "DirStr", QString()), card);
    EXPECT_TRUE(ini.SectionExists("Default"));

    // Only the models that write SD cards, and only a folder.
    dir.WriteSettings("[Other]\r\nService=4\r\n");
    EXPECT_EQ(Run({"sdimport", card, dir.Path("other")}), 2);
    EXPECT_TRUE(err.contains("sdimport: the VODEN T writes no SD card")) << err.toStdString();
    dir.WriteSettings("[Other]\r\nService=3\r\n");
    EXPECT_EQ(Run({"sdimport", dir.Path("none"), dir.Path("other")}), 2);
    EXPECT_EQ(Run({"sdimport", card}), 2);
    EXPECT_FALSE(QFile::exists(dir.Path("other.PLU")));
    EXPECT_TRUE(Frames(r).isEmpty());
}
