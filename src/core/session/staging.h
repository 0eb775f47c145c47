#pragma once
// Staging files: a raw copy of what a transfer sent or read, in the staging
// folder of the program folder, overwritten each time. Support reads them; the
// program does not (except the logo's).

#include <QByteArray>
#include <QString>

struct TTransferContext;

namespace staging {
inline const QString DownloadPLU = "downloadplu.hex";
inline const QString DownloadDep = "downloadDep.hex";
inline const QString UploadPLU = "uploadplu.hex";
inline const QString UploadDep = "uploadDep.hex";
inline const QString Recycle = "Recycle.hex";
}  // namespace staging

// Replaces the staging file `name` with `bytes`; false when it could not be
// written. A transfer goes on regardless (the copy is for support only), but
// the operator hears of it when the session ends: the copy then holds older
// data than the transfer's.
bool SaveStagingFile(TTransferContext &c, const QString &name, const QByteArray &bytes);
