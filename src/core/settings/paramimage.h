#pragma once
// The register's parameter image: 3072 bytes in twelve blocks of 256, holding
// its system parameters, option bytes, header and trailer lines, barcode types,
// clerks, VAT rates, service information and much the PC does not interpret.
// The bytes the PC does not interpret belong to the register and must survive
// every round trip, so a download always patches an image read from the
// register instead of building one.
//
// Every field after the header lines moves with the header line width L (24 or
// 48 characters). Numbers are little-endian; a text shorter than its field is
// followed by one zero byte.
//
// A transfer reads or writes the twelve blocks (Block / SetBlock) and calls
// BuildParameterImage before a write or StoreParameterImage after a read.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "model/transferitems.h"
#include "text/byteview.h"

constexpr int ParamImageSize = 3072;
constexpr int ParamBlockSize = 256;
constexpr int ParamBlockCount = 12;

// Where each field stands for header line width L.
struct TParamLayout {
    explicit constexpr TParamLayout(int headerWidth) : L(headerWidth) {}
    int L;

    static constexpr int FiscalCode = 3;
    static constexpr int FiscalCodeWidth = 4;
    static constexpr int FiscalNumber = 7;
    static constexpr int FiscalNumberWidth = 10;
    static constexpr int DecRate = 39;  // -% rate x 100, 16 bits
    static constexpr int IncRate = 41;  // +% rate x 100, 16 bits
    static constexpr int Options = 43;  // option bytes 0..3
    static constexpr int HeaderLines = 47;
    static constexpr int ClerkNameWidth = 10;
    static constexpr int KeeperTextWidth = 20;

    constexpr int HeaderLine(int k) const { return HeaderLines + (k - 1) * L; }  // k = 1..5
    constexpr int TrailerLine(int n) const { return 47 + (4 + n) * L; }          // n = 1..2
    constexpr int BarcodeTypes() const { return 47 + 7 * L; }  // ten bytes, value + 1
    constexpr int PrintSpeed() const { return 57 + 7 * L; }
    constexpr int ScaleType() const { return 82 + 7 * L; }
    constexpr int ClerkPWD(int n) const { return 173 + 7 * L + 2 * (n - 1); }  // n = 1..4
    constexpr int ClerkName(int n) const { return 181 + 7 * L + 10 * (n - 1); }
    constexpr int Vat(int n) const { return 221 + 7 * L + 2 * (n - 1); }  // n = 1..9
    constexpr int LcdDark() const { return 267 + 7 * L; }
    constexpr int BaudRate() const { return 289 + 7 * L; }
    constexpr int EcrNo() const { return 652 + 7 * L; }  // register number - 1
    constexpr int KeeperFirmname() const { return 669 + 7 * L; }
    constexpr int KeeperServicename(int i) const { return 689 + 7 * L + 20 * i; }  // i = 0, 1
    constexpr int KeeperTelphone(int i) const { return 729 + 7 * L + 20 * i; }     // i = 0, 1
    constexpr int End() const { return 769 + 7 * L; }  // register data to the end
};

// The VAT value that marks the tax-free rate.
constexpr int TaxFreeMark = 10000;

// The option keys whose bit the register keeps in the opposite sense of the
// key (Flag00, 03, 04, 05, 07, 13, 17, 25, 27, 31).
bool OptionBitInverted(int byte, int bit);

class TParamImage {
  public:
    // A cleared image for header line width L.
    explicit TParamImage(int headerWidth);
    // An image of these bytes (padded with zeros or cut to 3072).
    TParamImage(int headerWidth, const QByteArray &bytes);

    const TParamLayout Layout;
    const QByteArray &Bytes() const { return Data; }

    QByteArray Block(int n) const { return Data.mid(n * ParamBlockSize, ParamBlockSize); }
    // Copies up to 256 bytes of `data` into block n.
    void SetBlock(int n, const QByteArray &data);

    // Numbers at `at`, little-endian; outside the image they read 0 and write
    // nothing.
    uint8_t U8(int at) const { return TByteView::Of(Data).U8(at); }
    void SetU8(int at, int value) { TByteView(Data).SetU8(at, uint32_t(value)); }
    uint16_t U16(int at) const { return TByteView::Of(Data).U16le(at); }
    void SetU16(int at, int value) { TByteView(Data).SetU16le(at, uint32_t(value)); }

    // The bytes of a field of `width` up to its first zero byte, as text.
    QString Text(int at, int width) const;
    // A text field: at most `width` characters, followed by one zero byte when
    // shorter; the bytes after that zero keep their values.
    void SetText(int at, int width, const QString &text);
    // A text field whose bytes after the text are all zero.
    void SetTextZeroFilled(int at, int width, const QString &text);

    // Header line k (1..5), plain: the text's bytes and one closing zero when
    // shorter than L; the rest of the line keeps its bytes.
    void SetPlainHeaderLine(int k, const QString &text);
    // Header line k, bold: 0x01 and the character for each of at most L/2
    // characters, the rest of the line zero.
    void SetBoldHeaderLine(int k, const QString &text);
    // The text of header line k and whether it is bold (first byte 0x01).
    QString HeaderLineText(int k, bool *bold) const;

    bool Option(int byte, int bit) const;  // the key's value, polarity applied
    void SetOption(int byte, int bit, bool value);

  private:
    QByteArray Data;
};

// SYSTEM.CFG keeps, beside the keys, the image the last upload stored there,
// as it came from the register (section ParamImage: HeaderWidth and Block0 ..
// Block11, 256 bytes each in hex). The keys cannot say everything the
// register holds (several tax-free rates, the bytes after a text's closing
// zero, bytes a text cannot carry), so a download sends, for every field the
// keys still give as that upload left them, the field's bytes as they were
// uploaded; a field the operator changed goes as the keys say. Older files
// without the section work as before.
namespace paramimagekeys {
inline const QString Section = "ParamImage";
inline const QString HeaderWidth = "HeaderWidth";
QString Block(int n);  // "Block" n, n = 0..11
}  // namespace paramimagekeys

class TIniFile;

// Overwrites, in an image read from the register, the fields of the groups
// whose items `items` holds with the values of the settings file: parameter
// (3), VAT (4), Message (5), Service Info (11); the scale type in every run.
// A field whose keys are as the upload that stored them wrote them takes that
// upload's bytes. A missing settings file gives the defaults.
void BuildParameterImage(TParamImage &image, const TDownloadItems &items,
                         const QString &settingsPath);
void BuildParameterImage(TParamImage &image, const TDownloadItems &items, const TIniFile &ini);

// Writes every known field of the image, and the image itself, into the
// settings file, in one save. False when the file could not be written (then
// `error` says why and the file is as it was).
bool StoreParameterImage(const TParamImage &image, const QString &settingsPath,
                         QString *error = nullptr);
// The same writes into a store whose batch the caller holds open.
void StoreParameterImage(const TParamImage &image, TIniFile &ini);

// The image the last upload stored in the settings, when there is one of
// header width `headerWidth`.
bool UploadedParameterImage(const TIniFile &ini, int headerWidth, QByteArray &bytes);

// What differs between two parameter images of header width `headerWidth`,
// field by field as an operator knows them ("VAT B 8.00 -> 5.00", "header
// line 2 "A" -> "B""); a clerk's password is named, never shown. Bytes of no
// named field are given as the first differing one ("byte 1800 0x00 ->
// 0x01"). Empty when both are equal.
QStringList ParamImageDifferences(const QByteArray &held, const QByteArray &sent, int headerWidth);
