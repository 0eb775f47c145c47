#include "servicepassword.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include "settings/inifile.h"

namespace {

// The factory password: what opens the editor until another one is set.
const QString kFactoryServicePassword = QStringLiteral("73608214");
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;
constexpr int kMaxIterations = 10'000'000;

bool ConstantTimeEqual(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

}  // namespace

QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < t.size(); ++j) t[j] = char(t[j] ^ u[j]);
    }
    return t;
}

QString PasswordHash(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray key = Pbkdf2Sha256(password.toUtf8(), salt, iterations);
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(key.toHex())}
        .join(u'$');
}

QString NewPasswordHash(const QString &password) {
    QByteArray salt(kSaltSize, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return PasswordHash(password, salt);
}

bool PasswordMatches(const QString &password, const QString &stored) {
    const QStringList parts = stored.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations) return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    if (salt.isEmpty() || expected.size() != kKeySize) return false;
    return ConstantTimeEqual(Pbkdf2Sha256(password.toUtf8(), salt, iterations), expected);
}

QString TrimAnswer(const QString &answer) {
    qsizetype begin = 0, end = answer.size();
    while (begin < end && answer[begin].unicode() <= u' ') ++begin;
    while (end > begin && answer[end - 1].unicode() <= u' ') --end;
    return answer.mid(begin, end - begin);
}

bool CheckServicePassword(const QString &settingsPath, const QString &answer) {
    TIniFile ini(settingsPath);
    QString stored = ini.ReadString(accesskeys::Access, accesskeys::ServicePassword, QString());
    if (stored.isEmpty()) {
        // First use: keep the factory password's hash. When the file cannot be
        // written, the hash made here still serves this check.
        stored = NewPasswordHash(kFactoryServicePassword);
        ini.WriteString(accesskeys::Access, accesskeys::ServicePassword, stored);
    }
    return PasswordMatches(TrimAnswer(answer), stored);
}

bool SetServicePassword(const QString &settingsPath, const QString &password) {
    TIniFile ini(settingsPath);
    return ini.WriteString(accesskeys::Access, accesskeys::ServicePassword,
                           NewPasswordHash(password));
}
