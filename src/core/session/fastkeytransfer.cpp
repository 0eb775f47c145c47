/*
 * Moves the fast sale button table between the program and the register inside a session: a
 * download sends the table in the model's layout block by block, and an upload reads one or two
 * blocks, decodes them into the in-memory tables and writes the result to the settings file. Both
 * keep a staging copy of the bytes and, when the context carries a known image, bring its fast-key
 * bytes up to date. FastKeyUploadStep wraps the upload so that a snapshot taken before it can put
 * the tables back, and the settings file too once the upload has saved it.
 */
#include "fastkeytransfer.h"

#include <memory>

#include "fastkeys/fastkeys.h"
#include "fastkeys/fastkeystore.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "session/programstate.h"
#include "session/registerimage.h"
#include "session/sessions.h"
#include "session/staging.h"
#include "session/transferbracket.h"
#include "settings/inifile.h"
#include "text/operator.h"

namespace {

// Every transfer here asks the model table again, so the model number alone decides both the block
// count and how the blocks are decoded.
bool NineByteLayout(const TTransferContext &c) {
    return ModelRow(c.State.Model.ModelNo).FastKeys == TFastKeyLayout::Nine;
}

// Writes the table of one layout into SYSTEM.CFG; false with the reason.
bool SaveFastKeyTable(const TProgramState &state, bool nine, const TFastKeyTables &t,
                      QString &error) {
    TIniFile ini(state.SettingsPath());
    // The writes gather in the batch, and Commit alone decides success; on failure the reason
    // comes from the file's LastError.
    TIniFile::Batch batch(ini);
    if (nine)
        WriteFastKeys(ini, t.FastKeys);
    else
        WriteFastKeysEJ(ini, t.FastKeysEJ);
    WriteFastKeyBlocksRead(ini, t, nine);
    if (batch.Commit()) return true;
    error = ini.LastError();
    return false;
}

}  // namespace

TLinkResult DownloadFastKeys(TTransferContext &c) {
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;
    const TFastKeyTables &t = c.State.FastKeys;
    const QByteArray image = FastKeyImageToSend(t, NineByteLayout(c));
    const int blocks = int(image.size() / TBlockData::Size);
    SaveStagingFile(c, staging::FastKeysSent, image);
    // The known fast keys are emptied before the first write and take the sent image only after
    // every block was acknowledged, so a session broken off midway leaves no claim about what the
    // register holds.
    if (c.Known) c.Known->FastKeys.clear();
    c.Operator.SetTotal(blocks);
    for (int n = 0; n < blocks; ++n) {
        if (const TLinkResult r =
                c.Link.WriteBlock(fastkeycmd::Write, n, TBlockData::Nth(image, n));
            r != TLinkResult::Ok)
            return r;
        c.Operator.SetProgress(n + 1);
    }
    if (c.Known) c.Known->FastKeys = image;
    return CloseOwnBracket(c);
}

TLinkResult UploadFastKeys(TTransferContext &c) {
    TFastKeyTables &t = c.State.FastKeys;
    const bool nine = NineByteLayout(c);
    // The nine-byte table fits one block; the 64-byte table needs two.
    const int blocks = nine ? 1 : 2;
    QByteArray read, block;
    TLinkResult result = TLinkResult::Ok;
    c.Operator.SetTotal(blocks);
    for (int n = 0; n < blocks; ++n) {
        // Cleared before each read so that a block holds nothing left from the previous one.
        c.Link.BlockData.Clear();
        result = c.Link.ReadBlock(fastkeycmd::Read, n, block);
        if (result != TLinkResult::Ok) break;
        c.Operator.SetProgress(n + 1);
        read.append(block);
        // Journal blocks are decoded with their index, since each carries its own part of the
        // table.
        if (nine)
            ReadNineByteBlock(block, t.FastKeys);
        else
            ReadJournalBlock(block, n, t.FastKeysEJ);
    }
    // What came, also when not all of it did.
    SaveStagingFile(c, staging::FastKeysRead, read);
    // Blocks decoded before a failed read stay in the tables; the snapshot of FastKeyUploadStep is
    // what puts them back.
    if (result != TLinkResult::Ok) return result;
    (nine ? t.NineRead : t.JournalRead) = read;
    if (c.Known) c.Known->FastKeys = read;
    QString error;
    if (!SaveFastKeyTable(c.State, nine, t, error)) {
        c.Operator.Error(
            c.State.Texts.MessageTexts.sSettingsNotSaved.arg(c.State.SettingsPath(), error));
        return TLinkResult::Failed;
    }
    return TLinkResult::Ok;
}

TUploadStep FastKeyUploadStep(TProgramState &state) {
    // Whether this upload has put its table into SYSTEM.CFG, and which one.
    struct TStored {
        bool Saved = false;
        bool Nine = false;
    };
    // Shared so that the transfer and the restore function, made at different times, see the same
    // flags.
    auto stored = std::make_shared<TStored>();
    TUploadStep step;
    step.Transfer = [stored](TTransferContext &c) {
        // Reset before each run, so a run that fails after an earlier one saved is not taken for
        // saved.
        stored->Saved = false;
        const TLinkResult r = UploadFastKeys(c);
        stored->Saved = r == TLinkResult::Ok;
        stored->Nine = NineByteLayout(c);
        return r;
    };
    step.Snapshot = [&state, stored] {
        // The tables are copied when the snapshot is taken, before the transfer runs, and the
        // returned function restores that copy.
        const TFastKeyTables before = state.FastKeys;
        return std::function<void()>([&state, stored, before] {
            state.FastKeys = before;
            QString error;
            // The file was written already (a Cancel after the blocks came):
            // it goes back too, so that the file and the program agree.
            if (stored->Saved) SaveFastKeyTable(state, stored->Nine, before, error);
            // Cleared so that a second restore does not write the file again.
            stored->Saved = false;
        });
    };
    return step;
}
