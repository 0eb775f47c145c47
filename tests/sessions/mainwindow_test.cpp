// The session commands from the main window's menu, offscreen, against the
// simulated register behind COM1.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

#include "framelog.h"
#include "gui/formparts.h"
#include "items/itemtables.h"
#include "link/detectportdlg.h"
#include "link/linkengine.h"
#include "mainform.h"
#include "progressform.h"
#include "recordingoperator.h"
#include "session/fleetdownload.h"
#include "session/knownimage.h"
#include "session/multidownloaddlg.h"
#include "session/transferdlgs.h"
#include "session/transferlog.h"
#include "settings/driverfrm.h"
#include "settings/inifile.h"
#include "settings/registertablefrms.h"
#include "sim/ecrsim.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"
#include "status.h"
#include "tempprogramdir.h"

namespace {

// The main window on the simulated register's device, with the short reply
// windows. While it lives, a modal window that comes up is noted and closed,
// and an error line in the progress window is noted and answered with OK.
struct SimWindow {
    explicit SimWindow(bool silent = false, int typeCode = 10) {
        sim.Register().SetTypeCode(typeCode);
        sim.Register().SetSilent(silent);
        started = sim.Start();
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        dir.State.PortDevice = sim.Device();
        form->Sessions().Link().SetTiming(TSimFixture::ShortTiming());
        form->show();
        shows.Target = form->Progress();
        form->Progress()->installEventFilter(&shows);
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (closeModals && modal && modal->isVisible() && modal != form->Progress()) {
                modals << modal->metaObject()->className();
                modal->close();
            }
            TProgressForm *progress = form->Progress();
            if (progress->isVisible() && progress->OKBtn->isVisible()) {
                errorLines << progress->StatusLabel->text();
                progress->OKBtn->click();
            }
        });
        answer.start();
    }
    ~SimWindow() {
        for (QWidget *w : {static_cast<QWidget *>(form->TariffDialog()),
                           static_cast<QWidget *>(form->CarsDialog())})
            w->hide();
    }
    // Counts the times the progress window was shown.
    struct TShowCounter : QObject {
        QObject *Target = nullptr;
        int Shows = 0;
        bool eventFilter(QObject *o, QEvent *e) override {
            if (o == Target && e->type() == QEvent::Show) ++Shows;
            return false;
        }
    } shows;

    TTempProgramDir dir;
    TSimFixture sim;
    bool started = false;
    std::unique_ptr<TMainForm> form;
    QTimer answer;
    bool closeModals = true;
    QStringList modals, errorLines;
};

// Runs `during` once, from the event loop, as soon as the progress window
// shows while `start` runs.
void WhenProgressShows(TMainForm &form, const std::function<void()> &start,
                       const std::function<void()> &during) {
    bool done = false;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done || !form.Progress()->isVisible()) return;
        done = true;
        during();
    });
    poll.start();
    start();
    EXPECT_TRUE(done);
}

// The operator's download from the menu: the items ticked, no backup, PLUs
// first..last, then `before` (a look at the dialog, another choice) and OK; a
// dialog that stays open (a refusal) is cancelled.
void DownloadFromMenu(TMainForm &form, std::initializer_list<int> items, int first, int last,
                      const std::function<void(TDownloadDlg &)> &before = {}) {
    TDownloadDlg &download = *form.Sessions().DownloadDialog();
    QTimer::singleShot(0, [&] {
        for (const int item : items) download.SetTicked(item, true);
        download.BackupBox->setChecked(false);
        download.RangeBeginEdit->setValue(first);
        download.RangeEndEdit->setValue(last);
        if (before) before(download);
        download.OKBtn->click();
        if (download.isVisible()) download.CancelBtn->click();
    });
    Part(form, "DownloadItem")->trigger();
}

}  // namespace

