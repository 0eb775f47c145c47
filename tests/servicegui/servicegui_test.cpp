// The main window's hidden key combinations, the access code prompt, the data
// range dialog, the confirmation before a program download and the change of
// the two secrets, offscreen; the dump and the parameter download against the
// simulated register.
#include <gtest/gtest.h>

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include "../settingsgui/guitest.h"
#include "framelog.h"
#include "gui/formparts.h"
#include "items/itemgrid.h"
#include "link/linkengine.h"
#include "mainform.h"
#include "progressform.h"
#include "service/datadlg.h"
#include "service/passworddlg.h"
#include "settings/paradlg.h"
#include "settings/servicepassword.h"
#include "sim/simfixture.h"
#include "tempprogramdir.h"

namespace {

// The main window with its prompts recorded: the access code prompt answers
// `answer`, the program file dialog gives no file, the viewer opens nothing.
struct ServiceWindow : ::testing::Test {
    ServiceWindow() {
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        // Records caption and prompt joined by "|", so one string such as "PassWord|PassWord:" is
        // compared, and returns whatever `answer` holds at the call, so a test may change it
        // between presses.
        form->Prompts().AskPassword = [this](const QString &caption, const QString &prompt) {
            asked << caption + "|" + prompt;
            return answer;
        };
        // Each call is counted and gives an empty path; the count is how the tests see that an
        // answer was accepted.
        form->Prompts().AskProgramFile = [this] {
            ++fileDialogs;
            return QString();
        };
        // Records the path and returns `viewerOpens`, so setting that to false sends the window
        // down the branch where the listing cannot be shown.
        form->Prompts().OpenDocument = [this](const QString &path) {
            opened << path;
            return viewerOpens;
        };
        ShowActive(form.get());
    }

    // Presses the keys on `target` and lets the command run.
    void Press(QWidget *target, int key, Qt::KeyboardModifiers modifiers) {
        // The focus is set first because the tests check that the combinations work from whichever
        // widget has it; the fixed 20 ms wait only covers short commands, and longer ones are
        // awaited with WaitFor.
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QTest::qWait(20);
    }

    // Declared before `form`, so the window built from `dir.State` is destroyed before the
    // directory and its state.
    TTempProgramDir dir;
    std::unique_ptr<TMainForm> form;
    QStringList asked, opened;
    QString answer;
    int fileDialogs = 0;
    bool viewerOpens = true;
};

// Both modifiers together; a test adds Shift to check that an extra modifier is still accepted.
constexpr Qt::KeyboardModifiers CtrlAlt = Qt::ControlModifier | Qt::AltModifier;

}  // namespace

