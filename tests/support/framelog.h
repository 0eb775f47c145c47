#pragma once
// What a simulated register heard, as short texts a test can compare: one
// "command/block" per frame, "?" for a frame it could not understand (sent at
// another speed than it listens on).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

class TSimRegister;

// The frames of the register's log, in order; `withUnknown` keeps the "?".
QStringList Frames(const TSimRegister &r, bool withUnknown = true);

// `frames` with each run of one frame taken once. On a loaded machine an
// answer may come after its reply window, and the link sends the frame again:
// what was sent, compared this way, does not depend on scheduling. (The exact
// count of repeats is the link tests' business, on scripted ports.)
QStringList WithoutRepeats(const QStringList &frames);

// The end of a failed session's log from its first disconnect on: four
// abandoning disconnects. The first is understood ("14/2") and puts the
// register back at its own speed, so the other three go unheard ("?"), three
// sends each. When the answer to the first came after its reply window, it
// was sent again, unheard, up to twice: nine to eleven "?" in all.
::testing::AssertionResult IsFourAbandoningDisconnects(const QStringList &tail);

// "command/first" .. "command/last".
QStringList Blocks(int command, int first, int last);

// The frames that open every session: handshake, identity, status.
inline const QStringList kOpening = {"14/1", "14/16", "0/0"};
// The connect of a transfer's own bracket.
inline const QStringList kBracket = {"14/1", "14/16"};

inline QByteArray Hex(const char *hex) {
    return QByteArray::fromHex(hex);
}
