#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QToolBar>

#include "../settingsgui/guitest.h"
#include "about/aboutbox.h"
#include "fastkeys/fastsalebuttonsfrm.h"
#include "fastkeys/fastsalebuttonsfrm_ej.h"
#include "gui/formparts.h"
#include "items/itemdialogs.h"
#include "items/itemgrid.h"
#include "lang/languageapplier.h"
#include "lang/languagefile.h"
#include "lang/languagetexts.h"
#include "link/commdlg.h"
#include "link/registersdlg.h"
#include "logo/logo.h"
#include "mainform.h"
#include "progressform.h"
#include "recordingoperator.h"
#include "session/backupdlg.h"
#include "session/sessions.h"
#include "settings/logopreviewdlg.h"
#include "status.h"
#include "tempprogramdir.h"
#include "text/cp1250.h"

namespace {

// The program started as main() starts it, in a folder of its own, as the
// program file "veltrano" of that folder.
struct TProgram {
    explicit TProgram(const QByteArray &settings = QByteArray(),
                      const QList<QPair<QString, QByteArray>> &files = {}) {
        if (!settings.isEmpty()) dir.WriteSettings(settings);
        for (const auto &[name, bytes] : files) dir.WriteFile(name, bytes);
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        form->SetProgramFile(dir.Path("veltrano"));
        form->show();
    }
    TTempProgramDir dir;
    std::unique_ptr<TMainForm> form;
};

// Every window of a program, the ones made for a single use included.
struct TAllWindows {
    explicit TAllWindows(TMainForm &f) {
        List = f.Windows(true);
        f.FastKeyEditor()->Open();
        f.FastKeyEditorEJ()->Open();
        Backup = f.Sessions().MakeBackupDlg({});
        QByteArray record;
        TLogoProblem problem;
        QImage picture(16, 8, QImage::Format_Mono);
        picture.fill(1);
        LogoFromImage(picture, record, problem);
        Preview = f.Sessions().MakeLogoPreview(
            record, f.Sessions().Transfers().State().Texts.DownloadItemNames.value(8));
        List << Backup.get() << Preview.get();
    }
    QList<QWidget *> List;
    std::unique_ptr<TBackupDlg> Backup;
    std::unique_ptr<TLogoPreviewDlg> Preview;
};

// Every text a window shows: its caption, and of its controls, menus and
// menu items their captions, hints, grey texts, list entries and column
// titles. Data is left out: the status bar's clock and keys, the devices
// of this computer.
QList<QPair<QString, QString>> ShownTexts(QWidget *window) {
    QList<QPair<QString, QString>> out{{"Caption", window->windowTitle()}};
    const QStringList data{"DateTimeArea", "KeyArea", "DeviceCB"};
    std::function<void(QObject *)> walk = [&](QObject *parent) {
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && w->isWindow() && !qobject_cast<QMenu *>(w)) continue;
            const QString name = o->objectName().isEmpty()
                                     ? QString("(%1)").arg(o->metaObject()->className())
                                     : o->objectName();
            if (data.contains(o->objectName())) continue;
            if (auto *a = qobject_cast<QAction *>(o)) {
                if (!a->isSeparator())
                    out << qMakePair(name, a->text()) << qMakePair(name + " hint", a->toolTip());
            } else if (auto *m = qobject_cast<QMenu *>(o)) {
                out << qMakePair(name, m->title());
            } else if (auto *b = qobject_cast<QAbstractButton *>(o)) {
                out << qMakePair(name, b->text());
            } else if (auto *l = qobject_cast<QLabel *>(o)) {
                out << qMakePair(name, l->text());
            } else if (auto *g = qobject_cast<QGroupBox *>(o)) {
                out << qMakePair(name, g->title());
            } else if (auto *e = qobject_cast<QLineEdit *>(o)) {
                // The edit of a spin box or a drop-down list shows a value.
                if (!qobject_cast<QAbstractSpinBox *>(o->parent()) &&
                    !qobject_cast<QComboBox *>(o->parent()))
                    out << qMakePair(name, e->text());
                out << qMakePair(name + " grey", e->placeholderText());
            } else if (auto *c = qobject_cast<QComboBox *>(o)) {
                for (int i = 0; i < c->count(); ++i) out << qMakePair(name, c->itemText(i));
            } else if (auto *t = qobject_cast<QTableView *>(o)) {
                if (QAbstractItemModel *model = t->model()) {
                    for (int col = 0; col < model->columnCount(); ++col)
                        out << qMakePair(name + " title",
                                         model->headerData(col, Qt::Horizontal).toString());
                    for (int r = 0; r < std::min(model->rowCount(), 20); ++r)
                        out << qMakePair(name + " row",
                                         model->headerData(r, Qt::Vertical).toString());
                }
            }
            if (w) out << qMakePair(name + " hint", w->toolTip());
            walk(o);
        }
    };
    walk(window);
    return out;
}

