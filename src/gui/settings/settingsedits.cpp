/*
 * Implements the shared settings edits. The typing validator compares each proposed text with the
 * edit's text before the change, which it tracks through textChanged. It refuses only growth past
 * the limit and newly added characters that cannot be encoded or are rejected. The rate and spin
 * edits keep a loaded value of the wrong shape or range until the operator edits it. TLoadedKeys
 * records each key's loaded text and what its control showed. On save it keeps that text and skips
 * rewriting it while the control is unchanged. SettingsSaved commits the batch and reports a
 * failed write.
 */
#include "settingsedits.h"

#include <QMessageBox>

#include "text/sharedtexts.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>

#include "lang/languageapplier.h"
#include "settings/ecrsettings.h"
#include "settings/inifile.h"
#include "text/cp1250.h"
#include "text/helpers.h"

TTypingValidator::TTypingValidator(QLineEdit *edit, int limit, std::function<bool(QChar)> accept)
    : QValidator(edit), Limit(limit), Accept(std::move(accept)), Last(edit->text()) {
    // Last follows every change, programmatic setText included, so a text the program loads
    // becomes the baseline that validate compares against.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { Last = text; });
}

// Counts characters that Windows-1250 cannot encode or that Accept rejects; counting, rather than
// testing, lets such characters already in the edit stay while a new one is refused.
int TTypingValidator::Refused(const QString &text) const {
    int n = 0;
    for (QChar c : text)
        if (!cp1250::CanEncode(c) || (Accept && !Accept(c))) ++n;
    return n;
}

QValidator::State TTypingValidator::validate(QString &input, int &) const {
    // Whatever the edit held before may stay; only new characters and growth
    // beyond the limit are refused.
    if (input.size() > Limit && input.size() > Last.size()) return Invalid;
    if (Refused(input) > Refused(Last)) return Invalid;
    return Acceptable;
}

TTypingValidator *SetTypingLimit(QLineEdit *edit, int limit, std::function<bool(QChar)> accept) {
    // The validator is parented to the edit, so it is destroyed with it.
    auto *v = new TTypingValidator(edit, limit, std::move(accept));
    edit->setValidator(v);
    return v;
}

int TypingLimit(const QLineEdit *edit) {
    const auto *v = qobject_cast<const TTypingValidator *>(edit->validator());
    // An edit without a TTypingValidator falls back to its maxLength.
    return v ? v->Limit : edit->maxLength();
}

TRateEdit::TRateEdit(QWidget *parent) : QLineEdit(parent) {
    // The blank character 0 makes untyped positions show as zeros, which is why a rate reads like
    // "05.50".
    setInputMask(QString("99") + DecimalSeparator() + "99;0");
    SetRateText(DefaultRateText());
    setFixedWidth(fontMetrics().horizontalAdvance("000000") + 16);
    MarkFilledText(this);  // a rate, no text of the window
}

void TRateEdit::SetRateText(const QString &stored) {
    setText(RateEditText(stored));
    Stored = stored;
    // Shown is read after setText so it holds the mask-formatted text the edit displays, which
    // RateText compares against to tell whether the operator changed anything.
    Shown = displayText();
}

QString TRateEdit::RateText() const {
    const bool untouched = !isModified() && displayText() == Shown;
    // While untouched, a stored text the edit cannot show (such as 100.00) comes back unchanged; a
    // text of the edit's shape, or an edited one, comes from displayText and so carries the
    // locale's separator.
    return untouched && !RateHasEditShape(Stored) ? Stored : displayText();
}

namespace {

// Passes a wheel event over a value control on to its parent unhandled.
class TWheelPassOn : public QObject {
  public:
    using QObject::QObject;
    // Returning true keeps the control from changing its value; because the event is ignored, Qt's
    // wheel propagation then offers it to the parent.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::Wheel) return false;
        event->ignore();
        return true;
    }
};

}  // namespace

void KeepWheelOffValues(QWidget *dialog) {
    // One filter, owned by the dialog, serves every control; only controls that exist at this call
    // get it.
    auto *filter = new TWheelPassOn(dialog);
    QList<QWidget *> controls;
    for (QAbstractSpinBox *spin : dialog->findChildren<QAbstractSpinBox *>()) controls << spin;
    for (QComboBox *list : dialog->findChildren<QComboBox *>()) controls << list;
    for (QWidget *control : controls) {
        // StrongFocus removes the wheel from the ways these controls take focus.
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(filter);
    }
}

TSpinEdit::TSpinEdit(QWidget *parent, int low, int high) : QSpinBox(parent), Low(low), High(high) {
    setRange(low, high);
    connect(this, &QSpinBox::valueChanged, this, [this] {
        // setValue in ShowValue also emits valueChanged, and Showing keeps that emission from
        // clamping. For Low 0, High 99 and a shown 150, the operator's first step to 149 narrows
        // the range, and the value becomes 99.
        if (!Showing) setRange(Low, High);  // clamps a value from outside
    });
}

void TSpinEdit::ShowValue(int value) {
    Showing = true;
    // Widening the range first keeps setValue from clamping a value outside Low..High.
    setRange(std::min(Low, value), std::max(High, value));
    setValue(value);
    Showing = false;
}

void TLoadedKeys::Remember(const TIniFile &ini, const QString &section, const QString &key,
                           const QWidget *control) {
    TLoaded &loaded = Keys[key];
    // operator[] reuses an entry from an earlier load; resetting Text makes a key absent from this
    // file count as absent even if a previous load found it.
    loaded.Text.reset();
    if (ini.ValueExists(section, key)) loaded.Text = ini.ReadString(section, key, QString());
    // Shown is taken now, so call this after the control shows the loaded value.
    loaded.Shown = Shown(control);
}

QString TLoadedKeys::Kept(const QString &key, const QWidget *control, const QString &now) const {
    const auto it = Keys.constFind(key);
    if (it != Keys.cend() && it->Text && Shown(control) == it->Shown) return *it->Text;
    return now;
}

bool TLoadedKeys::Unchanged(const QString &key, const QWidget *control) const {
    const auto it = Keys.constFind(key);
    return it != Keys.cend() && it->Text && Shown(control) == it->Shown;
}

void TLoadedKeys::Write(TIniFile &ini, const QString &section, const QString &key,
                        const QString &value) const {
    const auto it = Keys.constFind(key);
    // An absent or unremembered key has no Text to match, so its value is written.
    if (it != Keys.cend() && it->Text == value) return;
    ini.WriteText(section, key, value);
}

QVariant TLoadedKeys::Shown(const QWidget *control) {
    if (const auto *spin = qobject_cast<const QSpinBox *>(control)) return spin->value();
    if (const auto *list = qobject_cast<const QComboBox *>(control)) return list->currentIndex();
    if (const auto *box = qobject_cast<const QCheckBox *>(control)) return box->isChecked();
    if (const auto *edit = qobject_cast<const QLineEdit *>(control)) return edit->text();
    // Any other widget gives an empty QVariant.
    return {};
}

bool SettingsSaved(QWidget *editor, TIniFile::Batch &batch, const TIniFile &ini,
                   const TMessageTexts &texts) {
    if (batch.Commit()) return true;
    QMessageBox::warning(editor, editor->windowTitle(),
                         texts.sSettingsNotSaved.arg(ini.FileName(), ini.LastError()));
    return false;
}
