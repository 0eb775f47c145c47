// The computer's serial devices as the operator sees them, and what port
// detection tries.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/portdetect.h"
#include "link/serialdevices.h"
#include "settings/inifile.h"
#include "tempprogramdir.h"

namespace {

// A /dev of its own: empty files stand for the ttys, by-id links point at them
// the way udev makes them (relative, ../../ttyUSB0).
struct FakeDev {
    QTemporaryDir Dir;
    QString Root = Dir.path();
    QString Path(const QString &name) const { return Root + "/" + name; }
    void Tty(const QString &name) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void ById(const QString &name, const QString &target) const {
        ASSERT_TRUE(QDir().mkpath(Path("serial/by-id")));
        ASSERT_TRUE(QFile::link(target, Path("serial/by-id/" + name)));
    }
};

QStringList Paths(const QList<TSerialDevice> &devices) {
    QStringList out;
    for (const TSerialDevice &d : devices) out << d.Path;
    return out;
}

}  // namespace

TEST(SerialDevices, ByIdLinksFirstThenTheTtysNoLinkNamesThenRealBuiltInPorts) {
    FakeDev dev;
    for (const char *tty : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0",
                            "ttyS1", "ttyS2", "ttyS10", "ttyUSBx", "ttyAMA0", "tty0"})
        dev.Tty(tty);
    const QString ftdi = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const QString acm = "usb-Arduino_Uno_8573-if00";
    dev.ById(ftdi, "../../ttyUSB1");
    dev.ById(acm, "../../ttyACM0");
    dev.ById("usb-gone-if00-port0", "../../ttyUSB7");  // adapter pulled: dangling link
    const QList<TSystemPort> system{
        {dev.Path("ttyUSB1"), "FT232R USB UART", "FTDI", "A50285BI"},
        {dev.Path("ttyACM0"), "Arduino Uno", "Arduino (www.arduino.cc)", "8573"},
        {dev.Path("ttyUSB0"), "CP2102 USB to UART Bridge Controller", "Silicon Labs", ""},
        {dev.Path("ttyS10"), "", "", ""},
        {dev.Path("ttyS1"), "", "", ""},
        {dev.Path("ttyAMA0"), "", "", ""},
    };
    const QList<TSerialDevice> found = ListSerialDevices(dev.Root, system);
    EXPECT_EQ(Paths(found),
              (QStringList{dev.Path("serial/by-id/" + acm), dev.Path("serial/by-id/" + ftdi),
                           dev.Path("ttyUSB0"), dev.Path("ttyUSB2"), dev.Path("ttyUSB10"),
                           dev.Path("ttyS1"), dev.Path("ttyS10"), dev.Path("ttyAMA0")}));
    ASSERT_EQ(found.size(), 8);
    // A link is resolved to its tty and described by the system.
    EXPECT_EQ(found[1].Tty, dev.Path("ttyUSB1"));
    EXPECT_EQ(found[1].Description, "FT232R USB UART, FTDI, S/N A50285BI");
    EXPECT_EQ(DeviceDisplayText(found[1]), dev.Path("serial/by-id/" + ftdi) +
                                               "  (FT232R USB UART, FTDI, S/N A50285BI, " +
                                               dev.Path("ttyUSB1") + ")");
    EXPECT_EQ(found[0].Description, "Arduino Uno, Arduino (www.arduino.cc), S/N 8573");
    EXPECT_EQ(found[2].Tty, found[2].Path);
    EXPECT_EQ(found[2].Description, "CP2102 USB to UART Bridge Controller, Silicon Labs");
    EXPECT_EQ(DeviceDisplayText(found[3]), dev.Path("ttyUSB2"));

    // Nothing there, nothing listed.
    QTemporaryDir empty;
    EXPECT_TRUE(ListSerialDevices(empty.path(), {}).isEmpty());
}

