/*
 * Collects each text of a window that a language file may replace as a slot: its key, its current
 * text and a setter. Walk visits the window's objects depth first, and ObjectSlots picks the texts
 * by the control's type. The public functions share that list: WindowTexts reports keys and texts,
 * ApplyWindowTexts calls the setter for each key the file has, and WindowTemplate writes them as a
 * section. MarkFilledText sets a dynamic property; for a marked control only its hint gets a slot.
 */
#include "languageapplier.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

#include "lang/languagefile.h"

namespace {

// A dynamic property; objects that never had it set read as false.
const char *FilledProperty = "veltranoFilledText";

bool IsFilled(const QObject *o) {
    return o->property(FilledProperty).toBool();
}

// One text of a window: its key, what it shows, and how to replace it.
struct TSlot {
    QString Key;
    QString Text;
    std::function<void(const QString &)> Set;
};

// The tool tip Qt makes of an action's text when it has none of its own.
QString AutoToolTip(const QString &text) {
    // Example: "&Recycling..." becomes "Recycling". After a removal the index still moves on, so
    // "&&" keeps one ampersand.
    QString s = text;
    s.remove(QLatin1String("..."));
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u'&') s.remove(i, 1);
    return s;
}

bool OnToolbar(const QAction *a) {
    for (const QObject *o : a->associatedObjects())
        if (qobject_cast<const QToolBar *>(o)) return true;
    return false;
}

void AddSlot(QList<TSlot> &list, const QString &key, const QString &text,
             std::function<void(const QString &)> set) {
    // An empty text gets no slot, so it is neither listed nor looked up.
    if (!text.isEmpty()) list.append({key, text, std::move(set)});
}

void ObjectSlots(QObject *o, QList<TSlot> &list) {
    const QString name = o->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) return;
    // A text the program fills in keeps its hint for the file.
    const bool filled = IsFilled(o);
    const QString caption = name + ".Caption", hint = name + ".Hint";
    if (auto *a = qobject_cast<QAction *>(o)) {
        if (a->isSeparator()) return;
        if (!filled)
            AddSlot(list, caption, a->text(), [a](const QString &t) {
                // A button that keeps its whole caption ("Recycling...") keeps
                // the new one whole too.
                const bool whole = a->iconText() == a->text();
                a->setText(t);
                if (whole) a->setIconText(t);
            });
        // An action whose tool tip equals the one derived from its text gets no Hint key unless it
        // sits on a toolbar.
        if (a->toolTip() != AutoToolTip(a->text()) || OnToolbar(a))
            AddSlot(list, hint, a->toolTip(), [a](const QString &t) { a->setToolTip(t); });
        return;
    }
    auto *w = qobject_cast<QWidget *>(o);
    if (!w) return;
    // Menus are handled before the button branch; their title is the caption, and they get no hint
    // slot because this returns early.
    if (auto *m = qobject_cast<QMenu *>(w)) {
        if (!filled) AddSlot(list, caption, m->title(), [m](const QString &t) { m->setTitle(t); });
        return;
    }
    // A marked control falls through to the hint at the end.
    if (filled) {
        // Its hint only.
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        AddSlot(list, caption, b->text(), [b](const QString &t) { b->setText(t); });
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        AddSlot(list, caption, l->text(), [l](const QString &t) { l->setText(t); });
    } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
        AddSlot(list, caption, g->title(), [g](const QString &t) { g->setTitle(t); });
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        AddSlot(list, caption, e->text(), [e](const QString &t) { e->setText(t); });
        AddSlot(list, name + ".Placeholder", e->placeholderText(),
                [e](const QString &t) { e->setPlaceholderText(t); });
    } else if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
        // The titles of its columns.
        QTreeWidgetItem *titles = tree->headerItem();
        // Each header column gets a key of its own: ".Column0", ".Column1" and so on.
        for (int i = 0; i < tree->columnCount(); ++i)
            AddSlot(list, name + ".Column" + QString::number(i), titles->text(i),
                    [titles, i](const QString &t) { titles->setText(i, t); });
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        for (int i = 0; i < c->count(); ++i)
            AddSlot(list, name + ".Item" + QString::number(i), c->itemText(i),
                    [c, i](const QString &t) { c->setItemText(i, t); });
    }
    // Every named widget that reaches this line offers its tool tip, unless the tool tip is empty.
    AddSlot(list, hint, w->toolTip(), [w](const QString &t) { w->setToolTip(t); });
}

// The window's components in creation order, each control before its own
// children; other windows inside it (its dialogs) have sections of their own.
void Walk(QObject *o, QWidget *window, QList<TSlot> &list) {
    for (QObject *child : o->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Menus are windows too in Qt, but they stay in this window's section; any other window
        // inside it is skipped together with its children.
        if (w && w->isWindow() && !qobject_cast<QMenu *>(w) && w != window) continue;
        ObjectSlots(child, list);
        // The child is listed before its own children, giving the creation order the file follows.
        Walk(child, window, list);
    }
}

QList<TSlot> WindowSlots(QWidget *window) {
    QList<TSlot> list;
    // The window's own caption comes first, under the key "Caption".
    if (!IsFilled(window))
        AddSlot(list, QStringLiteral("Caption"), window->windowTitle(),
                [window](const QString &t) { window->setWindowTitle(t); });
    Walk(window, window, list);
    return list;
}

}  // namespace

QList<TWindowText> WindowTexts(QWidget *window) {
    QList<TWindowText> texts;
    for (const TSlot &s : WindowSlots(window)) texts.append({s.Key, s.Text});
    return texts;
}

void ApplyWindowTexts(QWidget *window, const TLanguageFile &file) {
    const QString section = window->objectName();
    // A window with no name has no section, and an empty file changes nothing.
    if (section.isEmpty() || file.IsEmpty()) return;
    for (const TSlot &s : WindowSlots(window))
        if (file.Contains(section, s.Key)) s.Set(file.Read(section, s.Key, s.Text));
}

QStringList WindowTemplate(QWidget *window) {
    QStringList lines{QString("[%1]").arg(window->objectName())};
    for (const TWindowText &t : WindowTexts(window))
        lines << t.Key + '=' + TLanguageFile::Value(t.Text);
    return lines;
}

void MarkFilledText(QObject *object) {
    // It takes effect the next time the window's slots are collected.
    object->setProperty(FilledProperty, true);
}
