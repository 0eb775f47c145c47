#pragma once
// Every file the program writes goes through here: the bytes go to a
// temporary file beside the target, every write, the final flush and the sync
// to disk are checked, and only a complete file replaces the old one. On any
// failure (a full disk, a file size limit, a read-only folder) the old file
// stays byte for byte and the reason comes back.
//
// The temporary is our own (not QSaveFile's): its name marks it as ours, so
// that one a killed save left can be told from a user's file and removed.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// True when `path` now holds `bytes`; otherwise false with the system's reason
// in `error` (when given). A save that succeeds also removes what an earlier
// save of the same file left behind when the program was killed in it: its
// temporaries beside the file (the file's name, ".veltrano-" and six letters
// or digits, such as shop.PLU.veltrano-aBc1eF) that are older than
// StaleTemporaryAge, so that no save running now loses its own. A save keeps
// the permissions of the file it replaces, and writes through a link into
// the file it points to.
bool SaveFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

constexpr int StaleTemporaryAge = 60;  // s

// The temporaries of earlier saves of `path` that RemoveStaleTemporaries
// would remove now.
QStringList StaleTemporaries(const QString &path);
// Removes them; a temporary that cannot be removed stays (the save stands).
void RemoveStaleTemporaries(const QString &path);

// Whether a save of `path` can start: its temporary is made beside it and
// removed again, the target untouched. The reason why not, or empty.
QString SaveProblem(const QString &path);

// One file of a set that is saved as a whole.
struct TFileToSave {
    QString Path;
    QByteArray Bytes;
};

// Files that belong together (the item file set): every file is first written
// completely to its own temporary beside its target, and only when all of them
// are complete are they renamed over their targets, one after another. When a
// file cannot be written, no target is touched: the temporaries go and every
// old file stays as it was. False then, with the system's reason in `error`
// and the index of the file that failed in `failed` (when given).
//
// Only a rename that fails after the others succeeded (the folder changed
// under the program in that instant) leaves the files before it new; nothing
// is then cut short, and `failed` names the first file that kept its old text.
bool SaveFilesAtomically(const QList<TFileToSave> &files, QString *error = nullptr,
                         qsizetype *failed = nullptr);
