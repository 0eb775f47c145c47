#include "registry.h"

#include "items/itemtables.h"
#include "session/fastkeytransfer.h"
#include "session/itemtransfers.h"
#include "session/logotransfer.h"
#include "session/paramtransfer.h"
#include "session/programstate.h"
#include "session/registertransfer.h"
#include "session/sessions.h"
#include "settings/paramimage.h"

namespace {

// An upload item that reads one table: reset it first, and put it back as it
// was when the upload fails.
template <typename Table>
TUploadStep TableUpload(Table &table, std::function<void()> reset, TItemTransfer transfer) {
    TUploadStep item;
    item.Prepare = std::move(reset);
    item.Transfer = std::move(transfer);
    item.Snapshot = [&table] {
        Table saved = table;
        return std::function<void()>([&table, saved] { table = saved; });
    };
    return item;
}

}  // namespace

void RegisterItemTransfers(TSessions &s) {
    TItemTables &tables = s.State().Tables;
    s.SetDownloadTransfer(TDownloadItem::PLU, DownloadPLU);
    s.SetDownloadTransfer(TDownloadItem::Department, DownloadDepartments);
    s.SetDownloadTransfer(TDownloadItem::Recycling, DownloadRecycling);
    s.SetUploadItem(TUploadItem::PLU,
                    TableUpload(
                        tables.PLU, [&tables] { tables.PLU.ResetGrid(); }, UploadPLU));
    s.SetUploadItem(TUploadItem::Department,
                    TableUpload(
                        tables.Dept, [&tables] { tables.Dept.ResetGrid(); }, UploadDepartments));
    s.SetUploadItem(TUploadItem::Recycling,
                    TableUpload(
                        tables.Recy, [&tables] { tables.ResetRecycling(); }, UploadRecycling));

    // The fast sale buttons: a failed upload puts the tables back.
    s.SetDownloadTransfer(TDownloadItem::FastSaleButton, DownloadFastKeys);
    s.SetUploadItem(TUploadItem::FastSaleButton, FastKeyUploadStep(s.State()));

    // The parameter image: every settings item runs the same download, which
    // writes the groups of all items the session holds.
    for (TDownloadItem item : {TDownloadItem::Parameter, TDownloadItem::Vat, TDownloadItem::Message,
                               TDownloadItem::ServiceInfo})
        s.SetDownloadTransfer(item, DownloadParameters);
    TUploadStep parameters;
    parameters.Transfer = UploadParameters;  // SYSTEM.CFG is written only after every block came
    s.SetUploadItem(TUploadItem::Parameter, parameters);

    // The tariff and car tables as SYSTEM.CFG keeps them (read at start, and
    // written by their editors' OK).
    RegisterTableTransfers(s, s.State().RegisterTables);

    // The logo: whatever the last Head Logo or Tail Logo command left in logo.hex.
    s.SetDownloadTransfer(TDownloadItem::Logo, DownloadLogo);
}
