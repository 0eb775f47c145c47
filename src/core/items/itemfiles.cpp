/*
 * Writes and reads the item file set: the PLU, department and recycling tables as TAB-separated
 * Windows-1250 lines. Writing turns each table into bytes and saves them atomically, one file
 * alone or the chosen files together. Reading opens each file, matching its name in any letter
 * case, and splits every line on TAB. It then writes the cells while a table batch is open and
 * checks each row's name before the next line. ReadItemFiles reads PLU, then departments, then
 * recycling; the departments come second because their names are checked against the PLU names
 * already loaded.
 */
#include "itemfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "itemtables.h"
#include "text/cp1250.h"
#include "text/helpers.h"
#include "text/operator.h"
#include "text/savefile.h"

namespace {

// No line of an item file is near this long; bytes beyond it are dropped so a
// file that is not text cannot exhaust memory.
constexpr qsizetype MaxLineBytes = 64 * 1024;

QString CannotWrite(const TMessageTexts &t, const QString &path, const QString &why) {
    // The path is shown with the platform's separators, as the operator knows it.
    return t.sCannotSave.arg(QDir::toNativeSeparators(path), why);
}

QString CannotRead(const TMessageTexts &t, const QString &path, const QString &why) {
    return t.sCannotRead.arg(QDir::toNativeSeparators(path), why);
}

QString FieldText(const QString &cell) {
    // A TAB, CR or LF inside a cell would split the field or the line when read back, so each
    // becomes a blank.
    QString out = cell;
    for (QChar &c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return out;
}

// The bytes of a table file and of the recycling file.
QByteArray TableFileBytes(const TItemTable &table) {
    // Rows after the last named row are not written, but unnamed rows before it are: with names in
    // rows 1 and 5, the file has five lines. The reserve is an estimate of 64 characters per row.
    const int last = table.LastNamedRow();
    QString text;
    text.reserve(qsizetype(last) * 64);
    for (int r = 1; r <= last; ++r) {
        // Every line has all LastColumn fields, so reading it back fills each column.
        for (int c = 1; c <= table.LastColumn(); ++c) {
            if (c > 1) text += u'\t';
            text += FieldText(table.Cell(r, c));
        }
        text += QLatin1String("\r\n");
    }
    return cp1250::Encode(text);
}

QByteArray RecyclingFileBytes(const TRecyTable &recy) {
    QString text;
    for (const TRecy &e : recy.Entries)
        text += FieldText(e.No) + u'\t' + FieldText(e.Price) + QLatin1String("\r\n");
    return cp1250::Encode(text);
}

TFileResult SaveBytes(const QString &path, const QByteArray &bytes, const TMessageTexts &t) {
    QString why;
    // The default result is success with no error text.
    if (!SaveFileAtomically(path, bytes, &why)) return {false, CannotWrite(t, path, why)};
    return {};
}

// Reads lines the way Windows text lists do: a line ends at CR LF, LF or CR;
// a last line without an end counts when it is not empty.
class TLineReader {
  public:
    // Only a reference to the file is kept, so the file must stay open while the reader is used.
    explicit TLineReader(QFile &file) : File(file) {}

    // False at the end of the file or on a read error (see Failed()).
    bool Next(QString &line) {
        QByteArray bytes;
        bool any = false;
        for (;;) {
            // At the end of the data, false is returned only when this line has no byte yet;
            // otherwise the unended last line is returned. An empty line ended by LF still returns
            // true, with an empty text.
            if (Pos == Buffer.size()) {
                if (!Fill()) {
                    if (!any) return false;
                    break;
                }
            }
            const char c = Buffer[Pos++];
            any = true;
            if (c == '\n') break;
            if (c == '\r') {
                // When the CR is the last byte of a chunk the next chunk is read first, so a CR LF
                // split across chunks still ends just one line.
                if (Pos == Buffer.size()) Fill();
                if (Pos < Buffer.size() && Buffer[Pos] == '\n') ++Pos;
                break;
            }
            // Bytes past MaxLineBytes are still read up to the line's end, so the next line starts
            // in the right place.
            if (bytes.size() < MaxLineBytes) bytes.append(c);
        }
        line = cp1250::Decode(bytes);
        return true;
    }
    bool Failed() const { return Error; }

  private:
    bool Fill() {
        // An empty read means the end of the file, or an error when the device reports one; Pos is
        // reset either way.
        Buffer = File.read(64 * 1024);
        Pos = 0;
        if (Buffer.isEmpty()) {
            if (File.error() != QFileDevice::NoError) Error = true;
            return false;
        }
        return true;
    }

    QFile &File;
    QByteArray Buffer;
    qsizetype Pos = 0;
    bool Error = false;
};

// Opens an item file for reading; `missing` when there is none.
bool OpenForReading(const QString &path, QFile &file, TReadResult &result, bool &missing,
                    const TMessageTexts &t) {
    const QString real = ExistingItemFile(path);
    missing = real.isEmpty();
    // A missing file leaves `result` at success with no lines, so a set without, say, an ".RCY"
    // file still reads.
    if (missing) return false;
    file.setFileName(real);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Ok = false;
        result.Error = CannotRead(t, real, file.errorString());
        return false;
    }
    return true;
}

// The name rules of a row just read; the message that stops reading, or empty.
QString CheckReadRow(TItemTables &tables, TItemTable &table, int r) {
    // A row without a name is not checked. A name whose key is empty consists only of ignored
    // characters and stops the reading.
    if (table.Name(r).isEmpty()) return QString();
    const TMessageTexts &msg = tables.Texts->MessageTexts;
    const QString key = table.RowKey(r);
    if (key.isEmpty()) return msg.sInputDataError;
    if (table.IsPLU()) {
        if (const int earlier = table.FindName(key, r, r - 1))
            return FormatMessage(msg.sPLUNameRepeat, r, earlier);
        return QString();
    }
    // A department name is refused if any PLU row holds it, so the PLU table must be loaded first.
    if (const int plu = tables.PLU.FindName(key))
        return FormatMessage(msg.sDeptPLUNameRepeat, r, plu);
    if (const int earlier = table.FindName(key, r, r - 1))
        return FormatMessage(msg.sDeptNameRepeat, r, earlier);
    return QString();
}

}  // namespace

