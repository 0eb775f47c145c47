#include "csvfile.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>

#include "csvread.h"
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

}  // namespace

namespace csvread {

QString Unguarded(const QString &cell) {
    if (cell.size() >= 2 && cell.front() == u'\'' && BeginsLikeFormula(QStringView(cell).mid(1)))
        return cell.mid(1);
    return cell;
}

bool IsDefaultRow(const TItemTable &table, int row) {
    for (int col = 1; col <= table.LastColumn(); ++col) {
        if (col == table.RefusalColumn()) continue;
        if (table.Cell(row, col) != table.Default(col)) return false;
    }
    return true;
}

static bool IsBlanks(const QString &text) {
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

bool TCsvReader::Next(TRecord &r) {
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

// The delimiter that the first line with text uses most, outside quotes.
static QChar DetectDelimiter(const QString &text) {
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

bool IsBlankRecord(const TRecord &r) {
    for (const QString &f : r.Fields)
        if (!f.trimmed().isEmpty()) return false;
    return true;
}

static QString CodeOf(QChar c) {
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar(u'0')).toUpper();
}

// A character as a message names it: "|" (U+007C), or U+001B alone for one
// that cannot be shown.
static QString CharName(QChar c) {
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

// Whether a number text has more decimals than `decimals` that are not 0:
// the checks round it.
static bool DropsDecimals(const QString &text, int decimals) {
    qsizetype at = text.indexOf(u'.');
    if (at < 0) at = text.indexOf(u',');
    if (at < 0) return false;
    for (qsizetype i = at + 1 + decimals; i < text.size(); ++i)
        if (text[i] >= u'1' && text[i] <= u'9') return true;
    return false;
}

TCsvReader::TCsvReader(const QString &text) : Text(text), Delimiter(DetectDelimiter(text)) {}

bool ReadCsvText(const QString &path, const TMessageTexts &msg, QString &text, QString &error) {
    QFile file(path);
    // "-" is the standard input (a pipe, a terminal, a file), read as a file is.
    const bool opened = IsStandardInputName(path)
                            ? file.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)
                            : !QFileInfo(path).isDir() && file.open(QIODevice::ReadOnly);
    if (!opened) {
        error = path + ": " + (QFileInfo(path).isDir() ? msg.sIsFolder : file.errorString());
        return false;
    }
    QByteArray bytes;
    if (!ReadAtMost(file, MaxCsvBytes + 1, bytes)) {
        error = path + ": " + file.errorString();
        return false;
    }
    if (bytes.size() > MaxCsvBytes) {
        error = path + ": " + msg.sCsvTooLarge;
        return false;
    }
    // The bytes go before the records are read: at most the text stays.
    text = DecodeText(bytes);
    return true;
}

QString CheckCell(TItemTables &tables, TItemTable &table, int row, int col, bool &rounded) {
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    rounded = false;
    const QString typed = table.Cell(row, col);
    const QString title = table.Title(col);
    const auto tooLong = [&] {
        return Fill(msg.sCsvTooLong, title, Shown(typed), table.Limit(col));
    };
    if (typed.size() > MaxCheckedChars) return tooLong();
    // Every character one that the grid takes when it is typed.
    qsizetype bad = 0;
    while (bad < typed.size() && TItemTables::AcceptsChar(table, col, typed.left(bad), typed[bad]))
        ++bad;
    if (bad < typed.size())
        return msg.sCsvCharRefused.arg(title, Shown(typed), CharName(typed[bad]));
    const int decimals = NumberDecimals(table, col);
    const bool rounds = decimals > 0 && DropsDecimals(typed, decimals);
    const TCellCheck check = tables.ValidateCell(table, col, row);
    if (check.Ok) {
        rounded = rounds;
        return QString();
    }
    // A refusal of the value says what the column takes.
    const auto withAllowed = [&](const QString &line) {
        const QString allowed = AllowedValues(table, col, msg);
        return allowed.isEmpty() ? line : Fill(msg.sCsvAllowed, line, allowed);
    };
    if (!check.Message.isEmpty())
        return withAllowed(msg.sCsvCellRefused.arg(title, Shown(typed), check.Message));
    if (typed.size() > table.Limit(col)) return tooLong();
    return withAllowed(msg.sCsvNotAccepted.arg(title, Shown(typed)));
}

QList<int> HeaderColumns(const TItemTable &table, const QStringList &fields,
                         const QHash<QString, int> &map, QStringList &ignored) {
    QList<int> columns;
    for (const QString &title : fields) {
        const QString key = CsvNameKey(title);
        int col = map.contains(key) ? map.value(key) : CsvColumnOfName(table, title);
        if (col == table.RefusalColumn() || col > table.LastColumn() || columns.contains(col))
            col = -1;
        if (col < 0 && !title.trimmed().isEmpty()) ignored << Shown(title.trimmed());
        columns << col;
    }
    return columns;
}
}  // namespace csvread

namespace {

using namespace csvread;

// Rows that hold an item: those with a name.
int ItemCount(const TItemTable &table) {
    int n = 0;
    for (int r = 1; r <= table.LastRow(); ++r)
        if (!table.Name(r).trimmed().isEmpty()) ++n;
    return n;
}

TCsvImport ImportText(TItemTables &tables, TTableKind kind, const QString &text,
                      const QHash<QString, int> &map) {
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    TCsvImport result;
    const TItemTable &current = kind == TTableKind::PLU ? tables.PLU : tables.Dept;
    TCsvReader reader(text);
    TRecord rec;
    bool haveHeader = false;
    while ((haveHeader = reader.Next(rec)) && IsBlankRecord(rec)) {
    }

    // The header: the grid's titles, the English ones, or a name a supplier
    // gives the column.
    QList<int> fieldColumn;  // column of each field, -1 when ignored
    if (haveHeader) fieldColumn = HeaderColumns(current, rec.Fields, map, result.IgnoredColumns);
    bool anyColumn = false;
    for (const int col : fieldColumn) anyColumn |= col > 0;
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
            bool rounds = false;
            const QString reason = CheckCell(scratch, table, row, col, rounds);
            if (!reason.isEmpty()) {
                refuseRow(reason);
                break;
            }
            if (rounds) ++rounded[col];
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

TCsvImport ImportCsv(TItemTables &tables, TTableKind kind, const QByteArray &csv,
                     const QHash<QString, int> &map) {
    return ImportText(tables, kind, DecodeText(csv), map);
}

TCsvImport ImportCsvFile(TItemTables &tables, TTableKind kind, const QString &path,
                         const QHash<QString, int> &map) {
    TCsvImport result;
    QString text;
    if (!ReadCsvText(path, tables.Texts->MessageTexts, text, result.Error)) return result;
    return ImportText(tables, kind, text, map);
}

QString CsvNameKey(const QString &name) {
    const QString decomposed = Unguarded(name.trimmed()).normalized(QString::NormalizationForm_D);
    QString key;
    bool blank = false;
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (c.isSpace()) {
            blank = !key.isEmpty();
            continue;
        }
        if (blank) key += u' ';
        blank = false;
        // Ł has no decomposition.
        key += c == u'ł' || c == u'Ł' ? QChar(u'l') : c;
    }
    return key.toCaseFolded();
}

namespace {

struct TColumnAlias {
    TTableKind Kind;
    int Column;
    const char *Names;  // as CsvNameKey gives them, '|' between them
};

// What suppliers and spreadsheets call the columns, in Polish and English.
const TColumnAlias ColumnAliases[] = {
    {TTableKind::PLU, pcNo, "plu|nr|nr.|no|no.|numer|number|plu no|plu nr|nr plu"},
    {TTableKind::PLU, pcBarcode,
     "ean|gtin|kod kreskowy|kod|barcode|bar code|ean13|ean-13|ean 13|kod ean|ean code"},
    {TTableKind::PLU, pcName, "nazwa|name|opis|nazwa towaru|description|item name"},
    {TTableKind::PLU, pcPrice, "cena|cena brutto|price|unit price|cena detaliczna|retail price"},
    {TTableKind::PLU, pcDept, "dzial|department|dept|dept.|nr dzialu"},
    {TTableKind::PLU, pcStock, "stan|stock|stocks|stan magazynowy"},
    {TTableKind::Dept, dcNo, "nr|nr.|no|no.|numer|number|dzial|department|dept"},
    {TTableKind::Dept, dcName, "nazwa|name|opis|description"},
    {TTableKind::Dept, dcTax, "vat|stawka|stawka vat|tax|ptu|stawka ptu"},
    {TTableKind::Dept, dcPrice, "cena|cena brutto|price|unit price"},
};

}  // namespace

int CsvColumnOfName(const TItemTable &table, const QString &name) {
    static const TSharedTexts english;
    const TGridTexts &englishGrid = table.IsPLU() ? english.PLU : english.Dept;
    const QString key = CsvNameKey(name);
    if (key.isEmpty()) return -1;
    for (int col = 0; col <= table.LastColumn(); ++col) {
        if (col == table.RefusalColumn()) continue;
        if (key == CsvNameKey(table.Title(col)) || key == CsvNameKey(englishGrid.Titles.value(col)))
            return col;
    }
    for (const TColumnAlias &a : ColumnAliases) {
        if (a.Kind != table.Kind()) continue;
        for (const QString &alias : QString::fromUtf8(a.Names).split(u'|'))
            if (key == alias) return a.Column;
    }
    return -1;
}
