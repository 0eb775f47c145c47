#pragma once
// The parts of the CSV import that the whole-table import and the update by
// key share: reading the records, finding the columns of a header, and the
// grid's checks of one cell as a file gives it. Only the CSV code includes it.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "itemtable.h"

class TItemTables;
struct TMessageTexts;

namespace csvread {

// A text cell as the export guarded it, without the apostrophe.
QString Unguarded(const QString &cell);
// Without the blanks (U+0020) at its ends.
QString TrimBlanks(const QString &text);
// Every data cell of the row at its column's default (the refusal mark aside).
bool IsDefaultRow(const TItemTable &table, int row);

struct TRecord {
    int Line = 0;        // physical line where the record starts
    QStringList Fields;  // at most MaxCsvFields, each at most MaxCsvFieldChars
};
bool IsBlankRecord(const TRecord &r);

// RFC 4180 records with any line end, one at a time; a quote opens quoting at
// the start of a field (after blanks), as spreadsheets write it. A quoted
// field is taken as it is, an unquoted one without the blanks at its ends.
class TCsvReader {
  public:
    // `text` must outlive the reader.
    TCsvReader(const QString &text, QChar delimiter) : Text(text), Delimiter(delimiter) {}
    explicit TCsvReader(const QString &text);  // the delimiter of its first line
    // The next record into `r`; false at the end of the text.
    bool Next(TRecord &r);

  private:
    const QString &Text;
    const QChar Delimiter;
    qsizetype At = 0;
    int Line = 1;
};

// The text of a file's bytes: UTF-16 with its byte-order mark, UTF-8 (with or
// without one), otherwise Windows-1250.
QString DecodeText(const QByteArray &bytes);
// Reads and decodes a CSV file of at most 64 MB; false with the reason (the
// path in front) in `error`.
bool ReadCsvText(const QString &path, const TMessageTexts &msg, QString &text, QString &error);

// A cell as a message shows it: what cannot be shown by its code, and no more
// than 60 characters.
QString Shown(const QString &text);

// The grid's checks of cell (row, col) of `table`, one of `tables`, holding
// what the file gave: every character one that the grid takes when it is
// typed, then the cell's rule, which may rewrite it into the checks' form.
// Empty when it passes, otherwise the reason with the column's title.
// `rounded` tells whether a number lost decimals that were not 0.
QString CheckCell(TItemTables &tables, TItemTable &table, int row, int col, bool &rounded);

// The column of each field of a header row: `map` first (CsvNameKey of a
// header -> column, -1 for "ignore"), then CsvColumnOfName. A column given a
// second time, and the refusal mark, count as unknown; -1 for those, and
// their headers (when not blank) go into `ignored`.
QList<int> HeaderColumns(const TItemTable &table, const QStringList &fields,
                         const QHash<QString, int> &map, QStringList &ignored);

}  // namespace csvread
