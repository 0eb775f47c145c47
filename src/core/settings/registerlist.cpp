/*
 * Reads, checks, edits and writes the named register list of SYSTEM.CFG, and turns a command-line
 * register spec into registers. Read takes the three sections as they stand and Problems judges
 * them afterwards; Write refuses any list that Problems objects to before it touches the file.
 * Names compare without regard to case throughout: Find, FindGroup, the duplicate checks,
 * Resolve's de-duplication, Rename and Remove all go through SameName or lower-cased names. A
 * speed is kept in bits per second, and -1 marks a value that is none of SessionSpeeds.
 */
#include "registerlist.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "text/helpers.h"

namespace rk = registerkeys;

namespace {

constexpr int MaxNameLength = 32;

bool SameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value of a speed key: its number, or -1 when it is none.
int SpeedOf(const QString &value) {
    bool ok = false;
    const int baud = value.trimmed().toInt(&ok);
    // Trims, then parses, and accepts only a listed speed: "9600 " gives 9600, while "4800", ""
    // and "fast" all give -1.
    return ok && SessionSpeedIndex(baud) >= 0 ? baud : -1;
}

}  // namespace

int SessionSpeedIndex(int baud) {
    // The position found is the index the handshake sends, so 9600 gives 0 and 115200 gives 4.
    for (size_t i = 0; i < SessionSpeeds.size(); ++i)
        if (SessionSpeeds[i] == baud) return int(i);
    return -1;
}

namespace {

// "9600, 19200, 38400, 57600" and "115200": the speeds before the last one
// and the last one.
std::pair<QString, QString> SpeedsAndLast() {
    QStringList speeds;
    for (const int s : SessionSpeeds) speeds << QString::number(s);
    // With the five speeds, mid(0, 4) joins the first four with commas and last() gives 115200, so
    // each caller puts its own word before the last speed.
    return {speeds.mid(0, speeds.size() - 1).join(", "), speeds.last()};
}

}  // namespace

QString SessionSpeedList() {
    const auto [speeds, last] = SpeedsAndLast();
    return speeds + " or " + last;
}

QString SessionSpeedProblem(const TMessageTexts &t) {
    const auto [speeds, last] = SpeedsAndLast();
    return Fill(t.sRegSpeed, speeds, last);
}

TRegisterList TRegisterList::Read(const TIniFile &ini) {
    TRegisterList list;
    for (const QString &name : ini.ReadSection(rk::Registers)) {
        TRegisterEntry e;
        e.Name = name;
        // The address is trimmed but the name is kept as the section returns it.
        e.Address = ini.ReadString(rk::Registers, name, QString()).trimmed();
        list.Registers << e;
    }
    for (const QString &name : ini.ReadSection(rk::Speeds)) {
        const QString value = ini.ReadString(rk::Speeds, name, QString());
        bool known = false;
        for (TRegisterEntry &e : list.Registers)
            if (SameName(e.Name, name)) {
                // Every register whose name matches without regard to case takes the speed, so two
                // entries differing only in case both get it.
                e.SessionSpeed = SpeedOf(value);
                known = true;
            }
        // A speed for no register is kept as a register without an address,
        // so that Problems() names it.
        if (!known) list.Registers << TRegisterEntry{name, QString(), SpeedOf(value)};
    }
    for (const QString &name : ini.ReadSection(rk::Groups)) {
        TRegisterGroup g;
        g.Name = name;
        // Members are split on commas and blank parts dropped: "Till1, ,Till2" gives Till1 and
        // Till2.
        for (const QString &m :
             ini.ReadString(rk::Groups, name, QString()).split(',', Qt::SkipEmptyParts))
            if (!m.trimmed().isEmpty()) g.Members << m.trimmed();
        list.Groups << g;
    }
    return list;
}

QString TRegisterList::NameProblem(const QString &name, const TMessageTexts &t) {
    // The checks run in this order and the first failing one is returned; "Till 1" fails on its
    // space, "-x" because the first character must be a letter or digit, and "ALL" because the
    // reserved word is compared without case.
    static const QRegularExpression allowed("^[A-Za-z0-9][A-Za-z0-9_.-]*$");
    if (name.isEmpty()) return t.sRegNameEmpty;
    if (name.size() > MaxNameLength) return Fill(t.sRegNameTooLong, MaxNameLength);
    if (!allowed.match(name).hasMatch()) return t.sRegNameChars;
    if (SameName(name, rk::All)) return t.sRegNameAll;
    return QString();
}

