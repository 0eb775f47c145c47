#pragma once
// Edits shared by the register settings dialogs.
//
// A typing limit bounds what the operator types, not what the program puts
// into the edit: a text loaded from SYSTEM.CFG or the register is shown whole
// even when it is longer than the limit, and the operator can still shorten
// it. Characters that Windows-1250 cannot hold are refused as they are typed.

#include <QLineEdit>
#include <QValidator>
#include <functional>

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
    QString RateText() const { return displayText(); }
};
