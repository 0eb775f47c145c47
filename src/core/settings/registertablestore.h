#pragma once
// The tariff and car tables in SYSTEM.CFG, so that they outlive the program:
// the editors write them on OK, the program reads them at start.
//
//   [Tariff]                    one key per tariff, named as its row
//   Tariff1=A                   tariffs "1".."9", "A".."K": the VAT letter
//   ...                         A..I, empty while never set
//   TariffK=
//   Start Fee=B
//   Agree Price=
//
//   [Cars]                      for each row n = 1..100 (car number n - 1)
//   CarID1=AB 12                the car identifier
//   CarNO1=WX 4455              the car number
//
// Texts keep blanks at their ends (written in quotes then). A missing key
// reads as a tariff never set or an empty text; without a [Cars] section the
// car table is the cleared one of a fresh start (every number 0).

#include <QString>

#include "settings/registertables.h"

class TIniFile;

namespace tablekeys {
inline const QString Tariff = "Tariff";
inline const QString Cars = "Cars";
// "Tariff1".."Tariff9", "TariffA".."TariffK", "Start Fee", "Agree Price" (i = 0..21).
QString TariffKey(int i);
QString CarID(int n);  // n = 1..100
QString CarNO(int n);  // n = 1..100
}  // namespace tablekeys

// Both tables as SYSTEM.CFG holds them.
void ReadRegisterTables(const TIniFile &ini, TRegisterTables &tables);
// Each table into its own section (inside the caller's batch, if any).
void WriteTariffTable(TIniFile &ini, const TRegisterTables &tables);
// Rows 1..`rows` of the car table (the car editor writes the rows it holds and
// leaves the keys of the others as they are).
void WriteCarTable(TIniFile &ini, const TRegisterTables &tables, int rows = CarCount);
