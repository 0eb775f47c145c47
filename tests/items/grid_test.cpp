// The grids, the item commands and the recycling dialog, driven as the
// operator drives them: keys, clicks and menu commands, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QQueue>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include "gui/formparts.h"
#include "items/itemdialogs.h"
#include "items/itemgrid.h"
#include "items/pricechangedlg.h"
#include "items/pricelistdlg.h"
#include "items/recyform.h"
#include "items/tablehistory.h"
#include "mainform.h"
#include "recordingoperator.h"
#include "status.h"
#include "tempprogramdir.h"

namespace {

// The operator's answers and file names, given in advance.
struct TScriptedDialogs : TItemDialogs {
    QQueue<TAnswer> Answers;
    QStringList Asked;
    QString OpenName, SaveName, ReportName;
    int SaveAsked = 0;
    std::function<int(QDialog &)> ExecScript;
    QStringList Printed;

    TAnswer AskToSave(QWidget *, const QString &text) override {
        Asked << text;
        return Answers.isEmpty() ? TAnswer::Cancel : Answers.dequeue();
    }
    QString OpenItemFile(QWidget *) override { return OpenName; }
    QString SaveItemFile(QWidget *) override {
        ++SaveAsked;
        return SaveName;
    }
    QString SaveReportFile(QWidget *) override { return ReportName; }
    QString CsvName;
    QString OpenCsvFile(QWidget *) override { return CsvName; }
    QString SaveCsvFile(QWidget *) override { return CsvName; }
    int Exec(QDialog &d) override { return ExecScript ? ExecScript(d) : QDialog::Rejected; }
    bool Print(QWidget *, const QStringList &lines, const QFont &, QString &) override {
        Printed = lines;
        return true;
    }
};

struct TWindow {
    explicit TWindow(int model = 0) {
        dir.WriteSettings(QString("[Other]\r\nService=%1\r\n").arg(model).toLatin1());
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        form->SetItemSeams(&op, &dialogs);
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        plu = form->Grid(TTableKind::PLU);
        dept = form->Grid(TTableKind::Dept);
        plu->setFocus();
    }
    TTempProgramDir dir;
    TRecordingOperator op;
    TScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    TItemGrid *plu = nullptr;
    TItemGrid *dept = nullptr;
    TItemTables &t = dir.State.Tables;
};

// Types text into whatever has the focus, key by key.
void Type(const QString &text) {
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        } else {  // a letter of a national keyboard: a key event with its text
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
        }
    }
}

void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

QPoint CellCenter(TEditGrid *grid, int row, int col) {
    grid->scrollTo(grid->model()->index(row - 1, col - 1));
    return grid->visualRect(grid->model()->index(row - 1, col - 1)).center();
}

}  // namespace

TEST(ItemGrid, TypingEnterAndUpOnRowOne) {
    TWindow w;
    ASSERT_EQ(w.plu->model()->rowCount(), 5000);
    ASSERT_EQ(w.plu->CurrentRow(), 1);
    ASSERT_EQ(w.plu->CurrentCol(), pcBarcode);
    EXPECT_FALSE(w.t.Modified);

    // The first key opens the editor and is the cell's first character.
    w.t.PLU.SetCell(1, pcBarcode, "777");
    Type("0012345");
    ASSERT_NE(w.plu->Editor(), nullptr);
    EXPECT_EQ(w.plu->Editor()->text(), "0012345");
    EXPECT_EQ(w.t.PLU.Cell(1, pcBarcode), "0012345");
    EXPECT_TRUE(w.t.Modified);
    Key(Qt::Key_Return);
    EXPECT_EQ(w.t.PLU.Cell(1, pcBarcode), "12345");
    EXPECT_EQ(w.plu->Editor(), nullptr);
    EXPECT_EQ(w.plu->CurrentCol(), pcName);

    Type("Cola-0,5");
    Key(Qt::Key_Return);
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), "Cola-0,5");
    EXPECT_EQ(w.plu->CurrentCol(), pcPrice);

    // Up on row 1 checks the cell and stays.
    Type("2.5");
    Key(Qt::Key_Up);
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "2.50");
    EXPECT_EQ(w.plu->CurrentRow(), 1);
    EXPECT_EQ(w.plu->CurrentCol(), pcPrice);
    EXPECT_FALSE(w.plu->EditMode());

    // Outside edit mode the arrows move; a second separator is dropped; a
    // letter the column refuses leaves the cell as it was.
    Key(Qt::Key_Down);
    EXPECT_EQ(w.plu->CurrentRow(), 2);
    Type("x");
    EXPECT_EQ(w.plu->Editor(), nullptr);
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "0.00");
    Type("1.5.9");
    Key(Qt::Key_Down);
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "1.59");
    EXPECT_EQ(w.plu->CurrentRow(), 3);

    // Enter on the last column goes to column 1 of the next row.
    w.plu->SetCurrentCell(3, pcUpdate);
    Key(Qt::Key_Return);
    EXPECT_EQ(w.plu->CurrentRow(), 4);
    EXPECT_EQ(w.plu->CurrentCol(), pcBarcode);
    EXPECT_TRUE(w.op.Boxes.isEmpty());
}

