/*
 * Stores the fast key tables in the settings file, in the sections named FastKeys and FastKeysEJ.
 * Each key's fields sit under keys numbered 1..8, and the last upload's raw blocks sit as hex text
 * under Block0 and Block1. ReadFastKeyTables reads both tables and both sets of blocks. The
 * writers are separate, one per table and one for a single layout's blocks. Blocks that are
 * missing or malformed read as empty, and the download images then ignore them.
 */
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
    // Key and slot both count from 1; for example Barcode3.2 is slot 2 of key 3.
    return Fill(QString("Barcode%1.%2"), n, k);
}
QString Block(int n) {
    return QString("Block%1").arg(n);
}
}  // namespace fastkeykeys

namespace {

constexpr int BlockSize = 256;

// The blocks of a section, when every one of them is there as 512 hex digits.
QByteArray ReadBlocks(const TIniFile &ini, const QString &section, int count) {
    QByteArray bytes;
    for (int n = 0; n < count; ++n) {
        const QByteArray hex = ini.ReadString(section, fastkeykeys::Block(n), QString()).toLatin1();
        // A missing key reads as empty text, which fails the size test below.
        const QByteArray block = QByteArray::fromHex(hex);
        // fromHex passes over what is no hex digit: a block is its digits alone.
        if (hex.size() != 2 * BlockSize || block.toHex() != hex.toLower()) return QByteArray();
        bytes += block;
    }
    // One failed block empties the whole result, so a layout with only some of its blocks stored
    // is never used.
    return bytes;
}

void WriteBlocks(TIniFile &ini, const QString &section, const QByteArray &bytes, int count) {
    for (int n = 0; n < count; ++n) {
        // When the bytes do not have the layout's size (for example empty, with no upload), each
        // block key is deleted, so a later read finds no blocks.
        if (bytes.size() == count * BlockSize)
            ini.WriteString(section, fastkeykeys::Block(n),
                            QString::fromLatin1(bytes.mid(n * BlockSize, BlockSize).toHex()));
        else
            ini.DeleteKey(section, fastkeykeys::Block(n));
    }
}

}  // namespace

void ReadFastKeyTables(const TIniFile &ini, TFastKeyTables &tables) {
    using namespace fastkeykeys;
    // Settings keys count from 1 and table entries from 0.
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
    // NineRead takes one block and JournalRead two; each stays empty unless all of its blocks are
    // valid.
    tables.NineRead = ReadBlocks(ini, FastKeys, 1);
    tables.JournalRead = ReadBlocks(ini, FastKeysEJ, 2);
}

void WriteFastKeyBlocksRead(TIniFile &ini, const TFastKeyTables &tables, bool nineByte) {
    // Only the chosen layout's blocks are written; the other layout's stored blocks stay as they
    // were.
    if (nineByte)
        WriteBlocks(ini, fastkeykeys::FastKeys, tables.NineRead, 1);
    else
        WriteBlocks(ini, fastkeykeys::FastKeysEJ, tables.JournalRead, 2);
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
