/*
 * Sends the item tables to the register and reads them back through a transfer context. Downloads
 * build one single-record table block per PLU or department from the table's cells. Uploads read
 * blocks, have each pass a plausibility check, and store the records into the tables. Number cells
 * are checked before the first block of a table leaves, so a table with a bad cell sends nothing.
 * Every transfer keeps the context's known image in step with what the register acknowledged, and
 * most save the bytes they sent or read as a staging file. The recycling area is built whole from
 * its table and moved block for block.
 */
#include "itemtransfers.h"

#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include "items/itemnumbers.h"
#include "items/itemtables.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "session/programstate.h"
#include "session/registerimage.h"
#include "session/staging.h"
#include "session/transferbracket.h"
#include "text/byteview.h"
#include "text/helpers.h"
#include "text/operator.h"

namespace {

// Read-only view of data a block read brought.
const TByteView ViewOf(QByteArrayView bytes) {
    // The view needs a mutable pointer; the const_cast only wraps the bytes, and the returned view
    // is const.
    return TByteView(reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.data())), bytes.size());
}

// The highest package price the recycling dialog takes (999999.99), either way.
constexpr int64_t MaxPackagePrice = 99999999;

TRecordLayout Layout(const TTransferContext &c) {
    // Takes the program state's name width, unlike the image transfers, which take it from the
    // model row.
    return TRecordLayout(c.State.Model.ModelNo, c.State.Model.NameWidth);
}

