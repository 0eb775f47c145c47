/*
 * Converts a block to its seven-bit wire frame and back, and sums a block's bytes for its
 * checksum. EncodeFrame sends the checksum as stored, so a block is sealed before encoding.
 * DecodeFrame recomputes the sum while unpacking and reports whether it matches the unpacked
 * checksum.
 */
#include "frame.h"

uint16_t TBlock::Sum() const {
    unsigned s = 0;
    for (int i = 0; i < block::Summed; ++i) s += Bytes[i];
    // The sum wraps modulo 65536: 259 bytes of 0xFF add up to 66045, stored as 509.
    return uint16_t(s);
}

void EncodeFrame(const TBlock &b, TFrame &f) {
    uint8_t *out = f.Bytes.data();
    out[frame::Start] = frame::StartByte;
    // Group by group: seven low-bit bytes and the byte of their bit 7s.
    const uint8_t *in = b.Bytes.data();
    for (int g = 0; g < frame::Groups; ++g) {
        // Bit 7 starts set, so the byte of high bits can never equal the start or end byte.
        uint8_t high = 0x80;
        uint8_t *group = out + 1 + 8 * g;
        for (int r = 0; r < 7; ++r) {
            const uint8_t v = in[7 * g + r];
            group[r] = v | 0x80;
            // Bit 7 of the group's byte r becomes bit r. A byte 0x81 at r=2 goes out as 0x81 and
            // adds 0x04 to the high byte.
            high |= uint8_t((v >> 7) << r);
        }
        group[7] = high;
    }
    const uint8_t lo = b.Bytes[block::Checksum];
    const uint8_t hi = b.Bytes[block::Checksum + 1];
    out[frame::ChecksumLow] = lo | 0x80;
    out[frame::ChecksumHigh] = hi | 0x80;
    // For example, lo=0x85 and hi=0x12 give 0x81 here: bit 0 set, bit 1 clear.
    out[frame::ChecksumBits] = uint8_t(0x80 | (lo >> 7) | ((hi >> 7) << 1));
    out[frame::End] = frame::EndByte;
}

bool DecodeFrame(const TFrame &f, TBlock &b) {
    const uint8_t *in = f.Bytes.data();
    uint8_t *out = b.Bytes.data();
    unsigned sum = 0;
    for (int g = 0; g < frame::Groups; ++g) {
        const uint8_t *group = in + 1 + 8 * g;
        const uint8_t high = group[7];
        for (int r = 0; r < 7; ++r) {
            // Reverses the encoding: the low seven bits come from the byte, and bit 7 comes from
            // bit r of the group's last byte.
            const uint8_t v = uint8_t((group[r] & 0x7F) | (((high >> r) & 1) << 7));
            out[7 * g + r] = v;
            sum += v;
        }
    }
    const uint8_t bits = in[frame::ChecksumBits];
    out[block::Checksum] = uint8_t((in[frame::ChecksumLow] & 0x7F) | ((bits & 1) << 7));
    out[block::Checksum + 1] = uint8_t((in[frame::ChecksumHigh] & 0x7F) | (((bits >> 1) & 1) << 7));
    // The recomputed sum is compared with the unpacked checksum, both modulo 65536.
    return uint16_t(sum) == b.Checksum();
}