TEST(MainWindowSessions, TestThenDownloadFromTheMenu) {
    TTempProgramDir dir;
    TSimFixture sim;
    sim.Register().SetTypeCode(11);
    ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    ASSERT_TRUE(sim.MapAsCom(dir.State.SettingsPath(), 1));
    dir.State.LoadStartSettings();
    TMainForm form(dir.State);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Veltrano Kalmiron Plus");

    Part(form, "TestItem")->trigger();
    EXPECT_EQ(form.windowTitle(), "Veltrano KALMIRON E");
    EXPECT_EQ(dir.State.Tables.PLU.LastRow(), 7000);
    EXPECT_TRUE(form.isEnabled());

    TItemTable &plu = dir.State.Tables.PLU;
    plu.SetCell(2, pcBarcode, "5901234123457");
    plu.SetCell(2, pcName, QString::fromUtf8("MLEKO ŁACIATE"));
    plu.SetCell(2, pcDept, "1");
    // The operator ticks "PLU", sets the range 1..3 and presses OK.
    TDownloadDlg *download = form.Sessions().DownloadDialog();
    QTimer::singleShot(0, [&] {
        download->SetTicked(0, true);
        download->RangeEndEdit->setValue(3);
        download->OKBtn->click();
    });
    Part(form, "DownloadItem")->trigger();
    const QByteArray record = SimPLURecord(sim.Register(), 2);
    EXPECT_EQ(record.mid(7, 13), QByteArray("MLEKO \xA3"
                                            "ACIATE"));
    EXPECT_EQ(SimPLURecord(sim.Register(), 1)[0], char(0xFF));
    EXPECT_EQ(download->Range().Last, 3);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.Progress()->isVisible());
}

TEST(MainWindowSessions, DownloadDialogRefusesIncompleteRowsInItsRange) {
    TTempProgramDir dir;
    dir.State.LoadStartSettings();
    TMainForm form(dir.State);
    TDownloadDlg *download = form.Sessions().DownloadDialog();
    TRecordingOperator boxes;
    download->Messages = &boxes;
    TItemTable &plu = dir.State.Tables.PLU;
    plu.SetCell(4, pcBarcode, "12");     // no name
    plu.SetCell(20, pcName, "OUTSIDE");  // incomplete but outside the range
    struct Step {
        int first, last;
        QList<int> ticked;
        QString message;  // empty: the dialog closes
    } steps[] = {
        {1, 10, {1}, ""},  // only departments: PLU rows not checked
        {1, 10, {0}, "The name of PLU can't be empty"},
        {5, 3, {}, "Invalid PLU range"},
        {5, 10, {0}, ""},
    };
    for (const Step &s : steps) {
        boxes.Boxes.clear();
        bool closed = false;
        QTimer::singleShot(0, [&] {
            for (int i : s.ticked) download->SetTicked(i, true);
            download->RangeBeginEdit->setValue(s.first);
            download->RangeEndEdit->setValue(s.last);
            download->OKBtn->click();
            closed = !download->isVisible();
            if (!closed) download->CancelBtn->click();
        });
        download->ShowDownloadDialog();
        EXPECT_EQ(closed, s.message.isEmpty()) << s.message.toStdString();
        EXPECT_EQ(boxes.Boxes.value(0),
                  s.message.isEmpty() ? QString() : "information: " + s.message);
    }
    EXPECT_EQ(download->Request().Items, TDownloadItems{TDownloadItem::PLU});
}

