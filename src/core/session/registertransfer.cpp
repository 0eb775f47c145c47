/*
 * Downloads the tariff table and the car blocks to the register. Each download builds its bytes
 * from the tables, keeps a copy on disk, opens its own bracket, writes the blocks in order with
 * progress, and closes the bracket. RegisterTableTransfers binds both downloads to the sessions
 * through a pointer to the tables.
 */
#include "registertransfer.h"

#include "text/savefile.h"

#include "link/linkengine.h"
#include "session/programstate.h"
#include "session/sessions.h"
#include "session/staging.h"
#include "session/transferbracket.h"
#include "text/operator.h"

namespace {

// Writes `count` blocks of `bytes` with `command`, block numbers 0..count-1,
// with the progress after each block.
TLinkResult WriteBlocks(TTransferContext &c, int command, const QByteArray &bytes, int count) {
    // Progress runs from 1 to count. The first block the link does not accept ends the loop with
    // its result, and the later blocks are not sent.
    c.Operator.SetTotal(count);
    for (int i = 0; i < count; ++i) {
        const QByteArrayView block = TBlockData::Nth(bytes, i);
        if (const TLinkResult r = c.Link.WriteBlock(command, i, block); r != TLinkResult::Ok)
            return r;
        c.Operator.SetProgress(i + 1);
    }
    return TLinkResult::Ok;
}

// The copy of the car blocks; a copy that cannot be written does not stop
// the transfer (nothing reads it back).
void SaveCarsCopy(const TProgramState &state, const QByteArray &bytes) {
    // The save's result is ignored.
    SaveFileAtomically(state.ProgramDir + CarsCopyFile, bytes);
}

}  // namespace

TLinkResult DownloadTariff(TTransferContext &c, const TRegisterTables &tables) {
    const QByteArray block = TariffBlock(tables);
    // The staging copy is written before the bracket opens, so it exists even when the link then
    // fails.
    SaveStagingFile(c, staging::Tariff, block);
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;
    if (const TLinkResult r = WriteBlocks(c, tablecmd::TariffWrite, block, 1); r != TLinkResult::Ok)
        return r;
    return CloseOwnBracket(c);
}

TLinkResult DownloadCars(TTransferContext &c, const TRegisterTables &tables) {
    const QByteArray blocks = CarBlocks(tables);
    SaveCarsCopy(c.State, blocks);
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;
    if (const TLinkResult r = WriteBlocks(c, tablecmd::CarsWrite, blocks, CarBlockCount);
        r != TLinkResult::Ok)
        return r;
    return CloseOwnBracket(c);
}

void RegisterTableTransfers(TSessions &sessions, const TRegisterTables &tables) {
    // The pointer, not a copy, is captured, so each download sends the tables as they stand at
    // that moment.
    const TRegisterTables *t = &tables;
    sessions.SetDownloadTransfer(TDownloadItem::Tariff,
                                 [t](TTransferContext &c) { return DownloadTariff(c, *t); });
    sessions.SetDownloadTransfer(TDownloadItem::Cars,
                                 [t](TTransferContext &c) { return DownloadCars(c, *t); });
}
