#pragma once
// The two secrets of the service functions, kept in SYSTEM.CFG only as salted,
// stretched hashes (PBKDF2 with HMAC-SHA-256):
//     [Access] ServicePassword  guards the service information editor
//     [Access] AccessCode       guards the program download
// each in the form
//     pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>
// When a key is absent, the hash of the factory value is made with a new
// random salt and written there on first use, so the factory value keeps
// working until someone sets another one.
//
// The program makes every hash with its own parameters (the scheme, 20 000
// iterations, a 16-byte salt, a 32-byte key) and takes no other: a stored
// value with other parameters is a broken setting that opens nothing, and it
// is refused before any hashing, so a value with a huge iteration count cannot
// hold the program up. Delete the key to return to the factory value.

#include <QByteArray>
#include <QString>

#include "text/sharedtexts.h"

namespace accesskeys {
inline const QString Access = "Access";
inline const QString ServicePassword = "ServicePassword";
inline const QString AccessCode = "AccessCode";
}  // namespace accesskeys

constexpr int PasswordHashIterations = 20000;

// PBKDF2-HMAC-SHA-256 with one 32-byte output block.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations);

// The stored form of a password with the given salt, or with a new random
// 16-byte salt.
QString PasswordHash(const QString &password, const QByteArray &salt,
                     int iterations = PasswordHashIterations);
QString NewPasswordHash(const QString &password);

// True when `stored` has the program's own form and parameters.
bool IsProgramPasswordHash(const QString &stored);

// True when `password` matches the stored form. The derived keys are compared
// in time that does not depend on where they differ; a stored form that is
// not the program's own matches nothing.
bool PasswordMatches(const QString &password, const QString &stored);

// An input box's answer without leading and trailing blanks and control
// characters.
QString TrimAnswer(const QString &answer);

// The secrets.
enum class TSecret { ServicePassword, AccessCode };
// The settings key of a secret, and its name in messages ("service password").
QString SecretKey(TSecret secret);
QString SecretName(TSecret secret, const TMessageTexts &texts = EnglishMessageTexts());

enum class TSecretCheck {
    Match,
    NoMatch,
    Broken,  // the stored value is not a hash of the program's: nothing matches
};

// The check of an answer: trimmed, then compared with the stored hash, which
// is made from the factory value when absent.
TSecretCheck CheckSecret(const QString &settingsPath, TSecret secret, const QString &answer);

// Replaces the stored hash by one of `value`; false with the reason in `error`
// when the file could not be written.
bool SetSecret(const QString &settingsPath, TSecret secret, const QString &value,
               QString *error = nullptr);

// A new value that a check could never match: empty, or with blanks or
// control characters at its ends (answers lose them). Empty when it is usable.
QString NewSecretProblem(const QString &value, const TMessageTexts &texts = EnglishMessageTexts());

// The service password and the access code as the window checks them.
bool CheckServicePassword(const QString &settingsPath, const QString &answer);
bool SetServicePassword(const QString &settingsPath, const QString &password);
bool CheckAccessCode(const QString &settingsPath, const QString &answer);
