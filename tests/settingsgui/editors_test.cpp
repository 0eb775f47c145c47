// The small settings editors offscreen: VAT rates and discounts, header
// lines, drivers, service information, and the tariff and car grids.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

#include <QMessageBox>
#include <QTimer>

#include "filesizelimit.h"
#include "guitest.h"
#include "settings/driverfrm.h"
#include "settings/headerfrm.h"
#include "settings/inifile.h"
#include "settings/paradlg.h"
#include "settings/ratetabledlg.h"
#include "settings/registertablefrms.h"
#include "settings/settingsedits.h"
#include "tempprogramdir.h"

namespace {

// Collects each edit's RateText in the order of `edits`. RateText can differ from what the edit
// displays: a loaded 100.00 displays as 00.00. Comparing it to QStringList(n, "00.00") checks
// every rate at once.
QStringList RateTexts(const QList<TRateEdit *> &edits) {
    QStringList texts;
    for (TRateEdit *e : edits) texts << e->RateText();
    return texts;
}

// Gives one flag per edit, position i matching VATME[i], so the single false entry marks the rate
// the tax-free choice has disabled.
QList<bool> Enabled(const QList<TRateEdit *> &edits) {
    QList<bool> on;
    for (TRateEdit *e : edits) on << e->isEnabled();
    return on;
}

// The HeaderTxt keys in the order their lines stand in the file.
QStringList HeaderKeyOrder(const QByteArray &file) {
    // left(10) keeps "HeaderTxt" plus one digit, which is enough for keys 1 to 5. Only lines
    // starting at column 0 count, so "HeaderBold" lines and other sections are skipped.
    QStringList keys;
    for (const QByteArray &line : file.split('\n'))
        if (line.startsWith("HeaderTxt")) keys << QString::fromLatin1(line.left(10));
    return keys;
}

}  // namespace

// With no file, the editor shows nine rates of 00.00 and the choice "VAT I", the ninth item. That
// disables the ninth edit, VATME[8].
TEST(VatRateEditor, DefaultsTaxFreeChoiceAndCancel) {
    TTempProgramDir dir;
    TVatRateEditor dlg(dir.State);
    EXPECT_EQ(dlg.windowTitle(), "VAT Rate");
    dlg.Load();
    EXPECT_EQ(RateTexts(dlg.VATME), QStringList(9, "00.00"));
    EXPECT_EQ(dlg.TaxFreeCB->currentText(), "VAT I");
    EXPECT_EQ(Enabled(dlg.VATME),
              (QList<bool>{true, true, true, true, true, true, true, true, false}));

    // Tax-free=8 is the index of "VAT I", so this load keeps the ninth edit disabled until the
    // choice below moves it.
    dir.WriteSettings("[TaxDefault]\r\nVAT1=23.00\r\nVAT2=08.00\r\nTax-free=8\r\n");
    dlg.Load();
    // Changing the choice re-enables and disables at once, without a new Load. Index 0 closes
    // VATME[0] and opens VATME[8].
    dlg.TaxFreeCB->setCurrentIndex(0);  // the operator picks VAT A
    EXPECT_FALSE(dlg.VATME[0]->isEnabled());
    EXPECT_TRUE(dlg.VATME[8]->isEnabled());
    EXPECT_EQ(dlg.VATME[0]->RateText(), "23.00");  // the disabled edit keeps its value
    dlg.VATME[1]->SetRateText("05.00");
    // OK writes all nine rates, not just the changed one. VAT9 was absent from the file, yet it
    // reads back "00.00" rather than the "-" default.
    dlg.OKBtn->click();
    TIniFile s(dir.Path("SYSTEM.CFG"));
    EXPECT_EQ(s.ReadInteger("TaxDefault", "Tax-free", -1), 0);
    EXPECT_EQ(s.ReadString("TaxDefault", "VAT1", "-"), "23.00");
    EXPECT_EQ(s.ReadString("TaxDefault", "VAT2", "-"), "05.00");
    EXPECT_EQ(s.ReadString("TaxDefault", "VAT9", "-"), "00.00");

    // Cancel after changes leaves the file; the next opening shows it again.
    const QByteArray before = dir.Settings();
    dlg.Load();
    dlg.TaxFreeCB->setCurrentIndex(4);
    dlg.VATME[0]->SetRateText("99.99");
    dlg.CancelBtn->click();
    EXPECT_EQ(dir.Settings(), before);
    // Load rereads the file, so the cancelled choice 4 and the 99.99 are gone, and VATME[0] is
    // disabled again because the stored index is 0.
    dlg.Load();
    EXPECT_EQ(dlg.TaxFreeCB->currentIndex(), 0);
    EXPECT_EQ(dlg.VATME[0]->RateText(), "23.00");
    EXPECT_FALSE(dlg.VATME[0]->isEnabled());
}

