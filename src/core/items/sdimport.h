#pragma once
// The item tables as a register writes them to its SD card: binary files of
// fixed-size records, prices always in hundredths (whatever the register's
// price decimals), numbers little-endian. Each reader takes a file's path,
// loads the file (an empty file changes nothing), reads bytes beyond its end
// as zeros, and writes cells without touching the document's modified mark.
//
// PLU file: one 80-byte record per PLU number from 1, in the PLU record layout
//   of the block transfers with W = the model's name width; a record whose
//   first byte is 0xFF leaves its row as it is.
// Department file: 8 records of 64 bytes:
//   0  40  name, Windows-1250 up to the first zero; first byte 0xFF or 0:
//          no department (the row stays as it is)
//   40  1  tax - 1
//   41  4  price x 100, signed little-endian
//   45 19  not read
// Recycling file: 100 slots of 16 bytes; price at 7, signed little-endian
//   x 100; FF FF FF FF reads as 0.

#include <QString>

class TItemTable;
class TModelState;
class TRecyTable;

namespace sdlayout {
constexpr int PLURecordSize = 80;
constexpr int DeptCount = 8;
constexpr int DeptRecordSize = 64;
constexpr int DeptName = 0;
constexpr int DeptNameWidth = 40;
constexpr int DeptTax = 40;
constexpr int DeptPrice = 41;
constexpr int RecySlotSize = 16;
constexpr int RecyPrice = 7;
constexpr int PriceDecimals = 2;
}  // namespace sdlayout

// Each returns false with the system's reason in `error` when the file cannot
// be opened or read; the table is then as it was.
bool ImportSDPLU(TItemTable &plu, const TModelState &model, const QString &path, QString *error);
bool ImportSDDepartments(TItemTable &dept, const QString &path, QString *error);
bool ImportSDRecycling(TRecyTable &recy, const QString &path, QString *error);
