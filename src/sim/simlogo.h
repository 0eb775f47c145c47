#pragma once
// The register's receipt logos inside the simulator. A logo arrives in blocks
// of command 99 with block number index * 256 + kind (0 head, 1 tail); the
// blocks are kept in the register's block store under that number, so a
// memory file keeps them. Block 0 holds the record's header, which says how
// many blocks the logo has.

#include <QByteArray>
#include <QString>
#include <functional>

#include "logo/logo.h"

class TSimRegister;

// The logo of `kind` as received, cut to the length its header gives; empty
// while not every block of it has come.
QByteArray SimLogoRecord(const TSimRegister &r, TLogoKind kind);

// From now on, every logo whose last block arrives is handed to `sink` (on
// the simulator's thread, with the register locked).
void NotifyLogos(TSimRegister &r, std::function<void(TLogoKind, const QByteArray &)> sink);

// Writes the logo as the register prints it, one bit per pixel, as a PNG file;
// false with the reason when the record is no logo or the file cannot be written.
bool SaveLogoPng(const QByteArray &record, const QString &path, QString *error = nullptr);

// "head-logo.png" or "tail-logo.png".
QString LogoPngName(TLogoKind kind);