TEST(ItemGrid, TabKeepsWhatWasTypedAndMovesLikeASpreadsheet) {
    TWindow w;
    // Barcode, Tab, name, Tab, price: each value in its own cell.
    Type("590123");
    Key(Qt::Key_Tab);
    Type("Cola");
    Key(Qt::Key_Tab);
    Type("2.5");
    Key(Qt::Key_Tab);
    EXPECT_EQ(w.t.PLU.Cell(1, pcBarcode), "590123");
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), "Cola");
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "2.50");
    EXPECT_EQ(w.plu->CurrentCol(), pcPrice + 1);

    // Shift+Tab goes back, also from an open editor; from column 1 to the
    // last column of the row above, and Tab from there to the next row.
    Type("1");
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.plu->CurrentCol(), pcPrice);
    w.plu->SetCurrentCell(2, 1);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.plu->CurrentRow(), 1);
    EXPECT_EQ(w.plu->CurrentCol(), w.plu->LastCol());
    Key(Qt::Key_Tab);
    EXPECT_EQ(w.plu->CurrentRow(), 2);
    EXPECT_EQ(w.plu->CurrentCol(), 1);
    EXPECT_TRUE(w.plu->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == w.plu);

    // A cell that fails its check keeps the focus and the text on Tab.
    w.plu->SetCurrentCell(3, pcDept);
    Type("9");
    Key(Qt::Key_Tab);
    EXPECT_EQ(w.plu->CurrentCol(), pcDept);
    EXPECT_EQ(w.t.PLU.Cell(3, pcDept), "9");
    EXPECT_EQ(w.op.Boxes.last(), "information: The Id of Deparment is no valid");
    Key(Qt::Key_Escape);

    // A refused key says so in the status bar, with and without an editor.
    w.plu->SetCurrentCell(4, pcPrice);
    Type("x");
    EXPECT_EQ(w.form->Status()->CaptionArea->text(),
              QString("%1 does not take the key \"x\"").arg(w.t.PLU.Title(pcPrice)));
    w.form->Status()->SetCaption(QString());
    w.plu->SetCurrentCell(4, pcName);
    Type("A~");
    EXPECT_EQ(w.t.PLU.Cell(4, pcName), "A");
    EXPECT_EQ(w.form->Status()->CaptionArea->text(),
              QString("%1 does not take the key \"~\"").arg(w.t.PLU.Title(pcName)));
}

TEST(ItemGrid, FailingCheckShowsItsMessageAndKeepsTheCell) {
    TWindow w;
    w.t.PLU.SetCell(1, pcName, "Cola-0,5");
    w.plu->SetCurrentCell(2, pcName);
    Type("cola 0,5");
    Key(Qt::Key_Return);
    EXPECT_EQ(w.op.Boxes, (QStringList{"information: PLU name repeat: No. 2 and No. 1"}));
    EXPECT_EQ(w.plu->CurrentRow(), 2);
    EXPECT_EQ(w.plu->CurrentCol(), pcName);
    ASSERT_NE(w.plu->Editor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w.plu->Editor());

    // Neither Down nor a click elsewhere leaves the cell.
    Key(Qt::Key_Down);
    QTest::mouseClick(w.plu->viewport(), Qt::LeftButton, {}, CellCenter(w.plu, 4, pcPrice));
    EXPECT_EQ(w.op.Boxes.size(), 3);
    EXPECT_EQ(w.plu->CurrentRow(), 2);

    // Nor does leaving the grid: the focus comes back.
    w.dept->setFocus();
    QTRY_COMPARE(w.op.Boxes.size(), 4);
    QTRY_VERIFY(w.plu->isAncestorOf(QApplication::focusWidget()));

    // A department cell that does not pass its check either (a file may leave
    // such a text): the focus comes back to the PLU grid without the two
    // grids taking it from each other.
    w.t.Dept.SetCell(1, dcTax, "12");
    w.dept->SetCurrentCell(1, dcTax);
    w.dept->setFocus();
    QTRY_COMPARE(w.op.Boxes.size(), 5);
    QTest::qWait(50);
    EXPECT_EQ(w.op.Boxes.size(), 5);
    EXPECT_TRUE(w.plu->isAncestorOf(QApplication::focusWidget()));

    // The editor holds the text selected: typing replaces it.
    Type("Fanta");
    Key(Qt::Key_Return);
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), "Fanta");
    EXPECT_EQ(w.plu->CurrentCol(), pcPrice);
    EXPECT_EQ(w.op.Boxes.size(), 5);

    // A department that is not 1..8, then Escape puts the old text back.
    w.plu->SetCurrentCell(2, pcDept);
    Type("9");
    Key(Qt::Key_Return);
    EXPECT_EQ(w.op.Boxes.last(), "information: The Id of Deparment is no valid");
    Key(Qt::Key_Escape);
    EXPECT_EQ(w.t.PLU.Cell(2, pcDept), "");
    EXPECT_EQ(w.plu->Editor(), nullptr);
}

TEST(ItemGrid, NameCellFilterAndRefusalMark) {
    TWindow w;
    w.t.PLU.SetRefused(3, true);
    w.t.PLU.SetCell(3, pcName, "Old");
    w.plu->SetCurrentCell(3, pcName);
    // The columns are as wide as their texts can be: the price may lie
    // beyond the grid's right edge.
    w.plu->scrollTo(w.plu->model()->index(2, pcPrice - 1));
    // A red row, from the number column to the last.
    const QImage before = w.plu->viewport()->grab().toImage();
    const QRect price = w.plu->visualRect(w.plu->model()->index(2, pcPrice - 1));
    EXPECT_EQ(before.pixelColor(price.right() - 3, price.center().y()), QColor(Qt::red));

    Key(Qt::Key_F2);
    ASSERT_NE(w.plu->Editor(), nullptr);
    EXPECT_EQ(w.plu->Editor()->selectedText(), "Old");
    Key(Qt::Key_End);
    Key(Qt::Key_Backspace);
    EXPECT_FALSE(w.t.PLU.IsRefused(3));
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), "Ol");
    QApplication::processEvents();
    const QImage after = w.plu->viewport()->grab().toImage();
    EXPECT_NE(after.pixelColor(price.right() - 3, price.center().y()), QColor(Qt::red));

    // A full name takes no more keys unless part of it is selected; quotes
    // and semicolons are not name characters.
    Type(QString(30, u'n'));
    EXPECT_EQ(w.t.PLU.Cell(3, pcName).size(), 24);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Type("\";Z");
    EXPECT_TRUE(w.t.PLU.Cell(3, pcName).endsWith("nnZ"));
    EXPECT_EQ(w.t.PLU.Cell(3, pcName).size(), 24);
}

TEST(ItemGrid, PolishLettersAndPasteGoThroughTheKeyFilter) {
    TWindow w;
    w.plu->SetCurrentCell(1, pcName);
    Type("Żółć€ß");  // the euro sign and ß are not name characters
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), "Żółć");
    Key(Qt::Key_Return);
    QGuiApplication::clipboard()->setText("0012a34\t56\r\n789");
    Key(Qt::Key_F2);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "00123456");  // "0.00" replaced; one line, keys filtered
    w.plu->SetCurrentCell(1, pcBarcode);
    QGuiApplication::clipboard()->setText("12345678901234567");
    Key(Qt::Key_F2);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.t.PLU.Cell(1, pcBarcode), "1234567890123");
}

