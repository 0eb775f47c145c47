#pragma once
// The register's eight fast sale keys as the PC keeps them, and their two byte
// layouts on the wire. The simple models take one 256-byte block of nine-byte
// entries (key number, sign, code); the journal models (and model 4) take two
// blocks of 64-byte entries (kind, key number, sign, eight code slots).
//
// Nine-byte entry e at 9e:  0 index, 1 sign, 2..8 code (7 bytes packed BCD,
//   13 digits; a code that is empty or no integer goes as 0).
// 64-byte entry e in block e/4 at 64*(e%4):  0 kind, 1 key number, 2 sign,
//   3+7k code slot k (k = 0..7; an empty slot goes as 00 00 00 00 00 00 FF),
//   59..63 zero. An entry whose first byte is 0xFF is empty.
//
// The keys cannot say everything a register's block holds (an empty entry, a
// sign byte 0xFF, a code of seven zero bytes or of 0xFF bytes, the bytes no
// field covers), so the tables keep the blocks the last upload read, and a
// download sends each field of a key that still reads as it was read with
// the bytes it was read with; what the operator changed goes as the key says.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

constexpr int FastKeyCount = 8;
constexpr int FastKeySlots = 8;

namespace fastkeycmd {
constexpr int Write = 98;
constexpr int Read = 97;
}  // namespace fastkeycmd

// One key of the simple models' table.
struct TSign {
    int Index = 0;
    QString Barcode;
    int Sign = 0;
    bool operator==(const TSign &) const = default;
};

// One key of the journal models' table.
struct TSignEJ {
    int DepNo = 0;
    int KeyType = 0;  // 0 group, 1 PLU, 2 mini list, 3 set
    std::array<QString, FastKeySlots> Barcode;
    int Sign = 0;
    bool operator==(const TSignEJ &) const = default;
};

struct TFastKeyTables {
    std::array<TSign, FastKeyCount> FastKeys;
    std::array<TSignEJ, FastKeyCount> FastKeysEJ;
    // The block (256 bytes) and the two blocks (512 bytes) as the last upload
    // of each layout read them; empty when there was none.
    QByteArray NineRead;
    QByteArray JournalRead;
    bool operator==(const TFastKeyTables &) const = default;
};

// "0-GRUPA", "1-PLU", "2-MINI-LISTA", "3-KOMPLET".
const QStringList &KeyTypeTexts();
// Code slots a kind uses: 0, 1, 4, 8 (any other kind: 8).
int SlotsOfKind(int keyType);

// The nine-byte image (256 bytes) and the 64-byte image (512 bytes) of the
// keys alone.
QByteArray NineByteImage(const std::array<TSign, FastKeyCount> &keys);
QByteArray JournalImage(const std::array<TSignEJ, FastKeyCount> &keys);
// The same over the blocks an upload read (`read`, when it has the layout's
// size): a code or sign that still reads as it was read keeps the bytes it
// was read with, and so do the bytes no field covers (72..255 of the
// nine-byte block, 59..63 of each 64-byte entry).
QByteArray NineByteImage(const std::array<TSign, FastKeyCount> &keys, const QByteArray &read);
QByteArray JournalImage(const std::array<TSignEJ, FastKeyCount> &keys, const QByteArray &read);
// What a download of the tables sends in the nine-byte or the 64-byte layout.
QByteArray FastKeyImageToSend(const TFastKeyTables &tables, bool nineByte);

// Reads a nine-byte block into `keys` (every entry).
void ReadNineByteBlock(const QByteArray &block, std::array<TSign, FastKeyCount> &keys);
// Reads block n (0 or 1) of the 64-byte layout into its four keys: each key
// as its entry holds it, all eight code slots whatever the kind, also an empty
// entry (its kind then reads 255).
void ReadJournalBlock(const QByteArray &block, int n, std::array<TSignEJ, FastKeyCount> &keys);
