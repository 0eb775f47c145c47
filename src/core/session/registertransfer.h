#pragma once
// The downloads of the two in-memory register tables: the tariff table (one
// block, command 159) and the car messages (eight blocks, command 112). Both
// keep a copy of what they send: the tariff block in the staging folder, the
// car blocks in the program folder.

#include <QString>

#include "session/transfercontext.h"
#include "settings/registertables.h"

class TSessions;

namespace tablecmd {
constexpr int TariffWrite = 159;  // block 0: the 22 tariff letters
constexpr int CarsWrite = 112;    // blocks 0..7: twelve car records each
}  // namespace tablecmd

namespace staging {
inline const QString Tariff = "dn_TARIFF.hex";  // in the staging folder
}
// The car blocks' copy stands in the program folder itself.
inline const QString CarsCopyFile = "dn_CarsMsg.hex";

// Download item Tariff.
TLinkResult DownloadTariff(TTransferContext &c, const TRegisterTables &tables);
// Download item Cars.
TLinkResult DownloadCars(TTransferContext &c, const TRegisterTables &tables);

// Binds download items Tariff and Cars to `tables`, which must outlive `sessions`.
void RegisterTableTransfers(TSessions &sessions, const TRegisterTables &tables);
