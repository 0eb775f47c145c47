// The parameter dialog offscreen: what each model shows and where the flags
// stand, caption digits, load and save, the clerk password length check and
// the arrow-only spin edits.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>

#include "guitest.h"
#include "settings/inifile.h"
#include "settings/paradlg.h"
#include "settings/paramimage.h"
#include "settings/settingsedits.h"
#include "sim/simparams.h"
#include "tempprogramdir.h"

namespace {

struct ParaFixture : ::testing::Test {
    ParaFixture() : dlg(dir.State) {
        dlg.ShowMessage = [this](const QString &text) { messages << text; };
    }
    ~ParaFixture() override { dlg.hide(); }
    void ShowFor(int model) {
        dlg.hide();
        dir.State.Model.ModelNo = model;
        dlg.Load();
        ASSERT_TRUE(ShowActive(&dlg));
    }
    QCheckBox *flag(int byte, int bit) const { return dlg.Flags[size_t(byte)][size_t(bit)]; }
    TIniFile ini() const { return TIniFile(dir.Path("SYSTEM.CFG")); }

    TTempProgramDir dir;
    TParameterDlg dlg;
    QStringList messages;
};

}  // namespace

TEST_F(ParaFixture, EachModelShowsItsFlagsStackedFromTheTop) {
    struct Case {
        int model;
        bool rates;       // rates panel and clerks
        QString lastTwo;  // the last two visible flags
        int count;        // visible flags
    };
    const Case cases[] = {
        {0, true, "Flag25 Flag30", 21},  {1, true, "Flag32 Flag33", 25},
        {2, true, "Flag32 Flag33", 23},  {3, true, "Flag32 Flag33", 25},
        {4, false, "Flag32 Flag33", 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        ShowFor(c.model);
        EXPECT_EQ(dlg.Panel1->isVisible(), c.rates);
        EXPECT_EQ(dlg.ClerkGB->isVisible(), c.rates);
        EXPECT_TRUE(dlg.BTGB->isVisible());
        // Hidden groups take no place: the flags group comes first for model 4.
        if (!c.rates) {
            EXPECT_LT(dlg.GroupBox1->y(), 20);
        }
        EXPECT_FALSE(flag(1, 2)->isVisible());
        EXPECT_FALSE(flag(1, 3)->isVisible());

        QStringList visible;
        int expectedTop = 17;
        for (auto [byte, bit] : TParameterDlg::FlagOrder()) {
            QCheckBox *box = flag(byte, bit);
            if (!box->isVisible()) continue;
            visible << box->objectName();
            EXPECT_EQ(box->y(), expectedTop) << box->objectName().toStdString();
            expectedTop += 20;
        }
        EXPECT_EQ(visible.size(), c.count);
        EXPECT_EQ(visible.mid(visible.size() - 2).join(' '), c.lastTwo);
        // Flag30 stands before Flag27 and Flag31 where they show.
        if (c.model == 1) {
            EXPECT_EQ(visible.mid(20).join(' '), "Flag30 Flag27 Flag31 Flag32 Flag33");
        }
        EXPECT_EQ(dlg.focusWidget(), dlg.ScrollBox1);
    }
}

TEST_F(ParaFixture, CaptionDigitsFollowTheModel) {
    // Captions as a language file might give them.
    flag(3, 2)->setText("MINI-MENU ON KEY 24");
    flag(3, 3)->setText("EFT POS ON KEY 25 (25)");
    ShowFor(2);
    EXPECT_EQ(flag(3, 2)->text(), "MINI-MENU ON KEY 22");
    EXPECT_EQ(flag(3, 3)->text(), "EFT POS ON KEY 23 (23)");
    ShowFor(1);
    EXPECT_EQ(flag(3, 2)->text(), "MINI-MENU ON KEY 24");
    EXPECT_EQ(flag(3, 3)->text(), "EFT POS ON KEY 25 (25)");
}

TEST_F(ParaFixture, LoadsDefaultsAndSavesEveryShownAndHiddenValue) {
    ShowFor(0);  // no settings file
    EXPECT_EQ(dlg.DecRateME->RateText(), "00.00");
    EXPECT_EQ(dlg.LcdDarkSE->value(), 1);
    EXPECT_EQ(dlg.se_EcrNo->value(), 5);
    EXPECT_EQ(dlg.cbbScaleType->currentText(), "FTP/9600");
    EXPECT_EQ(dlg.cbbScaleType->count(), 3);
    EXPECT_EQ(dlg.BCodeSE[9]->value(), 0);

    dir.WriteSettings(
        "[Default]\r\n-% rate=05.50\r\n+% rate=12,00\r\nLcd Dark=3\r\nScaleType=2\r\n"
        "FIS CODE&NUM=AB121234567890\r\nECR NO.=7\r\nFlag00=1\r\nFlag12=1\r\nFlag27=1\r\n"
        "Flag31=1\r\nFlag26=1\r\nClerkName1=Ewa\r\nClerkPWD1=007\r\nBCode3=17\r\n");
    ShowFor(4);
    EXPECT_EQ(dlg.DecRateME->RateText(), "05.50");
    EXPECT_EQ(dlg.IncRateME->RateText(), "12.00");
    EXPECT_EQ(dlg.edt_FisNum->text(), "AB121234567890");
    EXPECT_TRUE(dlg.edt_FisNum->isReadOnly());
    EXPECT_EQ(dlg.se_EcrNo->value(), 7);
    EXPECT_TRUE(flag(1, 2)->isChecked());  // hidden box, loaded all the same
    EXPECT_EQ(dlg.BCodeSE[2]->value(), 17);

    flag(0, 1)->setChecked(true);
    dlg.OKBtn->click();
    EXPECT_FALSE(dlg.isVisible());
    const TIniFile s = ini();
    // Model 4 hides the rates and clerks; OK writes them as they were loaded.
    EXPECT_EQ(s.ReadString("Default", "-% rate", "-"), "05.50");
    EXPECT_EQ(s.ReadString("Default", "+% rate", "-"), "12.00");
    EXPECT_EQ(s.ReadInteger("Default", "Lcd Dark", -1), 3);
    EXPECT_EQ(s.ReadInteger("Default", "ScaleType", -1), 2);
    EXPECT_EQ(s.ReadInteger("Default", "ECR No.", -1), 7);
    EXPECT_EQ(s.ReadString("Default", "ClerkName1", "-"), "Ewa");
    EXPECT_EQ(s.ReadString("Default", "ClerkPWD1", "-"), "007");
    EXPECT_EQ(s.ReadString("Default", "ClerkPWD2", "-"), "");  // never entered: saved empty
    EXPECT_TRUE(s.ReadBool("Default", "Flag01", false));
    EXPECT_TRUE(s.ReadBool("Default", "Flag12", false));
    EXPECT_TRUE(s.ReadBool("Default", "Flag27", false));
    EXPECT_TRUE(s.ReadBool("Default", "Flag26", false));  // no box: left alone
    EXPECT_FALSE(s.ValueExists("Default", "Flag34"));
    EXPECT_EQ(s.ReadInteger("Default", "BCode3", -1), 17);
    EXPECT_EQ(dir.Settings().count("ECR N"), 1);
    EXPECT_EQ(dir.Settings().count("FIS CODE&NUM"), 1);

    // Cancel leaves the file as it was, and the next opening shows the file again.
    const QByteArray before = dir.Settings();
    ShowFor(0);
    flag(3, 0)->setChecked(true);
    dlg.LcdDarkSE->setValue(6);
    dlg.CancelBtn->click();
    EXPECT_EQ(dir.Settings(), before);
    ShowFor(0);
    EXPECT_EQ(dlg.LcdDarkSE->value(), 3);
    // Flags not shown for model 0 keep their keys' values on save.
    dlg.OKBtn->click();
    EXPECT_TRUE(ini().ReadBool("Default", "Flag27", false));
    EXPECT_TRUE(ini().ReadBool("Default", "Flag31", false));
}

namespace {

// A file holding every key the dialog writes, several of them outside what
// their controls offer or in another form than the dialog would write.
QByteArray EveryKeyOddly() {
    QByteArray file =
        "[Default]\r\n-% rate=100.00\r\n+% rate=5\r\nLcd Dark=0\r\nScaleType=5\r\n"
        "ECR NO.=12\r\n";
    for (int byte = 0; byte < 4; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (!(byte == 2 && bit == 6) && byte * 10 + bit < 34)
                file += ecrkeys::Flag(byte, bit).toLatin1() + (bit == 3 ? "=7\r\n" : "=0\r\n");
    file +=
        "ClerkName1=\"  Ewa \"\r\nClerkPWD1=12345\r\nClerkName2=\r\nClerkPWD2=\r\n"
        "ClerkName3=ABCDEFGHIJKLMN\r\nClerkPWD3=0x1F\r\nClerkName4=Jan\r\nClerkPWD4=007\r\n"
        "BCode1=-1\r\nBCode2=40\r\nBCode3=$0A\r\nBCode4=junk\r\n";
    for (int n = 5; n <= 10; ++n) file += "BCode" + QByteArray::number(n) + "=36\r\n";
    return file;
}

}  // namespace

// OK with nothing changed leaves the file byte for byte as it was, for a model
// that shows the rates and clerks and for one that hides them; values outside
// a control's range show as they are where the control can show them.
TEST_F(ParaFixture, OkWithoutChangesWritesBackWhatWasLoaded) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        dir.WriteSettings(EveryKeyOddly());
        ShowFor(model);
        EXPECT_EQ(dlg.LcdDarkSE->value(), 0);
        EXPECT_EQ(dlg.se_EcrNo->value(), 12);
        EXPECT_EQ(dlg.cbbScaleType->currentIndex(), -1);
        EXPECT_EQ(dlg.BCodeSE[0]->value(), -1);
        EXPECT_EQ(dlg.BCodeSE[1]->value(), 40);
        EXPECT_EQ(dlg.BCodeSE[2]->value(), 10);
        EXPECT_EQ(dlg.ClerkNameEd[0]->text(), "  Ewa ");
        dlg.OKBtn->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dir.Settings(), EveryKeyOddly());
    }
}

