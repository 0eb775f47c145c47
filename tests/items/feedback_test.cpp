// What the window says after a find and a paste, and the keys of the find bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "gui/formparts.h"
#include "items/itemgrid.h"
#include "mainform.h"
#include "recordingoperator.h"
#include "status.h"
#include "tempprogramdir.h"

namespace {

struct TFeedbackWindow {
    TFeedbackWindow() {
        dir.State.LoadStartSettings();
        form = std::make_unique<TMainForm>(dir.State);
        form->SetItemSeams(&op, nullptr);
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        plu = form->Grid(TTableKind::PLU);
        dept = form->Grid(TTableKind::Dept);
        plu->setFocus();
    }
    QString Said() const { return form->Status()->CaptionArea->text(); }
    TTempProgramDir dir;
    TRecordingOperator op;
    std::unique_ptr<TMainForm> form;
    TItemGrid *plu = nullptr;
    TItemGrid *dept = nullptr;
};

}  // namespace

// Escape closes the find bar whatever in the window has the focus; an open
// cell editor takes the first Escape (it drops what was typed) and the bar
// the second.
TEST(FindBar, EscapeClosesItWhereverTheFocusIs) {
    TFeedbackWindow w;
    QWidget *bar = Part<QWidget>(*w.form, "FindBar");
    struct Case {
        const char *focus;
        std::function<QWidget *()> widget;
        bool cellEditor;
    };
    const Case cases[] = {
        {"find field", [&] { return Part<QWidget>(*w.form, "FindEdit"); }, false},
        {"filter box", [&] { return Part<QWidget>(*w.form, "FilterBox"); }, false},
        {"next button", [&] { return Part<QWidget>(*w.form, "FindNextBtn"); }, false},
        {"PLU grid", [&] { return static_cast<QWidget *>(w.plu); }, false},
        {"department grid", [&] { return static_cast<QWidget *>(w.dept); }, false},
        {"report box", [&] { return static_cast<QWidget *>(w.form->ReportBox()); }, false},
        {"cell editor", [&] { return static_cast<QWidget *>(w.plu); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.focus);
        Part(*w.form, "FindItem")->trigger();
        ASSERT_TRUE(bar->isVisible());
        QWidget *target = c.widget();
        target->setFocus();
        if (c.cellEditor) {
            w.plu->SetCurrentCell(1, pcName);
            QTest::keyClicks(w.plu, "Kawa");
            ASSERT_NE(w.plu->Editor(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_EQ(w.plu->Editor(), nullptr);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(w.dir.State.Tables.PLU.Cell(1, pcName), QString());
        }
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(bar->isVisible());
    }
    // Without the bar, Escape is the focused control's as before.
    w.plu->setFocus();
    QTest::keyClick(w.plu, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
}

// A find without a match says so in the status bar; the next match takes the
// words away again, but nothing else the bar said.
TEST(FindBar, NoMatchSaysNotFound) {
    TFeedbackWindow w;
    w.dir.State.Tables.PLU.SetCell(3, pcName, "Kawa");
    Part(*w.form, "FindItem")->trigger();
    QLineEdit *edit = Part<QLineEdit>(*w.form, "FindEdit");
    struct Case {
        QString before, query;
        bool found;
        QString said;
    };
    const Case cases[] = {
        {"", "herbata", false, "\"herbata\" not found"},
        {"", "kawa", true, ""},
        {"Sent to the register: PLU", "kawa", true, "Sent to the register: PLU"},
        {"Sent to the register: PLU", "mleko", false, "\"mleko\" not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        if (!c.before.isEmpty()) w.form->Status()->SetCaption(c.before);
        edit->setText(c.query);
        EXPECT_EQ(w.form->FindNext(false), c.found);
        EXPECT_EQ(w.Said(), c.said);
    }
}

// A refused cell of a paste names its column once, its row, and the value.
TEST(PasteMessages, NameTheColumnOnce) {
    TFeedbackWindow w;
    struct Case {
        int col;
        QString block, box;
    };
    const Case cases[] = {
        {pcName, "Kawa\tdrogo\n", "information: Unit price NR.5: \"drogo\" is not accepted"},
        {pcDept, "x\n", "information: Department NR.5: \"x\" is not accepted"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block.toStdString());
        w.op.Boxes.clear();
        w.plu->SetCurrentCell(5, c.col);
        EXPECT_FALSE(w.plu->PasteText(c.block));
        EXPECT_EQ(w.op.Boxes, QStringList{c.box});
    }
}
