#pragma once
// The item tables' transfers inside a download or upload session: the PLU and
// department records one per block, the PLU sales figures, and the recycling
// area. Each is a per-item transfer: called connected, with the status known.

#include <QByteArray>
#include <QList>

#include "session/transfercontext.h"

// PLU rows RangeFirst..RangeLast, one record per block (command 13). A record
// the register refuses marks its row and the transfer goes on.
TLinkResult DownloadPLU(TTransferContext &c);
// The PLU rows named, in that order (a second sending of some rows).
TLinkResult DownloadPLURows(TTransferContext &c, const QList<int> &rows);
// Department rows with a name, one record per block (command 12).
TLinkResult DownloadDepartments(TTransferContext &c);
// Those of `rows` that have a name.
TLinkResult DownloadDepartmentRows(TTransferContext &c, const QList<int> &rows);
// The PLU rows named, after the number checks of a download (a download of
// the changes alone).
TLinkResult DownloadCheckedPLURows(TTransferContext &c, const QList<int> &rows);
// PLU records of the range and the sales figures of the status block's count.
TLinkResult UploadPLU(TTransferContext &c);
TLinkResult UploadDepartments(TTransferContext &c);
// The 100 package prices in seven blocks.
TLinkResult DownloadRecycling(TTransferContext &c);
TLinkResult UploadRecycling(TTransferContext &c);

// Builds the recycling area (seven blocks) from the table with d decimals.
class TRecyTable;
QByteArray BuildRecyclingArea(const TRecyTable &recy, int decimals);
// Whether block `blockNo` of the recycling area can be what the register
// holds: its package prices lie within what the dialog takes.
class TByteView;
bool PlausibleRecyclingBlock(const TByteView block, int blockNo, int decimals);
