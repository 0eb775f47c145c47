/*
 * Plans a CSV price-list update against a scratch copy of the item tables, then applies the plan
 * separately. PlanCsvUpdate reads the header, maps its fields to columns and finds the key column.
 * For each data line it finds the row with FindRow, writes the line's non-empty values into the
 * scratch table and records which columns each row was given. Once every line is in, each given
 * cell goes through CheckCell; any refusal empties the plan, otherwise the plan is the difference
 * between the scratch and the live table. ApplyCsvUpdate writes those cells only if each still
 * holds its old text.
 */
#include "csvupdate.h"

#include <algorithm>

#include "csvread.h"
#include "itemtables.h"
#include "text/helpers.h"

using namespace csvread;

namespace {

// A number as suppliers write it: blanks (no-break ones too) and a currency
// sign or code before or after it are not part of it.
QString SupplierNumber(const QString &text) {
    // The suffix is tried first, then the prefix, and at most one of each is removed: "12,50 zł"
    // gives "12,50", "$ 3.20" gives "3.20".
    static const QString currencies[] = {
        QStringLiteral("zł"),  QStringLiteral("zl"), QStringLiteral("pln"), QStringLiteral("eur"),
        QStringLiteral("€"),   QStringLiteral("$"),  QStringLiteral("usd"), QStringLiteral("£"),
        QStringLiteral("gbp"), QStringLiteral("kč"), QStringLiteral("czk")};
    QString t = text.trimmed();
    for (const QString &c : currencies) {
        // Requiring the text to be longer than the code leaves a field that is only a code, such
        // as "eur", whole instead of emptying it.
        if (t.size() > c.size() && t.endsWith(c, Qt::CaseInsensitive)) {
            t = t.chopped(c.size()).trimmed();
            break;
        }
    }
    for (const QString &c : currencies) {
        if (t.size() > c.size() && t.startsWith(c, Qt::CaseInsensitive)) {
            t = t.mid(c.size()).trimmed();
            break;
        }
    }
    return t;
}

// Only ASCII 0 to 9 count; an empty text is not a number here.
bool AllDigits(const QString &text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The row a key names: `row` when exactly one row holds it, `row` and
// `second` when two do. For the number key, a row at its defaults is no
// match: `empty` names it then, the place an added line takes.
void FindRow(const TItemTable &table, TCsvKey key, const QString &text, int &row, int &second,
             int &empty) {
    // All three outputs start at 0, so the caller can test each one; an empty key matches nothing.
    row = second = empty = 0;
    if (text.isEmpty()) return;
    switch (key) {
        case TCsvKey::Barcode: {
            QString found = text;
            row = table.FindBarcode(text);
            // The zeros are only dropped from the file's key, and at least one character is kept:
            // "00123" finds a row holding "123" and "000" looks for "0". The second lookup runs
            // only when something was dropped.
            if (!row && AllDigits(text)) {
                // A spreadsheet may have kept or added leading zeros.
                qsizetype zeros = 0;
                while (zeros + 1 < text.size() && text[zeros] == u'0') ++zeros;
                found = text.mid(zeros);
                row = found != text ? table.FindBarcode(found) : 0;
            }
            // The search is repeated with the form that matched, starting from `row`, so a key
            // held by two rows is reported rather than quietly taking the first.
            if (row) second = table.FindBarcode(found, row);
            return;
        }
        case TCsvKey::Number: {
            bool ok = false;
            const int n = text.toInt(&ok);
            // A key that is not a whole number, or lies outside 1 .. LastRow, matches nothing:
            // "0", "-3" and "12a" all leave every output at 0.
            if (!ok || n < 1 || n > table.LastRow()) return;
            if (IsDefaultRow(table, n))
                empty = n;
            else
                row = n;
            return;
        }
        case TCsvKey::Name: {
            const QString nameKey = NameKey(text);
            if (nameKey.isEmpty()) return;
            row = table.FindName(nameKey);
            if (row) second = table.FindName(nameKey, row);
            return;
        }
    }
}

// The number key maps to column 0, which is no data column, so the loop in PlanCsvUpdate never
// writes a number field. The -1 is reached only for a value outside the enum.
int KeyColumn(const TItemTable &table, TCsvKey key) {
    switch (key) {
        case TCsvKey::Barcode:
            return table.BarcodeColumn();
        case TCsvKey::Number:
            return 0;
        case TCsvKey::Name:
            return table.NameColumn();
    }
    return -1;
}

}  // namespace

bool ReadCsvFile(const QString &path, const TMessageTexts &msg, QString &text, QString &error) {
    return ReadCsvText(path, msg, text, error);
}

TCsvUpdate PlanCsvUpdate(const TItemTables &tables, TTableKind kind, const QString &text,
                         const TCsvUpdateOptions &options) {
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    TCsvUpdate plan;
    plan.Kind = kind;
    // `current` is the live table; it is only read, for titles and for the old values of the final
    // difference.
    const TItemTable &current = kind == TTableKind::PLU ? tables.PLU : tables.Dept;
    TCsvReader reader(text);
    TRecord rec;
    bool haveHeader = false;
    // Blank records before the header are skipped. If the file holds nothing else, FieldColumns
    // stays empty and the plan ends with sCsvNoHeader.
    while ((haveHeader = reader.Next(rec)) && IsBlankRecord(rec)) {
    }
    if (haveHeader) {
        plan.Headers = rec.Fields;
        plan.FieldColumns = HeaderColumns(current, rec.Fields, options.Map, plan.IgnoredColumns);
    }
    const int keyCol = KeyColumn(current, options.Key);
    if (keyCol < 0) {
        plan.Error = msg.sCsvNoBarcodeKey;
        return plan;
    }
    const QString keyTitle = current.Title(keyCol);
    // For the number key this looks up column 0, so a header mapped to 0 is what gives the number
    // field.
    const int keyField = int(plan.FieldColumns.indexOf(keyCol));
    bool anyColumn = false, anyOther = false;
    // Column 0 counts as a recognised column but not as something to change. A file whose only
    // known header is the key's fails with sCsvNothingToChange.
    for (const int col : plan.FieldColumns) {
        anyColumn |= col >= 0;
        anyOther |= col > 0 && col != keyCol;
    }
    if (!anyColumn)
        plan.Error = msg.sCsvNoHeader;
    else if (keyField < 0)
        plan.Error = Fill(msg.sCsvNoKeyColumn, keyTitle);
    else if (!anyOther)
        plan.Error = Fill(msg.sCsvNothingToChange, keyTitle);
    if (!plan.Error.isEmpty()) return plan;

    // The plan is made on a copy: the checks see the other table as it is.
    TItemTables scratch = tables;
    TItemTable &table = kind == TTableKind::PLU ? scratch.PLU : scratch.Dept;
    const int nameColumn = table.NameColumn();
    const int nameField = int(plan.FieldColumns.indexOf(nameColumn));
    // Every refusal is counted, but only the first MaxCsvRefusals are kept with their line and
    // reason.
    const auto refuse = [&](int line, const QString &reason) {
        ++plan.RefusedCount;
        if (plan.Refused.size() < MaxCsvRefusals) plan.Refused << TCsvRefusal{line, reason};
    };

    QHash<int, int> lineOfRow;    // row -> the line that names it
    QHash<int, quint32> touched;  // row -> the columns the file gives it, as bits
    // The search for an empty row only moves forward, so each added line resumes where the
    // previous one stopped.
    int nextEmpty = 1;
    QList<std::pair<int, QString>> values;
    while (reader.Next(rec)) {
        if (IsBlankRecord(rec)) continue;
        ++plan.Lines;
        // What the line gives, column by column; an empty field leaves its
        // cell as it is. The number column is only ever a key.
        values.clear();
        // Fields beyond the header are dropped; a short line simply gives fewer values.
        for (int f = 0; f < rec.Fields.size() && f < plan.FieldColumns.size(); ++f) {
            const int col = plan.FieldColumns[f];
            if (col <= 0 || col == keyCol) continue;
            QString v = Unguarded(rec.Fields[f]);
            // The name keeps its blanks as typed. Any other cell loses surrounding blanks, and a
            // cell with decimals also loses a currency.
            if (col != nameColumn) v = TrimBlanks(v);
            if (NumberDecimals(table, col) > 0) v = SupplierNumber(v);
            if (v.trimmed().isEmpty()) continue;
            values.append({col, v});
        }
        // A line shorter than the key's field gives an empty key, which ends up among the
        // unmatched lines.
        const QString keyText = Unguarded(rec.Fields.value(keyField));
        const QString key = TrimBlanks(keyText);
        int row, second, empty;
        FindRow(table, options.Key, key, row, second, empty);
        if (second) {
            refuse(rec.Line, Fill(msg.sCsvKeyTwice, keyTitle, Shown(key), row, second));
            continue;
        }
        // The comparison is with the scratch cell, which already holds the earlier line's value,
        // so an identical repeat is skipped silently. Fields left empty in the repeat are not
        // compared.
        if (row && lineOfRow.contains(row)) {
            // The same key again: harmless when it says the same.
            for (const auto &[col, v] : values) {
                if (table.Cell(row, col) != v) {
                    refuse(rec.Line,
                           Fill(msg.sCsvKeyRepeated, keyTitle, Shown(key), lineOfRow.value(row)));
                    break;
                }
            }
            continue;
        }
        if (!row) {
            if (!options.Add || key.isEmpty()) {
                ++plan.UnmatchedCount;
                if (plan.Unmatched.size() < MaxCsvRefusals)
                    plan.Unmatched
                        << TCsvRefusal{rec.Line, Fill(msg.sCsvUnmatched, keyTitle, Shown(key))};
                continue;
            }
            // Keyed by name, the new row's name is the raw key field; otherwise it is the name
            // field, or empty when the file has no name column.
            const QString name = keyCol == nameColumn ? keyText : rec.Fields.value(nameField);
            if (NameKey(name).isEmpty()) {
                refuse(rec.Line,
                       Fill(msg.sCsvAddNoName, keyTitle, Shown(key), table.Title(nameColumn)));
                continue;
            }
            // By number the row is the one the line named, if it is at its defaults. A number out
            // of range leaves `empty` at 0 and is refused as having no empty row.
            if (options.Key == TCsvKey::Number) {
                row = empty;
            } else {
                // A row is taken only if it is at its defaults and no earlier line claimed it. For
                // example, with rows 1 to 3 used, the first added line gets row 4 and the next one
                // starts its search at row 4.
                while (nextEmpty <= table.LastRow() &&
                       (!IsDefaultRow(table, nextEmpty) || lineOfRow.contains(nextEmpty)))
                    ++nextEmpty;
                row = nextEmpty <= table.LastRow() ? nextEmpty : 0;
            }
            if (!row) {
                refuse(rec.Line, Fill(msg.sCsvNoEmptyRow, keyTitle, Shown(key)));
                continue;
            }
            // The key is the new row's too.
            if (keyCol > 0) values.prepend({keyCol, keyCol == nameColumn ? keyText : key});
            ++plan.RowsAdded;
        }
        // Only the first line naming a row is recorded, so a later repeat is reported against it
        // and check refusals name it.
        lineOfRow.insert(row, rec.Line);
        quint32 &bits = touched[row];
        for (const auto &[col, v] : values) {
            table.SetCell(row, col, v);
            bits |= quint32(1) << col;
        }
    }

    // The checks, now that every line is in (a name may only repeat one that
    // the file itself changes).
    QList<int> rows = touched.keys();
    // Sorting makes the checks run, and the changes list fill, by row and then by column.
    std::sort(rows.begin(), rows.end());
    const int priceColumn = table.IsPLU() ? int(pcPrice) : int(dcPrice);
    for (const int row : rows) {
        const quint32 bits = touched.value(row);
        // Only columns the file gave are checked. The first failing cell refuses the row's line
        // and ends that row, so the checks give each line at most one reason.
        for (int col = 1; col <= table.LastColumn(); ++col) {
            if (!(bits & (quint32(1) << col))) continue;
            bool rounded = false;
            // CheckCell is given the whole scratch set, so checks across tables see both tables,
            // and it may round the cell, which sets `rounded`.
            const QString reason = CheckCell(scratch, table, row, col, rounded);
            if (!reason.isEmpty()) {
                refuse(lineOfRow.value(row), reason);
                break;
            }
            if (rounded && col == priceColumn) ++plan.PricesRounded;
            if (rounded && table.IsPLU() && col == pcStock) ++plan.StocksRounded;
        }
    }
    if (plan.RefusedCount > 0) {
        // Refusals from reading come in line order and those from the checks in row order, so the
        // list is sorted again by line.
        std::sort(plan.Refused.begin(), plan.Refused.end(),
                  [](const TCsvRefusal &a, const TCsvRefusal &b) { return a.Line < b.Line; });
        // A refused plan reports no added rows and carries no changes, so CanApply is false.
        plan.RowsAdded = 0;
        return plan;
    }
    // The rows touched are compared with the live table cell by cell; a rounded value shows up as
    // its rounded form. A row whose values equal the current ones adds no change and is not
    // counted.
    for (const int row : rows) {
        bool changed = false;
        for (int col = 1; col <= table.LastColumn(); ++col) {
            if (col == table.RefusalColumn()) continue;
            const QString now = table.Cell(row, col), before = current.Cell(row, col);
            if (now == before) continue;
            plan.Changes << TCsvChange{lineOfRow.value(row), row, col, before, now,
                                       table.Name(row)};
            changed = true;
        }
        plan.RowsChanged += changed;
    }
    return plan;
}

bool ApplyCsvUpdate(TItemTables &tables, const TCsvUpdate &plan) {
    // Every old value is compared before anything is written, so a table edited after planning
    // gets either all of the plan or none of it.
    if (!plan.CanApply()) return false;
    TItemTable &table = plan.Kind == TTableKind::PLU ? tables.PLU : tables.Dept;
    for (const TCsvChange &c : plan.Changes)
        if (table.Cell(c.Row, c.Col) != c.Old) return false;
    TItemTable::Batch batch(table);
    for (const TCsvChange &c : plan.Changes) {
        table.SetCell(c.Row, c.Col, c.New);
        // Typing a name clears the row's refusal mark, and a name changed by the file does the
        // same.
        if (c.Col == table.NameColumn()) table.SetRefused(c.Row, false);
    }
    return true;
}

QString CsvUpdateSummary(const TMessageTexts &msg, const TCsvUpdate &plan) {
    QString text = Fill(msg.sCsvUpdateSummary, plan.Changes.size(), plan.RowsChanged,
                        plan.UnmatchedCount, plan.PricesRounded, 2);
    // Each extra part is added, after "; ", only when its count is not zero.
    if (plan.StocksRounded) text += "; " + Fill(msg.sCsvStocksRounded, plan.StocksRounded, 3);
    if (plan.RowsAdded) text += "; " + Fill(msg.sCsvRowsAdded, plan.RowsAdded);
    return text;
}

QString CsvChangeText(const TMessageTexts &msg, const TItemTables &tables, const TCsvUpdate &plan,
                      const TCsvChange &change) {
    const bool plu = plan.Kind == TTableKind::PLU;
    const TItemTable &table = plu ? tables.PLU : tables.Dept;
    // Only the column title is taken from the tables; the row, name and both values come from the
    // change as planned.
    return Fill(plu ? msg.sCsvChangePLU : msg.sCsvChangeDept, change.Row, change.Name,
                table.Title(change.Col), change.Old, change.New);
}