// Six modifier sets on three widgets: only sets holding both Ctrl and Alt bring up the prompt,
// with or without Shift.
TEST_F(ServiceWindow, TheCombinationsNeedCtrlAndAltWhereverTheFocusIs) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool handled;
    };
    const Case cases[] = {
        {CtrlAlt, true},
        {CtrlAlt | Qt::ShiftModifier, true},
        {Qt::ControlModifier, false},
        {Qt::AltModifier, false},
        {Qt::NoModifier, false},
        {Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    // Two grids and the report box, so the combination is checked wherever the focus lies.
    const QList<QWidget *> targets = {form->Grid(TTableKind::PLU), form->Grid(TTableKind::Dept),
                                      form->ReportBox()};
    for (QWidget *target : targets) {
        for (const Case &c : cases) {
            SCOPED_TRACE(target->objectName().toStdString() + " " +
                         std::to_string(int(c.modifiers)));
            // Cleared on each case so the count belongs to this press alone.
            asked.clear();
            Press(target, Qt::Key_F12, c.modifiers);
            EXPECT_EQ(asked.size(), c.handled ? 1 : 0);
        }
    }
    // `answer` stays empty here, and every handled press is refused without opening the program
    // file dialog.
    EXPECT_EQ(fileDialogs, 0);  // an empty answer opens nothing
}

// Every action, the menu bar and the main toolbar are disabled to mimic a locked window; the key
// combinations must still reach their commands.
TEST_F(ServiceWindow, TheCombinationsWorkWhileTheWindowIsLocked) {
    for (QAction *a : form->findChildren<QAction *>()) a->setEnabled(false);
    form->menuBar()->setEnabled(false);
    Part<QToolBar>(*form, "Main")->setEnabled(false);
    Press(form->Grid(TTableKind::PLU), Qt::Key_F12, CtrlAlt);
    // F12 still brings up the prompt, and F3 still fills the tables, as "PLU-1" in row 1 shows.
    EXPECT_EQ(asked, QStringList{"PassWord|PassWord:"});
    Press(form->Grid(TTableKind::PLU), Qt::Key_F3, CtrlAlt);
    EXPECT_EQ(dir.State.Tables.PLU.Cell(1, pcName), "PLU-1");
}

// Alt alone leaves PLU 1 empty; with Ctrl as well, PLU 9 and department 1 get their generated
// names.
TEST_F(ServiceWindow, CtrlAltF3FillsTheTablesAndAltF3DoesNot) {
    Press(form->Grid(TTableKind::Dept), Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(dir.State.Tables.PLU.Cell(1, pcName), "");
    Press(form->Grid(TTableKind::Dept), Qt::Key_F3, CtrlAlt);
    EXPECT_EQ(dir.State.Tables.PLU.Cell(9, pcName), "PLU-9");
    EXPECT_EQ(dir.State.Tables.Dept.Cell(1, dcName), "GRUPA-1");
}

// Blanks and tabs around the answer are tolerated, but case and every character must match; an
// empty answer is refused.
TEST_F(ServiceWindow, OnlyTheAccessCodeItselfLeadsToTheProgramFile) {
    struct Case {
        QString answer;
        bool opens;
    };
    const Case cases[] = {
        {"mirob4826", true},  {"mirob4826 ", true}, {" mirob4826\t", true},
        {"MIROB4826", false}, {"mirob4827", false}, {"", false},
    };
    // `fileDialogs` is reset per case, so each expectation counts only its own press.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        answer = c.answer;
        fileDialogs = 0;
        Press(form->Grid(TTableKind::PLU), Qt::Key_F12, CtrlAlt);
        EXPECT_EQ(fileDialogs, c.opens ? 1 : 0);
    }
    // Nothing about a wrong answer is said.
    EXPECT_FALSE(form->Progress()->isVisible());
    // No modal dialog is left open, so a refused answer shows no message.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// ShowMessage is replaced, so a refusal is collected as text instead of opening a box.
TEST_F(ServiceWindow, AChangedAccessCodeOpensAndTheOldOneNoLonger) {
    TPasswordDlg &dlg = *form->Dialog<TPasswordDlg>();
    QStringList messages;
    dlg.ShowMessage = [&](const QString &text) { messages << text; };
    struct Case {
        int secret;  // 0 service password, 1 access code
        QString current, fresh, repeat;
        bool applies;
        QString message;  // part of it
    };
    // The rows depend on their order: the refused rows leave the old secret in place for the rows
    // after them, and only the last row of each secret stores a new one.
    const Case cases[] = {
        {1, "mirob4827", "7777", "7777", false, "The current access code is not right."},
        {1, "mirob4826", "7777", "7778", false, "differ"},
        {1, "mirob4826", "", "", false, "it is empty"},
        {1, "mirob4826", " 7777", " 7777", false, "begins or ends with a blank"},
        {1, "mirob4826", "7777", "7777", true, ""},
        {0, "7777", "1111", "1111", false, "The current service password is not right."},
        {0, "73608214", "1111", "1111", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.current + " -> " + c.fresh).toStdString());
        messages.clear();
        dlg.SecretButtons->button(c.secret)->setChecked(true);
        dlg.CurrentEd->setText(c.current);
        dlg.NewEd->setText(c.fresh);
        dlg.RepeatEd->setText(c.repeat);
        // Apply returns true only when the change was stored; a refused change reports exactly one
        // message, checked by substring.
        EXPECT_EQ(dlg.Apply(), c.applies);
        if (c.applies) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
        }
    }
    // Checked against the settings file itself: after the changes the old values fail and the new
    // ones pass.
    const QString path = dir.State.SettingsPath();
    EXPECT_FALSE(CheckAccessCode(path, "mirob4826"));
    EXPECT_TRUE(CheckAccessCode(path, "7777"));
    EXPECT_TRUE(CheckServicePassword(path, "1111"));
    EXPECT_FALSE(CheckServicePassword(path, "73608214"));

    // Through the window, the old access code no longer opens the file dialog and the new one
    // does.
    answer = "mirob4826";
    Press(form->Grid(TTableKind::PLU), Qt::Key_F12, CtrlAlt);
    EXPECT_EQ(fileDialogs, 0);
    answer = "7777";
    Press(form->Grid(TTableKind::PLU), Qt::Key_F12, CtrlAlt);
    EXPECT_EQ(fileDialogs, 1);
}

