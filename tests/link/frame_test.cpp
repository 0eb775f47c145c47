/*
 * Checks the codec that turns a block into a 301-byte wire frame and back. A frame is a 0x03 start
 * byte, then each group of seven block bytes as seven bytes with bit 7 forced on plus one byte
 * whose bit r carries bit 7 of the group's byte r, then the two checksum bytes grouped the same
 * way, and a 0x04 end byte. The tests pin exact wire bytes for known blocks, round-trip random
 * blocks, and show which wire changes the checksum catches.
 */
#include <gtest/gtest.h>

#include <random>

#include "link/frame.h"

namespace {

QByteArray Bytes(const TFrame &f) {
    return QByteArray(reinterpret_cast<const char *>(f.Bytes.data()), frame::Size);
}

// Writes the listed values into the first block bytes in order and seals, so a test can give only
// the header and leading data and leave the rest zero.
TBlock Sealed(std::initializer_list<uint8_t> head) {
    TBlock b;
    int i = 0;
    for (uint8_t v : head) b.Bytes[size_t(i++)] = v;
    b.Seal();
    return b;
}

}  // namespace

TEST(FrameCodec, DisconnectExampleGivesItsFirstGroup) {
    // Command 14, block 2, data 34 12 00 00 ...
    const TBlock b = Sealed({0x0E, 0x02, 0x00, 0x34, 0x12, 0x00, 0x00});
    TFrame f;
    EncodeFrame(b, f);
    EXPECT_EQ(f.Bytes[0], 0x03);
    // Each value comes out ORed with 0x80, e.g. 0x0E becomes 0x8E and 0x34 becomes 0xB4; the
    // eighth byte is 0x80 because no byte of the group has bit 7 set.
    EXPECT_EQ(Bytes(f).mid(1, 8), QByteArray::fromHex("8E8280B492808080"));
    EXPECT_EQ(f.Bytes[300], 0x04);
}

TEST(FrameCodec, Byte7GoesToTheSecondGroupWithItsHighBit) {
    TBlock b;
    b.Bytes[7] = 0xA5;
    b.Seal();
    TFrame f;
    EncodeFrame(b, f);
    // Wire 9 opens group 1 (1 + 8), so 0xA5 keeps its own bit 7 and the group's high-bit byte at
    // wire 16 has bit 0 set.
    EXPECT_EQ(f.Bytes[9], 0xA5);
    EXPECT_EQ(f.Bytes[16], 0x81);
}

TEST(FrameCodec, AllZeroBlock) {
    TBlock b;  // checksum 0 as well
    TFrame f;
    EncodeFrame(b, f);
    EXPECT_EQ(Bytes(f), QByteArray(1, 0x03) + QByteArray(299, char(0x80)) + QByteArray(1, 0x04));
}

TEST(FrameCodec, AllOnesBlockAndItsChecksum) {
    TBlock b;
    std::fill(b.Bytes.begin(), b.Bytes.begin() + block::Summed, 0xFF);
    b.Seal();
    // The sum of the 259 summed bytes, 259 * 0xFF = 0x101FD, is cut to 16 bits, giving 0x01FD.
    EXPECT_EQ(b.Checksum(), 0x01FD);
    EXPECT_EQ(b.Bytes[259], 0xFD);
    EXPECT_EQ(b.Bytes[260], 0x01);
    TFrame f;
    EncodeFrame(b, f);
    // 37 all-ones groups fill 296 wire bytes; then 0xFD, 0x01 | 0x80 and a high-bit byte 0x81
    // carrying bit 7 of 0xFD.
    EXPECT_EQ(Bytes(f),
              QByteArray(1, 0x03) + QByteArray(296, char(0xFF)) + QByteArray::fromHex("FD818104"));
}

TEST(FrameCodec, EveryWireByteBetweenStartAndEndHasBit7) {
    std::mt19937 rng(7);
    TBlock b;
    for (auto &v : b.Bytes) v = uint8_t(rng());
    b.Seal();
    TFrame f;
    EncodeFrame(b, f);
    for (int i = 1; i <= 299; ++i) ASSERT_GE(f.Bytes[size_t(i)], 0x80) << "offset " << i;
}

