/*
 * Moves a register image between the register and memory as raw record bytes. ReadRegisterImage
 * and WriteRegisterImage build a TSessions run whose item steps are lambdas over the helpers here,
 * so the session supplies the status read, the item order and the checks, while the helpers only
 * move blocks. Reads fetch whole blocks into one area and cut records out of it by the record
 * layout of the status block's model. Writes send each PLU or department as a single-record table
 * block, and every other area block for block. Each helper keeps the context's known image in
 * step: an entry is dropped before its write and put back only once the register acknowledges it.
 */
#include "imagetransfers.h"

#include <memory>

#include "fastkeys/fastkeys.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "link/linkengine.h"
#include "link/portmap.h"
#include "link/portopener.h"
#include "model/model.h"
#include "session/fastkeytransfer.h"
#include "session/paramtransfer.h"
#include "session/programstate.h"
#include "session/sessionport.h"
#include "session/sessions.h"
#include "session/staging.h"
#include "session/transferbracket.h"
#include "settings/paramimage.h"
#include "text/byteview.h"
#include "text/helpers.h"
#include "text/operator.h"

namespace {

// The register's name width, from the model its status block named.
int NameWidthOf(const TTransferContext &c) {
    return ModelRow(c.State.Model.ModelNo).NameWidth;
}

// Built from the model row's name width, not State.Model.NameWidth as the item transfers use, so
// the record size is the same 40 + width that ImageRegisterMismatch expects.
TRecordLayout LayoutOf(const TTransferContext &c) {
    return TRecordLayout(c.State.Model.ModelNo, NameWidthOf(c));
}

// Reads blocks first..last of `command` into `area`.
TLinkResult ReadBlocks(TTransferContext &c, int command, int first, int last, QByteArray &area) {
    QByteArray data;
    // Progress here counts blocks, not records: reading blocks 2 to 5 shows 1 of 4 up to 4 of 4.
    c.Operator.SetTotal(last - first + 1);
    for (int b = first; b <= last; ++b) {
        // BlockData is cleared before each read, so a block's buffer starts empty for every block.
        c.Link.BlockData.Clear();
        // On a failure the blocks already read stay in `area`, but every caller drops the area and
        // returns the result.
        if (const TLinkResult r = c.Link.ReadBlock(command, b, data); r != TLinkResult::Ok)
            return r;
        // Each block is padded with zero bytes or cut to exactly TBlockData::Size, so block b
        // starts at offset (b - first) * Size, which the callers' slicing relies on.
        area.append(data.leftJustified(TBlockData::Size, '\0', true));
        c.Operator.SetProgress(b - first + 1);
    }
    return TLinkResult::Ok;
}

TLinkResult ReadPLUs(TTransferContext &c, const TPLURange &range, TRegisterImage &image) {
    const TRecordLayout l = LayoutOf(c);
    const int k = l.PLUPerBlock(), R = l.PLURecordSize();
    // Only the blocks holding the range are read: with k = 4 records a block, PLUs 5 to 9 lie in
    // blocks 1 and 2.
    const int b0 = (range.First - 1) / k, b1 = (range.Last - 1) / k;
    QByteArray area;
    if (const TLinkResult r = ReadBlocks(c, itemcmd::PLURead, b0, b1, area); r != TLinkResult::Ok)
        return r;
    for (int p = range.First; p <= range.Last; ++p) {
        // b is the block's place within the area, j the record's slot in that block: for PLU 9
        // above, b = 2 - 1 = 1 and j = 0.
        const int b = (p - 1) / k - b0, j = (p - 1) % k;
        image.PLU.insert(p, area.mid(b * TBlockData::Size + j * R, R));
        // The known image takes the same bytes as the image being built.
        if (c.Known) c.Known->PLU.insert(p, image.PLU.value(p));
        // Sent and LastAcknowledged count records, while the operator's progress counted blocks.
        ++c.Progress.Sent;
        c.Progress.LastAcknowledged = p;
    }
    return TLinkResult::Ok;
}

TLinkResult ReadDepartments(TTransferContext &c, const QList<int> &numbers, TRegisterImage &image) {
    const TRecordLayout l = LayoutOf(c);
    QByteArray area;
    // Every department block is read, whatever `numbers` holds; only the listed numbers are then
    // cut out.
    if (const TLinkResult r = ReadBlocks(c, itemcmd::DeptRead, 0, l.DeptBlocks() - 1, area);
        r != TLinkResult::Ok)
        return r;
    const int D = l.DeptRecordSize();
    for (int n : numbers) {
        const int b = (n - 1) / l.DeptPerBlock(), j = (n - 1) % l.DeptPerBlock();
        image.Departments.insert(n, area.mid(b * TBlockData::Size + j * D, D));
        if (c.Known) c.Known->Departments.insert(n, image.Departments.value(n));
    }
    return TLinkResult::Ok;
}

// Reads an area into `into`; the known image takes it into its `known` part.
TLinkResult ReadArea(TTransferContext &c, int command, int blocks, QByteArray &into,
                     QByteArray TRegisterImage::*known) {
    QByteArray area;
    if (const TLinkResult r = ReadBlocks(c, command, 0, blocks - 1, area); r != TLinkResult::Ok)
        return r;
    into = area;
    // Through the pointer to member the same helper fills Recycling, Parameters or FastKeys;
    // `into` and the known part are set only after every block arrived.
    if (c.Known) c.Known->*known = area;
    return TLinkResult::Ok;
}

int FastKeyBlocksOf(const TTransferContext &c) {
    // A model with the nine-key layout keeps its fast keys in one block; any other layout takes
    // two.
    return ModelRow(c.State.Model.ModelNo).FastKeys == TFastKeyLayout::Nine ? 1 : 2;
}

// A table write block: count 1, the record's index, the record's bytes, and
// 0xFF up to the block's end; no record bytes for an empty PLU.
QByteArray RecordBlock(int index, const QByteArray &record) {
    // Starts as all fill bytes, so whatever follows the record stays fill.
    QByteArray block(TBlockData::Size, char(downloadblock::Fill));
    TByteView b(block);
    b.SetU8(downloadblock::Count, 1);
    b.SetU32le(downloadblock::Index, uint32_t(index));
    // With an empty record nothing is replaced, and the block carries count and index alone, the
    // register's clear.
    block.replace(downloadblock::Record, record.size(), record);
    return block;
}

TLinkResult WritePLUs(TTransferContext &c, const TRegisterImage &image) {
    QByteArray sent;
    TLinkResult result = TLinkResult::Ok;
    {
        // The reply window ends at the closing brace, before the staging file is saved and the
        // disconnect is sent.
        TTableReplyWindow window(c.Link);
        c.Operator.SetTotal(int(image.PLU.size()));
        int i = 0;
        for (auto it = image.PLU.cbegin(); it != image.PLU.cend(); ++it) {
            const int p = it.key();
            c.Operator.SetProgress(++i);
            // An image record whose first byte is 0xFF is an empty PLU and goes as its index
            // alone.
            const bool empty = uint8_t(it.value().at(0)) == 0xFF;
            const QByteArray block = RecordBlock(p - 1, empty ? QByteArray() : it.value());
            // The copy takes the block before the write, so a failing block is saved too.
            sent.append(block);
            // Dropped before the write: a refused or failed write leaves the PLU unknown.
            if (c.Known) c.Known->PLU.remove(p);
            const TLinkResult r = c.Link.WriteBlock(itemcmd::PLUWrite, p - 1, block);
            // A refusal is counted and the loop goes on; any other failure stops the table.
            if (r == TLinkResult::Refused) {
                ++c.Progress.Refused;
            } else if (r != TLinkResult::Ok) {
                result = r;
                break;
            } else {
                c.Progress.LastAcknowledged = p;
                // An acknowledged clear is known as 0xFF bytes of the image record's size, the
                // form the image itself held it in.
                if (c.Known)
                    c.Known->PLU.insert(
                        p, empty ? QByteArray(it.value().size(), char(0xFF)) : it.value());
            }
            // Refused records count as sent as well.
            ++c.Progress.Sent;
        }
    }
    // Saved whatever the result, holding every block tried.
    SaveStagingFile(c, staging::DownloadPLU, sent);
    // The disconnect goes only when every block went through and the bracket is this transfer's
    // own.
    if (result == TLinkResult::Ok && OwnBracket(c)) c.Link.Disconnect(TerminalId, false);
    return result;
}

TLinkResult WriteDepartments(TTransferContext &c, const TRegisterImage &image) {
    // Unlike the PLUs, departments open their own bracket first and end with CloseOwnBracket.
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;
    QByteArray sent;
    {
        TTableReplyWindow window(c.Link);
        c.Operator.SetTotal(int(image.Departments.size()));
        int i = 0;
        for (auto it = image.Departments.cbegin(); it != image.Departments.cend(); ++it) {
            const int n = it.key();
            c.Operator.SetProgress(++i);
            const QByteArray block = RecordBlock(n - 1, it.value());
            // The copy holds count (1 byte), index (4 bytes) and the record's bytes, without the
            // fill.
            sent.append(block.left(1 + 4 + it.value().size()));
            if (c.Known) c.Known->Departments.remove(n);
            const TLinkResult r = c.Link.WriteBlock(itemcmd::DeptWrite, n, block);
            if (r == TLinkResult::Refused) {
                ++c.Progress.Refused;
            } else if (r != TLinkResult::Ok) {
                // A failure saves what was sent and returns without closing the bracket.
                SaveStagingFile(c, staging::DownloadDep, sent);
                return r;
            } else {
                c.Progress.LastAcknowledged = n;
                if (c.Known) c.Known->Departments.insert(n, it.value());
            }
            ++c.Progress.Sent;
        }
    }
    SaveStagingFile(c, staging::DownloadDep, sent);
    return CloseOwnBracket(c);
}

TLinkResult WriteArea(TTransferContext &c, int command, const QByteArray &area,
                      const QString &stagingName, QByteArray TRegisterImage::*known) {
    if (const TLinkResult r = OpenOwnBracket(c); r != TLinkResult::Ok) return r;
    // The recycling write passes an empty name and saves no staging file; the others save the
    // whole area before its first block.
    if (!stagingName.isEmpty()) SaveStagingFile(c, stagingName, area);
    // Cleared first and set only when every block arrived, so a failure in between leaves the part
    // unknown.
    if (c.Known) (c.Known->*known).clear();
    // Whole blocks only: a trailing part shorter than a block is not sent.
    const int blocks = int(area.size() / TBlockData::Size);
    c.Operator.SetTotal(blocks);
    for (int n = 0; n < blocks; ++n) {
        if (const TLinkResult r = c.Link.WriteBlock(command, n, TBlockData::Nth(area, n));
            r != TLinkResult::Ok)
            return r;
        ++c.Progress.Sent;
        // LastAcknowledged is the count of blocks acknowledged, so block 0 gives 1.
        c.Progress.LastAcknowledged = n + 1;
        c.Operator.SetProgress(n + 1);
    }
    if (c.Known) c.Known->*known = area;
    return CloseOwnBracket(c);
}

// The port a session over `state` opens, as the operator names it, with the
// device it maps to when that differs.
QString AddressOf(const TProgramState &state) {
    const QString name = SessionPortName(state);
    // With a device given directly the port's name stands alone; otherwise the name goes through
    // the settings' port map and the device is added in brackets when it differs.
    if (!state.PortDevice.isEmpty()) return name;
    const QString device = MapPortName(name, state.SettingsPath());
    return device == name ? name : QString("%1 (%2)").arg(name, device);
}

}  // namespace

