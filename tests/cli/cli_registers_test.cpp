// veltrano-cli with the register list of SYSTEM.CFG: --register NAME, a
// register behind a device server fixed at one speed, the transfer log and
// restore --last, against simulated registers served by one thread.
#include <gtest/gtest.h>

#include <QFile>

#include "clirun.h"
#include "filesizelimit.h"
#include "session/transferlog.h"
#include "settings/inifile.h"
#include "sim/ecrsim.h"
#include "sim/simtables.h"
#include "tempprogramdir.h"

namespace {

// Three registers: Till1 and Till2 behind device servers at 115200, Slow
// behind one whose line is fixed at 9600.
struct Shop : ::testing::Test {
    TTempProgramDir dir;
    TEcrSimGroup sims{3};
    QString out, err;

    void SetUp() override {
        sims[2].Line.TcpBaud = 9600;
        sims[2].Register().SetBaseBaud(9600);
        QString error;
        ASSERT_TRUE(sims.ListenTcp("127.0.0.1", 0, &error)) << error.toStdString();
        ASSERT_TRUE(sims.Start(&error)) << error.toStdString();
        dir.WriteSettings(QString("[Comm]\r\nPort=1\r\n[Registers]\r\nTill1=%1\r\nTill2=%2\r\n"
                                  "Slow=%3\r\n[RegisterGroups]\r\nFront=Till1,Till2\r\n")
                              .arg(sims[0].TcpAddress(), sims[1].TcpAddress(), sims[2].TcpAddress())
                              .toLatin1());
        dir.WriteFile("shop.PLU",
                      "5901234123457\tMILK\t2.49\t1\t12.5\t0\t0\t0\t0\t\r\n"
                      "42\tBREAD\t1.20\t2\t0.000\t0\t0\t0\t0\t\r\n");
    }
    int Cli(const QStringList &args) { return RunCli(dir, args, out, err); }
    TTransferLog Log() const { return ReadTransferLog(TransferLogPath(dir.State.ProgramDir)); }
};

}  // namespace

