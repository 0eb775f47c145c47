#include "registry.h"

#include "items/itemtables.h"
#include "session/itemtransfers.h"
#include "session/programstate.h"
#include "session/sessions.h"
#include "settings/paramimage.h"
#include "session/paramtransfer.h"
#include "session/registertransfer.h"

namespace {

// An upload item that reads one table: reset it first, and put it back as it
// was when the upload fails.
template <typename Table>
TUploadItem TableUpload(Table &table, std::function<void()> reset, TItemTransfer transfer) {
    TUploadItem item;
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
    s.SetDownloadTransfer(0, DownloadPLU);
    s.SetDownloadTransfer(1, DownloadDepartments);
    s.SetDownloadTransfer(2, DownloadRecycling);
    s.SetUploadItem(0, TableUpload(
                           tables.PLU, [&tables] { tables.PLU.ResetGrid(); }, UploadPLU));
    s.SetUploadItem(1, TableUpload(
                           tables.Dept, [&tables] { tables.Dept.ResetGrid(); }, UploadDepartments));
    s.SetUploadItem(2, TableUpload(
                           tables.Recy, [&tables] { tables.ResetRecycling(); }, UploadRecycling));

    // The parameter image: every settings item runs the same download, which
    // writes the groups of all items the session holds.
    for (int item : {ParamItemParameter, ParamItemVat, ParamItemMessage, ParamItemServiceInfo})
        s.SetDownloadTransfer(item, DownloadParameters);
    TUploadItem parameters;
    parameters.Transfer = UploadParameters;  // SYSTEM.CFG is written only after every block came
    s.SetUploadItem(ParamItemParameter, parameters);

    // The tariff and car tables live in the table editors of the window; a
    // front end without them sends the tables as the program starts with
    // them, cleared. The window binds its own tables (RegisterTableTransfers).
    static const TRegisterTables cleared;
    RegisterTableTransfers(s, cleared);
}