// Closing the progress window from the window manager during a session is a
// Cancel: the session ends and gives the main window back.
TEST(MainWindowSessions, ClosingTheProgressWindowCancelsTheSession) {
    SimWindow w(/*silent=*/true);
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    TMainForm &form = *w.form;
    form.Status()->SetCaption("400 PLU records sent, none refused");
    // The session talks to the register from a thread of its own; the
    // window's thread only shows what it says.
    bool linkInWindowThread = true;
    WhenProgressShows(
        form, [&] { Part(form, "TestItem")->trigger(); },
        [&] {
            linkInWindowThread = form.Sessions().Link().thread() == form.thread();
            form.Progress()->windowHandle()->close();
        });
    EXPECT_FALSE(linkInWindowThread);
    EXPECT_EQ(form.Sessions().Link().thread(), form.thread());
    // The status bar tells of this session, not of the one before.
    EXPECT_EQ(form.Status()->CaptionArea->text(), "Cancelled during the start of the session");
    EXPECT_FALSE(form.Progress()->isVisible());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.Sessions().Link().isActive());
    EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();
    EXPECT_FALSE(form.Sessions().SessionRunning());
}

// After a Cancel the session still sends its disconnects and closes the port.
// Meanwhile the main window stays disabled, and no command that would talk to
// the register starts: each does nothing at all.
TEST(MainWindowSessions, NothingStartsUntilTheCancelledSessionHasEnded) {
    struct Command {
        const char *name;
        std::function<void(TMainForm &)> start;
    } commands[] = {
        {"Test", [](TMainForm &f) { Part(f, "TestItem")->trigger(); }},
        {"START", [](TMainForm &f) { Part(f, "TestBtn")->trigger(); }},
        {"Download", [](TMainForm &f) { Part(f, "DownloadItem")->trigger(); }},
        {"Upload", [](TMainForm &f) { Part(f, "UploadItem")->trigger(); }},
        {"Upload PLU Report", [](TMainForm &f) { Part(f, "UploadRPItem")->trigger(); }},
        {"Detect port", [](TMainForm &f) { Part(f, "DetectportItem")->trigger(); }},
        {"Service info DownLoad", [](TMainForm &f) { f.Dialog<TServiceInfo>()->DownLoadClick(); }},
        {"Service info Upload", [](TMainForm &f) { f.Dialog<TServiceInfo>()->UploadClick(); }},
        {"Tariff DownLoad", [](TMainForm &f) { emit f.TariffDialog()->btnDownLoad->clicked(); }},
        {"Cars DownLoad", [](TMainForm &f) { emit f.CarsDialog()->btnDownLoad->clicked(); }},
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        SimWindow w(/*silent=*/true);
        ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
        TMainForm &form = *w.form;
        bool enabledInGap = true, portOpenAtCancel = false;
        QByteArray settingsBefore, settingsAfter;
        WhenProgressShows(
            form, [&] { Part(form, "TestItem")->trigger(); },
            [&] {
                portOpenAtCancel = form.Sessions().Link().isActive();
                form.Progress()->CancelBtn->click();
                enabledInGap = form.isEnabled();
                settingsBefore = w.dir.Settings();
                // A second session inside the first one's wait would never
                // end; an enabled window has failed already.
                if (!enabledInGap) c.start(form);
                settingsAfter = w.dir.Settings();
            });
        EXPECT_TRUE(portOpenAtCancel);  // the first session had not ended
        EXPECT_FALSE(enabledInGap);
        EXPECT_EQ(w.shows.Shows, 1);
        EXPECT_TRUE(w.modals.isEmpty()) << w.modals.join(", ").toStdString();
        EXPECT_EQ(settingsAfter, settingsBefore);
        EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();
        EXPECT_TRUE(form.isEnabled());
        EXPECT_FALSE(form.Sessions().Link().isActive());
    }
}