TEST(ItemGrid, DeleteClearsTheSelectionAndBackspaceAndDoubleClick) {
    TWindow w;
    for (int r = 1; r <= 3; ++r) {
        w.t.PLU.SetCell(r, pcName, QString("N%1").arg(r));
        w.t.PLU.SetCell(r, pcPrice, "9.99");
    }
    w.plu->SetCurrentCell(1, pcName);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), "");
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "0.00");
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), "N3");
    EXPECT_EQ(w.t.PLU.Cell(3, pcPrice), "9.99");
    EXPECT_TRUE(w.t.Modified);

    QTest::mouseDClick(w.plu->viewport(), Qt::LeftButton, {}, CellCenter(w.plu, 3, pcPrice));
    ASSERT_NE(w.plu->Editor(), nullptr);
    EXPECT_EQ(w.plu->CurrentRow(), 3);
    // Delete inside the editor deletes a character, not the cells.
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    EXPECT_EQ(w.t.PLU.Cell(3, pcPrice), ".99");
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), "N3");
}

TEST(ItemGrid, AlcoholCheckBoxes) {
    TWindow w;
    QCheckBox *header = w.plu->AlkoholHeaderBox;
    w.plu->scrollTo(w.plu->model()->index(0, pcAlcohol - 1));  // the wide grid's far end
    ASSERT_TRUE(header->isVisible());
    EXPECT_EQ(header->text(), "Alkohol");
    // The box itself: the column is as wide as its 30 characters.
    const QPoint headerBox(6, header->height() / 2);
    QTest::mouseClick(header, Qt::LeftButton, {}, headerBox);
    EXPECT_EQ(w.t.PLU.Cell(1, pcAlcohol), "1");
    EXPECT_EQ(w.t.PLU.Cell(5000, pcAlcohol), "1");  // empty rows too
    EXPECT_TRUE(w.t.Modified);

    QCheckBox *cell = w.plu->AlkoholCellBox;
    EXPECT_FALSE(cell->isVisible());
    w.plu->SetCurrentCell(7, pcAlcohol - 1);
    Key(Qt::Key_Right);
    ASSERT_TRUE(cell->isVisible());
    EXPECT_TRUE(cell->isChecked());
    EXPECT_TRUE(w.plu->visualRect(w.plu->currentIndex()).contains(cell->geometry()));
    const QPoint box(6, cell->height() / 2);  // the box itself, not the empty caption
    QTest::mouseClick(cell, Qt::LeftButton, {}, box);
    EXPECT_EQ(w.t.PLU.Cell(7, pcAlcohol), "0");
    EXPECT_EQ(w.t.PLU.Cell(6, pcAlcohol), "1");
    QTest::mouseClick(header, Qt::LeftButton, {}, headerBox);
    EXPECT_EQ(w.t.PLU.Cell(6, pcAlcohol), "0");
    Key(Qt::Key_Right);
    EXPECT_FALSE(cell->isVisible());
}

TEST(ItemGrid, RowMovedByItsNumberTakesTheNewNumber) {
    TWindow w;
    for (int r = 1; r <= 4; ++r) w.t.PLU.SetCell(r, pcName, QString("N%1").arg(r));
    // What a drag of row 1's number to row 3 does.
    w.plu->verticalHeader()->moveSection(0, 2);
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), "N2");
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), "N1");
    EXPECT_EQ(w.plu->verticalHeader()->visualIndex(0), 0);
    EXPECT_EQ(w.t.PLU.FindName("N1"), 3);
    EXPECT_TRUE(w.t.Modified);
}

TEST(ItemGrid, DepartmentGridAndModelSize) {
    TWindow w(1);
    EXPECT_EQ(w.plu->model()->rowCount(), 7000);
    EXPECT_EQ(w.dept->model()->rowCount(), 8);
    EXPECT_EQ(w.dept->model()->headerData(dcTax - 1, Qt::Horizontal).toString(), "Tax");
    w.t.PLU.SetCell(6000, pcName, "Chleb");
    w.dept->setFocus();
    w.dept->SetCurrentCell(2, dcName);
    Type("CHLEB");
    Key(Qt::Key_Return);
    EXPECT_EQ(w.op.Boxes,
              (QStringList{"information: Dept name and PLU name repeat: No. 2 and No. 6000"}));
    Key(Qt::Key_Escape);
    // Names take up to the model's name width.
    Type(QString(45, u'a'));
    EXPECT_EQ(w.t.Dept.Cell(2, dcName).size(), 40);
    Key(Qt::Key_Return);
    Type("10");
    EXPECT_EQ(w.t.Dept.Cell(2, dcTax), "1");
    Key(Qt::Key_Down);
    EXPECT_EQ(w.dept->CurrentRow(), 3);
    // Down on the last row stays.
    w.dept->SetCurrentCell(8, dcTax);
    Type("5");
    Key(Qt::Key_Down);
    EXPECT_EQ(w.dept->CurrentRow(), 8);
    EXPECT_EQ(w.t.Dept.Cell(8, dcTax), "5");
}

