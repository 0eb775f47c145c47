#pragma once
// The unit of every exchange with the register: a 261-byte block (command,
// block number, 256 data bytes, byte-sum checksum) and its 301-byte seven-bit
// wire form. Every wire byte between the start byte 0x03 and the end byte 0x04
// has bit 7 set, so a receiver can find the next frame by its 0x03.
//
// Wire layout: bytes 0..258 of the block go in 37 groups of seven; group g
// takes frame offsets 1+8g..7+8g (the low seven bits of each byte) and 8+8g
// (bit r holds bit 7 of the group's byte r). The checksum has its own two
// bytes at 297 and 298 and shares 299 for their bit 7s (bits 0 and 1).

#include <array>
#include <cstdint>

namespace block {
constexpr int Command = 0;     // 1 byte
constexpr int BlockNo = 1;     // 2 bytes, little-endian
constexpr int Data = 3;        // 256 bytes
constexpr int Checksum = 259;  // 2 bytes, little-endian: sum of bytes 0..258
constexpr int Size = 261;
constexpr int Summed = 259;  // bytes the checksum covers
constexpr int DataSize = 256;
}  // namespace block

namespace frame {
constexpr int Start = 0;
constexpr int Groups = 37;  // 259 bytes / 7
constexpr int ChecksumLow = 297;
constexpr int ChecksumHigh = 298;
constexpr int ChecksumBits = 299;  // bit 0: bit 7 of the low byte, bit 1: of the high byte
constexpr int End = 300;
constexpr int Size = 301;
constexpr uint8_t StartByte = 0x03;
constexpr uint8_t EndByte = 0x04;
// Frame offset of the low seven bits of block byte i (i < 259), and of the
// byte that carries its bit 7.
constexpr int LowBitsAt(int i) {
    return 1 + 8 * (i / 7) + i % 7;
}
constexpr int HighBitAt(int i) {
    return 8 + 8 * (i / 7);
}
}  // namespace frame

// A block as named fields over its 261 bytes.
struct TBlock {
    std::array<uint8_t, block::Size> Bytes{};

    uint8_t Command() const { return Bytes[block::Command]; }
    void SetCommand(int c) { Bytes[block::Command] = uint8_t(c); }
    uint16_t BlockNo() const {
        return uint16_t(Bytes[block::BlockNo] | Bytes[block::BlockNo + 1] << 8);
    }
    void SetBlockNo(int n) {
        Bytes[block::BlockNo] = uint8_t(n);
        Bytes[block::BlockNo + 1] = uint8_t(n >> 8);
    }
    uint8_t *Data() { return Bytes.data() + block::Data; }
    const uint8_t *Data() const { return Bytes.data() + block::Data; }
    uint16_t Checksum() const {
        return uint16_t(Bytes[block::Checksum] | Bytes[block::Checksum + 1] << 8);
    }
    void SetChecksum(uint16_t s) {
        Bytes[block::Checksum] = uint8_t(s);
        Bytes[block::Checksum + 1] = uint8_t(s >> 8);
    }
    // Sum of bytes 0..258 modulo 65536.
    uint16_t Sum() const;
    // Stores Sum() as the checksum.
    void Seal() { SetChecksum(Sum()); }
    void Clear() { Bytes.fill(0); }
};

struct TFrame {
    std::array<uint8_t, frame::Size> Bytes{};
};

// Fills the frame from the block, checksum as the block holds it.
void EncodeFrame(const TBlock &b, TFrame &f);
// Rebuilds the block from the frame; true when its checksum matches its bytes.
// Neither the start and end bytes nor bits 2..6 of offset 299 are examined.
bool DecodeFrame(const TFrame &f, TBlock &b);
