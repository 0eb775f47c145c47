#pragma once
// Copies of what is on the register, taken through the ordinary upload
// session into a state of their own, so the operator's tables stay as they are:
// a backup before a download overwrites the register, and the read-back that
// verifies a download.
//
// A copy's state has its own program folder with a copy of SYSTEM.CFG: the
// parameters it reads land in that copy, never in the program's settings.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "model/transferitems.h"
#include "session/programstate.h"
#include "session/registerimage.h"
#include "session/sessionresult.h"

class IOperator;
class TLinkEngine;

// A state for a copy: the live state's model, port, trace and name widths,
// with `dir` (made when missing) as its program folder holding a copy of the
// live SYSTEM.CFG. Empty error when it could be made.
std::unique_ptr<TProgramState> CopyState(const TProgramState &live, const QString &dir,
                                         QString &error);

// Runs an upload session of `items` on `copy` (PLU rows first..last).
bool ReadRegister(TProgramState &copy, TLinkEngine &link, IOperator &op, const TUploadItems &items,
                  int first, int last);

// The upload items that hold what the download items overwrite.
TUploadItems ItemsToBackUp(const TDownloadItems &download);

// ---- backup ----------------------------------------------------------------

namespace backupfiles {
inline const QString ItemSet = "register.PLU";  // with register.DEP and register.RCY
inline const QString About = "backup.txt";
inline const QString Settings = "SYSTEM.CFG";
}  // namespace backupfiles

struct TBackup {
    QString Dir;  // the backup's folder, with a trailing separator
    int ModelNo = -1;
    QString Taken;  // yyyy-MM-dd HH:mm:ss
    TUploadItems Items;
    int RangeFirst = 1, RangeLast = 0;
    QString Address;  // the port the register answered on
    int EcrNo = 0;    // the register's number in its parameters; 0 when not read
    // What the register held: the records the download overwrites.
    TRegisterImage Image;
    QString Error;  // empty when the backup is complete
    bool Ok() const { return Error.isEmpty(); }
};

// The folder backups go to by default: backups/ of the program folder.
QString DefaultBackupRoot(const TProgramState &state);

// The records a download of `download` overwrites on the register: the PLUs
// of its range, the departments it sends (those with a name), the recycling
// area, the parameter image and the fast keys. Only what the model can read.
TImageParts PartsToBackUp(const TProgramState &live, const TDownloadRequest &download);

// Reads the records that `download` would overwrite from the register, as
// the register's own bytes, into a new folder of `root` named by the time
// (backups/2026-12-13T10-42-07/, or -2, -3 ... when that name is taken; the
// folder is made by this backup alone). Beside the image, for people: the item
// file set register.PLU/.DEP/.RCY, a SYSTEM.CFG with the register's
// parameters and fast keys, and backup.txt naming the register and what was
// read; the image's manifest lists them all. A failed backup removes the files
// it made (and its folder) and says why.
TBackup BackupRegister(const TProgramState &live, TLinkEngine &link, IOperator &op,
                       const TDownloadRequest &download, const QString &root);

// The backups of a folder, newest first (folders whose image loads).
QList<TBackup> ListBackups(const QString &root);
// The backup of `dir`; `texts` word why a folder holds none that can be sent.
TBackup ReadBackup(const QString &dir, const TMessageTexts &texts = EnglishMessageTexts());

struct TRestoreResult {
    TSessionResult Session;
    // Why nothing was sent: the backup did not load, or the register is not
    // one it can go to. Empty when the session ran (or failed on the line).
    QString Refusal;
    bool Ok() const { return Refusal.isEmpty() && Session.Ok(); }
};

// Sends a backup's image back to the register over the live state's port,
// byte for byte: every record it holds and no other. The folder is checked
// again first, and the register must be of the backup's model, record width
// and price decimals; otherwise nothing is sent.
TRestoreResult RestoreBackup(const TProgramState &live, TLinkEngine &link, IOperator &op,
                             const TBackup &backup);

// ---- clearing PLUs ---------------------------------------------------------

// Rows first..last with no name: a download clears those PLUs on the register.
int EmptyRowsInRange(const TItemTable &plu, int first, int last);

// ---- verify ----------------------------------------------------------------

struct TRecordDifference {
    TUploadItem Kind = TUploadItem::PLU;
    // Its name in the live state's texts ("PLU", "department", "recycling",
    // "parameter", "fast keys" in English).
    QString Item;
    int Record = 0;  // row, entry, block or key number
    QString Field;
};

struct TVerifyResult {
    bool ReadOk = false;                   // every read-back ran to its end
    int Checked = 0;                       // records compared
    int Resent = 0;                        // records sent a second time after a first difference
    QList<TRecordDifference> Differences;  // what still differs after the re-send
};

// Reads back every record a download of `items` (PLU rows first..last) sent
// and compares it byte for byte with what the live tables send; a record that
// differs is sent once more and compared again. Rows that still differ are
// marked like refused ones.
TVerifyResult VerifyDownload(TProgramState &live, TLinkEngine &link, IOperator &op,
                             const TDownloadItems &items, int first, int last);
