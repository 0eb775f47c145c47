#include "simtables.h"

#include "model/model.h"

#include "simregister.h"
#include "text/bytes.h"
#include "text/helpers.h"

namespace {

constexpr int kPLUWrite = 13, kPLURead = 11, kDeptWrite = 12, kDeptRead = 10;
constexpr int kRecyWrite = 4, kRecyRead = 3, kReport = 7, kSales = 8;
constexpr int kFastKeyWrite = 98, kFastKeyRead = 97;
constexpr int kRecyBlocks = 7;
constexpr int kBlock = 256;

int PLURecordSize(const TSimRegister &r) {
    return 40 + SimNameWidth(r);
}
int DeptRecordSize(const TSimRegister &r) {
    return SimWideLayout(r) ? 64 : 32;
}

QByteArray Data(const TSimRequest &q) {
    return QByteArray(reinterpret_cast<const char *>(q.Data.data()), int(q.Data.size()));
}

// A write carries one record: a count byte, the record index and the record.
TSimReply WritePLU(TSimRegister &r, const TSimRequest &q) {
    const QByteArray d = Data(q);
    const uint32_t index = bytes::U32le(q.Data.data() + 1);
    if (index != uint32_t(q.BlockNo)) return TSimReply::Answer(TSimReply::Nak);
    r.SetBlock(kPLUWrite, q.BlockNo, d.mid(5, PLURecordSize(r)));
    return TSimReply::Answer(TSimReply::Ack);
}

TSimReply ReadPLU(TSimRegister &r, const TSimRequest &q) {
    const int k = SimWideLayout(r) ? 3 : 4;
    QByteArray out;
    for (int j = 0; j < k; ++j) out += SimPLURecord(r, q.BlockNo * k + j + 1);
    return TSimReply::WithData(out);
}

TSimReply WriteDept(TSimRegister &r, const TSimRequest &q) {
    if (q.BlockNo < 1 || q.BlockNo > ModelRow(r.Model()).DeptCount)
        return TSimReply::Answer(TSimReply::Nak);
    r.SetBlock(kDeptWrite, q.BlockNo, Data(q).mid(5, DeptRecordSize(r)));
    return TSimReply::Answer(TSimReply::Ack);
}

TSimReply ReadDept(TSimRegister &r, const TSimRequest &q) {
    const int perBlock = SimWideLayout(r) ? 4 : 8;
    QByteArray out;
    for (int j = 0; j < perBlock; ++j) out += SimDeptRecord(r, q.BlockNo * perBlock + j + 1);
    return TSimReply::WithData(out);
}

TSimReply ReadRecycling(TSimRegister &r, const TSimRequest &q) {
    return TSimReply::WithData(r.Block(kRecyWrite, q.BlockNo));
}

}  // namespace

bool SimWideLayout(const TSimRegister &r) {
    return ModelRow(r.Model()).WideRecords;
}

int SimNameWidth(const TSimRegister &r) {
    return ModelRow(r.Model()).NameWidth;
}

void InstallItemTables(TSimRegister &r) {
    r.SetHandler(kPLUWrite, WritePLU);
    r.SetHandler(kPLURead, ReadPLU);
    r.SetHandler(kDeptWrite, WriteDept);
    r.SetHandler(kDeptRead, ReadDept);
    r.SetHandler(kRecyRead, ReadRecycling);
    // Fast keys: a read answers what the last write of that block left.
    r.SetHandler(kFastKeyRead, [](TSimRegister &reg, const TSimRequest &q) {
        return TSimReply::WithData(reg.Block(kFastKeyWrite, q.BlockNo));
    });
}

QByteArray SimPLURecord(const TSimRegister &r, int p) {
    const int size = PLURecordSize(r);
    if (!r.HasBlock(kPLUWrite, p - 1)) return QByteArray(size, char(0xFF));
    return r.Block(kPLUWrite, p - 1).left(size);
}

void SetSimPLURecord(TSimRegister &r, int p, const QByteArray &record) {
    r.SetBlock(kPLUWrite, p - 1, record.left(PLURecordSize(r)));
}

QByteArray SimDeptRecord(const TSimRegister &r, int n) {
    return r.Block(kDeptWrite, n).left(DeptRecordSize(r));
}

void SetSimDeptRecord(TSimRegister &r, int n, const QByteArray &record) {
    r.SetBlock(kDeptWrite, n, record.left(DeptRecordSize(r)));
}

QByteArray SimRecyclingArea(const TSimRegister &r) {
    QByteArray area;
    for (int i = 0; i < kRecyBlocks; ++i) area += r.Block(kRecyWrite, i);
    return area;
}

void SetSimRecyclingArea(TSimRegister &r, const QByteArray &area) {
    for (int i = 0; i < kRecyBlocks; ++i) r.SetBlock(kRecyWrite, i, area.mid(i * kBlock, kBlock));
}

void SetSimReportText(TSimRegister &r, const QByteArray &text, bool fullBlocks) {
    for (const auto &key : r.BlockKeys())
        if (key.first == kReport) r.RemoveBlock(kReport, key.second);
    const int piece = fullBlocks ? kBlock : kBlock - 1;
    for (int i = 0; i * piece < text.size(); ++i)
        r.SetBlock(kReport, i, text.mid(i * piece, piece));
}

void SetSimSales(TSimRegister &r, const QList<TSimSale> &sales) {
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
    for (int i = 0; i * kBlock < all.size(); ++i)
        r.SetBlock(kSales, i, all.mid(i * kBlock, kBlock));
    r.SetSalesCount(uint32_t(sales.size()));
}