QString WithExtension(const QString &path, const QString &ext) {
    // Only a dot after the last '/' counts: "a/shop.PLU" gives "a/shop.DEP", while "a.b/shop"
    // gives "a.b/shop.DEP".
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash) return path.left(dot) + ext;
    return path + ext;
}

QString WithDefaultExtension(const QString &path, const QString &ext) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.lastIndexOf(u'.') > slash ? path : path + ext;
}

QString ExistingItemFile(const QString &path) {
    const QFileInfo info(path);
    if (info.exists()) return path;
    const QDir dir = info.dir();
    if (!dir.exists()) return QString();
    // Hidden files are listed too, and the first name equal to the wanted one in any letter case
    // is taken.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return QString();
}

TFileResult WriteTableText(const TItemTable &table, const QString &path, const TMessageTexts &t) {
    return SaveBytes(path, TableFileBytes(table), t);
}

TFileResult WriteRecyclingText(const TRecyTable &recy, const QString &path,
                               const TMessageTexts &t) {
    return SaveBytes(path, RecyclingFileBytes(recy), t);
}

TFileResult WriteTextLines(const QStringList &lines, const QString &path, const TMessageTexts &t) {
    QString text;
    // The last line is ended by CR LF as well.
    for (const QString &line : lines) text += line + QLatin1String("\r\n");
    return SaveBytes(path, cp1250::Encode(text), t);
}

