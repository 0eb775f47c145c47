/*
 * Fills the journal table from the fast sale button file a register writes to its SD card. The
 * file's start is padded with zeros to eight 64-byte entries. Each entry is split into kind, key
 * number, sign and as many 7-byte code slots as its kind allows. PackedDecimal decides whether a
 * slot's bytes count as a number at all.
 */
#include "sdfastkeys.h"

#include "text/byteview.h"
#include "text/readfile.h"

namespace {

constexpr int EntrySize = 64;
constexpr int CodeSize = 7;
constexpr int CodeDigits = 13;

// Every nibble of the slot a decimal digit.
bool PackedDecimal(const TByteView &slot) {
    for (int i = 0; i < CodeSize; ++i)
        if ((slot.U8(i) >> 4) > 9 || (slot.U8(i) & 0x0F) > 9) return false;
    return true;
}

}  // namespace

bool ImportSDFastKeys(std::array<TSignEJ, FastKeyCount> &keys, const QString &path,
                      QString *error) {
    const int size = FastKeyCount * EntrySize;
    const TFileStart file = ReadFileStart(path, size);
    if (!file.Ok) {
        if (error) *error = file.Error;
        return false;
    }
    if (file.Bytes.isEmpty()) return true;
    QByteArray bytes = file.Bytes;
    // Padding keeps every entry's Sub inside the buffer: a 100-byte file gets 412 zero bytes, so
    // entries 2 to 8 read as zeros.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    const TByteView all(bytes);
    for (int e = 0; e < FastKeyCount; ++e) {
        const TByteView entry = all.Sub(e * EntrySize, EntrySize);
        TSignEJ &k = keys[size_t(e)];
        k.KeyType = entry.U8(0);
        k.DepNo = entry.U8(1);
        k.Sign = entry.U8(2) == 0xFF ? 0 : entry.U8(2);
        for (int s = 0; s < SlotsOfKind(k.KeyType); ++s) {
            // Slot s starts at byte 3 + 7s: slot 0 at 3, slot 7 at 52, ending at byte 58 of the
            // entry.
            const TByteView slot = entry.Sub(3 + CodeSize * s, CodeSize);
            const int64_t code = PackedDecimal(slot) ? slot.Bcd(0, CodeDigits) : 0;
            k.Barcode[size_t(s)] =
                slot.U8(0) == 0xFF || code == 0 ? QString() : QString::number(code);
        }
    }
    return true;
}
