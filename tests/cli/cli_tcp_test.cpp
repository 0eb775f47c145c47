// veltrano-cli with the register behind a serial device server: --port
// tcp://HOST:PORT and [Comm] COMn=tcp://HOST:PORT, against the simulator
// listening on TCP.
#include <gtest/gtest.h>

#include "clirun.h"
#include "settings/inifile.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"
#include "tempprogramdir.h"

TEST(CliTcp, DownloadAndUploadThroughADeviceServer) {
    TTempProgramDir dir;
    TSimFixture sim;
    sim.Register().SetBaseBaud(115200);  // the device server's line speed
    // Type code 12 is what makes test print Tessik Plus.
    sim.Register().SetTypeCode(12);
    ASSERT_TRUE(sim.Sim.ListenTcp("127.0.0.1", 0, &sim.Error)) << sim.Error.toStdString();
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    const QString address = sim.Sim.TcpAddress();
    QString out, err;

    ASSERT_EQ(RunCli(dir, {"--port", address, "test"}, out, err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Tessik Plus"));

    dir.WriteFile("shop.PLU",
                  "5901234123457\tMILK\t2.49\t1\t12.5\t0\t0\t0\t0\t\r\n"
                  "42\tBREAD\t1.20\t2\t0.000\t0\t0\t0\t0\t\r\n");
    dir.WriteFile("shop.DEP", "FOOD\t1\t0.00\t\r\n");
    ASSERT_EQ(RunCli(dir,
                     {"--port", address, "--trace", dir.Path("trace.txt"), "download", "--items",
                      "plu,department", dir.Path("shop.PLU")},
                     out, err),
              0)
        << err.toStdString();
    EXPECT_EQ(SimPLURecord(sim.Register(), 2).mid(7, 5), QByteArray("BREAD"));
    EXPECT_TRUE(dir.ReadFile("trace.txt").contains("open " + address.toUtf8()));

    // The same register as COM2 of the settings.
    TIniFile(dir.State.SettingsPath()).WriteString("Comm", "COM2", address);
    ASSERT_EQ(RunCli(dir,
                     {"--port", "COM2", "upload", "--items", "plu,department", "--range", "1-2",
                      dir.Path("back.PLU")},
                     out, err),
              0)
        << err.toStdString();
    // 12.5 comes back as 12.500, and back.DEP is written beside back.PLU because department was in
    // --items.
    EXPECT_TRUE(dir.ReadFile("back.PLU").startsWith("5901234123457\tMILK\t2.49\t1\t12.500\t0\t"));
    EXPECT_TRUE(dir.ReadFile("back.PLU").contains("\r\n42\tBREAD\t1.20\t2\t"));
    EXPECT_TRUE(dir.ReadFile("back.DEP").startsWith("FOOD\t1\t0.00\t\r\n"));
}

TEST(CliTcp, NothingListeningIsExplained) {
    TTempProgramDir dir;
    uint16_t freePort = 0;
    {
        // The simulator binds a free port and releases it when the block ends, so the connect to
        // that port is expected to be refused.
        TEcrSimulator gone;
        ASSERT_TRUE(gone.ListenTcp("127.0.0.1", 0));
        freePort = gone.TcpPort();
    }
    QString out, err;
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(freePort);
    EXPECT_EQ(RunCli(dir, {"--port", address, "test"}, out, err), 1);
    // Exit 1, with a message that names the address, the system's reason and ser2net.
    EXPECT_TRUE(err.contains("Error opening " + address + "!")) << err.toStdString();
    EXPECT_TRUE(err.contains("Connection refused")) << err.toStdString();
    EXPECT_TRUE(err.contains("ser2net")) << err.toStdString();
}
