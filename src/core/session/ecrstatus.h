#pragma once
// What the register's status block says, as the sessions and transfers read it.

#include <cstdint>

// Prices travel as signed 32-bit numbers times 10^d; beyond four decimals a
// price field cannot carry a useful price.
constexpr int MaxPriceDecimals = 4;

struct TEcrStatus {
    int PriceDecimals = 2;        // prices travel scaled by 10 to this power
    bool ReportCleared = true;    // status byte 1 is 0
    bool PLULockOnReport = true;  // status byte 13 is 0: no PLU changes with an uncleared report
    bool NotOnSale = true;        // status byte 14 is 0
    uint32_t SalesCount = 0;      // status bytes 7..10, little-endian
    bool TypeMatches = true;
    int TypeCode = -1;  // status byte 16 as read; -1 before the status was read
};
