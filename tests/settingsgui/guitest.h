#pragma once
// Small helpers for driving the settings dialogs offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

// Lets the event loop run until `done` holds or `ms` passed; returns `done()`.
inline bool WaitFor(const std::function<bool()> &done, int ms = 2000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(5);
    return done();
}

// Shows a window and makes it the active one (the offscreen platform does not
// activate a window shown a second time by itself).
inline bool ShowActive(QWidget *w) {
    w->show();
    w->activateWindow();
    if (!WaitFor([w] { return QApplication::activeWindow() == w; }, 200))
        QApplication::setActiveWindow(w);
    return WaitFor([w] { return QApplication::activeWindow() == w; });
}

// Turns the mouse wheel by `notches` (positive: away from the user) over the
// middle of `w`, delivered as the window system does: to the widget under the
// pointer, from where it travels up until a widget takes it.
inline void TurnWheel(QWidget *w, int notches) {
    const QPoint mid = w->rect().center();
    QWidget *under = w->childAt(mid);
    QWidget *target = under ? under : w;
    const QPoint at = target->mapFrom(w, mid);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only an event from the window system travels up; sendEvent() would mark
    // it as the program's own.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

// Answers modal windows as they come up: each handler gets the next modal
// window and must close it. Class names of the windows met are kept.
class TModalScript : public QObject {
  public:
    explicit TModalScript(QList<std::function<void(QWidget *)>> handlers)
        : Handlers(std::move(handlers)) {
        Timer.setInterval(5);
        connect(&Timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || Handlers.isEmpty()) return;
            Seen << w->metaObject()->className();
            Handlers.takeFirst()(w);
        });
        Timer.start();
    }
    QStringList Seen;

  private:
    QList<std::function<void(QWidget *)>> Handlers;
    QTimer Timer;
};
