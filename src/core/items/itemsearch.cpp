/*
 * Implements the operator's search over an item table. SearchFold puts both texts into a
 * comparable form. RowMatches tests a single row. FindRow steps from a start row, wrapping around
 * the table, until RowMatches accepts a row.
 */
#include "itemsearch.h"

#include <algorithm>

#include "itemtable.h"

QString SearchFold(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (c == u'ł' || c == u'Ł') c = u'l';
        out += c;
    }
    return out.toCaseFolded();
}

bool RowMatches(const TItemTable &table, int row, const QString &query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return true;
    if (q == QString::number(row)) return true;
    if (table.BarcodeColumn() > 0 && table.Cell(row, table.BarcodeColumn()).contains(q))
        return true;
    return SearchFold(table.Name(row)).contains(SearchFold(q));
}

int FindRow(const TItemTable &table, int from, const QString &query, bool backwards) {
    const int n = table.LastRow();
    if (n < 1 || query.trimmed().isEmpty()) return 0;
    // Clamping to 0..n+1 lets 0 start a forward search at row 1 and n+1 start a backward search at
    // row n. The n steps visit every row once, and the start row itself comes last.
    int row = std::clamp(from, 0, n + 1);
    for (int step = 0; step < n; ++step) {
        row = backwards ? (row <= 1 ? n : row - 1) : (row >= n ? 1 : row + 1);
        if (RowMatches(table, row, query)) return row;
    }
    return 0;
}
