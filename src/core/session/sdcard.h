#pragma once
// Load SD Data: the tables a register wrote to its SD card, read from a
// folder of ".hex" files into the program. No register is involved.
//
// A file's kind is its whole name, letter case ignored:
//   DEP.hex        the department table        8 records of 64 bytes
//   PLU.hex        the PLU table               80-byte records
//   RECYCLE.hex    the recycling table         100 slots of 16 bytes
//   FASTKEY.hex    the journal models' fast sale buttons, 64-byte entries
//   SYSTEMSET.hex  the register's parameters, the 3072-byte image, stored
//                  into SYSTEM.CFG
// Any other ".hex" file (PLU_old.hex, DEP_PLU_notes.hex) is read by no reader
// and named as ignored. An empty file holds nothing.
//
// The card is taken whole or not at all: every file is read and checked
// before anything changes. A file that cannot be read, a table file that is
// not a whole number of its records, a parameter file that is not one image,
// a parameter image with a value out of its range (SystemSetProblems), or two
// files of one kind (PLU.hex and plu.HEX) refuse the card, and then neither
// the tables nor SYSTEM.CFG change. A card with nothing to read changes
// nothing either. A card that is taken resets both item tables to their
// defaults before its files fill them, and stores its parameters, its fast
// sale buttons and the folder ([Other] DirStr) in one save of SYSTEM.CFG; when
// that changes register settings, the file as it was is kept beside it as
// SYSTEM.CFG.bak in the same save.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "fastkeys/fastkeys.h"
#include "items/itemtable.h"
#include "items/recytable.h"
#include "settings/inifile.h"
#include "text/savefile.h"

class IOperator;
struct TMessageTexts;
struct TProgramState;

// [Other] DirStr of SYSTEM.CFG: the folder of the last import; empty at first.
QString SDFolderSetting(const TProgramState &state);

// The kind of a file by its name: "DEP", "PLU", "RECYCLE", "FASTKEY",
// "SYSTEMSET", or empty for a file that no reader takes.
QString SDFileKind(const QString &fileName);

// A card read and checked, nothing applied yet.
struct TSDCard {
    QString Folder;
    QStringList Read;      // the files that hold data, in the order read
    QStringList Ignored;   // the ".hex" files of no kind
    QStringList Problems;  // why the card is refused; empty when it is not

    // What the card holds: the item tables as the import leaves them (both
    // reset, then filled), and what it read of the rest.
    std::optional<TItemTable> PLU, Dept;
    std::optional<TRecyTable> Recy;
    std::optional<std::array<TSignEJ, FastKeyCount>> FastKeysEJ;
    // The fast-key file's bytes when it holds the whole table (512 bytes):
    // kept as an upload keeps the blocks it read.
    QByteArray FastKeyBlocks;

    // SYSTEM.CFG before and after the import, and the register settings the
    // import changes in it ([Other] DirStr is no register setting, nor are
    // the copies of the register's bytes kept beside the keys).
    QString SettingsPath;
    QByteArray OldSettings, NewSettings;
    bool SettingsExist = false;
    QList<TIniFile::TChange> SettingChanges;

    bool Refused() const { return !Problems.isEmpty(); }
    bool Empty() const { return Read.isEmpty(); }
    // SYSTEM.CFG.bak beside SYSTEM.CFG.
    QString BackupPath() const { return SettingsPath + ".bak"; }
    // The files one save writes: the copy of the old settings (when register
    // settings change and there was a file), then SYSTEM.CFG.
    QList<TFileToSave> SettingsFiles() const;
};

// Reads and checks every file of `folder`; changes nothing.
TSDCard ReadSDCard(const TProgramState &state, const QString &folder);

// Messages about a card, in the program's texts. The refusal: its first line
// and one line per problem (at most 60, then how many more).
QString SDRefusal(const TSDCard &card, const TMessageTexts &texts);
// The question before register settings change, naming each change (at most
// 20, then how many more).
QString SDSettingsQuestion(const TSDCard &card, const TMessageTexts &texts);

// Puts what the card read into the tables and the fast key table (nothing on
// disk): both item tables become the card's, recycling and fast sale buttons
// when the card has them. The modified mark is left to the caller.
void ApplySDCard(TProgramState &state, const TSDCard &card);

// The import of `folder` for a window: reads and checks the card; a refused
// card is an error box, an empty one an information box; when register
// settings change, the operator is asked first (naming them) and No changes
// nothing; then SYSTEM.CFG (with its copy) is saved and, only when that
// succeeded, the tables are replaced. Ignored files are named in an
// information box. True when the card was taken.
bool LoadSDData(TProgramState &state, const QString &folder, IOperator &op);
