#pragma once
// The register's own settings in SYSTEM.CFG: section Default (parameters,
// option flags, clerks, barcode types, service information, drivers), section
// HeaderDefault (the five receipt header lines) and section TaxDefault (VAT
// rates and the discount table), with the defaults that stand for an absent key.
//
// Rates are kept as text "dd" + separator + "dd", where the separator is the
// locale's decimal separator both when a rate is written and when it is read;
// a rate text that is no number in the locale's form reads as 0.

#include <QString>
#include <QStringList>

namespace ecrkeys {

// Sections.
inline const QString Default = "Default";
inline const QString HeaderDefault = "HeaderDefault";
inline const QString TaxDefault = "TaxDefault";

// Section Default.
inline const QString DecRate = "-% rate";
inline const QString IncRate = "+% rate";
inline const QString LcdDark = "Lcd Dark";     // 1..7
inline const QString ScaleType = "ScaleType";  // index into ScaleTypeNames()
inline const QString FisCodeNum = "FIS CODE&NUM";
inline const QString EcrNo = "ECR No.";        // 1..9
inline const QString EcrNoUpload = "ECR NO.";  // the same key, as the upload writes it
inline const QString BaudRate = "BaudRate";    // the register's own code, not the link's speed
inline const QString PrintSpeed = "Print Speed";
inline const QString KeeperFirmname = "Keeper Firmname";

QString Flag(int byte, int bit);   // "Flag" + byte digit + bit digit
QString ClerkName(int n);          // n = 1..4
QString ClerkPWD(int n);           // n = 1..4
QString BCode(int n);              // n = 1..10, barcode prefixes 20..29
QString Tail(int n);               // n = 1..2
QString KeeperServicename(int i);  // i = 0 (name), 1 (surname)
QString KeeperTelphone(int i);     // i = 0, 1
QString DriverName(int n);         // n = 1..20
QString DriverPWD(int n);          // n = 1..20

// Section HeaderDefault.
QString HeaderTxt(int k);   // k = 1..5
QString HeaderBold(int k);  // k = 1..5

// Section TaxDefault.
QString VAT(int n);                          // n = 1..9, VAT A..I
inline const QString TaxFree = "Tax-free";   // 0..8: which of VAT A..I is tax-free; 9: none
QString DisValue(int n);                     // n = 1..10
inline const QString DisIndex = "DisIndex";  // 0..9

}  // namespace ecrkeys

namespace ecrdefaults {
constexpr int LcdDark = 1;
constexpr int ScaleType = 0;
constexpr int EcrNo = 5;
constexpr int TaxFree = 8;  // VAT I
constexpr int DisIndex = 0;
constexpr int BCode = 0;
constexpr int BaudRate = 0;
}  // namespace ecrdefaults

// Counts of the numbered families.
constexpr int ClerkCount = 4;
constexpr int BarcodeTypeCount = 10;
constexpr int VatCount = 9;
constexpr int DiscountCount = 10;
constexpr int DriverCount = 20;
constexpr int HeaderLineCount = 5;
constexpr int OptionByteCount = 4;

// The value of Tax-free when no VAT rate is tax-free (one past VAT I).
constexpr int NoTaxFree = VatCount;

// "FTP/9600", "Angel", "Embeded Scale".
const QStringList &ScaleTypeNames();

// "00" + separator + "00" with the locale's separator.
QString DefaultRateText();

// A rate text in hundredths: digits, optionally a decimal separator ('.' or
// ',', whatever the locale) and more digits, optionally signed, blanks around
// ignored. Anything else, and the empty text, reads as 0. The value is rounded
// exactly to the nearest hundredth, halves away from zero.
int ReadRateHundredths(const QString &text);

// Hundredths as the upload writes a rate: two decimals with the locale's
// separator, padded on the left with "0" to at least five characters
// (550 -> "05.50", 10000 -> "100.00").
QString FormatRateText(int hundredths);

// What a masked rate edit ("dd" + separator + "dd") shows for a stored rate
// text: a text of that shape keeps its digits; another readable rate up to
// 99.99 is written in that shape; anything else shows the default.
QString RateEditText(const QString &stored);
// Whether a stored rate text has the edit's shape: two digits, one character
// that is no digit, two digits (blanks around ignored).
bool RateHasEditShape(const QString &stored);