TEST(ItemCommands, SaveOpenNewAndTheUnsavedPrompt) {
    TWindow w;
    const QString title = "Veltrano Kalmiron Plus";
    w.form->Document().FillTestData();
    EXPECT_FALSE(w.t.Modified);
    w.plu->SetCurrentCell(2, pcName);
    Type("Milk");
    EXPECT_TRUE(w.t.Modified);

    // Save without a name asks for one; the extension comes with it.
    w.dialogs.SaveName = w.dir.Path("shop");
    w.form->Document().SaveItemClick();
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), "Milk");  // the editor's cell was checked first
    EXPECT_EQ(w.form->windowTitle(), title + "~[" + w.dir.Path("shop.PLU") + "]");
    EXPECT_FALSE(w.t.Modified);
    for (const char *name : {"shop.PLU", "shop.DEP", "shop.RCY"})
        EXPECT_TRUE(QFile::exists(w.dir.Path(name))) << name;

    // Unsaved changes: Cancel keeps everything, No drops them.
    w.plu->SetCurrentCell(3, pcName);
    Type("Tea");
    Key(Qt::Key_Return);
    w.dialogs.Answers.enqueue(TAnswer::Cancel);
    w.form->Document().NewItemClick();
    EXPECT_EQ(w.dialogs.Asked, (QStringList{"File has not been saved,save it now?"}));
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), "Tea");
    w.dialogs.Answers.enqueue(TAnswer::No);
    w.form->Document().NewItemClick();
    EXPECT_EQ(w.t.PLU.LastNamedRow(), 0);
    EXPECT_EQ(w.form->windowTitle(), title);

    // Open reads the set back.
    w.dialogs.OpenName = w.dir.Path("shop.PLU");
    w.form->Document().OpenItemClick();
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), "Milk");
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), "PLU-3");
    EXPECT_EQ(w.t.Recy.Entry(100).Price, "900.00");
    EXPECT_EQ(w.form->windowTitle(), title + "~[" + w.dir.Path("shop.PLU") + "]");

    // Yes, then the save dialog cancelled: the command stops, nothing is lost.
    w.form->Document().NewItemClick();  // clean: no question
    EXPECT_EQ(w.dialogs.Asked.size(), 2);
    w.plu->SetCurrentCell(1, pcName);
    Type("Coffee");
    Key(Qt::Key_Return);
    w.dialogs.Answers.enqueue(TAnswer::Yes);
    w.dialogs.SaveName.clear();
    w.form->Document().OpenItemClick();
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), "Coffee");
    EXPECT_TRUE(w.t.Modified);

    // Yes with a name saves first, then opens.
    w.dialogs.Answers.enqueue(TAnswer::Yes);
    w.dialogs.SaveName = w.dir.Path("coffee.PLU");
    w.form->Document().OpenItemClick();
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), "Milk");
    EXPECT_TRUE(QFile::exists(w.dir.Path("coffee.DEP")));
    EXPECT_TRUE(w.op.Boxes.isEmpty());
}

TEST(ItemCommands, PartlyReadSetIsNotSavedOverItsFile) {
    TWindow w;
    QFile f(w.dir.Path("dup.PLU"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\tTea\r\n\tTEA\r\n\tCoffee\r\n");
    f.close();
    w.dialogs.OpenName = f.fileName();
    w.form->Document().OpenItemClick();
    EXPECT_EQ(w.op.Boxes, (QStringList{"information: PLU name repeat: No. 2 and No. 1"}));
    EXPECT_EQ(w.form->windowTitle(), "Veltrano Kalmiron Plus");
    w.dialogs.SaveName.clear();
    w.form->Document().SaveItemClick();
    EXPECT_EQ(w.dialogs.SaveAsked, 1);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), QByteArray("\tTea\r\n\tTEA\r\n\tCoffee\r\n"));
}

TEST(ItemCommands, SaveWithAFailingCellWritesNothing) {
    TWindow w;
    w.dialogs.SaveName = w.dir.Path("never.PLU");
    w.plu->SetCurrentCell(1, pcPrice);
    Type("1000000");
    w.form->Document().SaveasItemClick();
    EXPECT_EQ(w.op.Boxes, (QStringList{"information: The Price of Plu is no valid"}));
    EXPECT_EQ(w.dialogs.SaveAsked, 0);
    EXPECT_FALSE(QFile::exists(w.dir.Path("never.PLU")));
    EXPECT_EQ(w.plu->CurrentCol(), pcPrice);
    ASSERT_NE(w.plu->Editor(), nullptr);
}

TEST(ItemCommands, RecyclingDialog) {
    TWindow w;
    w.t.Recy.Entry(4).Price = "4.00";
    TRecyForm *form = w.form->Dialog<TRecyForm>();
    ASSERT_NE(form, nullptr);
    // The operator works in the dialog once it is up, then closes it.
    auto operate = [&](std::function<void()> steps) {
        w.dialogs.ExecScript = [steps, form](QDialog &d) {
            QTimer::singleShot(0, form, [steps, form] {
                QApplication::setActiveWindow(form);
                EXPECT_TRUE(QTest::qWaitForWindowActive(form));
                form->RecyGrid->setFocus();
                steps();
            });
            return d.exec();
        };
    };

    // Cancel after editing leaves the table as it was.
    QString shown;
    operate([&] {
        shown = form->Model->Prices.value(3);
        form->RecyGrid->SetCurrentCell(1, 1);
        Type("0.5");
        form->CancelBtn->click();
    });
    w.form->RecyItemClick();
    EXPECT_EQ(shown, "4.00");
    EXPECT_EQ(w.t.Recy.Entry(1).Price, "0.00");
    EXPECT_FALSE(w.t.Modified);

    // OK with a price above the limit keeps the dialog open with its message.
    bool stayedOpen = false;
    operate([&] {
        form->RecyGrid->SetCurrentCell(100, 1);
        Type("1000000");
        form->OKBtn->click();
        stayedOpen = form->isVisible();
        Key(Qt::Key_Escape);  // the old text back in the cell
        Type("-1");
        form->OKBtn->click();
    });
    w.form->RecyItemClick();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(w.op.Boxes, (QStringList{"information: The Price of Package is no valid"}));
    EXPECT_EQ(w.t.Recy.Entry(100), (TRecy{"100", "-1.00"}));
    EXPECT_EQ(w.t.Recy.Entry(4).Price, "4.00");
    EXPECT_TRUE(w.t.Modified);
}

