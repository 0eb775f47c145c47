#pragma once
// One register's download as a whole, the same for every front end: the
// check of the change-only download against the register's known image, the
// backup of what is about to be overwritten, the download itself (all of it,
// or the changes alone), the read-back that verifies it, and what the
// transfer log is to say of it. It runs in the session's worker thread on the
// worker's sessions; the front end says afterwards, from the result, what
// happened (the session's error lines have reached its operator on the way).

#include <QString>
#include <functional>

#include "session/changeddownload.h"
#include "session/registercopy.h"
#include "session/sessionresult.h"
#include "session/transferlog.h"

class TItemTable;
class TSessions;
struct TProgramState;
struct TMessageTexts;

// How a register's download ended; the numbers are veltrano-cli's exit
// statuses for them.
enum class TDownloadEnd {
    Ok = 0,
    Failed = 1,           // the session broke off, a backup or read-back failed
    NotSent = 2,          // nothing was sent: no known image for a change-only download
    Refused = 3,          // the register refused records
    Differs = 4,          // the read-back found records that still differ
    RegisterChanged = 5,  // the spot check found the register not as known: nothing sent
    Cancelled = 130,
};

struct TRegisterDownloadOptions {
    TDownloadRequest Request;
    bool ChangedOnly = false;  // only what differs from the known image
    bool Backup = false;       // back up what is about to be overwritten first
    QString BackupRoot;        // where the backup's folder goes
    bool Verify = false;       // read back what was sent
    quint32 Seed = 0;          // picks the spot check's other records
};

struct TRegisterDownload {
    TDownloadEnd End = TDownloadEnd::Ok;
    // The transfer log's line as far as the download knows it: items, PLUs,
    // acknowledged PLUs, detail, backup and verification. Started: the
    // download came as far as writing, so the log gets a line.
    TTransferLogEntry Log;
    bool Started = false;

    TSessionResult Session;  // of the download (or of the changes alone)
    TPLURange Range;         // the PLU rows it covered
    // A change-only download: what the known image said, and what the spot
    // check compared before the first write.
    TKnownChanges Changes;
    int SpotChecked = 0;
    bool NothingToSend = false;  // every record already right: no register called
    QString Refusal;             // why nothing was sent (no image, the register changed)

    bool BackupAsked = false;
    bool BackupNothingToRead = false;  // none of the items can be read back
    TBackup Backup;                    // Backup.Dir: the folder taken; Error when it failed

    bool Verified = false;  // a read-back ran
    TVerifyResult Verify;

    // Records sent and records already right (-1: none were counted).
    int Sent = -1;
    int AlreadyRight = -1;

    bool Ok() const { return End == TDownloadEnd::Ok; }
};

// Runs the download of `options` over `sessions` (item transfers registered;
// the state is the session's). `cancelled` is the operator's Cancel, kept for
// the whole download: checked between its sessions, since each session's
// port opening starts the link afresh.
TRegisterDownload DownloadToRegister(TSessions &sessions, const TRegisterDownloadOptions &options,
                                     const std::function<bool()> &cancelled);

// The log's words for an end (an exit status of veltrano-cli, or a
// TDownloadEnd): "ok", "refused", ...
QString TransferResultText(int status);
// Fills what every line of the transfer log says of a session over `state`:
// the time (now), the user, the register's name and address, the command and
// the result its end `status` stands for.
void FillTransferLogEntry(TTransferLogEntry &entry, const TProgramState &state,
                          const QString &command, int status);
// The end status of one session that wrote to the register: 0 when it ran to
// its end, 3 when the register refused records, 130 when cancelled, else 1.
int SessionEndStatus(const TSessionResult &result);
// The log's detail of such a session: how it failed, or how many records the
// register refused; empty when neither.
QString SessionEndDetail(const TSessionResult &result, const TMessageTexts &texts);

// The summary's words for how a register's download ended ("records
// refused", "register changed", ...).
QString DownloadEndText(TDownloadEnd end);

// The PLU numbers of `rows` (in the order sent) that the register
// acknowledged, as ranges "1-2,4"; those it refused are left out. The session
// sent them in order: all when the PLU item ran to its end, the first ones
// when it ended in it.
QString AcknowledgedPLUs(const TItemTable &table, const TSessionResult &result,
                         const QList<int> &rows);
// The names the log gives the items of a download ("plu", "department",
// "headlogo" ...).
QStringList LogItemNames(const TDownloadRequest &request);
