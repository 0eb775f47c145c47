// The settings editors' transfer buttons in the main window, against the
// simulated register: the service information editor's DownLoad and Upload,
// and the DownLoad of the tariff and car editors.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/formparts.h"
#include "guitest.h"
#include "link/linkengine.h"
#include "mainform.h"
#include "progressform.h"
#include "settings/driverfrm.h"
#include "settings/inifile.h"
#include "settings/registertablefrms.h"
#include "sim/simfixture.h"
#include "sim/simparams.h"
#include "tempprogramdir.h"

namespace {

struct TransferFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        dir.State.PortDevice = sim.Device();
        form->Sessions().Link().SetTiming(TSimFixture::ShortTiming());
        form->show();
        // While the progress window shows, remember which window takes input
        // above all others; press its OK when it waits on an error line.
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            TProgressForm *progress = form->Progress();
            if (!progress->isVisible()) return;
            QWidget *top = QApplication::activeModalWidget();
            if (topWhileShown.isEmpty() || topWhileShown.last() != top) topWhileShown << top;
            if (progress->OKBtn->isVisible()) {
                errorLines << progress->StatusLabel->text();
                progress->OKBtn->click();
            }
        });
        watch.start();
        blockedFilter.Target = form->Progress();
        form->Progress()->installEventFilter(&blockedFilter);
    }
    // Counts the times the progress window was blocked by another modal window
    // while it showed.
    struct TBlockedFilter : QObject {
        QWidget *Target = nullptr;
        int Blocked = 0;
        bool eventFilter(QObject *o, QEvent *e) override {
            if (o == Target && e->type() == QEvent::WindowBlocked && Target->isVisible()) ++Blocked;
            return false;
        }
    } blockedFilter;
    void TearDown() override {
        for (QWidget *w : {static_cast<QWidget *>(form->TariffDialog()),
                           static_cast<QWidget *>(form->CarsDialog())})
            w->hide();
    }

    // Opens the service information editor as the main window does (modal)
    // and runs `use` on it; the editor is closed afterwards.
    void WithServiceInfo(const std::function<void(TServiceInfo &)> &use) {
        TModalScript script({[&](QWidget *w) {
            auto *dlg = qobject_cast<TServiceInfo *>(w);
            ASSERT_NE(dlg, nullptr);
            use(*dlg);
            dlg->reject();
        }});
        form->Dialog<TServiceInfo>()->exec();
    }

    // Types `keys` into data cell (row, column) of a register table grid.
    static void TypeInto(TRegisterGrid *grid, int row, int column, const QString &keys) {
        grid->setFocus();
        grid->setCurrentCell(row - 1, column - 1);
        for (QChar c : keys) {
            QWidget *target =
                grid->Editing() ? QApplication::focusWidget() : static_cast<QWidget *>(grid);
            QTest::keyClick(target, c.toLatin1());
        }
    }

    TSimFixture sim;
    TTempProgramDir dir;
    std::unique_ptr<TMainForm> form;
    QTimer watch;
    QList<QWidget *> topWhileShown;
    QStringList errorLines;
};

}  // namespace

TEST_F(TransferFixture, ServiceInfoUploadShowsTheRegistersTextsAndDownLoadSendsTheEdits) {
    const TSimParamOffsets at{24};
    WithServiceInfo([&](TServiceInfo &dlg) {
        EXPECT_TRUE(dlg.btn_DownLoad->isEnabled());
        EXPECT_TRUE(dlg.btn_Upload->isEnabled());
        dlg.btn_Upload->click();
        EXPECT_EQ(dlg.edt_FirmName->text(), "SERWIS KAS SIM");
        EXPECT_EQ(dlg.edt_TeleNum2->text(), "221234567");
        // The upload stored the whole image, not only the service texts.
        EXPECT_EQ(TIniFile(dir.State.SettingsPath()).ReadString("TaxDefault", "VAT1", ""), "23.00");

        dlg.edt_FirmName->setText("NOWA FIRMA");
        dlg.edt_ServiceSurnName->setText("");
        dlg.btn_DownLoad->click();
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_TRUE(errorLines.isEmpty()) << errorLines.join("; ").toStdString();
    const QByteArray image = SimParamImage(sim.Register());
    EXPECT_EQ(image.mid(at.Keeper(0), 11), QByteArray("NOWA FIRMA", 11));
    EXPECT_EQ(image[at.Keeper(2)], '\0');
    EXPECT_EQ(image.mid(at.Keeper(1), 4), QByteArray("JAN", 4));
    EXPECT_EQ(TIniFile(dir.State.SettingsPath()).ReadString("Default", "Keeper Firmname", ""),
              "NOWA FIRMA");
    // Both progress windows stood above the modal editor, so their buttons
    // could be pressed.
    ASSERT_FALSE(topWhileShown.isEmpty());
    for (QWidget *top : topWhileShown) EXPECT_EQ(top, form->Progress());
    EXPECT_EQ(blockedFilter.Blocked, 0);
}

// An error line over the modal editor waits for an OK the operator can
// press; afterwards the edits show the file, which the failed upload left.
TEST_F(TransferFixture, FailedTransferFromTheServiceInfoEditorEndsOnTheOperatorsOK) {
    TIniFile(dir.State.SettingsPath()).WriteString("Default", "Keeper Firmname", "OLD");
    sim.Register().SetSilent(true);
    form->Sessions().Link().Timing.HandshakeReply = TSimFixture::SilentReply;
    WithServiceInfo([&](TServiceInfo &dlg) {
        dlg.edt_FirmName->setText("TYPED");
        dlg.btn_Upload->click();
        EXPECT_EQ(dlg.edt_FirmName->text(), "OLD");
    });
    EXPECT_EQ(errorLines, QStringList{"Connect...Error"});
    ASSERT_FALSE(topWhileShown.isEmpty());
    EXPECT_EQ(topWhileShown.last(), form->Progress());
    EXPECT_EQ(blockedFilter.Blocked, 0);
    EXPECT_FALSE(form->Sessions().Link().isActive());
    // Back to a window that is not modal for the main window's own sessions.
    EXPECT_EQ(form->Progress()->windowModality(), Qt::NonModal);
}

TEST_F(TransferFixture, TableEditorsDownLoadWhatTheGridShows) {
    TTariffEditor *tariff = form->TariffDialog();
    Part(*form, "mniariff1")->trigger();
    ASSERT_TRUE(ShowActive(tariff));
    ASSERT_TRUE(tariff->btnDownLoad->isEnabled());
    TypeInto(tariff->StringGrid1, 5, 1, "c");
    tariff->btnDownLoad->click();  // the cell is still being edited
    EXPECT_TRUE(tariff->isVisible());
    EXPECT_EQ(dir.State.RegisterTables.Tariff[4], 0x43);
    QByteArray block(256, '\0');
    block[4] = 0x43;
    EXPECT_EQ(SimTariffBlock(sim.Register()), block);

    TCarsEditor *cars = form->CarsDialog();
    Part(*form, "mniCARS1")->trigger();
    ASSERT_TRUE(ShowActive(cars));
    TypeInto(cars->StringGrid1, 2, 1, "AB");
    cars->btnDownLoad->click();
    EXPECT_EQ(dir.State.RegisterTables.Cars[1].Id, "AB");
    EXPECT_EQ(SimCarBlocks(sim.Register()).mid(21, 4), QByteArray::fromHex("01414200"));
    EXPECT_TRUE(errorLines.isEmpty()) << errorLines.join("; ").toStdString();
}