QString TRegisterList::AddressProblem(const QString &address, const TMessageTexts &t) {
    const QString a = address.trimmed();
    if (a.isEmpty()) return t.sRegNoAddress;
    if (a.contains(',')) return t.sRegAddressComma;
    if (a.startsWith("tcp://", Qt::CaseInsensitive)) {
        const QString rest = a.mid(6);
        const qsizetype colon = rest.lastIndexOf(':');
        bool ok = false;
        const int port = colon > 0 ? rest.mid(colon + 1).toInt(&ok) : 0;
        if (colon <= 0 || !ok || port < 1 || port > 65535) return t.sRegNotTcpAddress;
    }
    return QString();
}

QStringList TRegisterList::Problems(const TMessageTexts &t) const {
    QStringList problems;
    QSet<QString> seen;
    for (const TRegisterEntry &e : Registers) {
        const QString where = "[" + rk::Registers + "] " + e.Name + ": ";
        if (const QString why = NameProblem(e.Name, t); !why.isEmpty()) problems << where + why;
        // Checked before inserting, so a name is reported at its second and every later
        // occurrence, not at its first.
        if (seen.contains(e.Name.toLower())) problems << where + t.sRegNameTwice;
        seen.insert(e.Name.toLower());
        if (e.Address.isEmpty())
            problems << where + t.sRegNoAddressLine;
        else if (const QString why = AddressProblem(e.Address, t); !why.isEmpty())
            problems << where + why;
        // A bad speed is reported under the speeds section, as that is where the value came from.
        if (e.SessionSpeed < 0)
            problems << "[" + rk::Speeds + "] " + e.Name + ": " + SessionSpeedProblem(t);
    }
    QSet<QString> groupsSeen;
    for (const TRegisterGroup &g : Groups) {
        const QString where = "[" + rk::Groups + "] " + g.Name + ": ";
        if (const QString why = NameProblem(g.Name, t); !why.isEmpty()) problems << where + why;
        // A group may not share a register's name, since Resolve would always take the register.
        if (Find(g.Name)) problems << where + t.sRegGroupClash;
        if (groupsSeen.contains(g.Name.toLower())) problems << where + t.sRegGroupTwice;
        groupsSeen.insert(g.Name.toLower());
        if (g.Members.isEmpty()) problems << where + t.sRegGroupEmpty;
        for (const QString &m : g.Members)
            if (!Find(m)) problems << where + Fill(t.sRegGroupNoMember, m, rk::Registers);
    }
    return problems;
}

// Returns the first match; the pointer refers into Registers and stays valid only while the list
// is not changed.
const TRegisterEntry *TRegisterList::Find(const QString &name) const {
    for (const TRegisterEntry &e : Registers)
        if (SameName(e.Name, name)) return &e;
    return nullptr;
}

const TRegisterGroup *TRegisterList::FindGroup(const QString &name) const {
    for (const TRegisterGroup &g : Groups)
        if (SameName(g.Name, name)) return &g;
    return nullptr;
}

QList<TRegisterEntry> TRegisterList::Resolve(const QString &spec, QString *error) const {
    QList<TRegisterEntry> found;
    QSet<QString> taken;
    // De-duplicates by lower-cased name and keeps the first position: with Front=Till1,Till2,
    // "Till1,Front" gives Till1 then Till2.
    const auto take = [&](const TRegisterEntry &e) {
        if (taken.contains(e.Name.toLower())) return;
        taken.insert(e.Name.toLower());
        found << e;
    };
    const auto fail = [&](const QString &why) {
        if (error) *error = why;
        return QList<TRegisterEntry>();
    };
    const QStringList names = spec.split(',', Qt::SkipEmptyParts);
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty()) continue;
        if (SameName(name, rk::All)) {
            if (Registers.isEmpty())
                return fail("\"all\": SYSTEM.CFG names no register ([" + rk::Registers +
                            "] NAME=ADDRESS)");
            for (const TRegisterEntry &e : Registers) take(e);
        } else if (const TRegisterEntry *e = Find(name)) {
            take(*e);
        } else if (const TRegisterGroup *g = FindGroup(name)) {
            for (const QString &m : g->Members)
                if (const TRegisterEntry *member = Find(m)) take(*member);
        } else {
            QStringList known;
            for (const TRegisterEntry &r : Registers) known << r.Name;
            QStringList groups;
            for (const TRegisterGroup &gr : Groups) groups << gr.Name;
            QString why = "no register or group " + name + " in SYSTEM.CFG";
            why += known.isEmpty()
                       ? " (it names no register: [" + rk::Registers + "] NAME=ADDRESS)"
                       : " (registers: " + known.join(", ") +
                             (groups.isEmpty() ? QString() : "; groups: " + groups.join(", ")) +
                             ")";
            // One unknown name fails the whole spec and drops everything already found.
            return fail(why);
        }
    }
    // Reached by an empty spec or one of only commas and spaces.
    if (found.isEmpty()) return fail("no register named");
    return found;
}

