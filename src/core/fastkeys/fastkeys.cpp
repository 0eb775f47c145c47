/*
 * Converts the fast key tables to and from the register's two block layouts. The one-argument
 * image builders write the keys alone over zeroed blocks. The two-argument versions start from
 * that image and copy back the last upload's bytes wherever a key's field still reads as it did,
 * along with the bytes no field covers, so an unchanged key goes back byte for byte. The read
 * functions fill the tables using the same text rules (CodeOf, NineCodeText, SlotText) that the
 * merge compares against.
 */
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
    // Thirteen BCD digits hold at most 9999999999999, so a negative or longer number is no code;
    // empty text fails toLongLong.
    return ok && code >= 0 && code <= 9999999999999LL;
}

// Whether two code texts stand for the same code.
bool SameCode(const QString &a, const QString &b) {
    // Different texts can still match through CodeOf, which trims and parses, so "007" and " 7"
    // are the same code.
    if (a == b) return true;
    int64_t x = 0, y = 0;
    return CodeOf(a, x) && CodeOf(b, y) && x == y;
}

// A nine-byte entry's code as an upload reads it.
QString NineCodeText(const TByteView &entry) {
    // 0xFF in the first code byte reads as an empty code; otherwise the 13 digits are read
    // whatever they hold.
    return entry.U8(2) == 0xFF ? QString() : QString::number(entry.Bcd(2, CodeDigits));
}

// A 64-byte entry's code slot and sign byte as an upload reads them.
QString SlotText(const TByteView &slot) {
    const int64_t code = slot.Bcd(0, CodeDigits);
    // A code of 0 also reads as empty. The merge then keeps its original zero bytes, because the
    // key's empty text matches.
    return slot.U8(CodeSize - 1) == 0xFF || code == 0 ? QString() : QString::number(code);
}
int SignOf(int byte) {
    return byte == 0xFF ? 0 : byte;
}

TByteView JournalEntryOf(TByteView image, int e) {
    // There are four 64-byte entries per 256-byte block; for example entry 5 starts at 256*1 +
    // 64*1 = 320.
    return image.Sub(BlockSize * (e / PerBlock) + JournalEntry * (e % PerBlock), JournalEntry);
}

void CopyBytes(TByteView to, const TByteView &from, int at, int count) {
    for (int i = at; i < at + count; ++i) to.SetU8(i, from.U8(i));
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
    // Eight entries of 9 bytes fill bytes 0..71; the rest of the block stays zero.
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
        // All eight slots are written, whatever number of them the kind uses.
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

QByteArray NineByteImage(const std::array<TSign, FastKeyCount> &keys, const QByteArray &read) {
    QByteArray image = NineByteImage(keys);
    // A read of any other size (none, or one from the other layout) is ignored, and the keys-only
    // image is sent.
    if (read.size() != BlockSize) return image;
    TByteView v(image);
    const TByteView was = TByteView::Of(read);
    const int covered = NineEntry * FastKeyCount;
    CopyBytes(v, was, covered, BlockSize - covered);
    for (int e = 0; e < FastKeyCount; ++e) {
        const TByteView entry = was.Sub(NineEntry * e, NineEntry);
        // Only the code bytes 2..8 come back from the read; index and sign always come from the
        // key. For example, key text "007" against a read code of 7 keeps the original BCD bytes.
        if (SameCode(keys[size_t(e)].Barcode, NineCodeText(entry)))
            CopyBytes(v.Sub(NineEntry * e, NineEntry), entry, 2, CodeSize);
    }
    return image;
}

QByteArray JournalImage(const std::array<TSignEJ, FastKeyCount> &keys, const QByteArray &read) {
    QByteArray image = JournalImage(keys);
    if (read.size() != 2 * BlockSize) return image;
    const TByteView was = TByteView::Of(read);
    for (int e = 0; e < FastKeyCount; ++e) {
        const TSignEJ &k = keys[size_t(e)];
        TByteView to = JournalEntryOf(TByteView(image), e);
        const TByteView from = JournalEntryOf(was, e);
        // The sign byte comes back only when it matches through SignOf, so a read sign of 0xFF is
        // kept while the key says 0. The kind and key number bytes always come from the key.
        if (k.Sign == SignOf(from.U8(2))) CopyBytes(to, from, 2, 1);
        for (int s = 0; s < FastKeySlots; ++s) {
            const int at = 3 + CodeSize * s;
            if (SameCode(k.Barcode[size_t(s)], SlotText(from.Sub(at, CodeSize))))
                CopyBytes(to, from, at, CodeSize);
        }
        const int tail = 3 + CodeSize * FastKeySlots;
        // Bytes 59..63 (3 + 7*8 = 59) of each entry go back as read.
        CopyBytes(to, from, tail, JournalEntry - tail);
    }
    return image;
}

QByteArray FastKeyImageToSend(const TFastKeyTables &tables, bool nineByte) {
    return nineByte ? NineByteImage(tables.FastKeys, tables.NineRead)
                    : JournalImage(tables.FastKeysEJ, tables.JournalRead);
}

void ReadNineByteBlock(const QByteArray &block, std::array<TSign, FastKeyCount> &keys) {
    const TByteView v = TByteView::Of(block);
    for (int e = 0; e < FastKeyCount; ++e) {
        const TByteView entry = v.Sub(NineEntry * e, NineEntry);
        TSign &k = keys[size_t(e)];
        k.Index = entry.U8(0);
        // The sign is taken raw here, so 0xFF reads as 255, unlike the 64-byte layout, where
        // SignOf makes it 0.
        k.Sign = entry.U8(1);
        k.Barcode = NineCodeText(entry);
    }
}

void ReadJournalBlock(const QByteArray &block, int n, std::array<TSignEJ, FastKeyCount> &keys) {
    const TByteView v = TByteView::Of(block);
    for (int i = 0; i < PerBlock; ++i) {
        // Block n holds keys 4n..4n+3, so n = 1 fills keys 4..7; any other n reaches no key and
        // changes nothing.
        const int e = PerBlock * n + i;
        if (e < 0 || e >= FastKeyCount) continue;
        const TByteView entry = v.Sub(JournalEntry * i, JournalEntry);
        TSignEJ &k = keys[size_t(e)];
        k.KeyType = entry.U8(0);
        k.DepNo = entry.U8(1);
        k.Sign = SignOf(entry.U8(2));
        for (int s = 0; s < FastKeySlots; ++s)
            k.Barcode[size_t(s)] = SlotText(entry.Sub(3 + CodeSize * s, CodeSize));
    }
}
