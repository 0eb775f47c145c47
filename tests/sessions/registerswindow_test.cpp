// Communication > Registers... and the register the window's sessions talk
// to, offscreen, against simulated registers on pseudo-terminals.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "filesizelimit.h"
#include "framelog.h"
#include "gui/formparts.h"
#include "link/registersdlg.h"
#include "mainform.h"
#include "progressform.h"
#include "session/registerimage.h"
#include "session/transferdlgs.h"
#include "sim/simfixture.h"
#include "sim/simtables.h"
#include "status.h"
#include "tempprogramdir.h"

namespace {

// The lines of a settings file outside the register list's three sections.
QList<QByteArray> LinesBesideTheList(const QByteArray &file) {
    QList<QByteArray> kept;
    bool inList = false;
    for (const QByteArray &line : file.split('\n')) {
        if (line.startsWith('['))
            inList = line.startsWith("[Registers]") || line.startsWith("[RegisterGroups]") ||
                     line.startsWith("[RegisterSpeeds]");
        if (!inList) kept << line;
    }
    return kept;
}

// Types `text` over what the field holds, as the operator does.
void Retype(QLineEdit *edit, const QString &text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

int RowOf(const TRegistersDlg &dlg, const QString &name) {
    for (int row = 0; row < dlg.RegisterList->topLevelItemCount(); ++row)
        if (dlg.RegisterList->topLevelItem(row)->text(TRegistersDlg::ColName) == name) return row;
    return -1;
}

const QByteArray Shop =
    "; the shop's settings\r\n"
    "[Comm]\r\nPort=1\r\nWindowRegister=Till1\r\n"
    "[Registers]\r\nTill1=COM3\r\nTill2=tcp://127.0.0.1:4001\r\n"
    "[RegisterGroups]\r\nFront=Till1,Till2\r\n"
    "[RegisterSpeeds]\r\nTill2=9600\r\n"
    "[Other]\r\nService=1\r\nLanguage=en\r\n";

}  // namespace

// A rename, a new address and speed and an added register go to SYSTEM.CFG
// on OK: the group and the window's choice follow the rename, and every
// other line stays as it was.
TEST(RegistersDialog, EditsTheListAndKeepsEveryOtherLine) {
    TTempProgramDir dir;
    dir.WriteSettings(Shop);
    TRegistersDlg dlg(dir.State);
    dlg.Load();
    dlg.show();
    ASSERT_EQ(dlg.RegisterList->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.RegisterList->topLevelItem(1)->text(TRegistersDlg::ColSpeed), "9600");

    dlg.SelectRow(0);
    Retype(dlg.NameEdit, "Kasa1");
    dlg.SelectRow(1);
    Retype(dlg.AddressEdit, "tcp://10.0.0.22:4001");
    dlg.SpeedCB->setCurrentIndex(1);
    emit dlg.SpeedCB->activated(1);
    dlg.AddBtn->click();
    EXPECT_FALSE(dlg.OKBtn->isEnabled());  // the new register has no address yet
    Retype(dlg.AddressEdit, "COM5");
    ASSERT_TRUE(dlg.OKBtn->isEnabled()) << dlg.MessageLabel->text().toStdString();
    dlg.OKBtn->click();

    const QByteArray saved = dir.Settings();
    EXPECT_EQ(LinesBesideTheList(saved), LinesBesideTheList(QByteArray(Shop).replace(
                                             "WindowRegister=Till1", "WindowRegister=Kasa1")));
    for (const char *line :
         {"\r\nKasa1=COM3\r\n", "\r\nTill2=tcp://10.0.0.22:4001\r\n", "\r\nRegister3=COM5\r\n"})
        EXPECT_TRUE(saved.contains(line)) << line << "\n" << saved.toStdString();
    EXPECT_FALSE(saved.contains("Till1"));
    EXPECT_TRUE(saved.contains("[RegisterGroups]\r\nFront=Kasa1,Till2\r\n"));
    EXPECT_TRUE(saved.contains("[RegisterSpeeds]\r\nTill2=19200\r\n"));

    // Removing a register takes it out of its group, and the window's choice
    // with it when it was the one.
    dlg.Load();
    dlg.SelectRow(RowOf(dlg, "Kasa1"));
    dlg.RemoveBtn->click();
    ASSERT_TRUE(dlg.OKBtn->isEnabled()) << dlg.MessageLabel->text().toStdString();
    dlg.OKBtn->click();
    const QByteArray removed = dir.Settings();
    EXPECT_FALSE(removed.contains("Kasa1")) << removed.toStdString();
    EXPECT_TRUE(removed.contains("[RegisterGroups]\r\nFront=Till2\r\n"));
}

// A name or an address that cannot be used is named under the list, OK stays
// off and nothing is written; so is a file that cannot be written.
TEST(RegistersDialog, RefusesWhatCannotBeWritten) {
    const struct {
        bool name;  // the name field, else the address field
        const char *text;
        const char *why;
    } cases[] = {
        {true, "Till 1", "a name is made of letters"},
        {true, "all", "\"all\" stands for every register"},
        {true, "till2", "has that name already"},
        {true, "", "the name is empty"},
        {false, "tcp://shop", "tcp://HOST:PORT"},
        {false, "", "no address"},
    };
    TTempProgramDir dir;
    dir.WriteSettings(Shop);
    TRegistersDlg dlg(dir.State);
    dlg.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        dlg.Load();
        dlg.SelectRow(0);
        Retype(c.name ? dlg.NameEdit : dlg.AddressEdit, c.text);
        EXPECT_FALSE(dlg.OKBtn->isEnabled());
        EXPECT_TRUE(dlg.MessageLabel->text().contains(c.why))
            << dlg.MessageLabel->text().toStdString();
        EXPECT_FALSE(dlg.Store());
        EXPECT_EQ(dir.Settings(), Shop);
    }