const QString Marker = QString::fromUtf8("ŻŹ");

bool Translated(const QString &text) {
    static const QRegularExpression letter("[A-Za-z]");
    return text.isEmpty() || text.contains(Marker) || !text.contains(letter);
}

// Texts that read the same in Polish: names, abbreviations of the trade,
// numbers and units.
bool International(QString text) {
    text.remove(u'&');
    static const QRegularExpression same(
        "^(OK|PLU|VAT|VAT [A-I]|[A-I]:|COM\\d*|COM\\d+ "
        ":|START|ROM|RAM|ECR|CSV|FTP/9600|Angel|%|Alkohol|"
        "Kalmiron Plus|KALMIRON E|Tessik Plus|Tessik E|VODEN T|GRUPA|CSV \\(.*\\)|"
        "Veltrano( (Kalmiron Plus|KALMIRON E|Tessik Plus|Tessik E|VODEN T))?|[^A-Za-z]*)$");
    return same.match(text).hasMatch();
}

TLanguageFile TemplateOf(TMainForm &f) {
    return TLanguageFile::FromBytes(f.LanguageTemplate().join("\n").toUtf8());
}

QSet<QString> Arguments(const QString &text) {
    QSet<QString> args;
    static const QRegularExpression arg("%(\\d|d)");
    for (auto m = arg.globalMatch(text); m.hasNext();) args << m.next().captured();
    return args;
}

#ifndef VELTRANO_LANG_DIR
#define VELTRANO_LANG_DIR ""
#endif
const QString PolishFile = QStringLiteral(VELTRANO_LANG_DIR "/veltrano.pl.LNG");

QByteArray ReadBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// No two texts of a window share a key: a translator reaches each of them.
TEST(LanguageWindows, EveryTextHasAKeyOfItsOwn) {
    TProgram p;
    TAllWindows all(*p.form);
    for (QWidget *w : all.List) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(w->objectName().isEmpty());
        QSet<QString> keys;
        for (const TWindowText &t : WindowTexts(w)) {
            EXPECT_FALSE(keys.contains(t.Key.toLower())) << t.Key.toStdString();
            keys << t.Key.toLower();
        }
    }
}

// A language file that replaces every key the template names leaves no
// English in any window, in the windows made at first use neither.
TEST(LanguageWindows, AFileReplacingEveryKeyLeavesNoEnglish) {
    QStringList lines;
    {
        TProgram english;
        const TLanguageFile tpl = TemplateOf(*english.form);
        for (const QString &section : tpl.SectionNames()) {
            if (section == LanguageSection) continue;
            lines << '[' + section + ']';
            for (const QString &key : tpl.Keys(section))
                lines << key + '=' + TLanguageFile::Value(Marker + tpl.Read(section, key, ""));
        }
    }
    TProgram p({}, {{"veltrano.LNG", cp1250::Encode(lines.join("\r\n"))}});
    TMainForm &f = *p.form;
    TAllWindows all(f);
    for (QWidget *w : all.List) {
        SCOPED_TRACE(w->objectName().toStdString());
        for (const auto &[what, text] : ShownTexts(w))
            EXPECT_TRUE(Translated(text)) << what.toStdString() << ": " << text.toStdString();
    }
    // The shared texts, which the windows show as they need them.
    for (const TLanguageKey &k : MessageLanguageKeys())
        EXPECT_TRUE(Translated(p.dir.State.Texts.MessageTexts.*k.Text)) << k.Key;
    for (const TNumberedSection &s : NumberedSections())
        for (const QString &text : s.List(p.dir.State.Texts))
            EXPECT_TRUE(Translated(text)) << s.Name << ": " << text.toStdString();
    // No window of the program escapes the list.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(w) || !(w == f.Progress() || f.isAncestorOf(w) || w == &f))
            continue;
        EXPECT_TRUE(all.List.contains(w)) << w->metaObject()->className();
    }
}

