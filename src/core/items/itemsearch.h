#pragma once
// Finding rows of the PLU and department tables by what the operator types:
// the row number, a barcode, or a part of the name. Names are compared
// without case and without accents, so "zolw" finds "Żółw" (ł and Ł, which
// have no accent to take off, count as l).

#include <QString>

class TItemTable;

// The text as the search compares it: letters without accents, case folded.
QString SearchFold(const QString &text);

// Whether row `row` matches `query`: the query is the row's number, is part of
// its barcode, or (folded) part of its folded name. An empty query matches
// every row.
bool RowMatches(const TItemTable &table, int row, const QString &query);

// The next row after `from` (backwards: before it) that matches, wrapping
// around the table; 0 when none does.
int FindRow(const TItemTable &table, int from, const QString &query, bool backwards);
