#pragma once
// The PLU and department tables as CSV, for a spreadsheet.
//
// Export: UTF-8 with a byte-order mark (so that a spreadsheet shows Polish
// letters), a header row of the grid's titles, the number column first, then
// every row that differs from the column defaults, fields quoted where needed,
// lines ended by CR LF. The refusal mark is the program's state, not data, and
// is not exported.
//
// Import: the delimiter (',', ';' or TAB) is taken from the header row; fields
// may be quoted, with "" for a quote and line breaks inside quotes. Text that is
// not valid UTF-8 is read as Windows-1250 (what a spreadsheet writes when told
// "CSV" on a Polish Windows). Columns are found by their header, in the grid's
// titles or in English, whatever the case; unknown columns are ignored and
// listed, missing ones keep their defaults. Every cell goes through the grid's
// checks; a refused row is reported with its line and reason, and then nothing
// is loaded. The table is replaced as a whole: rows the file does not name get
// their defaults.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "itemfiles.h"
#include "itemtable.h"

class TItemTables;

struct TCsvRefusal {
    int Line = 0;  // physical line of the file where the row starts, from 1
    QString Reason;
};

struct TCsvImport {
    bool Ok = false;             // the table was replaced
    QString Error;               // the file could not be read or has no usable header
    QList<TCsvRefusal> Refused;  // rows that failed the checks (then Ok is false)
    QStringList IgnoredColumns;  // headers naming no column of the table
    int Rows = 0;                // data rows taken in
};

// The CSV text of a table.
QByteArray TableToCsv(const TItemTable &table);
// Saves TableToCsv atomically.
TFileResult ExportCsv(const TItemTable &table, const QString &path);

// Replaces the PLU or department table of `tables` by the rows of `csv`, or
// changes nothing. Does not touch the modified mark.
TCsvImport ImportCsv(TItemTables &tables, TTableKind kind, const QByteArray &csv);
// The same from a file (at most 64 MB).
TCsvImport ImportCsvFile(TItemTables &tables, TTableKind kind, const QString &path);