TEST(ItemCommands, ReportSaveAs) {
    TWindow w;
    struct Case {
        QString text, name, file;
        QByteArray bytes;
    } cases[] = {
        {"PLU REPORT\nŻubr  2", "report", "report.txt", "PLU REPORT\r\n\xAFubr  2\r\n"},
        {"a\n\nb\n", "report.log", "report.log", "a\r\n\r\nb\r\n"},
        {"", "empty", "empty.txt", ""},
    };
    for (const Case &c : cases) {
        w.form->ReportBox()->setPlainText(c.text);
        w.dialogs.ReportName = w.dir.Path(c.name);
        w.form->ReportSaveAsItemClick();
        QFile f(w.dir.Path(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file.toStdString();
        EXPECT_EQ(f.readAll(), c.bytes);
    }
    EXPECT_TRUE(w.form->ReportBox()->isReadOnly());
    EXPECT_TRUE(w.op.Boxes.isEmpty());
}

TEST(ItemCommands, PrintSendsTheNamedRows) {
    TWindow w;
    w.t.PLU.SetCell(2, pcName, "Bread");
    w.t.PLU.SetCell(5, pcName, "Rolls");
    w.form->PrintItemClick();
    EXPECT_EQ(w.dialogs.Printed, (QStringList{"\tBread\t0.00\t\t0.000\t0\t0\t0\t0\t",
                                              "\tRolls\t0.00\t\t0.000\t0\t0\t0\t0\t"}));

    // The lines reach a real printer device (a PDF file here).
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(w.dir.Path("plu.pdf"));
    QString error;
    ASSERT_TRUE(PrintLines(pdf, w.dialogs.Printed, w.plu->font(), error));
    EXPECT_GT(QFileInfo(w.dir.Path("plu.pdf")).size(), 500);

    // Without a printer: a clear message and nothing else.
    TItemDialogs real;
    real.DefaultPrinter = [] { return QPrinterInfo(); };
    EXPECT_FALSE(real.Print(nullptr, w.dialogs.Printed, w.plu->font(), error));
    EXPECT_TRUE(error.startsWith("No printer is set up")) << error.toStdString();
}

// Leaving the program with unsaved edits asks first, as New and Open do; the
// title shows the edits with a star and keeps the file name when a Test
// applies the model again.
TEST(ItemCommands, ExitWithUnsavedEditsAsksAndTheTitleShowsThem) {
    TWindow w;
    const QString title = "Veltrano Kalmiron Plus";
    w.plu->SetCurrentCell(1, pcName);
    Type("Milk");
    Key(Qt::Key_Return);
    EXPECT_EQ(w.form->windowTitle(), title + " *");

    w.dialogs.Answers.enqueue(TAnswer::Cancel);
    w.form->ExitItemClick();
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_EQ(w.dialogs.Asked, (QStringList{"File has not been saved,save it now?"}));

    w.dialogs.SaveName = w.dir.Path("shop");
    w.form->Document().SaveItemClick();
    const QString saved = title + "~[" + w.dir.Path("shop.PLU") + "]";
    EXPECT_EQ(w.form->windowTitle(), saved);
    w.form->ApplyModel();  // what a successful Test does
    EXPECT_EQ(w.form->windowTitle(), saved);

    w.plu->SetCurrentCell(2, pcName);
    Type("Tea");
    Key(Qt::Key_Return);
    EXPECT_EQ(w.form->windowTitle(), saved + " *");
    w.dialogs.Answers.enqueue(TAnswer::No);
    w.form->ExitItemClick();
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(w.dialogs.Asked.size(), 2);
}

// Either decimal key enters the locale's separator in a number cell, and
// only there.
TEST(ItemGrid, EitherDecimalKeyEntersTheLocalesSeparator) {
    TWindow w;
    for (const char *typed : {"2,5", "2.5"}) {
        SCOPED_TRACE(typed);
        w.plu->SetCurrentCell(1, pcPrice);
        Type(typed);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "2.5");
        Key(Qt::Key_Return);
        QTRY_COMPARE(w.t.PLU.Cell(1, pcPrice), QString("2.50"));
    }
    w.plu->SetCurrentCell(1, pcName);
    Type("A,B");
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "A,B");
}

TEST(ItemGrid, CsvCommandsOfTheFileMenu) {
    TWindow w;
    w.t.PLU.SetCell(2, pcName, "Pączek");
    w.t.PLU.SetCell(2, pcPrice, "1.80");
    w.t.Dept.SetCell(1, dcName, "PIECZYWO");
    w.form->Document().CheckpointTables("Edit");  // as if typed
    w.dialogs.CsvName = w.dir.Path("plu.csv");
    Part(*w.form, "ExportCsvPLU")->trigger();
    ASSERT_TRUE(w.op.Boxes.isEmpty()) << qPrintable(w.op.Boxes.join('|'));
    EXPECT_TRUE(QString::fromUtf8(w.dir.ReadFile("plu.csv")).contains("\r\n2,,Pączek,1.80,"));

    // A refused file: the message names the line, the table stays, no "*".
    w.dir.WriteFile("bad.csv", "NO.;Name\n1;PIECZYWO\n");
    w.dialogs.CsvName = w.dir.Path("bad.csv");
    Part(*w.form, "ImportCsvPLU")->trigger();
    ASSERT_EQ(w.op.Boxes.size(), 1);
    EXPECT_TRUE(w.op.Boxes[0].startsWith("error: ")) << qPrintable(w.op.Boxes[0]);
    EXPECT_TRUE(w.op.Boxes[0].contains("Line 2: ")) << qPrintable(w.op.Boxes[0]);
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), "Pączek");
    EXPECT_FALSE(w.form->windowTitle().endsWith('*'));

    // A good one replaces the table, shows in the grid and marks the document.
    w.op.Boxes.clear();
    w.dir.WriteFile("good.csv", "Name,NO.,Unit price\nRogal,5,\"2,40\"\n");
    w.dialogs.CsvName = w.dir.Path("good.csv");
    Part(*w.form, "ImportCsvPLU")->trigger();
    ASSERT_EQ(w.op.Boxes.size(), 1);
    EXPECT_TRUE(w.op.Boxes[0].startsWith("information: 1 rows imported"))
        << qPrintable(w.op.Boxes[0]);
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), QString());
    EXPECT_EQ(w.plu->model()->index(4, pcName - 1).data().toString(), "Rogal");
    EXPECT_EQ(w.t.PLU.Cell(5, pcPrice), "2.40");
    EXPECT_TRUE(w.t.Modified);
    EXPECT_TRUE(w.form->windowTitle().endsWith('*')) << qPrintable(w.form->windowTitle());

    // The import is one step to undo.
    Part(*w.form, "UndoItem")->trigger();
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), "Pączek");
    EXPECT_EQ(w.t.PLU.Cell(5, pcName), QString());
}

