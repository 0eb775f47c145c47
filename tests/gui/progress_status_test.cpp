/*
 * Tests drive TProgressForm and the TStatus bar through real Qt widgets, clicks, key presses and
 * window closes, then read back labels, button visibility, ProgressState() and whether the owner
 * window is enabled. The progress form moves between Running, ErrorShown and Closed as ShowStatus
 * lines and the operator's Cancel, OK or close arrive, and it disables its owner while it shows.
 * The status bar tests set a KeyStates callback that Refresh() reads, check the key text and the
 * date and time area, and check that Insert toggles only on the press that reaches the window. A
 * panel test checks that an OnDrawBkGround handler replaces the panel's own painting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "progressform.h"
#include "status.h"

// Showing the form disables its owner; with a total of 20 and a progress of 7 the bar's value is
// 7, so the bar holds the raw count and not a percentage, and a total of 0 still gives a bar at 0.
TEST(ProgressForm, NormalErrorAndClosedStates) {
    QWidget mainWindow;
    mainWindow.show();
    TProgressForm p(&mainWindow);
    int cancels = 0;
    p.SetCancelHandler([&] { ++cancels; });

    p.ShowProgress();
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(p.ProgressState(), TProgressState::Running);
    p.SetTotal(0);
    EXPECT_EQ(p.TotalLabel->text(), "0");
    EXPECT_EQ(p.ProgressBar1->value(), 0);
    p.SetTotal(20);
    p.SetProgress(7);
    EXPECT_EQ(p.TotalLabel->text(), "20");
    EXPECT_EQ(p.CurLabel->text(), "7");
    EXPECT_EQ(p.ProgressBar1->value(), 7);

    // A normal line becomes the window title, and only Cancel is offered while the transfer runs.
    p.ShowStatus(false, "Connect...");
    EXPECT_EQ(p.windowTitle(), "Connect...");
    EXPECT_TRUE(p.CancelBtn->isVisible());
    EXPECT_FALSE(p.OKBtn->isVisible());

    // An error line swaps Cancel for OK; a normal line after it swaps back.
    p.ShowStatus(true, "Connect...Error");
    EXPECT_EQ(p.ProgressState(), TProgressState::ErrorShown);
    EXPECT_TRUE(p.OKBtn->isVisible());
    EXPECT_FALSE(p.CancelBtn->isVisible());
    EXPECT_EQ(p.StatusLabel->text(), "Connect...Error");
    p.ShowStatus(false, "Check ecr status...");
    EXPECT_EQ(p.ProgressState(), TProgressState::Running);
    EXPECT_TRUE(p.CancelBtn->isVisible());
    EXPECT_FALSE(p.OKBtn->isVisible());

    // Cancel calls the handler, closes the window and ignores later lines.
    QTest::mouseClick(p.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(p.ProgressState(), TProgressState::Closed);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(p.isVisible());
    p.ShowStatus(true, "Download:PLU...Error!");
    EXPECT_EQ(p.StatusLabel->text(), "Check ecr status...");
}

// The single shot fires only if WaitForOperator processes events while it waits; without that the
// OK click never arrives and the test hangs.
TEST(ProgressForm, WaitForOperatorReturnsWhenOkIsPressed) {
    QWidget mainWindow;
    TProgressForm p(&mainWindow);
    p.ShowProgress();
    p.ShowStatus(true, "Check ecr status...Error");
    QTimer::singleShot(50, &p, [&] { QTest::mouseClick(p.OKBtn, Qt::LeftButton); });
    p.WaitForOperator();
    EXPECT_EQ(p.ProgressState(), TProgressState::Closed);
    EXPECT_FALSE(p.isVisible());
}

// Closing the window from its title bar or the window manager is what the
// button on show does: Cancel while the transfer runs, OK on an error line.
TEST(ProgressForm, ClosingTheWindowIsCancelOrOk) {
    enum class How { WidgetClose, WindowSystemClose, Escape };
    // One row per close route and kind of line; cancels is 1 on a normal line, where closing acts
    // as Cancel, and 0 on an error line, where it acts as OK.
    struct Case {
        How how;
        bool errorLine;
        int cancels;
    } cases[] = {
        {How::WidgetClose, false, 1},
        {How::WidgetClose, true, 0},
        {How::WindowSystemClose, false, 1},
        {How::WindowSystemClose, true, 0},
        {How::Escape, false, 1},
        {How::Escape, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.how) << " error line " << c.errorLine);
        QWidget mainWindow;
        mainWindow.show();
        TProgressForm p(&mainWindow);
        int cancels = 0;
        p.SetCancelHandler([&] { ++cancels; });
        p.ShowProgress();
        // Until the window is exposed windowHandle() may be null and the Escape press or window
        // system close would not reach a shown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
        p.ShowStatus(c.errorLine, c.errorLine ? "Connect...Error" : "Connect...");
        switch (c.how) {
            case How::WidgetClose:
                p.close();
                break;
            case How::WindowSystemClose:
                // This closes the native window, the route a title bar click takes, rather than
                // calling QWidget::close.
                p.windowHandle()->close();
                break;
            case How::Escape:
                QTest::keyClick(&p, Qt::Key_Escape);
                break;
        }
        EXPECT_EQ(cancels, c.cancels);
        EXPECT_EQ(p.ProgressState(), TProgressState::Closed);
        EXPECT_FALSE(p.isVisible());
        EXPECT_TRUE(mainWindow.isEnabled());
        p.WaitForOperator();  // returns at once: the operator has closed the window
    }
}

// While held, a closed progress window leaves the main window disabled;
// letting go gives it back, but not while the window still shows.
TEST(ProgressForm, AHeldMainWindowStaysDisabledUntilLetGo) {
    QWidget mainWindow;
    mainWindow.show();
    TProgressForm p(&mainWindow);
    p.HoldMainWindow(true);
    p.ShowProgress();
    p.HoldMainWindow(false);
    EXPECT_FALSE(mainWindow.isEnabled());
    // Held again before Cancel, so closing the form must not re-enable the owner until the hold is
    // released.
    p.HoldMainWindow(true);
    p.ShowStatus(false, "Connect...");
    QTest::mouseClick(p.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    p.HoldMainWindow(false);
    EXPECT_TRUE(mainWindow.isEnabled());
}

// KeyStates is read on each Refresh(), so changing the local keys shows only after the next
// Refresh() call.
TEST(StatusBar, KeyTextAndDateTimeArea) {
    QWidget owner;
    owner.resize(600, 100);
    TStatus status(&owner);
    status.resize(600, 19);
    TKeyStates keys;
    status.KeyStates = [&] { return keys; };

    keys.NumLock = true;
    status.Refresh();
    EXPECT_EQ(status.KeyArea->text(), " Num ");
    // With every flag set, each key adds its label padded by one blank on each side; with none set
    // the area is empty.
    keys = {true, true, true};
    status.Refresh();
    EXPECT_EQ(status.KeyArea->text(), " Num  Cap  Ins ");
    keys = {};
    status.Refresh();
    EXPECT_EQ(status.KeyArea->text(), QString());

    // The width with date and time is kept so that hiding the date can be checked to narrow the
    // area; hiding both gives width 0 while the bar keeps its height of 19.
    const int both = status.DateTimeArea->width();
    status.SetShowDate(false);
    status.Refresh();
    const QString timeOnly = status.DateTimeArea->text();
    EXPECT_FALSE(timeOnly.isEmpty());
    EXPECT_FALSE(timeOnly.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    EXPECT_LT(status.DateTimeArea->width(), both);
    status.SetShowTime(false);
    status.Refresh();
    EXPECT_EQ(status.DateTimeArea->width(), 0);
    EXPECT_EQ(status.height(), 19);
}

// Insert is sent at the window handle or at the widget, with or without the repeat flag, and the
// Ins text is checked after each press.
TEST(StatusBar, InsertPressesAtTheWindowToggleIns) {
    QWidget owner;
    owner.resize(600, 100);
    TStatus status(&owner);
    status.resize(600, 19);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    // A press reaches its window first and then the focused widget: only the
    // first counts, and a held key's repeats do not count.
    struct Step {
        // Traced: a press at the window sets Ins, its repeat and the press at the widget leave it
        // set, the next window press clears it and the last sets it again.
        bool atWindow;
        bool autoRepeat;
        bool ins;
    } steps[] = {
        {true, false, true},  {true, true, true},  {false, false, true},
        {true, false, false}, {true, false, true},
    };
    int n = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(n++);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier, QString(), s.autoRepeat);
        // The window handle receives the press first when Qt delivers a key event; sending
        // straight to the widget imitates the second delivery.
        QObject *target = s.atWindow ? static_cast<QObject *>(owner.windowHandle())
                                     : static_cast<QObject *>(&owner);
        QApplication::sendEvent(target, &press);
        status.Refresh();
        EXPECT_EQ(status.KeyArea->text().contains(" Ins "), s.ins);
    }
}

// The handler paints the whole rect green and grab() renders once, so one call and an all-green
// image mean the panel drew no bevel or text.
TEST(StatusBar, PanelWithItsOwnPainterDrawsNothingItself) {
    TMyPanel panel;
    panel.resize(50, 20);
    panel.SetText("built-in");
    int calls = 0;
    panel.OnDrawBkGround = [&](TMyPanel *, QPainter &canvas, const QRect &) {
        ++calls;
        canvas.fillRect(panel.rect(), Qt::green);
    };
    const QImage img = panel.grab().toImage();
    EXPECT_EQ(calls, 1);
    // Every pixel is the handler's green: no bevel, no text of its own.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::green));
}
