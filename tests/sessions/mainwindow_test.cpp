// The session commands from the main window's menu, offscreen, against the
// simulated register behind COM1.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "items/itemtables.h"
#include "mainform.h"
#include "progressform.h"
#include "recordingoperator.h"
#include "session/transferdlgs.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"
#include "tempprogramdir.h"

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

    form.TestItem->trigger();
    EXPECT_EQ(form.windowTitle(), "Veltrano KALMIRON E");
    EXPECT_EQ(dir.State.Tables.PLU.LastRow(), 7000);
    EXPECT_TRUE(form.isEnabled());

    TItemTable &plu = dir.State.Tables.PLU;
    plu.SetCell(2, pcBarcode, "5901234123457");
    plu.SetCell(2, pcName, QString::fromUtf8("MLEKO ŁACIATE"));
    plu.SetCell(2, pcDept, "1");
    // The operator ticks "PLU", sets the range 1..3 and presses OK.
    QTimer::singleShot(0, [&] {
        form.DownloadDlg->SetTicked(0, true);
        form.DownloadDlg->RangeEndEdit->setValue(3);
        form.DownloadDlg->OKBtn->click();
    });
    form.DownloadItem->trigger();
    const QByteArray record = SimPLURecord(sim.Register(), 2);
    EXPECT_EQ(record.mid(7, 13), QByteArray("MLEKO \xA3"
                                            "ACIATE"));
    EXPECT_EQ(SimPLURecord(sim.Register(), 1)[0], char(0xFF));
    EXPECT_EQ(dir.State.RangeLast, 3);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.ProgressForm->isVisible());
}

TEST(MainWindowSessions, DownloadDialogRefusesIncompleteRowsInItsRange) {
    TTempProgramDir dir;
    dir.State.LoadStartSettings();
    TMainForm form(dir.State);
    TRecordingOperator boxes;
    form.DownloadDlg->Messages = &boxes;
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
            for (int i : s.ticked) form.DownloadDlg->SetTicked(i, true);
            form.DownloadDlg->RangeBeginEdit->setValue(s.first);
            form.DownloadDlg->RangeEndEdit->setValue(s.last);
            form.DownloadDlg->OKBtn->click();
            closed = !form.DownloadDlg->isVisible();
            if (!closed) form.DownloadDlg->CancelBtn->click();
        });
        form.DownloadDlg->ShowDownloadDialog();
        EXPECT_EQ(closed, s.message.isEmpty()) << s.message.toStdString();
        EXPECT_EQ(boxes.Boxes.value(0),
                  s.message.isEmpty() ? QString() : "information: " + s.message);
    }
    EXPECT_EQ(dir.State.DownloadItems, TDownloadItems{TDownloadItem::PLU});
    EXPECT_EQ(dir.State.SelectedCount, 1);
}
