#pragma once
// Applying a language file to a window: the window's section is its
// component (object) name. Key "Caption" is the window's caption; a
// component name followed by ".Caption" is that control's, menu item's or
// menu's caption (the text itself for an edit), followed by ".Hint" its hint
// (tool tip). Beyond those: ".Placeholder" is the grey text of an empty edit,
// ".Item0", ".Item1", ... the entries of a drop-down list.
//
// Only texts that are not empty are looked up, and a missing key keeps the
// text. Components without a name, and Qt's own ("qt_..."), are not touched;
// nor is a text that the program fills in itself from the shared texts or
// from data (marked with MarkFilledText).

#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class TLanguageFile;

struct TWindowText {
    QString Key;
    QString Text;
};

// What the window shows now that a language file can replace, in component
// order: the window's caption first.
QList<TWindowText> WindowTexts(QWidget *window);

// Replaces every text of the window that the file has a key for.
void ApplyWindowTexts(QWidget *window, const TLanguageFile &file);

// The window's section of a template for a translator: "[name]" and its
// "key=text" lines.
QStringList WindowTemplate(QWidget *window);

// Texts the program sets itself (a model name, a count, a title taken from
// the shared texts, a list of devices): the language file does not reach
// them by name, only the control's hint. For a window, this is its caption.
void MarkFilledText(QObject *object);
