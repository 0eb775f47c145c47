#pragma once
// What the register holds, as its own bytes: PLU records as the upload gives
// them (40 + W bytes, by PLU number), department records, the recycling area,
// the parameter image and the fast-key blocks, with the register they came
// from (model, type code, price decimals, the port it answered on) and when.
// A record the image does not hold is unknown; the image never converts a
// byte into a cell and back.
//
// On disk an image is one binary file per item and a short text manifest that
// names the register, the records each file holds, and every file with its
// size and SHA-256; its last line is the SHA-256 of the lines above it. A
// loaded image is one whose manifest and files are exactly as they were
// written.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "session/sessionresult.h"

struct TMessageTexts;

struct TRegisterImage {
    int ModelNo = -1;
    int TypeCode = -1;  // as the status block said
    int PriceDecimals = 2;
    int NameWidth = 24;  // W of the PLU and department records
    QString Address;     // the port the register answered on
    QDateTime Taken;

    QMap<int, QByteArray> PLU;          // PLU number -> 40 + W bytes
    QMap<int, QByteArray> Departments;  // department number -> 32 or 64 bytes
    QByteArray Recycling;               // 1792 bytes; empty when not held
    QByteArray Parameters;              // 3072 bytes; empty when not held
    QByteArray FastKeys;                // one or two blocks; empty when not held

    int PLURecordSize() const { return 40 + NameWidth; }
    int DeptRecordSize() const;
    int FastKeyBlocks() const;  // of the model's layout
    // The register number the parameter image holds (its byte + 1); 0 when
    // the image holds no parameters.
    int EcrNo() const;
    bool HoldsNothing() const {
        return PLU.isEmpty() && Departments.isEmpty() && Recycling.isEmpty() &&
               Parameters.isEmpty() && FastKeys.isEmpty();
    }
    // PLU records whose first byte is 0xFF: no item under that number.
    int EmptyPLUs() const;
    // The parameter image carries the service information too.
    bool HoldsServiceInfo() const { return !Parameters.isEmpty(); }
    // The smallest range that covers the PLU records held; empty when none.
    TPLURange PLURange() const;
};

// The records a raw read takes into an image.
struct TImageParts {
    TPLURange PLU;           // empty: no PLU records
    QList<int> Departments;  // department numbers
    bool Recycling = false;
    bool Parameters = false;
    bool FastKeys = false;
    bool Empty() const {
        return PLU.Count() == 0 && Departments.isEmpty() && !Recycling && !Parameters && !FastKeys;
    }
};

namespace imagefiles {
inline const QString Manifest = "image.txt";
inline const QString PLU = "plu.bin";
inline const QString Departments = "departments.bin";
inline const QString Recycling = "recycling.bin";
inline const QString Parameters = "parameters.bin";
inline const QString FastKeys = "fastkeys.bin";
}  // namespace imagefiles

// Writes the image's files into the existing folder `dir`, then the
// manifest, which also lists `alsoListed` (files of `dir` written before it,
// checked on loading like the image's own). `created` collects every file
// this call created. False with the reason in `error`.
bool SaveRegisterImage(const TRegisterImage &image, const QString &dir,
                       const QStringList &alsoListed, QStringList &created, QString &error,
                       const TMessageTexts &texts);

// Loads the image of `dir`; false with the reason when the manifest is
// missing or was changed, or a file it lists is missing or differs in size or
// SHA-256, or the records do not fit the register it names.
bool LoadRegisterImage(const QString &dir, TRegisterImage &image, QString &error,
                       const TMessageTexts &texts);
