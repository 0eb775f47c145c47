#pragma once
// Head Logo and Tail Logo: a picture file becomes the register's logo record,
// which is kept in logo.hex in the program folder and sent at once in a
// download session of the one item Logo. The transfer sends whatever logo.hex
// holds, so it always sends what the last command converted.
//
// The command in steps, for every front end:
//   const TDownloadRequest request = LogoDownload(kind);
//   QByteArray record;
//   if (!ConvertLogoFile(state, path, op, record)) return;   // told the operator
//   ... the GUI shows LogoImage(record) and asks Send or Cancel ...
//   if (!StageLogo(state, record, op)) return;               // logo.hex unchanged
//   sessions.Download(request);

#include <QByteArray>
#include <QString>

#include "logo/logo.h"
#include "session/transfercontext.h"

class IOperator;
struct TProgramState;

// The request of a logo download: the one item Logo, of `kind`.
TDownloadRequest LogoDownload(TLogoKind kind);

// Checks the picture file and converts it. When the file does not exist:
// "File is not exist!"; when it is empty or longer than 8192 bytes: "Not a
// valid file!"; when it is no picture the reader knows, or too tall for a
// logo: the reader's reason. Each as an error box, and false.
bool ConvertLogoFile(const TProgramState &state, const QString &path, IOperator &op,
                     QByteArray &record);

// logo.hex in the program folder.
QString LogoFilePath(const TProgramState &state);

// Replaces logo.hex with the record; false (with an error box saying why)
// when it could not be written, and logo.hex is as it was.
bool StageLogo(const TProgramState &state, const QByteArray &record, IOperator &op);

// Download item Logo: logo.hex in blocks of 256 bytes, command 99, block
// number index * 256 + kind. An empty logo.hex sends nothing.
TLinkResult DownloadLogo(TTransferContext &c);
