// The communication settings dialog and port detection.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "link/commdlg.h"
#include "link/detectportdlg.h"
#include "link/linkengine.h"
#include "link/portopener.h"
#include "recordingoperator.h"
#include "settings/inifile.h"
#include "sim/simfixture.h"
#include "tempprogramdir.h"

namespace {

// The simulator reads on its own thread and may be behind the dialog's link
// on a loaded machine: waits until `r` has taken in `n` frames (or 10 s).
int HeardAtLeast(const TSimRegister &r, int n) {
    // Polls every 5 ms with a 10 s ceiling, so a slow simulator thread is given time while a
    // register that never hears enough frames still ends the wait.
    QElapsedTimer clock;
    clock.start();
    while (r.FramesHeard() < n && clock.elapsed() < 10000) QTest::qWait(5);
    // Returns the log size, not FramesHeard, so the caller's expected count is checked against
    // logged frames; after a timeout the assertion shows how many arrived.
    return int(r.Log().size());
}

// Runs `act` on the shown dialog, then presses `button`.
void WhileShown(QDialog &dlg, std::function<void()> act, QPushButton *button) {
    // A zero-delay shot with the dialog as context fires only once an event loop runs, which is
    // Execute's modal loop, so the checks see the dialog shown; `act` is copied because WhileShown
    // returns before the shot fires.
    QTimer::singleShot(0, &dlg, [&dlg, act, button] {
        EXPECT_TRUE(dlg.isVisible());
        act();
        // The click ends the modal loop, so Execute returns with that button's result.
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

// Field i holds the result for COM i+1: for example, COM4 lands at index 3.
QStringList Fields(const TDetectPortDlg &d) {
    QStringList out;
    for (QLineEdit *e : d.Edits) out << e->text();
    return out;
}

// The two texts a detection field ends with; an untried field stays empty.
const QString No = "No marvo found.";
const QString Found = "Marvo found!";

}  // namespace

// With an empty settings file the dialog falls back to COM1 at index 0 of the speeds, and COM1
// starts on /dev/ttyS0.
TEST(CommDlg, WithoutSettingsOpensOnCom1And9600) {
    TTempProgramDir dir;
    TCommDlg dlg(dir.State);
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // Each entry gives the shown path, the device it resolves to, and a description that may be
    // empty.
    dlg.SetDevices({{byId, "/dev/ttyUSB0", "FT232R USB UART, S/N A50285BI"},
                    {"/dev/ttyACM0", "/dev/ttyACM0", ""}});
    WhileShown(
        dlg,
        [&] {
            EXPECT_EQ(dlg.PortCB->currentText(), "COM1");
            EXPECT_EQ(dlg.BaudButtons->checkedId(), 0);
            EXPECT_EQ(dlg.BaudButtons->checkedButton()->text(), "9600");
            // The built-in device stays in the edit text while the list holds only the two given
            // entries.
            EXPECT_EQ(dlg.DeviceCB->currentText(), "/dev/ttyS0");
            EXPECT_EQ(dlg.DeviceCB->count(), 2);
            // The list names the adapter; choosing it puts only its path into the field.
            EXPECT_EQ(dlg.DeviceCB->itemData(0, Qt::DisplayRole).toString(),
                      byId + "  (FT232R USB UART, S/N A50285BI, /dev/ttyUSB0)");
            EXPECT_EQ(dlg.DeviceCB->itemData(1, Qt::DisplayRole).toString(), "/dev/ttyACM0");
            dlg.DeviceCB->setCurrentIndex(0);
            EXPECT_EQ(dlg.DeviceCB->currentText(), byId);
            EXPECT_EQ(dlg.DeviceInfo->text(), "FT232R USB UART, S/N A50285BI, /dev/ttyUSB0");
            // Parity and stop bits are shown but never editable.
            EXPECT_FALSE(dlg.ParityRG->isEnabled());
            EXPECT_FALSE(dlg.StopBitsRG->isEnabled());
            EXPECT_EQ(dlg.windowTitle(), "Communication setting");
        },
        dlg.OKBtn);
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dir.State.PortNo, 1);
    EXPECT_EQ(dir.State.BaudIndex, 0);
    // Only the [Comm] section is written, and COM1 records the path chosen in the list, not the
    // device it resolves to.
    EXPECT_EQ(dir.Settings(), "[Comm]\r\nPort=1\r\nBaudRate=0\r\nCOM1=" + byId.toUtf8() + "\r\n");
}

// Settings are edited in place: the comment line and the [Other] section survive the save.
TEST(CommDlg, OkStoresPortSpeedAndTheDeviceOfEachComNumber) {
    TTempProgramDir dir;
    const QByteArray before =
        "; shop PC\r\n[Comm]\r\nPort=2\r\nBaudRate=1\r\nCOM5=/dev/ttyUSB1\r\n"
        "[Other]\r\nService=3\r\n";
    dir.WriteSettings(before);
    TCommDlg dlg(dir.State);
    WhileShown(
        dlg,
        [&] {
            // Port=2 selects index 2, so the list index equals the COM number and index 0 means no
            // port.
            EXPECT_EQ(dlg.PortCB->currentIndex(), 2);
            EXPECT_EQ(dlg.BaudButtons->checkedId(), 1);
            // Typing a device while COM3 is selected ties it to COM3 alone.
            dlg.PortCB->setCurrentIndex(3);
            dlg.DeviceCB->setEditText("/dev/ttyUSB0");
            // Switching to COM5 shows the device read from the file for COM5.
            dlg.PortCB->setCurrentIndex(5);
            EXPECT_EQ(dlg.DeviceCB->currentText(), "/dev/ttyUSB1");
            // An empty device removes COM5's entry, as the expected file below has no COM5 line.
            dlg.DeviceCB->setEditText("");  // back to the built-in port
            // Coming back to COM3 shows the unsaved text typed for it earlier.
            dlg.PortCB->setCurrentIndex(3);
            EXPECT_EQ(dlg.DeviceCB->currentText(), "/dev/ttyUSB0");
            // Speed button id 4 is stored as BaudRate=4.
            dlg.BaudButtons->button(4)->click();
        },
        dlg.OKBtn);
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dir.State.PortNo, 3);
    EXPECT_EQ(dir.State.BaudIndex, 4);
    // COM3's line is added after BaudRate and COM5's is gone; everything else keeps its order.
    EXPECT_EQ(dir.Settings(),
              "; shop PC\r\n[Comm]\r\nPort=3\r\nBaudRate=4\r\nCOM3=/dev/ttyUSB0\r\n"
              "[Other]\r\nService=3\r\n");
}

TEST(CommDlg, NoneStoresPortZeroAndCancelChangesNothing) {
    TTempProgramDir dir;
    dir.WriteSettings("[Comm]\r\nPort=4\r\nBaudRate=2\r\n");
    {
        TCommDlg dlg(dir.State);
        WhileShown(
            dlg,
            [&] {
                dlg.PortCB->setCurrentIndex(7);
                dlg.DeviceCB->setEditText("/tmp/elsewhere");
                dlg.BaudButtons->button(0)->click();
            },
            dlg.CancelBtn);
        // Cancel returns false and throws away port, device and speed changes alike.
        EXPECT_FALSE(dlg.Execute());
        EXPECT_EQ(dir.State.PortNo, 4);
        EXPECT_EQ(dir.State.BaudIndex, 2);
        EXPECT_EQ(dir.Settings(), "[Comm]\r\nPort=4\r\nBaudRate=2\r\n");
    }
    TCommDlg dlg(dir.State);
    WhileShown(
        dlg,
        [&] {
            dlg.PortCB->setCurrentIndex(0);
            // With no port chosen there is no device to name, so the field is disabled.
            EXPECT_FALSE(dlg.DeviceCB->isEnabled());
        },
        dlg.OKBtn);
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dir.State.PortNo, 0);
    // The speed stays at 2 because only the port was changed.
    EXPECT_EQ(dir.Settings(), "[Comm]\r\nPort=0\r\nBaudRate=2\r\n");
}

