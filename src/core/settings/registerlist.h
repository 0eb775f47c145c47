#pragma once
// The shop's registers by name, as SYSTEM.CFG keeps them:
//
//     [Registers]
//     Till1=tcp://10.0.0.21:4001
//     Till2=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0
//     Office=COM3
//     [RegisterGroups]
//     Front=Till1,Till2
//     [RegisterSpeeds]
//     Till1=9600
//
// An address is anything the command line's --port takes: a COM number, a
// device path, a by-id path or tcp://HOST:PORT. [RegisterSpeeds] names the
// session speed the handshake asks a register for when it is not 115200 (a
// device server whose serial side is fixed at one speed cannot follow the
// switch); [Comm] SessionSpeed does the same for the single port of [Comm]
// Port. The sections are read and written through the INI store, so every
// other line of the file stays as it was.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "text/sharedtexts.h"

class TIniFile;

namespace registerkeys {
inline const QString Registers = "Registers";
inline const QString Groups = "RegisterGroups";
inline const QString Speeds = "RegisterSpeeds";
inline const QString SessionSpeed = "SessionSpeed";  // in section Comm: bits per second
// In section Comm: the register of the list the window's sessions talk to
// (empty or absent: the port of [Comm] Port). The command line keeps to
// --port and --register.
inline const QString WindowRegister = "WindowRegister";
// The word that stands for every register of the list.
inline const QString All = "all";
}  // namespace registerkeys

// The speeds a handshake can ask for, in the order of their index in the
// handshake (0..4).
constexpr std::array<int, 5> SessionSpeeds{9600, 19200, 38400, 57600, 115200};
constexpr int DefaultSessionSpeed = 115200;
// The index of `baud` among SessionSpeeds; -1 when it is none of them.
int SessionSpeedIndex(int baud);
// "9600, 19200, 38400, 57600 or 115200".
QString SessionSpeedList();
// "the session speed is 9600, 19200, 38400, 57600 or 115200", in the texts'
// language.
QString SessionSpeedProblem(const TMessageTexts &t = EnglishMessageTexts());

struct TRegisterEntry {
    QString Name;
    QString Address;
    int SessionSpeed = DefaultSessionSpeed;  // bits per second
    bool operator==(const TRegisterEntry &) const = default;
};

struct TRegisterGroup {
    QString Name;
    QStringList Members;
    bool operator==(const TRegisterGroup &) const = default;
};

class TRegisterList {
  public:
    QList<TRegisterEntry> Registers;  // in file order
    QList<TRegisterGroup> Groups;

    // The list as the file holds it; what does not make sense in it is kept
    // as it stands and named by Problems().
    static TRegisterList Read(const TIniFile &ini);
    // Replaces the three sections' keys by the list's (keys that stay keep
    // their lines); every other line of the file is left as it was. Refuses a
    // list with problems. False with the reason.
    bool Write(TIniFile &ini, QString *error = nullptr) const;

    // What is wrong with the list, one line each, in the words of the file
    // ("[Registers] Till 1: ..."); empty when nothing is.
    QStringList Problems(const TMessageTexts &t = EnglishMessageTexts()) const;
    // What is wrong with `name` as the name of a register or a group; empty
    // when it can be one.
    static QString NameProblem(const QString &name, const TMessageTexts &t = EnglishMessageTexts());
    // What is wrong with `address` as a register's address; empty when nothing.
    static QString AddressProblem(const QString &address,
                                  const TMessageTexts &t = EnglishMessageTexts());

    // The register of that name (names compare without regard to case); null
    // when there is none.
    const TRegisterEntry *Find(const QString &name) const;
    const TRegisterGroup *FindGroup(const QString &name) const;
    // The registers that `spec` names: NAME,NAME,... where each is a
    // register, a group or "all"; in the order named, each once. An unknown
    // name (or an empty spec) gives an empty list and says why.
    QList<TRegisterEntry> Resolve(const QString &spec, QString *error = nullptr) const;

    // Renames a register, in the groups too; false with the reason when the
    // new name cannot be used.
    bool Rename(const QString &from, const QString &to, QString *error = nullptr,
                const TMessageTexts &t = EnglishMessageTexts());
    // Removes a register, from the groups too (a group left empty goes).
    void Remove(const QString &name);
};

// [Comm] SessionSpeed, the session speed of the single port; 115200 when the
// key is absent. A value that is no session speed gives -1.
int ReadCommSessionSpeed(const TIniFile &ini);