TEST(FrameCodec, RoundTripsRandomBlocks) {
    std::mt19937 rng(1);
    for (int n = 0; n < 500; ++n) {
        TBlock b;
        for (auto &v : b.Bytes) v = uint8_t(rng());
        b.Seal();
        TFrame f;
        EncodeFrame(b, f);
        TBlock back;
        // The target is prefilled with 0x55 so that any block byte the decoder leaves unwritten
        // fails the comparison.
        back.Bytes.fill(0x55);
        ASSERT_TRUE(DecodeFrame(f, back)) << "block " << n;
        ASSERT_EQ(back.Bytes, b.Bytes) << "block " << n;
    }
}

// With only two checksum bytes, wire 299 uses bits 0 and 1; start, end and the forced bit 7 are
// not checked, so those changes still decode.
TEST(FrameCodec, ChecksumVerdict) {
    TBlock b = Sealed({0x0B, 0x05, 0x00, 0x41, 0xC2});
    TFrame good;
    EncodeFrame(b, good);
    TBlock out;

    struct Case {
        const char *what;
        std::function<void(TFrame &)> change;
        bool checksumOk;
    };
    const Case cases[] = {
        {"unchanged", [](TFrame &) {}, true},
        // Bit 7 is always set on the wire; clearing it changes nothing.
        {"bit 7 of a payload byte cleared", [](TFrame &f) { f.Bytes[5] &= 0x7F; }, true},
        {"bits 2..6 of the checksum's high-bit byte", [](TFrame &f) { f.Bytes[299] |= 0x7C; },
         true},
        {"start and end byte", [](TFrame &f) { f.Bytes[0] = f.Bytes[300] = 0x55; }, true},
        // Flipping a high-bit byte's bit r flips bit 7 of that block byte.
        {"high-bit byte bit 3 of group 0", [](TFrame &f) { f.Bytes[8] ^= 0x08; }, false},
        {"a low-bit payload byte", [](TFrame &f) { f.Bytes[200] ^= 0x01; }, false},
        {"checksum low byte", [](TFrame &f) { f.Bytes[297] ^= 0x02; }, false},
        {"checksum high bit", [](TFrame &f) { f.Bytes[299] ^= 0x02; }, false},
    };
    for (const Case &c : cases) {
        TFrame f = good;
        c.change(f);
        EXPECT_EQ(DecodeFrame(f, out), c.checksumOk) << c.what;
    }

    // The flip of group 0's bit 3 lands in block byte 3, bit 7.
    TFrame f = good;
    f.Bytes[8] ^= 0x08;
    DecodeFrame(f, out);
    // Decode still fills the block after a failed checksum; the flipped bit shows up there.
    EXPECT_EQ(out.Bytes[3], b.Bytes[3] ^ 0x80);
    // Compensated in the checksum, the changed block passes.
    TBlock changed = b;
    changed.Bytes[3] ^= 0x80;
    changed.Seal();
    EncodeFrame(changed, f);
    EXPECT_TRUE(DecodeFrame(f, out));
    EXPECT_EQ(out.Bytes, changed.Bytes);
}

TEST(FrameCodec, FieldAccessorsUseLittleEndian) {
    TBlock b;
    b.SetCommand(13);
    b.SetBlockNo(0x1234);
    EXPECT_EQ(b.Bytes[1], 0x34);
    EXPECT_EQ(b.Bytes[2], 0x12);
    EXPECT_EQ(b.BlockNo(), 0x1234);
    b.SetChecksum(0xBEEF);
    EXPECT_EQ(b.Bytes[259], 0xEF);
    EXPECT_EQ(b.Bytes[260], 0xBE);
    // Block byte 258 = 7 * 36 + 6: the last byte of the last group.
    EXPECT_EQ(frame::LowBitsAt(258), 295);
    EXPECT_EQ(frame::HighBitAt(258), 296);
}
