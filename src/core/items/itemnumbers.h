#pragma once
// Numbers in the cells of the item tables. A cell holds the text that is shown,
// written with the locale's decimal separator ("2,49" where the separator is a
// comma); these helpers read such texts and write numbers back.

#include <QString>
#include <cstdint>

// Reads a decimal number of a cell exactly, as value x 10^decimals rounded to
// the nearest integer with halves away from zero ("0.285" with 2 decimals is
// 29, "12.345" is 1235): blanks around it, an optional sign, digits with at
// most one decimal separator. The separator is '.' or ',' whatever the locale
// (a file from a PC with the other convention reads the same); a cell never
// holds group separators, so "1.000.000" or "12,500.5" is not a number, nor
// is anything else (exponents, "inf"). False also beyond the 64-bit range.
bool ParseDecimal(const QString &text, int decimals, int64_t &scaled);

// scaled / 10^decimals with `decimals` places and the locale's separator; no
// minus sign for zero.
QString FormatDecimal(int64_t scaled, int decimals);

// Reads a whole number: leading blanks, an optional sign, decimal digits.
// False for anything else and for values outside the 64-bit range.
bool ParseInt64(const QString &text, int64_t &value);

// The value rounded to `decimals` places ("%.2f"), with the locale's decimal
// separator. A value that rounds to zero is written without a minus sign.
QString FormatFixed(double value, int decimals);