// "None", after VAT I, makes no rate tax-free: every rate edit stays open and
// Tax-free is written as 9.
TEST(VatRateEditor, NoneMakesNoRateTaxFree) {
    TTempProgramDir dir;
    TVatRateEditor dlg(dir.State);
    // Tax-free=9 selects the tenth item, "None", so no edit is disabled.
    dir.WriteSettings("[TaxDefault]\r\nVAT1=23.00\r\nTax-free=9\r\n");
    dlg.Load();
    // Nine rate items plus "None" make ten; ASSERT stops the test before itemText(9) could read
    // past the list.
    ASSERT_EQ(dlg.TaxFreeCB->count(), 10);
    EXPECT_EQ(dlg.TaxFreeCB->itemText(9), "None");
    EXPECT_EQ(dlg.TaxFreeCB->currentText(), "None");
    EXPECT_EQ(Enabled(dlg.VATME), QList<bool>(9, true));

    // Index 1 closes only VATME[1]. Choosing 9 later reopens all nine, as the second check shows.
    dlg.TaxFreeCB->setCurrentIndex(1);
    EXPECT_FALSE(dlg.VATME[1]->isEnabled());
    dlg.OKBtn->click();
    EXPECT_EQ(TIniFile(dir.Path("SYSTEM.CFG")).ReadInteger("TaxDefault", "Tax-free", -1), 1);
    dlg.Load();
    dlg.TaxFreeCB->setCurrentIndex(9);
    EXPECT_EQ(Enabled(dlg.VATME), QList<bool>(9, true));
    dlg.OKBtn->click();
    EXPECT_EQ(TIniFile(dir.Path("SYSTEM.CFG")).ReadInteger("TaxDefault", "Tax-free", -1), 9);
}

TEST(VatRateEditor, RatesFollowTheLocalesSeparator) {
    // The German locale makes the decimal separator a comma, both in the edit and in the value
    // written to SYSTEM.CFG.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        // The inner scope destroys the dialog and directory before the locale is reset to C. An
        // EXPECT failure does not return early, so the reset always runs and later tests keep the
        // C separator.
        TTempProgramDir dir;
        TVatRateEditor dlg(dir.State);
        dlg.Load();
        EXPECT_EQ(dlg.VATME[0]->RateText(), "00,00");
        dlg.VATME[0]->setFocus();
        // With the cursor at the start, typing replaces the digits in turn: "1550" over "00,00"
        // gives "15,50".
        dlg.VATME[0]->home(false);
        QTest::keyClicks(dlg.VATME[0], "1550");
        dlg.OKBtn->click();
        EXPECT_EQ(TIniFile(dir.Path("SYSTEM.CFG")).ReadString("TaxDefault", "VAT1", "-"), "15,50");
    }
    QLocale::setDefault(QLocale::c());
}