TEST(PortDetection, ComNumbersByTheOldRulesThenEveryDeviceNoTriedComNumberStandsFor) {
    FakeDev dev;
    dev.Tty("ttyUSB0");
    dev.Tty("ttyUSB1");
    dev.Tty("ttyS0");
    dev.ById("usb-FTDI-A1-if00-port0", "../../ttyUSB0");
    TTempProgramDir dir;
    // COM3 stands for ttyUSB0 (through a link of its own); COM12 is beyond the map.
    ASSERT_TRUE(QFile::link(dev.Path("ttyUSB0"), dir.Path("ecr")));
    dir.WriteSettings("[Comm]\r\nCOM3=" + dir.Path("ecr").toUtf8() +
                      "\r\nCOM1=" + dev.Path("ttyS0").toUtf8() + "\r\n");
    const QList<TSerialDevice> devices{
        {dev.Path("serial/by-id/usb-FTDI-A1-if00-port0"), dev.Path("ttyUSB0"), ""},
        {dev.Path("ttyUSB1"), dev.Path("ttyUSB1"), ""},
        {dev.Path("ttyS0"), dev.Path("ttyS0"), ""},
    };
    const QString cfg = dir.State.SettingsPath();

    struct Case {
        QStringList comNames;
        QList<int> tried;
        QStringList others;
    };
    const QString byId = devices[0].Path, usb1 = devices[1].Path, s0 = devices[2].Path;
    const Case cases[] = {
        // COM1 (ttyS0) and COM3 (ttyUSB0) are tried as COM numbers: only ttyUSB1 is left.
        {{"COM1", "COM3"}, {1, 3}, {usb1}},
        // Below the first number nothing is tried: COM1's ttyS0 comes among the others.
        {{"COM3", "COM4"}, {3, 4}, {usb1, s0}},
        // "COM1" occurs in ",COM12", but 1 < 12.
        {{"COM12"}, {}, {byId, usb1, s0}},
        {{}, {}, {byId, usb1, s0}},
    };
    for (const Case &c : cases) {
        const TDetectPlan plan = PlanDetection(c.comNames, cfg, devices);
        QList<int> tried;
        for (int n = 1; n <= DetectComCount; ++n)
            if (plan.TryCom[size_t(n)]) tried << n;
        EXPECT_EQ(tried, c.tried) << c.comNames.join(',').toStdString();
        EXPECT_EQ(Paths(plan.Others), c.others) << c.comNames.join(',').toStdString();
    }
}

TEST(PortDetection, AFoundDeviceIsKeptUnderItsOwnOrTheFirstFreeComNumber) {
    FakeDev dev;
    dev.Tty("ttyUSB0");
    dev.ById("usb-FTDI-A1-if00-port0", "../../ttyUSB0");
    const QString byId = dev.Path("serial/by-id/usb-FTDI-A1-if00-port0");
    TTempProgramDir dir;
    const QString cfg = dir.State.SettingsPath();
    dir.WriteSettings(
        "[Comm]\r\nPort=1\r\nCOM1=/dev/ttyUSB5\r\nCOM4=" + dev.Path("ttyUSB0").toUtf8() + "\r\n");
    struct Case {
        QString device;
        QStringList comNames;
        int portNo;
        int n;
    };
    const Case cases[] = {
        // COM4 names the same tty already.
        {byId, {}, 1, 4},
        // COM1 has a key, COM2 a built-in port the system lists: COM3 is free.
        {dev.Path("ttyUSB9"), {"COM2"}, 1, 3},
        {dev.Path("ttyUSB9"), {}, 1, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComNumberForDevice(c.device, cfg, c.comNames, c.portNo), c.n)
            << c.device.toStdString();
    // All ten in use: the current port, or COM1 when that is "None".
    QStringList all;
    for (int n = 1; n <= 10; ++n) all << QStringLiteral("COM%1").arg(n);
    EXPECT_EQ(ComNumberForDevice(dev.Path("ttyUSB9"), cfg, all, 7), 7);
    EXPECT_EQ(ComNumberForDevice(dev.Path("ttyUSB9"), cfg, all, 0), 1);

    // Stored in one write: the port, and the device under its number.
    ASSERT_TRUE(StoreDetectedPort(cfg, 2, byId));
    EXPECT_EQ(dir.Settings(),
              "[Comm]\r\nPort=2\r\nCOM1=/dev/ttyUSB5\r\nCOM4=" + dev.Path("ttyUSB0").toUtf8() +
                  "\r\nCOM2=" + byId.toUtf8() + "\r\n");
    // A number that stands for the device already gets only the port.
    const QByteArray before = dir.Settings();
    ASSERT_TRUE(StoreDetectedPort(cfg, 4, dev.Path("ttyUSB0")));
    EXPECT_EQ(dir.Settings(), QByteArray(before).replace("Port=2", "Port=4"));
    // A settings file that cannot be written says so.
    QString why;
    EXPECT_FALSE(StoreDetectedPort(dir.Path("no/such/folder/SYSTEM.CFG"), 2, byId, &why));
    EXPECT_FALSE(why.isEmpty());
}
