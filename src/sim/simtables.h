#pragma once
// The register's tables inside the simulator: PLU records (by the layout of
// its model), departments, the recycling area, the parameter image, the fast
// sale buttons, the tariff and car tables, and the register's own sales report
// records and text report. Records live in the register's block store, so a
// memory file keeps them:
//   PLU p            under (13, p - 1)   the record as the register keeps it
//   department n     under (12, n)
//   recycling block  under (4, i)        read back with command 3
//   fast key block   under (98, i)       read back with command 97
//   report block     under (7, i)        text, zero-ended
//   sales block      under (8, i)        17-byte records back to back
// (the parameter image, tariff and cars: simparams.h).
//
// A register keeps every byte the PC writes into a table and gives exactly
// those bytes back; memory that was never written reads as 0xFF, which the
// record layouts take for "empty" (a PLU, a department, a fast key, a code
// slot). So does every record or block here that was never written, except
// the parameter image, which a register always holds (simparams.h), and the
// reports, which the register makes itself (an absent block reads as zeros:
// no text, no sales).

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class TSimRegister;

// Installs the handlers of the item table commands.
void InstallItemTables(TSimRegister &r);

// The record layout and name width of the register's model.
bool SimWideLayout(const TSimRegister &r);
int SimNameWidth(const TSimRegister &r);

// Every table as a whole: its bytes as they lie in the register, record
// after record, and a name for files and the command line. The layouts follow
// the register's model: set the model first.
enum class TSimTable {
    PLU,          // "plu": PLUCount records of 40 + W bytes, PLU 1 first
    Departments,  // "departments": DeptCount records of 32 or 64 bytes
    Recycling,    // "recycling": the 1792-byte area
    Parameters,   // "parameters": the 3072-byte image
    FastKeys,     // "fastkeys": one block (nine-byte layout) or two (64-byte layout)
    Tariff,       // "tariff": the 256-byte block
    Cars,         // "cars": eight 256-byte blocks
};
QList<TSimTable> SimTables();
QString SimTableName(TSimTable t);
bool SimTableOfName(const QString &name, TSimTable &t);
// The table's size for the register's model, in bytes.
int SimTableSize(const TSimRegister &r, TSimTable t);
// What the register holds in the table now.
QByteArray SimTable(const TSimRegister &r, TSimTable t);
// Puts `bytes` into the table from byte `offset` on, as if the PC had written
// them; bytes beyond the table's end are dropped, the table's other bytes
// stay. A test starts the register with unusual bytes this way.
void SetSimTable(TSimRegister &r, TSimTable t, const QByteArray &bytes, int offset = 0);

// Single records and areas of the same tables. A record or area set from
// shorter bytes keeps its other bytes.
// PLU record p (1-based) as the register keeps it (40 + W bytes); empty
// records start with 0xFF.
QByteArray SimPLURecord(const TSimRegister &r, int p);
void SetSimPLURecord(TSimRegister &r, int p, const QByteArray &record);
// Department record n (1-based), 32 or 64 bytes; empty ones read as 0xFF.
QByteArray SimDeptRecord(const TSimRegister &r, int n);
void SetSimDeptRecord(TSimRegister &r, int n, const QByteArray &record);
// The 1792-byte recycling area.
QByteArray SimRecyclingArea(const TSimRegister &r);
void SetSimRecyclingArea(TSimRegister &r, const QByteArray &area);

// The text report, cut into zero-ended blocks of at most 255 characters (a
// block of exactly 256 characters when `fullBlocks`).
void SetSimReportText(TSimRegister &r, const QByteArray &text, bool fullBlocks = false);

struct TSimSale {
    int64_t Barcode = 0;
    int32_t Quantity = 0;  // x 1000
    uint64_t Total = 0;    // x 10^d
};
// The sales report records; also sets the status block's sales count.
void SetSimSales(TSimRegister &r, const QList<TSimSale> &sales);
