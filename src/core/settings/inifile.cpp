#include "inifile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "text/cp1250.h"
#include "text/filelock.h"
#include "text/savefile.h"
#include "text/sharedtexts.h"

namespace {

// Line ends, shared by every line that has one.
const QByteArray kCrLf = "\r\n";
const QByteArray kLf = "\n";
const QByteArray kCr = "\r";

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

// The value of a "key=value" line as a read gives it.
QString LineValue(const QByteArray &line) {
    QByteArray v = Trimmed(line.mid(line.indexOf('=') + 1));
    if (Quoted(v)) v = v.mid(1, v.size() - 2);
    return cp1250::Decode(v);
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

TIniFile::TIniFile() : MemoryOnly(true) {}

void TIniFile::Load() {
    if (MemoryOnly) return;  // the lines are all there is
    Lines.clear();
    Ends.clear();
    LineEnd = kCrLf;
    TooLarge = false;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly)) return;
    // One byte more than a settings file may have tells one that is too
    // large; a device or a pipe in its place costs no more than that either.
    const QByteArray all = f.read(MaxFileSize + 1);
    if (all.size() > MaxFileSize) {
        TooLarge = true;
        FileSize = std::max<qint64>(f.size(), all.size());
        Error = EnglishMessageTexts().sSettingsTooLarge.arg(Path, QString::number(FileSize),
                                                            QString::number(MaxFileSize));
        return;
    }
    if (all.isEmpty()) return;
    // A line ends at CR LF, LF or a lone CR (files from old Macs and some
    // editors); each line keeps its own end, and the lines we add take the
    // file's: CR LF when it has any, otherwise LF, otherwise CR.
    bool crlf = false, lf = false, cr = false;
    const char *data = all.constData();
    const qsizetype size = all.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype i = start;
        while (i < size && data[i] != '\r' && data[i] != '\n') ++i;
        Lines.append(QByteArray(data + start, i - start));
        if (i == size) {
            Ends.append(QByteArray());
            break;
        }
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') {
            Ends.append(kCrLf);
            crlf = true;
            start = i + 2;
        } else if (data[i] == '\n') {
            Ends.append(kLf);
            lf = true;
            start = i + 1;
        } else {
            Ends.append(kCr);
            cr = true;
            start = i + 1;
        }
    }
    LineEnd = crlf ? kCrLf : lf ? kLf : cr ? kCr : kCrLf;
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
    return LineValue(Lines[f.KeyLine]);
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

// The lock that writers of the file take turns by: its folder (as the
// file's links resolve), so no lock file stands beside the settings.
static bool LockFolderOf(const QString &path, TFileLock &lock) {
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    return lock.Lock(QFileInfo(target).absolutePath(), TFileLock::TWait::Yes);
}

bool TIniFile::Apply(const TEdit &e, bool note) {
    const Found f = Find(e.Section, e.Key);
    if (e.Delete) {
        if (f.KeyLine < 0) return false;
        Lines.removeAt(f.KeyLine);
        Ends.removeAt(f.KeyLine);
        return true;
    }
    if (f.KeyLine >= 0) {
        if (Lines[f.KeyLine] == e.Line) return false;
        if (note)
            NoteChange(e.Section, e.Key, true, LineValue(Lines[f.KeyLine]), LineValue(e.Line));
        Lines[f.KeyLine] = e.Line;
        return true;
    }
    if (note) NoteChange(e.Section, e.Key, false, QString(), LineValue(e.Line));
    if (f.SectionLine >= 0) {
        InsertLine(f.LastKeyLine + 1, e.Line);
    } else {
        InsertLine(int(Lines.size()), '[' + cp1250::Encode(e.Section) + ']');
        InsertLine(int(Lines.size()), e.Line);
    }
    return true;
}

bool TIniFile::Edit(const TEdit &e) {
    if (BatchDepth > 0 || MemoryOnly) {
        if (!Apply(e, true)) return true;
        if (BatchDepth > 0) Pending << e;
        return Changed();
    }
    // Another user of the file may have written since: start from what it
    // holds, and let no other write come between the read and the save.
    TFileLock lock;
    LockFolderOf(Path, lock);
    Load();
    if (!Apply(e, true)) return true;
    Dirty = true;
    return SaveLines();
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    return Edit({false, section, key, cp1250::Encode(key) + '=' + StoredValue(value)});
}

void TIniFile::NoteChange(const QString &section, const QString &key, bool existed,
                          const QString &old, const QString &value) {
    if (BatchDepth == 0 || (existed && old == value)) return;
    for (TChange &c : ChangeList)
        if (c.Section.compare(section, Qt::CaseInsensitive) == 0 &&
            c.Key.compare(key, Qt::CaseInsensitive) == 0) {
            c.New = value;
            return;
        }
    ChangeList.append({section, key, existed, old, value});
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
    return Edit({true, section, key, QByteArray()});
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

QByteArray TIniFile::Content() const {
    QByteArray all;
    for (int i = 0; i < Lines.size(); ++i) all += Lines[i] + Ends[i];
    return all;
}

bool TIniFile::Save() {
    if (MemoryOnly) {
        Dirty = false;
        return true;
    }
    // What the file holds now, with this batch's edits made again on it: a
    // key another user wrote since the batch began stays.
    TFileLock lock;
    LockFolderOf(Path, lock);
    if (!Pending.isEmpty()) {
        Load();
        for (const TEdit &e : Pending) Apply(e, false);
    }
    return SaveLines();
}

bool TIniFile::SaveLines() {
    // A file too large to have been read is never replaced by what little
    // the store holds of it.
    if (TooLarge) {
        Error = EnglishMessageTexts().sSettingsTooLarge.arg(Path, QString::number(FileSize),
                                                            QString::number(MaxFileSize));
        return false;
    }
    if (!SaveFileAtomically(Path, Content(), &Error)) return false;
    Dirty = false;
    Pending.clear();
    Error.clear();
    return true;
}