TEST(DetectPort, FindsTheRegisterOnTheSecondOfTwoPortsAndKeepsIt) {
    TTempProgramDir dir;
    TSimFixture silent, answering;
    silent.Register().SetSilent(true);
    // Writes a COM3 entry into the settings file naming the silent simulator's device.
    ASSERT_TRUE(silent.MapAsCom(dir.State.SettingsPath(), 3));
    ASSERT_TRUE(answering.MapAsCom(dir.State.SettingsPath(), 4));
    const QByteArray before = dir.Settings();

    TRecordingOperator op;
    op.Answers.enqueue(TAnswer::Yes);
    // The constructor without a port list enumerates ports itself.
    TDetectPortDlg dlg(dir.State, &op);  // enumerates: COM3 and COM4 are mapped to existing devices
    EXPECT_TRUE(dlg.PortList.endsWith(",COM3,COM4")) << dlg.PortList.toStdString();
    // A short handshake reply wait keeps the silent port's full speed search brief.
    dlg.ProbeLink->Timing.HandshakeReply = 20;
    EXPECT_EQ(dlg.ProbeLink->RetryInterval, 2000);
    EXPECT_EQ(dlg.ProbeLink->RetryCount, 10);
    EXPECT_EQ(dlg.ProbeLink->BaudRate, Baud115200);

    // Only ports 3 and 4: fields 1 and 2 are not tried, 5..10 stay empty.
    TDetectPortDlg only34(dir.State, &op, {"COM3", "COM4"});
    only34.ProbeLink->Timing.HandshakeReply = 20;
    // Detection runs to its end inside this call, including the operator's question.
    only34.DetectBtnClick();
    // COM3's silent register gives No, COM4 gives Found, and COM5 and above stay empty because
    // detection stopped at the find.
    EXPECT_EQ(Fields(only34), (QStringList{No, No, No, Found, "", "", "", "", "", ""}));
    // The system's question, with the port and its device under it.
    EXPECT_EQ(op.Boxes, QStringList{"question: Port found! Do you want to apply it?\n\nCOM4: " +
                                    answering.Device()});
    EXPECT_EQ(dir.State.PortNo, 4);
    // Only a Port line is appended; the COM mappings already written stay as they were.
    EXPECT_EQ(dir.Settings(), before + "Port=4\r\n");
    EXPECT_TRUE(only34.DetectBtn->isEnabled());
    EXPECT_FALSE(only34.ProbeLink->isActive());
    // The silent register heard the whole speed search, with no disconnect after.
    EXPECT_EQ(HeardAtLeast(silent.Register(), 21), 21);
    // The found register is left in session: the probe sends no disconnect.
    EXPECT_EQ(answering.Register().Disconnects(), 0);
}