// Lets the event loop run for a moment.
void Pause(int ms) {
    // A nested event loop: timers, queued calls and signals are handled during the pause, which
    // ends after `ms` milliseconds.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A table download block: count 1, the record's index, the record (zeroed for
// `recordSize` bytes, then filled by `fill`), and 0xFF up to the block's end.
template <typename Fill>
QByteArray DownloadBlock(int index, int recordSize, Fill fill) {
    // With recordSize 0 the block carries count and index only, which clears a PLU.
    QByteArray block(TBlockData::Size, char(downloadblock::Fill));
    TByteView b(block);
    b.SetU8(downloadblock::Count, 1);
    b.SetU32le(downloadblock::Index, uint32_t(index));
    if (recordSize > 0) {
        TByteView record = b.Sub(downloadblock::Record, recordSize);
        // Zeroed first, so any field `fill` leaves unset goes as 0, not as fill.
        record.Fill(0);
        fill(record);
    }
    return block;
}

// A number cell as the register's signed 32-bit field with `decimals` places;
// false when it is no number or does not fit.
bool FitsField(const QString &cell, int decimals) {
    int64_t v;
    // With 2 decimals the field holds at most 2147483647, so 21474836.47 fits and 21474836.48 does
    // not.
    return ParseDecimal(cell, decimals, v) && v >= INT32_MIN && v <= INT32_MAX;
}

// Checks the number cells of the rows about to be sent against the register's
// price decimals, before the first block of the table leaves: a cell that is no
// number, or does not fit its field, is named to the operator and nothing of
// the table is sent (a number is never sent as 0 or cut).
bool NumbersFit(TTransferContext &c, const TItemTable &table,
                const QList<QPair<int, int>> &columnsAndDecimals, int first, int last) {
    for (int row = first; row <= last; ++row) {
        // A row without a name goes as a clear, so its numbers are not checked.
        if (table.Name(row).trimmed().isEmpty()) continue;
        for (const auto &[col, decimals] : columnsAndDecimals) {
            if (FitsField(table.Cell(row, col), decimals)) continue;
            // Only the first bad cell is named; the check stops there.
            c.Operator.Error(Fill(c.State.Texts.MessageTexts.sCellDoesNotFit, table.Title(col), row,
                                  table.Cell(row, col), decimals));
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

// Sends the PLU rows in the order given, one record per block; `sent` collects
// the blocks.
TLinkResult SendPLURows(TTransferContext &c, const QList<int> &rows, QByteArray &sent) {
    TItemTable &plu = c.State.Tables.PLU;
    const TRecordLayout l = Layout(c);
    const int d = c.EcrStatus.PriceDecimals;
    // The reply window lives to the function's end, so it is still in force for the closing
    // disconnect.
    TTableReplyWindow interval(c.Link);
    c.Operator.SetTotal(int(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int p = rows[i];
        c.Operator.SetProgress(int(i) + 1);
        // An empty row goes as its index alone, which clears the PLU.
        const bool named = !plu.Name(p).trimmed().isEmpty();
        // A named row gets the full record built from its cells with the register's price
        // decimals.
        const QByteArray block =
            DownloadBlock(p - 1, named ? l.PLURecordSize() : 0,
                          [&](TByteView record) { BuildPLURecord(plu, p, l, d, record); });
        sent.append(block);
        // Not known until the register acknowledges it (a cleared PLU is
        // empty memory then); a write that never left (a Cancel before it)
        // leaves what was known.
        const QByteArray held = c.Known ? c.Known->PLU.take(p) : QByteArray();
        // Frames are counted around the write: when none left, the write never reached the
        // register and the held entry is put back.
        const int framesBefore = c.Link.FramesSent();
        const TLinkResult r = c.Link.WriteBlock(itemcmd::PLUWrite, p - 1, block);
        if (c.Known && !held.isEmpty() && c.Link.FramesSent() == framesBefore)
            c.Known->PLU.insert(p, held);
        if (r == TLinkResult::Refused) {
            // A refusal marks the row in the table, and the rest of the rows still go.
            plu.SetRefused(p, true);
            ++c.Progress.Refused;
        } else if (r != TLinkResult::Ok) {
            // Any other failure ends the run at once, without the disconnect below; the copy
            // already holds this block.
            return r;
        } else {
            c.Progress.LastAcknowledged = p;
            // What is known is the record part of the block, or 0xFF bytes of the record's size
            // for a cleared PLU.
            if (c.Known)
                c.Known->PLU.insert(p, named ? block.mid(downloadblock::Record, l.PLURecordSize())
                                             : QByteArray(l.PLURecordSize(), char(0xFF)));
        }
        ++c.Progress.Sent;
    }
    // Reached even when rows were refused; the result stays Ok.
    if (OwnBracket(c)) c.Link.Disconnect(TerminalId, false);
    return TLinkResult::Ok;
}

}  // namespace

TLinkResult DownloadPLU(TTransferContext &c) {
    const int first = c.Range.First, last = c.Range.Last;
    // Price is checked with the register's price decimals and stock with 3 places, for every named
    // row of the range.
    if (!NumbersFit(c, c.State.Tables.PLU, {{pcPrice, c.EcrStatus.PriceDecimals}, {pcStock, 3}},
                    first, last))
        return TLinkResult::Failed;
    QList<int> rows;
    // The range is sent in order, First to Last.
    rows.reserve(last - first + 1);
    for (int p = first; p <= last; ++p) rows << p;
    QByteArray sent;
    sent.reserve((last - first + 1) * TBlockData::Size);
    const TLinkResult r = SendPLURows(c, rows, sent);
    // Saved whatever the result, holding every block tried.
    SaveStagingFile(c, staging::DownloadPLU, sent);
    return r;
}

TLinkResult DownloadPLURows(TTransferContext &c, const QList<int> &rows) {
    QByteArray sent;
    // Sends the rows as they are: no number check and no staging file.
    return SendPLURows(c, rows, sent);
}

namespace {

// The named departments (of `only` when given), one record per block.
TLinkResult SendDepartments(TTransferContext &c, const QList<int> *only) {
    // All eight departments are checked, even when only some will be sent.
    if (!NumbersFit(c, c.State.Tables.Dept, {{dcPrice, c.EcrStatus.PriceDecimals}}, 1, 8))
        return TLinkResult::Failed;
    QByteArray sent;
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) {
        // The staging file is written even when the bracket fails to open, then empty.
        SaveStagingFile(c, staging::DownloadDep, sent);
        return r;
    }
    TItemTable &dept = c.State.Tables.Dept;
    const TRecordLayout l = Layout(c);
    const int d = c.EcrStatus.PriceDecimals;
    TLinkResult result = TLinkResult::Ok;
    {
        TTableReplyWindow interval(c.Link);
        // Progress runs over all 8 numbers, skipped ones included.
        c.Operator.SetTotal(8);
        for (int n = 1; n <= 8; ++n) {
            c.Operator.SetProgress(n);
            // Unnamed departments, and those not in `only`, send no block at all.
            if (dept.Name(n).trimmed().isEmpty() || (only && !only->contains(n))) continue;
            const QByteArray block =
                DownloadBlock(n - 1, l.DeptRecordSize(),
                              [&](TByteView record) { BuildDeptRecord(dept, n, l, d, record); });
            // The copy holds count, index and record, without the fill.
            sent.append(block.left(1 + l.DeptDownloadSize()));
            // Forgotten before the write and put back only on an acknowledgement.
            if (c.Known) c.Known->Departments.remove(n);
            const TLinkResult r = c.Link.WriteBlock(itemcmd::DeptWrite, n, block);
            if (r == TLinkResult::Refused) {
                dept.SetRefused(n, true);
                // A refused department counts as sent and as refused; the rest still go.
                ++c.Progress.Sent;
                ++c.Progress.Refused;
                continue;
            }
            if (r != TLinkResult::Ok) {
                result = r;
                break;
            }
            ++c.Progress.Sent;
            c.Progress.LastAcknowledged = n;
            if (c.Known)
                c.Known->Departments.insert(n,
                                            block.mid(downloadblock::Record, l.DeptRecordSize()));
        }
        // After a failure the event loop runs for the failure pause before the disconnect.
        if (result != TLinkResult::Ok) Pause(c.Link.Timing.FailurePause);
        if (OwnBracket(c)) c.Link.Disconnect(TerminalId, false);
    }
    // Saved after the reply window ends, for every result.
    SaveStagingFile(c, staging::DownloadDep, sent);
    return result;
}

}  // namespace

TLinkResult DownloadDepartments(TTransferContext &c) {
    return SendDepartments(c, nullptr);
}

TLinkResult DownloadDepartmentRows(TTransferContext &c, const QList<int> &rows) {
    return SendDepartments(c, &rows);
}

// Each row is checked on its own before anything is sent, so one bad cell stops the whole list.
TLinkResult DownloadCheckedPLURows(TTransferContext &c, const QList<int> &rows) {
    for (int p : rows)
        if (!NumbersFit(c, c.State.Tables.PLU, {{pcPrice, c.EcrStatus.PriceDecimals}, {pcStock, 3}},
                        p, p))
            return TLinkResult::Failed;
    QByteArray sent;
    const TLinkResult r = SendPLURows(c, rows, sent);
    SaveStagingFile(c, staging::DownloadPLU, sent);
    return r;
}

TLinkResult UploadPLU(TTransferContext &c) {
    TItemTable &plu = c.State.Tables.PLU;
    const TRecordLayout l = Layout(c);
    // The range is cut at the table's last row.
    const int first = c.Range.First, last = std::min(c.Range.Last, plu.LastRow());
    const int d = c.EcrStatus.PriceDecimals;
    const int k = l.PLUPerBlock();
    // Only the blocks holding the range are read: with 4 records a block, PLUs 3 to 9 need blocks
    // 0 to 2.
    const int b0 = (first - 1) / k, b1 = (last - 1) / k;
    // The status block's count of sales records: more than the model has PLUs
    // cannot be right, and reading that many blocks would never end.
    if (c.EcrStatus.SalesCount > uint32_t(c.State.Model.PLUCount)) return TLinkResult::Invalid;
    QByteArray read;
    TItemTable::Batch batch(plu);

    c.Operator.SetTotal(b1 - b0 + 1);
    QByteArray data;
    for (int b = b0; b <= b1; ++b) {
        c.Operator.SetProgress(b - b0 + 1);
        const auto plausible = [&l](QByteArrayView bytes) {
            return PlausiblePLUBlock(ViewOf(bytes), l);
        };
        if (const TLinkResult r = c.Link.ReadBlock(itemcmd::PLURead, b, data, plausible);
            r != TLinkResult::Ok)
            return r;
        read.append(data);
        const TByteView block(data);
        for (int j = 0; j < k; ++j) {
            const int p = b * k + j + 1;
            // Records of the first and last block outside the range are skipped, though their
            // bytes stay in the staging copy.
            if (p < first || p > last) continue;
            StorePLURecord(plu, p, l, d, block.Sub(j * l.PLURecordSize(), l.PLURecordSize()));
            if (c.Known) c.Known->PLU.insert(p, data.mid(j * l.PLURecordSize(), l.PLURecordSize()));
            ++c.Progress.Sent;
            c.Progress.LastAcknowledged = p;
        }
    }
    // The PLU blocks are saved before the sales are read; the sales blocks are not saved.
    SaveStagingFile(c, staging::UploadPLU, read);

    // The sales figures: 17-byte records packed across the report blocks.
    const int n = int(c.EcrStatus.SalesCount);
    // 10 sales records take 170 bytes, so ceil(170 / block size) blocks are read; with no sales
    // records, none is.
    const int m = CeilDiv(salesrecord::Size * n, TBlockData::Size);
    QByteArray sales;
    c.Operator.SetTotal(m);
    for (int i = 0; i < m; ++i) {
        c.Operator.SetProgress(i + 1);
        const auto plausible = [i, n](QByteArrayView bytes) {
            return PlausibleSalesBlock(ViewOf(bytes), i, n);
        };
        if (const TLinkResult r = c.Link.ReadBlock(itemcmd::SalesRead, i, data, plausible);
            r != TLinkResult::Ok)
            return r;
        sales.append(data);
    }
    QHash<QString, int> rowOfBarcode;  // the first row of the range with each barcode
    // Walking from last to first lets earlier rows overwrite later ones, so a barcode held by
    // several rows maps to its first.
    for (int p = last; p >= first; --p) rowOfBarcode.insert(plu.Cell(p, pcBarcode), p);
    const double totalFactor = double(IntPower(10, d));
    const TByteView all(sales);
    for (int i = 0; i < n; ++i) {
        const TByteView r = all.Sub(i * salesrecord::Size, salesrecord::Size);
        // Barcode 0 marks an unused sales record.
        const int64_t barcode = r.Bcd(salesrecord::Barcode, TRecordLayout::BarcodeDigits);
        if (barcode == 0) continue;
        // Barcodes are matched as decimal text; a sales record whose barcode no row of the range
        // holds is dropped.
        const int p = rowOfBarcode.value(QString::number(barcode), 0);
        if (p == 0) continue;
        // Quantity is in thousandths, so 2500 shows as 2.500; the total is scaled by the price
        // decimals, so 12345 with 2 decimals shows as 123.45.
        plu.SetCell(p, pcQuantity, FormatNumber(r.I32be(salesrecord::Quantity) / 1000.0, 3));
        plu.SetCell(p, pcTotal, FormatNumber(double(r.U48be(salesrecord::Total)) / totalFactor, 2));
    }
    return TLinkResult::Ok;
}

TLinkResult UploadDepartments(TTransferContext &c) {
    TItemTable &dept = c.State.Tables.Dept;
    const TRecordLayout l = Layout(c);
    const int d = c.EcrStatus.PriceDecimals;
    const QString defaultName = c.State.Texts.MessageTexts.sDeptDefaultName;
    QByteArray read, data;
    TLinkResult result = TLinkResult::Ok;
    for (int b = 0; b < l.DeptBlocks(); ++b) {
        // A failed block stops the reading; what was read is still saved and the failure returned.
        result = c.Link.ReadBlock(itemcmd::DeptRead, b, data, [&l](QByteArrayView bytes) {
            return PlausibleDeptBlock(ViewOf(bytes), l);
        });
        if (result != TLinkResult::Ok) break;
        read.append(data);
        const TByteView block(data);
        for (int j = 0; j < l.DeptPerBlock(); ++j) {
            const int n = b * l.DeptPerBlock() + j + 1;
            // Records go into the table only up to its last row, and into the known image only up
            // to the model's department count.
            if (n <= dept.LastRow())
                StoreDeptRecord(dept, n, l, d,
                                block.Sub(j * l.DeptRecordSize(), l.DeptRecordSize()), defaultName);
            if (c.Known && n <= ModelRow(c.State.Model.ModelNo).DeptCount)
                c.Known->Departments.insert(n,
                                            data.mid(j * l.DeptRecordSize(), l.DeptRecordSize()));
        }
    }
    SaveStagingFile(c, staging::UploadDep, read);
    return result;
}

bool PlausibleRecyclingBlock(const TByteView block, int blockNo, int decimals) {
    // The package prices the dialog takes: up to 999999.99 either way.
    const int64_t limit = MaxPackagePrice * IntPower(10, decimals) / 100;
    // The limit scales with the decimals: with 2 it is 99999999, with 0 it is 999999, with 3 it is
    // 999999990.
    for (int at = 0; at < block.size(); at += recyclingslot::Size) {
        // The slot comes from the byte's place in the whole area, so slots stay numbered across
        // blocks.
        const int slot = (blockNo * TBlockData::Size + at) / recyclingslot::Size;
        // Bytes past the last slot are not checked.
        if (slot >= TRecyTable::Count) break;
        const int64_t price = block.I32le(at + recyclingslot::Price);
        if (price > limit || price < -limit) return false;
    }
    return true;
}

QByteArray BuildRecyclingArea(const TRecyTable &recy, int decimals) {
    // Starts all zero, so a slot no table entry names goes as price 0.
    QByteArray area(recyclingslot::Blocks * TBlockData::Size, '\0');
    TByteView a(area);
    for (const TRecy &entry : recy.Entries) {
        const int64_t n = CellInteger(entry.No);
        // An entry whose number lies outside 1..Count is skipped; a repeated number takes the
        // later entry's price.
        if (n < 1 || n > TRecyTable::Count) continue;
        // A negative price goes as its two's-complement 32-bit pattern, which the upload reads
        // back signed.
        a.SetU32le((n - 1) * recyclingslot::Size + recyclingslot::Price,
                   uint32_t(CellScaled(entry.Price, decimals)));
    }
    return area;
}

TLinkResult DownloadRecycling(TTransferContext &c) {
    // Built before the bracket opens, from the table and the register's price decimals.
    const QByteArray area = BuildRecyclingArea(c.State.Tables.Recy, c.EcrStatus.PriceDecimals);
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;
    // Cleared first and set only after every block went, so a failure leaves the area unknown.
    if (c.Known) c.Known->Recycling.clear();
    c.Operator.SetTotal(recyclingslot::Blocks);
    for (int i = 0; i < recyclingslot::Blocks; ++i) {
        c.Operator.SetProgress(i + 1);
        const TLinkResult r = c.Link.WriteBlock(itemcmd::RecycleWrite, i, TBlockData::Nth(area, i));
        // A failure returns without closing the bracket.
        if (r != TLinkResult::Ok) return r;
    }
    if (c.Known) c.Known->Recycling = area;
    return CloseOwnBracket(c);
}

TLinkResult UploadRecycling(TTransferContext &c) {
    QByteArray area, data;
    const int d = c.EcrStatus.PriceDecimals;
    c.Operator.SetTotal(recyclingslot::Blocks);
    for (int i = 0; i < recyclingslot::Blocks; ++i) {
        c.Operator.SetProgress(i + 1);
        const auto plausible = [i, d](QByteArrayView bytes) {
            return PlausibleRecyclingBlock(ViewOf(bytes), i, d);
        };
        if (const TLinkResult r = c.Link.ReadBlock(itemcmd::RecycleRead, i, data, plausible);
            r != TLinkResult::Ok)
            return r;
        area.append(data);
    }
    // The area is saved and taken as known as it was read, before the table is filled.
    SaveStagingFile(c, staging::Recycle, area);
    if (c.Known) c.Known->Recycling = area;
    const TByteView a(area);
    const double factor = double(IntPower(10, c.EcrStatus.PriceDecimals));
    // Every slot 1..Count is written into the table, overwriting its number and price.
    for (int j = 1; j <= TRecyTable::Count; ++j) {
        TRecy &entry = c.State.Tables.Recy.Entry(j);
        entry.No = QString::number(j);
        // Signed, as the download sends it: -1.00 comes back as -1.00.
        entry.Price =
            FormatNumber(a.I32le((j - 1) * recyclingslot::Size + recyclingslot::Price) / factor, 2);
    }
    // Given is set only after a full read.
    c.State.Tables.Recy.Given = true;
    return TLinkResult::Ok;
}
