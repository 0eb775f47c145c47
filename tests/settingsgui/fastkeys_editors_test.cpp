// The fast sale button editors driven as the operator drives them, and the
// tariff and car editors' tables kept in SYSTEM.CFG.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include "fastkeys/fastkeystore.h"
#include "fastkeys/fastsalebuttonsfrm.h"
#include "fastkeys/fastsalebuttonsfrm_ej.h"
#include "filesizelimit.h"
#include "gui/formparts.h"
#include "guitest.h"
#include "mainform.h"
#include "settings/inifile.h"
#include "settings/registertablefrms.h"
#include "tempprogramdir.h"

namespace {

// Types `keys` into data cell (row, column) of a string grid.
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

// Types `keys` into a field of the EJ grid; the edit stays open.
void TypeInto(QTableView *view, int row, int column, const QString &keys) {
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, column));
    for (QChar c : keys) {
        QWidget *editor = view->indexWidget(view->currentIndex());
        QTest::keyClick(editor ? QApplication::focusWidget() : static_cast<QWidget *>(view),
                        c.toLatin1());
    }
}

// Opens an editor and waits until it is the active window, as the operator
// sees it.
template <typename Editor>
bool OpenActive(Editor &editor) {
    editor.Open();
    if (!WaitFor([&] { return QApplication::activeWindow() == &editor; }, 200))
        QApplication::setActiveWindow(&editor);
    return WaitFor([&] { return QApplication::activeWindow() == &editor; });
}

// Answers the message box that comes up with OK and keeps its text.
struct TBoxWatch {
    TBoxWatch() {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                Text = box->text();
                box->accept();
            }
        });
        Timer.start(10);
    }
    QString Text;
    QTimer Timer;
};

TFastKeyTables SavedKeys(const TTempProgramDir &dir) {
    TFastKeyTables t;
    ReadFastKeyTables(TIniFile(dir.State.SettingsPath()), t);
    return t;
}

struct NineFixture : ::testing::Test {
    NineFixture() {
        dir.State.FastKeys.FastKeys[2] = {2, "555", 1};
        dir.State.FastKeys.FastKeys[5] = {9, "66", 0};
    }
    ~NineFixture() override { frm.hide(); }
    TTempProgramDir dir;
    TFastKeyEditor frm{dir.State};
    TRegisterGrid *g = frm.StringGrid1;
};

}  // namespace

TEST_F(NineFixture, ShowsTheTableTakesDigitsOnlyAndOKKeepsIt) {
    ASSERT_TRUE(OpenActive(frm));
    EXPECT_EQ(frm.windowTitle(), "Fast Sale Buttons");
    EXPECT_FALSE(frm.isModal());
    EXPECT_EQ(g->rowCount(), 8);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "Barcode");
    EXPECT_EQ(frm.SignAll->text(), "Sign");
    EXPECT_EQ(g->Cell(3, 1), "555");
    EXPECT_TRUE(frm.Signs[2]->isChecked());
    EXPECT_FALSE(frm.Signs[5]->isChecked());

    TypeInto(g, 1, 1, "12a3-4.5678901234567");
    EXPECT_EQ(g->Cell(1, 1), "1234567890123");  // digits only, 13 of them
    frm.SignAll->click();
    for (QCheckBox *sign : frm.Signs) EXPECT_TRUE(sign->isChecked());
    frm.Signs[7]->click();
    frm.btn1->click();
    EXPECT_FALSE(frm.isVisible());

    const auto &keys = dir.State.FastKeys.FastKeys;
    EXPECT_EQ(keys[0], (TSign{0, "1234567890123", 1}));
    EXPECT_EQ(keys[2], (TSign{2, "555", 1}));
    EXPECT_EQ(keys[5], (TSign{5, "66", 1}));  // the key number is its row's
    EXPECT_EQ(keys[7], (TSign{7, "", 0}));
    EXPECT_EQ(SavedKeys(dir).FastKeys, keys);
}

// A row left alone keeps a sign byte the check box cannot show.
TEST_F(NineFixture, OKKeepsTheSignOfARowLeftAlone) {
    dir.State.FastKeys.FastKeys[4] = {4, "7", 5};
    ASSERT_TRUE(OpenActive(frm));
    EXPECT_FALSE(frm.Signs[4]->isChecked());
    frm.Signs[2]->click();
    frm.btn1->click();
    EXPECT_FALSE(frm.isVisible());
    const auto &keys = dir.State.FastKeys.FastKeys;
    EXPECT_EQ(keys[4], (TSign{4, "7", 5}));
    EXPECT_EQ(keys[2], (TSign{2, "555", 0}));
    EXPECT_EQ(keys[5], (TSign{5, "66", 0}));
    EXPECT_EQ(SavedKeys(dir).FastKeys, keys);
}

