#pragma once
// A price list applied to the PLU or department table: each line of a CSV file
// names a row by a key (the barcode, the number or the name) and changes, in
// that row, only the columns the file has. Every other row and cell stays as
// it is.
//
// The columns are found by their headers as the whole-table import finds them
// (the grid's titles, English, the names suppliers use, whatever the case and
// accents), or by the operator's map; the rest are listed and ignored. A field
// that is empty leaves its cell as it is (a supplier's list without a price
// for an item is no order to clear it). A number may come with either decimal
// separator, a currency sign or code and blanks around it ("12,50 zł").
//
// A line whose key matches no row is listed and skipped, or with Add put into
// the first empty row (one at its defaults), given a name. A key that matches
// two rows is refused naming both, and so is a line that repeats the key of an
// earlier one with other values. Every changed cell goes through the grid's
// checks (the characters the grid takes, then the cell's rule); one refused
// line refuses the whole update, with each line and its reason.
//
// The plan is made on a copy of the tables and says exactly which cells
// change from what to what; applying it writes those cells and nothing else.
// Memory stays bounded as for the whole-table import: the file's text, one
// record at a time, the changes (at most a table's cells) and at most
// MaxCsvRefusals listed lines of each kind.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "csvfile.h"

struct TMessageTexts;

enum class TCsvKey { Barcode, Number, Name };

struct TCsvUpdateOptions {
    TCsvKey Key = TCsvKey::Barcode;
    // Lines whose key matches no row go into the first empty rows.
    bool Add = false;
    // CsvNameKey of a header -> the column it stands for (-1: ignored); taken
    // before the known names.
    QHash<QString, int> Map;
};

struct TCsvChange {
    int Line = 0;  // the line of the file that made it
    int Row = 0;
    int Col = 0;
    QString Old, New;
    QString Name;  // the row's name after the update
};

struct TCsvUpdate {
    TTableKind Kind = TTableKind::PLU;
    // The update cannot be made at all (no header, no key column, nothing to
    // change, a file that cannot be read); nothing else is set then.
    QString Error;
    QStringList Headers;      // the fields of the header row
    QList<int> FieldColumns;  // the column each was taken for, -1 ignored
    QStringList IgnoredColumns;
    QList<TCsvRefusal> Refused;  // the first refused lines, by line
    int RefusedCount = 0;
    QList<TCsvRefusal> Unmatched;  // the first lines that matched no row, with their keys
    int UnmatchedCount = 0;
    QList<TCsvChange> Changes;  // by row, then column
    int Lines = 0;              // lines with data
    int RowsChanged = 0;
    int RowsAdded = 0;
    int PricesRounded = 0;
    int StocksRounded = 0;

    bool CanApply() const { return Error.isEmpty() && RefusedCount == 0; }
};

// The text of a CSV file as the import reads it (UTF-8, UTF-16 or
// Windows-1250, at most 64 MB); false with the reason in `error`.
bool ReadCsvFile(const QString &path, const TMessageTexts &msg, QString &text, QString &error);

// What the update of table `kind` by `text` would change. `tables` is not
// touched.
TCsvUpdate PlanCsvUpdate(const TItemTables &tables, TTableKind kind, const QString &text,
                         const TCsvUpdateOptions &options);

// Writes the planned changes into the table (a name that changes clears the
// row's refusal mark, as typing it does). False, with nothing written, when
// the plan cannot be applied or the table no longer holds the old cells. Does
// not touch the modified mark.
bool ApplyCsvUpdate(TItemTables &tables, const TCsvUpdate &plan);

// "N cells changed in M rows; K lines matched nothing; R prices rounded to 2
// decimals", and the rows added when there are.
QString CsvUpdateSummary(const TMessageTexts &msg, const TCsvUpdate &plan);
// One change as a line: "PLU 17 MILK: Unit price 2.49 -> 2.59".
QString CsvChangeText(const TMessageTexts &msg, const TItemTables &tables, const TCsvUpdate &plan,
                      const TCsvChange &change);