TEST_F(Shop, RegisterNamesTheRegisterAndIsCheckedFirst) {
    ASSERT_EQ(Cli({"download", "--items", "plu", "--register", "till2", dir.Path("shop.PLU")}), 0)
        << err.toStdString();
    EXPECT_EQ(SimPLURecord(sims[1].Register(), 2).mid(7, 5), QByteArray("BREAD"));
    EXPECT_NE(SimPLURecord(sims[0].Register(), 2).mid(7, 5), QByteArray("BREAD"));

    const struct {
        QStringList args;
        const char *says;
    } refused[] = {
        {{"test", "--register", "Back"},
         "no register or group Back in SYSTEM.CFG (registers: Till1, Till2, Slow; groups: Front)"},
        {{"test", "--register", "Front"}, "Front is a group (2 registers)"},
        {{"test", "--register", "Till1", "--port", "COM1"}, "--port and --register both"},
        {{"export", "--register", "Till1", "a.PLU", "a.csv"}, "export does not talk to"},
        {{"restore", "--last", "Till1", "--register", "Till1"}, "--last NAME names the register"},
        {{"restore"}, "restore needs the backup's folder (or --last NAME)"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(Cli(c.args), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
    // A list with a fault names it and nothing runs.
    TIniFile(dir.State.SettingsPath()).WriteString("RegisterSpeeds", "Till1", "12345");
    EXPECT_EQ(Cli({"test", "--register", "Till2"}), 2);
    EXPECT_TRUE(
        err.contains("[RegisterSpeeds] Till1: the session speed is 9600, 19200, 38400, "
                     "57600 or 115200"))
        << err.toStdString();
}

// A device server fixed at 9600: the handshake gets through, the switch to
// 115200 does not, and the message names the setting; with the setting the
// session runs at 9600. The same for the single port of [Comm].
TEST_F(Shop, AFailedSpeedSwitchNamesTheSettingToChange) {
    EXPECT_EQ(Cli({"test", "--register", "Slow"}), 1);
    EXPECT_TRUE(
        err.contains("The register answered the handshake at 9600 baud, then nothing at "
                     "the session speed of 115200 baud"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("Set [RegisterSpeeds] Slow=9600 in SYSTEM.CFG.")) << err.toStdString();
    EXPECT_FALSE(err.contains("No register answered")) << err.toStdString();

    // The register now listens at 115200 behind its 9600 line, as a real one
    // does until it gives the session up: start it afresh.
    sims.Close();
    TEcrSimulator slow;
    slow.Line.TcpBaud = 9600;
    slow.Register().SetBaseBaud(9600);
    ASSERT_TRUE(slow.ListenTcp("127.0.0.1", 0));
    ASSERT_TRUE(slow.Start());
    TIniFile ini(dir.State.SettingsPath());
    ini.WriteString("Registers", "Slow", slow.TcpAddress());
    ini.WriteString("RegisterSpeeds", "Slow", "9600");
    ASSERT_EQ(Cli({"test", "--register", "Slow"}), 0) << err.toStdString();
    EXPECT_EQ(slow.Register().ListenBaud(), 9600);

    ini.WriteString("Comm", "COM1", slow.TcpAddress());
    ASSERT_EQ(Cli({"test", "--port", "COM1"}), 1);  // [Comm] asks for 115200
    EXPECT_TRUE(err.contains("Set [Comm] SessionSpeed=9600 in SYSTEM.CFG.")) << err.toStdString();
    ini.WriteString("Comm", "SessionSpeed", "4800");
    EXPECT_EQ(Cli({"test", "--port", "COM1"}), 1);
    EXPECT_TRUE(err.contains("[Comm] SessionSpeed in SYSTEM.CFG: the session speed is 9600"))
        << err.toStdString();
}

// Each writing run leaves one line; a failed one too; the log command lists
// them, skipping a damaged line; restore --last sends the newest backup of
// that register.
TEST_F(Shop, TheTransferLogKeepsEveryWritingRunAndRestoreLastFindsTheBackup) {
    const QByteArray before = SimPLURecord(sims[0].Register(), 1);
    ASSERT_EQ(Cli({"download", "--items", "plu", "--register", "Till1", "--backup", "--verify",
                   dir.Path("shop.PLU")}),
              0)
        << err.toStdString();
    ASSERT_EQ(Cli({"upload", "--items", "plu", "--range", "1-2", "--register", "Till1",
                   dir.Path("back.PLU")}),
              0);  // reads only: no line
    sims[1].Register().SetSilent(true);
    EXPECT_EQ(Cli({"download", "--items", "plu", "--register", "Till2", dir.Path("shop.PLU")}), 1);
    {
        QFile f(TransferLogPath(dir.State.ProgramDir));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("{\"time\":\"2026-01-0\n");  // cut short
    }
    // restore --last brings back what the backup read before the download.
    ASSERT_NE(SimPLURecord(sims[0].Register(), 1), before);
    ASSERT_EQ(Cli({"restore", "--last", "Till1"}), 0) << err.toStdString();
    EXPECT_EQ(SimPLURecord(sims[0].Register(), 1), before);

    const TTransferLog log = Log();
    EXPECT_EQ(log.Damaged, 1);
    ASSERT_EQ(log.Entries.size(), 3);
    const TTransferLogEntry &first = log.Entries[0];
    EXPECT_EQ(first.Command, "download");
    EXPECT_EQ(first.Register, "Till1");
    EXPECT_EQ(first.Address, sims[0].TcpAddress());
    EXPECT_EQ(first.Items, QStringList{"plu"});
    EXPECT_EQ(first.PLUs, "1-2");
    EXPECT_EQ(first.Result, "ok");
    EXPECT_EQ(first.Verification, "2 records compared, 0 sent again, 0 differ");
    EXPECT_FALSE(first.Backup.isEmpty());
    EXPECT_FALSE(first.User.isEmpty());
    EXPECT_EQ(log.Entries[1].Register, "Till2");
    EXPECT_EQ(log.Entries[1].Result, "failed");
    EXPECT_EQ(log.Entries[2].Command, "restore");
    EXPECT_EQ(log.Entries[2].Backup, first.Backup);

    ASSERT_EQ(Cli({"log", "--register", "till2"}), 0);
    EXPECT_EQ(out.count('\n'), 2) << out.toStdString();  // the heading and Till2's line
    EXPECT_TRUE(out.contains("failed")) << out.toStdString();
    EXPECT_TRUE(err.contains("1 line(s)")) << err.toStdString();
    ASSERT_EQ(Cli({"log", "--since", "2999-01-01"}), 0);
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    EXPECT_EQ(Cli({"log", "--since", "yesterday"}), 2);
    EXPECT_EQ(Cli({"restore", "--last", "Till2"}), 2);
    EXPECT_TRUE(err.contains("no backup of Till2")) << err.toStdString();
}

// A full disk: the line is not claimed. The append says why; the run warns
// and keeps its status.
TEST(TransferLog, AFullDiskIsReportedAndNeverClaimed) {
    TTempProgramDir dir;
    const QString path = TransferLogPath(dir.State.ProgramDir);
    TTransferLogEntry e;
    e.Time = QDateTime::currentDateTime();
    e.Command = "download";
    e.Result = "ok";
    e.Detail = QString(400, 'x');
    ASSERT_TRUE(AppendTransferLog(path, e));
    const qint64 size = QFileInfo(path).size();
    {
        TFileSizeLimit full(rlim_t(size + 100));  // room for part of a line
        QString why;
        EXPECT_FALSE(AppendTransferLog(path, e, &why));
        EXPECT_FALSE(why.isEmpty());
    }
    const TTransferLog log = ReadTransferLog(path);
    EXPECT_EQ(log.Entries.size(), 1);
    EXPECT_EQ(log.Entries[0].Detail, e.Detail);
    EXPECT_EQ(log.Damaged, 1);  // the part that went in
}
