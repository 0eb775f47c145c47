#include "csvfile.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>

#include "itemtables.h"
#include "text/cp1250.h"
#include "text/decimal.h"
#include "text/helpers.h"
#include "text/outputfile.h"
#include "text/readfile.h"

namespace {

constexpr qint64 MaxCsvBytes = 64ll * 1024 * 1024;
// No cell of the tables is this long (names have at most 40 characters, the
// checks' own number texts a few more): a longer one is refused as too long
// before its characters are looked at one by one.
constexpr int MaxCheckedChars = 64;
// Characters of a cell that a message shows.
constexpr int ShownChars = 60;

// ---- formulas --------------------------------------------------------------

// What a spreadsheet takes for the start of a formula (TAB and CR: some
// spreadsheets skip them and read what follows).
bool BeginsLikeFormula(QStringView text) {
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool IsNumberText(const QString &text) {
    int64_t v;
    return ParseDecimal(text, 0, v);
}

// A text cell that would be read as a formula gets an apostrophe in front,
// which spreadsheets show as "text". A number stays a number (-3.00).
QString Guarded(const QString &cell, bool textColumn) {
    if (BeginsLikeFormula(cell) && (textColumn || !IsNumberText(cell))) return u'\'' + cell;
    return cell;
}

QString Unguarded(const QString &cell) {
    if (cell.size() >= 2 && cell.front() == u'\'' && BeginsLikeFormula(QStringView(cell).mid(1)))
        return cell.mid(1);
    return cell;
}

// ---- writing -------------------------------------------------------------

QString Quoted(const QString &field) {
    static const QString special = QStringLiteral(",;\"\r\n\t");
    bool needs = false;
    for (QChar c : field) needs |= special.contains(c);
    // Blanks at the ends stay only inside quotes.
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

bool IsBlanks(const QString &text) {
    for (QChar c : text)
        if (c != u' ') return false;
    return true;
}

QString TrimBlanks(const QString &text) {
    qsizetype first = 0, end = text.size();
    while (first < end && text[first] == u' ') ++first;
    while (end > first && text[end - 1] == u' ') --end;
    return first == 0 && end == text.size() ? text : text.mid(first, end - first);
}

struct TRecord {
    int Line = 0;        // physical line where the record starts
    QStringList Fields;  // at most MaxCsvFields, each at most MaxCsvFieldChars
};

// RFC 4180 records with any line end, one at a time; a quote opens quoting at
// the start of a field (after blanks), as spreadsheets write it. A quoted
// field is taken as it is, an unquoted one without the blanks at its ends.
class TCsvReader {
  public:
    TCsvReader(const QString &text, QChar delimiter) : Text(text), Delimiter(delimiter) {}

    // The next record into `r`; false at the end of the text.
    bool Next(TRecord &r) {
        const qsizetype n = Text.size();
        if (At >= n) return false;
        r.Line = Line;
        r.Fields.clear();
        QString field;
        bool quoted = false, wasQuoted = false;
        const auto add = [&](QChar c) {
            if (field.size() < MaxCsvFieldChars) field += c;
        };
        const auto endField = [&] {
            if (r.Fields.size() < MaxCsvFields) r.Fields << (wasQuoted ? field : TrimBlanks(field));
            field.clear();
            wasQuoted = false;
        };
        while (At < n) {
            const QChar c = Text[At++];
            if (quoted) {
                if (c == u'"') {
                    if (At < n && Text[At] == u'"') {
                        add(c);
                        ++At;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == u'\n' || (c == u'\r' && !(At < n && Text[At] == u'\n'))) ++Line;
                    add(c);
                }
            } else if (c == u'"' && !wasQuoted && IsBlanks(field)) {
                field.clear();
                quoted = wasQuoted = true;
            } else if (c == Delimiter) {
                endField();
            } else if (c == u'\r' || c == u'\n') {
                if (c == u'\r' && At < n && Text[At] == u'\n') ++At;
                ++Line;
                endField();
                return true;
            } else {
                add(c);
            }
        }
        endField();
        return true;
    }

  private:
    const QString &Text;
    const QChar Delimiter;
    qsizetype At = 0;
    int Line = 1;
};

// The delimiter that the first line with text uses most, outside quotes.
QChar DetectDelimiter(const QString &text) {
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false, started = false;
    for (QChar c : text) {
        if (!started) {
            if (c == u'\r' || c == u'\n' || c == u' ') continue;
            started = true;
        }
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

QString DecodeText(const QByteArray &bytes) {
    // UTF-16 with its byte-order mark, which the decoder drops.
    if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes);
    QByteArrayView b(bytes);
    if (b.startsWith("\xEF\xBB\xBF")) b = b.sliced(3);
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(b);
        if (!utf8.hasError()) return text;
    }
    return cp1250::Decode(b.data(), int(b.size()));
}

QString Folded(const QString &title) {
    return Unguarded(title.trimmed()).toCaseFolded();
}

bool IsBlankRecord(const TRecord &r) {
    for (const QString &f : r.Fields)
        if (!f.trimmed().isEmpty()) return false;
    return true;
}

QString CodeOf(QChar c) {
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
}

// A character as a message names it: "|" (U+007C), or U+001B alone for one
// that cannot be shown.
QString CharName(QChar c) {
    if (c.unicode() >= 32 && c.isPrint()) return '"' + QString(c) + "\" (" + CodeOf(c) + ')';
    return CodeOf(c);
}

// A cell as a message shows it: what cannot be shown (ESC would reach the
// terminal) by its code, and no more than ShownChars characters.
QString Shown(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size() && i < ShownChars; ++i) {
        const QChar c = text[i];
        out += c.unicode() >= 32 && c.isPrint() ? QString(c) : '<' + CodeOf(c) + '>';
    }
    if (text.size() > ShownChars) out += QStringLiteral("...");
    return out;
}

// Rows that hold an item: those with a name.
int ItemCount(const TItemTable &table) {
    int n = 0;
    for (int r = 1; r <= table.LastRow(); ++r)
        if (!table.Name(r).trimmed().isEmpty()) ++n;
    return n;
}

// Whether a number text has more decimals than `decimals` that are not 0:
// the checks round it.
bool DropsDecimals(const QString &text, int decimals) {
    qsizetype at = text.indexOf(u'.');
    if (at < 0) at = text.indexOf(u',');
    if (at < 0) return false;
    for (qsizetype i = at + 1 + decimals; i < text.size(); ++i)
        if (text[i] >= u'1' && text[i] <= u'9') return true;
    return false;
}

TCsvImport ImportText(TItemTables &tables, TTableKind kind, const QString &text) {
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    TCsvImport result;
    const TItemTable &current = kind == TTableKind::PLU ? tables.PLU : tables.Dept;
    TCsvReader reader(text, DetectDelimiter(text));
    TRecord rec;
    bool haveHeader = false;
    while ((haveHeader = reader.Next(rec)) && IsBlankRecord(rec)) {
    }

    // The header: the grid's titles, or the English ones.
    static const TSharedTexts english;
    const TGridTexts &englishGrid = kind == TTableKind::PLU ? english.PLU : english.Dept;
    QHash<QString, int> columnOf;
    for (int col = 0; col <= current.LastColumn(); ++col) {
        if (col == current.RefusalColumn()) continue;
        columnOf.insert(Folded(englishGrid.Titles.value(col)), col);
        columnOf.insert(Folded(current.Title(col)), col);
    }
    QList<int> fieldColumn;  // column of each field, -1 when ignored
    bool anyColumn = false;
    if (haveHeader) {
        for (const QString &title : rec.Fields) {
            const int col = columnOf.value(Folded(title), -1);
            if (col < 0 || fieldColumn.contains(col)) {
                if (!title.trimmed().isEmpty()) result.IgnoredColumns << Shown(title.trimmed());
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
    // The import replaces the table: without names it would empty it.
    const int nameColumn = current.NameColumn();
    if (!fieldColumn.contains(nameColumn)) {
        result.Error = Fill(msg.sCsvNoNameColumn, current.Title(nameColumn), ItemCount(current));
        return result;
    }

    // The scratch copy runs the grid's checks against the other table as it is.
    TItemTables scratch = tables;
    TItemTable &table = kind == TTableKind::PLU ? scratch.PLU : scratch.Dept;
    // Refusals while reading are listed up to the limit and then only
    // counted; those of the checks (one at most per row of the table) always,
    // so that the list sorted by line begins with the file's first.
    const auto refuse = [&](int line, const auto &reason) {
        ++result.RefusedCount;
        if (result.Refused.size() < MaxCsvRefusals) result.Refused << TCsvRefusal{line, reason()};
    };

    const int numberField = int(fieldColumn.indexOf(0));
    table.ResetGrid();
    QHash<int, int> lineOfRow;
    int nextRow = 1;
    while (reader.Next(rec)) {
        if (IsBlankRecord(rec)) continue;
        int row = nextRow;
        if (numberField >= 0) {
            bool ok = false;
            row = rec.Fields.value(numberField).trimmed().toInt(&ok);
            if (!ok) row = 0;
        }
        nextRow = row + 1;
        if (row < 1 || row > table.LastRow()) {
            refuse(rec.Line, [&] {
                return Fill(msg.sCsvNoRow,
                            Shown(rec.Fields.value(numberField >= 0 ? numberField : 0)),
                            table.LastRow());
            });
            continue;
        }
        if (const int first = lineOfRow.value(row)) {
            refuse(rec.Line, [&] { return Fill(msg.sCsvRowTwice, row, first); });
            continue;
        }
        lineOfRow.insert(row, rec.Line);
        for (int f = 0; f < rec.Fields.size() && f < fieldColumn.size(); ++f) {
            const int col = fieldColumn[f];
            if (col <= 0) continue;
            // A name keeps its blanks (a quoted field has them on purpose); a
            // number has none.
            const QString cell = Unguarded(rec.Fields[f]);
            table.SetCell(row, col, col == nameColumn ? cell : TrimBlanks(cell));
        }
    }

    // The checks, now that every row is in (a name may only repeat one that
    // the file itself moves away).
    QHash<int, int> rounded;  // column -> cells rounded
    for (auto it = lineOfRow.cbegin(); it != lineOfRow.cend(); ++it) {
        const int row = it.key();
        const auto refuseRow = [&](const QString &reason) {
            ++result.RefusedCount;
            result.Refused << TCsvRefusal{it.value(), reason};
        };
        for (int col = 1; col <= table.LastColumn(); ++col) {
            if (col == table.RefusalColumn()) continue;
            const QString typed = table.Cell(row, col);
            const QString title = table.Title(col);
            const QString tooLong = Fill(msg.sCsvTooLong, title, Shown(typed), table.Limit(col));
            if (typed.size() > MaxCheckedChars) {
                refuseRow(tooLong);
                break;
            }
            // Every character one that the grid takes when it is typed.
            qsizetype bad = 0;
            while (bad < typed.size() &&
                   TItemTables::AcceptsChar(table, col, typed.left(bad), typed[bad]))
                ++bad;
            if (bad < typed.size()) {
                refuseRow(msg.sCsvCharRefused.arg(title, Shown(typed), CharName(typed[bad])));
                break;
            }
            const int decimals = NumberDecimals(table, col);
            const bool rounds = decimals > 0 && DropsDecimals(typed, decimals);
            const TCellCheck check = scratch.ValidateCell(table, col, row);
            if (check.Ok) {
                if (rounds) ++rounded[col];
                continue;
            }
            if (!check.Message.isEmpty())
                refuseRow(msg.sCsvCellRefused.arg(title, Shown(typed), check.Message));
            else if (typed.size() > table.Limit(col))
                refuseRow(tooLong);
            else
                refuseRow(msg.sCsvNotAccepted.arg(title, Shown(typed)));
            break;
        }
    }
    if (result.RefusedCount > 0) {
        std::sort(result.Refused.begin(), result.Refused.end(),
                  [](const TCsvRefusal &a, const TCsvRefusal &b) { return a.Line < b.Line; });
        if (result.Refused.size() > MaxCsvRefusals) result.Refused.resize(MaxCsvRefusals);
        return result;
    }
    for (auto it = lineOfRow.cbegin(); it != lineOfRow.cend(); ++it)
        if (!table.Name(it.key()).isEmpty()) ++result.Rows;
    if (result.Rows == 0) {
        result.Error = Fill(msg.sCsvNoItemRow, current.Title(nameColumn), ItemCount(current));
        return result;
    }
    const int priceColumn = table.IsPLU() ? int(pcPrice) : int(dcPrice);
    if (const int n = rounded.value(priceColumn))
        result.Notes << Fill(msg.sCsvPricesRounded, n, NumberDecimals(table, priceColumn));
    if (const int n = table.IsPLU() ? rounded.value(pcStock) : 0)
        result.Notes << Fill(msg.sCsvStocksRounded, n, NumberDecimals(table, pcStock));
    (kind == TTableKind::PLU ? tables.PLU : tables.Dept) = table;
    result.Ok = true;
    return result;
}

}  // namespace

QByteArray TableToCsv(const TItemTable &table) {
    const QString crlf = QStringLiteral("\r\n");
    QStringList header;
    for (int col = 0; col <= table.LastColumn(); ++col)
        if (col != table.RefusalColumn()) header << Quoted(Guarded(table.Title(col), true));
    QString out = header.join(',') + crlf;
    for (int row = 1; row <= table.LastRow(); ++row) {
        if (IsDefaultRow(table, row)) continue;
        QStringList fields{QString::number(row)};
        for (int col = 1; col <= table.LastColumn(); ++col)
            if (col != table.RefusalColumn())
                fields << Quoted(Guarded(table.Cell(row, col), col == table.NameColumn()));
        out += fields.join(',') + crlf;
    }
    return "\xEF\xBB\xBF" + out.toUtf8();
}

TFileResult ExportCsv(const TItemTable &table, const QString &path) {
    TFileResult r;
    r.Error = WriteOutput(path, TableToCsv(table));
    r.Ok = r.Error.isEmpty();
    return r;
}

TCsvImport ImportCsv(TItemTables &tables, TTableKind kind, const QByteArray &csv) {
    return ImportText(tables, kind, DecodeText(csv));
}

TCsvImport ImportCsvFile(TItemTables &tables, TTableKind kind, const QString &path) {
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    TCsvImport result;
    QFile file(path);
    // "-" is the standard input (a pipe, a terminal, a file), read as a file is.
    const bool opened = IsStandardInputName(path)
                            ? file.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)
                            : !QFileInfo(path).isDir() && file.open(QIODevice::ReadOnly);
    if (!opened) {
        result.Error = path + ": " + (QFileInfo(path).isDir() ? msg.sIsFolder : file.errorString());
        return result;
    }
    QByteArray bytes;
    if (!ReadAtMost(file, MaxCsvBytes + 1, bytes)) {
        result.Error = path + ": " + file.errorString();
        return result;
    }
    if (bytes.size() > MaxCsvBytes) {
        result.Error = path + ": " + msg.sCsvTooLarge;
        return result;
    }
    // The bytes go before the records are read: at most the text stays.
    const QString text = DecodeText(bytes);
    bytes = QByteArray();
    return ImportText(tables, kind, text);
}
