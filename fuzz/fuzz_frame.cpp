// The frame codec: any 301 bytes decode, and what decodes with a matching
// checksum encodes back to the same wire bytes in every bit the decoder reads;
// any block encodes to a frame whose inner bytes all have bit 7 set and
// decodes back to itself.
#include <cstring>

#include "fuzzsupport.h"
#include "link/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input as wire bytes.
    TFrame wire;
    std::memcpy(wire.Bytes.data(), data, std::min<size_t>(size, frame::Size));
    TBlock decoded;
    const bool ok = DecodeFrame(wire, decoded);
    FUZZ_CHECK(ok == (decoded.Sum() == decoded.Checksum()));
    TFrame again;
    EncodeFrame(decoded, again);
    for (int i = 1; i < frame::ChecksumBits; ++i)
        FUZZ_CHECK((again.Bytes[size_t(i)] & 0x7F) == (wire.Bytes[size_t(i)] & 0x7F));
    FUZZ_CHECK((again.Bytes[frame::ChecksumBits] & 3) == (wire.Bytes[frame::ChecksumBits] & 3));

    // The input as a block; the first byte says whether it is sealed.
    TBlock b;
    std::memcpy(b.Bytes.data(), data, std::min<size_t>(size, block::Size));
    if (size > 0 && (data[0] & 1)) b.Seal();
    TFrame f;
    EncodeFrame(b, f);
    FUZZ_CHECK(f.Bytes[frame::Start] == frame::StartByte && f.Bytes[frame::End] == frame::EndByte);
    for (int i = 1; i < frame::End; ++i) FUZZ_CHECK(f.Bytes[size_t(i)] >= 0x80);
    TBlock back;
    const bool sealed = DecodeFrame(f, back);
    FUZZ_CHECK(back.Bytes == b.Bytes);
    FUZZ_CHECK(sealed == (b.Sum() == b.Checksum()));
    return 0;
}
