#pragma once
// What a simulated register heard, as short texts a test can compare: one
// "command/block" per frame, "?" for a frame it could not understand (sent at
// another speed than it listens on).

#include <QByteArray>
#include <QString>
#include <QStringList>

class TSimRegister;

// The frames of the register's log, in order; `withUnknown` keeps the "?".
QStringList Frames(const TSimRegister &r, bool withUnknown = true);

// "command/first" .. "command/last".
QStringList Blocks(int command, int first, int last);

// The frames that open every session: handshake, identity, status.
inline const QStringList kOpening = {"14/1", "14/16", "0/0"};
// The connect of a transfer's own bracket.
inline const QStringList kBracket = {"14/1", "14/16"};

inline QByteArray Hex(const char *hex) {
    return QByteArray::fromHex(hex);
}
