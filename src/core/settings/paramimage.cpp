/*
 * Turns a fixed-size byte image of register parameters into settings keys and back, and lists how
 * two such images differ. TParamImage holds the bytes at offsets given by TParamLayout, which
 * depends on the header line width. It stores texts as zero-ended Windows-1250, keeps option bits
 * of which some are inverted, and writes bold header lines with a mark byte before each character.
 * StoreParameterImage writes readable keys plus the whole image as hex blocks, all in one batch.
 * BuildParameterImage fills the image from the keys for the requested download items, then puts
 * back uploaded bytes for every field whose keys were not edited since that upload.
 */
#include "paramimage.h"

#include <QList>
#include <QStringList>
#include <cmath>
#include <functional>
#include <optional>

#include "settings/ecrsettings.h"
#include "settings/inifile.h"
#include "text/cp1250.h"
#include "text/helpers.h"

namespace {

// One mask per option byte: a set bit means the stored bit is the opposite of the option's value.
// Option and SetOption both apply it, so reading and writing stay inverse to each other.
constexpr uint8_t kInvertedBits[OptionByteCount] = {
    0b10111001,  // Flag00, 03, 04, 05, 07
    0b10001000,  // Flag13, 17
    0b10100000,  // Flag25, 27
    0b00000010,  // Flag31
};

// In a bold header line every character is preceded by this byte. HeaderLineText calls a line bold
// when its first byte is this mark.
constexpr char kBoldMark = 0x01;

// A register text as a settings value: a line break inside it would split the
// settings line, so CR and LF become blanks.
QString SettingsText(QString text) {
    for (QChar &c : text)
        if (c == u'\r' || c == u'\n') c = u' ';
    return text;
}

}  // namespace

// The byte must be below OptionByteCount and the bit below 8, which are the ranges the loops in
// this file use.
bool OptionBitInverted(int byte, int bit) {
    return (kInvertedBits[byte] >> bit) & 1;
}

// Starts as ParamImageSize zero bytes.
TParamImage::TParamImage(int headerWidth) : Layout(headerWidth), Data(ParamImageSize, '\0') {}

TParamImage::TParamImage(int headerWidth, const QByteArray &bytes)
    : Layout(headerWidth), Data(bytes.left(ParamImageSize)) {
    // A longer input is cut and a shorter one is padded with zeros, so every layout offset stays
    // inside the image. For example, 10 given bytes are followed by ParamImageSize - 10 zeros.
    if (Data.size() < ParamImageSize) Data.append(ParamImageSize - Data.size(), '\0');
}

void TParamImage::SetBlock(int n, const QByteArray &data) {
    // At most ParamBlockSize bytes go into block n from offset n * ParamBlockSize. Shorter data
    // leaves the rest of the block as it was.
    const int count = int(std::min<qsizetype>(data.size(), ParamBlockSize));
    Data.replace(n * ParamBlockSize, count, data.left(count));
}

QString TParamImage::Text(int at, int width) const {
    QByteArray field = Data.mid(at, width);
    // The text ends at the first zero byte in the field, or at width bytes when there is none.
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0) field.truncate(zero);
    return cp1250::Decode(field);
}

void TParamImage::SetText(int at, int width, const QString &text) {
    const QByteArray bytes = cp1250::Encode(text).left(width);
    // Only the encoded bytes and one terminator are written; the field past the terminator keeps
    // its old bytes. With width 10 and "AB", offsets at..at+1 get AB, at+2 gets 0 and at+3..at+9
    // are unchanged. A full-width text has no terminator, and Text then stops at width.
    Data.replace(at, bytes.size(), bytes);
    if (bytes.size() < width) Data[at + bytes.size()] = '\0';
}

void TParamImage::SetTextZeroFilled(int at, int width, const QString &text) {
    const QByteArray bytes = cp1250::Encode(text).left(width);
    // Pads the whole field with zeros, so nothing of a longer older value remains.
    Data.replace(at, width, bytes + QByteArray(width - bytes.size(), '\0'));
}

void TParamImage::SetPlainHeaderLine(int k, const QString &text) {
    SetText(Layout.HeaderLine(k), Layout.L, text);
}

