#pragma once
// The register's receipt logo: a one-bit picture it prints above (head logo)
// or below (tail logo) every receipt, and how a picture file becomes one.
//
// Logo record, as logo.hex in the program folder keeps it and the register
// receives it:
//   0   2      width W in pixels, little-endian; a multiple of 8, at most 384
//   2   2      height H in pixels, little-endian
//   4   1      0x55
//   5   1      0xAA
//   6   10     zero
//   16  H*W/8  the rows from top to bottom, W/8 bytes each; the leftmost pixel
//              in the most significant bit; 1 = black
// It travels in blocks of 256 bytes, the last one zero-filled, with command
// 99 and block number = block index * 256 + kind (head 0, tail 1), so the
// index must fit in one byte: a record has at most 256 blocks.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

namespace logorecord {
constexpr int Width = 0;
constexpr int Height = 2;
constexpr int Mark1 = 4;
constexpr int Mark2 = 5;
constexpr uint8_t Mark1Byte = 0x55;
constexpr uint8_t Mark2Byte = 0xAA;
constexpr int HeaderSize = 16;
constexpr int MaxWidth = 384;
constexpr int BlockSize = 256;
constexpr int MaxBlocks = 256;  // the block index travels in one byte
constexpr int MaxSize = MaxBlocks * BlockSize;
}  // namespace logorecord

namespace logocmd {
constexpr int Write = 99;
}

enum class TLogoKind : uint8_t { Head = 0, Tail = 1 };

// A picture file larger than this is no logo picture.
constexpr qint64 MaxLogoPictureSize = 8192;

// The file of the last logo converted, in the program folder.
inline const QString LogoFileName = "logo.hex";

// What reading a picture file found.
enum class TPictureFile {
    Read,        // the bytes are there
    Missing,     // no such file
    Invalid,     // empty, or longer than MaxLogoPictureSize
    Unreadable,  // it exists but cannot be read (the reason comes back)
};

// Reads a picture file of at most MaxLogoPictureSize bytes; `size` (when
// given) gets the file's size, also of one that is too long.
TPictureFile ReadPictureFile(const QString &path, QByteArray &bytes, QString *error = nullptr,
                             qint64 *size = nullptr);

// Why a picture could not become a logo.
struct TLogoProblem {
    enum Kind { None, NotAPicture, TooTall, CutShort };
    Kind What = None;
    QString ReaderError;  // NotAPicture: what the picture reader said
    int Height = 0;       // TooTall: the picture's height
    int Width = 0;        //          the logo's width
    int MaxHeight = 0;    //          the most rows a logo of that width can have
    // CutShort (a Windows bitmap whose pixels end before its header's size
    // says; the picture reader would fill the rest with whatever memory
    // held): Width and Height as the header declares them, the bytes of
    // pixels that takes and the bytes the file has of them.
    qint64 PixelBytes = 0;
    qint64 PresentBytes = 0;
};

// For a Windows bitmap ("BM"): whether the file holds every byte of pixels its
// header declares (for run-length compressed bitmaps: the stream reaches its
// end mark). Anything else, and a header too short to tell, counts as whole:
// the picture reader judges it. Fills `problem` (CutShort) when not.
bool BitmapIsWhole(const QByteArray &picture, TLogoProblem &problem);

// The picture reduced to black and white, one bit per pixel: a picture of one
// bit per pixel pixel by pixel (a pixel darker than middle grey is black),
// any other by Floyd-Steinberg error diffusion of its grey values, so that
// shades become patterns of black dots. Transparent pixels count as white.
QImage ToBlackAndWhite(const QImage &picture);

// The logo record of a picture (the bytes of a file in any format the picture
// reader knows; a Windows bitmap whatever its name; a bitmap cut short is
// refused): W = the picture's width,
// at most 384 (wider pictures keep their leftmost 384 columns), rounded up to
// a multiple of 8 with white columns on the right; H = its height.
bool LogoFromPicture(const QByteArray &picture, QByteArray &record, TLogoProblem &problem);
// The same for a picture already read.
bool LogoFromImage(const QImage &picture, QByteArray &record, TLogoProblem &problem);

// The logo as the register prints it: one bit per pixel, W x H, black on
// white. A null image when the record is shorter than its header says.
QImage LogoImage(const QByteArray &record);

// Blocks the record takes, and the block number of block `index`.
int LogoBlockCount(qsizetype recordSize);
int LogoBlockNumber(int index, TLogoKind kind);
