/*
 * Keeps the register's item tables in its block store and answers their transfer commands.
 * LayoutOf maps each record or block of a table to a (command, block number) key of the store,
 * following the current model's row. Unit reads one unit back, giving 0xFF memory or the default
 * parameter image when nothing was written, and PutUnit merges bytes into one. The wire handlers,
 * the whole-table access and the record setters all go through these keys. A frame written by a
 * transfer and a table set by a test therefore land in the same place.
 */
#include "simtables.h"

#include "model/model.h"

#include "simparams.h"
#include "simregister.h"
#include "text/bytes.h"
#include "text/helpers.h"

#include <algorithm>

namespace {

constexpr int kPLUWrite = 13, kPLURead = 11, kDeptWrite = 12, kDeptRead = 10;
constexpr int kRecyWrite = 4, kRecyRead = 3, kReport = 7, kSales = 8;
constexpr int kFastKeyWrite = 98, kFastKeyRead = 97;
constexpr int kParamWrite = 1, kTariffWrite = 159, kCarsWrite = 112;
constexpr int kRecyBlocks = 7, kParamBlocks = 12, kCarBlocks = 8;
constexpr int kBlock = 256;
constexpr char kEmpty = char(0xFF);  // a register's memory never written

// Where a table lies in the block store: unit i (a record or a block) is kept
// under (Command, FirstBlockNo + i), its first UnitSize bytes.
struct TTableLayout {
    int Command = 0;
    int FirstBlockNo = 0;
    int UnitSize = kBlock;
    int Units = 0;
};

// The record is 40 bytes plus the model's name width.
int PLURecordSize(const TSimRegister &r) {
    return 40 + SimNameWidth(r);
}
int DeptRecordSize(const TSimRegister &r) {
    return SimWideLayout(r) ? 64 : 32;
}

// Departments start at block number 1, so department n is kept under block n, which matches
// WriteDept's range check; PLU p is kept under block p - 1. Fast keys take one block for the Nine
// layout and two otherwise.
TTableLayout LayoutOf(const TSimRegister &r, TSimTable t) {
    const TModelRecord &m = ModelRow(r.Model());
    switch (t) {
        case TSimTable::PLU:
            return {kPLUWrite, 0, PLURecordSize(r), m.PLUCount};
        case TSimTable::Departments:
            return {kDeptWrite, 1, DeptRecordSize(r), m.DeptCount};
        case TSimTable::Recycling:
            return {kRecyWrite, 0, kBlock, kRecyBlocks};
        case TSimTable::Parameters:
            return {kParamWrite, 0, kBlock, kParamBlocks};
        case TSimTable::FastKeys:
            return {kFastKeyWrite, 0, kBlock, m.FastKeys == TFastKeyLayout::Nine ? 1 : 2};
        case TSimTable::Tariff:
            return {kTariffWrite, 0, kBlock, 1};
        case TSimTable::Cars:
            return {kCarsWrite, 0, kBlock, kCarBlocks};
    }
    return {};
}

// Unit i of a table as the register holds it: what was written, or empty
// memory (the parameter image: the fresh register's image).
QByteArray Unit(const TSimRegister &r, TSimTable t, const TTableLayout &at, int i) {
    // Only the unit's first UnitSize bytes count, so a longer kept block is cut.
    if (r.HasBlock(at.Command, at.FirstBlockNo + i))
        return r.Block(at.Command, at.FirstBlockNo + i).left(at.UnitSize);
    if (t == TSimTable::Parameters)
        return SimDefaultParamImage(SimHeaderWidth(r)).mid(i * kBlock, kBlock);
    return QByteArray(at.UnitSize, kEmpty);
}

// Puts `bytes` into unit i from byte `from` of the unit on; the unit's other
// bytes stay.
void PutUnit(TSimRegister &r, TSimTable t, const TTableLayout &at, int i, int from,
             const QByteArray &bytes) {
    QByteArray unit = Unit(r, t, at, i);
    // replace removes only the bytes up to the unit's end but inserts all of `bytes`; left then
    // cuts the unit back. With UnitSize 58, from 50 and 20 bytes, the first 8 land and the rest
    // are dropped. Untouched bytes of a new unit keep the empty or default value from Unit.
    unit.replace(from, std::min(int(bytes.size()), at.UnitSize - from), bytes);
    r.SetBlock(at.Command, at.FirstBlockNo + i, unit.left(at.UnitSize));
}

QByteArray Units(const TSimRegister &r, TSimTable t, int first, int count) {
    const TTableLayout at = LayoutOf(r, t);
    QByteArray out;
    // Indexes past the table's Units are not checked and read as empty memory, which ReadPLU
    // relies on for the last block.
    for (int i = first; i < first + count; ++i) out += Unit(r, t, at, i);
    return out;
}

QByteArray Data(const TSimRequest &q) {
    return QByteArray(reinterpret_cast<const char *>(q.Data.data()), int(q.Data.size()));
}

// A write carries one record: a count byte, the record index and the record.
TSimReply WritePLU(TSimRegister &r, const TSimRequest &q) {
    const QByteArray d = Data(q);
    // Byte 0 is the count, bytes 1 to 4 are the little-endian index, and that index must equal the
    // frame's block number or the answer is Nak. The record starts at byte 5 and is cut to the
    // model's record size.
    const uint32_t index = bytes::U32le(q.Data.data() + 1);
    if (index != uint32_t(q.BlockNo)) return TSimReply::Answer(TSimReply::Nak);
    r.SetBlock(kPLUWrite, q.BlockNo, d.mid(5, PLURecordSize(r)));
    return TSimReply::Answer(TSimReply::Ack);
}

TSimReply ReadPLU(TSimRegister &r, const TSimRequest &q) {
    // Block b answers PLUs b*k+1 to b*k+k; with k = 4, block 2 gives PLUs 9 to 12, padded with
    // zeros to 256 bytes.
    const int k = SimWideLayout(r) ? 3 : 4;
    QByteArray out;
    for (int j = 0; j < k; ++j) out += SimPLURecord(r, q.BlockNo * k + j + 1);
    return TSimReply::WithData(out);
}

TSimReply WriteDept(TSimRegister &r, const TSimRequest &q) {
    // Department numbers run from 1 to the model's count, and the block number is the department
    // number.
    if (q.BlockNo < 1 || q.BlockNo > ModelRow(r.Model()).DeptCount)
        return TSimReply::Answer(TSimReply::Nak);
    r.SetBlock(kDeptWrite, q.BlockNo, Data(q).mid(5, DeptRecordSize(r)));
    return TSimReply::Answer(TSimReply::Ack);
}

TSimReply ReadDept(TSimRegister &r, const TSimRequest &q) {
    // 4 wide records of 64 bytes or 8 narrow ones of 32 fill exactly 256 bytes; block 0 gives
    // departments 1 to perBlock.
    const int perBlock = SimWideLayout(r) ? 4 : 8;
    QByteArray out;
    for (int j = 0; j < perBlock; ++j) out += SimDeptRecord(r, q.BlockNo * perBlock + j + 1);
    return TSimReply::WithData(out);
}

// A block that is no part of its table reads as empty memory too.
TSimReply ReadBlockOf(TSimRegister &r, int command, int blockNo) {
    // The store's own Block answers zeros when absent; here an absent block reads as 0xFF instead.
    if (r.HasBlock(command, blockNo)) return TSimReply::WithData(r.Block(command, blockNo));
    return TSimReply::WithData(QByteArray(kBlock, kEmpty));
}

}  // namespace

