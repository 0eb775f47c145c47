/*
 * Checks the rows a download or an upload is about to send and returns the first message that
 * should keep the dialog open, or an empty text. For a download, the ticked PLU rows from first to
 * last are checked for empty fields first, then department rows 1 to 8. Only after that is the
 * range tested against pluCount. FirstFailingCell then runs the grid's ValidateCell over every
 * named row of the same ranges. An upload has only its range tested.
 */
#include "selectionchecks.h"

#include "items/itemtables.h"
#include "text/helpers.h"

namespace {
QString RowError(const TMessageTexts &t, int row) {
    // The general input error with the row number appended and no separator: row 7 gives
    // sInputDataError followed by "NR.7".
    return t.sInputDataError + QString("NR.%1").arg(row);
}

// The first cell of rows first..last (those with a name) that fails the grid's
// check, as "<title> NR.<row>: <message>"; empty when all pass.
QString FirstFailingCell(TItemTables &tables, TItemTable &table, const TMessageTexts &t, int first,
                         int last) {
    // Rows below 1 and past the table's last row are skipped: first=0, last=500 on a 200-row table
    // checks rows 1..200, and first > last checks nothing.
    for (int row = std::max(1, first); row <= std::min(last, table.LastRow()); ++row) {
        if (table.Name(row).trimmed().isEmpty()) continue;
        for (int col = 1; col <= table.LastColumn(); ++col) {
            const TCellCheck check = tables.ValidateCell(table, col, row);
            if (check.Ok) continue;
            // A refusal that carries no message of its own falls back to the general input error
            // text.
            return Fill(QString("%1 NR.%2: %3"), table.Title(col), row,
                        check.Message.isEmpty() ? t.sInputDataError : check.Message);
        }
    }
    return QString();
}
}  // namespace

QString CheckDownloadSelection(TItemTables &tables, const TMessageTexts &t, bool plu, bool dept,
                               int first, int last, int pluCount) {
    if (plu) {
        const TItemTable &p = tables.PLU;
        for (int row = std::max(1, first); row <= std::min(last, p.LastRow()); ++row) {
            const QString barcode = p.Cell(row, pcBarcode).trimmed();
            const QString name = p.Cell(row, pcName).trimmed();
            // A row with neither a barcode nor a name is an unused row and is passed over. A row
            // with only one of the two is refused.
            if (barcode.isEmpty() && name.isEmpty()) continue;
            if (barcode.isEmpty()) return t.sPLUBarcodeEmpty;
            if (name.isEmpty()) return t.sPLUNameEmpty;
            if (p.Cell(row, pcDept).trimmed().isEmpty()) return t.sDeptEmpty;
            // The untrimmed name is tested again with the ignored characters removed. A name made
            // only of such characters counts as empty and is reported by its row.
            if (WithoutIgnoredChars(p.Cell(row, pcName)).isEmpty()) return RowError(t, row);
        }
    }
    if (dept) {
        const TItemTable &d = tables.Dept;
        // Only department rows 1 to 8 are checked, whatever the table holds. Here only an exactly
        // empty, untrimmed name skips a row.
        for (int row = 1; row <= std::min(8, d.LastRow()); ++row) {
            const QString name = d.Cell(row, dcName);
            if (name.isEmpty()) continue;
            if (WithoutIgnoredChars(name).isEmpty()) return RowError(t, row);
            if (d.Cell(row, dcTax).trimmed().isEmpty()) return t.sTaxEmpty;
        }
    }
    // The range is tested after the empty-field checks, so their messages come first. For example,
    // first=5 and last=3 gives sRangeError.
    if (first < 1 || first > pluCount || last < 1 || last > pluCount || last < first)
        return t.sRangeError;
    // The cell checks get the caller's first and last, which now lie within 1..pluCount.
    if (plu)
        if (const QString bad = FirstFailingCell(tables, tables.PLU, t, first, last);
            !bad.isEmpty())
            return bad;
    if (dept)
        if (const QString bad = FirstFailingCell(tables, tables.Dept, t, 1, 8); !bad.isEmpty())
            return bad;
    return QString();
}

// Unlike the download check, the bound is a fixed 10000 and not a count passed in.
QString CheckUploadRange(const TMessageTexts &t, int first, int last) {
    if (first < 1 || first > 10000 || last < 1 || last > 10000 || last < first)
        return t.sRangeError;
    return QString();
}
