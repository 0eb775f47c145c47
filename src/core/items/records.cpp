/*
 * Converts between rows of the PLU and department tables and the register's binary records, and
 * checks bytes read from the register before they are stored. The Build functions turn cells into
 * integers through CellInteger and CellScaled and write them at the offsets TRecordLayout gives
 * for the name width. The Store functions read those fields back and write cells with SetCell,
 * prices and stock through FormatNumber with the locale's separator. The block checks cut a block
 * into record views and check each one. A sales block is checked by the offset of each byte within
 * the whole report area.
 */
#include "records.h"

#include <algorithm>
#include <cmath>

#include "items/itemnumbers.h"
#include "items/itemtable.h"
#include "items/recytable.h"
#include "text/cp1250.h"
#include "text/helpers.h"

// Blanks around the number are ignored; a text toLongLong cannot read as a whole integer, such as
// "1.5" or an empty cell, gives 0.
int64_t CellInteger(const QString &text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

int64_t CellScaled(const QString &text, int decimals) {
    int64_t v = 0;
    return ParseDecimal(text, decimals, v) ? v : 0;
}

// QString::number in 'f' format always writes '.', so the separator is swapped afterwards: with a
// ',' locale, 4.5 with 2 decimals gives "4,50".
QString FormatNumber(double value, int decimals) {
    QString s = QString::number(value, 'f', decimals);
    const QChar sep = DecimalSeparator();
    if (sep != u'.') s.replace(u'.', sep);
    return s;
}

// Only the listed fields are written, so the reserved bytes stay as the caller zeroed them. The
// price is scaled by the register's decimals (with decimals 1, "4.99" becomes 50), while stock is
// always scaled by 1000.
void BuildPLURecord(const TItemTable &plu, int row, const TRecordLayout &l, int decimals,
                    TByteView r) {
    r.SetBcd(TRecordLayout::Barcode, TRecordLayout::BarcodeDigits,
             CellInteger(plu.Cell(row, pcBarcode)));
    r.SetText(TRecordLayout::Name, l.W, plu.Cell(row, pcName));
    r.SetU32le(l.Price(), uint32_t(CellScaled(plu.Cell(row, pcPrice), decimals)));
    // The grid holds departments from 1 and the record from 0, hence the -1; StorePLURecord adds
    // it back.
    r.SetU8(l.Dept(), uint32_t(CellInteger(plu.Cell(row, pcDept)) - 1));
    r.SetU32le(l.Stock(), uint32_t(CellScaled(plu.Cell(row, pcStock), 3)));
    r.SetU8(l.Recycle(), uint32_t(CellInteger(plu.Cell(row, pcRecycle))));
    // The PLU number field is the row number itself, not a cell.
    r.SetU16le(l.Number(), uint32_t(row));
    r.SetU8(l.Alcohol(), uint32_t(CellInteger(plu.Cell(row, pcAlcohol))));
}

void BuildDeptRecord(const TItemTable &dept, int row, const TRecordLayout &l, int decimals,
                     TByteView r) {
    r.SetText(0, l.W, dept.Cell(row, dcName));
    r.SetU8(l.DeptTax(), uint32_t(CellInteger(dept.Cell(row, dcTax)) - 1));
    // Unlike the PLU price, the department price is written big-endian.
    r.SetU32be(l.DeptPrice(), uint32_t(CellScaled(dept.Cell(row, dcPrice), decimals)));
}

// An empty record resets every column from pcBarcode to pcUpdate; otherwise the columns this
// function does not write keep their cells.
void StorePLURecord(TItemTable &plu, int row, const TRecordLayout &l, int decimals,
                    const TByteView r) {
    if (r.U8(0) == 0xFF) {
        for (int col = pcBarcode; col <= pcUpdate; ++col) plu.SetCell(row, col, plu.Default(col));
        return;
    }
    // The integer is divided by 10^decimals and is then always shown with two places: 499 with
    // decimals 2 gives 4.99, and 50 with decimals 1 gives 5.00.
    const double priceFactor = double(IntPower(10, decimals));
    plu.SetCell(row, pcBarcode,
                QString::number(r.Bcd(TRecordLayout::Barcode, TRecordLayout::BarcodeDigits)));
    plu.SetCell(row, pcName, r.Text(TRecordLayout::Name, l.W));
    plu.SetCell(row, pcPrice, FormatNumber(r.I32le(l.Price()) / priceFactor, 2));
    plu.SetCell(row, pcDept, QString::number(r.U8(l.Dept()) + 1));
    // Stock is always in thousandths: -1500 reads as -1.500.
    plu.SetCell(row, pcStock, FormatNumber(r.I32le(l.Stock()) / 1000.0, 3));
    plu.SetCell(row, pcRecycle, QString::number(r.U8(l.Recycle())));
    plu.SetCell(row, pcAlcohol, QString::number(r.U8(l.Alcohol())));
}

void StoreDeptRecord(TItemTable &dept, int row, const TRecordLayout &l, int decimals,
                     const TByteView r, const QString &defaultName) {
    // With a first byte of 0xFF or 0 the row gets the default name and its number ("Dept" and row
    // 3 give "Dept 3"); tax and price are still read.
    const bool unnamed = r.U8(0) == 0xFF || r.U8(0) == 0;
    dept.SetCell(row, dcName, unnamed ? Fill(QString("%1 %2"), defaultName, row) : r.Text(0, l.W));
    dept.SetCell(row, dcTax, QString::number(r.U8(l.DeptTax()) + 1));
    dept.SetCell(row, dcPrice,
                 FormatNumber(r.I32be(l.DeptPrice()) / double(IntPower(10, decimals)), 2));
}

namespace {

// Packed decimal digits, two a byte: every nibble 0..9.
bool PackedDigits(const TByteView v, qsizetype at, qsizetype bytes) {
    // Each byte carries two digits, high nibble first; 0x9A fails on its low nibble.
    for (qsizetype i = at; i < at + bytes; ++i)
        if ((v.U8(i) >> 4) > 9 || (v.U8(i) & 0x0F) > 9) return false;
    return true;
}

// A name field: printable Windows-1250 characters up to the first zero byte
// (or the field's end). Not only the characters the grid lets the operator
// type: an item file or an import may have sent others, and the register keeps
// them. A control character, DEL or a byte the code page leaves undefined is
// no letter of a name.
bool NameBytes(const TByteView v, qsizetype at, qsizetype width) {
    for (qsizetype i = at; i < at + width; ++i) {
        const uint8_t b = v.U8(i);
        // The name ends at its first zero byte; the bytes after it are not checked.
        if (b == 0) return true;
        if (!cp1250::ToUnicode(b).isPrint()) return false;
    }
    return true;
}

}  // namespace

bool PlausiblePLURecord(const TByteView r, const TRecordLayout &l) {
    if (r.size() < l.PLURecordSize()) return false;
    // An empty record passes without the rest of its bytes being looked at.
    if (r.U8(0) == 0xFF) return true;  // empty
    const uint8_t dept = r.U8(l.Dept());
    // Recycling numbers from 0 (none) up to TRecyTable::Count pass.
    return PackedDigits(r, TRecordLayout::Barcode, BcdByteCount(TRecordLayout::BarcodeDigits)) &&
           NameBytes(r, TRecordLayout::Name, l.W) &&
           // Departments 1..8; a PLU sent without one carries 0xFF.
           (dept < 8 || dept == 0xFF) && r.U8(l.Recycle()) <= TRecyTable::Count &&
           r.U8(l.Alcohol()) <= 1;
}

bool PlausibleDeptRecord(const TByteView r, const TRecordLayout &l) {
    if (r.size() < l.DeptRecordSize()) return false;
    if (r.U8(0) == 0xFF || r.U8(0) == 0) return true;  // no name: the register's default
    // Taxes 1..9; a department sent without one carries 0xFF.
    const uint8_t tax = r.U8(l.DeptTax());
    return NameBytes(r, 0, l.W) && (tax < 9 || tax == 0xFF);
}

bool PlausiblePLUBlock(const TByteView block, const TRecordLayout &l) {
    // Records lie back to back, PLUPerBlock of them (3 wide, 4 narrow); one implausible record
    // rejects the whole block.
    const int k = l.PLUPerBlock();
    for (int j = 0; j < k; ++j)
        if (!PlausiblePLURecord(block.Sub(j * l.PLURecordSize(), l.PLURecordSize()), l))
            return false;
    return true;
}

bool PlausibleDeptBlock(const TByteView block, const TRecordLayout &l) {
    for (int j = 0; j < l.DeptPerBlock(); ++j)
        if (!PlausibleDeptRecord(block.Sub(j * l.DeptRecordSize(), l.DeptRecordSize()), l))
            return false;
    return true;
}

// Records run across block boundaries, so each byte is placed by its offset in the whole area.
// Block 2 of a 64-byte block size starts at byte 128, and 128 % 17 = 9, a quantity byte, so it is
// not checked. The end is capped at count * 17, so padding after the last record is never checked.
bool PlausibleSalesBlock(const TByteView block, int blockNo, int64_t count) {
    const int64_t start = int64_t(blockNo) * block.size();
    const int64_t end = std::min<int64_t>(start + block.size(), count * salesrecord::Size);
    for (int64_t at = start; at < end; ++at) {
        // Bytes 0..6 of a record are its barcode.
        if (at % salesrecord::Size >= BcdByteCount(TRecordLayout::BarcodeDigits)) continue;
        if (!PackedDigits(block, qsizetype(at - start), 1)) return false;
    }
    return true;
}
