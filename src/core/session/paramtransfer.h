#pragma once
// The parameter image's transfers inside a download or upload session. The
// download reads the register's image, patches the groups of the session's
// download items with the values of SYSTEM.CFG and writes the whole image
// back, so the register's own bytes survive; the upload reads the image and
// stores every known field in SYSTEM.CFG. Both take the header line width from
// the current model.

#include <QString>

#include "session/transfercontext.h"

namespace paramcmd {
constexpr int Read = 5;   // block n of the image, n = 0..11
constexpr int Write = 1;  // block n of the image
}  // namespace paramcmd

namespace staging {
inline const QString Para = "para.hex";    // the image as the download writes it
inline const QString UpFun = "upfun.hex";  // the image as the upload read it
}  // namespace staging

// Download items parameter, VAT, Message and Service Info: one run writes
// every group whose item DownloadItems holds (and the scale type always).
TLinkResult DownloadParameters(TTransferContext &c);
// Upload item parameter.
TLinkResult UploadParameters(TTransferContext &c);