TEST_F(ServiceWindow, TheChangeDialogIsReachedFromTheFileMenuAndHidesWhatIsTyped) {
    // The script rejects the dialog after checking that all three edits mask what is typed.
    TModalScript script({[](QWidget *w) {
        auto *dlg = qobject_cast<TPasswordDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        for (QLineEdit *e : {dlg->CurrentEd, dlg->NewEd, dlg->RepeatEd})
            EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        dlg->reject();
    }});
    QAction *change = Part(*form, "mniChangePassword");
    // The action must sit in the File menu, not only exist somewhere on the form.
    ASSERT_TRUE(Part<QMenu>(*form, "FileMenu")->actions().contains(change));
    change->trigger();
    EXPECT_EQ(script.Seen, QStringList{"TPasswordDlg"});
}

TEST_F(ServiceWindow, TheAccessCodePromptHidesWhatIsTyped) {
    // The window's own prompt this time.
    TMainForm fresh(dir.State);
    fresh.Prompts().AskProgramFile = [this] {
        ++fileDialogs;
        return QString();
    };
    ShowActive(&fresh);
    QStringList seen;
    TModalScript script({[&](QWidget *w) {
        auto *box = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(box, nullptr);
        seen << box->windowTitle() + "|" + box->labelText();
        EXPECT_EQ(box->textEchoMode(), QLineEdit::Password);
        EXPECT_EQ(box->textValue(), "");
        // A trailing blank is typed on purpose; it is still accepted, as in the table of answers.
        box->setTextValue("mirob4826 ");
        box->accept();
    }});
    Press(fresh.Grid(TTableKind::PLU), Qt::Key_F12, CtrlAlt);
    // WaitFor is needed because the prompt runs modally and the file dialog comes only after the
    // script accepts it.
    EXPECT_TRUE(WaitFor([&] { return fileDialogs == 1; }));
    EXPECT_EQ(seen, QStringList{"PassWord|PassWord:"});
}

