#pragma once
// The fast sale buttons' transfers inside a download or upload session: the
// simple models send and read the nine-byte table in one block, the others the
// 64-byte table in two (the model table says which). Both keep a copy of what
// they sent or read in the staging folder.

#include <QString>

#include "session/transfercontext.h"

namespace staging {
inline const QString FastKeysSent = "dn_sing.hex";
inline const QString FastKeysRead = "upFastKey.hex";
}  // namespace staging

// Download item FastSaleButton.
TLinkResult DownloadFastKeys(TTransferContext &c);
// Upload item FastSaleButton.
TLinkResult UploadFastKeys(TTransferContext &c);