// Close stores nothing; the next showing builds the rows from the table again.
TEST_F(NineFixture, CloseLeavesTableAndFileAlone) {
    const TFastKeyTables held = dir.State.FastKeys;
    ASSERT_TRUE(OpenActive(frm));
    TypeInto(g, 3, 1, "1");
    frm.Signs[2]->click();
    frm.btn2->click();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(dir.State.FastKeys, held);
    EXPECT_FALSE(QFileInfo::exists(dir.State.SettingsPath()));
    ASSERT_TRUE(OpenActive(frm));
    EXPECT_EQ(g->Cell(3, 1), "555");
    EXPECT_TRUE(frm.Signs[2]->isChecked());
}

// A settings file that cannot take the table: the operator is told why, the
// editor stays open with the edits, table and file stay as they were.
TEST_F(NineFixture, OKThatCannotSaveSaysWhyAndStoresNothing) {
    dir.WriteSettings("[FastKeys]\r\nBarcode3=555\r\n");
    const QByteArray before = dir.Settings();
    const TFastKeyTables held = dir.State.FastKeys;
    ASSERT_TRUE(OpenActive(frm));
    TypeInto(g, 1, 1, "42");
    TBoxWatch box;
    {
        TFileSizeLimit full(0);
        frm.btn1->click();
    }
    EXPECT_TRUE(
        box.Text.startsWith("The settings could not be saved in " + dir.State.SettingsPath()))
        << box.Text.toStdString();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(g->Cell(1, 1), "42");
    EXPECT_EQ(dir.State.FastKeys, held);
    EXPECT_EQ(dir.Settings(), before);
}

namespace {

struct EJFixture : ::testing::Test {
    EJFixture() {
        auto &keys = dir.State.FastKeys.FastKeysEJ;
        keys[0] = {1, 3, {"1", "2", "3", "4", "5", "6", "7", "8"}, 1};
        keys[1] = {2, 0, {"21"}, 1};
        keys[2] = {3, 7, {"31"}, 0};  // a kind the editor does not know
        keys[4] = {5, 1, {"51"}, 2};  // a sign byte as an upload read it
        keys[5] = {255, 255, {}, 0};  // an empty entry as an upload read it
    }
    ~EJFixture() override { frm.hide(); }
    // Chooses the kind text `text` for `row` from the grid's list.
    QComboBox *ChooseKind(int row, const QString &text) {
        QTableView *v = frm.wwDBGroupDta1;
        v->setCurrentIndex(frm.dxFastKey->index(row, TFastKeyRecords::KeyType));
        v->edit(v->currentIndex());
        auto *list = qobject_cast<QComboBox *>(v->indexWidget(v->currentIndex()));
        if (!list) return nullptr;
        list->setCurrentIndex(list->findText(text));
        emit list->activated(list->currentIndex());
        return list;
    }
    QString Field(int row, int column) {
        return frm.dxFastKey->index(row, column).data().toString();
    }
    TTempProgramDir dir;
    TJournalFastKeyEditor frm{dir.State};
};

}  // namespace

