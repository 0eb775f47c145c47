#pragma once
// The fast sale buttons in SYSTEM.CFG, so that they outlive the program: an
// editor's OK and an upload write the table they changed, the program reads
// both at start. Each table has a section of its own; keys are numbered by
// key n = 1..8 (and code slot k = 1..8):
//
//   [FastKeys]         the simple models' table
//   Index1=0           key number as the register keeps it
//   Sign1=1            sign flag
//   Barcode1=1234      the code as typed (empty: none)
//   ...
//   [FastKeysEJ]       the 64-byte table (journal models and model 4)
//   DepNo1=1           key number
//   KeyType1=3         kind: 0 group, 1 PLU, 2 mini list, 3 set
//   Sign1=0            sign flag
//   Barcode1.1=11      code slots 1..8 of the key, all eight whatever
//   ...                the kind (slots beyond it are kept and sent)
//   Barcode1.8=
//
// An upload also keeps the blocks it read, in hex, in the section of its
// table: Block0 in [FastKeys], Block0 and Block1 in [FastKeysEJ] (256 bytes
// each). A download uses them for what the keys cannot say (see fastkeys.h);
// an editor leaves them alone.
//
// A missing key reads as zero or an empty code, as a fresh start has them; a
// missing or unreadable block as none.

#include <QString>

#include "fastkeys/fastkeys.h"

class TIniFile;

namespace fastkeykeys {
inline const QString FastKeys = "FastKeys";
inline const QString FastKeysEJ = "FastKeysEJ";
QString Index(int n);
QString Sign(int n);
QString Barcode(int n);
QString DepNo(int n);
QString KeyType(int n);
QString Slot(int n, int k);  // "Barcode" n "." k
QString Block(int n);        // "Block" n
}  // namespace fastkeykeys

// Both tables as SYSTEM.CFG holds them.
void ReadFastKeyTables(const TIniFile &ini, TFastKeyTables &tables);
// One table into its section (inside the caller's batch, if any).
void WriteFastKeys(TIniFile &ini, const std::array<TSign, FastKeyCount> &keys);
void WriteFastKeysEJ(TIniFile &ini, const std::array<TSignEJ, FastKeyCount> &keys);
// The blocks an upload of one layout read (NineRead or JournalRead), into the
// table's section; empty ones remove the keys.
void WriteFastKeyBlocksRead(TIniFile &ini, const TFastKeyTables &tables, bool nineByte);
