#include "fastkeytransfer.h"

#include "fastkeys/fastkeys.h"
#include "link/marvoibus.h"
#include "model/model.h"
#include "session/programstate.h"
#include "session/staging.h"
#include "session/transferbracket.h"
#include "text/operator.h"

namespace {

bool NineByteLayout(const TTransferContext &c) {
    return ModelRow(c.State.Model.ModelNo).FastKeys == TFastKeyLayout::Nine;
}

}  // namespace

TLinkResult DownloadFastKeys(TTransferContext &c) {
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;
    const TFastKeyTables &t = c.State.FastKeys;
    const QByteArray image =
        NineByteLayout(c) ? NineByteImage(t.FastKeys) : JournalImage(t.FastKeysEJ);
    const int blocks = int(image.size() / TBlockData::Size);
    SaveStagingFile(c.State, staging::FastKeysSent, image);
    c.Operator.SetTotal(blocks);
    for (int n = 0; n < blocks; ++n) {
        if (const TLinkResult r =
                c.Link.WriteBlock(fastkeycmd::Write, n, TBlockData::Nth(image, n));
            r != TLinkResult::Ok)
            return r;
        c.Operator.SetProgress(n + 1);
    }
    return CloseOwnBracket(c);
}

TLinkResult UploadFastKeys(TTransferContext &c) {
    TFastKeyTables &t = c.State.FastKeys;
    const bool nine = NineByteLayout(c);
    const int blocks = nine ? 1 : 2;
    QByteArray read, block;
    TLinkResult result = TLinkResult::Ok;
    c.Operator.SetTotal(blocks);
    for (int n = 0; n < blocks; ++n) {
        c.Link.BlockData.Clear();
        result = c.Link.ReadBlock(fastkeycmd::Read, n, block);
        if (result != TLinkResult::Ok) break;
        c.Operator.SetProgress(n + 1);
        read.append(block);
        if (nine)
            ReadNineByteBlock(block, t.FastKeys);
        else
            ReadJournalBlock(block, n, t.FastKeysEJ);
    }
    // What came, also when not all of it did.
    SaveStagingFile(c.State, staging::FastKeysRead, read);
    return result;
}
