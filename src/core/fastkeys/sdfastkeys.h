#pragma once
// The fast sale buttons as a register writes them to its SD card: eight
// entries of 64 bytes in the journal models' layout (kind, key number, sign,
// eight code slots of 7 bytes at 3 + 7k).

#include <QString>
#include <array>

#include "fastkeys/fastkeys.h"

// Reads the file into the journal table. Every entry is read, also one whose
// first byte is 0xFF (kind 255 reads all eight slots); sign 0xFF reads as 0.
// A slot is read while the kind allows it (kind 0 none, 1 one, 2 four, any
// other all eight); slots beyond keep their texts. A slot becomes empty when
// its first byte is 0xFF, its value is 0, or its bytes are no packed decimal
// number (such as the empty-slot mark of the block transfers, six zero bytes
// and 0xFF); otherwise it becomes the decimal text of its value. An empty file
// changes nothing; bytes beyond the end read as zeros. False with the system's
// reason when the file cannot be read (the table is then as it was).
bool ImportSDFastKeys(std::array<TSignEJ, FastKeyCount> &keys, const QString &path, QString *error);
