#pragma once
// Every file the program writes goes through here: the bytes go to a
// temporary file beside the target, every write and the final flush are
// checked, and only a complete file replaces the old one. On any failure (a
// full disk, a file size limit, a read-only folder) the old file stays byte
// for byte and the reason comes back.
//
// Written unbuffered: QSaveFile's buffered writes can fail at the flush of its
// commit and still report success, leaving an empty file.

#include <QByteArray>
#include <QString>

// True when `path` now holds `bytes`; otherwise false with the system's reason
// in `error` (when given).
bool SaveFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
