#pragma once
// The PLU and department tables as CSV, for a spreadsheet.
//
// Export: UTF-8 with a byte-order mark (so that a spreadsheet shows Polish
// letters), a header row of the grid's titles, the number column first, then
// every row that differs from the column defaults, fields quoted where needed
// (a field with blanks at its ends too, so that they stay), lines ended by
// CR LF. A text cell that a spreadsheet would take for a formula (one that
// begins with = + - @ TAB or CR and is not a number, such as a price of -3.00)
// begins with an apostrophe. The refusal mark is the program's state, not
// data, and is not exported.
//
// Import: UTF-8, UTF-16 with a byte-order mark (a spreadsheet's "Unicode
// text"), or Windows-1250 (what a spreadsheet writes when told "CSV" on a
// Polish Windows; text that is not valid UTF-8 is read so). The delimiter
// (',', ';' or TAB) is taken from the header row; fields may be quoted, with ""
// for a quote and line breaks inside quotes. A quoted field is taken as it is;
// an unquoted one loses the blanks at its ends; a number cell loses them
// always. The apostrophe of the export is taken off again, so an export read
// back is the table it came from, cell for cell.
//
// Columns are found by their header, in the grid's titles, in English, or by a
// name suppliers use (EAN, kod kreskowy, cena brutto, stawka ...), whatever the
// case and accents, or by a map the operator gives; unknown columns are ignored and listed, missing
// ones keep their defaults. The import replaces the table as a whole, so a file without a name
// column, or without a row that holds an item (one with a name), is refused before anything
// changes. Every character of a cell must be one the grid takes when typed, and every cell goes
// through the grid's checks; a refused row is reported with its line and reason, and then nothing
// is loaded. A number with more decimals than its column keeps is rounded as the grid rounds it,
// and the summary says how many were.
//
// Memory stays within a few times the file's size: records are read one at a
// time, only the first MaxCsvFields fields of a record and the first
// MaxCsvFieldChars characters of a field are kept (longer ones are refused as
// too long all the same), and at most MaxCsvRefusals refusals are listed.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "itemfiles.h"
#include "itemtable.h"

class TItemTables;

constexpr int MaxCsvFields = 1024;
constexpr int MaxCsvFieldChars = 1024;
constexpr int MaxCsvRefusals = 1000;

struct TCsvRefusal {
    int Line = 0;  // physical line of the file where the row starts, from 1
    QString Reason;
};

struct TCsvImport {
    bool Ok = false;  // the table was replaced
    // The file could not be read, has no usable header, or would empty the
    // table (no name column, no row with a name); nothing changed.
    QString Error;
    QList<TCsvRefusal> Refused;  // the first refused rows by line (then Ok is false)
    int RefusedCount = 0;        // every refused row, also those not listed
    QStringList IgnoredColumns;  // headers naming no column of the table
    int Rows = 0;                // rows taken in that hold an item (a name)
    QStringList Notes;           // lines for the summary: numbers rounded
};

// The CSV text of a table.
QByteArray TableToCsv(const TItemTable &table);
// Writes TableToCsv to `path`: atomically to a file, directly to a device, a
// pipe or "-" (the standard output).
TFileResult ExportCsv(const TItemTable &table, const QString &path);

// Replaces the PLU or department table of `tables` by the rows of `csv`, or
// changes nothing. Does not touch the modified mark.
// `map`: CsvNameKey of a header -> the column it stands for (-1: ignored),
// before the known names.
TCsvImport ImportCsv(TItemTables &tables, TTableKind kind, const QByteArray &csv,
                     const QHash<QString, int> &map = {});
// The same from a file (at most 64 MB); "-" is the standard input.
TCsvImport ImportCsvFile(TItemTables &tables, TTableKind kind, const QString &path,
                         const QHash<QString, int> &map = {});

// A column's name as headers are compared: without blanks at the ends and the
// export's apostrophe, inner blanks as one, without accents (ł as l), case
// folded. "  Dział " and "DZIAL" give "dzial".
QString CsvNameKey(const QString &name);
// The column of `table` a header names: its title in the grid or in English,
// or a name suppliers use for it (Polish and English); -1 for none. Never the
// refusal mark.
int CsvColumnOfName(const TItemTable &table, const QString &name);
