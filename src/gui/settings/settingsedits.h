#pragma once
// Edits shared by the register settings dialogs.
//
// A typing limit bounds what the operator types, not what the program puts
// into the edit: a text loaded from SYSTEM.CFG or the register is shown whole
// even when it is longer than the limit, and the operator can still shorten
// it. Characters that Windows-1250 cannot hold are refused as they are typed.

#include <QHash>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>
#include <QVariant>
#include <functional>
#include <optional>

#include "settings/inifile.h"

class QWidget;
struct TMessageTexts;

// Ends an editor's save: true when SYSTEM.CFG now holds what the batch wrote;
// otherwise a message box tells the operator why, and the editor stays open
// with the edits.
bool SettingsSaved(QWidget *editor, TIniFile::Batch &batch, const TIniFile &ini,
                   const TMessageTexts &texts);

class TTypingValidator : public QValidator {
    Q_OBJECT
  public:
    // `accept`, when given, is the test for a typed character.
    TTypingValidator(QLineEdit *edit, int limit, std::function<bool(QChar)> accept = {});

    void SetLimit(int limit) { Limit = limit; }
    int Limit;

    State validate(QString &input, int &pos) const override;

  private:
    int Refused(const QString &text) const;
    std::function<bool(QChar)> Accept;
    QString Last;  // the edit's text before the change under test
};

// Gives `edit` a typing limit (and an optional character test); returns the
// validator so the limit can change later.
TTypingValidator *SetTypingLimit(QLineEdit *edit, int limit,
                                 std::function<bool(QChar)> accept = {});
int TypingLimit(const QLineEdit *edit);

// A rate edit: two digits, the locale's decimal separator and two digits, "0"
// in every position not typed. Its text as stored keeps the separator and
// the blanks (for example "05.50").
class TRateEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TRateEdit(QWidget *parent = nullptr);
    // Shows a stored rate text (see RateEditText).
    void SetRateText(const QString &stored);
    // The text to store. Until the operator edits it, the text last set,
    // even where the edit cannot show it (100.00, 5, junk); a text of the
    // edit's shape comes back with the locale's separator. Once edited, what
    // the edit shows.
    QString RateText() const;

  private:
    QString Stored;  // the text last set
    QString Shown;   // what the edit showed for it
};

// Keeps the mouse wheel from changing values in a settings dialog: its spin
// and combo boxes take the focus by a click or the keyboard only, and a wheel
// turned over one of them goes on to the widget around it, so a scrolling box
// scrolls. Call it once the dialog's controls exist.
void KeepWheelOffValues(QWidget *dialog);

// A spin edit with a range that a value loaded from elsewhere may lie outside.
// Such a value is shown as it is; the first change brings it to the nearer
// end of the range, and the range holds from then on.
class TSpinEdit : public QSpinBox {
    Q_OBJECT
  public:
    TSpinEdit(QWidget *parent, int low, int high);
    // Shows a loaded value, inside the range or not.
    void ShowValue(int value);

    const int Low, High;

  private:
    bool Showing = false;
};

// What a dialog loaded from SYSTEM.CFG, key by key: the text found (none for
// an absent key) and what the key's control showed for it. On save, a control
// that still shows that keeps the loaded text, also where it could not show
// it (a value outside its range), and a key that keeps its text keeps its
// line as it was.
class TLoadedKeys {
  public:
    void Clear() { Keys.clear(); }
    void Remember(const TIniFile &ini, const QString &section, const QString &key,
                  const QWidget *control);
    // The loaded text while `control` shows what it showed then, else `now`.
    QString Kept(const QString &key, const QWidget *control, const QString &now) const;
    // Whether the key was in the file and `control` still shows what it
    // showed for it.
    bool Unchanged(const QString &key, const QWidget *control) const;
    // Writes `value` unless it is the loaded text of `key`, as a text that
    // reads back as it is (TIniFile::WriteText).
    void Write(TIniFile &ini, const QString &section, const QString &key,
               const QString &value) const;

    // What a control shows: a spin edit's value, a list's index, a check
    // box's state, an edit's text.
    static QVariant Shown(const QWidget *control);

  private:
    struct TLoaded {
        std::optional<QString> Text;
        QVariant Shown;
    };
    QHash<QString, TLoaded> Keys;  // by key as the dialog names it
};
