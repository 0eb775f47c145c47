// The main window's settings commands: each opens its editor, made once, and
// the service information editor stands behind the service password.
#include <gtest/gtest.h>

#include <QAction>
#include <QInputDialog>
#include <QPushButton>

#include "guitest.h"
#include "mainform.h"
#include "settings/driverfrm.h"
#include "settings/headerfrm.h"
#include "settings/paradlg.h"
#include "settings/ratetabledlg.h"
#include "settings/registertablefrms.h"
#include "tempprogramdir.h"

namespace {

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
        QList<QWidget *> seen;
        QList<std::function<void(QWidget *)>> handlers;
        for (int i = 0; i < expected; ++i)
            handlers << [&seen](QWidget *w) {
                seen << w;
                static_cast<QDialog *>(w)->reject();
            };
        TModalScript script(handlers);
        action->trigger();
        QTest::qWait(10);
        return seen;
    }
    TTempProgramDir dir;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(MainFixture, EachCommandOpensItsEditor) {
    TMainForm &f = *form;
    const std::pair<QAction *, QWidget *> cases[] = {
        {f.ParameterItem, f.ParaDlg},        {f.PreferencesBtn, f.ParaDlg},
        {f.VatRateItem, f.VatrateFrm},       {f.VatRateBtn, f.VatrateFrm},
        {f.HeaderItem, f.HeaderFrm},         {f.HeaderBtn, f.HeaderFrm},
        {f.DiscountItem, f.frm_DiscountSet}, {f.DriverMessageItem, f.DriverFrm},
    };
    for (const auto &[action, dialog] : cases) {
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_EQ(ModalsOf(action), QList<QWidget *>{dialog});
    }
    EXPECT_EQ(f.ParaDlg->windowTitle(), "Parameter");
    EXPECT_EQ(f.HeaderFrm->windowTitle(), "Header");

    // The two table editors do not block the main window.
    f.TariffItem->trigger();
    EXPECT_TRUE(f.frm_TariffTaxMsg->isVisible());
    f.CarsItem->trigger();
    EXPECT_TRUE(f.frmCarMsg->isVisible());
    f.frm_TariffTaxMsg->btn2->click();
    f.frmCarMsg->btn2->click();
}

TEST_F(MainFixture, ServicePasswordGatesTheServiceInfoEditor) {
    TMainForm &f = *form;
    QStringList asked;
    QString answer;
    f.AskPassword = [&](const QString &caption, const QString &prompt) {
        asked << caption + "|" + prompt;
        return answer;
    };
    struct Case {
        QAction *action;
        QString answer;
        bool opens;
    };
    const Case cases[] = {
        {f.ServiceBtn, "73608214", true},
        {f.ServiceInfoItem, " 73608214 ", true},
        {f.ServiceBtn, "73608215", false},
        {f.ServiceInfoItem, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        answer = c.answer;
        const QList<QWidget *> opened = ModalsOf(c.action);
        EXPECT_EQ(opened, c.opens ? QList<QWidget *>{f.ServiceInfo} : QList<QWidget *>{});
    }
    EXPECT_EQ(asked, (QStringList{"PassWord|PassWord:", "Password|Password:", "PassWord|PassWord:",
                                  "Password|Password:"}));
    EXPECT_FALSE(dir.Settings().contains("73608214"));

    // The menu item's texts come from the shared text a language file may replace.
    dir.State.Texts.MessageTexts.sPassword = "Hasło";
    answer.clear();
    ModalsOf(f.ServiceInfoItem, 0);
    EXPECT_EQ(asked.last(), "Hasło|Hasło:");
}

TEST_F(MainFixture, ThePasswordBoxHidesWhatIsTyped) {
    TMainForm &f = *form;
    QStringList seen;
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
    f.ServiceBtn->trigger();
    EXPECT_EQ(seen, (QStringList{"PassWord|PassWord:", "ServiceInfo"}));
}
