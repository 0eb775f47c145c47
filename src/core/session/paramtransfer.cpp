/*
 * Moves the register's parameter image, ParamBlockCount blocks, over the link. The download opens
 * its own bracket, reads every block without progress, patches the image from SYSTEM.CFG for the
 * session's items, saves para.hex, writes each block back with progress and then closes the
 * bracket. The upload reads with progress, saves upfun.hex and stores the image's fields in
 * SYSTEM.CFG. Both keep c.Known, when set, in step with the register.
 */
#include "paramtransfer.h"

#include "link/linkengine.h"
#include "session/programstate.h"
#include "session/registerimage.h"
#include "session/staging.h"
#include "session/transferbracket.h"
#include "settings/paramimage.h"
#include "text/operator.h"

namespace {

// Reads the twelve blocks into `image`; stops at the first failed read.
TLinkResult ReadImage(TTransferContext &c, TParamImage &image, bool showProgress) {
    // Only the upload shows this read; the download's bar counts its writes.
    if (showProgress) c.Operator.SetTotal(ParamBlockCount);
    QByteArray block;
    for (int n = 0; n < ParamBlockCount; ++n) {
        if (const TLinkResult r = c.Link.ReadBlock(paramcmd::Read, n, block); r != TLinkResult::Ok)
            return r;
        image.SetBlock(n, block);
        if (showProgress) c.Operator.SetProgress(n + 1);
    }
    return TLinkResult::Ok;
}

}  // namespace

TLinkResult DownloadParameters(TTransferContext &c) {
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;

    // A read that fails leaves the register untouched: nothing is written.
    TParamImage image(c.State.Model.HeaderWidth);
    if (const TLinkResult r = ReadImage(c, image, false); r != TLinkResult::Ok) return r;
    BuildParameterImage(image, c.Items, c.State.SettingsPath());
    // para.hex holds exactly what is about to be written, which a verification later compares with
    // the read-back's upfun.hex.
    SaveStagingFile(c, staging::Para, image.Bytes());

    // Cleared before the first write: a write failing halfway leaves the register holding a mix,
    // so nothing may claim to know its bytes until every block is written.
    if (c.Known) c.Known->Parameters.clear();
    c.Operator.SetTotal(ParamBlockCount);
    for (int n = 0; n < ParamBlockCount; ++n) {
        if (const TLinkResult r = c.Link.WriteBlock(paramcmd::Write, n, image.Block(n));
            r != TLinkResult::Ok)
            return r;
        c.Operator.SetProgress(n + 1);
    }
    if (c.Known) c.Known->Parameters = image.Bytes();
    return CloseOwnBracket(c);
}

TLinkResult UploadParameters(TTransferContext &c) {
    TParamImage image(c.State.Model.HeaderWidth);
    // A read that fails leaves SYSTEM.CFG and the staging copy as they were.
    if (const TLinkResult r = ReadImage(c, image, true); r != TLinkResult::Ok) return r;
    // Saved, and the known bytes updated, before SYSTEM.CFG is written, so a store failure still
    // leaves the read image on record.
    SaveStagingFile(c, staging::UpFun, image.Bytes());
    if (c.Known) c.Known->Parameters = image.Bytes();
    QString error;
    // The read succeeded but the session still fails, naming the settings path and the store's
    // reason.
    if (!StoreParameterImage(image, c.State.SettingsPath(), &error)) {
        c.Operator.Error(
            c.State.Texts.MessageTexts.sParametersNotSaved.arg(c.State.SettingsPath(), error));
        return TLinkResult::Failed;
    }
    return TLinkResult::Ok;
}
