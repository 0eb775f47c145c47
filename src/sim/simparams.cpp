/*
 * Serves the simulated register's parameter image and accepts its tariff and car table writes,
 * each command with its own range of block numbers; an out-of-range block gets a NAK. A read takes
 * a 256-byte slice of the current image. A write stores the block under its own command and
 * number. SimDefaultParamImage builds the image of a fresh register. It fills every byte with the
 * register pattern, then writes the known settings at offsets that follow the model's header line
 * width.
 */
#include "simparams.h"

#include "model/model.h"

#include "simregister.h"
#include "simtables.h"

namespace {

constexpr int kParamRead = 5, kParamWrite = 1;
constexpr int kTariffWrite = 159, kCarsWrite = 112;
constexpr int kBlock = 256;
constexpr int kParamBlocks = 12;
// 12 blocks × 256 bytes = 3072 bytes.
constexpr int kImageSize = kParamBlocks * kBlock;
constexpr int kCarBlocks = 8;

void PutU8(QByteArray &image, int at, int v) {
    image[at] = char(uint8_t(v));
}

void PutU16(QByteArray &image, int at, int v) {
    PutU8(image, at, v & 0xFF);
    PutU8(image, at + 1, (v >> 8) & 0xFF);
}

// A text and one closing zero when shorter than the field; the field's bytes
// after the zero stay the register's.
void PutText(QByteArray &image, int at, int width, const QByteArray &text) {
    const QByteArray t = text.left(width);
    image.replace(at, t.size(), t);
    // For a 20-byte field holding "THANK YOU", bytes 0..8 take the text and byte 9 becomes zero.
    // Bytes 10..19 keep whatever they held. A text that fills the field gets no zero at all.
    if (t.size() < width) image[at + t.size()] = '\0';
}

void PutZeroFilled(QByteArray &image, int at, int width, const QByteArray &text) {
    const QByteArray t = text.left(width);
    // Unlike PutText, this zeroes every byte after the text, up to the end of the field.
    image.replace(at, width, t + QByteArray(width - t.size(), '\0'));
}

TSimReply ReadParam(TSimRegister &r, const TSimRequest &q) {
    if (q.BlockNo >= kParamBlocks) return TSimReply::Answer(TSimReply::Nak);
    // Block 3 answers with bytes 768..1023 of the image.
    return TSimReply::WithData(SimParamImage(r).mid(q.BlockNo * kBlock, kBlock));
}

TSimReply WriteParam(TSimRegister &r, const TSimRequest &q) {
    if (q.BlockNo >= kParamBlocks) return TSimReply::Answer(TSimReply::Nak);
    return TSimRegister::StoreAndAck(r, q);
}

TSimReply WriteTariff(TSimRegister &r, const TSimRequest &q) {
    if (q.BlockNo != 0) return TSimReply::Answer(TSimReply::Nak);
    return TSimRegister::StoreAndAck(r, q);
}

TSimReply WriteCars(TSimRegister &r, const TSimRequest &q) {
    if (q.BlockNo >= kCarBlocks) return TSimReply::Answer(TSimReply::Nak);
    return TSimRegister::StoreAndAck(r, q);
}

}  // namespace

void InstallParameterImage(TSimRegister &r) {
    r.SetHandler(kParamRead, ReadParam);
    r.SetHandler(kParamWrite, WriteParam);
    r.SetHandler(kTariffWrite, WriteTariff);
    r.SetHandler(kCarsWrite, WriteCars);
}

int SimHeaderWidth(const TSimRegister &r) {
    return ModelRow(r.Model()).HeaderWidth;
}

QByteArray SimDefaultParamImage(int headerWidth) {
    const TSimParamOffsets at{headerWidth};
    const int L = headerWidth;
    QByteArray image(kImageSize, '\0');
    // The pattern goes in first, so every byte that no field below overwrites shows
    // SimRegisterByte(i).
    for (int i = 0; i < kImageSize; ++i) image[i] = SimRegisterByte(i);

    image.replace(3, 4, "SIM0");                            // fiscal code, full width
    image.replace(7, 10, "0123456789");                     // fiscal number, full width
    // The 16-bit values are stored low byte first: 550 (0x0226) becomes 0x26, 0x02.
    PutU16(image, 39, 550);                                 // -% 5.50
    PutU16(image, 41, 1000);                                // +% 10.00
    image.replace(43, 4, QByteArray::fromHex("5a3ca50f"));  // option bytes

    PutText(image, at.HeaderLine(1), L, "SIM REGISTER SHOP");
    QByteArray bold;  // double width: 0x01 before each character, zeros after
    // Eight letters make 16 bytes. PutZeroFilled cuts these to the width L and zeroes the rest of
    // the field.
    for (char c : QByteArray("VELTRANO")) bold += QByteArray(1, '\x01') + c;
    PutZeroFilled(image, at.HeaderLine(2), L, bold);
    PutText(image, at.HeaderLine(3), L, "ul. Testowa 1");
    PutText(image, at.HeaderLine(4), L, "");
    // This line fills the whole field and leaves no closing zero.
    image.replace(at.HeaderLine(5), L, QByteArray(L, '='));  // a full line, no zero
    PutText(image, at.Trailer(1), L, "THANK YOU");
    PutText(image, at.Trailer(2), L, "SEE YOU AGAIN");

    const int barcodeTypes[10] = {1, 2, 3, 0, 5, 6, 7, 8, 9, 37};
    for (int n = 0; n < 10; ++n) PutU8(image, at.BarcodeTypes() + n, barcodeTypes[n]);
    PutU8(image, at.PrintSpeed(), 3);
    PutU8(image, at.ScaleType(), 1);
    const int clerkPWD[4] = {1, 12, 123, 0};
    const char *clerkName[4] = {"ANNA", "PIOTR", "", "KASIA"};
    for (int n = 1; n <= 4; ++n) {
        PutU16(image, at.ClerkPWD(n), clerkPWD[n - 1]);
        // Each clerk name field is 10 bytes and zero-filled. The third clerk's empty name
        // therefore becomes ten zeros.
        PutZeroFilled(image, at.ClerkName(n), 10, clerkName[n - 1]);
    }
    const int vat[9] = {2300, 800, 500, 10000, 0, 0, 0, 0, 0};  // VAT D tax-free
    // Nine 16-bit rates, each stored low byte first, at consecutive 2-byte offsets.
    for (int n = 1; n <= 9; ++n) PutU16(image, at.Vat(n), vat[n - 1]);
    PutU8(image, at.LcdDark(), 4);
    PutU8(image, at.BaudRate(), 2);
    PutU8(image, at.EcrNo(), 0);  // register 1
    const char *keeper[5] = {"SERWIS KAS SIM", "JAN", "KOWALSKI", "601200300", "221234567"};
    // The five keeper fields are 20 bytes each. A shorter text gets one zero and keeps the pattern
    // after it.
    for (int i = 0; i < 5; ++i) PutText(image, at.Keeper(i), 20, keeper[i]);
    return image;
}

QByteArray SimParamImage(const TSimRegister &r) {
    return SimTable(r, TSimTable::Parameters);
}

void SetSimParamImage(TSimRegister &r, const QByteArray &image) {
    SetSimTable(r, TSimTable::Parameters, image);
}

QByteArray SimTariffBlock(const TSimRegister &r) {
    return SimTable(r, TSimTable::Tariff);
}

QByteArray SimCarBlocks(const TSimRegister &r) {
    return SimTable(r, TSimTable::Cars);
}
