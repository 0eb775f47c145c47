/*
 * Turns picture files into the register's one-bit logo record and back again. ReadPictureFile
 * loads at most one byte past the size limit. LogoFromPicture first refuses Windows bitmaps whose
 * pixel data is cut short, then decodes the bytes by their content. LogoFromImage crops the
 * picture to the maximum width, checks its height against the record size limit, reduces it to
 * black and white and packs the rows behind the header. LogoImage unpacks a record for display,
 * and the block helpers count and number the 256-byte transfer blocks.
 */
#include "logo.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <vector>

#include "text/byteview.h"
#include "text/helpers.h"
#include "text/readfile.h"

namespace {

// The grey value of a pixel over a white background, 0 (black) .. 255.
float Grey(QRgb p) {
    // Luma weights for red, green and blue. Alpha then blends the luma with white: alpha 0 gives
    // 255, and half-transparent pure black gives 127.5.
    const float luma = 0.299f * qRed(p) + 0.587f * qGreen(p) + 0.114f * qBlue(p);
    const float alpha = qAlpha(p) / 255.0f;
    return luma * alpha + 255.0f * (1.0f - alpha);
}

}  // namespace

TPictureFile ReadPictureFile(const QString &path, QByteArray &bytes, QString *error, qint64 *size) {
    // One byte more than a picture may have tells a file that is too long.
    TFileStart file = ReadFileStart(path, MaxLogoPictureSize + 1);
    if (!file.Exists) return TPictureFile::Missing;
    if (!file.Ok) {
        if (error) *error = file.Error;
        return TPictureFile::Unreadable;
    }
    bytes = file.Bytes;
    // The larger of the size ReadFileStart reports and the number of bytes read. For a file that
    // is too long, the bytes stop at MaxLogoPictureSize + 1, so only file.Size can give its real
    // length.
    if (size) *size = std::max<qint64>(file.Size, bytes.size());
    // With the 8192-byte limit, reading 8193 bytes shows the file is longer than allowed, so it is
    // Invalid rather than cut to fit.
    if (bytes.isEmpty() || bytes.size() > MaxLogoPictureSize) return TPictureFile::Invalid;
    return TPictureFile::Read;
}

QImage ToBlackAndWhite(const QImage &picture) {
    const int w = picture.width(), h = picture.height();
    QImage out(w, h, QImage::Format_Mono);
    out.setColor(0, qRgb(255, 255, 255));
    out.setColor(1, qRgb(0, 0, 0));
    // Index 0 is white, so the image starts all white and only black pixels need setting.
    out.fill(0);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // A picture that already has one bit per pixel is thresholded, not dithered, so each of its
    // dots stays where it is.
    if (picture.depth() == 1) {
        for (int y = 0; y < h; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (Grey(line[x]) < 128.0f) out.setPixel(x, y, 1);
        }
        return out;
    }
    // Floyd-Steinberg: each pixel's rounding error goes on to the pixels not
    // yet decided, 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.
    std::vector<float> row(size_t(w) + 2), next(size_t(w) + 2);
    // Each row buffer has one spare cell on each side, with column x at index x+1. Error pushed
    // past either edge lands in a spare cell and is never used.
    const QRgb *first = reinterpret_cast<const QRgb *>(argb.constScanLine(0));
    for (int x = 0; x < w; ++x) row[size_t(x) + 1] = Grey(first[x]);
    for (int y = 0; y < h; ++y) {
        // next is refilled from the row below. On the last row it stays zero, so error pushed
        // below the picture goes nowhere.
        std::fill(next.begin(), next.end(), 0.0f);
        if (y + 1 < h) {
            const QRgb *below = reinterpret_cast<const QRgb *>(argb.constScanLine(y + 1));
            for (int x = 0; x < w; ++x) next[size_t(x) + 1] = Grey(below[x]);
        }
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(x) + 1;
            const float old = row[i];
            // For example, a grey of 100 becomes black and leaves an error of 100, whose 7/16
            // (43.75) is added to the pixel on the right. A grey of 200 becomes white and leaves
            // an error of -55.
            const float now = old < 128.0f ? 0.0f : 255.0f;
            if (now == 0.0f) out.setPixel(x, y, 1);
            const float e = old - now;
            row[i + 1] += e * 7.0f / 16.0f;
            next[i - 1] += e * 3.0f / 16.0f;
            next[i] += e * 5.0f / 16.0f;
            next[i + 1] += e * 1.0f / 16.0f;
        }
        // After the swap, row holds the next line with its share of the error already added.
        std::swap(row, next);
    }
    return out;
}