TSessionResult ReadRegisterImage(TProgramState &state, TLinkEngine &link, IOperator &op,
                                 const TImageParts &parts, TRegisterImage &image) {
    // Read into a local copy and handed to `image` only when the whole upload succeeded, so a
    // failure leaves the caller's image as it was.
    TRegisterImage read;
    TSessions sessions(state, link, op);
    TUploadRequest request;
    request.Range = parts.PLU;
    // Each step registers the item's transfer with the session and adds the item to the request,
    // so only the parts asked for are read.
    const auto step = [&sessions, &request](TUploadItem item, TItemTransfer transfer) {
        TUploadStep s;
        s.Transfer = std::move(transfer);
        sessions.SetUploadItem(item, s);
        request.Items.insert(item);
    };
    // An empty PLU range, an empty department list or a false flag each leave that item out.
    if (parts.PLU.Count() > 0)
        step(TUploadItem::PLU, [&](TTransferContext &c) { return ReadPLUs(c, parts.PLU, read); });
    if (!parts.Departments.isEmpty())
        step(TUploadItem::Department,
             [&](TTransferContext &c) { return ReadDepartments(c, parts.Departments, read); });
    if (parts.Recycling)
        step(TUploadItem::Recycling, [&](TTransferContext &c) {
            return ReadArea(c, itemcmd::RecycleRead, recyclingslot::Blocks, read.Recycling,
                            &TRegisterImage::Recycling);
        });
    if (parts.Parameters)
        step(TUploadItem::Parameter, [&](TTransferContext &c) {
            return ReadArea(c, paramcmd::Read, ParamBlockCount, read.Parameters,
                            &TRegisterImage::Parameters);
        });
    if (parts.FastKeys)
        step(TUploadItem::FastSaleButton, [&](TTransferContext &c) {
            return ReadArea(c, fastkeycmd::Read, FastKeyBlocksOf(c), read.FastKeys,
                            &TRegisterImage::FastKeys);
        });
    const TSessionResult result = sessions.Upload(request);
    if (!result.Ok()) return result;
    // The naming fields come from the status block the session read; the name width comes from the
    // model row, the same width the records were cut with.
    read.ModelNo = state.Model.ModelNo;
    read.TypeCode = sessions.EcrStatus.TypeCode;
    read.PriceDecimals = sessions.EcrStatus.PriceDecimals;
    read.NameWidth = ModelRow(read.ModelNo).NameWidth;
    read.Address = AddressOf(state);
    read.Taken = QDateTime::currentDateTime();
    image = read;
    return result;
}

