#pragma once
// The service password that guards the service information editor. The
// settings file keeps it only as a salted, stretched hash (PBKDF2 with
// HMAC-SHA-256) under [Access] ServicePassword:
//     pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>
// When the key is absent, the hash of the factory password is made with a new
// random salt and written there on first use, so the factory password keeps
// working until someone sets another one. A value that is not such a hash
// opens nothing (delete the key to return to the factory password).

#include <QByteArray>
#include <QString>

namespace accesskeys {
inline const QString Access = "Access";
inline const QString ServicePassword = "ServicePassword";
}  // namespace accesskeys

constexpr int PasswordHashIterations = 20000;

// PBKDF2-HMAC-SHA-256 with one 32-byte output block.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations);

// The stored form of a password with the given salt, or with a new random
// 16-byte salt.
QString PasswordHash(const QString &password, const QByteArray &salt,
                     int iterations = PasswordHashIterations);
QString NewPasswordHash(const QString &password);

// True when `password` matches the stored form. The derived keys are compared
// in time that does not depend on where they differ; a malformed stored form
// matches nothing.
bool PasswordMatches(const QString &password, const QString &stored);

// An input box's answer without leading and trailing blanks and control
// characters.
QString TrimAnswer(const QString &answer);

// The service password check: the answer trimmed and compared with the stored
// hash, which is made from the factory password when absent.
bool CheckServicePassword(const QString &settingsPath, const QString &answer);

// Replaces the stored hash by one of `password`; false when the file could not
// be written.
bool SetServicePassword(const QString &settingsPath, const QString &password);