// A control the operator changes writes its new value, brought into its
// range; the range then holds.
TEST_F(ParaFixture, AChangedControlWritesItsNewValueInsideItsRange) {
    struct Case {
        QString key;
        std::function<void(TParameterDlg &)> change;
        QString written;
    };
    auto keys = [](QWidget *w, std::initializer_list<Qt::Key> list) {
        w->setFocus();
        for (Qt::Key k : list) QTest::keyClick(w, k);
    };
    const Case cases[] = {
        {"Lcd Dark",
         [&](TParameterDlg &d) {
             keys(d.LcdDarkSE, {Qt::Key_Down, Qt::Key_Up});
         },
         "1"},
        {"ECR No.",
         [&](TParameterDlg &d) {
             keys(d.se_EcrNo, {Qt::Key_Up, Qt::Key_Down});
         },
         "9"},
        {"ECR No.",
         [&](TParameterDlg &d) {
             keys(d.se_EcrNo, {Qt::Key_Down, Qt::Key_Up});
         },
         "9"},
        {"BCode1", [&](TParameterDlg &d) { keys(d.BCodeSE[0], {Qt::Key_Up}); }, "0"},
        {"BCode2", [&](TParameterDlg &d) { keys(d.BCodeSE[1], {Qt::Key_Down}); }, "36"},
        {"BCode3", [&](TParameterDlg &d) { keys(d.BCodeSE[2], {Qt::Key_Up}); }, "11"},
        {"ScaleType", [](TParameterDlg &d) { d.cbbScaleType->setCurrentIndex(1); }, "1"},
        {"Flag03", [](TParameterDlg &d) { d.Flags[0][3]->click(); }, "0"},
        {"Flag00", [](TParameterDlg &d) { d.Flags[0][0]->click(); }, "1"},
        {"ClerkName1", [](TParameterDlg &d) { d.ClerkNameEd[0]->setText("Ewa"); }, "Ewa"},
        {"-% rate",
         [&](TParameterDlg &d) {
             d.DecRateME->setFocus();
             d.DecRateME->home(false);
             QTest::keyClicks(d.DecRateME, "0725");
         },
         "07.25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " " + c.written.toStdString());
        dir.WriteSettings(EveryKeyOddly());
        ShowFor(0);
        c.change(dlg);
        dlg.OKBtn->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(ini().ReadString("Default", c.key, "-"), c.written);
        // Every other key keeps its line.
        QList<QByteArray> changed;
        const QList<QByteArray> was = EveryKeyOddly().split('\n'), is = dir.Settings().split('\n');
        ASSERT_EQ(is.size(), was.size());
        for (int i = 0; i < was.size(); ++i)
            if (was[i] != is[i]) changed << is[i].trimmed();
        EXPECT_EQ(changed.size(), 1) << changed.join(' ').toStdString();
    }
}

// What an upload stored goes back to the register byte for byte after OK in
// the parameter dialog with nothing changed: out-of-range values, a clerk
// name with blanks, a register without a tax-free rate.
TEST_F(ParaFixture, OkOnAnUploadedImageGivesTheRegisterItsOwnBytes) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        const TSimParamOffsets at{24};
        QByteArray b = SimDefaultParamImage(24);
        b[39] = char(0x10);  // -% rate 100.00
        b[40] = char(0x27);
        b[at.LcdDark()] = 0;
        b[at.ScaleType()] = 5;
        b[at.EcrNo()] = 11;  // register 12
        b[at.BarcodeTypes()] = 0;
        b[at.BarcodeTypes() + 1] = 41;
        b.replace(at.ClerkName(2), 10, QByteArray(" Ewa ", 5) + QByteArray(5, '\0'));
        b.replace(at.Vat(4), 2, QByteArray("\xbc\x02", 2));  // VAT D 7.00: no tax-free rate
        dir.WriteSettings("");
        ASSERT_TRUE(StoreParameterImage(TParamImage(24, b), dir.Path("SYSTEM.CFG")));

        ShowFor(model);
        dlg.OKBtn->click();
        EXPECT_FALSE(dlg.isVisible());
        TParamImage image(24, b);
        BuildParameterImage(image, {TDownloadItem::Parameter, TDownloadItem::Vat},
                            dir.Path("SYSTEM.CFG"));
        QList<int> differences;
        for (int i = 0; i < ParamImageSize; ++i)
            if (image.Bytes()[i] != b[i]) differences << i;
        EXPECT_EQ(differences, QList<int>());
    }
}