bool SimWideLayout(const TSimRegister &r) {
    return ModelRow(r.Model()).WideRecords;
}

int SimNameWidth(const TSimRegister &r) {
    return ModelRow(r.Model()).NameWidth;
}

void InstallItemTables(TSimRegister &r) {
    // Recycling and fast key writes get no handler, so the register's default keeps them under
    // their write command, which is where the read handlers below look.
    r.SetHandler(kPLUWrite, WritePLU);
    r.SetHandler(kPLURead, ReadPLU);
    r.SetHandler(kDeptWrite, WriteDept);
    r.SetHandler(kDeptRead, ReadDept);
    // Recycling and fast keys: a read answers what the last write of that
    // block left.
    r.SetHandler(kRecyRead, [](TSimRegister &reg, const TSimRequest &q) {
        return ReadBlockOf(reg, kRecyWrite, q.BlockNo);
    });
    r.SetHandler(kFastKeyRead, [](TSimRegister &reg, const TSimRequest &q) {
        return ReadBlockOf(reg, kFastKeyWrite, q.BlockNo);
    });
}

QList<TSimTable> SimTables() {
    return {TSimTable::PLU,        TSimTable::Departments, TSimTable::Recycling,
            TSimTable::Parameters, TSimTable::FastKeys,    TSimTable::Tariff,
            TSimTable::Cars};
}