TEST(DataDlg, DefaultsHexKeysAndTheRangeItGives) {
    TDataDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Data range");
    EXPECT_EQ(dlg.Edit1->text(), "0");
    EXPECT_EQ(dlg.Edit2->text(), "8");
    EXPECT_EQ(dlg.AreaButtons->checkedId(), 0);
    EXPECT_EQ(dlg.AreaButtons->button(0)->text(), "ROM");
    EXPECT_EQ(dlg.AreaButtons->button(1)->text(), "RAM");

    ShowActive(&dlg);
    dlg.Edit1->clear();
    dlg.Edit1->setFocus();
    // Only hex digits survive typing: from "1g2Z-fA x" the keys 1, 2, f and A stay, giving "12fA";
    // then Backspace drops A and 'b' typed at Home gives "b12f".
    QTest::keyClicks(dlg.Edit1, "1g2Z-fA x");
    EXPECT_EQ(dlg.Edit1->text(), "12fA");
    QTest::keyClick(dlg.Edit1, Qt::Key_Backspace);
    QTest::keyClick(dlg.Edit1, Qt::Key_Home);
    QTest::keyClick(dlg.Edit1, 'b');
    EXPECT_EQ(dlg.Edit1->text(), "b12f");
    dlg.hide();

    struct Case {
        QString base, count;
        int area;
        bool ok;
        TDumpRange range;
    };
    // The base is hex from 0 to FFFF, with surrounding blanks trimmed; the count is a positive
    // decimal without a sign. So "10000", "-1", "0", "+2" and non-digits are refused.
    const Case cases[] = {
        {"1F", "2", 1, true, {0x1F, 2, 1}}, {"ffff", "1", 0, true, {0xFFFF, 1, 0}},
        {" 0 ", "8", 0, true, {0, 8, 0}},   {"", "8", 0, false, {}},
        {"G", "8", 0, false, {}},           {"1F", "x", 0, false, {}},
        {"1F", "0", 0, false, {}},          {"10000", "1", 0, false, {}},
        {"-1", "1", 0, false, {}},          {"1F", "+2", 0, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.base + "/" + c.count).toStdString());
        dlg.Edit1->setText(c.base);
        dlg.Edit2->setText(c.count);
        dlg.AreaButtons->button(c.area)->setChecked(true);
        // Starting every field at -5 shows that a successful Range writes all three.
        TDumpRange r{-5, -5, -5};
        EXPECT_EQ(dlg.Range(r), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.BasePage, c.range.BasePage);
            EXPECT_EQ(r.PageCount, c.range.PageCount);
            EXPECT_EQ(r.Area, c.range.Area);
        }
    }
    // OK with a text that does not convert ends as Cancel does.
    dlg.Edit2->setText("x");
    // OK with a count of "x" makes Execute return false, the same result as Cancel.
    TModalScript script({[&](QWidget *w) { static_cast<TDataDlg *>(w)->OKBtn->click(); }});
    TDumpRange r;
    EXPECT_FALSE(dlg.Execute(r));
}

// Return presses the default button, No, so Confirm gives false after the text is shown once.
TEST(ConfirmBox, NoIsTheDefaultAnswer) {
    QWidget main;
    TProgressForm progress(&main);
    QStringList seen;
    TModalScript script({[&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        seen << box->text();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Return);
    }});
    EXPECT_FALSE(progress.Confirm("Send this program to the register?"));
    EXPECT_EQ(seen, QStringList{"Send this program to the register?"});
}

namespace {

// The window on the simulated register.
struct SimServiceWindow : ServiceWindow {
    // SetUp runs after the fixture's constructor, so the form already exists; the device is known
    // only once the simulator has started, and only then is it put into the state.
    void SetUp() override {
        sim.Register().SetTypeCode(10);
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        dir.State.PortDevice = sim.Device();
        form->Sessions().Link().SetTiming(TSimFixture::ShortTiming());
    }
    TSimFixture sim;
};

}  // namespace

TEST_F(SimServiceWindow, CtrlAltF6DumpsTheRangeAndShowsTheListing) {
    // Each byte is its index times 13, truncated to a char, so a dump taken from the wrong offset
    // does not match.
    QByteArray ram(0x3000, '\0');
    for (int i = 0; i < ram.size(); ++i) ram[i] = char(i * 13);
    sim.Register().SetRam(ram);
    QStringList defaults;
    TModalScript script({[&](QWidget *w) {
        auto *dlg = qobject_cast<TDataDlg *>(w);
        ASSERT_NE(dlg, nullptr);
        defaults << dlg->windowTitle() << dlg->Edit1->text() << dlg->Edit2->text();
        dlg->Edit1->setText("1F");
        dlg->Edit2->setText("2");
        dlg->AreaButtons->button(1)->setChecked(true);
        dlg->OKBtn->click();
    }});
    Press(form->Grid(TTableKind::PLU), Qt::Key_F6, CtrlAlt);
    ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
    // Inside the window the dialog carries the title "Upload data range", not the standalone "Data
    // range".
    EXPECT_EQ(defaults, (QStringList{"Upload data range", "0", "8"}));
    EXPECT_EQ(opened, QStringList{dir.Path("TEMP.LOG")});
    // Base page 0x1F in RAM with 2 pages: offset 0x1F * 256 = 0x1F00 and length 2 * 256 = 512
    // bytes, and the listing starts at that address.
    EXPECT_EQ(dir.ReadFile("TEMP.BIN"), ram.mid(0x1F00, 512));
    EXPECT_TRUE(dir.ReadFile("TEMP.LOG").startsWith("00001F00  "));
    EXPECT_FALSE(form->Sessions().SessionRunning());
}