// Closing the main window during a session cancels the session; the window
// stays until the session has ended (the port is closed), then closes, and the
// program quits.
TEST(MainWindowSessions, ClosingTheMainWindowEndsTheSessionFirstThenQuits) {
    SimWindow w(/*silent=*/true);
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    TMainForm &form = *w.form;
    struct THideWatch : QObject {
        TMainForm *Form = nullptr;
        int Hides = 0;
        bool PortOpenAtHide = false;
        bool eventFilter(QObject *o, QEvent *e) override {
            if (o == Form && e->type() == QEvent::Hide) {
                ++Hides;
                PortOpenAtHide = Form->Sessions().Link().isActive();
            }
            return false;
        }
    } hideWatch;
    hideWatch.Form = &form;
    form.installEventFilter(&hideWatch);

    bool closed = false, visibleAfterClose = false, portOpenAtClose = false, timedOut = false;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (closed || !form.Progress()->isVisible()) return;
        closed = true;
        portOpenAtClose = form.Sessions().Link().isActive();
        form.windowHandle()->close();
        visibleAfterClose = form.isVisible();
    });
    poll.start();
    QTimer::singleShot(0, Part(form, "TestItem"), &QAction::trigger);
    // Only a guard against hanging the test program.
    QTimer::singleShot(60000, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    const int code = QApplication::exec();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(portOpenAtClose);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(hideWatch.Hides, 1);
    EXPECT_FALSE(hideWatch.PortOpenAtHide);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Progress()->isVisible());
    EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();
}

// Port detection runs as a session too: closing the main window while its
// dialog is open closes the dialog first, then the window.
TEST(MainWindowSessions, ClosingTheMainWindowClosesThePortDetectionFirst) {
    SimWindow w;
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    TMainForm &form = *w.form;
    w.closeModals = false;
    bool closed = false, visibleAfterClose = false, dialogOpenAfterClose = true;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The dialog is made when the command first runs.
        TDetectPortDlg *detect = form.Dialog<TDetectPortDlg>();
        if (closed || !detect || !detect->isVisible()) return;
        closed = true;
        form.close();
        visibleAfterClose = form.isVisible();
        dialogOpenAfterClose = detect->isVisible();
        if (dialogOpenAfterClose) detect->reject();
    });
    poll.start();
    Part(form, "DetectportItem")->trigger();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(dialogOpenAfterClose);
    EXPECT_TRUE(visibleAfterClose);  // it went when the dialog had returned
    EXPECT_FALSE(form.isVisible());
}

// After a successful Test the status bar names the model that answered and
// the device it answered on; a Test that finds no register clears it.
TEST(MainWindowSessions, StatusBarNamesTheRegisterThatAnsweredTheTest) {
    struct Case {
        int typeCode;
        bool throughComMap;  // no device set: [Comm] COM3 names the simulator's
        bool silent;
        QString model;  // empty: no register answered
    } cases[] = {
        {11, false, false, "KALMIRON E"},
        {12, true, false, "Tessik Plus"},
        {11, false, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typeCode);
        SimWindow w(c.silent, c.typeCode);
        ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
        TMainForm &form = *w.form;
        // Nothing here waits for the silent register's session to go on.
        if (c.silent) form.Sessions().Link().Timing.HandshakeReply = TSimFixture::SilentReply;
        if (c.throughComMap) {
            ASSERT_TRUE(w.sim.MapAsCom(w.dir.State.SettingsPath(), 3));
            w.dir.State.PortDevice.clear();
            w.dir.State.PortNo = 3;
        }
        form.Status()->SetCaption("before");
        Part(form, "TestItem")->trigger();
        EXPECT_EQ(form.Status()->CaptionArea->text(),
                  c.model.isEmpty() ? "No register answered on " + w.sim.Device() +
                                          ". Check that it is switched on, the cable, the port "
                                          "(Communication > Setting) and that the register is "
                                          "in PC communication mode."
                                    : c.model + " on " + w.sim.Device());
        EXPECT_EQ(w.errorLines.isEmpty(), !c.silent);
    }
}