void TParamImage::SetBoldHeaderLine(int k, const QString &text) {
    // Each character takes two bytes, so only L/2 characters fit. With L = 32, "ABC" becomes six
    // bytes followed by 26 zeros.
    const QByteArray bytes = cp1250::Encode(text).left(Layout.L / 2);
    QByteArray line;
    for (char c : bytes) line += QByteArray(1, kBoldMark) + c;
    line.append(Layout.L - line.size(), '\0');
    Data.replace(Layout.HeaderLine(k), Layout.L, line);
}

QString TParamImage::HeaderLineText(int k, bool *bold) const {
    const int at = Layout.HeaderLine(k);
    *bold = Data[at] == kBoldMark;
    if (!*bold) return Text(at, Layout.L);
    QByteArray line = Data.mid(at, Layout.L);
    // Every mark byte is dropped; the text then ends at the first zero.
    line.replace(QByteArray(1, kBoldMark), QByteArray());
    const qsizetype zero = line.indexOf('\0');
    if (zero >= 0) line.truncate(zero);
    return cp1250::Decode(line);
}

bool TParamImage::Option(int byte, int bit) const {
    const bool set = (U8(TParamLayout::Options + byte) >> bit) & 1;
    // The stored bit XOR the inverted mask gives the option. With an inverted bit, a stored 0
    // reads as true.
    return set != OptionBitInverted(byte, bit);
}

void TParamImage::SetOption(int byte, int bit, bool value) {
    const int at = TParamLayout::Options + byte;
    // The same XOR gives the bit to store; the other bits of the byte are kept.
    const bool set = value != OptionBitInverted(byte, bit);
    SetU8(at, set ? U8(at) | (1 << bit) : U8(at) & ~(1 << bit));
}

namespace paramimagekeys {
QString Block(int n) {
    return QString("Block%1").arg(n);
}
}  // namespace paramimagekeys