// OK with nothing changed leaves the file byte for byte as it was, values the
// edits and lists cannot show included; a control the operator changes
// writes its new value and leaves the other keys alone.
TEST(RateTables, OkKeepsWhatWasLoadedAndWritesWhatWasChanged) {
    // The values here are ones the controls cannot represent: three integer digits, a sign, no
    // decimals, non-numeric text, quotes, 100.00, and indexes 12 and 15 beyond the ten list items.
    // OK must still leave their lines unchanged.
    const QByteArray file =
        "[TaxDefault]\r\nVAT1=123.45\r\nVAT2=-1.25\r\nVAT3=5\r\nVAT4=junk\r\nVAT5=23.00\r\n"
        "VAT6=\"08.00\"\r\nVAT7=00.00\r\nVAT8=99.99\r\nVAT9=100.00\r\nTax-free=12\r\n"
        "DisValue1=100.00\r\nDisValue2=2.5\r\nDisValue3=03.00\r\nDisValue4=04.00\r\n"
        "DisValue5=05.00\r\nDisValue6=06.00\r\nDisValue7=07.00\r\nDisValue8=08.00\r\n"
        "DisValue9=09.00\r\nDisValue10=10.00\r\nDisIndex=15\r\n";
    // `what` also steers the loop. A leading "VAT" picks the VAT editor, and a trailing "nothing"
    // expects no changed line. `key` must read back as `written`.
    struct Case {
        const char *what;
        std::function<void(TRateTableDlg &)> change;
        QString key, written;
    };
    // Types digits from the start of a rate edit, the way the locale test does, so "1000" over the
    // edit gives 10.00.
    auto type = [](TRateEdit *edit, const QString &digits) {
        edit->setFocus();
        edit->home(false);
        QTest::keyClicks(edit, digits);
    };
    // The "nothing" cases check the index key itself. It must still read 12 or 15 even though the
    // list shows no item for it.
    const Case cases[] = {
        {"VAT nothing", [](TRateTableDlg &) {}, "Tax-free", "12"},
        {"VAT rate", [&](TRateTableDlg &d) { type(d.VATME[0], "1000"); }, "VAT1", "10.00"},
        {"VAT index", [](TRateTableDlg &d) { d.TaxFreeCB->setCurrentIndex(2); }, "Tax-free", "2"},
        {"discount nothing", [](TRateTableDlg &) {}, "DisIndex", "15"},
        {"discount value", [&](TRateTableDlg &d) { type(d.VATME[1], "0250"); }, "DisValue2",
         "02.50"},
        {"discount index", [](TRateTableDlg &d) { d.TaxFreeCB->setCurrentIndex(0); }, "DisIndex",
         "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TTempProgramDir dir;
        dir.WriteSettings(file);
        // Both editors are built on each pass, but only the chosen one is loaded and shown. The
        // static_cast gives the conditional one common type, TRateTableDlg.
        TVatRateEditor vat(dir.State);
        TDiscountEditor discount(dir.State);
        const bool isVat = QString(c.what).startsWith("VAT");
        TRateTableDlg &dlg = isVat ? static_cast<TRateTableDlg &>(vat) : discount;
        dlg.Load();
        ASSERT_TRUE(ShowActive(&dlg));
        // VAT9 and DisValue1 both hold 100.00. They sit at VATME[8] in the VAT editor and VATME[0]
        // in the discount editor.
        TRateEdit *hundred = dlg.VATME[isVat ? 8 : 0];
        EXPECT_EQ(hundred->RateText(), "100.00");
        // Two integer digits fit, so 100.00 displays as 00.00. RateText keeps 100.00, which is
        // what lets an untouched OK write it back unchanged.
        EXPECT_EQ(hundred->displayText(), "00.00");  // more than the edit holds
        // Stored indexes 12 and 15 match no item, so the list shows no selection (-1) instead of
        // being clamped to 9.
        EXPECT_EQ(dlg.TaxFreeCB->currentIndex(), -1);
        c.change(dlg);
        dlg.OKBtn->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(TIniFile(dir.Path("SYSTEM.CFG")).ReadString("TaxDefault", c.key, "-"), c.written);
        QStringList changed;
        // Equal line counts mean OK added and dropped no key. Each differing line is trimmed of
        // its "\r" and collected for comparison.
        const QList<QByteArray> was = file.split('\n'), is = dir.Settings().split('\n');
        ASSERT_EQ(is.size(), was.size());
        for (int i = 0; i < was.size(); ++i)
            if (was[i] != is[i]) changed << QString::fromLatin1(is[i].trimmed());
        if (QString(c.what).endsWith("nothing"))
            EXPECT_EQ(changed, QStringList{});
        else
            EXPECT_EQ(changed, QStringList{c.key + "=" + c.written});
    }
}

// The discount editor has ten values and items "1" to "10". It stores the 0-based index, so item
// "10" is written as DisIndex=9. Unlike the VAT choice, the selected value stays enabled.
TEST(DiscountSet, TenValuesAndTheSelectedIndex) {
    TTempProgramDir dir;
    TDiscountEditor dlg(dir.State);
    EXPECT_EQ(dlg.windowTitle(), "Discount Value");
    dlg.Load();
    EXPECT_EQ(RateTexts(dlg.VATME), QStringList(10, "00.00"));
    EXPECT_EQ(dlg.TaxFreeCB->currentText(), "1");
    EXPECT_EQ(dlg.TaxFreeCB->count(), 10);
    dlg.VATME[9]->SetRateText("10.00");
    dlg.TaxFreeCB->setCurrentIndex(9);
    EXPECT_TRUE(dlg.VATME[9]->isEnabled());
    dlg.OKBtn->click();
    TIniFile s(dir.Path("SYSTEM.CFG"));
    EXPECT_EQ(s.ReadString("TaxDefault", "DisValue10", "-"), "10.00");
    EXPECT_EQ(s.ReadString("TaxDefault", "DisValue1", "-"), "00.00");
    EXPECT_EQ(s.ReadInteger("TaxDefault", "DisIndex", -1), 9);
}

// `dir` is declared before `dlg`, so it is built first and `dlg` receives an initialised
// dir.State. Swapping the two members would pass the state before it exists.
struct HeaderFixture : ::testing::Test {
    HeaderFixture() : dlg(dir.State) {}
    // Hides the dialog before the members go away, so a dialog a test showed is not left on
    // screen.
    ~HeaderFixture() override { dlg.hide(); }
    // SelectModel alone is not enough; ApplyModel makes the chosen model's line width, 24 for
    // model 0 and 48 for model 1, reach the editors.
    void UseModel(int model) {
        dir.State.Model.SelectModel(model);
        dir.State.ApplyModel();
    }
    // Maps the 1-based header line number to the 0-based array slot.
    QLineEdit *ed(int k) { return dlg.HeaderEd[size_t(k - 1)]; }
    QCheckBox *chk(int k) { return dlg.chk[size_t(k - 1)]; }
    TTempProgramDir dir;
    THeaderEditor dlg;
};

// Checking bold halves the limit, 48 to 24, and cuts the 30 letters to 24. Unchecking restores the
// limit to 48, but the cut-off letters stay lost.
TEST_F(HeaderFixture, BoldCutsTheLineToHalfTheWidthAndUncheckingRestoresNothing) {
    UseModel(1);  // 48 characters
    ASSERT_TRUE(ShowActive(&dlg));
    const QString thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    ed(1)->setText(thirty);
    EXPECT_EQ(TypingLimit(ed(1)), 48);
    chk(1)->click();
    EXPECT_EQ(ed(1)->text(), thirty.left(24));
    EXPECT_EQ(TypingLimit(ed(1)), 24);
    ed(1)->setFocus();
    ed(1)->end(false);
    QTest::keyClicks(ed(1), "xyz");
    EXPECT_EQ(ed(1)->text().size(), 24);  // a bold line takes no more
    chk(1)->click();
    EXPECT_EQ(ed(1)->text(), thirty.left(24));
    EXPECT_EQ(TypingLimit(ed(1)), 48);
    QTest::keyClicks(ed(1), "xyz");
    EXPECT_EQ(ed(1)->text(), thirty.left(24) + "xyz");
}

TEST_F(HeaderFixture, SaveRewritesTheKeysInOrderAndKeepsBlanks) {
    UseModel(0);
    // HeaderTxt3 comes first in the file. Loading fills edits in file order, so edit 1 gets
    // "three", edit 2 gets "  one  ", and HeaderBold2=1 checks box 2.
    dir.WriteSettings(
        "[HeaderDefault]\r\nHeaderTxt3=three\r\nHeaderTxt1=  one  \r\nHeaderTxt2=two\r\n"
        "HeaderTxt4=four\r\nHeaderTxt5=five\r\nHeaderBold1=0\r\nHeaderBold2=1\r\n"
        "[Other]\r\nService=0\r\n");
    dlg.Load();
    // File order decides: the first line found is "three", with HeaderBold1.
    EXPECT_EQ(ed(1)->text(), "three");
    EXPECT_EQ(ed(2)->text(), "  one  ");
    EXPECT_TRUE(chk(2)->isChecked());
    dlg.show();
    dlg.OKBtn->click();
    const QByteArray file = dir.Settings();
    // OK rewrites the keys as HeaderTxt1 to HeaderTxt5 in order. The blanks of "  one  " are kept,
    // and the [Other] section stays untouched after them.
    EXPECT_EQ(HeaderKeyOrder(file),
              (QStringList{"HeaderTxt1", "HeaderTxt2", "HeaderTxt3", "HeaderTxt4", "HeaderTxt5"}));
    EXPECT_TRUE(file.contains("HeaderTxt2=  one  \r\n"));
    EXPECT_TRUE(file.endsWith("[Other]\r\nService=0\r\n"));
    TIniFile s(dir.Path("SYSTEM.CFG"));
    EXPECT_EQ(s.ScanHeaderLines(), (QStringList{"three", "  one  ", "two", "four", "five"}));
    EXPECT_TRUE(s.ReadBool("HeaderDefault", "HeaderBold2", false));
    // HeaderBold5 was absent from the file. Reading false against a default of true shows OK wrote
    // it.
    EXPECT_FALSE(s.ReadBool("HeaderDefault", "HeaderBold5", true));

    // The next opening shows the blanks again.
    ed(2)->clear();
    // Load refills edit 2 from the file, discarding the clear made in the dialog.
    dlg.Load();
    EXPECT_EQ(ed(2)->text(), "  one  ");
}

TEST_F(HeaderFixture, LinesTheFileLacksKeepTheirEditAndEmptyLinesAreSaved) {
    UseModel(0);
    ed(4)->setText("kept");
    // Without a file, Load changes no edit. With only HeaderTxt1 present, edits 2 to 5 keep
    // whatever they held.
    dlg.Load();  // no file: nothing changes
    EXPECT_EQ(ed(4)->text(), "kept");
    dir.WriteSettings("[HeaderDefault]\r\nHeaderTxt1=only\r\n");
    dlg.Load();
    EXPECT_EQ(ed(1)->text(), "only");
    EXPECT_EQ(ed(4)->text(), "kept");

    for (int k = 1; k <= 5; ++k) ed(k)->clear();
    // All five lines are saved even when empty, so ScanHeaderLines finds five empty texts rather
    // than none.
    dlg.Save();
    EXPECT_EQ(TIniFile(dir.Path("SYSTEM.CFG")).ScanHeaderLines(), QStringList(5, QString()));
}

TEST_F(HeaderFixture, ALongLineFromAWiderModelIsShownWhole) {
    // The file is written before model 0 is applied, so the 40-character line reaches an edit
    // whose typing limit is 24.
    const QString forty = QString(40, u'x');
    dir.WriteSettings(("[HeaderDefault]\r\nHeaderTxt1=" + forty + "\r\n").toLatin1());
    UseModel(0);  // 24 characters
    dlg.Load();
    ASSERT_TRUE(ShowActive(&dlg));
    EXPECT_EQ(ed(1)->text(), forty);
    EXPECT_EQ(TypingLimit(ed(1)), 24);
    // Shortening it is allowed, lengthening it is not.
    ed(1)->setFocus();
    ed(1)->end(false);
    // Backspace brings 40 down to 39. The following "y" is refused because 39 still exceeds 24.
    QTest::keyClick(ed(1), Qt::Key_Backspace);
    EXPECT_EQ(ed(1)->text().size(), 39);
    QTest::keyClicks(ed(1), "y");
    EXPECT_EQ(ed(1)->text().size(), 39);
}

TEST(DriverMessageEditor, PasswordLimitsAndSaveOrder) {
    TTempProgramDir dir;
    TDriverMessageEditor dlg(dir.State);
    EXPECT_EQ(dlg.windowTitle(), "Driver Message");
    QList<int> limits;
    // Twenty password edits whose limits follow a nine-slot pattern: four of 3, five of 10. Slot
    // 19 starts the pattern again.
    for (int n = 1; n <= 20; ++n) limits << TypingLimit(dlg.DriverPWDEd[size_t(n - 1)]);
    EXPECT_EQ(limits,
              (QList<int>{3, 3, 3, 3, 10, 10, 10, 10, 10, 3, 3, 3, 3, 10, 10, 10, 10, 10, 3, 3}));
    EXPECT_EQ(dlg.DriverPWDEd[0]->echoMode(), QLineEdit::Password);

    dlg.Load();
    ASSERT_TRUE(ShowActive(&dlg));
    dlg.edt_DriverName[0]->setFocus();
    // Driver names take ten characters, so "Jan Kowalski" is cut to "Jan Kowals".
    QTest::keyClicks(dlg.edt_DriverName[0], "Jan Kowalski");
    QTest::keyClicks(dlg.DriverPWDEd[0], "a1b2");
    QTest::keyClicks(dlg.DriverPWDEd[4], "abcdefghijkl");
    EXPECT_EQ(dlg.edt_DriverName[0]->text(), "Jan Kowals");
    EXPECT_EQ(dlg.DriverPWDEd[0]->text(), "a1b");  // letters are allowed
    EXPECT_EQ(dlg.DriverPWDEd[4]->text(), "abcdefghij");
    dlg.OKBtn->click();
    const QByteArray file = dir.Settings();
    // Each driver is written as name then password, in driver order at the start of [Default].
    // Twenty drivers with two keys each give the 40 "Driver" matches.
    EXPECT_TRUE(
        file.startsWith("[Default]\r\nDriverName1=Jan Kowals\r\nDriverPWD1=a1b\r\n"
                        "DriverName2=\r\nDriverPWD2=\r\n"));
    EXPECT_TRUE(file.contains("DriverPWD5=abcdefghij\r\n"));
    EXPECT_EQ(file.count("Driver"), 40);
}

TEST(ServiceInfo, LoadsOnEveryShowingAndItsTransfersWaitForTheSessions) {
    TTempProgramDir dir;
    // TServiceInfo is never given Load here; it reads the file each time it is shown. Its transfer
    // buttons start disabled.
    TServiceInfo dlg(dir.State);
    EXPECT_EQ(dlg.windowTitle(), "Service Info");
    EXPECT_FALSE(dlg.btn_DownLoad->isEnabled());
    EXPECT_FALSE(dlg.btn_Upload->isEnabled());
    dir.WriteSettings(
        "[Default]\r\nKeeper Firmname=Serwis Kas\r\nKeeper Servicename0=Jan\r\n"
        "Keeper Servicename1=Nowak\r\nKeeper Telphone0=123456789012\r\n");
    ASSERT_TRUE(ShowActive(&dlg));
    EXPECT_EQ(dlg.edt_FirmName->text(), "Serwis Kas");
    EXPECT_EQ(dlg.edt_ServiceSurnName->text(), "Nowak");
    // A loaded number longer than the typing limit is shown whole: 12 digits against 9. Typed
    // input is cut at 9, as the second number shows.
    EXPECT_EQ(dlg.edt_TeleNum1->text(), "123456789012");  // shown whole though 9 are typed
    EXPECT_EQ(TypingLimit(dlg.edt_TeleNum1), 9);
    EXPECT_EQ(TypingLimit(dlg.edt_FirmName), 20);
    dlg.edt_TeleNum2->setFocus();
    QTest::keyClicks(dlg.edt_TeleNum2, "60120030099");
    EXPECT_EQ(dlg.edt_TeleNum2->text(), "601200300");
    // Closing saves nothing; the next showing reads the file again.
    dlg.hide();
    EXPECT_FALSE(dir.Settings().contains("Telphone1"));
    TIniFile(dir.Path("SYSTEM.CFG")).WriteString("Default", "Keeper Servicename0", "Adam");
    ASSERT_TRUE(ShowActive(&dlg));
    EXPECT_EQ(dlg.edt_ServiceManName->text(), "Adam");
    EXPECT_EQ(dlg.edt_TeleNum2->text(), "");
    dlg.hide();
}

// Texts whose blanks at the ends the file keeps in quotes come back from the
// editors' saves as they were loaded, and so do texts typed with such blanks.
TEST(SettingsTexts, BlanksAtTheEndsSurviveTheEditorsSaves) {
    TTempProgramDir dir;
    // Quotes in the file keep blanks at the ends. The single quotes around "601" keep its inner
    // double quotes as part of the value.
    dir.WriteSettings(
        "[Default]\r\nClerkName1=\"  Ewa \"\r\nKeeper Firmname=\" SERWIS\"\r\n"
        "Keeper Telphone0='\"601\"'\r\nDriverName1=\"Jan  \"\r\n");
    // Loading and saving the parameter dialog unchanged must keep ClerkName1's blanks, although it
    // writes the same [Default] section.
    TParameterDlg para(dir.State);
    para.Load();
    para.Save();
    TServiceInfo info(dir.State);
    info.Load();
    info.edt_ServiceManName->setText(" Adam");
    info.Save();
    TDriverMessageEditor drivers(dir.State);
    drivers.Load();
    drivers.DriverPWDEd[4]->setText("ab ");
    drivers.Save();

    const std::pair<QString, QString> expected[] = {
        {"ClerkName1", "  Ewa "},        {"Keeper Firmname", " SERWIS"},
        {"Keeper Telphone0", "\"601\""}, {"Keeper Servicename0", " Adam"},
        {"DriverName1", "Jan  "},        {"DriverPWD5", "ab "},
    };
    // Each editor saved in turn, so this read sees all three saves together in one file.
    const TIniFile s(dir.Path("SYSTEM.CFG"));
    for (const auto &[key, value] : expected)
        EXPECT_EQ(s.ReadString("Default", key, "-"), value) << key.toStdString();
}

namespace {

// Every value a dialog's controls show, with the control's name.
QStringList Values(const QWidget *dialog) {
    // Pairs each control's objectName with its value so two calls compare by both name and value.
    // The order comes from findChildren, which repeats for an unchanged dialog.
    QStringList values;
    for (const QWidget *w : dialog->findChildren<QWidget *>()) {
        QString v;
        if (const auto *spin = qobject_cast<const QSpinBox *>(w))
            v = QString::number(spin->value());
        else if (const auto *list = qobject_cast<const QComboBox *>(w))
            v = QString::number(list->currentIndex());
        else if (const auto *box = qobject_cast<const QCheckBox *>(w))
            v = box->isChecked() ? "on" : "off";
        else if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            v = edit->displayText();
        else
            continue;
        values << w->objectName() + "=" + v;
    }
    return values;
}

}  // namespace

// The wheel turned either way over any control of a settings dialog changes
// no value: spin and list boxes change by their arrows, keys and clicks only.
TEST(SettingsDialogs, TheWheelChangesNoValue) {
    TTempProgramDir dir;
    // The settings hold values a wheel turn could visibly move. Tax-free=4 and DisIndex=5 sit
    // inside the ten-item lists, so a turn either way would land on another item.
    dir.WriteSettings(
        "[Default]\r\nLcd Dark=4\r\nECR No.=5\r\nScaleType=1\r\nBCode1=10\r\nFlag00=1\r\n"
        "[TaxDefault]\r\nTax-free=4\r\nDisIndex=5\r\n");
    TParameterDlg para(dir.State);
    para.Load();
    TVatRateEditor vat(dir.State);
    vat.Load();
    TDiscountEditor discount(dir.State);
    discount.Load();
    THeaderEditor header(dir.State);
    header.Load();
    TDriverMessageEditor drivers(dir.State);
    drivers.Load();
    // Service info loads when shown, so it needs no Load here.
    TServiceInfo info(dir.State);
    for (QDialog *dlg :
         std::initializer_list<QDialog *>{&para, &vat, &discount, &header, &drivers, &info}) {
        SCOPED_TRACE(dlg->metaObject()->className());
        ASSERT_TRUE(ShowActive(dlg));
        const QStringList before = Values(dlg);
        int turned = 0;
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            // Skips hidden, unnamed and Qt-internal ("qt_") children, leaving the named controls
            // the dialog's code creates.
            if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                continue;
            // Two notches up, then three down: each direction is tried, and the net turn is not
            // zero.
            for (int notches : {1, 1, -1, -1, -1}) TurnWheel(w, notches);
            ++turned;
        }
        // More than three turned controls shows the loop reached real controls, so an unchanged
        // Values list means something.
        EXPECT_GT(turned, 3);
        EXPECT_EQ(Values(dlg), before);
        dlg->hide();
    }
}