bool TRegisterList::Rename(const QString &from, const QString &to, QString *error,
                           const TMessageTexts &t) {
    const auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (const QString why = NameProblem(to, t); !why.isEmpty()) return fail(to + ": " + why);
    if (!Find(from)) return fail(Fill(t.sRegNoRegister, from));
    // Renaming to the same name in another case (till1 to Till1) is allowed; any other name
    // already used by a register or group is refused.
    if (!SameName(from, to) && (Find(to) || FindGroup(to))) return fail(Fill(t.sRegNameTaken, to));
    for (TRegisterEntry &e : Registers)
        if (SameName(e.Name, from)) e.Name = to;
    for (TRegisterGroup &g : Groups)
        for (QString &m : g.Members)
            if (SameName(m, from)) m = to;
    return true;
}

void TRegisterList::Remove(const QString &name) {
    Registers.removeIf([&](const TRegisterEntry &e) { return SameName(e.Name, name); });
    for (TRegisterGroup &g : Groups)
        g.Members.removeIf([&](const QString &m) { return SameName(m, name); });
    // Also removes any group that was already empty.
    Groups.removeIf([](const TRegisterGroup &g) { return g.Members.isEmpty(); });
}

bool TRegisterList::Write(TIniFile &ini, QString *error) const {
    // Problems is checked with the English texts, so the error is in English.
    if (const QStringList problems = Problems(); !problems.isEmpty()) {
        if (error) *error = problems.join('\n');
        return false;
    }
    TIniFile::Batch batch(ini);
    bool ok = true;
    // Keys that go; then the list's, a key that stays keeping its line.
    const auto keepOnly = [&](const QString &section, const QStringList &names) {
        for (const QString &key : ini.ReadSection(section)) {
            const bool stays =
                std::any_of(names.begin(), names.end(), [&](const QString &n) { return n == key; });
            // The call comes before `&& ok` so that every key is still deleted after an earlier
            // failure.
            if (!stays) ok = ini.DeleteKey(section, key) && ok;
        }
    };
    QStringList names, fixed, groups;
    for (const TRegisterEntry &e : Registers) {
        names << e.Name;
        // A register at the default speed gets no speed key, and keepOnly deletes any it had.
        if (e.SessionSpeed != DefaultSessionSpeed) fixed << e.Name;
    }
    for (const TRegisterGroup &g : Groups) groups << g.Name;
    keepOnly(rk::Registers, names);
    keepOnly(rk::Speeds, fixed);
    keepOnly(rk::Groups, groups);
    for (const TRegisterEntry &e : Registers) {
        ok = ini.WriteString(rk::Registers, e.Name, e.Address) && ok;
        if (e.SessionSpeed != DefaultSessionSpeed)
            ok = ini.WriteString(rk::Speeds, e.Name, QString::number(e.SessionSpeed)) && ok;
    }
    for (const TRegisterGroup &g : Groups)
        ok = ini.WriteString(rk::Groups, g.Name, g.Members.join(',')) && ok;
    // Commits only when every delete and write succeeded; otherwise the batch is discarded and the
    // store's last error is returned.
    if (ok) ok = batch.Commit();
    if (!ok) {
        if (error) *error = ini.LastError();
        batch.Discard();
    }
    return ok;
}

int ReadCommSessionSpeed(const TIniFile &ini) {
    // An absent key means the default 115200; a key that is present but empty or not a listed
    // speed gives -1.
    if (!ini.ValueExists(appkeys::Comm, rk::SessionSpeed)) return DefaultSessionSpeed;
    return SpeedOf(ini.ReadString(appkeys::Comm, rk::SessionSpeed, QString()));
}
