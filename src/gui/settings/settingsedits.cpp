#include "settingsedits.h"

#include "settings/ecrsettings.h"
#include "text/cp1250.h"
#include "text/helpers.h"

TTypingValidator::TTypingValidator(QLineEdit *edit, int limit, std::function<bool(QChar)> accept)
    : QValidator(edit), Limit(limit), Accept(std::move(accept)), Last(edit->text()) {
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { Last = text; });
}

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
    auto *v = new TTypingValidator(edit, limit, std::move(accept));
    edit->setValidator(v);
    return v;
}

int TypingLimit(const QLineEdit *edit) {
    const auto *v = qobject_cast<const TTypingValidator *>(edit->validator());
    return v ? v->Limit : edit->maxLength();
}

TRateEdit::TRateEdit(QWidget *parent) : QLineEdit(parent) {
    setInputMask(QString("99") + DecimalSeparator() + "99;0");
    SetRateText(DefaultRateText());
    setMaximumWidth(fontMetrics().horizontalAdvance("000000") + 16);
}

void TRateEdit::SetRateText(const QString &stored) {
    setText(RateEditText(stored));
}