    // A good list whose file cannot be written says why and claims nothing.
    dlg.Load();
    dlg.SelectRow(0);
    Retype(dlg.AddressEdit, "COM4");
    ASSERT_TRUE(dlg.OKBtn->isEnabled());
    {
        TFileSizeLimit full(0);
        EXPECT_FALSE(dlg.Store());
    }
    EXPECT_TRUE(dlg.MessageLabel->text().startsWith("The settings could not be saved in " +
                                                    dir.State.SettingsPath()))
        << dlg.MessageLabel->text().toStdString();
    EXPECT_EQ(dir.Settings(), Shop);
    EXPECT_EQ(dlg.AddressEdit->text(), "COM4");  // the edit stays for another try
}

namespace {

// The main window on a register behind the COM setting and another one in the
// register list as Till1.
struct TwoRegisters {
    TwoRegisters() {
        comSim.Register().SetTypeCode(10);
        listSim.Register().SetTypeCode(12);
        started = comSim.Start() && listSim.Start();
        dir.WriteSettings("[Comm]\r\nPort=1\r\n[Registers]\r\nTill1=" + listSim.Device().toUtf8() +
                          "\r\n[Other]\r\nService=0\r\n");
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        dir.State.PortDevice = comSim.Device();
        form->Sessions().Link().SetTiming(TSimFixture::ShortTiming());
        form->show();
    }
    // The item of the choice of register whose text begins with `start`.
    QAction *Choice(const QString &start) {
        for (QAction *a : form->RegisterChoiceMenu()->actions())
            if (a->text().startsWith(start)) return a;
        return nullptr;
    }
    TTempProgramDir dir;
    TSimFixture comSim, listSim;
    bool started = false;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

// Test from the dialog: the model the register reports and when it answered
// show in its row; the window's model and SYSTEM.CFG stay as they were.
TEST(RegistersWindow, TestShowsTheModelTheRegisterReports) {
    TwoRegisters w;
    ASSERT_TRUE(w.started);
    const QByteArray settings = w.dir.Settings();
    TRegistersDlg *dlg = w.form->RegistersDialog();
    dlg->Load();
    dlg->show();
    QTreeWidgetItem *row = dlg->RegisterList->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(TRegistersDlg::ColReached), "never");
    dlg->SelectRow(0);
    dlg->TestBtn->click();