// The Polish file that comes with the program: Windows-1250, a text for
// every key that is not the same in Polish, no key that names nothing, and
// the same figures (%1, %d ...) in every message.
TEST(PolishLanguageFile, CoversEveryKey) {
    const QByteArray bytes = ReadBytes(PolishFile);
    ASSERT_FALSE(bytes.isEmpty()) << PolishFile.toStdString();
    const TLanguageFile pl = TLanguageFile::FromBytes(bytes);
    EXPECT_EQ(pl.Encoding(), TLanguageFile::TEncoding::Windows1250);
    EXPECT_EQ(pl.Read(LanguageSection, "Code", ""), "pl");
    TProgram english;
    const TLanguageFile tpl = TemplateOf(*english.form);
    for (const QString &section : tpl.SectionNames()) {
        if (section == LanguageSection) continue;
        for (const QString &key : tpl.Keys(section)) {
            const QString text = tpl.Read(section, key, "");
            SCOPED_TRACE((section + " / " + key).toStdString());
            if (!International(text)) {
                EXPECT_TRUE(pl.Contains(section, key)) << text.toStdString();
            }
            if (pl.Contains(section, key)) {
                EXPECT_EQ(Arguments(pl.Read(section, key, "")), Arguments(text));
            }
        }
    }
    for (const QString &section : pl.SectionNames()) {
        if (section == LanguageSection) continue;
        for (const QString &key : pl.Keys(section))
            EXPECT_TRUE(tpl.Contains(section, key)) << (section + " / " + key).toStdString();
    }
}

// With the Polish file chosen, every window shows Polish where the English
// program shows English.
TEST(PolishLanguageFile, NoEnglishLeftInAnyWindow) {
    TProgram en;
    TProgram pl("[Other]\r\nLanguage=pl\r\n", {{"veltrano.pl.LNG", ReadBytes(PolishFile)}});
    EXPECT_EQ(pl.form->CurrentLanguageCode(), "pl");
    TAllWindows enWindows(*en.form), plWindows(*pl.form);
    ASSERT_EQ(enWindows.List.size(), plWindows.List.size());
    for (int i = 0; i < enWindows.List.size(); ++i) {
        const auto enTexts = ShownTexts(enWindows.List[i]);
        const auto plTexts = ShownTexts(plWindows.List[i]);
        SCOPED_TRACE(enWindows.List[i]->objectName().toStdString());
        ASSERT_EQ(enTexts.size(), plTexts.size());
        for (int j = 0; j < enTexts.size(); ++j) {
            if (International(enTexts[j].second)) continue;
            EXPECT_NE(plTexts[j].second, enTexts[j].second) << enTexts[j].first.toStdString();
        }
    }
    for (const TLanguageKey &k : MessageLanguageKeys()) {
        const QString text = en.dir.State.Texts.MessageTexts.*k.Text;
        if (International(text)) continue;
        EXPECT_NE(pl.dir.State.Texts.MessageTexts.*k.Text, text) << k.Key;
    }
    // Qt's own texts (message box buttons) in Polish too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Tak");
}