TEST_F(ParaFixture, ClerkPasswordMustHaveThreeDigits) {
    ShowFor(0);
    QLineEdit *pwd = dlg.ClerkPWDEd[0];
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    pwd->setFocus();
    QTest::keyClicks(pwd, "1a2");
    EXPECT_EQ(pwd->text(), "12");  // only digits
    QTest::keyClick(pwd, Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{"The length of Password muse be 3 dits!"});
    EXPECT_TRUE(WaitFor([&] { return pwd->hasFocus(); }));

    QTest::keyClicks(pwd, "34");
    EXPECT_EQ(pwd->text(), "123");  // three at most
    QTest::keyClick(pwd, Qt::Key_Tab);
    QTest::qWait(20);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(pwd->hasFocus());

    // OK with a short password still in the edit: the message, and nothing saved.
    QLineEdit *second = dlg.ClerkPWDEd[1];
    second->setFocus();
    QTest::keyClicks(second, "9");
    dlg.OKBtn->click();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(QFile::exists(dir.Path("SYSTEM.CFG")));
    // Cancel from there leaves without a message.
    dlg.CancelBtn->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(messages.size(), 2);
    dlg.CancelBtn->click();
    EXPECT_FALSE(dlg.isVisible());
}

// A password the register holds with more digits (kept in SYSTEM.CFG by an
// upload) passes through the dialog untouched, also when the focus goes
// through its edit; once the operator types, the rule of three digits holds.
TEST_F(ParaFixture, StoredLongerPasswordSurvivesUntilItIsEdited) {
    dir.WriteSettings("[Default]\r\nClerkPWD1=1234\r\nClerkPWD2=65535\r\n");
    ShowFor(1);
    QLineEdit *first = dlg.ClerkPWDEd[0];
    EXPECT_EQ(first->text(), "1234");
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    QTest::qWait(20);
    EXPECT_EQ(messages, QStringList());
    dlg.ClerkPWDEd[1]->setFocus();
    dlg.OKBtn->click();
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ini().ReadString("Default", "ClerkPWD1", "-"), "1234");
    EXPECT_EQ(ini().ReadString("Default", "ClerkPWD2", "-"), "65535");

    ShowFor(1);
    QLineEdit *second = dlg.ClerkPWDEd[1];
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Backspace);
    EXPECT_EQ(second->text(), "6553");
    dlg.OKBtn->click();
    EXPECT_EQ(messages, QStringList{"The length of Password muse be 3 dits!"});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ini().ReadString("Default", "ClerkPWD2", "-"), "65535");
    dlg.CancelBtn->click();
}

