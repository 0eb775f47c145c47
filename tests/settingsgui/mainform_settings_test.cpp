// The main window's settings commands: each opens its editor, made once, and
// the service information editor stands behind the service password.
#include <gtest/gtest.h>

#include <QAction>
#include <QInputDialog>
#include <QPushButton>

#include "gui/formparts.h"
#include "guitest.h"
#include "mainform.h"
#include "settings/driverfrm.h"
#include "settings/headerfrm.h"
#include "settings/paradlg.h"
#include "settings/ratetabledlg.h"
#include "settings/registertablefrms.h"
#include "status.h"
#include "tempprogramdir.h"

namespace {

// Builds a main window on a temporary program directory; the start settings are loaded into that
// directory's state before the form is constructed on it.
struct MainFixture : ::testing::Test {
    MainFixture() {
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        form->show();
        form->LockCommands(true);  // as after a Test
    }
    // Triggers `action` and returns the modal windows it opened (each closed
    // with Cancel).
    QList<QWidget *> ModalsOf(QAction *action, int expected = 1) {
        // One handler is queued per expected modal window; each one records the window and closes
        // it with reject().
        QList<QWidget *> seen;
        QList<std::function<void(QWidget *)>> handlers;
        for (int i = 0; i < expected; ++i)
            handlers << [&seen](QWidget *w) {
                seen << w;
                static_cast<QDialog *>(w)->reject();
            };
        // The script is created before trigger() so that its timer is already polling when a modal
        // window comes up during the action.
        TModalScript script(handlers);
        action->trigger();
        QTest::qWait(10);
        // The handlers have already run by this point, so `seen` holds the windows in the order
        // they appeared.
        return seen;
    }
    TTempProgramDir dir;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(MainFixture, EachCommandOpensItsEditor) {
    TMainForm &f = *form;
    // The editors are fetched before any command runs, so the equality checks below show that
    // every command reuses these same instances, including where a button and a menu item share
    // one editor.
    QWidget *const para = f.ParameterDialog(), *const vat = f.Dialog<TVatRateEditor>(),
                   *const header = f.Dialog<THeaderEditor>();
    const std::pair<const char *, QWidget *> cases[] = {
        {"ParameterItem", para},
        {"PreferencesBtn", para},
        {"axRate1", vat},
        {"ToolbarButton972", vat},
        {"Message1", header},
        {"ToolbarButton971", header},
        {"SetDiscount1", f.DiscountDialog()},
        {"mniDriverMessage1", f.DriverMessageDialog()},
    };
    for (const auto &[action, dialog] : cases) {
        SCOPED_TRACE(action);
        ASSERT_NE(dialog, nullptr);
        // Part finds the action by its object name in the form; exactly one modal window, the
        // expected editor, must appear.
        EXPECT_EQ(ModalsOf(Part(f, action)), QList<QWidget *>{dialog});
    }
    EXPECT_EQ(para->windowTitle(), "Parameter");
    EXPECT_EQ(header->windowTitle(), "Header");

    // The two table editors do not block the main window.
    TTariffEditor *tariff = f.TariffDialog();
    TCarsEditor *cars = f.CarsDialog();
    // These actions are triggered directly rather than through ModalsOf, because no modal window
    // opens; each editor is already visible once trigger() returns.
    Part(f, "mniariff1")->trigger();
    EXPECT_TRUE(tariff->isVisible());
    Part(f, "mniCARS1")->trigger();
    EXPECT_TRUE(cars->isVisible());
    tariff->btn2->click();
    cars->btn2->click();
}

TEST_F(MainFixture, ServicePasswordGatesTheServiceInfoEditor) {
    TMainForm &f = *form;
    QStringList asked;
    QString answer;
    // Replaces the password prompt so that no real box appears; each call records "caption|prompt"
    // and returns whatever `answer` holds for the current case.
    f.Prompts().AskPassword = [&](const QString &caption, const QString &prompt) {
        asked << caption + "|" + prompt;
        return answer;
    };
    struct Case {
        QAction *action;
        QString answer;
        bool opens;
        QString said;  // in the status bar: a cancelled box says nothing
    };
    QAction *const button = Part(f, "ToolbarButton975"), *const item = Part(f, "mniServiceInfo");
    // The cases alternate between button and menu item: the exact password, the same password
    // padded with blanks (still accepted), one wrong digit (reported in the status bar), and an
    // empty answer (treated as cancelled, with nothing said).
    const Case cases[] = {
        {button, "73608214", true, ""},
        {item, " 73608214 ", true, ""},
        {button, "73608215", false, "Wrong password"},
        {item, "", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        answer = c.answer;
        // Clears the status caption so that each case sees only its own message.
        f.Status()->SetCaption(QString());
        const QList<QWidget *> opened = ModalsOf(c.action);
        EXPECT_EQ(opened,
                  c.opens ? QList<QWidget *>{f.Dialog<TServiceInfo>()} : QList<QWidget *>{});
        EXPECT_EQ(f.Status()->CaptionArea->text(), c.said);
    }
    // The toolbar button asks with "PassWord" and the menu item with "Password", matching the
    // alternating order of the cases.
    EXPECT_EQ(asked, (QStringList{"PassWord|PassWord:", "Password|Password:", "PassWord|PassWord:",
                                  "Password|Password:"}));
    // The accepted password is never written to the settings file.
    EXPECT_FALSE(dir.Settings().contains("73608214"));

    // The menu item's texts come from the shared text a language file may replace.
    dir.State.Texts.MessageTexts.sPassword = "Hasło";
    answer.clear();
    // The answer is empty, so no editor opens and zero modal windows are expected; only the prompt
    // texts are checked.
    ModalsOf(item, 0);
    EXPECT_EQ(asked.last(), "Hasło|Hasło:");
}

TEST_F(MainFixture, ThePasswordBoxHidesWhatIsTyped) {
    TMainForm &f = *form;
    QStringList seen;
    // The real input box runs here: the first handler types the password and accepts, and the
    // second catches the editor that then opens.
    TModalScript script({
        [&](QWidget *w) {
            auto *box = qobject_cast<QInputDialog *>(w);
            ASSERT_NE(box, nullptr);
            seen << box->windowTitle() + "|" + box->labelText();
            EXPECT_EQ(box->textEchoMode(), QLineEdit::Password);
            box->setTextValue("73608214");
            box->accept();
        },
        [&](QWidget *w) {
            seen << w->objectName();
            static_cast<QDialog *>(w)->reject();
        },
    });
    Part(f, "ToolbarButton975")->trigger();
    EXPECT_EQ(seen, (QStringList{"PassWord|PassWord:", "ServiceInfo"}));
}