// After a download the status bar counts the PLU records sent and names the
// rows the register refused among them.
TEST(MainWindowSessions, StatusBarSumsUpThePLUDownload) {
    SimWindow w;
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    TMainForm &form = *w.form;
    QList<TSimFault> nak;
    ASSERT_TRUE(TSimFault::ParseList("13:1,13:4", TSimFault::Nak, nak));  // rows 2 and 5
    for (const TSimFault &f : nak) w.sim.Register().AddFault(f);
    TItemTable &plu = w.dir.State.Tables.PLU;
    for (int row : {1, 2, 5, 6}) {
        plu.SetCell(row, pcBarcode, QString::number(row));
        plu.SetCell(row, pcName, QStringLiteral("ITEM %1").arg(row));
        plu.SetCell(row, pcDept, "1");
    }
    plu.SetRefused(9, true);  // from an earlier run, outside this one's range
    w.closeModals = false;    // the download dialog is answered below
    TRecordingOperator boxes;
    form.Sessions().DownloadDialog()->Messages = &boxes;
    DownloadFromMenu(form, {0}, 1, 6);
    EXPECT_TRUE(boxes.Boxes.isEmpty()) << boxes.Boxes.join("; ").toStdString();
    EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();
    EXPECT_EQ(form.Status()->CaptionArea->text(),
              "Sent to the register: PLU; 6 PLU records sent, 2 refused: 2, 5; not verified");
}

// A PLU download broken off part way says how far it got: the register holds
// the new records before that point and its old ones after it.
TEST(MainWindowSessions, BrokenDownloadSaysHowFarItGot) {
    SimWindow w;
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    TMainForm &form = *w.form;
    QList<TSimFault> silence;
    ASSERT_TRUE(TSimFault::ParseList("13:3", TSimFault::Silence, silence));  // PLU 4
    for (const TSimFault &f : silence) w.sim.Register().AddFault(f);
    TItemTable &plu = w.dir.State.Tables.PLU;
    for (int row = 1; row <= 6; ++row) {
        plu.SetCell(row, pcBarcode, QString::number(row));
        plu.SetCell(row, pcName, QStringLiteral("ITEM %1").arg(row));
        plu.SetCell(row, pcDept, "1");
    }
    w.closeModals = false;
    DownloadFromMenu(form, {0}, 1, 6);
    EXPECT_EQ(w.errorLines.size(), 1);
    const QString said = form.Status()->CaptionArea->text();
    EXPECT_TRUE(said.endsWith("; PLUs 1–3 sent, 4–6 not sent: the register holds a mix"))
        << said.toStdString();
}

// A table the operator never opened, typed or uploaded is not sent: the
// register keeps its recycling prices, and the status bar says what was left out.
TEST(MainWindowSessions, DownloadLeavesOutTablesThatHoldNothingOfTheOperators) {
    SimWindow w;
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    TMainForm &form = *w.form;
    QByteArray area(1792, '\0');
    area[7] = 0x32;  // package 1 at 0.50
    SetSimRecyclingArea(w.sim.Register(), area);
    TItemTable &plu = w.dir.State.Tables.PLU;
    plu.SetCell(1, pcBarcode, "1");
    plu.SetCell(1, pcName, "ITEM 1");
    plu.SetCell(1, pcDept, "1");
    w.closeModals = false;
    DownloadFromMenu(form, {0, 1, 2}, 1, 1);
    EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();
    EXPECT_EQ(SimRecyclingArea(w.sim.Register()), area);
    EXPECT_EQ(SimPLURecord(w.sim.Register(), 1).mid(7, 6), QByteArray("ITEM 1"));
    EXPECT_EQ(form.Status()->CaptionArea->text(),
              "Sent to the register: PLU; 1 PLU record sent, none refused; department not sent: no "
              "department has a name; "
              "recycling not sent: the table was never opened, typed or uploaded; not verified");
}

// The status bar says whether an upload was verified: with the dialog's
// VerifyBox every block was read until two reads agreed.
TEST(MainWindowSessions, UploadStatusSaysWhetherItWasVerified) {
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify);
        SimWindow w;
        ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
        TMainForm &form = *w.form;
        w.closeModals = false;
        TUploadDlg *upload = form.Sessions().UploadDialog();
        QTimer::singleShot(0, [&] {
            upload->SetTicked(1, true);  // department
            upload->VerifyBox->setChecked(verify);
            upload->OKBtn->click();
            if (upload->isVisible()) upload->CancelBtn->click();
        });
        Part(form, "UploadItem")->trigger();
        EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();
        EXPECT_EQ(form.Status()->CaptionArea->text(),
                  verify ? "Upload:department; every block read until two reads agreed (verified)"
                         : "Upload:department; not verified");
    }
}

