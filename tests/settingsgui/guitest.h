#pragma once
// Small helpers for driving the settings dialogs offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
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