struct GridFixture : ::testing::Test {
    // Both editors may have been shown by a test. Hiding them here runs before the tables they
    // write into are destroyed.
    ~GridFixture() override {
        tariff.hide();
        cars.hide();
    }
    // Types `keys` into data cell (row, column) as the operator would.
    void TypeInto(TRegisterGrid *grid, int row, int column, const QString &keys) {
        grid->setFocus();
        grid->setCurrentCell(row - 1, column - 1);
        for (QChar c : keys) {
            QWidget *target =
                grid->Editing() ? QApplication::focusWidget() : static_cast<QWidget *>(grid);
            QTest::keyClick(target, c.toLatin1());
        }
        grid->CommitEdit();
    }
    TTempProgramDir dir;
    TRegisterTables tables;
    // Both editors share one `tables`, declared before them so it exists when they are built.
    TTariffEditor tariff{dir.State, tables};
    TCarsEditor cars{dir.State, tables};
};

TEST_F(GridFixture, TariffTitlesAndLettersOnly) {
    tariff.Open();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &tariff; }));
    EXPECT_EQ(tariff.windowTitle(), "Tariff Tax Message");
    EXPECT_FALSE(tariff.isModal());
    TRegisterGrid *g = tariff.StringGrid1;
    // 22 data rows and one data column; adding 1 counts the header row and header column.
    EXPECT_EQ(g->rowCount() + 1, 23);
    EXPECT_EQ(g->columnCount() + 1, 2);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "Tax");
    EXPECT_EQ(g->verticalHeaderItem(0)->text(), "Tariff 1");
    EXPECT_EQ(g->verticalHeaderItem(19)->text(), "Tariff K");
    EXPECT_EQ(g->verticalHeaderItem(20)->text(), "Start Fee");
    EXPECT_EQ(g->verticalHeaderItem(21)->text(), "Agree Price");

    // One letter, A to I, per cell. The lowercase "c" shows as typed but is stored as 0x43, 'C'.
    // The "5" and "j" are refused, and "ab" keeps only "a".
    TypeInto(g, 5, 1, "c");
    EXPECT_EQ(g->Cell(5, 1), "c");
    TypeInto(g, 6, 1, "5");
    EXPECT_EQ(g->Cell(6, 1), "");  // a digit is refused
    TypeInto(g, 7, 1, "ab");
    EXPECT_EQ(g->Cell(7, 1), "a");  // one character
    TypeInto(g, 8, 1, "j");
    EXPECT_EQ(g->Cell(8, 1), "");  // letters A..I only
    // btn1 stores and hides. Row 5 lands in Tariff[4], and row 6, left empty, stores 0.
    tariff.btn1->click();
    EXPECT_FALSE(tariff.isVisible());
    EXPECT_EQ(tables.Tariff[4], 0x43);
    EXPECT_EQ(tables.Tariff[6], 'A');
    EXPECT_EQ(tables.Tariff[5], 0);

    // An emptied cell keeps the tariff's letter; Close stores nothing but the
    // grid keeps what was typed.
    tariff.Open();
    // Emptying row 5 leaves Tariff[4] at 0x43 after the next OK: an empty cell keeps the tariff's
    // letter.
    g->SetCell(5, 1, "");
    TypeInto(g, 1, 1, "i");
    // btn2 closes without storing, so Tariff[0] stays 0. Reopening still shows "i", because the
    // grid is not rebuilt.
    tariff.btn2->click();
    EXPECT_EQ(tables.Tariff[0], 0);
    tariff.Open();
    EXPECT_EQ(g->Cell(1, 1), "i");
    tariff.btn1->click();
    EXPECT_EQ(tables.Tariff[0], 'I');
    EXPECT_EQ(tables.Tariff[4], 0x43);
}

