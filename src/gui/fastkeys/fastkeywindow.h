#pragma once
// What both fast sale button editors share: a modeless window with a fixed
// single border, and the row of OK (btn1) and Close (btn2) on a panel at its
// top, left-aligned.

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

// Sets the window's name, caption and border and returns the button panel.
inline QWidget *SetUpFastKeyWindow(QDialog *window, const char *name, QPushButton *&ok,
                                   QPushButton *&close) {
    window->setObjectName(name);
    window->setWindowTitle("Fast Sale Buttons");
    window->setModal(false);
    // A fixed single border with the system menu only.
    window->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *panel = new QWidget(window);
    panel->setObjectName("Panel1");
    ok = new QPushButton("OK", panel);
    ok->setObjectName("btn1");
    close = new QPushButton("Close", panel);
    close->setObjectName("btn2");
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    buttons->addStretch(1);
    return panel;
}
