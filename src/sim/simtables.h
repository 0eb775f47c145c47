#pragma once
// The register's item tables inside the simulator: PLU records (by the layout
// of its model), departments, the recycling area, the sales report records and
// the text report. Records live in the register's block store, so a memory
// file keeps them:
//   PLU p            under (13, p - 1)   the record as the register keeps it
//   department n     under (12, n)
//   recycling block  under (4, i)        read back with command 3
//   report block     under (7, i)        text, zero-ended
//   sales block      under (8, i)        17-byte records back to back
// An absent PLU record reads as empty (first byte 0xFF); an absent department
// as zeros.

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

// PLU record p (1-based) as the register keeps it (40 + W bytes); empty
// records start with 0xFF.
QByteArray SimPLURecord(const TSimRegister &r, int p);
void SetSimPLURecord(TSimRegister &r, int p, const QByteArray &record);
// Department record n (1-based), 32 or 64 bytes.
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