namespace {

// A stretch of the image that one or a few keys fill as a whole, and the
// download item it goes with (none: every run writes it).
struct TFieldSpan {
    // When set, BuildParameterImage restores this span only if the item was requested. It is empty
    // for the scale type, which BuildFromKeys always writes.
    std::optional<TDownloadItem> Item;
    int At = 0;
    int Width = 0;
};

// Every field BuildFromKeys writes.
QList<TFieldSpan> FieldSpans(const TParamLayout &at) {
    const TDownloadItem P = TDownloadItem::Parameter;
    QList<TFieldSpan> spans = {{P, at.DecRate, 2}, {P, at.IncRate, 2}};
    for (int byte = 0; byte < OptionByteCount; ++byte) spans.append({P, at.Options + byte, 1});
    for (int k = 1; k <= HeaderLineCount; ++k)
        spans.append({TDownloadItem::Message, at.HeaderLine(k), at.L});
    for (int n = 0; n < BarcodeTypeCount; ++n) spans.append({P, at.BarcodeTypes() + n, 1});
    spans.append({std::nullopt, at.ScaleType(), 1});
    for (int n = 1; n <= ClerkCount; ++n) spans.append({P, at.ClerkPWD(n), 2});
    for (int n = 1; n <= ClerkCount; ++n) spans.append({P, at.ClerkName(n), at.ClerkNameWidth});
    for (int n = 1; n <= VatCount; ++n) spans.append({TDownloadItem::Vat, at.Vat(n), 2});
    spans.append({P, at.LcdDark(), 1});
    spans.append({P, at.BaudRate(), 1});
    spans.append({P, at.EcrNo(), 1});
    const int w = at.KeeperTextWidth;
    const TDownloadItem S = TDownloadItem::ServiceInfo;
    spans.append({S, at.KeeperFirmname(), w});
    for (int i = 0; i < 2; ++i) spans.append({S, at.KeeperServicename(i), w});
    for (int i = 0; i < 2; ++i) spans.append({S, at.KeeperTelphone(i), w});
    return spans;
}

// Each group of fields is written only when its download item is requested, except the scale type.
// Bytes of fields left unwritten keep what the image held.
void BuildFromKeys(TParamImage &image, const TDownloadItems &items, const TIniFile &ini) {
    using namespace ecrkeys;
    const TParamLayout &at = image.Layout;
    const bool parameter = items.contains(TDownloadItem::Parameter);
    auto rate = [&](const QString &section, const QString &key) {
        return ReadRateHundredths(ini.ReadString(section, key, QString()));
    };

    if (parameter) {
        image.SetU16(at.DecRate, rate(Default, DecRate));
        image.SetU16(at.IncRate, rate(Default, IncRate));
        for (int byte = 0; byte < OptionByteCount; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                image.SetOption(byte, bit, ini.ReadBool(Default, Flag(byte, bit), false));
    }

    if (items.contains(TDownloadItem::Message)) {
        // The header texts come from the raw "HeaderTxt" lines found anywhere in the file, not
        // from the keys of their section. With fewer than HeaderLineCount such lines, the
        // remaining header lines keep their bytes.
        const QStringList lines = ini.ScanHeaderLines();
        for (int k = 1; k <= lines.size(); ++k) {
            if (ini.ReadBool(HeaderDefault, HeaderBold(k), false))
                image.SetBoldHeaderLine(k, lines[k - 1]);
            else
                image.SetPlainHeaderLine(k, lines[k - 1]);
        }
    }

    if (parameter)
        for (int n = 1; n <= BarcodeTypeCount; ++n)
            image.SetU8(at.BarcodeTypes() + n - 1,
                        ini.ReadInteger(Default, BCode(n), ecrdefaults::BCode) + 1);

    image.SetU8(at.ScaleType(), ini.ReadInteger(Default, ScaleType, ecrdefaults::ScaleType));

    if (parameter) {
        for (int n = 1; n <= ClerkCount; ++n) {
            bool ok = false;
            // The password is read as decimal, so "007" gives 7. A missing or unparsable value
            // gives 0.
            const int pwd =
                ini.ReadString(Default, ClerkPWD(n), QString()).trimmed().toInt(&ok, 10);
            image.SetU16(at.ClerkPWD(n), ok ? pwd : 0);
        }
        for (int n = 1; n <= ClerkCount; ++n)
            image.SetTextZeroFilled(at.ClerkName(n), at.ClerkNameWidth,
                                    ini.ReadString(Default, ClerkName(n), QString()));
    }

    if (items.contains(TDownloadItem::Vat)) {
        // Any value but 0..8 (NoTaxFree among them) marks no rate.
        const int taxFree = ini.ReadInteger(TaxDefault, TaxFree, ecrdefaults::TaxFree);
        for (int n = 1; n <= VatCount; ++n)
            image.SetU16(at.Vat(n), n - 1 == taxFree ? TaxFreeMark : rate(TaxDefault, VAT(n)));
    }

    if (parameter) {
        image.SetU8(at.LcdDark(), ini.ReadInteger(Default, LcdDark, ecrdefaults::LcdDark));
        image.SetU8(at.BaudRate(), ini.ReadInteger(Default, BaudRate, ecrdefaults::BaudRate));
        // The byte is one less than the register number the key holds.
        image.SetU8(at.EcrNo(), ini.ReadInteger(Default, EcrNo, ecrdefaults::EcrNo) - 1);
    }

    if (items.contains(TDownloadItem::ServiceInfo)) {
        const int w = at.KeeperTextWidth;
        image.SetText(at.KeeperFirmname(), w, ini.ReadString(Default, KeeperFirmname, QString()));
        for (int i = 0; i < 2; ++i)
            image.SetText(at.KeeperServicename(i), w,
                          ini.ReadString(Default, KeeperServicename(i), QString()));
        for (int i = 0; i < 2; ++i)
            image.SetText(at.KeeperTelphone(i), w,
                          ini.ReadString(Default, KeeperTelphone(i), QString()));
    }
}

}  // namespace

void BuildParameterImage(TParamImage &image, const TDownloadItems &items,
                         const QString &settingsPath) {
    // The file is read once here; nothing is written to it.
    BuildParameterImage(image, items, TIniFile(settingsPath));
}

void BuildParameterImage(TParamImage &image, const TDownloadItems &items, const TIniFile &ini) {
    // The image's bytes before the keys touch it. The reference is built on these same bytes, so
    // fields the keys do not fill compare equal.
    const QByteArray read = image.Bytes();
    BuildFromKeys(image, items, ini);
    QByteArray uploaded;
    // Without a usable upload (another header width, or a missing or malformed block), the image
    // stays as the keys built it.
    if (!UploadedParameterImage(ini, image.Layout.L, uploaded)) return;

    // The keys as that upload wrote them, built on the same register bytes:
    // a field that comes out the same from both was not changed since.
    TIniFile asUploaded;
    {
        // A memory-only store that touches no file; the batch holds off its saves until the block
        // ends.
        TIniFile::Batch batch(asUploaded);
        StoreParameterImage(TParamImage(image.Layout.L, uploaded), asUploaded);
    }
    TParamImage reference(image.Layout.L, read);
    // The reference is what the keys would give had nobody edited them since the upload.
    BuildFromKeys(reference, items, asUploaded);
    for (const TFieldSpan &f : FieldSpans(image.Layout)) {
        if (f.Item && !items.contains(*f.Item)) continue;
        const QByteArray now = image.Bytes().mid(f.At, f.Width);
        // A field the current keys build differently from the reference was edited since the
        // upload, so the keys' bytes stay.
        if (now != reference.Bytes().mid(f.At, f.Width)) continue;
        // An unedited field gets the uploaded bytes back, including what the keys cannot carry,
        // such as bytes after a text's terminator or a CR that the key holds as a blank.
        for (int i = 0; i < f.Width; ++i) image.SetU8(f.At + i, uint8_t(uploaded[f.At + i]));
    }
}

bool UploadedParameterImage(const TIniFile &ini, int headerWidth, QByteArray &bytes) {
    using namespace paramimagekeys;
    // Header line offsets depend on the width, so blocks stored for another width are refused. A
    // missing key reads as 0.
    if (ini.ReadInteger(Section, HeaderWidth, 0) != headerWidth) return false;
    bytes.clear();
    for (int n = 0; n < ParamBlockCount; ++n) {
        const QString hex = ini.ReadString(Section, Block(n), QString());
        const QByteArray block = QByteArray::fromHex(hex.toLatin1());
        // fromHex skips what is no hex digit: a block must be exactly its digits.
        if (hex.size() != 2 * ParamBlockSize || block.size() != ParamBlockSize ||
            block.toHex() != hex.toLower().toLatin1())
            return false;
        // The blocks are joined in order; on failure the bytes may be left partly filled.
        bytes += block;
    }
    return true;
}

bool StoreParameterImage(const TParamImage &image, const QString &settingsPath, QString *error) {
    TIniFile ini(settingsPath);
    {
        // One batch makes all the keys one save at its end. LastError after the block tells
        // whether that save failed.
        TIniFile::Batch batch(ini);
        StoreParameterImage(image, ini);
    }
    // The error pointer may be null; an empty LastError means success.
    if (error) *error = ini.LastError();
    return ini.LastError().isEmpty();
}

void StoreParameterImage(const TParamImage &image, TIniFile &ini) {
    using namespace ecrkeys;
    const TParamLayout &at = image.Layout;
    // Texts end at their first zero and have CR and LF turned into blanks.
    auto text = [&](int offset, int width) { return SettingsText(image.Text(offset, width)); };
    {
        // Fiscal code and number go into one key. WriteText keeps blanks at the ends through a
        // read.
        ini.WriteText(
            Default, FisCodeNum,
            text(at.FiscalCode, at.FiscalCodeWidth) + text(at.FiscalNumber, at.FiscalNumberWidth));
        ini.WriteString(Default, DecRate, FormatRateText(image.U16(at.DecRate)));
        ini.WriteString(Default, IncRate, FormatRateText(image.U16(at.IncRate)));
        for (int byte = 0; byte < OptionByteCount; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                ini.WriteBool(Default, Flag(byte, bit), image.Option(byte, bit));

        for (int k = 1; k <= HeaderLineCount; ++k) {
            bool bold = false;
            const QString line = SettingsText(image.HeaderLineText(k, &bold));
            // WriteString, not WriteText: ScanHeaderLines reads these lines raw, blanks included,
            // and would keep any added quotes.
            ini.WriteString(HeaderDefault, HeaderTxt(k), line);
            ini.WriteBool(HeaderDefault, HeaderBold(k), bold);
        }
        // Trailer lines, print speed and the fiscal fields are written here, but BuildFromKeys
        // leaves their bytes as the image held them.
        for (int n = 1; n <= 2; ++n) ini.WriteText(Default, Tail(n), text(at.TrailerLine(n), at.L));

        for (int n = 1; n <= BarcodeTypeCount; ++n)
            ini.WriteInteger(Default, BCode(n), image.U8(at.BarcodeTypes() + n - 1) - 1);
        ini.WriteInteger(Default, PrintSpeed, image.U8(at.PrintSpeed()));
        ini.WriteInteger(Default, ScaleType, image.U8(at.ScaleType()));

        // Every digit; a shorter number is padded to the three the dialog takes.
        for (int n = 1; n <= ClerkCount; ++n)
            ini.WriteString(Default, ClerkPWD(n),
                            QString::number(image.U16(at.ClerkPWD(n))).rightJustified(3, u'0'));
        for (int n = 1; n <= ClerkCount; ++n)
            ini.WriteText(Default, ClerkName(n), text(at.ClerkName(n), at.ClerkNameWidth));

        // The last rate that holds the mark is the tax-free one; with none,
        // Tax-free says so, since an absent or older value would mark one.
        bool marked = false;
        for (int n = 1; n <= VatCount; ++n) {
            const int value = image.U16(at.Vat(n));
            if (value == TaxFreeMark) {
                marked = true;
                ini.WriteInteger(TaxDefault, TaxFree, n - 1);
                // The marked rate is written as "00.00", because the mark is no rate; TaxFree
                // carries it.
                ini.WriteString(TaxDefault, VAT(n), "00.00");
            } else {
                ini.WriteString(TaxDefault, VAT(n), FormatRateText(value));
            }
        }
        if (!marked) ini.WriteInteger(TaxDefault, TaxFree, NoTaxFree);

        ini.WriteInteger(Default, LcdDark, image.U8(at.LcdDark()));
        ini.WriteInteger(Default, BaudRate, image.U8(at.BaudRate()));
        // Plus one, so the key holds the register number counted from 1.
        ini.WriteInteger(Default, EcrNoUpload, image.U8(at.EcrNo()) + 1);

        const int w = at.KeeperTextWidth;
        ini.WriteText(Default, KeeperFirmname, text(at.KeeperFirmname(), w));
        for (int i = 0; i < 2; ++i)
            ini.WriteText(Default, KeeperServicename(i), text(at.KeeperServicename(i), w));
        for (int i = 0; i < 2; ++i)
            ini.WriteText(Default, KeeperTelphone(i), text(at.KeeperTelphone(i), w));

        // The width and the hex blocks let UploadedParameterImage rebuild exactly these bytes
        // later; toHex gives lower-case digits.
        ini.WriteInteger(paramimagekeys::Section, paramimagekeys::HeaderWidth, at.L);
        for (int n = 0; n < ParamBlockCount; ++n)
            ini.WriteString(paramimagekeys::Section, paramimagekeys::Block(n),
                            QString::fromLatin1(image.Block(n).toHex()));
    }
}

// Returns an empty list when the images are equal. Named fields are compared by their raw bytes
// and shown readably. Then only the first differing byte outside all named fields is reported.
QStringList ParamImageDifferences(const QByteArray &held, const QByteArray &sent, int headerWidth) {
    QStringList lines;
    if (held == sent) return lines;
    const TParamImage a(headerWidth, held), b(headerWidth, sent);
    const TParamLayout &at = a.Layout;
    // Filled by covers, so the final loop can skip every byte of a named field.
    QByteArray named(ParamImageSize, '\0');  // 1: the byte belongs to a named field
    const auto covers = [&](int from, int width) {
        // Offsets past ParamImageSize are not marked.
        for (int i = from; i < from + width && i < ParamImageSize; ++i) named[i] = 1;
    };
    const auto differs = [&](int from, int width) {
        return held.mid(from, width) != sent.mid(from, width);
    };
    const auto text = [&](const QString &name, int from, int width) {
        covers(from, width);
        if (differs(from, width))
            lines << Fill(QString("%1 \"%2\" -> \"%3\""), name, a.Text(from, width),
                          b.Text(from, width));
    };
    const auto number = [&](const QString &name, int from, int width,
                            const std::function<QString(int)> &shown) {
        covers(from, width);
        if (!differs(from, width)) return;
        const auto value = [&](const TParamImage &image) {
            return width == 1 ? int(image.U8(from)) : int(image.U16(from));
        };
        lines << Fill(QString("%1 %2 -> %3"), name, shown(value(a)), shown(value(b)));
    };
    const auto plain = [](int v) { return QString::number(v); };
    // Hundredths as a percentage: 1250 shows as "12.50".
    const auto rate = [](int v) { return QString::asprintf("%d.%02d", v / 100, v % 100); };
    const auto vat = [&](int v) { return v == TaxFreeMark ? QString("tax-free") : rate(v); };

    text("fiscal code", TParamLayout::FiscalCode, TParamLayout::FiscalCodeWidth);
    text("fiscal number", TParamLayout::FiscalNumber, TParamLayout::FiscalNumberWidth);
    number("discount -%", TParamLayout::DecRate, 2, rate);
    number("surcharge +%", TParamLayout::IncRate, 2, rate);
    for (int byte = 0; byte < OptionByteCount; ++byte)
        number(Fill(QString("option byte %1"), byte), TParamLayout::Options + byte, 1,
               [](int v) { return QString::asprintf("0x%02x", v); });
    for (int k = 1; k <= HeaderLineCount; ++k) {
        const int from = at.HeaderLine(k);
        covers(from, at.L);
        if (!differs(from, at.L)) continue;
        bool boldA = false, boldB = false;
        // Each side gets " bold" when its line starts with the mark.
        const QString ta = a.HeaderLineText(k, &boldA), tb = b.HeaderLineText(k, &boldB);
        lines << Fill(QString("header line %1 \"%2\"%3 -> \"%4\"%5"), k, ta,
                      boldA ? QString(" bold") : QString(), tb,
                      boldB ? QString(" bold") : QString());
    }
    for (int n = 1; n <= 2; ++n) text(Fill(QString("trailer line %1"), n), at.TrailerLine(n), at.L);
    for (int n = 0; n < BarcodeTypeCount; ++n)
        number(Fill(QString("barcode type %1"), n + 1), at.BarcodeTypes() + n, 1, plain);
    number("print speed", at.PrintSpeed(), 1, plain);
    number("scale type", at.ScaleType(), 1, plain);
    for (int n = 1; n <= ClerkCount; ++n) {
        covers(at.ClerkPWD(n), 2);
        // Only that a password changed is reported, never its values.
        if (differs(at.ClerkPWD(n), 2)) lines << Fill(QString("clerk %1 password changed"), n);
    }
    for (int n = 1; n <= ClerkCount; ++n)
        text(Fill(QString("clerk %1 name"), n), at.ClerkName(n), at.ClerkNameWidth);
    for (int n = 1; n <= VatCount; ++n)
        number(Fill(QString("VAT %1"), QChar(u'A' + n - 1)), at.Vat(n), 2, vat);
    number("display brightness", at.LcdDark(), 1, plain);
    number("line speed code", at.BaudRate(), 1, plain);
    // Shown plus one, as the register number the keys hold.
    number("register number", at.EcrNo(), 1, [](int v) { return QString::number(v + 1); });
    text("service firm", at.KeeperFirmname(), at.KeeperTextWidth);
    for (int i = 0; i < 2; ++i)
        text(Fill(QString("service name %1"), i + 1), at.KeeperServicename(i), at.KeeperTextWidth);
    for (int i = 0; i < 2; ++i)
        text(Fill(QString("service telephone %1"), i + 1), at.KeeperTelphone(i),
             at.KeeperTextWidth);
    // The register's own bytes: the first that differs outside every field.
    for (int i = 0; i < qMax(held.size(), sent.size()); ++i) {
        if (i < ParamImageSize && named[i]) continue;
        const auto hex = [i](const QByteArray &bytes) {
            return i < bytes.size() ? QString::asprintf("0x%02x", uint8_t(bytes[i])) : QString("-");
        };
        if (hex(held) == hex(sent)) continue;
        lines << Fill(QString("byte %1 %2 -> %3"), i, hex(held), hex(sent));
        // Only the first such byte is listed.
        break;
    }
    return lines;
}