// What the core words about files reaches the operator in Polish: an item
// file set that cannot be read, one that cannot be saved, and a CSV import
// of a folder, each chosen through the main window's commands.
TEST(PolishLanguageFile, ReasonsWordedByTheCoreComeInPolish) {
    struct TNamedFiles : TItemDialogs {
        QString Name;
        QString OpenItemFile(QWidget *) override { return Name; }
        QString SaveItemFile(QWidget *) override { return Name; }
        QString OpenCsvFile(QWidget *) override { return Name; }
    };
    TProgram p("[Other]\r\nLanguage=pl\r\n",
               {{"veltrano.pl.LNG", ReadBytes(PolishFile)}, {"shop.PLU", "\tChleb\r\n"}});
    TMainForm &f = *p.form;
    ASSERT_EQ(f.CurrentLanguageCode(), "pl");
    emit f.Sessions().RegisterFound();
    TRecordingOperator boxes;
    TNamedFiles files;
    f.SetItemSeams(&boxes, &files);
    ASSERT_TRUE(QDir(p.dir.Path("")).mkdir("shop.DEP"));  // the department file is a folder
    const auto native = [&](const QString &name) {
        return QDir::toNativeSeparators(p.dir.Path(name));
    };
    const struct {
        QAction *command;
        QString file;
        QString box;  // how the error box begins
    } cases[] = {
        {Part(f, "OpenItem"), "shop.PLU",
         QString::fromUtf8("error: Nie można odczytać ") + native("shop.DEP") + ": "},
        {Part(f, "SaveasItem"), "none/new.PLU",
         QString::fromUtf8("error: Nie można zapisać ") + native("none/new.PLU") + ": "},
        {Part(f, "ImportCsvPLU"), "shop.DEP",
         "error: " + p.dir.Path("shop.DEP") + ": to jest folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command->objectName().toStdString());
        boxes.Boxes.clear();
        files.Name = p.dir.Path(c.file);
        ASSERT_TRUE(c.command->isEnabled());
        c.command->trigger();
        ASSERT_EQ(boxes.Boxes.size(), 1) << boxes.Boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes.Boxes[0].startsWith(c.box)) << boxes.Boxes[0].toStdString();
    }
    // The PLU file before the folder was read.
    EXPECT_EQ(p.dir.State.Tables.PLU.Name(1), "Chleb");
}

// What is wrong with the register list reaches the Polish window in Polish:
// a register's address, a group naming a register that is not there, and a
// rename to a name that cannot be one.
TEST(PolishLanguageFile, TheRegisterListsFaultsComeInPolish) {
    TProgram p(
        "[Other]\r\nLanguage=pl\r\n[Registers]\r\nTill1=tcp://shop\r\n"
        "[RegisterGroups]\r\nFront=Till1,Till9\r\n",
        {{"veltrano.pl.LNG", ReadBytes(PolishFile)}});
    TRegistersDlg &dlg = *p.form->RegistersDialog();
    dlg.Load();
    const QStringList shown = dlg.Problems();
    EXPECT_TRUE(shown.contains(
        QString::fromUtf8("[Registers] Till1: to nie jest adres tcp://HOST:PORT (PORT 1..65535)")))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains("[RegisterGroups] Front: brak kasy Till9 w [Registers]"))
        << shown.join('\n').toStdString();
    dlg.SelectRow(0);
    dlg.NameEdit->setText("all");
    emit dlg.NameEdit->textEdited("all");
    EXPECT_TRUE(dlg.MessageLabel->text().contains(
        QString::fromUtf8("\"all\" oznacza wszystkie kasy i nie może być nazwą")))
        << dlg.MessageLabel->text().toStdString();
}

TEST(LanguageWindows, MissingKeyKeepsAndEmptyValueEmpties) {
    TProgram p({}, {{"veltrano.lng",
                     "[MainForm]\r\nNewItem.Caption=\r\nHotKey1.Caption=Szybka sprzeda\xBF...\r\n"
                     "Caption=overwritten by the model\r\nNewBtn.Hint=Nowa tabela\r\n"
                     "[String]\r\nsTestOK=Kasa znaleziona\r\n"}});
    TMainForm &f = *p.form;
    EXPECT_EQ(Part(f, "NewItem")->text(), "");
    EXPECT_EQ(Part(f, "HotKey1")->text(), QString::fromUtf8("Szybka sprzedaż..."));
    EXPECT_EQ(f.windowTitle(), "Veltrano Kalmiron Plus");
    EXPECT_EQ(Part(f, "NewBtn")->toolTip(), "Nowa tabela");
    EXPECT_EQ(Part(f, "NewBtn")->text(), "New");
    EXPECT_EQ(Part(f, "OpenItem")->text(), "&Open...");
    EXPECT_EQ(p.dir.State.Texts.MessageTexts.sRegisterFound, "Kasa znaleziona");
    EXPECT_EQ(p.dir.State.Texts.MessageTexts.sNoRegisterFound, "No marvo found.");
}