TEST_F(ParaFixture, SpinEditsMoveByTheirArrowsOnlyAndTheWheelScrolls25Pixels) {
    ShowFor(0);
    dlg.LcdDarkSE->setFocus();
    QTest::keyClicks(dlg.LcdDarkSE, "5");
    EXPECT_EQ(dlg.LcdDarkSE->value(), 1);
    QTest::keyClick(dlg.LcdDarkSE, Qt::Key_Up);
    EXPECT_EQ(dlg.LcdDarkSE->value(), 2);
    dlg.LcdDarkSE->setValue(7);
    QTest::keyClick(dlg.LcdDarkSE, Qt::Key_Up);
    EXPECT_EQ(dlg.LcdDarkSE->value(), 7);

    QScrollBar *bar = dlg.ScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 50);
    bar->setValue(0);
    const QPoint at = dlg.ScrollBox1->viewport()->rect().center();
    QWheelEvent down(at, dlg.ScrollBox1->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dlg.ScrollBox1->viewport(), &down);
    EXPECT_EQ(bar->value(), 25);
}

// The wheel over a spin or list box scrolls the box around it, 25 pixels a
// notch, and leaves the value alone, whether the control has the focus or not.
TEST_F(ParaFixture, TheWheelOverAValueScrollsTheBox) {
    dir.WriteSettings("[Default]\r\nLcd Dark=4\r\nECR No.=5\r\nScaleType=1\r\nBCode10=9\r\n");
    ShowFor(1);
    QScrollBar *bar = dlg.ScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    struct Case {
        QWidget *control;
        std::function<int()> value;
    };
    const Case cases[] = {
        {dlg.LcdDarkSE, [&] { return dlg.LcdDarkSE->value(); }},
        {dlg.se_EcrNo, [&] { return dlg.se_EcrNo->value(); }},
        {dlg.cbbScaleType, [&] { return dlg.cbbScaleType->currentIndex(); }},
        {dlg.BCodeSE[9], [&] { return dlg.BCodeSE[9]->value(); }},
    };
    for (const Case &c : cases) {
        for (bool focused : {false, true}) {
            SCOPED_TRACE(c.control->objectName().toStdString() + (focused ? " focused" : ""));
            if (focused) c.control->setFocus();
            const int value = c.value();
            bar->setValue(50);
            TurnWheel(c.control, -1);
            EXPECT_EQ(bar->value(), 75);
            TurnWheel(c.control, 2);
            EXPECT_EQ(bar->value(), 25);
            EXPECT_EQ(c.value(), value);
        }
    }
}

TEST_F(ParaFixture, RateEditsHoldTwoDigitsTheSeparatorAndTwoDigits) {
    ShowFor(0);
    TRateEdit *rate = dlg.DecRateME;
    rate->setFocus();
    rate->home(false);
    QTest::keyClicks(rate, "0725");
    EXPECT_EQ(rate->RateText(), "07.25");
    QTest::keyClicks(rate, "9");
    EXPECT_EQ(rate->RateText(), "07.25");
    dlg.OKBtn->click();
    EXPECT_EQ(ini().ReadString("Default", "-% rate", "-"), "07.25");
}
