/*
 * Parses a language file into sections and keys stored under case-folded names, keeping the spelt
 * names in file order for listing. Load reads at most MaxSize + 1 bytes so that an oversized file
 * can be told apart, then hands the bytes to FromBytes. FromBytes decodes them and walks the lines
 * once. Contains, Read and Keys fold their arguments the same way before looking up, so any
 * spelling finds the entry.
 */
#include "languagefile.h"

#include <QStringDecoder>

#include "text/cp1250.h"
#include "text/readfile.h"

namespace {

QString Folded(const QString &name) {
    return name.trimmed().toCaseFolded();
}

// The file's bytes as text: UTF-8 when they are valid UTF-8, else Windows-1250.
QString DecodedText(QByteArray bytes, TLanguageFile::TEncoding &encoding) {
    // The UTF-8 byte order mark is taken off before decoding, and remembered in case the bytes
    // turn out not to be UTF-8.
    const QByteArray bom("\xEF\xBB\xBF", 3);
    const bool hasBom = bytes.startsWith(bom);
    if (hasBom) bytes.remove(0, bom.size());
    // A stateless decode of the whole buffer sets the error flag on any invalid sequence, and that
    // flag alone picks the encoding.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        encoding = TLanguageFile::TEncoding::Utf8;
        return text;
    }
    encoding = TLanguageFile::TEncoding::Windows1250;
    // A byte order mark before bytes that are no UTF-8 is no mark: the three
    // bytes are Windows-1250 letters of the first line.
    return cp1250::Decode(hasBom ? bom + bytes : bytes);
}

QString Unquoted(const QString &v) {
    // One pair is removed, and only when both ends hold the same quote character. A single quote
    // character alone stays as it is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

}  // namespace

TLanguageFile TLanguageFile::FromBytes(const QByteArray &bytes) {
    TLanguageFile file;
    if (bytes.isEmpty()) return file;
    const QString text = DecodedText(bytes, file.FileEncoding);
    TSection *section = nullptr;
    // Whether the current header is the first of its name. Keys under a repeated header are
    // skipped, so the first section keeps its values.
    bool firstOfItsName = false;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without ']' takes the rest of the line as its name. "[ String ]" gives
            // "String", which is folded for lookup and kept as spelt for SectionOrder.
            const QString spelt = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            const QString name = Folded(spelt);
            firstOfItsName = !file.Sections.contains(name);
            if (firstOfItsName) file.SectionOrder << spelt;
            // operator[] creates the section on first sight, so a header with no keys still makes
            // IsEmpty false.
            section = &file.Sections[name];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before any header, lines without '=' and lines under a repeated section are
        // ignored.
        if (!section || !firstOfItsName || eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString folded = key.toCaseFolded();
        // Of two keys of one name in a section, the first one's value is kept.
        if (section->Values.contains(folded)) continue;
        QString value = Unquoted(line.mid(eq + 1).trimmed());
        // Only the two characters backslash and n become a line break, and this runs after
        // unquoting, so it applies inside quotes too.
        value.replace(QLatin1String("\\n"), QLatin1String("\n"));
        section->Values.insert(folded, value);
        section->Order << key;
    }
    return file;
}

QString TLanguageFile::Value(const QString &text) {
    QString v = text;
    v.replace(u'\n', QLatin1String("\\n"));
    v.remove(u'\r');
    const QString t = v.trimmed();
    // Carriage returns are dropped. Quotes are added when reading would lose leading or trailing
    // blanks, or when the text itself starts and ends with a matching quote that reading would
    // strip. An empty text stays empty.
    if (!v.isEmpty() && (t.size() != v.size() || Unquoted(t) != t)) return '"' + v + '"';
    return v;
}

TLanguageFile TLanguageFile::Load(const QString &path, QString *error, const TMessageTexts &texts) {
    // No file chosen: the program's own English.
    if (path.isEmpty()) {
        if (error) error->clear();
        return {};
    }
    // Asking for one byte past MaxSize lets a file of exactly MaxSize through, while a larger one
    // shows up as Size > MaxSize.
    const TFileStart start = ReadFileStart(path, MaxSize + 1);
    if (!start.Ok) {
        // A missing file gives an empty file and an empty error text. Only a file that exists but
        // cannot be read reports a reason.
        if (error) *error = start.Exists ? start.Error : QString();
        return {};
    }
    if (start.Size > MaxSize) {
        if (error) *error = texts.sLanguageFileTooLarge.arg(MaxSize);
        return {};
    }
    if (error) error->clear();
    return FromBytes(start.Bytes);
}

bool TLanguageFile::Contains(const QString &section, const QString &key) const {
    const auto s = Sections.constFind(Folded(section));
    return s != Sections.constEnd() && s->Values.contains(Folded(key));
}

QString TLanguageFile::Read(const QString &section, const QString &key, const QString &def) const {
    const auto s = Sections.constFind(Folded(section));
    if (s == Sections.constEnd()) return def;
    const auto v = s->Values.constFind(Folded(key));
    // A key present with an empty value returns that empty text, not def.
    return v == s->Values.constEnd() ? def : *v;
}

QStringList TLanguageFile::Keys(const QString &section) const {
    const auto s = Sections.constFind(Folded(section));
    return s == Sections.constEnd() ? QStringList() : s->Order;
}