// A window made after the first show gets the file's texts as it is made.
TEST(LanguageWindows, WindowsMadeLaterAreTranslatedToo) {
    TProgram p({}, {{"veltrano.LNG",
                     "[CommDlg]\r\nCaption=Ustawienia transmisji\r\n"
                     "PortLabel.Caption=P&ort:\r\nParityRG1.Caption=Nieparzysta\r\n"
                     "[BackupDlg]\r\nOKBtn.Caption=Wy\x9Clij\r\n"}});
    TMainForm &f = *p.form;
    EXPECT_EQ(f.Dialog<TCommDlg>(), nullptr);
    TCommDlg *comm = f.CommDialog();
    EXPECT_EQ(f.Dialog<TCommDlg>(), comm);
    EXPECT_EQ(comm->windowTitle(), "Ustawienia transmisji");
    EXPECT_EQ(comm->findChild<QAbstractButton *>("ParityRG1")->text(), "Nieparzysta");
    EXPECT_EQ(f.Sessions().MakeBackupDlg({})->OKBtn->text(), QString::fromUtf8("Wyślij"));
}

// Locked at the first show; a successful Test unlocks for the model it found.
TEST(MainWindowLock, LockedUntilTestThenByModel) {
    struct Case {
        QList<int> tests;  // models of the successful Tests, in order
        bool fast;         // "Fast" and "Recycling..." usable
        bool model4;       // "Tariff", "CARS", "Discount", "Drivers" enabled
    } cases[] = {
        {{}, false, false}, {{0}, true, false},   {{1}, true, false},
        {{4}, false, true}, {{0, 4}, true, true}, {{4, 2}, true, true},
    };
    for (const Case &c : cases) {
        TProgram p;
        TMainForm &f = *p.form;
        SCOPED_TRACE(c.tests.size());
        for (int model : c.tests) {
            p.dir.State.Model.ModelNo = model;
            emit f.Sessions().RegisterFound();
        }
        const bool unlocked = !c.tests.isEmpty();
        EXPECT_EQ(f.CommandsLocked(), !unlocked);
        EXPECT_EQ(Part<QMenu>(f, "FileMenu")->menuAction()->isEnabled(), unlocked);
        EXPECT_EQ(Part<QMenu>(f, "CommMenu")->menuAction()->isEnabled(), unlocked);
        for (const char *name :
             {"NewBtn", "OpenBtn", "SaveBtn", "ToolbarButton971", "ToolbarButton972",
              "ToolbarButton975", "DownLoadBtn", "UploadBtn"})
            EXPECT_EQ(Part(f, name)->isEnabled(), unlocked) << name;
        for (const char *name : {"ToolbarButton973", "ToolbarButton974"}) {
            EXPECT_EQ(Part(f, name)->isEnabled(), c.fast) << name;
            EXPECT_TRUE(Part(f, name)->isVisible());
        }
        for (const char *name :
             {"ToolbarButton979", "ToolbarButton978", "ToolbarButton977", "ToolbarButton976"}) {
            QAction *a = Part(f, name);
            EXPECT_FALSE(a->isVisible());
            // A hidden action reports itself disabled: shown for a moment,
            // it says what the lock left it.
            a->setVisible(true);
            EXPECT_EQ(a->isEnabled(), c.model4) << a->objectName().toStdString();
            a->setVisible(false);
        }
        EXPECT_FALSE(Part(f, "ToolbarSep975")->isVisible());
        // What sets up and tests the connection stays usable.
        for (QAction *a : {Part(f, "TestBtn"), Part(f, "CommBtn"), Part(f, "ToolbarButton9710"),
                           Part(f, "PreferencesBtn"), Part(f, "ExitBtn"),
                           Part<QMenu>(f, "HelpMenu")->menuAction()})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
}

// F9 (Download data...) does nothing while the menus are locked.
TEST(MainWindowLock, ShortcutsOfLockedMenusDoNothing) {
    for (bool unlock : {false, true}) {
        TProgram p;
        TMainForm &f = *p.form;
        if (unlock) f.LockCommands(true);
        ASSERT_TRUE(ShowActive(&f));
        int triggered = 0;
        QObject::connect(Part(f, "DownloadItem"), &QAction::triggered, [&] { ++triggered; });
        TModalScript script({[](QWidget *w) { static_cast<QDialog *>(w)->reject(); }});
        QTest::keyClick(&f, Qt::Key_F9);
        QTest::qWait(50);
        EXPECT_EQ(triggered, unlock ? 1 : 0);
        WaitFor([&] { return !QApplication::activeModalWidget(); });
    }
}

// Screens 1280 pixels wide or more get the wide layout; narrower ones the
// narrow layout with the window as wide as the screen.
TEST(MainWindowLayout, TheScreenWidthDecides) {
    TProgram p;
    TMainForm &f = *p.form;
    QToolBar *toolbar = Part<QToolBar>(f, "Main");
    QAction *exitBtn = Part(f, "ExitBtn"), *commBtn = Part(f, "CommBtn"),
            *recyclingBtn = Part(f, "ToolbarButton974");
    QWidget *exit = toolbar->widgetForAction(exitBtn);
    // The offscreen screen is narrow: the first show left "Exit" as it was.
    EXPECT_EQ(exit->width(), exit->sizeHint().width());
    EXPECT_EQ(f.LayoutScreenWidth(), f.screen()->geometry().width());
    f.resize(1000, 700);
    struct Case {
        int screen;
        bool wide;
    } cases[] = {{1280, true}, {1279, false}, {1600, true}, {1024, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        const int widthBefore = f.width(), exitBefore = exit->width();
        f.SetLayoutScreenWidth(c.screen);
        QWidget *com = toolbar->widgetForAction(commBtn);
        ASSERT_LE(ToolbarCaptionWidth(com, commBtn), 40);  // "COM" takes either width
        EXPECT_EQ(com->width(), c.wide ? 50 : 40);
        // A caption wider than the rule's width gets the room it needs.
        QWidget *recycling = toolbar->widgetForAction(recyclingBtn);
        EXPECT_EQ(recycling->width(), ToolbarCaptionWidth(recycling, recyclingBtn));
        EXPECT_GT(recycling->width(), 50);
        EXPECT_EQ(exit->width(),
                  c.wide ? std::max(50, ToolbarCaptionWidth(exit, exitBtn)) : exitBefore);
        EXPECT_EQ(f.width(), c.wide ? widthBefore : c.screen);
        EXPECT_EQ(Part<QLabel>(f, "ClerkLBL1")->x(), toolbar->width() + (c.wide ? 10 : 2));
        QLabel *image1 = Part<QLabel>(f, "Image1"), *image2 = Part<QLabel>(f, "Image2");
        const int dock = Part<QWidget>(f, "TopDock")->width(), w1 = image1->width(),
                  w2 = image2->width();
        EXPECT_EQ(image2->x(), dock - w2 + (c.wide ? 0 : 6));
        EXPECT_EQ(image1->x(), dock - w2 - w1 + (c.wide ? 10 : 25));
        if (!c.wide) f.resize(1000, 700);
    }
}

// The grids are fitted to their font from the first show: a 13-digit
// barcode, a name of the model's width and every title are fully visible.
// "Font..." gives both grids and the report view the chosen font.
TEST(MainWindowFont, GridsFitTheirFont) {
    for (int service : {0, 1}) {
        TProgram p(QString("[Other]\r\nService=%1\r\n").arg(service).toLatin1());
        TMainForm &f = *p.form;
        SCOPED_TRACE(service);
        TItemGrid *plu = f.Grid(TTableKind::PLU), *dept = f.Grid(TTableKind::Dept);
        const QFontMetrics fm(plu->font());
        const int nameWidth = p.dir.State.Model.NameWidth;
        EXPECT_GE(plu->columnWidth(pcBarcode - 1), fm.horizontalAdvance("5901234123457"));
        // Names in characters of average width, not of the widest.
        EXPECT_GE(plu->columnWidth(pcName - 1), fm.averageCharWidth() * nameWidth);
        EXPECT_GE(dept->columnWidth(dcName - 1), fm.averageCharWidth() * nameWidth);
        for (TItemGrid *grid : {plu, dept})
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                EXPECT_GE(
                    grid->columnWidth(c),
                    fm.horizontalAdvance(grid->model()->headerData(c, Qt::Horizontal).toString()))
                    << c;
        EXPECT_TRUE(QFontInfo(f.ReportBox()->font()).fixedPitch());
    }

    TProgram p;
    TMainForm &f = *p.form;
    TItemGrid *plu = f.Grid(TTableKind::PLU), *dept = f.Grid(TTableKind::Dept);
    const QFont before = plu->font();
    const int rowBefore = plu->verticalHeader()->defaultSectionSize();
    f.Prompts().AskFont = [](QFont &) { return false; };
    f.FontItemClick();
    EXPECT_EQ(plu->font(), before);
    EXPECT_EQ(plu->verticalHeader()->defaultSectionSize(), rowBefore);

    QFont big = before;
    big.setPointSize(before.pointSize() * 2);
    f.Prompts().AskFont = [&](QFont &font) {
        EXPECT_EQ(font, before);
        font = big;
        return true;
    };
    f.FontItemClick();
    const QFontMetrics fm(big);
    for (TItemGrid *grid : {plu, dept}) {
        EXPECT_EQ(grid->font(), big);
        EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), fm.height() + fm.leading() + 4);
    }
    // The columns grow with the font: a barcode of 13 digits, a name of the
    // model's width in average characters, every title.
    EXPECT_GE(plu->columnWidth(pcBarcode - 1), fm.horizontalAdvance("5901234123457"));
    EXPECT_GE(plu->columnWidth(pcName - 1), fm.averageCharWidth() * 24);
    EXPECT_LT(plu->columnWidth(pcName - 1), fm.averageCharWidth() * 24 * 5 / 4);
    EXPECT_GE(plu->columnWidth(pcDept - 1), fm.horizontalAdvance("Department"));
    EXPECT_GE(dept->columnWidth(dcPrice - 1), fm.horizontalAdvance("999999.99"));
    EXPECT_GE(dept->columnWidth(dcPrice - 1), fm.horizontalAdvance("Unit price"));
    EXPECT_EQ(f.ReportBox()->font(), big);
}