    EXPECT_EQ(row->text(TRegistersDlg::ColModel), w.dir.State.Texts.ModelNames.value(2));
    EXPECT_NE(row->text(TRegistersDlg::ColReached), "never");
    EXPECT_TRUE(dlg->MessageLabel->text().startsWith("Till1 answered"))
        << dlg->MessageLabel->text().toStdString();
    EXPECT_EQ(w.dir.State.Model.ModelNo, 0);
    EXPECT_EQ(w.dir.Settings(), settings);
    EXPECT_TRUE(w.form->isEnabled());
    EXPECT_TRUE(w.comSim.WaitUntilHeard());
    EXPECT_TRUE(Frames(w.comSim.Register(), false).isEmpty());

    // Opened again, the row remembers what the Test found.
    dlg->Load();
    EXPECT_EQ(dlg->RegisterList->topLevelItem(0)->text(TRegistersDlg::ColModel),
              w.dir.State.Texts.ModelNames.value(2));
    dlg->hide();
}

// With Till1 chosen, the window's Test and Download go to Till1's line with
// its session speed, the register behind the COM setting hears nothing, and
// what Till1 holds is known under its name.
TEST(RegistersWindow, ChosenRegisterTakesTheWindowsSessions) {
    TwoRegisters w;
    ASSERT_TRUE(w.started);
    TStatus *status = w.form->Status();
    EXPECT_EQ(status->TipsArea->text(), "Register: " + w.comSim.Device());
    QAction *till1 = w.Choice("Till1");
    ASSERT_NE(till1, nullptr);
    till1->trigger();
    EXPECT_EQ(status->TipsArea->text(), "Register: Till1");
    EXPECT_TRUE(w.dir.Settings().contains("WindowRegister=Till1"));
    ASSERT_NE(w.Choice("Till1"), nullptr);
    EXPECT_TRUE(w.Choice("Till1")->isChecked());

    Part(*w.form, "TestItem")->trigger();
    EXPECT_EQ(w.dir.State.Model.ModelNo, 2);  // Till1's model
    TItemTable &plu = w.dir.State.Tables.PLU;
    plu.SetCell(1, pcBarcode, "5901234123457");
    plu.SetCell(1, pcName, "MLEKO");
    plu.SetCell(1, pcDept, "1");
    TDownloadDlg *download = w.form->Sessions().DownloadDialog();
    QTimer::singleShot(0, [&] {
        download->SetTicked(0, true);
        download->RangeEndEdit->setValue(2);
        download->OKBtn->click();
    });
    Part(*w.form, "DownloadItem")->trigger();

    EXPECT_TRUE(w.listSim.WaitUntilHeard());
    EXPECT_TRUE(SimPLURecord(w.listSim.Register(), 1).contains("MLEKO"));
    EXPECT_TRUE(w.comSim.WaitUntilHeard());
    EXPECT_TRUE(Frames(w.comSim.Register(), false).isEmpty());
    EXPECT_TRUE(QFile::exists(w.dir.Path("registers/@Till1/model2/") + imagefiles::Manifest));
    EXPECT_FALSE(QFileInfo::exists(w.dir.Path("registers/") +
                                   QUrl::toPercentEncoding(w.listSim.Device(), {}, "~")));

    // Back to the COM setting: the next Test goes there.
    w.Choice("Port of the Communication settings")->trigger();
    EXPECT_FALSE(w.dir.Settings().contains("WindowRegister"));
    Part(*w.form, "TestItem")->trigger();
    EXPECT_TRUE(w.comSim.WaitUntilHeard());
    EXPECT_FALSE(Frames(w.comSim.Register(), false).isEmpty());
    EXPECT_EQ(w.dir.State.Model.ModelNo, 0);
}
