// Head Logo, Tail Logo and Load SD Data from the main window's menu, the logo
// preview and the folder chooser, offscreen, against the simulated register.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "gui/formparts.h"
#include "items/itemfiles.h"
#include "link/linkengine.h"
#include "logo/logo.h"
#include "mainform.h"
#include "progressform.h"
#include "recordingoperator.h"
#include "settings/inifile.h"
#include "settings/logopreviewdlg.h"
#include "settings/logosddialogs.h"
#include "sim/simfixture.h"
#include "sim/simlogo.h"
#include "sim/simsdcard.h"
#include "status.h"
#include "tempprogramdir.h"

namespace {

// The operator's answers to the logo and SD-card dialogs, and what they were shown.
struct TScript : TLogoSdDialogs {
    // The path OpenLogoFile hands back; Picture() writes the PNG it names.
    QString Picture;
    // The preview's answer. False must leave both logo.hex and the register untouched.
    bool Send = true;
    QString Folder;
    // One line per dialog call, in the order the calls came, for example "open" then "preview Head
    // Logo".
    QStringList Shown;
    // The record as the preview got it. It is compared with logo.hex and the register's record to
    // show that what was previewed is what was sent.
    QByteArray Previewed;

    QString OpenLogoFile(QWidget *) override {
        Shown << "open";
        return Picture;
    }
    bool ConfirmLogo(QWidget *, const QByteArray &record, const QString &caption) override {
        Shown << "preview " + caption;
        Previewed = record;
        return Send;
    }
    // Notes the folder the chooser would start at. The empty Folder it returns by default works as
    // a cancel in LoadSDData tests.
    QString ChooseSDFolder(QWidget *, const QString &start) override {
        Shown << "folder at " + start;
        return Folder;
    }
};

// The main window of model 1 on the simulated register of the same model.
struct LogoSdWindow : ::testing::Test {
    // dir is destroyed last and form first, because members go in reverse declaration order.
    TTempProgramDir dir;
    TSimFixture sim;
    std::unique_ptr<TMainForm> form;
    // Owned by the form through setParent, so the form's destruction deletes it.
    TScript *script = nullptr;
    QTimer answer;
    QStringList errorLines;

    // The register is given type code 11 before it starts. Service=1 selects the model with SD and
    // logo commands, and DirStr is the folder the SD chooser opens at.
    void SetUp() override {
        sim.Register().SetTypeCode(11);
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
        dir.WriteSettings("[Other]\r\nService=1\r\nDirStr=/media/card\r\n");
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        // The state is pointed at the simulated register's device, and short timings keep each
        // session fast.
        dir.State.PortDevice = sim.Device();
        form->Sessions().Link().SetTiming(TSimFixture::ShortTiming());
        form->show();
        script = new TScript;
        script->setParent(form.get());
        // From here on, the sessions ask the script instead of real dialogs.
        form->Sessions().SetLogoDialogs(script);
        // An error line would wait for the operator: note it and press OK.
        answer.setInterval(5);
        // errorLines lets a test assert that no error line appeared during a session.
        QObject::connect(&answer, &QTimer::timeout, [this] {
            TProgressForm *progress = form->Progress();
            if (progress->isVisible() && progress->OKBtn->isVisible()) {
                errorLines << progress->StatusLabel->text();
                progress->OKBtn->click();
            }
        });
        // Every 5 ms while tests trigger actions whose sessions run their own event loops.
        answer.start();
    }

    // Writes a w by h grey PNG to picture.png, replacing any earlier one, and returns its path.
    QString Picture(int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(90, 90, 90));
        image.save(dir.Path("picture.png"), "PNG");
        return dir.Path("picture.png");
    }
};

}  // namespace

