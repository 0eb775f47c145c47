#pragma once
// The register's parameters as it writes them to its SD card: the 3072-byte
// parameter image, which the import stores into SYSTEM.CFG as a parameter
// upload stores an image it read from the register, but only when every field
// the program reads holds a value the register can have: a card of erased
// memory (all 0xFF) or of another layout must not reach the settings and from
// there the next parameter download.

#include <QString>
#include <QStringList>

struct TMessageTexts;
class TParamImage;

// What makes the image unfit, one line per field, each starting with
// `fileName`; empty when every field is in range:
//   -% rate, +% rate          0.00 .. 99.99
//   VAT1 .. VAT9              0.00 .. 99.99, or the tax-free mark
//   Lcd Dark 1..7, ScaleType 0..2, ECR NO. 1..9, BaudRate 0..4 (the codes of
//   the speeds 9600 .. 115200), BCode1 .. BCode10 0..36 (a zero byte, no type
//   set, reads -1 as in an upload)
//   every text (fiscal code and number, header and trailer lines, clerk names,
//   service texts): only characters the register prints, bytes 32..126 and
//   the Polish letters, up to the field's first zero byte (0x01 marks the
//   letters of a bold header line).
// Print Speed carries a code of the register's own and is not checked; a
// clerk password may be any 16-bit number.
QStringList SystemSetProblems(const TParamImage &image, const QString &fileName,
                              const TMessageTexts &texts);