TEST(AboutBox, ShowsThisProgramAndTheCompany) {
    struct Case {
        QByteArray settings;
        QString title, company;
    } cases[] = {
        {"", "Veltrano Kalmiron Plus", ""},
        {"[Other]\r\nService=3\r\n[Version]\r\nCompanyName=Sklep \xA3\xF3"
         "d\x9F\r\n",
         "Veltrano Tessik E", QString::fromUtf8("Sklep Łódź")},
    };
    for (const Case &c : cases) {
        TProgram p(c.settings);
        TMainForm &f = *p.form;
        TModalScript script({[](QWidget *w) { static_cast<QDialog *>(w)->accept(); }});
        Part(f, "AboutItem")->trigger();
        EXPECT_EQ(script.Seen, QStringList{"TAboutBox"});
        TAboutBox *about = f.Dialog<TAboutBox>();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), "About...");
        EXPECT_EQ(about->NameLabel->text(), c.title);
        EXPECT_EQ(about->Version->text(), "Version " VELTRANO_EXPECTED_VERSION);
        EXPECT_TRUE(QRegularExpression("^Build  20\\d{6}$").match(about->Label1->text()).hasMatch())
            << about->Label1->text().toStdString();
        EXPECT_EQ(about->Label3D1->text(), c.company);
    }
}
