/*
 * Builds the five SD-card files from the register's tables. Each PLU, department and recycling
 * record is copied into its card slot, with its price rescaled from the status block's decimals to
 * hundredths. Fast keys and the parameter image go out as they are kept. The files are saved one
 * after another, and the first failure stops the rest.
 */
#include "simsdcard.h"

#include <QDir>
#include <cstdint>

#include "model/model.h"
#include "simparams.h"
#include "simregister.h"
#include "simtables.h"
#include "text/byteview.h"
#include "text/savefile.h"

namespace {

constexpr int kFastKeyWrite = 98;
constexpr int kSDPLU = 80, kSDDept = 64, kSDSlot = 16;

// A price kept with the register's d decimals, in hundredths (halves away
// from zero when d > 2).
int32_t Hundredths(int32_t value, int d) {
    // Worked example: with d = 0, 1234 becomes 123400; with d = 3, 12345 becomes (12345 + 5) / 10
    // = 1235 and -12345 becomes -1235; d = 2 leaves the value as it is.
    int64_t v = value;
    for (int i = d; i < 2; ++i) v *= 10;
    int64_t divisor = 1;
    for (int i = 2; i < d; ++i) divisor *= 10;
    if (divisor > 1) v = (v >= 0 ? v + divisor / 2 : v - divisor / 2) / divisor;
    return int32_t(v);
}

int PLUCountOf(const TSimRegister &r) {
    return ModelRow(r.Model()).PLUCount;
}

}  // namespace

bool WriteSimSDCard(const TSimRegister &r, const QString &dir, QString *error) {
    if (!QDir().mkpath(dir)) {
        if (error) *error = "cannot make the folder " + dir;
        return false;
    }
    const QDir folder(dir);
    const int d = uint8_t(r.Status()[simstatus::PriceDecimals]);
    const int w = SimNameWidth(r);

    const int plus = PLUCountOf(r);
    QByteArray plu(plus * kSDPLU, '\0');
    for (int p = 1; p <= plus; ++p) {
        TByteView out = TByteView(plu).Sub(qsizetype(p - 1) * kSDPLU, kSDPLU);
        QByteArray record = SimPLURecord(r, p);
        TByteView in(record);
        // Only a used record (first byte not 0xFF) has the little-endian price at 7 + w rescaled.
        // An empty one fills its whole 80-byte slot with 0xFF, also past the record's own length.
        if (in.U8(0) != 0xFF) in.SetU32le(7 + w, uint32_t(Hundredths(in.I32le(7 + w), d)));
        out.Set(0, record.left(kSDPLU));
        if (in.U8(0) == 0xFF) out.Fill(0xFF);
    }

    QByteArray dep(8 * kSDDept, '\0');
    for (int n = 1; n <= 8; ++n) {
        const QByteArray record = SimDeptRecord(r, n);
        const TByteView in = TByteView::Of(record);
        TByteView out = TByteView(dep).Sub((n - 1) * kSDDept, kSDDept);
        // The name's w bytes go at 0, the byte after the name goes to 40, and the big-endian price
        // that follows it is written little-endian at 41.
        out.Set(0, in.Bytes(0, w));
        out.SetU8(40, in.U8(w));
        out.SetU32le(41, uint32_t(Hundredths(in.I32be(w + 1), d)));
    }

    const QByteArray area = SimRecyclingArea(r);
    QByteArray recycle(100 * kSDSlot, '\0');
    for (int j = 0; j < 100; ++j) {
        const TByteView in = TByteView::Of(area).Sub(j * kSDSlot, kSDSlot);
        TByteView out = TByteView(recycle).Sub(j * kSDSlot, kSDSlot);
        out.Set(0, in.Bytes());
        // Each slot is copied whole, then its price at 7 is overwritten. The 100 slots take 1600
        // bytes of the area SimRecyclingArea returns.
        out.SetU32le(7, uint32_t(Hundredths(in.I32le(7), d)));
    }

    // These blocks are read straight from the store, not through the tables, so blocks never
    // written come out as zeros rather than 0xFF.
    const QByteArray fastKeys = r.Block(kFastKeyWrite, 0) + r.Block(kFastKeyWrite, 1);

    // Files already saved stay on disk when a later one fails.
    for (const auto &[name, bytes] :
         {std::pair{QString("PLU.hex"), plu}, std::pair{QString("DEP.hex"), dep},
          std::pair{QString("RECYCLE.hex"), recycle}, std::pair{QString("FASTKEY.hex"), fastKeys},
          std::pair{QString("SYSTEMSET.hex"), SimParamImage(r)}}) {
        QString why;
        if (!SaveFileAtomically(folder.filePath(name), bytes, &why)) {
            if (error) *error = folder.filePath(name) + ": " + why;
            return false;
        }
    }
    return true;
}