// The download dialog's backup and verification: the register's rows are kept
// in a backup folder first, and a row the register keeps wrong is found, sent
// again, reported and marked.
TEST(MainWindowSessions, DownloadWithBackupAndVerification) {
    SimWindow w;
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    TMainForm &form = *w.form;
    SetSimPLURecord(w.sim.Register(), 1, QByteArray(7, '\0') + "OLD" + QByteArray(40, '\0'));
    const int size = 40 + SimNameWidth(w.sim.Register());
    w.sim.Register().SetHandler(13, [size](TSimRegister &r, const TSimRequest &q) {
        QByteArray record(reinterpret_cast<const char *>(q.Data.data()) + 5, size);
        if (q.BlockNo == 1) record[7] = 'X';  // row 2's name, every time
        SetSimPLURecord(r, q.BlockNo + 1, record);
        return TSimReply::Answer(TSimReply::Ack);
    });
    TItemTable &plu = w.dir.State.Tables.PLU;
    for (int row : {1, 2}) {
        plu.SetCell(row, pcBarcode, QString::number(row));
        plu.SetCell(row, pcName, QStringLiteral("ITEM %1").arg(row));
        plu.SetCell(row, pcDept, "1");
    }
    w.closeModals = false;
    TRecordingOperator boxes;
    TDownloadDlg *download = form.Sessions().DownloadDialog();
    download->Messages = &boxes;
    form.SetItemSeams(&boxes, form.Document().Dialogs());
    QTimer::singleShot(0, [&] {
        download->SetTicked(0, true);
        download->RangeBeginEdit->setValue(1);
        download->RangeEndEdit->setValue(3);
        // Row 3 has no name: the dialog says the download clears it.
        EXPECT_TRUE(download->ClearsLabel->isVisibleTo(download));
        EXPECT_EQ(download->ClearsLabel->text(),
                  "This clears 1 PLUs on the register that your table leaves empty");
        EXPECT_TRUE(download->BackupBox->isChecked());
        download->VerifyBox->setChecked(true);
        download->OKBtn->click();
        if (download->isVisible()) download->CancelBtn->click();
    });
    Part(form, "DownloadItem")->trigger();
    EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();

    const QStringList backups =
        QDir(w.dir.Path("backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    QFile saved(w.dir.Path("backups/" + backups[0] + "/register.PLU"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\tOLD\t")) << "the register row before the download";

    const QString caption = form.Status()->CaptionArea->text();
    EXPECT_TRUE(caption.startsWith(
        "Sent to the register: PLU; 3 PLU records sent, none refused; backup in "))
        << qPrintable(caption);
    EXPECT_TRUE(caption.endsWith("; 1 record differs")) << qPrintable(caption);
    ASSERT_EQ(boxes.Boxes.size(), 1) << qPrintable(boxes.Boxes.join('|'));
    EXPECT_TRUE(boxes.Boxes[0].endsWith("PLU 2: Name")) << qPrintable(boxes.Boxes[0]);
    EXPECT_TRUE(plu.IsRefused(2));
    EXPECT_FALSE(plu.IsRefused(1));
}