bool BitmapIsWhole(const QByteArray &picture, TLogoProblem &problem) {
    const TByteView b = TByteView::Of(picture);
    constexpr int FileHeader = 14;
    // Not a bitmap, or too short to hold the file header and the info header's size field: it
    // counts as whole, and the picture reader decides.
    if (!picture.startsWith("BM") || !b.Holds(0, FileHeader + 4)) return true;
    // Offset of the pixel data from the start of the file, stored at byte 10 of the file header.
    const qint64 offBits = b.U32le(10);
    const uint32_t infoSize = b.U32le(FileHeader);
    int64_t w, h;
    int bits;
    uint32_t compression = 0;
    if (infoSize == 12) {  // the old core header: 16-bit sizes, no compression
        if (!b.Holds(FileHeader, 12)) return true;
        w = b.U16le(FileHeader + 4);
        h = b.U16le(FileHeader + 6);
        bits = b.U16le(FileHeader + 10);
    } else {
        if (infoSize < 40 || !b.Holds(FileHeader, 40)) return true;
        w = int32_t(b.U32le(FileHeader + 4));
        h = int32_t(b.U32le(FileHeader + 8));  // negative: rows from the top
        bits = b.U16le(FileHeader + 14);
        compression = b.U32le(FileHeader + 16);
    }
    // A negative height only marks rows stored from the top, so the byte count uses its magnitude.
    if (h < 0) h = -h;
    // Pixel bytes the file holds after the offset. An offset past the end of the file gives 0.
    const qint64 present = std::max<qint64>(picture.size() - offBits, 0);
    auto cut = [&](qint64 needed) {
        problem = {};
        problem.What = TLogoProblem::CutShort;
        problem.Width = int(std::min<int64_t>(w, INT_MAX));
        problem.Height = int(std::min<int64_t>(h, INT_MAX));
        problem.PixelBytes = needed;
        problem.PresentBytes = present;
        return false;
    };
    constexpr uint32_t Rle8 = 1, Rle4 = 2;
    if (compression == Rle8 || compression == Rle4) {
        // Pairs of bytes: a run (count, value), or 0 and a code: 0 end of
        // line, 1 end of bitmap, 2 a jump of two more bytes, n >= 3 a run of
        // n pixels as they are, padded to an even count of bytes.
        qint64 at = offBits;
        const qint64 end = picture.size();
        while (true) {
            // Running out of bytes before the end-of-bitmap code means the stream is cut. The
            // bytes needed are as far as reading got, plus this pair.
            if (at + 2 > end) return cut(at + 2 - offBits);
            const int count = b.U8(at), code = b.U8(at + 1);
            at += 2;
            // A nonzero count is an encoded run, and code 0 marks the end of a line; neither is
            // followed by more bytes.
            if (count > 0 || code == 0) continue;
            if (code == 1) return true;
            if (code == 2) {
                at += 2;
                continue;
            }
            // A literal run of n pixels takes n bytes in 8-bit mode and (n+1)/2 bytes in 4-bit
            // mode, padded to an even count. For example, 5 pixels in RLE4 take 3 bytes plus 1 pad
            // byte.
            const qint64 bytes = compression == Rle8 ? code : (code + 1) / 2;
            at += bytes + (bytes & 1);
        }
    }
    // Rows of whole 32-bit words. Sizes beyond what a file of a few kilobytes
    // can hold need no exact figure.
    constexpr int64_t Huge = int64_t(1) << 40;
    // Width and height are clamped to 2^24, and the total to 2^40, so the products cannot
    // overflow. For example, a width of 100 at 1 bit gives (100+31)/32*4 = 16 bytes per row, so 50
    // rows need 800 bytes.
    const int64_t rowBytes = (std::min<int64_t>(w, 1 << 24) * std::max(bits, 1) + 31) / 32 * 4;
    const int64_t needed = std::min<int64_t>(rowBytes * std::min<int64_t>(h, 1 << 24), Huge);
    // A width of zero or less, or a height of zero, declares no pixels, so the bitmap passes.
    if (w <= 0 || h == 0 || present >= needed) return true;
    return cut(needed);
}

