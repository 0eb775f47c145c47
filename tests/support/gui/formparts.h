#pragma once
// A window's menus, menu items, buttons and other controls as a test reaches
// them: by the object names the language files know them by ("TestItem",
// "DownLoadBtn", "FileMenu", "ClerkLBL1" ...). A name the window does not have
// fails the test that asks for it.

#include <QAction>
#include <QObject>
#include <stdexcept>
#include <string>

template <class T = QAction>
T *Part(const QObject &window, const char *name) {
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found) throw std::logic_error(std::string("the window has no ") + name);
    return found;
}