TEST_F(GridFixture, CarsTakeTenCharactersAndStoreEveryRowSent) {
    cars.Open();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &cars; }));
    EXPECT_EQ(cars.windowTitle(), "Car Message");
    TRegisterGrid *g = cars.StringGrid1;
    // One row per car sent. Row 96's header reads "96", so the vertical headers are 1-based.
    EXPECT_EQ(g->rowCount(), CarsSent);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "CAR ID");
    EXPECT_EQ(g->horizontalHeaderItem(1)->text(), "CAR NO.");
    EXPECT_EQ(g->verticalHeaderItem(95)->text(), "96");

    // A car ID takes ten characters, so "WX12345ABCDEF" is cut to "WX12345ABC".
    TypeInto(g, 1, 1, "WX12345ABCDEF");
    TypeInto(g, 1, 2, "KR 1A");
    TypeInto(g, 96, 2, "LAST");
    EXPECT_EQ(g->Cell(1, 1), "WX12345ABC");
    // Typing over a filled cell starts it afresh.
    TypeInto(g, 1, 2, "PO 2");
    // Each entry's Number is its 0-based row, whether filled or not, and untouched rows store an
    // empty ID.
    cars.btn1->click();
    EXPECT_EQ(tables.Cars[0].Number, 0);
    EXPECT_EQ(tables.Cars[0].Id, "WX12345ABC");
    EXPECT_EQ(tables.Cars[0].CarNo, "PO 2");
    EXPECT_EQ(tables.Cars[95].Number, 95);
    EXPECT_EQ(tables.Cars[95].CarNo, "LAST");
    EXPECT_EQ(tables.Cars[50].Id, "");
}