bool LogoFromPicture(const QByteArray &picture, QByteArray &record, TLogoProblem &problem) {
    if (!BitmapIsWhole(picture, problem)) return false;
    // A copy, because QBuffer takes a pointer to a non-const byte array.
    QByteArray bytes = picture;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format comes from the content, never from the file's name.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        // A Windows bitmap that the content check did not recognise.
        buffer.seek(0);
        QImageReader bitmap(&buffer, "bmp");
        image = bitmap.read();
        if (image.isNull()) {
            problem.What = TLogoProblem::NotAPicture;
            // The error reported is the content-detecting reader's, not the bmp reader's.
            problem.ReaderError = reader.errorString();
            return false;
        }
    }
    return LogoFromImage(image, record, problem);
}

bool LogoFromImage(const QImage &picture, QByteArray &record, TLogoProblem &problem) {
    using namespace logorecord;
    const int used = std::min(picture.width(), MaxWidth);
    // For example, a picture 300 pixels wide keeps all 300 columns and gets W = 304 (38 bytes per
    // row). One 500 wide keeps 384 columns and gets W = 384 (48 bytes per row).
    const int w = CeilDiv(used, 8) * 8;
    const int h = picture.height();
    const int rowBytes = w / 8;
    // With MaxSize 65536 and a 16-byte header, 48-byte rows allow (65536-16)/48 = 1365 rows.
    // max(rowBytes, 1) avoids dividing by zero for a picture of zero width.
    const int maxHeight = (MaxSize - HeaderSize) / std::max(rowBytes, 1);
    if (h > maxHeight) {
        // The fields in declaration order: the kind, no reader error, the picture's height, the
        // logo width, and the most rows allowed.
        problem = {TLogoProblem::TooTall, QString(), h, w, maxHeight};
        return false;
    }
    const QImage bw = ToBlackAndWhite(picture.copy(0, 0, used, h));
    // Header and rows start zeroed, which gives the ten zero bytes of the header and all-white
    // rows.
    record = QByteArray(HeaderSize + h * rowBytes, '\0');
    TByteView r(record);
    r.SetU16le(Width, uint32_t(w));
    r.SetU16le(Height, uint32_t(h));
    r.SetU8(Mark1, Mark1Byte);
    r.SetU8(Mark2, Mark2Byte);
    for (int y = 0; y < h; ++y) {
        // For example, pixel x = 10 sets bit 0x80 >> 2 = 0x20 of byte 1 of its row.
        TByteView line = r.Sub(HeaderSize + y * rowBytes, rowBytes);
        // The columns added to reach a multiple of 8 stay white (0).
        for (int x = 0; x < used; ++x)
            if (bw.pixelIndex(x, y) == 1)
                line.SetU8(x / 8, line.U8(x / 8) | uint32_t(0x80 >> (x % 8)));
    }
    problem = {};
    return true;
}

QImage LogoImage(const QByteArray &record) {
    using namespace logorecord;
    const TByteView r = TByteView::Of(record);
    if (!r.Holds(0, HeaderSize)) return QImage();
    // Width and height come from the header, not from the record's length. The row size rounds up,
    // so a width of 10 takes 2 bytes per row.
    const int w = r.U16le(Width), h = r.U16le(Height);
    const int rowBytes = CeilDiv(w, 8);
    // A size of zero, or a record too short for the rows its header declares, gives a null image
    // instead of reading past the end.
    if (w == 0 || h == 0 || !r.Holds(HeaderSize, qsizetype(h) * rowBytes)) return QImage();
    QImage image(w, h, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < h; ++y) {
        const TByteView line = r.Sub(HeaderSize + qsizetype(y) * rowBytes, rowBytes);
        // Pixel x is bit 7 - x%8 of byte x/8, so the leftmost pixel is the most significant bit,
        // and 1 is black in the colour table above.
        for (int x = 0; x < w; ++x) image.setPixel(x, y, line.U8(x / 8) >> (7 - x % 8) & 1);
    }
    return image;
}

int LogoBlockCount(qsizetype recordSize) {
    // Rounds up: a record of 16 + 48*100 = 4816 bytes takes 19 blocks of 256.
    return int((recordSize + logorecord::BlockSize - 1) / logorecord::BlockSize);
}

int LogoBlockNumber(int index, TLogoKind kind) {
    // For example, block 3 of a tail logo is 3*256 + 1 = 769.
    return index * 256 + int(kind);
}
