// What an upload makes of the register's bytes: the PLU records with the
// sales figures, the department records, the recycling area, the fast keys of
// both layouts and the text report, each read through its transfer from a
// register whose every answer frame carries the next 256 bytes of the input.
// Where a record holds what the table can show (packed decimal codes, prices
// with at most two decimals), building the record again from the row must
// give back the register's bytes; the report must be the blocks' texts.
#include <QHash>
#include <cstring>

#include "fastkeys/fastkeys.h"
#include "fuzzsupport.h"
#include "items/itemnumbers.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "session/fastkeytransfer.h"
#include "session/itemtransfers.h"
#include "session/programstate.h"
#include "session/reportupload.h"
#include "sim/simregister.h"
#include "text/cp1250.h"

namespace {

// The first input byte, modulo WhatCount, picks which upload is tried, so WhatCount must stay the
// last enumerator.
enum TWhat { PLU, Departments, Recycling, FastKeys, Report, WhatCount };

// Every nibble a decimal digit, the first one 0: a code the table can hold.
bool PlainCode(const TByteView v, qsizetype at, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        const uint8_t b = v.U8(at + i);
        // For example, bytes 0x01 0x23 pass; 0x12 fails because the first byte's high nibble is
        // not 0, and 0x0A fails because a nibble above 9 is no decimal digit.
        if ((b >> 4) > 9 || (b & 15) > 9 || (i == 0 && (b >> 4) != 0)) return false;
    }
    return true;
}

bool SameText(const TByteView a, const TByteView b, int at, int width) {
    // Compares the fields as Text reads them rather than byte by byte, so differences that Text
    // does not show are not checked.
    return a.Text(at, width) == b.Text(at, width);
}

void CheckPLU(const TProgramState &s, const QHash<int, QByteArray> &blocks, int first, int last,
              int d) {
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    const int k = l.PLUPerBlock(), size = l.PLURecordSize();
    for (int p = first; p <= last; ++p) {
        // Each PLU's record is found at block (p-1)/k, slot (p-1)%k. With k = 4, PLU 6 lies in
        // block 1, slot 1.
        const QByteArray &data = blocks[(p - 1) / k];
        const TByteView r = TByteView::Of(data).Sub((p - 1) % k * size, size);
        // A record whose first byte is 0xFF must leave the row without a name.
        if (r.U8(0) == 0xFF) {
            FUZZ_CHECK(s.Tables.PLU.Name(p).isEmpty());
            continue;
        }
        // Only records the table can show are rebuilt: at most two price decimals and a barcode of
        // decimal digits.
        if (d > 2 || !PlainCode(r, TRecordLayout::Barcode, 7)) continue;
        // The row is written back into a zeroed buffer, and each field is then compared with the
        // register's bytes.
        QByteArray again(size, '\0');
        BuildPLURecord(s.Tables.PLU, p, l, d, TByteView(again));
        const TByteView a = TByteView::Of(again);
        FUZZ_CHECK(a.Bytes(0, 7) == r.Bytes(0, 7));
        FUZZ_CHECK(SameText(a, r, TRecordLayout::Name, l.W));
        // The PLU price is read little-endian here; the department price below is read big-endian.
        FUZZ_CHECK(a.I32le(l.Price()) == r.I32le(l.Price()));
        FUZZ_CHECK(a.U8(l.Dept()) == r.U8(l.Dept()));
        FUZZ_CHECK(a.I32le(l.Stock()) == r.I32le(l.Stock()));
        FUZZ_CHECK(a.U8(l.Recycle()) == r.U8(l.Recycle()));
        FUZZ_CHECK(a.U8(l.Alcohol()) == r.U8(l.Alcohol()));
    }
}

void CheckDepartments(const TProgramState &s, const QHash<int, QByteArray> &blocks, int d) {
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    const int size = l.DeptRecordSize();
    // The loop stops at the table's last row or at the records the layout's blocks hold, whichever
    // comes first.
    for (int n = 1; n <= s.Tables.Dept.LastRow() && n <= l.DeptBlocks() * l.DeptPerBlock(); ++n) {
        const TByteView r = TByteView::Of(blocks[(n - 1) / l.DeptPerBlock()])
                                .Sub((n - 1) % l.DeptPerBlock() * size, size);
        if (d > 2) continue;
        QByteArray again(size, '\0');
        BuildDeptRecord(s.Tables.Dept, n, l, d, TByteView(again));
        const TByteView a = TByteView::Of(again);
        // The name is compared only for a record whose first byte is neither 0xFF nor 0. Tax and
        // price are compared for every record.
        if (r.U8(0) != 0xFF && r.U8(0) != 0) FUZZ_CHECK(SameText(a, r, 0, l.W));
        FUZZ_CHECK(a.U8(l.DeptTax()) == r.U8(l.DeptTax()));
        FUZZ_CHECK(a.I32be(l.DeptPrice()) == r.I32be(l.DeptPrice()));
    }
}

void CheckRecycling(const TProgramState &s, const QHash<int, QByteArray> &blocks, int d) {
    if (d > 2) return;
    QByteArray area;
    // The recycling blocks are joined in block order into one area, so that slot offsets run
    // across block boundaries.
    for (int i = 0; i < recyclingslot::Blocks; ++i) area += blocks[i];
    const QByteArray again = BuildRecyclingArea(s.Tables.Recy, d);
    for (int j = 0; j < TRecyTable::Count; ++j) {
        // Only each slot's price field is compared, at j * Size + Price.
        const int at = j * recyclingslot::Size + recyclingslot::Price;
        FUZZ_CHECK(TByteView::Of(again).I32le(at) == TByteView::Of(area).I32le(at));
    }
}

