#include "csvfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#include "itemtables.h"
#include "text/cp1250.h"
#include "text/savefile.h"

namespace {

constexpr qint64 MaxCsvBytes = 64ll * 1024 * 1024;

// ---- writing -------------------------------------------------------------

QString Quoted(const QString &field) {
    static const QString special = QStringLiteral(",;\"\r\n\t");
    bool needs = false;
    for (QChar c : field) needs |= special.contains(c);
    // Leading or trailing blanks would be trimmed by some spreadsheets.
    needs |= !field.isEmpty() && (field.front().isSpace() || field.back().isSpace());
    if (!needs) return field;
    QString q = field;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

bool IsDefaultRow(const TItemTable &table, int row) {
    for (int col = 1; col <= table.LastColumn(); ++col) {
        if (col == table.RefusalColumn()) continue;
        if (table.Cell(row, col) != table.Default(col)) return false;
    }
    return true;
}

// ---- reading -------------------------------------------------------------

struct TRecord {
    int Line = 0;
    QStringList Fields;
};

QChar DetectDelimiter(const QString &text) {
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        comma += c == ',';
        semicolon += c == ';';
        tab += c == '\t';
    }
    if (tab > comma && tab > semicolon) return '\t';
    return semicolon > comma ? QChar(';') : QChar(',');
}

// RFC 4180 records with any line end; a quote opens quoting only at the start
// of a field, as spreadsheets write it.
QList<TRecord> ParseRecords(const QString &text, QChar delimiter) {
    QList<TRecord> records;
    TRecord record{1, {}};
    QString field;
    bool quoted = false, fieldStarted = false;
    int line = 1;
    auto endField = [&] {
        record.Fields << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        records << record;
        record = TRecord{line, {}};
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n' || (c == '\r' && !(i + 1 < n && text[i + 1] == '\n'))) ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == delimiter) {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++line;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !field.isEmpty() || !record.Fields.isEmpty()) endRecord();
    return records;
}

QString DecodeText(const QByteArray &bytes) {
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(b);
    if (!utf8.hasError()) return text;
    return cp1250::Decode(b);
}

QString Folded(const QString &title) {
    return title.trimmed().toCaseFolded();
}

bool IsBlankRecord(const TRecord &r) {
    for (const QString &f : r.Fields)
        if (!f.trimmed().isEmpty()) return false;
    return true;
}

}  // namespace

QByteArray TableToCsv(const TItemTable &table) {
    const QString crlf = QStringLiteral("\r\n");
    QStringList header;
    for (int col = 0; col <= table.LastColumn(); ++col)
        if (col != table.RefusalColumn()) header << Quoted(table.Title(col));
    QString out = header.join(',') + crlf;
    for (int row = 1; row <= table.LastRow(); ++row) {
        if (IsDefaultRow(table, row)) continue;
        QStringList fields{QString::number(row)};
        for (int col = 1; col <= table.LastColumn(); ++col)
            if (col != table.RefusalColumn()) fields << Quoted(table.Cell(row, col));
        out += fields.join(',') + crlf;
    }
    return "\xEF\xBB\xBF" + out.toUtf8();
}

TFileResult ExportCsv(const TItemTable &table, const QString &path) {
    TFileResult r;
    r.Ok = SaveFileAtomically(path, TableToCsv(table), &r.Error);
    return r;
}

TCsvImport ImportCsv(TItemTables &tables, TTableKind kind, const QByteArray &csv) {
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    TCsvImport result;
    const QString text = DecodeText(csv);
    const QList<TRecord> records = ParseRecords(text, DetectDelimiter(text));

    // The scratch copy runs the grid's checks against the other table as it is.
    TItemTables scratch = tables;
    TItemTable &table = kind == TTableKind::PLU ? scratch.PLU : scratch.Dept;

    // The header: the grid's titles, or the English ones.
    static const TSharedTexts english;
    const TGridTexts &englishGrid = kind == TTableKind::PLU ? english.PLU : english.Dept;
    QHash<QString, int> columnOf;
    for (int col = 0; col <= table.LastColumn(); ++col) {
        if (col == table.RefusalColumn()) continue;
        columnOf.insert(Folded(englishGrid.Titles.value(col)), col);
        columnOf.insert(Folded(table.Title(col)), col);
    }
    qsizetype first = 0;
    while (first < records.size() && IsBlankRecord(records[first])) ++first;
    QList<int> fieldColumn;  // column of each field, -1 when ignored
    bool anyColumn = false;
    if (first < records.size()) {
        for (const QString &title : records[first].Fields) {
            const int col = columnOf.value(Folded(title), -1);
            if (col < 0 || fieldColumn.contains(col)) {
                if (!title.trimmed().isEmpty()) result.IgnoredColumns << title.trimmed();
                fieldColumn << -1;
            } else {
                fieldColumn << col;
                anyColumn |= col > 0;
            }
        }
    }
    if (!anyColumn) {
        result.Error = msg.sCsvNoHeader;
        return result;
    }

    const int numberField = int(fieldColumn.indexOf(0));
    table.ResetGrid();
    QHash<int, int> lineOfRow;
    int nextRow = 1;
    for (qsizetype i = first + 1; i < records.size(); ++i) {
        const TRecord &rec = records[i];
        if (IsBlankRecord(rec)) continue;
        auto refuse = [&](const QString &reason) {
            result.Refused << TCsvRefusal{rec.Line, reason};
        };

        int row = nextRow;
        if (numberField >= 0) {
            bool ok = false;
            row = rec.Fields.value(numberField).trimmed().toInt(&ok);
            if (!ok) row = 0;
        }
        nextRow = row + 1;
        if (row < 1 || row > table.LastRow()) {
            refuse(msg.sCsvNoRow.arg(rec.Fields.value(numberField >= 0 ? numberField : 0))
                       .arg(table.LastRow()));
            continue;
        }
        if (lineOfRow.contains(row)) {
            refuse(msg.sCsvRowTwice.arg(row).arg(lineOfRow.value(row)));
            continue;
        }
        lineOfRow.insert(row, rec.Line);
        ++result.Rows;
        for (int f = 0; f < rec.Fields.size() && f < fieldColumn.size(); ++f) {
            const int col = fieldColumn[f];
            if (col <= 0) continue;
            // A line break inside a quoted field cannot be printed or typed;
            // it becomes a blank, as in the item files.
            QString cell = rec.Fields[f];
            cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            for (QChar &c : cell)
                if (c == '\r' || c == '\n' || c == '\t') c = ' ';
            table.SetCell(row, col, cell.trimmed());
        }
    }

    // The checks, now that every row is in (a name may only repeat one that
    // the file itself moves away).
    for (auto it = lineOfRow.cbegin(); it != lineOfRow.cend(); ++it) {
        const int row = it.key();
        for (int col = 1; col <= table.LastColumn(); ++col) {
            if (col == table.RefusalColumn()) continue;
            const QString typed = table.Cell(row, col);
            const QString title = table.Title(col);
            if (!cp1250::CanEncode(typed)) {
                result.Refused << TCsvRefusal{it.value(), msg.sCsvNotPrintable.arg(title, typed)};
                break;
            }
            const TCellCheck check = scratch.ValidateCell(table, col, row);
            if (check.Ok) continue;
            QString reason = check.Message;
            if (reason.isEmpty())
                reason = typed.size() > table.Limit(col)
                             ? msg.sCsvTooLong.arg(title, typed).arg(table.Limit(col))
                             : msg.sCsvNotAccepted.arg(title, typed);
            else
                reason = msg.sCsvCellRefused.arg(title, typed, reason);
            result.Refused << TCsvRefusal{it.value(), reason};
            break;
        }
    }
    if (!result.Refused.isEmpty()) {
        std::sort(result.Refused.begin(), result.Refused.end(),
                  [](const TCsvRefusal &a, const TCsvRefusal &b) { return a.Line < b.Line; });
        result.Rows = 0;
        return result;
    }
    (kind == TTableKind::PLU ? tables.PLU : tables.Dept) = table;
    result.Ok = true;
    return result;
}

TCsvImport ImportCsvFile(TItemTables &tables, TTableKind kind, const QString &path) {
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    TCsvImport result;
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        result.Error = path + ": " + (QFileInfo(path).isDir() ? msg.sIsFolder : file.errorString());
        return result;
    }
    const QByteArray bytes = file.read(MaxCsvBytes + 1);
    if (bytes.size() > MaxCsvBytes) {
        result.Error = path + ": " + msg.sCsvTooLarge;
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.Error = path + ": " + file.errorString();
        return result;
    }
    return ImportCsv(tables, kind, bytes);
}
