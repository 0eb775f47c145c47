#include "inifile.h"

#include <QFile>

#include "text/cp1250.h"
#include "text/savefile.h"

namespace {

QByteArray Trimmed(const QByteArray &b) {
    return b.trimmed();
}

// The name in "[name]"; a line with no "]" names the section up to its end.
bool SectionName(const QByteArray &line, QByteArray &name) {
    const QByteArray t = Trimmed(line);
    if (!t.startsWith('[')) return false;
    const qsizetype close = t.indexOf(']');
    name = Trimmed(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

// The key of "key=value"; false for comments and lines without "=".
bool KeyName(const QByteArray &line, QByteArray &key) {
    const QByteArray t = Trimmed(line);
    if (t.isEmpty() || t.startsWith(';')) return false;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0) return false;
    key = Trimmed(t.left(eq));
    return true;
}

bool SameName(const QByteArray &a, const QString &b) {
    return cp1250::Decode(a).compare(b, Qt::CaseInsensitive) == 0;
}

bool Quoted(const QByteArray &v) {
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// A value as the file holds it. A line break would split its line and could
// start a section or a key of its own, so it becomes a blank.
QByteArray StoredValue(const QString &value) {
    QByteArray v = cp1250::Encode(value);
    for (char &c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}

// A text that must read back as it was given: one that the reading would
// change (blanks at either end, one pair of enclosing quotes) goes in double
// quotes, which the reading takes off again.
QString ProtectedText(const QString &text) {
    const QString t = text.trimmed();
    const bool quoted =
        t.size() >= 2 && (t.front() == u'"' || t.front() == u'\'') && t.back() == t.front();
    if (!text.isEmpty() && (t.size() != text.size() || quoted)) return '"' + text + '"';
    return text;
}

}  // namespace

TIniFile::TIniFile(const QString &path) : Path(path) {
    Load();
}

void TIniFile::Load() {
    Lines.clear();
    Ends.clear();
    LineEnd = "\r\n";
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray all = f.readAll();
    if (all.isEmpty()) return;
    if (!all.contains("\r\n") && all.contains('\n')) LineEnd = "\n";
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype nl = all.indexOf('\n', start);
        const qsizetype stop = nl < 0 ? all.size() : nl + 1;
        QByteArray line = all.mid(start, stop - start);
        QByteArray end;
        if (line.endsWith('\n')) end = line.endsWith("\r\n") ? "\r\n" : "\n";
        line.chop(end.size());
        Lines.append(line);
        Ends.append(end);
        start = stop;
    }
}

void TIniFile::InsertLine(int at, const QByteArray &line) {
    if (at > 0 && Ends[at - 1].isEmpty()) Ends[at - 1] = LineEnd;
    Lines.insert(at, line);
    Ends.insert(at, LineEnd);
}

TIniFile::Found TIniFile::Find(const QString &section, const QString &key) const {
    Found f;
    bool inSection = false;
    for (int i = 0; i < Lines.size(); ++i) {
        QByteArray name;
        if (SectionName(Lines[i], name)) {
            if (inSection) break;  // the first section of that name is the one
            inSection = SameName(name, section);
            if (inSection) f.SectionLine = f.LastKeyLine = i;
            continue;
        }
        if (!inSection || !KeyName(Lines[i], name)) continue;
        f.LastKeyLine = i;
        if (f.KeyLine < 0 && SameName(name, key)) f.KeyLine = i;
    }
    return f;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
    const Found f = Find(section, key);
    if (f.KeyLine < 0) return def;
    const QByteArray &line = Lines[f.KeyLine];
    QByteArray v = Trimmed(line.mid(line.indexOf('=') + 1));
    if (Quoted(v)) v = v.mid(1, v.size() - 2);
    return cp1250::Decode(v);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
    const QString s = ReadString(section, key, QString()).trimmed();
    if (s.isEmpty()) return def;
    bool ok = false;
    int v;
    if (s.startsWith('$'))
        v = s.mid(1).toInt(&ok, 16);
    else if (s.startsWith("0x", Qt::CaseInsensitive))
        v = s.mid(2).toInt(&ok, 16);
    else
        v = s.toInt(&ok, 10);
    return ok ? v : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
    return Find(section, key).KeyLine >= 0;
}

bool TIniFile::SectionExists(const QString &section) const {
    return Find(section, QString()).SectionLine >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const {
    QStringList keys;
    const Found f = Find(section, QString());
    if (f.SectionLine < 0) return keys;
    for (int i = f.SectionLine + 1; i <= f.LastKeyLine; ++i) {
        QByteArray name;
        if (KeyName(Lines[i], name)) keys << cp1250::Decode(name);
    }
    return keys;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    // Another user of the file may have written since: start from what it holds.
    if (BatchDepth == 0) Load();
    const QByteArray line = cp1250::Encode(key) + '=' + StoredValue(value);
    const Found f = Find(section, key);
    if (f.KeyLine >= 0) {
        if (Lines[f.KeyLine] == line) return true;
        Lines[f.KeyLine] = line;
    } else if (f.SectionLine >= 0) {
        InsertLine(f.LastKeyLine + 1, line);
    } else {
        InsertLine(int(Lines.size()), '[' + cp1250::Encode(section) + ']');
        InsertLine(int(Lines.size()), line);
    }
    return Changed();
}

bool TIniFile::WriteText(const QString &section, const QString &key, const QString &text) {
    return WriteString(section, key, ProtectedText(text));
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::DeleteKey(const QString &section, const QString &key) {
    if (BatchDepth == 0) Load();
    const Found f = Find(section, key);
    if (f.KeyLine < 0) return true;
    Lines.removeAt(f.KeyLine);
    Ends.removeAt(f.KeyLine);
    return Changed();
}

QStringList TIniFile::ScanHeaderLines() const {
    QStringList out;
    for (const QByteArray &line : Lines) {
        if (!line.contains("HeaderTxt")) continue;
        out << cp1250::Decode(line.mid(11));
        if (out.size() == 5) break;
    }
    return out;
}

bool TIniFile::Changed() {
    Dirty = true;
    return BatchDepth > 0 ? true : Save();
}

bool TIniFile::Save() {
    QByteArray all;
    all.reserve(Lines.size() * 24);
    for (int i = 0; i < Lines.size(); ++i) all += Lines[i] + Ends[i];
    if (!SaveFileAtomically(Path, all, &Error)) return false;
    Dirty = false;
    Error.clear();
    return true;
}
