#include "registertransfer.h"

#include <QSaveFile>
#include <cstring>

#include "link/marvoibus.h"
#include "session/programstate.h"
#include "text/operator.h"
#include "session/sessions.h"
#include "session/staging.h"
#include "session/transferbracket.h"

namespace {

// Writes `count` blocks of `bytes` with `command`, block numbers 0..count-1,
// with the progress after each block.
bool WriteBlocks(TTransferContext &c, int command, const QByteArray &bytes, int count) {
    c.Operator.SetTotal(count);
    for (int i = 0; i < count; ++i) {
        std::memcpy(c.Link.BlockData.data(), bytes.constData() + i * TBlockData::Size,
                    TBlockData::Size);
        if (!c.Link.WriteBlock(command, i)) return false;
        c.Operator.SetProgress(i + 1);
    }
    return true;
}

// The copy of the car blocks; a copy that cannot be written does not stop
// the transfer (nothing reads it back).
void SaveCarsCopy(const TProgramState &state, const QByteArray &bytes) {
    QSaveFile f(state.ProgramDir + CarsCopyFile);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) f.commit();
}

}  // namespace

bool DownloadTariff(TTransferContext &c, const TRegisterTables &tables) {
    const QByteArray block = TariffBlock(tables);
    SaveStagingFile(c.State, staging::Tariff, block);
    if (!OpenOwnBracket(c)) return false;
    if (!WriteBlocks(c, tablecmd::TariffWrite, block, 1)) return false;
    return CloseOwnBracket(c);
}

bool DownloadCars(TTransferContext &c, const TRegisterTables &tables) {
    const QByteArray blocks = CarBlocks(tables);
    SaveCarsCopy(c.State, blocks);
    if (!OpenOwnBracket(c)) return false;
    if (!WriteBlocks(c, tablecmd::CarsWrite, blocks, CarBlockCount)) return false;
    return CloseOwnBracket(c);
}

void RegisterTableTransfers(TSessions &sessions, const TRegisterTables &tables) {
    const TRegisterTables *t = &tables;
    sessions.SetDownloadTransfer(TariffItem,
                                 [t](TTransferContext &c) { return DownloadTariff(c, *t); });
    sessions.SetDownloadTransfer(CarsItem,
                                 [t](TTransferContext &c) { return DownloadCars(c, *t); });
}
