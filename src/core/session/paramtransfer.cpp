#include "paramtransfer.h"

#include <cstring>

#include "link/marvoibus.h"
#include "session/programstate.h"
#include "text/operator.h"
#include "session/staging.h"
#include "session/transferbracket.h"
#include "settings/paramimage.h"

namespace {

QByteArray BlockBytes(const TMarvoIBusComm &link) {
    return QByteArray(reinterpret_cast<const char *>(link.BlockData.data()), TBlockData::Size);
}

// Reads the twelve blocks into `image`; false at the first failed read.
bool ReadImage(TTransferContext &c, TParamImage &image, bool showProgress) {
    if (showProgress) c.Operator.SetTotal(ParamBlockCount);
    for (int n = 0; n < ParamBlockCount; ++n) {
        if (!c.Link.ReadBlock(paramcmd::Read, n)) return false;
        image.SetBlock(n, BlockBytes(c.Link));
        if (showProgress) c.Operator.SetProgress(n + 1);
    }
    return true;
}

}  // namespace

bool DownloadParameters(TTransferContext &c) {
    if (!OpenOwnBracket(c)) return false;

    // A read that fails leaves the register untouched: nothing is written.
    TParamImage image(c.State.Model.HeaderWidth);
    if (!ReadImage(c, image, false)) return false;
    BuildParameterImage(image, c.State.DownloadItems, c.State.SettingsPath());
    SaveStagingFile(c.State, staging::Para, image.Bytes());

    c.Operator.SetTotal(ParamBlockCount);
    for (int n = 0; n < ParamBlockCount; ++n) {
        const QByteArray block = image.Block(n);
        std::memcpy(c.Link.BlockData.data(), block.constData(), TBlockData::Size);
        if (!c.Link.WriteBlock(paramcmd::Write, n)) return false;
        c.Operator.SetProgress(n + 1);
    }
    return CloseOwnBracket(c);
}

bool UploadParameters(TTransferContext &c) {
    TParamImage image(c.State.Model.HeaderWidth);
    // A read that fails leaves SYSTEM.CFG and the staging copy as they were.
    if (!ReadImage(c, image, true)) return false;
    SaveStagingFile(c.State, staging::UpFun, image.Bytes());
    QString error;
    if (!StoreParameterImage(image, c.State.SettingsPath(), &error)) {
        c.Operator.Error(QString("The register's parameters could not be saved in %1: %2")
                             .arg(c.State.SettingsPath(), error));
        return false;
    }
    return true;
}