TEST(DetectPort, AnsweringNoKeepsTheSettingsAndEndsDetection) {
    TTempProgramDir dir;
    TSimFixture a, b;
    ASSERT_TRUE(a.MapAsCom(dir.State.SettingsPath(), 3));
    ASSERT_TRUE(b.MapAsCom(dir.State.SettingsPath(), 4));
    const QByteArray before = dir.Settings();
    dir.State.PortNo = 1;
    TRecordingOperator op;
    op.Answers.enqueue(TAnswer::No);
    TDetectPortDlg dlg(dir.State, &op, {"COM3", "COM4"});
    dlg.DetectBtnClick();
    // The first register answers on COM3, so COM4 is never probed and `b` logs nothing.
    EXPECT_EQ(Fields(dlg), (QStringList{No, No, Found, "", "", "", "", "", "", ""}));
    // Answering No leaves both the in-memory port and the file unchanged.
    EXPECT_EQ(dir.State.PortNo, 1);
    EXPECT_EQ(dir.Settings(), before);
    EXPECT_TRUE(b.Register().Log().isEmpty());
}

TEST(DetectPort, PortListRules) {
    TTempProgramDir dir;
    TRecordingOperator op;
    // Only COM12: "COM1" occurs in the list text but 1 < 12; nothing is tried.
    TDetectPortDlg only12(dir.State, &op, {"COM12"});
    EXPECT_EQ(only12.PortList, ",COM12");
    QElapsedTimer clock;
    clock.start();
    only12.DetectBtnClick();
    EXPECT_EQ(Fields(only12), QStringList(10, No));
    EXPECT_TRUE(op.Boxes.isEmpty());
    // Under half a second shows no port was opened or waited on.
    EXPECT_LT(clock.elapsed(), 500);

    TDetectPortDlg none(dir.State, &op, QStringList());
    none.DetectBtnClick();
    // An empty list behaves the same and re-enables the button.
    EXPECT_EQ(Fields(none), QStringList(10, No));
    EXPECT_TRUE(none.DetectBtn->isEnabled());
}

TEST(DetectPort, Port10IsTriedByItsDeviceName) {
    TTempProgramDir dir;
    TSimFixture sim;
    ASSERT_TRUE(sim.MapAsCom(dir.State.SettingsPath(), 10));
    TRecordingOperator op;
    op.Answers.enqueue(TAnswer::Yes);
    TDetectPortDlg dlg(dir.State, &op, {"COM10"});
    dlg.DetectBtnClick();
    EXPECT_EQ(PortName(10), "\\\\.\\COM10");  // the name the dialog opens port 10 by
    EXPECT_EQ(Fields(dlg).last(), Found);
    EXPECT_EQ(dir.State.PortNo, 10);
}

