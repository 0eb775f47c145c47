#include "fastkeys.h"

#include "text/byteview.h"

namespace {

constexpr int NineEntry = 9;
constexpr int JournalEntry = 64;
constexpr int CodeSize = 7;
constexpr int CodeDigits = 13;
constexpr int PerBlock = 4;
constexpr int BlockSize = 256;

// The code of a text; false when it is empty or no whole number of 13 digits.
bool CodeOf(const QString &text, int64_t &code) {
    bool ok = false;
    code = text.trimmed().toLongLong(&ok);
    return ok && code >= 0 && code <= 9999999999999LL;
}

}  // namespace

const QStringList &KeyTypeTexts() {
    static const QStringList texts = {"0-GRUPA", "1-PLU", "2-MINI-LISTA", "3-KOMPLET"};
    return texts;
}

int SlotsOfKind(int keyType) {
    switch (keyType) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 4;
        default:
            return FastKeySlots;
    }
}

QByteArray NineByteImage(const std::array<TSign, FastKeyCount> &keys) {
    QByteArray image(BlockSize, '\0');
    TByteView v(image);
    for (int e = 0; e < FastKeyCount; ++e) {
        const TSign &k = keys[size_t(e)];
        TByteView entry = v.Sub(NineEntry * e, NineEntry);
        entry.SetU8(0, uint32_t(k.Index));
        entry.SetU8(1, uint32_t(k.Sign));
        int64_t code = 0;
        if (!CodeOf(k.Barcode, code)) code = 0;
        entry.SetBcd(2, CodeDigits, code);
    }
    return image;
}

QByteArray JournalImage(const std::array<TSignEJ, FastKeyCount> &keys) {
    QByteArray image(2 * BlockSize, '\0');
    TByteView v(image);
    for (int e = 0; e < FastKeyCount; ++e) {
        const TSignEJ &k = keys[size_t(e)];
        TByteView entry =
            v.Sub(BlockSize * (e / PerBlock) + JournalEntry * (e % PerBlock), JournalEntry);
        entry.SetU8(0, uint32_t(k.KeyType));
        entry.SetU8(1, uint32_t(k.DepNo));
        entry.SetU8(2, uint32_t(k.Sign));
        for (int s = 0; s < FastKeySlots; ++s) {
            TByteView slot = entry.Sub(3 + CodeSize * s, CodeSize);
            int64_t code = 0;
            if (CodeOf(k.Barcode[size_t(s)], code))
                slot.SetBcd(0, CodeDigits, code);
            else
                slot.SetU8(CodeSize - 1, 0xFF);  // an empty slot
        }
    }
    return image;
}

void ReadNineByteBlock(const QByteArray &block, std::array<TSign, FastKeyCount> &keys) {
    const TByteView v = TByteView::Of(block);
    for (int e = 0; e < FastKeyCount; ++e) {
        const TByteView entry = v.Sub(NineEntry * e, NineEntry);
        TSign &k = keys[size_t(e)];
        k.Index = entry.U8(0);
        k.Sign = entry.U8(1);
        k.Barcode = entry.U8(2) == 0xFF ? QString() : QString::number(entry.Bcd(2, CodeDigits));
    }
}

void ReadJournalBlock(const QByteArray &block, int n, std::array<TSignEJ, FastKeyCount> &keys) {
    const TByteView v = TByteView::Of(block);
    for (int i = 0; i < PerBlock; ++i) {
        const int e = PerBlock * n + i;
        if (e < 0 || e >= FastKeyCount) continue;
        const TByteView entry = v.Sub(JournalEntry * i, JournalEntry);
        if (entry.U8(0) == 0xFF) continue;  // an empty entry keeps the key
        TSignEJ &k = keys[size_t(e)];
        k.KeyType = entry.U8(0);
        k.DepNo = entry.U8(1);
        k.Sign = entry.U8(2) == 0xFF ? 0 : entry.U8(2);
        for (int s = 0; s < SlotsOfKind(k.KeyType); ++s) {
            const TByteView slot = entry.Sub(3 + CodeSize * s, CodeSize);
            const int64_t code = slot.Bcd(0, CodeDigits);
            k.Barcode[size_t(s)] =
                slot.U8(CodeSize - 1) == 0xFF || code == 0 ? QString() : QString::number(code);
        }
    }
}