// File > Import price list...: the headers pre-fill the column choices, the
// preview shows old -> new and the lines that match nothing, a changed choice
// plans again; Apply changes exactly the previewed cells, marks the document,
// and one undo restores every cell.
TEST(ItemGrid, PriceListImportPreviewsAppliesAndUndoesInOneStep) {
    TWindow w;
    for (int n = 1; n <= 6; ++n) {
        w.t.PLU.SetCell(n, pcBarcode, QString::number(5900000000000 + n));
        w.t.PLU.SetCell(n, pcName, QString("ITEM %1").arg(n));
        w.t.PLU.SetCell(n, pcPrice, QString("%1.00").arg(n));
    }
    w.form->Document().CheckpointTables("Edit");
    const auto cells = [&] {
        QStringList all;
        for (int r = 1; r <= 10; ++r) all << w.t.PLU.RowCells(r).join('|');
        return all;
    };
    const QStringList before = cells();
    w.dir.WriteFile("cennik.csv",
                    "Kod kreskowy;Nazwa towaru;Cena det.;Hurt\n"
                    "5900000000002;x;2,50 z\xC5\x82;1\n"
                    "5900000000005;y;5,55;1\n"
                    "5999999999999;z;1,00;1\n");
    w.dialogs.CsvName = w.dir.Path("cennik.csv");
    QStringList preview;
    bool applyWithoutPrice = true;
    w.dialogs.ExecScript = [&](QDialog &d) {
        auto *dlg = qobject_cast<TPriceListDlg *>(&d);
        if (!dlg) return int(QDialog::Rejected);
        // "Cena det." is no known name: without a price column only the names
        // would change, and the key's column is pre-filled.
        EXPECT_EQ(dlg->FieldCount(), 4);
        EXPECT_EQ(dlg->Plan().FieldColumns, (QList<int>{pcBarcode, pcName, -1, -1}));
        dlg->SetFieldColumn(1, -1);  // the supplier's names stay out
        applyWithoutPrice = dlg->OKBtn->isEnabled();
        dlg->SetFieldColumn(2, pcPrice);
        preview = dlg->PreviewEd->toPlainText().split('\n');
        EXPECT_TRUE(dlg->SummaryLbl->text().startsWith("2 cells changed in 2 rows; 1 lines"))
            << qPrintable(dlg->SummaryLbl->text());
        if (!dlg->OKBtn->isEnabled()) return int(QDialog::Rejected);
        dlg->OKBtn->click();
        return dlg->result();
    };
    Part(*w.form, "ImportPriceListItem")->trigger();
    EXPECT_FALSE(applyWithoutPrice) << "nothing to change: Apply stays disabled";
    EXPECT_EQ(preview, (QStringList{"PLU 2 ITEM 2: Unit price 2.00 -> 2.50",
                                    "PLU 5 ITEM 5: Unit price 5.00 -> 5.55",
                                    "Line 4: Barcode \"5999999999999\" matches no row"}));
    QStringList after = before;
    after[1].replace("|2.00|", "|2.50|");
    after[4].replace("|5.00|", "|5.55|");
    EXPECT_EQ(cells(), after);
    EXPECT_EQ(w.plu->model()->index(1, pcPrice - 1).data().toString(), "2.50");
    EXPECT_TRUE(w.t.Modified);
    EXPECT_TRUE(w.form->windowTitle().endsWith('*')) << qPrintable(w.form->windowTitle());

    Part(*w.form, "UndoItem")->trigger();
    EXPECT_EQ(cells(), before);
    Part(*w.form, "RedoItem")->trigger();
    EXPECT_EQ(cells(), after);

    // Cancel changes nothing.
    w.dialogs.ExecScript = [](QDialog &) { return int(QDialog::Rejected); };
    Part(*w.form, "UndoItem")->trigger();
    Part(*w.form, "ImportPriceListItem")->trigger();
    EXPECT_EQ(cells(), before);
}

// The window's CSV commands behave as the command line's: a name a
// spreadsheet would take for a formula goes out guarded; a file that would
// empty the table or brings a character the grid refuses changes nothing, and
// the summary names the rounded prices.
TEST(ItemGrid, CsvImportRefusesWhatWouldLoseItemsAndNamesRoundedPrices) {
    TWindow w;
    w.t.PLU.SetCell(1, pcName, "Kawa");
    w.t.PLU.SetCell(2, pcName, "=SUM(A1)");
    w.t.PLU.SetCell(3, pcName, "  Herbata  ");
    w.form->Document().CheckpointTables("Edit");
    w.dialogs.CsvName = w.dir.Path("plu.csv");
    Part(*w.form, "ExportCsvPLU")->trigger();
    const QByteArray exported = w.dir.ReadFile("plu.csv");
    EXPECT_TRUE(exported.contains("\r\n2,,'=SUM(A1),")) << exported.constData();
    EXPECT_TRUE(exported.contains("\r\n3,,\"  Herbata  \",")) << exported.constData();

    const QString before = w.t.PLU.RowCells(1).join('|') + w.t.PLU.RowCells(2).join('|');
    const struct {
        const char *what;
        QByteArray csv;
        QStringList says;
    } cases[] = {
        {"no name column",
         "Barcode;Unit price\n1;2,00\n",
         {"error: ", "no \"Name\" column", "remove its 3 items"}},
        {"a header only", "NO.;Name\n", {"error: ", "no row with a \"Name\"", "3 items"}},
        {"vertical bar", "NO.;Name\n1;a|b\n", {"error: ", "Line 2: Name", "(U+007C)"}},
        {"the export itself", exported, {"information: 3 rows imported"}},
        {"a price with three decimals",
         "NO.;Name;Unit price\n1;Kawa;41,999\n",
         {"information: 1 rows imported", "1 prices rounded to 2 decimals"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        w.op.Boxes.clear();
        w.dir.WriteFile("in.csv", c.csv);
        w.dialogs.CsvName = w.dir.Path("in.csv");
        Part(*w.form, "ImportCsvPLU")->trigger();
        ASSERT_EQ(w.op.Boxes.size(), 1);
        for (const QString &s : c.says)
            EXPECT_TRUE(w.op.Boxes[0].contains(s)) << qPrintable(w.op.Boxes[0]);
        if (w.op.Boxes[0].startsWith("error: ")) {
            EXPECT_EQ(w.t.PLU.RowCells(1).join('|') + w.t.PLU.RowCells(2).join('|'), before);
            EXPECT_FALSE(w.form->windowTitle().endsWith('*'));
        }
    }
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "42.00");
}

// Undo and redo: a typed edit, a paste and a clear are one step each; a paste
// with a refused cell changes nothing and names the cell.
TEST(ItemGrid, UndoRedoOfEditsPastesAndClears) {
    TWindow w;
    QAction *undo = Part(*w.form, "UndoItem"), *redo = Part(*w.form, "RedoItem");
    EXPECT_FALSE(undo->isEnabled());
    w.plu->SetCurrentCell(1, pcName);
    Type("Chleb");
    Key(Qt::Key_Return);
    ASSERT_EQ(w.t.PLU.Cell(1, pcName), "Chleb");
    EXPECT_TRUE(undo->isEnabled());

    // A block from a spreadsheet: names and prices of rows 2 and 3.
    w.plu->SetCurrentCell(2, pcName);
    ASSERT_TRUE(w.plu->PasteText("Bułka\t0,45\r\nRogal\t1.20\r\n"));
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), "Bułka");
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "0.45");
    EXPECT_EQ(w.t.PLU.Cell(3, pcPrice), "1.20");

    // Refused: a price that is no number, and a name the table has already.
    const int steps = w.form->Document().UndoSteps().count();
    for (const QString &block : {QString("Kawa\tdrogo\n"), QString("Rogal\t1.00\n")}) {
        w.op.Boxes.clear();
        w.plu->SetCurrentCell(5, pcName);
        EXPECT_FALSE(w.plu->PasteText(block));
        ASSERT_EQ(w.op.Boxes.size(), 1);
        EXPECT_TRUE(w.op.Boxes[0].contains("NR.5")) << qPrintable(w.op.Boxes[0]);
        EXPECT_EQ(w.t.PLU.Cell(5, pcName), QString());
    }
    EXPECT_EQ(w.form->Document().UndoSteps().count(), steps);

    w.plu->SetCurrentCell(3, pcName);
    Key(Qt::Key_Delete);
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), QString());

    undo->trigger();  // the clear
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), "Rogal");
    undo->trigger();  // the paste, both rows at once
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), QString());
    EXPECT_EQ(w.t.PLU.Cell(3, pcName), QString());
    EXPECT_EQ(w.t.PLU.Cell(3, pcPrice), w.t.PLU.Default(pcPrice));
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), "Chleb");
    undo->trigger();  // the typing
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), QString());
    EXPECT_FALSE(undo->isEnabled());
    redo->trigger();
    redo->trigger();
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), "Chleb");
    EXPECT_EQ(w.t.PLU.Cell(2, pcName), "Bułka");
    EXPECT_EQ(w.plu->model()->index(1, pcName - 1).data().toString(), "Bułka");
    EXPECT_TRUE(w.form->windowTitle().endsWith('*'));

    // A new document has nothing to undo.
    w.dialogs.Answers.enqueue(TAnswer::No);  // not saved
    Part(*w.form, "NewItem")->trigger();
    EXPECT_EQ(w.t.PLU.Cell(1, pcName), QString());
    EXPECT_FALSE(undo->isEnabled());
}

