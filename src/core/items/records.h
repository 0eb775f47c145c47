#pragma once
// The register's PLU, department and sales report records and the blocks that
// carry them, and the conversions between them and the cells of the tables.
//
// Two layouts: narrow (names of 24 bytes) and wide (names of 40), as the
// model table says. W below is the name width.
//
// PLU record, 40 + W bytes:
//   0  7  barcode, 13 packed decimal digits (first nibble 0)
//   7  W  name, Windows-1250, zero-filled
//   7+W  4  price x 10^d, signed little-endian
//   11+W 1  department - 1
//   12+W 4  stock x 1000, signed little-endian
//   16+W 1  recycling package, 0 = none
//   22+W 2  PLU number, little-endian
//   32+W 1  alcohol flag
//   everything else 0. A record whose first byte is 0xFF is empty.
// Department record, 32 bytes narrow / 64 wide:
//   0  W  name;  W  1  tax - 1;  W+1  4  price x 10^d, signed BIG-endian.
// Sales report record, 17 bytes, packed back to back across blocks:
//   0  7  barcode;  7  4  quantity x 1000, signed big-endian;
//   11 6  total x 10^d, unsigned 48-bit big-endian.

#include <QString>
#include <cstdint>

#include "model/model.h"
#include "text/byteview.h"

class TItemTable;

struct TRecordLayout {
    TRecordLayout(int modelNo, int nameWidth) : Wide(ModelRow(modelNo).WideRecords), W(nameWidth) {}
    bool Wide;
    int W;

    // PLU record fields.
    static constexpr int Barcode = 0;
    static constexpr int BarcodeDigits = 13;
    static constexpr int Name = 7;
    int Price() const { return 7 + W; }
    int Dept() const { return 11 + W; }
    int Stock() const { return 12 + W; }
    int Recycle() const { return 16 + W; }
    int Number() const { return 22 + W; }
    int Alcohol() const { return 32 + W; }
    int PLURecordSize() const { return 40 + W; }
    // A download record is the record index (4 bytes, little-endian) and the record.
    int PLUDownloadSize() const { return 4 + PLURecordSize(); }
    // PLU records per upload block.
    int PLUPerBlock() const { return Wide ? 3 : 4; }

    // Department record fields.
    int DeptTax() const { return W; }
    int DeptPrice() const { return W + 1; }
    int DeptRecordSize() const { return Wide ? 64 : 32; }
    int DeptDownloadSize() const { return 4 + DeptRecordSize(); }
    int DeptPerBlock() const { return Wide ? 4 : 8; }
    int DeptBlocks() const { return Wide ? 2 : 1; }
};

namespace salesrecord {
constexpr int Barcode = 0;
constexpr int Quantity = 7;
constexpr int Total = 11;
constexpr int Size = 17;
}  // namespace salesrecord

// Block commands of the item tables.
namespace itemcmd {
constexpr int RecycleRead = 3;
constexpr int RecycleWrite = 4;
constexpr int ReportRead = 7;
constexpr int SalesRead = 8;
constexpr int DeptRead = 10;
constexpr int PLURead = 11;
constexpr int DeptWrite = 12;
constexpr int PLUWrite = 13;
}  // namespace itemcmd

// Cell texts as the register's numbers.
int64_t CellInteger(const QString &text);  // not an integer: 0
// A number cell times 10^decimals, exactly, halves away from zero (see
// ParseDecimal); not a number: 0. The checks before a download make sure no
// such cell is sent.
int64_t CellScaled(const QString &text, int decimals);
// A number with `decimals` places and the locale's decimal separator.
QString FormatNumber(double value, int decimals);

// Fills a zeroed PLU record (a view of PLURecordSize() bytes) from row `row`
// of the PLU table.
void BuildPLURecord(const TItemTable &plu, int row, const TRecordLayout &layout, int decimals,
                    TByteView record);
// Fills a zeroed department record from row `row`.
void BuildDeptRecord(const TItemTable &dept, int row, const TRecordLayout &layout, int decimals,
                     TByteView record);

// Whether bytes read from the register can be what it holds. A bit that the
// line changed without the frame's byte sum noticing shows as a packed digit
// above 9, a department, tax or recycling number out of range, an alcohol
// flag other than 0 and 1, or a name byte that is no printable Windows-1250
// character (a control character, DEL, an undefined byte). Empty
// records, unnamed departments, the bytes after a name's zero, the reserved
// bytes, the PLU number field and numbers of any size pass: the register may
// hold anything there, and a read that fails on what the register really
// holds would fail every time (the verification of a download names such a
// field instead).
bool PlausiblePLURecord(const TByteView record, const TRecordLayout &layout);
bool PlausibleDeptRecord(const TByteView record, const TRecordLayout &layout);
// An upload block of PLU records or of department records.
bool PlausiblePLUBlock(const TByteView block, const TRecordLayout &layout);
bool PlausibleDeptBlock(const TByteView block, const TRecordLayout &layout);
// Block `blockNo` of the sales report area holding `count` records: the
// barcodes of the records in it are packed decimal.
bool PlausibleSalesBlock(const TByteView block, int blockNo, int64_t count);

// Writes columns 1..6 and 9 of a PLU row from a record; an empty record
// (first byte 0xFF) gives the column defaults in columns 1..10.
void StorePLURecord(TItemTable &plu, int row, const TRecordLayout &layout, int decimals,
                    const TByteView record);
// Writes a department row from a record; a record without a name gets
// `defaultName` followed by a blank and the department number.
void StoreDeptRecord(TItemTable &dept, int row, const TRecordLayout &layout, int decimals,
                     const TByteView record, const QString &defaultName);
