/*
 * Lays out the tariff and car tables as the fixed-size zero-filled blocks the register takes.
 * Field encodes text as CP1250, cuts it to 10 bytes and zero-pads it.
 */
#include "registertables.h"

#include "text/cp1250.h"

namespace {

constexpr int kBlockSize = 256;

QByteArray Field(const QString &text) {
    const QByteArray bytes = cp1250::Encode(text).left(CarTextWidth);
    return bytes + QByteArray(CarTextWidth - bytes.size(), '\0');
}

}  // namespace

QByteArray TariffBlock(const TRegisterTables &tables) {
    QByteArray block(kBlockSize, '\0');
    for (int i = 0; i < TariffCount; ++i) block[i] = char(tables.Tariff[size_t(i)]);
    return block;
}

QByteArray CarBlocks(const TRegisterTables &tables) {
    QByteArray all(CarBlockCount * kBlockSize, '\0');
    for (int e = 0; e < CarsSent; ++e) {
        const TCarEntry &car = tables.Cars[size_t(e)];
        // Car 13 goes to block 1, record 1: 256 + 21 = 277; twelve records fill 252 bytes, leaving
        // four zero bytes at the end of each block.
        const int at = (e / CarsPerBlock) * kBlockSize + (e % CarsPerBlock) * CarRecordSize;
        QByteArray record =
            QByteArray(1, char(uint8_t(car.Number))) + Field(car.Id) + Field(car.CarNo);
        all.replace(at, CarRecordSize, record);
    }
    return all;
}