// A 100-dot-wide picture is widened to 104 dots, 13 bytes of 8 dots per row. 13 × 20 rows = 260,
// plus a 16-byte head, gives the 276 bytes checked.
TEST_F(LogoSdWindow, TheLogoIsSentOnlyAfterThePreviewsSend) {
    script->Picture = Picture(100, 20);
    script->Send = false;
    Part(*form, "mniHeadLogo1")->trigger();
    EXPECT_EQ(script->Shown, (QStringList{"open", "preview Head Logo"}));
    EXPECT_EQ(script->Previewed.size(), 16 + 13 * 20);
    EXPECT_FALSE(QFile::exists(dir.Path("logo.hex")));
    EXPECT_TRUE(sim.Register().Log().isEmpty());

    script->Send = true;
    // The same picture again through Tail Logo; this time the preview says Send.
    Part(*form, "mniLogo1")->trigger();
    EXPECT_EQ(script->Shown.last(), "preview Tail Logo");
    EXPECT_EQ(dir.ReadFile("logo.hex"), script->Previewed);
    EXPECT_EQ(SimLogoRecord(sim.Register(), TLogoKind::Tail), script->Previewed);
    // Only the tail record reached the register; the head stayed empty.
    EXPECT_TRUE(SimLogoRecord(sim.Register(), TLogoKind::Head).isEmpty());
    EXPECT_EQ(form->Status()->CaptionArea->text(), "Tail Logo sent: 104 x 20 pixels");
    EXPECT_TRUE(errorLines.isEmpty()) << errorLines.join("\n").toStdString();
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(LogoSdWindow, LoadSDDataStartsAtTheLastFolderAndKeepsTheNewOne) {
    const QString card = dir.Path("card");
    QDir().mkpath(card);
    // A 64-byte department record whose name starts with SOAP; Dept.Name(1) must read it back.
    QByteArray dept(64, '\0');
    dept.replace(0, 4, "SOAP");
    dept[40] = 1;
    QFile f(card + "/DEP.hex");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dept);
    f.close();
    dir.State.Tables.PLU.SetCell(1, pcName, "GONE");

    // Cancel: nothing changes.
    const QByteArray settings = dir.Settings();
    // Folder is still empty here, so the chooser's answer is a cancel.
    Part(*form, "mniLoadSDData1")->trigger();
    EXPECT_EQ(script->Shown, QStringList{"folder at /media/card"});
    EXPECT_EQ(dir.State.Tables.PLU.Name(1), "GONE");
    EXPECT_EQ(dir.Settings(), settings);

    script->Folder = card;
    Part(*form, "mniLoadSDData1")->trigger();
    // The card has no PLU file, yet the PLU table is replaced: the name set before is gone.
    EXPECT_EQ(dir.State.Tables.PLU.Name(1), "");
    EXPECT_EQ(dir.State.Tables.Dept.Name(1), "SOAP");
    // The chosen folder is kept as DirStr, and the next chooser starts there.
    EXPECT_EQ(TIniFile(dir.State.SettingsPath()).ReadString("Other", "DirStr", ""), card);
    EXPECT_TRUE(dir.State.Tables.Modified);
    // Saved meanwhile, so that no question about unsaved tables comes.
    dir.State.Tables.Modified = false;
    Part(*form, "mniLoadSDData1")->trigger();
    EXPECT_EQ(script->Shown.last(), "folder at " + card);
}

// The document's messages go to the recorder, so each box and its answer can be checked.
TEST_F(LogoSdWindow, LoadSDDataAsksBeforeSettingsChangeAndLeavesTablesOfNoFile) {
    TRecordingOperator messages;
    form->Document().SetSeams(&messages, form->Document().Dialogs());
    // An item file set is open and saved.
    dir.State.Tables.PLU.SetCell(1, pcName, "OLD");
    ASSERT_TRUE(WriteItemFiles(dir.State.Tables, dir.Path("shop.PLU"), messages));
    // The set is reopened from disk so the title carries its file name, which the test watches
    // later.
    ASSERT_TRUE(form->Document().ReadItemFiles(dir.Path("shop.PLU")));
    const QString title = form->windowTitle();
    ASSERT_TRUE(title.contains("shop.PLU")) << title.toStdString();
    const QByteArray settings = dir.Settings();

    // An empty card says so and changes nothing.
    script->Folder = dir.Path("empty");
    QDir().mkpath(script->Folder);
    Part(*form, "mniLoadSDData1")->trigger();
    ASSERT_EQ(messages.Boxes.size(), 1);
    EXPECT_TRUE(messages.Boxes[0].startsWith("information: The folder " + script->Folder +
                                             " holds no register data"));

    // The register's card: its parameters would change the settings. No
    // changes nothing.
    const QString card = dir.Path("card");
    QString error;
    // The register's contents are written as a card folder, parameters included.
    ASSERT_TRUE(WriteSimSDCard(sim.Register(), card, &error)) << error.toStdString();
    script->Folder = card;
    messages.Boxes.clear();
    // The answer to the one question the next load asks.
    messages.Answers.enqueue(TAnswer::No);
    Part(*form, "mniLoadSDData1")->trigger();
    ASSERT_EQ(messages.Boxes.size(), 1);
    EXPECT_TRUE(messages.Boxes[0].startsWith("question: The SD card changes "));
    // Each change is listed as "[section] key: old -> new".
    EXPECT_TRUE(messages.Boxes[0].contains("\n[Default] -% rate: \"\" -> \"05.50\"\n"))
        << messages.Boxes[0].toStdString();
    EXPECT_TRUE(messages.Boxes[0].contains(dir.Path("SYSTEM.CFG.bak")));
    EXPECT_EQ(dir.Settings(), settings);
    EXPECT_EQ(dir.State.Tables.PLU.Name(1), "OLD");
    EXPECT_EQ(form->windowTitle(), title);

    // Yes: the settings change with a copy of the old file beside them, and
    // the tables are new and unsaved: no file name, the modified mark.
    messages.Boxes.clear();
    // A single box again: only the question came, no error.
    Part(*form, "mniLoadSDData1")->trigger();
    EXPECT_EQ(messages.Boxes.size(), 1);
    // The .bak file holds SYSTEM.CFG byte for byte as it was before the load.
    EXPECT_EQ(dir.ReadFile("SYSTEM.CFG.bak"), settings);
    EXPECT_EQ(TIniFile(dir.State.SettingsPath()).ReadString("Default", "Keeper Firmname", ""),
              "SERWIS KAS SIM");
    EXPECT_EQ(dir.State.Tables.PLU.Name(1), "");
    EXPECT_TRUE(dir.State.Tables.Modified);
    EXPECT_FALSE(form->windowTitle().contains("shop.PLU")) << form->windowTitle().toStdString();
    EXPECT_TRUE(form->windowTitle().endsWith(" *")) << form->windowTitle().toStdString();
}