// Once the register's image is known, the download dialog says how many
// records differ and sends only those by default; the status bar says how
// many went.
TEST(MainWindowSessions, DownloadDialogOffersTheChangesAlone) {
    SimWindow w;
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    TMainForm &form = *w.form;
    TItemTable &plu = w.dir.State.Tables.PLU;
    for (int row : {1, 2, 3}) {
        plu.SetCell(row, pcBarcode, QString::number(row));
        plu.SetCell(row, pcName, QStringLiteral("ITEM %1").arg(row));
        plu.SetCell(row, pcDept, "1");
    }
    w.closeModals = false;
    TRecordingOperator boxes;
    TDownloadDlg *download = form.Sessions().DownloadDialog();
    download->Messages = &boxes;
    const auto send = [&](const std::function<void()> &check) {
        DownloadFromMenu(form, {0}, 1, 3, [&](TDownloadDlg &) { check(); });
    };
    // Nothing known yet: no line, no choice.
    send([&] { EXPECT_FALSE(download->OnlyChangesBox->isVisibleTo(download)); });
    EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();
    plu.SetCell(2, pcPrice, "9.99");
    w.sim.Register().ClearLog();
    send([&] {
        EXPECT_TRUE(download->ChangesLabel->isVisibleTo(download));
        EXPECT_TRUE(download->ChangesLabel->text().startsWith(
            "1 PLUs and 0 departments differ from what the register holds (known since "))
            << download->ChangesLabel->text().toStdString();
        EXPECT_TRUE(download->OnlyChangesBox->isChecked());
        download->ShowChangesBtn->click();
    });
    EXPECT_TRUE(w.errorLines.isEmpty()) << w.errorLines.join("; ").toStdString();
    EXPECT_EQ(boxes.Boxes, QStringList{"information: PLU 2 ITEM 2: Unit price 0.00 -> 9.99"});
    EXPECT_TRUE(form.Status()->CaptionArea->text().startsWith(
        "Sent to the register: PLU; 1 records sent, 2 already right"))
        << form.Status()->CaptionArea->text().toStdString();
    ASSERT_TRUE(w.sim.WaitUntilHeard());
    EXPECT_EQ(Frames(w.sim.Register(), false).filter(QRegularExpression("^13/")),
              QStringList{"13/1"});
}

// Communication > Download to registers...: three registers of the list
// ticked (two through their group) get the PLUs at once, each its own log
// line; while they run the window is locked and a single session does not
// start.
TEST(MainWindowSessions, DownloadToRegistersSendsToTheTickedOnesAtOnce) {
    SimWindow w;
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    w.closeModals = false;
    TMainForm &form = *w.form;
    TEcrSimGroup sims(3);
    QString error;
    ASSERT_TRUE(sims.ListenTcp("127.0.0.1", 0, &error)) << error.toStdString();
    ASSERT_TRUE(sims.Start(&error)) << error.toStdString();
    for (int i = 0; i < 3; ++i) sims[i].Register().SetTypeCode(10);
    {
        TIniFile ini(w.dir.State.SettingsPath());
        for (int i = 0; i < 3; ++i)
            ini.WriteString("Registers", QString("Till%1").arg(i + 1), sims[i].TcpAddress());
        ini.WriteString("RegisterGroups", "Front", "Till1,Till2");
        ASSERT_TRUE(ini.Save());
    }
    TItemTable &plu = w.dir.State.Tables.PLU;
    for (int p = 1; p <= 5; ++p) {
        plu.SetCell(p, pcName, QString("ITEM %1").arg(p));
        plu.SetCell(p, pcBarcode, QString::number(100 + p));
        plu.SetCell(p, pcDept, "1");
    }
    const int heardBySingle = w.sim.Register().FramesHeard();
    bool lockedWhileRunning = false, singleRefused = false;
    QTimer::singleShot(0, [&] {
        TMultiDownloadDlg *dialog = form.Sessions().MultiDownloadDialog();
        ASSERT_TRUE(dialog);
        dialog->SetGroupTicked(0, true);
        dialog->SetRegisterTicked(2, true);
        EXPECT_EQ(dialog->TickedRegisters().size(), 3);
        for (int i = 0; i < dialog->ItemList->count(); ++i)
            dialog->ItemList->item(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
        dialog->RangeBeginEdit->setValue(1);
        dialog->RangeEndEdit->setValue(5);
        dialog->BackupBox->setChecked(false);
        dialog->OnlyChangesBox->setChecked(false);
        dialog->StartBtn->click();
        if (!dialog->Running()) {
            ADD_FAILURE() << dialog->SummaryLabel->text().toStdString();
            dialog->CancelBtn->click();
            return;
        }
        // The sessions run in their workers; this is the window's thread.
        lockedWhileRunning = !form.isEnabled() && form.Sessions().SessionRunning();
        Part(form, "TestItem")->trigger();
        Part(form, "DownloadItem")->trigger();
        singleRefused = w.sim.Register().FramesHeard() == heardBySingle;
        QObject::connect(dialog->Run(), &TFleetDownload::Finished, dialog,
                         [dialog] { dialog->CancelBtn->click(); });
    });
    Part(form, "DownloadRegistersItem")->trigger();
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_TRUE(singleRefused);
    EXPECT_EQ(w.sim.Register().FramesHeard(), heardBySingle);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.Sessions().SessionRunning());
    EXPECT_EQ(form.Status()->CaptionArea->text(), "3 of 3 registers succeeded");
    const TTransferLog log = ReadTransferLog(TransferLogPath(w.dir.State.ProgramDir));
    ASSERT_EQ(log.Entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        for (int p = 1; p <= 5; ++p)
            EXPECT_EQ(SimPLURecord(sims[i].Register(), p), PLURecordToSend(w.dir.State, p, 0));
        EXPECT_FALSE(sims[i].Register().InSession());
        const auto e = std::find_if(log.Entries.begin(), log.Entries.end(), [&](const auto &x) {
            return x.Register == QString("Till%1").arg(i + 1);
        });
        ASSERT_NE(e, log.Entries.end());
        EXPECT_EQ(e->Acknowledged, "1-5");
        EXPECT_EQ(e->Result, "ok");
    }
}