TEST_F(EJFixture, KindListCodesAndWhatOKKeeps) {
    ASSERT_TRUE(OpenActive(frm));
    EXPECT_EQ(frm.windowTitle(), "Fast Sale Buttons");
    EXPECT_FALSE(frm.isModal());
    TFastKeyRecords &m = *frm.dxFastKey;
    EXPECT_EQ(m.Count(), 8);
    QStringList titles;
    for (int c = 0; c < m.columnCount(); ++c) titles << m.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QString("DepNo KeyType Sign Barcode1 Barcode2 Barcode3 Barcode4 Barcode5 "
                              "Barcode6 Barcode7 Barcode8")
                          .split(' '));
    EXPECT_EQ(Field(0, TFastKeyRecords::KeyType), "3-KOMPLET");
    EXPECT_EQ(Field(2, TFastKeyRecords::KeyType), "");  // kind 7 has no text
    EXPECT_EQ(Field(7, TFastKeyRecords::DepNo), "8");

    // The list offers the four kinds and takes no text of its own.
    QComboBox *list = ChooseKind(0, "1-PLU");
    ASSERT_TRUE(list);
    QStringList offered;
    for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
    EXPECT_EQ(offered, (QStringList{"0-GRUPA", "1-PLU", "2-MINI-LISTA", "3-KOMPLET"}));
    EXPECT_FALSE(list->isEditable());
    EXPECT_EQ(Field(0, TFastKeyRecords::KeyType), "1-PLU");

    // A code takes digits only, 13 at most; a PLU key takes one code.
    TypeInto(frm.wwDBGroupDta1, 0, TFastKeyRecords::Barcode1, "9x8.7-6543210987654");
    frm.wwDBGroupDta1->setCurrentIndex(m.index(1, TFastKeyRecords::DepNo));
    EXPECT_EQ(Field(0, TFastKeyRecords::Barcode1), "9876543210987");
    TypeInto(frm.wwDBGroupDta1, 0, TFastKeyRecords::Barcode1 + 1, "55");
    EXPECT_EQ(Field(0, TFastKeyRecords::Barcode1 + 1), "2");  // beyond the kind: kept

    // A group takes neither codes nor the sign.
    ChooseKind(1, "2-MINI-LISTA");
    ChooseKind(1, "0-GRUPA");
    // A mini list takes four codes and the sign.
    ChooseKind(3, "2-MINI-LISTA");
    m.setData(m.index(3, TFastKeyRecords::Sign), Qt::Checked, Qt::CheckStateRole);
    TypeInto(frm.wwDBGroupDta1, 3, TFastKeyRecords::Barcode1 + 3, "44");
    frm.btn1->click();
    EXPECT_FALSE(frm.isVisible());

    const auto &keys = dir.State.FastKeys.FastKeysEJ;
    // Kind 3 to kind 1: slots 1..7 stay in the table (and are sent).
    EXPECT_EQ(keys[0], (TSignEJ{1, 1, {"9876543210987", "2", "3", "4", "5", "6", "7", "8"}, 1}));
    EXPECT_EQ(keys[1], (TSignEJ{2, 0, {"21"}, 1}));
    // Rows left alone keep what the list and the box cannot show.
    EXPECT_EQ(keys[2], (TSignEJ{3, 7, {"31"}, 0}));
    EXPECT_EQ(keys[3], (TSignEJ{4, 2, {"", "", "", "44"}, 1}));
    EXPECT_EQ(keys[4], (TSignEJ{5, 1, {"51"}, 2}));
    EXPECT_EQ(keys[5], (TSignEJ{255, 255, {}, 0}));
    EXPECT_EQ(keys[7], (TSignEJ{8, 0, {}, 0}));
    EXPECT_EQ(SavedKeys(dir).FastKeysEJ, keys);
}

TEST_F(EJFixture, CloseLeavesTableAndFileAlone) {
    const TFastKeyTables held = dir.State.FastKeys;
    ASSERT_TRUE(OpenActive(frm));
    ChooseKind(0, "1-PLU");
    TypeInto(frm.wwDBGroupDta1, 0, TFastKeyRecords::Barcode1, "77");
    frm.btn2->click();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(dir.State.FastKeys, held);
    EXPECT_FALSE(QFileInfo::exists(dir.State.SettingsPath()));
    ASSERT_TRUE(OpenActive(frm));
    EXPECT_EQ(Field(0, TFastKeyRecords::KeyType), "3-KOMPLET");
    EXPECT_EQ(Field(0, TFastKeyRecords::Barcode1), "1");
}

TEST_F(EJFixture, OKThatCannotSaveSaysWhyAndStoresNothing) {
    const TFastKeyTables held = dir.State.FastKeys;
    ASSERT_TRUE(OpenActive(frm));
    ChooseKind(0, "1-PLU");
    TBoxWatch box;
    {
        TFileSizeLimit full(0);
        frm.btn1->click();
    }
    EXPECT_TRUE(box.Text.startsWith("The settings could not be saved in "))
        << box.Text.toStdString();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(Field(0, TFastKeyRecords::KeyType), "1-PLU");
    EXPECT_EQ(dir.State.FastKeys, held);
    EXPECT_FALSE(QFileInfo::exists(dir.State.SettingsPath()));
}

