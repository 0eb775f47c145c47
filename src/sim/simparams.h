#pragma once
// The register's parameter image and its two small tables inside the
// simulator. The image is 3072 bytes in twelve blocks, read with command 5
// and written with command 1; a block written is kept under (1, n), so a
// memory file keeps it. A block never written reads as the image of a fresh
// register of its model: its settings in the fields the PC reads
// and writes, and a recognisable byte pattern everywhere else (the register's
// own data), so a test sees at once when the PC disturbs a byte it does not
// own. The field offsets here are the register's own table, written apart
// from the program's so that the one checks the other.
//
//   tariff table  under (159, 0)      22 letters and zeros
//   car messages  under (112, 0..7)   twelve 21-byte records per block

#include <QByteArray>

class TSimRegister;

// Installs the handlers of the parameter and table commands.
void InstallParameterImage(TSimRegister &r);

// The header line width of the register's model.
int SimHeaderWidth(const TSimRegister &r);

// Where the register keeps its fields, for header line width L.
struct TSimParamOffsets {
    int L;
    int HeaderLine(int k) const { return 47 + (k - 1) * L; }  // k = 1..5
    int Trailer(int n) const { return 47 + (4 + n) * L; }     // n = 1..2
    int BarcodeTypes() const { return 47 + 7 * L; }
    int PrintSpeed() const { return 57 + 7 * L; }
    int ScaleType() const { return 82 + 7 * L; }
    int ClerkPWD(int n) const { return 173 + 7 * L + 2 * (n - 1); }
    int ClerkName(int n) const { return 181 + 7 * L + 10 * (n - 1); }
    int Vat(int n) const { return 221 + 7 * L + 2 * (n - 1); }
    int LcdDark() const { return 267 + 7 * L; }
    int BaudRate() const { return 289 + 7 * L; }
    int EcrNo() const { return 652 + 7 * L; }
    int Keeper(int i) const { return 669 + 7 * L + 20 * i; }  // firm, name, surname, tel 1, tel 2
};

// The byte a fresh register keeps at image offset i outside its settings.
inline char SimRegisterByte(int i) {
    return char(0x80 | ((i * 29 + 7) & 0x7F));
}

// The image of a fresh register with header line width L.
QByteArray SimDefaultParamImage(int headerWidth);

// The register's parameter image now (3072 bytes); an image shorter than
// that leaves the bytes after it as they are.
QByteArray SimParamImage(const TSimRegister &r);
void SetSimParamImage(TSimRegister &r, const QByteArray &image);

// The tariff block as written (256 bytes, 0xFF when never written) and the
// eight car blocks (2048 bytes, likewise). The same as SimTable (simtables.h).
QByteArray SimTariffBlock(const TSimRegister &r);
QByteArray SimCarBlocks(const TSimRegister &r);
