#include "fastkeystore.h"

#include "settings/inifile.h"
#include "text/helpers.h"

namespace fastkeykeys {
QString Index(int n) {
    return QString("Index%1").arg(n);
}
QString Sign(int n) {
    return QString("Sign%1").arg(n);
}
QString Barcode(int n) {
    return QString("Barcode%1").arg(n);
}
QString DepNo(int n) {
    return QString("DepNo%1").arg(n);
}
QString KeyType(int n) {
    return QString("KeyType%1").arg(n);
}
QString Slot(int n, int k) {
    return Fill(QString("Barcode%1.%2"), n, k);
}
}  // namespace fastkeykeys

void ReadFastKeyTables(const TIniFile &ini, TFastKeyTables &tables) {
    using namespace fastkeykeys;
    for (int n = 1; n <= FastKeyCount; ++n) {
        TSign &key = tables.FastKeys[size_t(n - 1)];
        key.Index = ini.ReadInteger(FastKeys, Index(n), 0);
        key.Sign = ini.ReadInteger(FastKeys, Sign(n), 0);
        key.Barcode = ini.ReadString(FastKeys, Barcode(n), QString());

        TSignEJ &ej = tables.FastKeysEJ[size_t(n - 1)];
        ej.DepNo = ini.ReadInteger(FastKeysEJ, DepNo(n), 0);
        ej.KeyType = ini.ReadInteger(FastKeysEJ, KeyType(n), 0);
        ej.Sign = ini.ReadInteger(FastKeysEJ, Sign(n), 0);
        for (int k = 1; k <= FastKeySlots; ++k)
            ej.Barcode[size_t(k - 1)] = ini.ReadString(FastKeysEJ, Slot(n, k), QString());
    }
}

void WriteFastKeys(TIniFile &ini, const std::array<TSign, FastKeyCount> &keys) {
    using namespace fastkeykeys;
    for (int n = 1; n <= FastKeyCount; ++n) {
        const TSign &key = keys[size_t(n - 1)];
        ini.WriteInteger(FastKeys, Index(n), key.Index);
        ini.WriteInteger(FastKeys, Sign(n), key.Sign);
        ini.WriteText(FastKeys, Barcode(n), key.Barcode);
    }
}

void WriteFastKeysEJ(TIniFile &ini, const std::array<TSignEJ, FastKeyCount> &keys) {
    using namespace fastkeykeys;
    for (int n = 1; n <= FastKeyCount; ++n) {
        const TSignEJ &key = keys[size_t(n - 1)];
        ini.WriteInteger(FastKeysEJ, DepNo(n), key.DepNo);
        ini.WriteInteger(FastKeysEJ, KeyType(n), key.KeyType);
        ini.WriteInteger(FastKeysEJ, Sign(n), key.Sign);
        for (int k = 1; k <= FastKeySlots; ++k)
            ini.WriteText(FastKeysEJ, Slot(n, k), key.Barcode[size_t(k - 1)]);
    }
}