namespace {

struct MainFastFixture : ::testing::Test {
    // The window of a program started with model `model` in SYSTEM.CFG.
    void Start(int model) {
        dir.WriteSettings(QString("[Other]\r\nService=%1\r\n").arg(model).toLatin1());
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        form->show();
        form->LockCommands(true);  // as after a Test of that model
    }
    TTempProgramDir dir;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

// Each model gets the editor of the table its transfers send; the editor
// shows without blocking, and a second choice only brings it to the front.
TEST_F(MainFastFixture, CommandOpensTheEditorOfTheModelsTable) {
    for (int model : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(model);
        Start(model);
        TMainForm &f = *form;
        Part(f, "HotKey1")->trigger();
        const bool journal = model == 1 || model == 3 || model == 4;
        auto *const plain = f.Dialog<TFastKeyEditor>();
        QWidget *shown = journal ? static_cast<QWidget *>(f.Dialog<TJournalFastKeyEditor>())
                                 : static_cast<QWidget *>(plain);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        ASSERT_TRUE(ShowActive(shown));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (!journal) {
            TypeInto(plain->StringGrid1, 1, 1, "12");
            Part(f, "ToolbarButton973")->trigger();
            EXPECT_EQ(f.Dialog<TFastKeyEditor>(), plain);
            EXPECT_EQ(plain->StringGrid1->Cell(1, 1), "12");  // not rebuilt
        } else {
            EXPECT_EQ(plain, nullptr);
        }
        shown->close();
        form.reset();
    }
}

// The tariff and car tables outlive the program: OK writes them into
// SYSTEM.CFG and the next start shows them; a file that cannot take them
// stores nothing.
TEST(KeptRegisterTables, OKKeepsThemForTheNextStart) {
    TTempProgramDir dir;
    {
        TTariffEditor tariff(dir.State, dir.State.RegisterTables);
        TCarsEditor cars(dir.State, dir.State.RegisterTables);
        ASSERT_TRUE(OpenActive(tariff));
        TypeInto(tariff.StringGrid1, 5, 1, "c");
        tariff.btn1->click();
        ASSERT_TRUE(OpenActive(cars));
        TypeInto(cars.StringGrid1, 2, 1, "AB 12");
        TypeInto(cars.StringGrid1, 96, 2, "LAST");
        cars.btn1->click();
        EXPECT_FALSE(cars.isVisible());

        // A full disk: the editor stays open and the table as it was.
        const QByteArray before = dir.Settings();
        ASSERT_TRUE(OpenActive(tariff));
        TypeInto(tariff.StringGrid1, 1, 1, "a");
        TBoxWatch box;
        {
            TFileSizeLimit full(0);
            tariff.btn1->click();
        }
        EXPECT_TRUE(box.Text.startsWith("The settings could not be saved in "))
            << box.Text.toStdString();
        EXPECT_TRUE(tariff.isVisible());
        EXPECT_EQ(dir.State.RegisterTables.Tariff[0], 0);
        EXPECT_EQ(dir.Settings(), before);
        tariff.hide();
    }
    TProgramState restarted;
    restarted.ProgramDir = dir.State.ProgramDir;
    restarted.LoadStartSettings();
    EXPECT_EQ(restarted.RegisterTables, dir.State.RegisterTables);
    EXPECT_EQ(restarted.RegisterTables.Tariff[4], 'C');
    EXPECT_EQ(restarted.RegisterTables.Cars[1], (TCarEntry{1, "AB 12", ""}));
    EXPECT_EQ(restarted.RegisterTables.Cars[95].CarNo, "LAST");
    // The editors of the next start show the kept tables.
    TTariffEditor tariff(restarted, restarted.RegisterTables);
    TCarsEditor cars(restarted, restarted.RegisterTables);
    EXPECT_EQ(tariff.StringGrid1->Cell(5, 1), "C");
    EXPECT_EQ(cars.StringGrid1->Cell(2, 1), "AB 12");
}

// The car editor holds the 96 cars the register takes; rows 97 to 100 that a
// SYSTEM.CFG holds stay in the file line for line and in the table.
TEST(KeptRegisterTables, CarsEditorHoldsTheCarsTheRegisterTakes) {
    TTempProgramDir dir;
    const QByteArray beyond = "CarID97=KEPT 97\r\nCarNO100=\" OLD \"\r\n";
    dir.WriteSettings("[Cars]\r\nCarID1=A\r\n" + beyond);
    dir.State.LoadStartSettings();
    TCarsEditor cars(dir.State, dir.State.RegisterTables);
    ASSERT_TRUE(OpenActive(cars));
    EXPECT_EQ(cars.StringGrid1->rowCount(), 96);
    TypeInto(cars.StringGrid1, 96, 2, "LAST");
    cars.btn1->click();
    EXPECT_FALSE(cars.isVisible());
    EXPECT_TRUE(dir.Settings().contains(beyond)) << dir.Settings().toStdString();
    EXPECT_FALSE(dir.Settings().contains("CarID98")) << "rows the editor does not hold";
    const TRegisterTables &t = dir.State.RegisterTables;
    EXPECT_EQ(t.Cars[95], (TCarEntry{95, "", "LAST"}));
    EXPECT_EQ(t.Cars[96], (TCarEntry{96, "KEPT 97", ""}));
    EXPECT_EQ(t.Cars[99], (TCarEntry{99, "", " OLD "}));
}
