#pragma once
// Decimal numbers as the program's texts hold them (table cells, settings
// values), read and written exactly: no binary floating point on the way, so
// "0.285" read with two decimals is 29 and "12.345" is 1235.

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