// COM3's register stays silent, so the probe is still in its speed search when Close is pressed at
// 400 ms.
TEST(DetectPort, CloseDuringDetectionEndsTheLoopAfterThePortBeingTried) {
    TTempProgramDir dir;
    TSimFixture silent, answering;
    silent.Register().SetSilent(true);
    ASSERT_TRUE(silent.MapAsCom(dir.State.SettingsPath(), 3));
    ASSERT_TRUE(answering.MapAsCom(dir.State.SettingsPath(), 4));
    TRecordingOperator op;
    TDetectPortDlg dlg(dir.State, &op, {"COM3", "COM4"});
    QTimer::singleShot(400, &dlg, [&] {
        EXPECT_EQ(dlg.Edits[2]->text(), "Testing...");
        QTest::mouseClick(dlg.CloseBtn, Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    dlg.DetectBtnClick();
    EXPECT_LT(clock.elapsed(), 3000);
    // COM3's field keeps "Testing..." and COM4 is never reached.
    EXPECT_EQ(Fields(dlg), (QStringList{No, No, "Testing...", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(answering.Register().Log().isEmpty());
    EXPECT_TRUE(op.Boxes.isEmpty());
}

TEST(DetectPort, APortThatCannotBeOpenedShowsTheOpenErrorToo) {
    TTempProgramDir dir;
    // A plain file mapped as COM2 fails to open as a serial port.
    dir.WriteFile("not-a-tty", "");
    dir.WriteSettings("[Comm]\r\nCOM2=" + dir.Path("not-a-tty").toUtf8() + "\r\n");
    TRecordingOperator op;
    TDetectPortDlg dlg(dir.State, &op, {"COM2"});
    dlg.DetectBtnClick();
    EXPECT_EQ(dlg.Edits[1]->text(), No);
    ASSERT_GE(op.Boxes.size(), 1);
    // The error box names the COM number and asks for another port.
    EXPECT_TRUE(op.Boxes[0].startsWith("error: Error opening COM2!\r\nplease select other ports."))
        << op.Boxes[0].toStdString();
}

TEST(DetectPort, TriesTheOtherDevicesAfterTheComNumbersAndKeepsTheFindAsAFreeComNumber) {
    TTempProgramDir dir;
    TSimFixture silent, answering;
    silent.Register().SetSilent(true);
    ASSERT_TRUE(silent.MapAsCom(dir.State.SettingsPath(), 1));
    // Started but not mapped: no COM number names this register.
    ASSERT_TRUE(answering.Start()) << answering.Error.toStdString();
    // The answering register sits behind a by-id link that no COM number names.
    ASSERT_TRUE(QDir().mkpath(dir.Path("serial/by-id")));
    const QString byId = dir.Path("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ASSERT_TRUE(QFile::link(answering.Device(), byId));
    const QList<TSerialDevice> devices{
        {silent.Device(), silent.Device(), ""},          // COM1's device: tried once, as COM1
        {dir.Path("ttyUSB9"), dir.Path("ttyUSB9"), ""},  // cannot be opened
        {byId, answering.Device(), "FT232R USB UART"},
    };
    TRecordingOperator op;
    op.Answers.enqueue(TAnswer::Yes);
    TDetectPortDlg dlg(dir.State, &op, {"COM1"}, devices);
    dlg.ProbeLink->Timing.HandshakeReply = 20;
    // Three devices give two rows, because the silent register's device is already COM1's and is
    // probed only under that number.
    ASSERT_EQ(dlg.OtherList->topLevelItemCount(), 2);
    dlg.DetectBtnClick();

    // The COM fields read No, since COM1 failed and the find came from the other devices.
    EXPECT_EQ(Fields(dlg), QStringList(10, No));
    EXPECT_EQ(dlg.OtherList->topLevelItem(0)->text(1), No);
    EXPECT_EQ(dlg.OtherList->topLevelItem(1)->text(1), Found);
    ASSERT_EQ(op.Boxes.size(), 2);
    // The unopenable device raises an error box but detection goes on to the next entry.
    EXPECT_TRUE(op.Boxes[0].startsWith("error: Error opening " + dir.Path("ttyUSB9") + "!"));
    // COM1 is taken by the silent register: the adapter becomes COM2.
    EXPECT_EQ(op.Boxes[1], "question: Port found! Do you want to apply it?\n\n" + byId +
                               "  (FT232R USB UART, " + answering.Device() + ")\nas COM2");
    // The find takes the first COM number without a device, here 2, because COM1 is mapped.
    EXPECT_EQ(dir.State.PortNo, 2);
    TIniFile ini(dir.State.SettingsPath());
    EXPECT_EQ(ini.ReadInteger("Comm", "Port", -1), 2);
    // The stored device is the by-id path, not the device it links to.
    EXPECT_EQ(ini.ReadString("Comm", "COM2", ""), byId);
    EXPECT_EQ(ini.ReadString("Comm", "COM1", ""), silent.Device());
    EXPECT_EQ(HeardAtLeast(silent.Register(), 21), 21);  // tried once only
}
