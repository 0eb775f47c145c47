// The settings store: the input is a settings file (up to the first byte
// 0x1E), then a section name, a key name and a text. The file is read, the
// text written under the key (as the editors write texts), and the file read
// again: the key must give the text back exactly (line breaks become blanks,
// never a new line), and every other key its old value.
#include <QFile>
#include <QHash>
#include <QPair>

#include "fuzzsupport.h"
#include "settings/inifile.h"
#include "text/cp1250.h"

namespace {

// A section or key name as the program writes them: letters, digits, blanks
// inside, a few signs; never empty.
QString NameOf(const QByteArray &bytes, const char *fallback) {
    QString name;
    for (char c : bytes)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == ' ' || c == '.' || c == '-' || c == '_' || c == '%' || c == '+')
            name += QLatin1Char(c);
    name = name.trimmed();
    return name.isEmpty() ? QString(fallback) : name;
}

// Every section named in the file, as the store reads a section line.
QStringList SectionsOf(const QByteArray &file) {
    QStringList sections;
    for (const QByteArray &raw : file.split('\n')) {
        const QByteArray t = raw.trimmed();
        if (!t.startsWith('[')) continue;
        const qsizetype close = t.indexOf(']');
        sections << cp1250::Decode((close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed());
    }
    return sections;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::EnsureApplication();
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))
            .split('\x1E');
    const QByteArray file = parts.value(0);
    const QString section = NameOf(parts.value(1), "Default");
    const QString key = NameOf(parts.value(2), "Key");
    const QString text = cp1250::Decode(parts.value(3));

    const QString path = fuzz::WorkDir() + "SYSTEM.CFG";
    QFile::remove(path);
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    }
    const TIniFile before(path);
    QList<QPair<QString, QString>> keys;
    QStringList values;
    for (const QString &s : SectionsOf(file)) {
        for (const QString &k : before.ReadSection(s)) {
            keys.append({s, k});
            values << before.ReadString(s, k, "\x01none");
            before.ReadInteger(s, k, -1);
        }
    }
    before.ScanHeaderLines();

    TIniFile ini(path);
    FUZZ_CHECK(ini.WriteText(section, key, text));

    const TIniFile after(path);
    QString expected = text;
    for (QChar &c : expected)
        if (c == u'\r' || c == u'\n') c = u' ';
    FUZZ_CHECK(after.ReadString(section, key, "\x01none") == expected);
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i].first.compare(section, Qt::CaseInsensitive) == 0 &&
            keys[i].second.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        FUZZ_CHECK(after.ReadString(keys[i].first, keys[i].second, "\x01none") == values[i]);
    }
    return 0;
}