void CheckNineByteKeys(const TProgramState &s, const QByteArray &block) {
    const QByteArray again = NineByteImage(s.FastKeys.FastKeys);
    for (int e = 0; e < FastKeyCount; ++e) {
        const TByteView r = TByteView::Of(block).Sub(9 * e, 9);
        const TByteView a = TByteView::Of(again).Sub(9 * e, 9);
        FUZZ_CHECK(a.U8(0) == r.U8(0) && a.U8(1) == r.U8(1));
        // The code bytes are compared only for an entry that is not 0xFF and holds decimal digits;
        // the first two bytes are always compared.
        if (r.U8(2) != 0xFF && PlainCode(r, 2, 7)) FUZZ_CHECK(a.Bytes(2, 7) == r.Bytes(2, 7));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::EnsureApplication();
    fuzz::TInput in(data, size);
    const int what = in.U8() % WhatCount;
    const int model = in.U8() % ModelCount;
    // The decimals range from 0 to MaxPriceDecimals and are handed to the transfer through the
    // status.
    const int d = in.U8() % (MaxPriceDecimals + 1);

    // The state lives across inputs, so each run resets what it depends on: the model, a new
    // document and empty fast keys.
    static TProgramState s;
    s.ProgramDir = fuzz::WorkDir();
    s.PortDevice = "fuzz";
    s.Model.SelectModel(model);
    s.Model.ApplyModel(s.Texts.ModelNames);
    // A short table: the records are what counts, not their number.
    s.Model.PLUCount = 1 + in.U8() % 64;
    s.Tables.ApplyModel(s.Model);
    s.Tables.NewDocument();
    s.FastKeys = {};

    fuzz::TInstantLink l;
    QHash<int, QByteArray> answered;  // block number -> data, of the table's read command
    // The lambda captures readCommand by reference, so the value set in the switch before the
    // transfer decides which blocks are kept.
    int readCommand = -1;
    l.OnRequest = [&](TScriptComm &port, const TBlock &request, bool) {
        // The session command's memory page read answers a frame; its
        // handshake and disconnect an ack, as every write does.
        const bool read = request.Command() == sessionblock::Command
                              ? request.BlockNo() == sessionblock::MemoryPageBlock
                              : TSimRegister::IsReadCommand(request.Command());
        if (!read) {
            // A request that is not a read gets a single ack byte.
            port.Hold(QByteArray(1, char(answer::Ack)));
            return;
        }
        QByteArray block = in.Take(block::DataSize);
        // Up to 256 input bytes, zero-padded to a full block, so once the input is used up, blocks
        // are all zeros. A repeated block number keeps its latest answer.
        block.append(QByteArray(block::DataSize - block.size(), '\0'));
        if (request.Command() == readCommand) answered[request.BlockNo()] = block;
        port.Hold(fuzz::AnswerFrame(request, block));
    };
    fuzz::TQuietOperator op;
    TEcrStatus status;
    status.PriceDecimals = d;
    TTransferContext c{s, l.Link, op, status};

    switch (what) {
        case PLU: {
            c.Range.First = 1 + in.U8() % s.Model.PLUCount;
            // For example, with PLUCount 10 and bytes 12 and 20, First = 1 + 12 % 10 = 3 and Last
            // = min(10, 3 + 20 % 16) = 7.
            c.Range.Last = std::min(s.Model.PLUCount, c.Range.First + in.U8() % 16);
            status.SalesCount = in.U16();
            readCommand = itemcmd::PLURead;
            if (!l.Link.OpenDevice("fuzz")) return 0;
            if (UploadPLU(c) == TLinkResult::Ok)
                CheckPLU(s, answered, c.Range.First, c.Range.Last, d);
            break;
        }
        case Departments:
            readCommand = itemcmd::DeptRead;
            if (!l.Link.OpenDevice("fuzz")) return 0;
            if (UploadDepartments(c) == TLinkResult::Ok) CheckDepartments(s, answered, d);
            break;
        case Recycling:
            readCommand = itemcmd::RecycleRead;
            if (!l.Link.OpenDevice("fuzz")) return 0;
            if (UploadRecycling(c) == TLinkResult::Ok) CheckRecycling(s, answered, d);
            break;
        case FastKeys: {
            readCommand = fastkeycmd::Read;
            if (!l.Link.OpenDevice("fuzz")) return 0;
            // Only the nine-byte layout is checked against its rebuilt image.
            const bool nine = ModelRow(model).FastKeys == TFastKeyLayout::Nine;
            if (UploadFastKeys(c) == TLinkResult::Ok && nine) CheckNineByteKeys(s, answered[0]);
            break;
        }
        case Report: {
            readCommand = itemcmd::ReportRead;
            QString report;
            if (!UploadReport(s, l.Link, op, report)) break;
            QByteArray text;
            // The expected text is built from block 0 onward, stopping at a missing block or at
            // one that starts with zero. Each block is cut at its first zero byte. For example,
            // "AB\0…" followed by a block starting with "\0" gives "AB".
            for (int i = 0; i < ReportBlockCount && answered.contains(i); ++i) {
                const QByteArray &b = answered[i];
                if (b.startsWith('\0')) break;
                text += b.left(b.indexOf('\0') < 0 ? b.size() : b.indexOf('\0'));
            }
            // The blocks' bytes are decoded as CP1250 before the comparison.
            FUZZ_CHECK(report == cp1250::Decode(text));
            break;
        }
    }
    l.Link.ClosePort();
    return 0;
}
