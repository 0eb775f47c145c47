/*
 * Maps the tariff and car tables to keys of the settings file and back.
 */
#include "registertablestore.h"

#include <algorithm>

#include "settings/inifile.h"

QString tablekeys::TariffKey(int i) {
    // Indexes 0..19 give "Tariff1".."TariffK"; index 20 gives "Start Fee", and 21 or above "Agree
    // Price".
    if (i < TariffNames.size()) return "Tariff" + TariffNames.mid(i, 1);
    return i == TariffNames.size() ? "Start Fee" : "Agree Price";
}

QString tablekeys::CarID(int n) {
    return QString("CarID%1").arg(n);
}

QString tablekeys::CarNO(int n) {
    return QString("CarNO%1").arg(n);
}

void ReadRegisterTables(const TIniFile &ini, TRegisterTables &tables) {
    using namespace tablekeys;
    for (int i = 0; i < TariffCount; ++i) {
        // Only a VAT letter is a tariff's value; anything else is one never set.
        const QString text = ini.ReadString(Tariff, TariffKey(i), QString()).toUpper();
        const char16_t c = text.isEmpty() ? 0 : text[0].unicode();
        // Lower case is accepted: "b" is stored as 66 ('B'), while "J" or "1" gives 0.
        tables.Tariff[size_t(i)] = c >= u'A' && c <= u'I' ? uint8_t(c) : 0;
    }
    const bool cars = ini.SectionExists(Cars);
    // The number is the row index when the Cars section exists and 0 for every row when it does
    // not.
    for (int n = 1; n <= CarCount; ++n)
        tables.Cars[size_t(n - 1)] = {cars ? n - 1 : 0, ini.ReadString(Cars, CarID(n), QString()),
                                      ini.ReadString(Cars, CarNO(n), QString())};
}

void WriteTariffTable(TIniFile &ini, const TRegisterTables &tables) {
    for (int i = 0; i < TariffCount; ++i) {
        const uint8_t letter = tables.Tariff[size_t(i)];
        ini.WriteString(tablekeys::Tariff, tablekeys::TariffKey(i),
                        letter ? QString(QChar(letter)) : QString());
    }
}

void WriteCarTable(TIniFile &ini, const TRegisterTables &tables, int rows) {
    // Rows are capped at 100; rows above `rows` keep their keys, and a car's number is never
    // written.
    for (int n = 1; n <= std::min(rows, CarCount); ++n) {
        const TCarEntry &car = tables.Cars[size_t(n - 1)];
        ini.WriteText(tablekeys::Cars, tablekeys::CarID(n), car.Id);
        ini.WriteText(tablekeys::Cars, tablekeys::CarNO(n), car.CarNo);
    }
}
