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
}  // namespace backupfiles

struct TBackup {
    QString Dir;  // the backup's folder, with a trailing separator
    int ModelNo = -1;
    QString Taken;  // yyyy-MM-dd HH:mm:ss
    TUploadItems Items;
    int RangeFirst = 1, RangeLast = 0;
    QString Error;  // empty when the backup is complete
    bool Ok() const { return Error.isEmpty(); }
};

// The folder backups go to by default: backups/ of the program folder.
QString DefaultBackupRoot(const TProgramState &state);

// Reads the items that `download` would overwrite from the register into a new
// timestamped folder of `root` (backups/2026-12-13T10-42-07/): the item file
// set register.PLU/.DEP/.RCY of the tables read, SYSTEM.CFG with the
// register's parameters, and backup.txt naming the model, the items and the
// PLU range. A failed backup removes its folder and says why.
TBackup BackupRegister(const TProgramState &live, TLinkEngine &link, IOperator &op,
                       const TDownloadRequest &download, const QString &root);

// The backups of a folder, newest first (folders with a readable backup.txt).
QList<TBackup> ListBackups(const QString &root);
// `texts` word why a folder holds no backup.
TBackup ReadBackup(const QString &dir, const TMessageTexts &texts = EnglishMessageTexts());

// Sends a backup back to the register: its item files and the parameters of
// its SYSTEM.CFG, over the live state's port.
TSessionResult RestoreBackup(const TProgramState &live, TLinkEngine &link, IOperator &op,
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