TEST_F(SimServiceWindow, AListingThatNoViewerOpensIsNamed) {
    viewerOpens = false;
    QStringList texts;
    // The first script accepts the defaults, and the second records the message that names the
    // listing's path.
    TModalScript script({[](QWidget *w) { static_cast<TDataDlg *>(w)->OKBtn->click(); },
                         [&](QWidget *w) {
                             auto *box = qobject_cast<QMessageBox *>(w);
                             ASSERT_NE(box, nullptr);
                             texts << box->text();
                             box->accept();
                         }});
    Press(form->Grid(TTableKind::PLU), Qt::Key_F6, CtrlAlt);
    ASSERT_TRUE(WaitFor([&] { return !texts.isEmpty(); }));
    EXPECT_EQ(texts, QStringList{"The listing could not be opened; it is in " +
                                 QDir::toNativeSeparators(dir.Path("TEMP.LOG"))});
    // The default 8 pages give 8 * 256 = 2048 bytes.
    EXPECT_EQ(dir.ReadFile("TEMP.BIN").size(), 8 * 256);
}

TEST_F(SimServiceWindow, CtrlAltF4SendsTheParametersOnlyAfterOK) {
    // Cancel must send nothing; the 50 ms wait leaves time for any stray frame before the
    // register's log is checked.
    TModalScript cancel({[](QWidget *w) { static_cast<TParameterDlg *>(w)->CancelBtn->click(); }});
    Press(form->Grid(TTableKind::PLU), Qt::Key_F4, CtrlAlt);
    ASSERT_TRUE(WaitFor([&] { return cancel.Seen.size() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(cancel.Seen, QStringList{"TParameterDlg"});
    EXPECT_TRUE(sim.Register().Log().isEmpty());

    TModalScript ok({[](QWidget *w) { static_cast<TParameterDlg *>(w)->OKBtn->click(); }});
    Press(form->Grid(TTableKind::PLU), Qt::Key_F4, CtrlAlt);
    // The session ends with the "14/2" frame, awaited for up to 5000 ms, and then the session must
    // stop running.
    ASSERT_TRUE(WaitFor([&] { return Frames(sim.Register()).contains("14/2"); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return !form->Sessions().SessionRunning(); }, 5000));
    ASSERT_TRUE(sim.WaitUntilHeard());
    // On a loaded machine a late answer makes the link send a frame again
    // (the disconnect's copy then goes unheard at the register's own speed):
    // the frames are compared without repeats and unheard copies.
    const QStringList frames = WithoutRepeats(Frames(sim.Register(), false));
    // Three opening frames come first and the closing frame comes last; everything between them is
    // a parameter read (1/) or write (5/), with block 0 read at least once.
    EXPECT_EQ(frames.mid(0, 3), kOpening);
    EXPECT_EQ(frames.last(), "14/2");
    // The parameter image is read, then written: nothing else goes.
    const QStringList blocks = frames.mid(3, frames.size() - 4);
    EXPECT_TRUE(blocks.contains("1/0")) << frames.join(' ').toStdString();
    for (const QString &f : blocks)
        EXPECT_TRUE(f.startsWith("1/") || f.startsWith("5/")) << f.toStdString();
}