TEST(ItemGrid, CopyOfARangeAndFindWithFilter) {
    TWindow w;
    const char *names[] = {"Żółw", "Kawa", "Zolwik", "Herbata"};
    for (int r = 1; r <= 4; ++r) {
        w.t.PLU.SetCell(r, pcName, QString::fromUtf8(names[r - 1]));
        w.t.PLU.SetCell(r, pcBarcode, QString("59000%1").arg(r));
    }
    w.plu->SetCurrentCell(1, pcBarcode);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w.plu->SelectedText(), QString::fromUtf8("590001\tŻółw\n590002\tKawa\n"));

    Part(*w.form, "FindItem")->trigger();
    ASSERT_TRUE(Part<QWidget>(*w.form, "FindBar")->isVisible());
    QLineEdit *findEdit = Part<QLineEdit>(*w.form, "FindEdit");
    QCheckBox *filterBox = Part<QCheckBox>(*w.form, "FilterBox");
    findEdit->setText("ZOLW");  // without accents, any case
    w.plu->SetCurrentCell(4, pcName);
    ASSERT_TRUE(w.form->FindNext(false));
    EXPECT_EQ(w.plu->CurrentRow(), 1);
    ASSERT_TRUE(w.form->FindNext(false));
    EXPECT_EQ(w.plu->CurrentRow(), 3);
    ASSERT_TRUE(w.form->FindNext(true));
    EXPECT_EQ(w.plu->CurrentRow(), 1);

    filterBox->setChecked(true);
    EXPECT_FALSE(w.plu->isRowHidden(0));
    EXPECT_TRUE(w.plu->isRowHidden(1));
    EXPECT_FALSE(w.plu->isRowHidden(2));
    EXPECT_TRUE(w.plu->isRowHidden(100));
    findEdit->setText("590004");  // a barcode
    EXPECT_FALSE(w.plu->isRowHidden(3));
    EXPECT_TRUE(w.plu->isRowHidden(0));
    findEdit->setText("nothing like it");
    EXPECT_FALSE(w.form->FindNext(false));
    filterBox->setChecked(false);
    EXPECT_FALSE(w.plu->isRowHidden(1));
}

// Column widths the operator drags are kept in the settings and come back in
// the next window, also after the columns are fitted to a font again.
TEST(ItemGrid, OperatorColumnWidthsAreKept) {
    TTempProgramDir dir;
    dir.State.LoadStartSettings();
    {
        TMainForm form(dir.State);
        TItemGrid *plu = form.Grid(TTableKind::PLU);
        plu->horizontalHeader()->resizeSection(pcName - 1, 321);
        EXPECT_EQ(plu->OperatorWidthsText(), QString("%1:321").arg(pcName));
        ASSERT_TRUE(form.SaveColumnWidths());
    }
    EXPECT_TRUE(dir.Settings().contains("[Grid]\r\nPLUColumns=2:321\r\n")) << dir.Settings().data();
    TMainForm form(dir.State);
    TItemGrid *plu = form.Grid(TTableKind::PLU);
    EXPECT_EQ(plu->columnWidth(pcName - 1), 321);
    plu->FitToFont(plu->font());
    EXPECT_EQ(plu->columnWidth(pcName - 1), 321);
    plu->FitToFont(plu->font(), true);  // a new font
    EXPECT_NE(plu->columnWidth(pcName - 1), 321);
    EXPECT_EQ(plu->OperatorWidthsText(), QString());
}

