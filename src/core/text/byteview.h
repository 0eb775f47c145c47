#pragma once
// A bounds-checked view over the bytes of a record, a block or an image: every
// field of the register's byte layouts is read and written through one of
// these, at a named offset and in a named byte order. An access that would
// reach outside the view reads zeros and writes nothing (a debug build stops
// there), so a layout mistake or a short buffer can never touch memory that
// is not the record's.

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/cp1250.h"
#include "text/helpers.h"

class TByteView {
  public:
    TByteView() = default;
    TByteView(uint8_t *data, qsizetype size) : Data(data), Length(size < 0 ? 0 : size) {}
    explicit TByteView(QByteArray &bytes)
        : TByteView(reinterpret_cast<uint8_t *>(bytes.data()), bytes.size()) {}
    // A view that only reads.
    static const TByteView Of(const QByteArray &bytes) {
        return TByteView(reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.constData())),
                         bytes.size());
    }

    qsizetype size() const { return Length; }
    const uint8_t *data() const { return Data; }
    uint8_t *data() { return Data; }

    // True when [at, at + n) lies inside the view.
    bool Holds(qsizetype at, qsizetype n) const {
        return at >= 0 && n >= 0 && at <= Length && n <= Length - at;
    }
    // The bytes [at, at + n) as a view of their own; empty when outside.
    TByteView Sub(qsizetype at, qsizetype n) const {
        return Check(at, n) ? TByteView(Data + at, n) : TByteView();
    }
    TByteView From(qsizetype at) const { return Sub(at, Length - at); }

    uint8_t U8(qsizetype at) const { return Check(at, 1) ? Data[at] : 0; }
    void SetU8(qsizetype at, uint32_t v) {
        if (Check(at, 1)) Data[at] = uint8_t(v);
    }
    void Fill(uint8_t v) {
        if (Length) std::memset(Data, v, size_t(Length));
    }
    void Fill(qsizetype at, qsizetype n, uint8_t v) {
        if (Check(at, n) && n) std::memset(Data + at, v, size_t(n));
    }
    // Copies `bytes` to `at`; nothing when they do not fit.
    void Set(qsizetype at, const QByteArray &bytes) {
        if (Check(at, bytes.size()) && !bytes.isEmpty())
            std::memcpy(Data + at, bytes.constData(), size_t(bytes.size()));
    }
    QByteArray Bytes(qsizetype at, qsizetype n) const {
        return Check(at, n) ? QByteArray(reinterpret_cast<const char *>(Data + at), n)
                            : QByteArray(int(std::max<qsizetype>(n, 0)), '\0');
    }
    QByteArray Bytes() const { return Bytes(0, Length); }

    // Unsigned little- and big-endian numbers of `n` bytes (n <= 8).
    uint64_t ULe(qsizetype at, int n) const {
        uint64_t v = 0;
        if (Check(at, n))
            for (int i = n - 1; i >= 0; --i) v = v << 8 | Data[at + i];
        return v;
    }
    uint64_t UBe(qsizetype at, int n) const {
        uint64_t v = 0;
        if (Check(at, n))
            for (int i = 0; i < n; ++i) v = v << 8 | Data[at + i];
        return v;
    }
    void SetULe(qsizetype at, int n, uint64_t v) {
        if (Check(at, n))
            for (int i = 0; i < n; ++i) Data[at + i] = uint8_t(v >> (8 * i));
    }
    void SetUBe(qsizetype at, int n, uint64_t v) {
        if (Check(at, n))
            for (int i = 0; i < n; ++i) Data[at + i] = uint8_t(v >> (8 * (n - 1 - i)));
    }

    uint16_t U16le(qsizetype at) const { return uint16_t(ULe(at, 2)); }
    void SetU16le(qsizetype at, uint32_t v) { SetULe(at, 2, v); }
    uint32_t U32le(qsizetype at) const { return uint32_t(ULe(at, 4)); }
    int32_t I32le(qsizetype at) const { return int32_t(U32le(at)); }
    void SetU32le(qsizetype at, uint32_t v) { SetULe(at, 4, v); }
    uint32_t U32be(qsizetype at) const { return uint32_t(UBe(at, 4)); }
    int32_t I32be(qsizetype at) const { return int32_t(U32be(at)); }
    void SetU32be(qsizetype at, uint32_t v) { SetUBe(at, 4, v); }
    uint64_t U48be(qsizetype at) const { return UBe(at, 6); }
    void SetU48be(qsizetype at, uint64_t v) { SetUBe(at, 6, v); }

    // Packed decimal of `digits` digits (the first nibble 0 when odd).
    int64_t Bcd(qsizetype at, int digits) const {
        return Check(at, BcdByteCount(digits)) ? BcdToInt64(Data + at, digits) : 0;
    }
    void SetBcd(qsizetype at, int digits, int64_t v) {
        if (Check(at, BcdByteCount(digits))) Int64ToBcd(v, digits, Data + at);
    }
    // A Windows-1250 text field of `width` bytes: up to its first zero byte.
    QString Text(qsizetype at, qsizetype width) const {
        if (!Check(at, width)) return QString();
        qsizetype n = 0;
        while (n < width && Data[at + n] != 0) ++n;
        return cp1250::Decode(reinterpret_cast<const char *>(Data + at), int(n));
    }
    // At most `width` bytes of the text; the bytes after it keep their values.
    void SetText(qsizetype at, qsizetype width, const QString &text) {
        Set(at, cp1250::Encode(text).left(width));
    }

  private:
    bool Check(qsizetype at, qsizetype n) const {
        const bool inside = Holds(at, n);
        Q_ASSERT_X(inside, "TByteView", "access outside the record");
        return inside;
    }

    uint8_t *Data = nullptr;
    qsizetype Length = 0;
};
