#pragma once
// The fast sale buttons' transfers inside a download or upload session: the
// simple models send and read the nine-byte table in one block, the others the
// 64-byte table in two (the model table says which). Both keep a copy of what
// they sent or read in the staging folder. What an upload read is kept in
// SYSTEM.CFG, as an editor's OK keeps what the operator typed.

#include <QString>

#include "session/transfercontext.h"

namespace staging {
inline const QString FastKeysSent = "dn_sing.hex";
inline const QString FastKeysRead = "upFastKey.hex";
}  // namespace staging

struct TProgramState;
struct TUploadStep;

// Download item FastSaleButton.
TLinkResult DownloadFastKeys(TTransferContext &c);
// Upload item FastSaleButton: the table of the model's layout, which then goes
// into SYSTEM.CFG; a table that could not be saved there fails the item (the
// operator is told why, and the old file stays as it was).
TLinkResult UploadFastKeys(TTransferContext &c);
// The upload item as the sessions run it: an upload that fails or is
// cancelled puts the tables back as they were, in memory and in SYSTEM.CFG.
TUploadStep FastKeyUploadStep(TProgramState &state);
