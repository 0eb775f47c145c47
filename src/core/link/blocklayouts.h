#pragma once
// The data areas (256 bytes) of the blocks whose layout belongs to the link and
// the sessions rather than to one table: the session commands, the register's
// status block, the header of a table download block and the recycling slot.
// Offsets are into the block's data; the item records themselves are laid out
// in items/records.h, the parameter image in settings/paramimage.h.

#include <cstdint>

// Command 14: handshake (block 1), disconnect (block 2) and memory page read
// (block 16). Command 15: the start (block 0) and end (block 1) of a program
// download.
namespace sessionblock {
constexpr int Command = 14;
constexpr int HandshakeBlock = 1;
constexpr int DisconnectBlock = 2;
constexpr int MemoryPageBlock = 16;

constexpr int TerminalId = 0;  // 4 bytes: eight BCD digits, lowest pair first
constexpr int TerminalIdSize = 4;
// Handshake: the PC's date and time as BCD bytes, then the session's terms.
constexpr int Year = 4, Month = 5, Day = 6, Hour = 7, Minute = 8, Second = 9;
constexpr int Speed = 10;     // speed index for the rest of the session
constexpr int Ordinary = 11;  // 1 ordinary session, 0 program download
constexpr int Marker = 12;    // always 0x37
constexpr uint8_t MarkerByte = 0x37;
// Disconnect.
constexpr int Abandon = 4;  // 1 when the session is abandoned
// Memory page read.
constexpr int PageLow = 0, PageHigh = 1;
constexpr int Area = 2;  // 0x00 ROM, 0x10 RAM

constexpr int ProgramCommand = 15;
constexpr int ProgramStartBlock = 0, ProgramEndBlock = 1;
constexpr int ProgramValue = 0;  // 2 bytes, little-endian
}  // namespace sessionblock

// The register's status: block 0 of command 0.
namespace statusblock {
constexpr int Command = 0;
constexpr int Block = 0;
constexpr int PriceDecimals = 0;
constexpr int ReportState = 1;  // 0: the daily report is cleared
constexpr int SalesCount = 7;   // 4 bytes, little-endian: sales report records
constexpr int PLULock = 13;     // 0: no PLU changes while the report is uncleared
constexpr int SaleState = 14;   // 0: no sale is open
constexpr int TypeCode = 16;    // the model's type code (the model table's TypeCode)
}  // namespace statusblock

// A table download block (PLU, department): one record with its index, the
// rest of the block filled with 0xFF.
namespace downloadblock {
constexpr int Count = 0;  // records in the block: always 1
constexpr int Index = 1;  // 4 bytes, little-endian: record number - 1
constexpr int Record = 5;
constexpr uint8_t Fill = 0xFF;
}  // namespace downloadblock

// The recycling area: 100 slots of 16 bytes in seven blocks.
namespace recyclingslot {
constexpr int Size = 16;
constexpr int Price = 7;  // 4 bytes, signed little-endian, x 10^decimals
constexpr int Blocks = 7;
}  // namespace recyclingslot
