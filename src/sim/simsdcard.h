#pragma once
// The register's SD card: the simulated register writes its tables into a
// folder as a register of the family writes them to its card, so the
// program's SD-card import can be tried and tested against the same tables a
// transfer reads. The layouts are the register's own, written apart from the
// program's readers so that the one checks the other:
//
//   PLU.hex        one 80-byte record per PLU of the model (the PLU record as
//                  the register keeps it, price in hundredths), empty = 0xFF
//   DEP.hex        8 x 64 bytes: name 40, tax - 1 at 40, price x 100 signed
//                  little-endian at 41
//   RECYCLE.hex    100 slots of 16 bytes, price x 100 at 7
//   FASTKEY.hex    the eight 64-byte fast key entries as the register keeps them
//   SYSTEMSET.hex  the 3072-byte parameter image

#include <QString>

class TSimRegister;

// Writes the five files into `dir` (made when missing); false with the reason
// when a file cannot be written.
bool WriteSimSDCard(const TSimRegister &r, const QString &dir, QString *error = nullptr);