// A save that fails says so with the reason, and the editor stays open with
// the edits; the file keeps what it had.
TEST_F(HeaderFixture, FailedSaveSaysWhyAndKeepsTheEditorOpen) {
    dir.WriteSettings("[HeaderDefault]\r\nHeaderTxt1=OLD\r\n");
    dlg.Load();
    ASSERT_TRUE(ShowActive(&dlg));
    ASSERT_EQ(ed(1)->text(), "OLD");
    ed(1)->setText("NEW");
    QString shown;
    QTimer watch;
    // The message box is modal, so the click blocks inside its event loop. This timer, polling
    // every 10 ms, records the box's text and accepts it so the click can return.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    watch.start(10);
    {
        // While `full` lives the save fails, as the message and the unchanged file show. The scope
        // ends the limit before the checks below.
        TFileSizeLimit full(0);
        dlg.OKBtn->click();
    }
    EXPECT_TRUE(shown.startsWith("The settings could not be saved in " + dir.State.SettingsPath()))
        << shown.toStdString();
    // After the failure the editor stays open and keeps "NEW", and the file still holds only
    // "OLD".
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(ed(1)->text(), "NEW");
    EXPECT_EQ(dir.Settings(), "[HeaderDefault]\r\nHeaderTxt1=OLD\r\n");
}