// A download from the window appends its line to the transfer log as the
// command line does; a log that cannot be written is a warning in the status
// bar, and the download stays done.
TEST(MainWindowSessions, WindowDownloadsWriteTheTransferLog) {
    SimWindow w;
    ASSERT_TRUE(w.started) << w.sim.Error.toStdString();
    w.closeModals = false;
    TMainForm &form = *w.form;
    TItemTable &plu = w.dir.State.Tables.PLU;
    for (int p = 1; p <= 3; ++p) {
        plu.SetCell(p, pcName, QString("ITEM %1").arg(p));
        plu.SetCell(p, pcBarcode, QString::number(100 + p));
        plu.SetCell(p, pcDept, "1");
    }
    const auto send = [&] { DownloadFromMenu(form, {0}, 1, 3); };
    send();
    const QString path = TransferLogPath(w.dir.State.ProgramDir);
    TTransferLog log = ReadTransferLog(path);
    ASSERT_EQ(log.Entries.size(), 1);
    const TTransferLogEntry &e = log.Entries[0];
    EXPECT_EQ(e.Command, "download");
    EXPECT_EQ(e.Register, "");
    EXPECT_EQ(e.Address, w.sim.Device());
    EXPECT_EQ(e.Items, QStringList{"plu"});
    EXPECT_EQ(e.PLUs, "1-3");
    EXPECT_EQ(e.Acknowledged, "1-3");
    EXPECT_EQ(e.Result, "ok");
    EXPECT_EQ(e.Verification, "not verified");

    // The log's file cannot be written: the download goes, the status bar warns.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    plu.SetCell(2, pcName, "CHANGED");
    send();
    EXPECT_EQ(SimPLURecord(w.sim.Register(), 2).mid(7, 7), QByteArray("CHANGED"));
    EXPECT_TRUE(form.Status()->CaptionArea->text().startsWith(
        "Warning: the transfer log could not be written"))
        << form.Status()->CaptionArea->text().toStdString();
}
