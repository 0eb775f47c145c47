/*
 * Reads the register's SD card files into the PLU, department and recycling tables. Each import
 * loads a fixed byte count through Load, which pads a short file with zeros. When the file is
 * empty, the import returns at once and changes nothing. The PLU and department imports write
 * their rows inside a Batch of the table, while the recycling import marks its table given and
 * rewrites every entry. Prices here are always hundredths, turned into cells by Hundredths.
 */
#include "sdimport.h"

#include "items/itemnumbers.h"
#include "items/itemtable.h"
#include "items/records.h"
#include "items/recytable.h"
#include "model/model.h"
#include "text/byteview.h"
#include "text/readfile.h"

namespace {

// The first `size` bytes of the file, zeros beyond its end; false when it
// cannot be read. An empty file gives an empty array.
bool Load(const QString &path, int size, QByteArray &bytes, QString *error) {
    const TFileStart file = ReadFileStart(path, size);
    if (!file.Ok) {
        if (error) *error = file.Error;
        return false;
    }
    bytes = file.Bytes;
    // An empty file stays empty so that the callers can tell it apart; any other file that is
    // shorter than size is padded with zeros up to size.
    if (!bytes.isEmpty()) bytes.append(QByteArray(size - bytes.size(), '\0'));
    return true;
}

QString Hundredths(int32_t value) {
    // Hundredths shown with two places: 1250 gives 12.50, with the locale's separator.
    return FormatNumber(value / 100.0, sdlayout::PriceDecimals);
}

}  // namespace

bool ImportSDPLU(TItemTable &plu, const TModelState &model, const QString &path, QString *error) {
    using namespace sdlayout;
    const int count = model.PLUCount;
    QByteArray bytes;
    if (!Load(path, count * PLURecordSize, bytes, error)) return false;
    if (bytes.isEmpty()) return true;
    const TRecordLayout layout(model.ModelNo, model.NameWidth);
    const TByteView all(bytes);
    TItemTable::Batch batch(plu);
    for (int p = 1; p <= count; ++p) {
        const TByteView record = all.Sub(qsizetype(p - 1) * PLURecordSize, PLURecordSize);
        if (record.U8(0) == 0xFF) continue;
        // SD records keep prices in hundredths, so PriceDecimals is passed instead of the
        // register's decimals.
        StorePLURecord(plu, p, layout, PriceDecimals, record);
    }
    return true;
}

bool ImportSDDepartments(TItemTable &dept, const QString &path, QString *error) {
    using namespace sdlayout;
    QByteArray bytes;
    if (!Load(path, DeptCount * DeptRecordSize, bytes, error)) return false;
    if (bytes.isEmpty()) return true;
    const TByteView all(bytes);
    TItemTable::Batch batch(dept);
    for (int n = 1; n <= DeptCount; ++n) {
        const TByteView r = all.Sub((n - 1) * DeptRecordSize, DeptRecordSize);
        // With no name the row keeps its cells, unlike StoreDeptRecord, which gives it a default
        // name.
        if (r.U8(DeptName) == 0xFF || r.U8(DeptName) == 0) continue;
        dept.SetCell(n, dcName, r.Text(DeptName, DeptNameWidth));
        dept.SetCell(n, dcTax, QString::number(r.U8(DeptTax) + 1));
        dept.SetCell(n, dcPrice, Hundredths(r.I32le(DeptPrice)));
    }
    return true;
}

bool ImportSDRecycling(TRecyTable &recy, const QString &path, QString *error) {
    using namespace sdlayout;
    QByteArray bytes;
    if (!Load(path, TRecyTable::Count * RecySlotSize, bytes, error)) return false;
    if (bytes.isEmpty()) return true;
    // Set before the loop: a file that loads at all replaces all 100 entries, and slots in the
    // zero padding read as price 0.00.
    recy.Given = true;
    const TByteView all(bytes);
    for (int j = 1; j <= TRecyTable::Count; ++j) {
        const TByteView slot = all.Sub((j - 1) * RecySlotSize, RecySlotSize);
        const uint32_t price = slot.U32le(RecyPrice);
        TRecy &entry = recy.Entry(j);
        entry.No = QString::number(j);
        // Any value other than FF FF FF FF is taken as signed, so 0xFFFFFF9C reads as -1.00.
        entry.Price = Hundredths(price == 0xFFFFFFFFu ? 0 : int32_t(price));
    }
    return true;
}