QString ImageRegisterMismatch(const TRegisterImage &image, int modelNo, int decimals,
                              const QString &where, const TMessageTexts &t) {
    // The PLU record width this register uses: 40 fixed bytes plus the model's name width.
    const int width = 40 + ModelRow(modelNo).NameWidth;
    // Model, record width and price decimals must all match for the bytes to go unchanged.
    if (image.ModelNo == modelNo && image.PLURecordSize() == width &&
        image.PriceDecimals == decimals)
        return QString();
    return Fill(t.sImageRegisterDiffers, where, image.ModelNo, image.PLURecordSize(),
                image.PriceDecimals, modelNo, width, decimals);
}

TSessionResult WriteRegisterImage(TProgramState &state, TLinkEngine &link, IOperator &op,
                                  const TRegisterImage &image, const QString &where,
                                  QString *mismatch) {
    TSessions sessions(state, link, op);
    TDownloadRequest request;
    // The request carries its own data, the image, instead of the tables.
    request.CarriesOwnData = true;
    request.Range = image.PLURange();
    const auto item = [&](TDownloadItem i, TItemTransfer transfer) {
        sessions.SetDownloadTransfer(i, std::move(transfer));
        request.Items.insert(i);
    };
    if (!image.PLU.isEmpty())
        item(TDownloadItem::PLU, [&](TTransferContext &c) { return WritePLUs(c, image); });
    if (!image.Departments.isEmpty())
        item(TDownloadItem::Department,
             [&](TTransferContext &c) { return WriteDepartments(c, image); });
    if (!image.Recycling.isEmpty())
        item(TDownloadItem::Recycling, [&](TTransferContext &c) {
            return WriteArea(c, itemcmd::RecycleWrite, image.Recycling, QString(),
                             &TRegisterImage::Recycling);
        });
    if (!image.Parameters.isEmpty())
        item(TDownloadItem::Parameter, [&](TTransferContext &c) {
            return WriteArea(c, paramcmd::Write, image.Parameters, staging::Para,
                             &TRegisterImage::Parameters);
        });
    if (!image.FastKeys.isEmpty())
        item(TDownloadItem::FastSaleButton, [&](TTransferContext &c) {
            return WriteArea(c, fastkeycmd::Write, image.FastKeys, staging::FastKeysSent,
                             &TRegisterImage::FastKeys);
        });
    // The register is held against the image before the first block goes.
    sessions.CheckRegister = [&](const TEcrStatus &status) {
        // Uses the model in the program state and the price decimals of the status just read; the
        // line goes to `mismatch` whether empty or not, and is returned to the session.
        const QString line = ImageRegisterMismatch(image, state.Model.ModelNo, status.PriceDecimals,
                                                   where, state.Texts.MessageTexts);
        if (mismatch) *mismatch = line;
        return line;
    };
    return sessions.Download(request);
}
