/*
 * Checks a parameter image read from the register's card, field by field, before it may be stored.
 * TChecker gathers one message per faulty field, and SystemSetProblems walks the image's texts,
 * rates and coded numbers in the order of its layout. Each text is cut at its first zero byte and
 * then checked byte by byte. Numbers are read from the image at the layout's offsets.
 */
#include "sdsystemset.h"

#include "settings/ecrsettings.h"
#include "settings/paramimage.h"
#include "text/cp1250.h"
#include "text/helpers.h"
#include "text/sharedtexts.h"

namespace {

constexpr char kBoldMark = 0x01;
constexpr int kMaxRate = 9999;  // 99.99 %
constexpr int kMaxBaudCode = 4;
constexpr int kMaxBarcodeType = 36;
constexpr int kMaxLcdDark = 7;
constexpr int kMaxScaleType = 2;
constexpr int kMaxEcrNo = 9;

// A letter the register prints: the name characters and the five signs that
// names leave out for the files' sake.
bool Printable(unsigned char b) {
    // These five signs are accepted before decoding because IsNameChar leaves them out. Any other
    // byte is decoded alone, and it must give exactly one character that IsNameChar accepts.
    if (b == '"' || b == '\'' || b == ';' || b == '|' || b == '~') return true;
    const QString c = cp1250::Decode(QByteArray(1, char(b)));
    return c.size() == 1 && IsNameChar(c[0]);
}

// The bytes of a field up to its first zero byte.
QByteArray FieldBytes(const TParamImage &image, int at, int width) {
    QByteArray field = image.Bytes().mid(at, width);
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0) field.truncate(zero);
    return field;
}

// Holds references to the file name and the message texts, so both must outlive the checker.
// Messages collect in the order of the calls.
struct TChecker {
    const QString &File;
    const TMessageTexts &T;
    QStringList Problems;

    void Range(const QString &key, int value, int low, int high, const QString &shown = {}) {
        if (value >= low && value <= high) return;
        Problems << T.sSDOutOfRange.arg(File, key, shown.isEmpty() ? QString::number(value) : shown,
                                        QString::number(low), QString::number(high));
    }
    void Rate(const QString &key, int hundredths, bool taxFreeAllowed = false) {
        // A rate is in hundredths, so 10000 (100.00 %) fails. The tax-free mark passes only where
        // the caller allows it, which is the VAT rates alone.
        if (hundredths <= kMaxRate || (taxFreeAllowed && hundredths == TaxFreeMark)) return;
        Problems << T.sSDOutOfRange.arg(File, key, FormatRateText(hundredths), FormatRateText(0),
                                        FormatRateText(kMaxRate));
    }
    // Only the first unprintable byte of a field is reported, as two uppercase hex digits (byte
    // 0x07 shows as "07"), so a field gives at most one line.
    void Text(const QString &key, const QByteArray &bytes) {
        for (char c : bytes)
            if (!Printable(uchar(c))) {
                Problems << T.sSDNotPrintable.arg(
                    File, key, QString("%1").arg(uchar(c), 2, 16, QChar('0')).toUpper());
                return;
            }
    }
};

}  // namespace

QStringList SystemSetProblems(const TParamImage &image, const QString &fileName,
                              const TMessageTexts &texts) {
    using namespace ecrkeys;
    const TParamLayout &at = image.Layout;
    TChecker check{fileName, texts, {}};

    // The fiscal code and number are joined and checked under one key, so a bad byte in either
    // gives a single line.
    check.Text(FisCodeNum, FieldBytes(image, at.FiscalCode, at.FiscalCodeWidth) +
                               FieldBytes(image, at.FiscalNumber, at.FiscalNumberWidth));
    check.Rate(DecRate, image.U16(at.DecRate));
    check.Rate(IncRate, image.U16(at.IncRate));
    for (int k = 1; k <= HeaderLineCount; ++k) {
        QByteArray line = image.Bytes().mid(at.HeaderLine(k), at.L);
        // Only a line that starts with the bold mark loses its marks, and then every 0x01 in it
        // goes before the cut at the zero byte.
        if (line.startsWith(kBoldMark)) line.replace(QByteArray(1, kBoldMark), QByteArray());
        const qsizetype zero = line.indexOf('\0');
        if (zero >= 0) line.truncate(zero);
        check.Text(HeaderTxt(k), line);
    }
    for (int n = 1; n <= 2; ++n) check.Text(Tail(n), FieldBytes(image, at.TrailerLine(n), at.L));
    for (int n = 1; n <= BarcodeTypeCount; ++n)
        check.Range(BCode(n), image.U8(at.BarcodeTypes() + n - 1) - 1, -1, kMaxBarcodeType);
    check.Range(ScaleType, image.U8(at.ScaleType()), 0, kMaxScaleType);
    // A clerk password is any 16-bit number: the settings keep every digit.
    for (int n = 1; n <= ClerkCount; ++n)
        check.Text(ClerkName(n), FieldBytes(image, at.ClerkName(n), at.ClerkNameWidth));
    for (int n = 1; n <= VatCount; ++n) check.Rate(VAT(n), image.U16(at.Vat(n)), true);
    check.Range(LcdDark, image.U8(at.LcdDark()), 1, kMaxLcdDark);
    check.Range(BaudRate, image.U8(at.BaudRate()), 0, kMaxBaudCode);
    // The byte holds the number less one, so byte 0 is shown as 1 and byte 8 as 9. An erased 0xFF
    // becomes 256 and is reported.
    check.Range(EcrNoUpload, image.U8(at.EcrNo()) + 1, 1, kMaxEcrNo);
    const int w = at.KeeperTextWidth;
    check.Text(KeeperFirmname, FieldBytes(image, at.KeeperFirmname(), w));
    for (int i = 0; i < 2; ++i)
        check.Text(KeeperServicename(i), FieldBytes(image, at.KeeperServicename(i), w));
    for (int i = 0; i < 2; ++i)
        check.Text(KeeperTelphone(i), FieldBytes(image, at.KeeperTelphone(i), w));
    // An empty list means every checked field holds a value the register can have.
    return check.Problems;
}