// A 20 by 6 white picture with black dots at even x on row 3.
TEST(LogoPreview, ShowsTheLogoDotForDotWithSendAndCancel) {
    QImage picture(20, 6, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < 20; x += 2) picture.setPixel(x, 3, qRgb(0, 0, 0));
    QByteArray record;
    TLogoProblem problem;
    ASSERT_TRUE(LogoFromImage(picture, record, problem));
    TLogoPreviewDlg dialog(record, "Head Logo");
    EXPECT_EQ(dialog.windowTitle(), "Head Logo");
    const QImage shown = dialog.LogoImg->pixmap().toImage();
    // The width is padded to 24, 3 bytes per row. 3 × 6 = 18, plus the 16-byte head, gives the 34
    // bytes in the label.
    ASSERT_EQ(shown.size(), QSize(24, 6));
    // Dots 20 to 23 are padding and show white.
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(shown.pixel(x, 3) == qRgb(0, 0, 0), x < 20 && x % 2 == 0) << x;
    EXPECT_EQ(shown.pixel(0, 2), qRgb(255, 255, 255));
    EXPECT_EQ(dialog.SizeLbl->text(), "24 x 6 pixels, 34 bytes in 1 block");
    // A zero-time timer fires inside exec's event loop, so the click reaches the open dialog. The
    // same dialog is run twice, once per button.
    QTimer::singleShot(0, [&] { dialog.SendBtn->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    QTimer::singleShot(0, [&] { dialog.CancelBtn->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(LogoSdDialogs, FolderChooserIsTitledFileFolderAndStartsAtTheLastFolder) {
    QTemporaryDir root;
    QDir(root.path()).mkpath("last");
    QDir(root.path()).mkpath("new");
    TLogoSdDialogs dialogs;
    QString title, startedIn;
    // The lambda runs while ChooseSDFolder's dialog is modal. It reads the title and start folder,
    // moves to "new" and accepts. An ASSERT there leaves only the lambda.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        title = d->windowTitle();
        startedIn = d->directory().absolutePath();
        EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
        d->setDirectory(root.path() + "/new");
        static_cast<QDialog *>(d)->accept();  // QFileDialog::accept, as the button does
    });
    EXPECT_EQ(dialogs.ChooseSDFolder(nullptr, root.path() + "/last"), root.path() + "/new");
    EXPECT_EQ(title, "File folder");
    EXPECT_EQ(startedIn, root.path() + "/last");
    // The second file filter is the bitmap one, upper and lower case alike.
    EXPECT_EQ(LogoFileFilters().value(1), "BMP Files (*.bmp *.BMP)");
}

// The logo's open dialog shows every picture at first, PNG and bitmaps alike.
TEST(LogoSdDialogs, LogoDialogPreselectsAllPictures) {
    TLogoSdDialogs dialogs;
    QString selected;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        selected = d->selectedNameFilter();
        // Rejecting the dialog makes OpenLogoFile return an empty string.
        d->reject();
    });
    EXPECT_EQ(dialogs.OpenLogoFile(nullptr), QString());
    for (const char *pattern : {"*.png", "*.bmp", "*.BMP"})
        EXPECT_TRUE(selected.contains(pattern)) << pattern << " " << qPrintable(selected);
}