TReadResult ReadTableText(TItemTables &tables, TItemTable &table, const QString &path) {
    const TMessageTexts &t = tables.Texts->MessageTexts;
    TReadResult result;
    QFile file;
    bool missing;
    if (!OpenForReading(path, file, result, missing, t)) return result;

    // The cells are written while `batch` is alive, so the table sees all of this read's writes
    // within one batch.
    TItemTable::Batch batch(table);
    TLineReader reader(file);
    QString line;
    // Reading stops at the table's last row or at the end of the file. Fields past the last column
    // are dropped, and columns without a field keep their text.
    for (int r = 1; r <= table.LastRow() && reader.Next(line); ++r) {
        QStringList fields;
        SplitText(line, QStringLiteral("\t"), fields);
        const int n = std::min(int(fields.size()), table.LastColumn());
        for (int k = 1; k <= n; ++k) table.SetCell(r, k, fields[k - 1]);
        result.Lines = r;
        // The last row is checked too: a name repeated there must not slip in.
        result.Message = CheckReadRow(tables, table, r);
        if (!result.Message.isEmpty()) break;
    }
    // A read error after some rows leaves those rows in the table but marks the result as failed.
    if (reader.Failed()) {
        result.Ok = false;
        result.Error = CannotRead(t, file.fileName(), file.errorString());
    }
    return result;
}

TReadResult ReadRecyclingText(TRecyTable &recy, const QString &path, const TMessageTexts &t) {
    TReadResult result;
    QFile file;
    bool missing;
    if (!OpenForReading(path, file, result, missing, t)) return result;

    // A file beside the PLU file is the operator's table, even a short one.
    recy.Given = true;
    TLineReader reader(file);
    QString line;
    int next = 1;
    // `next` advances only for lines that are taken, so short lines leave no gap. Entries past the
    // last one read keep what they held.
    while (next <= TRecyTable::Count && reader.Next(line)) {
        QStringList fields;
        SplitText(line, QStringLiteral("\t"), fields);
        if (fields.size() < 2) continue;
        recy.Entry(next++) = {fields[0], fields[1]};
        result.Lines = next - 1;
    }
    if (reader.Failed()) {
        result.Ok = false;
        result.Error = CannotRead(t, file.fileName(), file.errorString());
    }
    return result;
}

QList<TFileToSave> ItemFilesToSave(const TItemTables &tables, const QString &path,
                                   TItemFileSet which) {
    QList<TFileToSave> files;
    // The order is PLU, departments, recycling; `failed` in WriteItemFiles indexes this list.
    if (which.PLU) files.append({path, TableFileBytes(tables.PLU)});
    if (which.Dept) files.append({WithExtension(path, ".DEP"), TableFileBytes(tables.Dept)});
    if (which.Recy) files.append({WithExtension(path, ".RCY"), RecyclingFileBytes(tables.Recy)});
    return files;
}

bool WriteItemFiles(const TItemTables &tables, const QString &path, IOperator &op,
                    TItemFileSet which) {
    // As one set: a file that cannot be written leaves every file of the set
    // as it was, so a PLU file never stands beside the departments of an
    // older save.
    const QList<TFileToSave> files = ItemFilesToSave(tables, path, which);
    QString why;
    qsizetype failed = 0;
    if (SaveFilesAtomically(files, &why, &failed)) return true;
    // The message names the file that could not be written, using the index SaveFilesAtomically
    // reports.
    op.Error(CannotWrite(tables.Texts->MessageTexts, files[failed].Path, why));
    return false;
}

bool WriteItemFiles(TItemTables &tables, const QString &path, IOperator &op) {
    // The default set is all three files, and only a full save clears the modified mark.
    if (!WriteItemFiles(tables, path, op, TItemFileSet{})) return false;
    tables.Modified = false;
    return true;
}

bool ReadItemFiles(TItemTables &tables, const QString &path, IOperator &op) {
    bool complete = true;
    // A check message is shown but does not end the chain, since the file could be opened and
    // read. A read error ends it, because the && below stops at the first false.
    auto take = [&](const TReadResult &r) {
        if (!r.Message.isEmpty()) {
            op.Information(r.Message);
            complete = false;
        }
        if (!r.Ok) {
            op.Error(r.Error);
            complete = false;
        }
        return r.Ok;
    };
    // The modified mark is cleared when all three reads succeeded, even if a check message stopped
    // one of them; `complete` reports such stops.
    if (take(ReadTableText(tables, tables.PLU, path)) &&
        take(ReadTableText(tables, tables.Dept, WithExtension(path, ".DEP"))) &&
        take(ReadRecyclingText(tables.Recy, WithExtension(path, ".RCY"),
                               tables.Texts->MessageTexts)))
        tables.Modified = false;
    return complete;
}
