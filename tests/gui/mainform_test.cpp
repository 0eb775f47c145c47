/*
 * Starts the program the way main() does and checks its main window: the title, menus, toolbar and
 * shortcuts it opens with, which commands each model shows, the windows it owns, Exit, the PLU
 * download line and the locked keys. StartedProgram is the shared start. It writes SYSTEM.CFG into
 * a temporary program folder only when settings are given, loads them, then builds and shows
 * TMainForm on that state. Model cases differ only in the Service value of [Other]. The shortcut
 * test swaps in a recording operator and a no-file Open, so no real dialog ever blocks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QToolBar>

#include "gui/formparts.h"
#include "items/itemdialogs.h"
#include "items/itemgrid.h"
#include "items/recyform.h"
#include "link/linkengine.h"
#include "mainform.h"
#include "progressform.h"
#include "recordingoperator.h"
#include "session/transferdlgs.h"
#include "settings/driverfrm.h"
#include "settings/headerfrm.h"
#include "settings/paradlg.h"
#include "settings/ratetabledlg.h"
#include "settings/registertablefrms.h"
#include "status.h"
#include "tempprogramdir.h"

namespace {

// Starts the program as main() does, in a folder of its own.
struct StartedProgram {
    // The state is loaded before the form is built because the form reads its model and texts from
    // it. With no settings there is no SYSTEM.CFG, so the defaults apply: port 1 and baud index 0.
    explicit StartedProgram(const QByteArray &settings = QByteArray()) {
        if (!settings.isEmpty()) dir.WriteSettings(settings);
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        form->show();
    }
    // Declared before form, so it outlives the form: members are destroyed in reverse order.
    TTempProgramDir dir;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

// No settings file at all, yet the title and clerk label match the Service=0 case of the next
// test.
TEST(MainForm, StartsWithDefaultsAndTheDesignedCommands) {
    StartedProgram p;
    TMainForm &f = *p.form;
    EXPECT_EQ(f.windowTitle(), "Veltrano Kalmiron Plus");
    EXPECT_EQ(Part<QLabel>(f, "ClerkLBL1")->text(), "Kalmiron Plus");
    EXPECT_EQ(p.dir.State.PortNo, 1);
    EXPECT_EQ(p.dir.State.BaudIndex, 0);

    QStringList menus;
    for (QAction *a : f.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Communication", "&Help"}));
    EXPECT_EQ(Part(f, "OpenItem")->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(Part(f, "SaveItem")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(Part(f, "DownloadItem")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(Part(f, "UploadItem")->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(Part(f, "UploadRPItem")->shortcut(), QKeySequence(Qt::Key_F7));

    // Only visible toolbar actions are listed, each as "text|tooltip", so commands a model hides
    // do not appear.
    QStringList visibleButtons;
    for (QAction *a : Part<QToolBar>(f, "Main")->actions())
        if (a->isVisible()) visibleButtons << a->text() + "|" + a->toolTip();
    EXPECT_EQ(visibleButtons,
              (QStringList{"START|Test", "Detect|Communication setting",
                           "COM|Communication setting", "New|New", "Open|Open", "Save|Save",
                           "Parameter|Preferences", "Header|Header", "Vat Rate|Vat Rate",
                           "Service|Service", "Fast|FastButton Set", "Recycling...|Recycling",
                           "Down|Download data", "Upload|Upload data", "Exit|Exit"}));
    EXPECT_TRUE(f.Status()->isVisible());
}

// The same checks run per Service value: 0 and 1 give a name limit of 24 and 40 for both PLU and
// department names, and only 4 shows tariff, discount and driver-message commands.
TEST(MainForm, ModelDecidesTitleAndMenus) {
    struct Case {
        int service;
        QString title;
        int nameLimit;
        // shown: SD, logos, recycling, fast keys, report, tariff, discount, driver
        bool sd, logos, recy, fast, report, tariff, discount, driver;
    } cases[] = {
        {0, "Veltrano Kalmiron Plus", 24, false, false, true, true, true, false, false, false},
        {1, "Veltrano KALMIRON E", 40, true, true, true, true, true, false, false, false},
        {4, "Veltrano VODEN T", 40, false, true, false, false, false, true, true, true},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh program folder, so no setting carries over from the previous
        // case.
        StartedProgram p(QString("[Other]\r\nService=%1\r\n").arg(c.service).toLatin1());
        TMainForm &f = *p.form;
        SCOPED_TRACE(c.service);
        EXPECT_EQ(f.windowTitle(), c.title);
        EXPECT_EQ(p.dir.State.Texts.PLU.Limits[pcName], c.nameLimit);
        EXPECT_EQ(p.dir.State.Texts.Dept.Limits[dcName], c.nameLimit);
        EXPECT_EQ(Part(f, "mniLoadSDData1")->isVisible(), c.sd);
        EXPECT_EQ(Part(f, "mniHeadLogo1")->isVisible(), c.logos);
        EXPECT_EQ(Part(f, "mniLogo1")->isVisible(), c.logos);
        EXPECT_EQ(Part(f, "N15")->isVisible(), c.logos);
        EXPECT_EQ(Part(f, "RecyItem")->isVisible(), c.recy);
        EXPECT_EQ(Part(f, "HotKey1")->isVisible(), c.fast);
        EXPECT_EQ(Part(f, "UploadRPItem")->isVisible(), c.report);
        EXPECT_EQ(Part(f, "mniariff1")->isVisible(), c.tariff);
        EXPECT_EQ(Part(f, "SetDiscount1")->isVisible(), c.discount);
        EXPECT_EQ(Part(f, "mniDriverMessage1")->isVisible(), c.driver);
        EXPECT_TRUE(Part(f, "mniCARS1")->isVisible());
    }
}

// QPointer turns null when its object is deleted, so after the form is reset every listed window
// must be gone. That includes the parentless progress window, which the form has to remove itself.
TEST(MainForm, WindowsItMakesGoWithIt) {
    StartedProgram p;
    TMainForm &f = *p.form;
    // The progress window stands alone: it disables the main window while it
    // shows, which would disable a child of it too.
    EXPECT_EQ(f.Progress()->parent(), nullptr);
    // The editors' grids belong to their editors.
    TTariffEditor *tariff = f.TariffDialog();
    TCarsEditor *cars = f.CarsDialog();
    ASSERT_TRUE(tariff && cars);
    EXPECT_EQ(tariff->StringGrid1->parent(), tariff);
    EXPECT_EQ(cars->StringGrid1->parent(), cars);

    const QList<QPointer<QObject>> made = {
        f.Progress(),
        f.Sessions().DownloadDialog(),
        f.Sessions().UploadDialog(),
        &f.Sessions().Link(),
        f.ParameterDialog(),
        f.Dialog<TVatRateEditor>(),
        f.DiscountDialog(),
        f.Dialog<THeaderEditor>(),
        f.DriverMessageDialog(),
        f.Dialog<TServiceInfo>(),
        tariff,
        cars,
        tariff->StringGrid1,
        cars->StringGrid1,
        f.Dialog<TRecyForm>(),
        f.Grid(TTableKind::PLU),
        f.Grid(TTableKind::Dept),
        &f.Document(),
        f.Document().Dialogs(),
    };
    for (const QPointer<QObject> &o : made) ASSERT_FALSE(o.isNull());
    // Destroys the form and everything it made; dir still lives until the end of the test.
    p.form.reset();
    int n = 0;
    for (const QPointer<QObject> &o : made) {
        SCOPED_TRACE(n++);
        EXPECT_TRUE(o.isNull());
    }
}

// Exit only hides the window; no unsaved-tables question appears, since nothing was changed.
TEST(MainForm, ExitClosesWithoutAsking) {
    StartedProgram p;
    Part(*p.form, "ExitItem")->trigger();
    EXPECT_FALSE(p.form->isVisible());
}

// The status bar's line after a PLU download: the records of the range, and
// the marked rows among them (the first ten named, the rest counted).
TEST(MainForm, PLUDownloadSummaryCountsTheRangeAndNamesItsRefusedRows) {
    struct Case {
        int first, last;
        QList<int> marked;
        QString line;
    } cases[] = {
        {1, 10, {}, "10 PLU records sent, none refused"},
        {4, 4, {}, "1 PLU record sent, none refused"},
        {1, 10, {3, 10, 11}, "10 PLU records sent, 2 refused: 3, 10"},
        {5, 9, {4, 5}, "5 PLU records sent, 1 refused: 5"},
        {1,
         20,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         "20 PLU records sent, 12 refused: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TTempProgramDir dir;
        dir.State.LoadStartSettings();
        TItemTable &plu = dir.State.Tables.PLU;
        // The rows are marked directly in the table, with no download run.
        for (int row : c.marked) plu.SetRefused(row, true);
        EXPECT_EQ(PLUDownloadSummary(plu, c.first, c.last), c.line);
    }
}

namespace {

// What a menu shows beside an item, as the menu itself paints it.
struct TMenuAccess : QMenu {
    using QMenu::initStyleOption;
};

// initStyleOption is protected in QMenu. Naming it through TMenuAccess gives a pointer to QMenu's
// member, which can then be called on any plain QMenu to get the text the menu paints.
QString ShownKeys(QMenu *menu, QAction *item) {
    QStyleOptionMenuItem option;
    void (QMenu::*init)(QStyleOptionMenuItem *, const QAction *) const =
        &TMenuAccess::initStyleOption;
    (menu->*init)(&option, item);
    // A menu item's painted text carries its shortcut after a tab. Without a tab, the first
    // shortcut in native text is used instead.
    if (option.text.contains(u'\t')) return option.text.section(u'\t', 1);
    return item->shortcut().toString(QKeySequence::NativeText);
}

}  // namespace

// An Open that asks for no file.
struct TNoFile : TItemDialogs {
    // Counts the Open requests; the empty string it returns stands for no file chosen.
    int Asked = 0;
    QString OpenItemFile(QWidget *) override {
        ++Asked;
        return QString();
    }
};

// The keys of every desktop program beside the register program's own: each
// key belongs to one command, none is a hidden command's, and the File menu
// shows them all. While the commands are locked only Ctrl+Q works.
TEST(MainForm, StandardShortcutsBesideTheOwnOnes) {
    // SetItemSeams replaces the operator and the item dialogs, so Open asks TNoFile and any
    // message lands in op.
    StartedProgram p;
    TMainForm &f = *p.form;
    TNoFile noFile;
    TRecordingOperator op;
    f.SetItemSeams(&op, &noFile);
    const struct {
        const char *item;
        QList<QKeySequence> keys;
        const char *shown;
    } cases[] = {
        {"NewItem", {QKeySequence("Ctrl+N")}, "Ctrl+N"},
        {"OpenItem", {QKeySequence(Qt::Key_F3), QKeySequence("Ctrl+O")}, "F3, Ctrl+O"},
        {"SaveItem", {QKeySequence("Ctrl+S")}, "Ctrl+S"},
        {"SaveasItem", {QKeySequence("Ctrl+Shift+S")}, "Ctrl+Shift+S"},
        {"ExitItem", {QKeySequence("Ctrl+Q")}, "Ctrl+Q"},
        {"DownloadItem", {QKeySequence(Qt::Key_F9)}, "F9"},
    };
    QMenu *file = Part<QMenu>(f, "FileMenu");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *a = Part(f, c.item);
        EXPECT_EQ(a->shortcuts(), c.keys);
        // The painted key text is checked only for items that are in the File menu.
        if (file->actions().contains(a)) {
            EXPECT_EQ(ShownKeys(file, a), c.shown);
        }
    }

    // One command per key, and none of the hidden commands' keys.
    QMap<QString, QString> owner;
    // Every action under the form is walked. A key string seen twice fails and names both actions.
    for (QAction *a : f.findChildren<QAction *>())
        for (const QKeySequence &k : a->shortcuts()) {
            const QString key = k.toString();
            EXPECT_FALSE(owner.contains(key))
                << qPrintable(key) << " " << qPrintable(owner.value(key)) << " "
                << qPrintable(a->objectName());
            owner[key] = a->objectName();
        }
    // These Ctrl+Alt keys must belong to no action at all.
    for (const char *hidden : {"Ctrl+Alt+F3", "Ctrl+Alt+F4", "Ctrl+Alt+F6", "Ctrl+Alt+F12"})
        EXPECT_FALSE(owner.contains(hidden)) << hidden;

    // Locked (no register found yet): Ctrl+O opens nothing, Ctrl+Q ends.
    ASSERT_TRUE(f.CommandsLocked());
    // Shortcuts fire only in the active window, so the test waits until the window manager has
    // made it active.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QSignalSpy opened(Part(f, "OpenItem"), &QAction::triggered);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened.count(), 0);
    // Even while locked, Ctrl+Q hides the window.
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.isVisible());
    // Unlocked, Ctrl+O is Open.
    f.show();
    f.LockCommands(true);
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(noFile.Asked, 1);
    // The spy starts after the locked Ctrl+Q, so it counts only this press.
    QSignalSpy exited(Part(f, "ExitItem"), &QAction::triggered);
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(exited.count(), 1);
    EXPECT_FALSE(f.isVisible());
}
