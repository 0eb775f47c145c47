#pragma once
// The register's parameters as it writes them to its SD card: the 3072-byte
// parameter image, stored into SYSTEM.CFG as a parameter upload stores an
// image it read from the register.

#include <QString>

enum class TSystemSetImport {
    Stored,     // the settings file holds the image's fields now
    Empty,      // an empty file: nothing changed
    TooLong,    // longer than an image: not read, the settings untouched
    NotRead,    // the file could not be read
    NotStored,  // the settings file could not be written (it is as it was)
};

struct TSystemSetResult {
    TSystemSetImport What = TSystemSetImport::Empty;
    qint64 Size = 0;  // the file's length (TooLong)
    QString Error;    // the system's reason (NotRead, NotStored)
};

// A file of at most 3072 bytes becomes an image, zero beyond the file's end,
// for header line width L, stored into the settings file at `settingsPath`.
TSystemSetResult ImportSDSystemSet(const QString &path, int headerWidth,
                                   const QString &settingsPath);
