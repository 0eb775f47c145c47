/*
 * Keeps the two service secrets in the Access section as salted PBKDF2-HMAC-SHA-256 hashes and
 * checks answers against them. CheckSecret reads the stored value and writes the factory value's
 * hash when it is empty. It then lets ParseStoredHash refuse any value that is not in the
 * program's own form before any hashing. Last, it derives a key from the trimmed answer with the
 * stored salt and compares it with the stored key. SetSecret and NewPasswordHash make a fresh
 * random salt for each new value, so two hashes of the same secret differ.
 */
#include "servicepassword.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include "settings/inifile.h"

namespace {

// The factory values: what opens until another one is set.
const QString kFactoryServicePassword = QStringLiteral("73608214");
const QString kFactoryAccessCode = QStringLiteral("mirob4826");
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;

struct TStoredHash {
    QByteArray Salt;
    QByteArray Key;
};

// The parts of a stored hash of the program's own form and parameters; false
// for anything else.
bool ParseStoredHash(const QString &stored, TStoredHash &out) {
    // Blanks around the stored value are tolerated, and splitting at '$' must give exactly the
    // scheme, the count, the salt and the key.
    const QStringList parts = stored.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    // The count is compared as text, so "020000" is refused as well. Refusing here keeps the work
    // of a check fixed.
    if (parts[1] != QString::number(PasswordHashIterations)) return false;
    const auto isHex = [](const QString &text) {
        for (QChar c : text)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
                return false;
        return true;
    };
    if (!isHex(parts[2]) || !isHex(parts[3])) return false;
    // Both parts must be all hex before fromHex runs, since fromHex skips characters it cannot
    // read. The salt must have 32 digits and the key 64.
    if (parts[2].size() != 2 * kSaltSize || parts[3].size() != 2 * kKeySize) return false;
    out.Salt = QByteArray::fromHex(parts[2].toLatin1());
    out.Key = QByteArray::fromHex(parts[3].toLatin1());
    return true;
}

QString FactoryValue(TSecret secret) {
    return secret == TSecret::AccessCode ? kFactoryAccessCode : kFactoryServicePassword;
}

bool ConstantTimeEqual(const QByteArray &a, const QByteArray &b) {
    // The loop ORs together the differences of all bytes, so it runs the full length wherever the
    // first difference lies.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

}  // namespace

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations) {
    // The password is the HMAC key. The first round hashes the salt followed by the block index 1
    // as four big-endian bytes. With one block, the output is the 32 bytes of one SHA-256 result.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        // reset keeps the key, so each round is HMAC(password, previous U), and every U is XORed
        // into T. An iterations value of 1 or less returns the first round alone.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < t.size(); ++j) t[j] = char(t[j] ^ u[j]);
    }
    return t;
}

QString PasswordHash(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray key = Pbkdf2Sha256(password.toUtf8(), salt, iterations);
    // The hex is lowercase, for example 16 salt bytes give 32 digits. ParseStoredHash takes either
    // case.
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(key.toHex())}
        .join(u'$');
}

QString NewPasswordHash(const QString &password) {
    QByteArray salt(kSaltSize, '\0');
    // Because each salt is new, a stored hash can never be compared as text with a fresh hash;
    // only a derivation with the stored salt can match it.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return PasswordHash(password, salt);
}

bool IsProgramPasswordHash(const QString &stored) {
    TStoredHash parsed;
    return ParseStoredHash(stored, parsed);
}

bool PasswordMatches(const QString &password, const QString &stored) {
    TStoredHash parsed;
    if (!ParseStoredHash(stored, parsed)) return false;
    // The answer is derived with the stored salt and the fixed count; the count was already
    // checked to be that value.
    return ConstantTimeEqual(Pbkdf2Sha256(password.toUtf8(), parsed.Salt, PasswordHashIterations),
                             parsed.Key);
}

QString TrimAnswer(const QString &answer) {
    // Every character up to U+0020 is cut, tabs and line breaks among them. Other Unicode spaces,
    // such as U+00A0, stay.
    qsizetype begin = 0, end = answer.size();
    while (begin < end && answer[begin].unicode() <= u' ') ++begin;
    while (end > begin && answer[end - 1].unicode() <= u' ') --end;
    return answer.mid(begin, end - begin);
}

QString SecretKey(TSecret secret) {
    return secret == TSecret::AccessCode ? accesskeys::AccessCode : accesskeys::ServicePassword;
}

QString SecretName(TSecret secret, const TMessageTexts &t) {
    return secret == TSecret::AccessCode ? t.sAccessCodeName : t.sServicePasswordName;
}

TSecretCheck CheckSecret(const QString &settingsPath, TSecret secret, const QString &answer) {
    TIniFile ini(settingsPath);
    QString stored = ini.ReadString(accesskeys::Access, SecretKey(secret), QString());
    // A key that is present but empty counts as absent, and so does a missing file.
    if (stored.isEmpty()) {
        // First use: keep the factory value's hash. When the file cannot be
        // written, the hash made here still serves this check.
        stored = NewPasswordHash(FactoryValue(secret));
        ini.WriteString(accesskeys::Access, SecretKey(secret), stored);
    }
    // Broken is kept apart from NoMatch so that a caller can tell a bad setting from a wrong
    // answer.
    if (!IsProgramPasswordHash(stored)) return TSecretCheck::Broken;
    return PasswordMatches(TrimAnswer(answer), stored) ? TSecretCheck::Match
                                                       : TSecretCheck::NoMatch;
}

bool SetSecret(const QString &settingsPath, TSecret secret, const QString &value, QString *error) {
    TIniFile ini(settingsPath);
    // The value is hashed as given. NewSecretProblem is the check of whether an answer could ever
    // match it.
    if (ini.WriteString(accesskeys::Access, SecretKey(secret), NewPasswordHash(value))) return true;
    if (error) *error = ini.LastError();
    return false;
}

QString NewSecretProblem(const QString &value, const TMessageTexts &t) {
    if (value.isEmpty()) return t.sSecretEmpty;
    // " abc" is refused here: an answer loses its blanks before the comparison, so it could never
    // match.
    if (TrimAnswer(value) != value) return t.sSecretBlankEnds;
    return QString();
}

// Both NoMatch and Broken give false.
bool CheckServicePassword(const QString &settingsPath, const QString &answer) {
    return CheckSecret(settingsPath, TSecret::ServicePassword, answer) == TSecretCheck::Match;
}

bool SetServicePassword(const QString &settingsPath, const QString &password) {
    return SetSecret(settingsPath, TSecret::ServicePassword, password);
}

bool CheckAccessCode(const QString &settingsPath, const QString &answer) {
    return CheckSecret(settingsPath, TSecret::AccessCode, answer) == TSecretCheck::Match;
}
