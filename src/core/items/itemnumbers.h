#pragma once
// Numbers in the cells of the item tables. A cell holds the text that is shown,
// written with the locale's decimal separator ("2,49" where the separator is a
// comma); these helpers read such texts and write numbers back.

#include <QString>
#include <cstdint>

#include "text/decimal.h"

// Reads a whole number: leading blanks, an optional sign, decimal digits.
// False for anything else and for values outside the 64-bit range.
bool ParseInt64(const QString &text, int64_t &value);

// The value rounded to `decimals` places ("%.2f"), with the locale's decimal
// separator. A value that rounds to zero is written without a minus sign.
QString FormatFixed(double value, int decimals);
