#include "logo.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <vector>

#include "text/byteview.h"
#include "text/helpers.h"
#include "text/readfile.h"

namespace {

// The grey value of a pixel over a white background, 0 (black) .. 255.
float Grey(QRgb p) {
    const float luma = 0.299f * qRed(p) + 0.587f * qGreen(p) + 0.114f * qBlue(p);
    const float alpha = qAlpha(p) / 255.0f;
    return luma * alpha + 255.0f * (1.0f - alpha);
}

}  // namespace

TPictureFile ReadPictureFile(const QString &path, QByteArray &bytes, QString *error) {
    // One byte more than a picture may have tells a file that is too long.
    TFileStart file = ReadFileStart(path, MaxLogoPictureSize + 1);
    if (!file.Exists) return TPictureFile::Missing;
    if (!file.Ok) {
        if (error) *error = file.Error;
        return TPictureFile::Unreadable;
    }
    bytes = file.Bytes;
    if (bytes.isEmpty() || bytes.size() > MaxLogoPictureSize) return TPictureFile::Invalid;
    return TPictureFile::Read;
}

QImage ToBlackAndWhite(const QImage &picture) {
    const int w = picture.width(), h = picture.height();
    QImage out(w, h, QImage::Format_Mono);
    out.setColor(0, qRgb(255, 255, 255));
    out.setColor(1, qRgb(0, 0, 0));
    out.fill(0);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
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
    const QRgb *first = reinterpret_cast<const QRgb *>(argb.constScanLine(0));
    for (int x = 0; x < w; ++x) row[size_t(x) + 1] = Grey(first[x]);
    for (int y = 0; y < h; ++y) {
        std::fill(next.begin(), next.end(), 0.0f);
        if (y + 1 < h) {
            const QRgb *below = reinterpret_cast<const QRgb *>(argb.constScanLine(y + 1));
            for (int x = 0; x < w; ++x) next[size_t(x) + 1] = Grey(below[x]);
        }
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(x) + 1;
            const float old = row[i];
            const float now = old < 128.0f ? 0.0f : 255.0f;
            if (now == 0.0f) out.setPixel(x, y, 1);
            const float e = old - now;
            row[i + 1] += e * 7.0f / 16.0f;
            next[i - 1] += e * 3.0f / 16.0f;
            next[i] += e * 5.0f / 16.0f;
            next[i + 1] += e * 1.0f / 16.0f;
        }
        std::swap(row, next);
    }
    return out;
}

bool LogoFromPicture(const QByteArray &picture, QByteArray &record, TLogoProblem &problem) {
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
            problem.ReaderError = reader.errorString();
            return false;
        }
    }
    return LogoFromImage(image, record, problem);
}

bool LogoFromImage(const QImage &picture, QByteArray &record, TLogoProblem &problem) {
    using namespace logorecord;
    const int used = std::min(picture.width(), MaxWidth);
    const int w = CeilDiv(used, 8) * 8;
    const int h = picture.height();
    const int rowBytes = w / 8;
    const int maxHeight = (MaxSize - HeaderSize) / std::max(rowBytes, 1);
    if (h > maxHeight) {
        problem = {TLogoProblem::TooTall, QString(), h, w, maxHeight};
        return false;
    }
    const QImage bw = ToBlackAndWhite(picture.copy(0, 0, used, h));
    record = QByteArray(HeaderSize + h * rowBytes, '\0');
    TByteView r(record);
    r.SetU16le(Width, uint32_t(w));
    r.SetU16le(Height, uint32_t(h));
    r.SetU8(Mark1, Mark1Byte);
    r.SetU8(Mark2, Mark2Byte);
    for (int y = 0; y < h; ++y) {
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
    const int w = r.U16le(Width), h = r.U16le(Height);
    const int rowBytes = CeilDiv(w, 8);
    if (w == 0 || h == 0 || !r.Holds(HeaderSize, qsizetype(h) * rowBytes)) return QImage();
    QImage image(w, h, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < h; ++y) {
        const TByteView line = r.Sub(HeaderSize + qsizetype(y) * rowBytes, rowBytes);
        for (int x = 0; x < w; ++x) image.setPixel(x, y, line.U8(x / 8) >> (7 - x % 8) & 1);
    }
    return image;
}

int LogoBlockCount(qsizetype recordSize) {
    return int((recordSize + logorecord::BlockSize - 1) / logorecord::BlockSize);
}

int LogoBlockNumber(int index, TLogoKind kind) {
    return index * 256 + int(kind);
}