// Delete clears every selected cell, ranges picked with Ctrl among them, as
// one undo step.
TEST(ItemGrid, DeleteClearsEveryRangeInOneUndoStep) {
    TWindow w;
    for (int r = 1; r <= 4; ++r) {
        w.t.PLU.SetCell(r, pcName, QString("ITEM %1").arg(r));
        w.t.PLU.SetCell(r, pcPrice, QString("%1.50").arg(r));
    }
    w.form->Document().History(TTableKind::PLU)->Checkpoint("Fill");
    const int steps = w.form->Document().UndoSteps().count();
    QItemSelectionModel *sel = w.plu->selectionModel();
    const auto at = [&](int row, int col) { return w.plu->model()->index(row - 1, col - 1); };
    w.plu->SetCurrentCell(1, pcPrice);
    sel->select(QItemSelection(at(1, pcPrice), at(2, pcPrice)), QItemSelectionModel::Select);
    sel->select(QItemSelection(at(4, pcName), at(4, pcName)), QItemSelectionModel::Select);
    w.plu->setFocus();
    Key(Qt::Key_Delete);
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), w.t.PLU.Default(pcPrice));
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), w.t.PLU.Default(pcPrice));
    EXPECT_EQ(w.t.PLU.Cell(4, pcName), QString());
    EXPECT_EQ(w.t.PLU.Cell(3, pcPrice), "3.50");  // not selected
    EXPECT_EQ(w.form->Document().UndoSteps().count(), steps + 1);

    Part(*w.form, "UndoItem")->trigger();
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "1.50");
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "2.50");
    EXPECT_EQ(w.t.PLU.Cell(4, pcName), "ITEM 4");
}

// Edit > Change prices...: the selected rows by default, a preview with the
// count before anything changes, one undo step for every price.
TEST(ItemGrid, ChangePricesOfTheSelectedRowsAsOneStep) {
    TWindow w;
    const char *prices[] = {"4.99", "3.79", "0.00", "10.00"};
    for (int r = 1; r <= 4; ++r) {
        w.t.PLU.SetCell(r, pcName, QString("ITEM %1").arg(r));
        w.t.PLU.SetCell(r, pcPrice, prices[r - 1]);
    }
    w.form->Document().History(TTableKind::PLU)->Checkpoint("Fill");
    const int steps = w.form->Document().UndoSteps().count();
    w.plu->SetCurrentCell(1, pcName);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);  // rows 1 to 3

    QString summary, firstPreview;
    int previewRows = -1;
    w.dialogs.ExecScript = [&](QDialog &d) {
        auto *dlg = qobject_cast<TPriceChangeDlg *>(&d);
        EXPECT_TRUE(dlg);
        if (!dlg) return int(QDialog::Rejected);
        EXPECT_TRUE(dlg->SelectedRowsBtn->isChecked());
        EXPECT_FALSE(dlg->OKBtn->isEnabled());  // no value yet
        dlg->KindBox->setCurrentIndex(0);       // a percentage
        dlg->ValueEdit->setText("10");
        dlg->RoundingBox->setCurrentIndex(4);  // ending in .99
        summary = dlg->SummaryLbl->text();
        previewRows = dlg->PreviewGrid->rowCount();
        firstPreview = dlg->PreviewGrid->item(0, 2)->text();
        EXPECT_TRUE(dlg->OKBtn->isEnabled());
        dlg->OKBtn->click();
        return dlg->result();
    };
    Part(*w.form, "ChangePricesItem")->trigger();
    // A raise goes up to the next .99: 4.99 + 10 % = 5.489 -> 5.99;
    // 3.79 -> 4.169 -> 4.99; 0.00 is left.
    EXPECT_EQ(summary,
              "Prices that change: 2; that stay the same: 0; left alone (0.00 or below): 1");
    EXPECT_EQ(previewRows, 2);
    EXPECT_EQ(firstPreview, QString::fromUtf8("4.99 \u2192 5.99"));
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "5.99");
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "4.99");
    EXPECT_EQ(w.t.PLU.Cell(4, pcPrice), "10.00");  // not selected
    EXPECT_EQ(w.form->Document().UndoSteps().count(), steps + 1);
    EXPECT_TRUE(w.form->windowTitle().endsWith('*'));
    EXPECT_EQ(w.form->Status()->CaptionArea->text(),
              "Prices changed: 2 (Edit > Undo takes them back)");

    // All rows by an amount, to 0.10: one step for all of them.
    w.dialogs.ExecScript = [&](QDialog &d) {
        auto *dlg = static_cast<TPriceChangeDlg *>(&d);
        dlg->AllRowsBtn->setChecked(true);
        dlg->KindBox->setCurrentIndex(1);
        dlg->ValueEdit->setText("0,50");
        dlg->RoundingBox->setCurrentIndex(2);
        dlg->OKBtn->click();
        return dlg->result();
    };
    Part(*w.form, "ChangePricesItem")->trigger();
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "6.50");  // 6.49
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "5.50");  // 5.49
    EXPECT_EQ(w.t.PLU.Cell(3, pcPrice), "0.00");
    EXPECT_EQ(w.t.PLU.Cell(4, pcPrice), "10.50");
    Part(*w.form, "UndoItem")->trigger();
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "5.99");
    EXPECT_EQ(w.t.PLU.Cell(4, pcPrice), "10.00");
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "4.99");
    Part(*w.form, "UndoItem")->trigger();
    EXPECT_EQ(w.t.PLU.Cell(1, pcPrice), "4.99");
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "3.79");

    // A change one row cannot take: Apply stays off, nothing changes.
    w.dialogs.ExecScript = [&](QDialog &d) {
        auto *dlg = static_cast<TPriceChangeDlg *>(&d);
        dlg->AllRowsBtn->setChecked(true);
        dlg->KindBox->setCurrentIndex(1);
        dlg->ValueEdit->setText("-4");
        EXPECT_FALSE(dlg->OKBtn->isEnabled());
        EXPECT_TRUE(dlg->SummaryLbl->text().contains("cannot take"))
            << dlg->SummaryLbl->text().toStdString();
        dlg->OKBtn->click();
        return dlg->result();
    };
    Part(*w.form, "ChangePricesItem")->trigger();
    EXPECT_EQ(w.t.PLU.Cell(2, pcPrice), "3.79");
}