QString SimTableName(TSimTable t) {
    switch (t) {
        case TSimTable::PLU:
            return QStringLiteral("plu");
        case TSimTable::Departments:
            return QStringLiteral("departments");
        case TSimTable::Recycling:
            return QStringLiteral("recycling");
        case TSimTable::Parameters:
            return QStringLiteral("parameters");
        case TSimTable::FastKeys:
            return QStringLiteral("fastkeys");
        case TSimTable::Tariff:
            return QStringLiteral("tariff");
        case TSimTable::Cars:
            return QStringLiteral("cars");
    }
    return QString();
}

bool SimTableOfName(const QString &name, TSimTable &t) {
    // The match is exact and case-sensitive; on false, t is left unchanged.
    for (TSimTable each : SimTables())
        if (SimTableName(each) == name) {
            t = each;
            return true;
        }
    return false;
}

int SimTableSize(const TSimRegister &r, TSimTable t) {
    const TTableLayout at = LayoutOf(r, t);
    return at.UnitSize * at.Units;
}

QByteArray SimTable(const TSimRegister &r, TSimTable t) {
    return Units(r, t, 0, LayoutOf(r, t).Units);
}

void SetSimTable(TSimRegister &r, TSimTable t, const QByteArray &bytes, int offset) {
    const TTableLayout at = LayoutOf(r, t);
    // Bytes past the table's end are dropped. A negative offset skips that many leading bytes of
    // `bytes`.
    const int end = std::min(offset + int(bytes.size()), at.UnitSize * at.Units);
    // Worked example: UnitSize 58, offset 100, 30 bytes gives end 130. Unit 1 takes 16 bytes at
    // its byte 42, and unit 2 takes the other 14 at its byte 0.
    for (int i = std::max(offset, 0) / at.UnitSize; i * at.UnitSize < end; ++i) {
        const int from = std::max(offset, i * at.UnitSize);
        const int to = std::min(end, (i + 1) * at.UnitSize);
        PutUnit(r, t, at, i, from - i * at.UnitSize, bytes.mid(from - offset, to - from));
    }
}

QByteArray SimPLURecord(const TSimRegister &r, int p) {
    // p counts from 1.
    return Units(r, TSimTable::PLU, p - 1, 1);
}

void SetSimPLURecord(TSimRegister &r, int p, const QByteArray &record) {
    PutUnit(r, TSimTable::PLU, LayoutOf(r, TSimTable::PLU), p - 1, 0, record);
}

QByteArray SimDeptRecord(const TSimRegister &r, int n) {
    return Units(r, TSimTable::Departments, n - 1, 1);
}

void SetSimDeptRecord(TSimRegister &r, int n, const QByteArray &record) {
    PutUnit(r, TSimTable::Departments, LayoutOf(r, TSimTable::Departments), n - 1, 0, record);
}

QByteArray SimRecyclingArea(const TSimRegister &r) {
    return SimTable(r, TSimTable::Recycling);
}

void SetSimRecyclingArea(TSimRegister &r, const QByteArray &area) {
    SetSimTable(r, TSimTable::Recycling, area);
}

void SetSimReportText(TSimRegister &r, const QByteArray &text, bool fullBlocks) {
    // All earlier report blocks go first, so a shorter text leaves no old tail behind.
    for (const auto &key : r.BlockKeys())
        if (key.first == kReport) r.RemoveBlock(kReport, key.second);
    // With fullBlocks false, a 600-byte text goes into blocks 0, 1 and 2 of 255, 255 and 90 bytes.
    // An empty text leaves no block.
    const int piece = fullBlocks ? kBlock : kBlock - 1;
    for (int i = 0; i * piece < text.size(); ++i)
        r.SetBlock(kReport, i, text.mid(i * piece, piece));
}

void SetSimSales(TSimRegister &r, const QList<TSimSale> &sales) {
    // Each sale takes 17 bytes: the 13-digit barcode in BCD at 0, the quantity as 4 big-endian
    // bytes at 7 and the total as 6 big-endian bytes at 11.
    QByteArray all(int(sales.size()) * 17, '\0');
    auto *p = reinterpret_cast<unsigned char *>(all.data());
    for (const TSimSale &s : sales) {
        Int64ToBcd(s.Barcode, 13, p);
        bytes::SetU32be(p + 7, uint32_t(s.Quantity));
        bytes::SetU48be(p + 11, s.Total);
        p += 17;
    }
    for (const auto &key : r.BlockKeys())
        if (key.first == kSales) r.RemoveBlock(kSales, key.second);
    // Sales run across block boundaries: 16 sales make 272 bytes, a full block 0 and 16 bytes in
    // block 1.
    for (int i = 0; i * kBlock < all.size(); ++i)
        r.SetBlock(kSales, i, all.mid(i * kBlock, kBlock));
    // The status block's sales count follows the list's length.
    r.SetSalesCount(uint32_t(sales.size()));
}
