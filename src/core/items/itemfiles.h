#pragma once
// The item file set: the PLU table in a ".PLU" file and, beside it with the
// same name, the department table in ".DEP" and the recycling table in ".RCY".
// Plain Windows-1250 text, one row per line, fields separated by one TAB,
// lines ended by CR LF; no header, no quoting. Cells are written exactly as the
// tables hold them, so numbers keep the decimal separator they were typed with.
//
// Every file is written through a temporary file that replaces the old one
// only when it is complete: a failed save leaves the previous file as it was.
// The set is saved as a whole: its files replace the old ones only when all of
// them are complete.

#include <QString>
#include <QStringList>

#include "text/savefile.h"
#include "text/sharedtexts.h"

class IOperator;
class TItemTable;
class TItemTables;
class TRecyTable;

struct TFileResult {
    bool Ok = true;
    QString Error;  // what the file system said, with the file's name
};

struct TReadResult : TFileResult {
    // The check message that stopped the reading (empty when none); the row
    // that caused it stays loaded, later lines are not read.
    QString Message;
    int Lines = 0;  // lines taken into the table
};

// The path with its last extension replaced by `ext` (".DEP"); appended when
// the file name has none.
QString WithExtension(const QString &path, const QString &ext);

// The path with `ext` appended when its file name has no extension.
QString WithDefaultExtension(const QString &path, const QString &ext);

// The file a read takes for `path`: the path itself when it exists, otherwise
// a file of the same name in other letter case (files written on Windows may
// come as shop.dep); empty when there is none.
QString ExistingItemFile(const QString &path);

// The lines of a table file: rows 1 .. the last row with a name, columns 1 ..
// last joined by TAB. A TAB, CR or LF inside a cell is written as a blank so
// that it cannot split the row. `texts` word the error of a file that cannot
// be written.
TFileResult WriteTableText(const TItemTable &table, const QString &path,
                           const TMessageTexts &texts = EnglishMessageTexts());
// The 100 recycling entries: number TAB price.
TFileResult WriteRecyclingText(const TRecyTable &recy, const QString &path,
                               const TMessageTexts &texts = EnglishMessageTexts());

// Reads a table file into `table` (one of `tables`), row n from line n, field
// k into column k; columns without a field keep their text; lines beyond the
// table's last row are ignored. Names are checked while reading: a name of
// ignored characters only, or a name met before (for departments also a PLU
// name), stops the reading with its message. A missing file changes nothing.
TReadResult ReadTableText(TItemTables &tables, TItemTable &table, const QString &path);
// Reads recycling lines with at least two fields into the entries in order;
// shorter lines are skipped; at most 100 entries.
TReadResult ReadRecyclingText(TRecyTable &recy, const QString &path,
                              const TMessageTexts &texts = EnglishMessageTexts());

// Saves text lines in Windows-1250, each ended by CR LF (the report box).
TFileResult WriteTextLines(const QStringList &lines, const QString &path,
                           const TMessageTexts &texts = EnglishMessageTexts());

// Writes the three files of the set named by its ".PLU" path, all or none: a
// file that cannot be written ends the save with its message through `op` and
// leaves every file of the set as it was. On success the modified mark is
// cleared.
bool WriteItemFiles(TItemTables &tables, const QString &path, IOperator &op);

// Which files of the set a save writes.
struct TItemFileSet {
    bool PLU = true;
    bool Dept = true;
    bool Recy = true;
};
// Writes only the chosen files of the set (an upload of some tables leaves the
// files of the others as they are); the modified mark is left alone.
bool WriteItemFiles(const TItemTables &tables, const QString &path, IOperator &op,
                    TItemFileSet which);

// The files of the set as a save writes them, for a caller that saves them
// together with files of its own (SaveFilesAtomically).
QList<TFileToSave> ItemFilesToSave(const TItemTables &tables, const QString &path,
                                   TItemFileSet which = {});

// Reads the three files of the set into the tables as they are (Open runs
// `NewDocument` first): check messages as information boxes, a file that
// cannot be read as an error box that ends the reading. Clears the modified
// mark. True when every file was read to its end without a stop.
bool ReadItemFiles(TItemTables &tables, const QString &path, IOperator &op);
