#pragma once
// Two small tables of the register: the VAT letter of each of the 22 tariffs,
// and 100 car messages. The program keeps them in SYSTEM.CFG
// (registertablestore.h); no upload fills them.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

constexpr int TariffCount = 22;  // tariffs "1".."9", "A".."K", Start Fee, Agree Price
constexpr int CarCount = 100;
constexpr int CarTextWidth = 10;

// The characters that name tariffs 1..20.
inline const QString TariffNames = "123456789ABCDEFGHIJK";

struct TCarEntry {
    int Number = 0;  // 0..99
    QString Id;      // car identifier, up to 10 characters
    QString CarNo;   // car number, up to 10 characters
    bool operator==(const TCarEntry &) const = default;
};

struct TRegisterTables {
    // One byte per tariff: the character code of a VAT letter 'A'..'I', or 0
    // while never set.
    std::array<uint8_t, TariffCount> Tariff{};
    std::array<TCarEntry, CarCount> Cars{};
    bool operator==(const TRegisterTables &) const = default;
};

// The tariff block as the register takes it: bytes 0..21 the tariff table,
// the rest zero (256 bytes).
QByteArray TariffBlock(const TRegisterTables &tables);

// The car records as the register takes them: 21-byte records (number, then
// identifier and car number of 10 bytes each, zero-padded), twelve to a
// 256-byte block with its last four bytes zero. Only complete blocks travel:
// eight blocks with the entries 0..95 (2048 bytes).
constexpr int CarRecordSize = 21;
constexpr int CarsPerBlock = 12;
constexpr int CarBlockCount = CarCount / CarsPerBlock;  // 8
// The cars that travel (1..96): the car editor holds these rows only; rows
// 97..100 of SYSTEM.CFG are kept as they are and never sent.
constexpr int CarsSent = CarBlockCount * CarsPerBlock;
QByteArray CarBlocks(const TRegisterTables &tables);
