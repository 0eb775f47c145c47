#pragma once
// Numbers in the register's records, read and written at byte offsets of a
// buffer. The register mixes byte orders (a PLU price is little-endian, a
// department price big-endian), so every access names its order.

#include <cstdint>

namespace bytes {

inline uint16_t U16le(const unsigned char *p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline void SetU16le(unsigned char *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline uint32_t U32le(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t I32le(const unsigned char *p) {
    return int32_t(U32le(p));
}
inline void SetU32le(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint32_t U32be(const unsigned char *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline int32_t I32be(const unsigned char *p) {
    return int32_t(U32be(p));
}
inline void SetU32be(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * (3 - i)));
}
inline uint64_t U48be(const unsigned char *p) {
    uint64_t v = 0;
    for (int i = 0; i < 6; ++i) v = v << 8 | p[i];
    return v;
}
inline void SetU48be(unsigned char *p, uint64_t v) {
    for (int i = 0; i < 6; ++i) p[i] = uint8_t(v >> (8 * (5 - i)));
}

}  // namespace bytes
