#include "itemtransfers.h"

#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QTimer>
#include <cstring>

#include "items/itemtables.h"
#include "items/records.h"
#include "link/marvoibus.h"
#include "session/programstate.h"
#include "text/operator.h"
#include "session/staging.h"
#include "session/transferbracket.h"
#include "text/bytes.h"
#include "text/helpers.h"

namespace {

constexpr int kItemRetryInterval = 3000;
constexpr int kRecyclingBlocks = 7;
constexpr int kRecyclingSlot = 16;
constexpr int kRecyclingPrice = 7;

// Raises the reply window for a table download and puts back the value found.
class TRetryIntervalGuard {
  public:
    explicit TRetryIntervalGuard(TMarvoIBusComm &link) : Link(link), Saved(link.RetryInterval) {
        Link.RetryInterval = kItemRetryInterval;
    }
    ~TRetryIntervalGuard() { Link.RetryInterval = Saved; }

  private:
    TMarvoIBusComm &Link;
    int Saved;
};

TRecordLayout Layout(const TTransferContext &c) {
    return TRecordLayout(c.State.Model.ModelNo, c.State.Model.NameWidth);
}

// Lets the event loop run for a moment.
void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

bool DownloadPLU(TTransferContext &c) {
    TItemTable &plu = c.State.Tables.PLU;
    const TRecordLayout l = Layout(c);
    const int first = c.State.RangeFirst, last = c.State.RangeLast;
    const int d = c.EcrStatus.PriceDecimals;
    QByteArray sent;
    sent.reserve((last - first + 1) * TBlockData::Size);
    TRetryIntervalGuard interval(c.Link);
    struct StageOnExit {
        TTransferContext &c;
        QByteArray &bytes;
        ~StageOnExit() { SaveStagingFile(c.State, staging::DownloadPLU, bytes); }
    } stage{c, sent};

    c.Operator.SetTotal(last - first + 1);
    for (int p = first; p <= last; ++p) {
        c.Link.RecordRefused = false;
        unsigned char *b = c.Link.BlockData;
        std::memset(b, 0xFF, TBlockData::Size);
        c.Operator.SetProgress(p - first + 1);
        b[0] = 1;
        unsigned char *record = b + 1;
        bytes::SetU32le(record, uint32_t(p - 1));
        if (!plu.Name(p).trimmed().isEmpty()) {
            std::memset(record + 4, 0, size_t(l.PLURecordSize()));
            BuildPLURecord(plu, p, l, d, record + 4);
        }
        sent.append(reinterpret_cast<const char *>(b), TBlockData::Size);
        if (!c.Link.WriteBlock(itemcmd::PLUWrite, p - 1)) {
            if (!c.Link.RecordRefused) return false;
            plu.SetRefused(p, true);
        }
    }
    if (OwnBracket(c)) c.Link.Disconnect(TerminalId, false);
    return true;
}

bool DownloadDepartments(TTransferContext &c) {
    QByteArray sent;
    if (!OpenOwnBracket(c)) {
        SaveStagingFile(c.State, staging::DownloadDep, sent);
        return false;
    }
    TItemTable &dept = c.State.Tables.Dept;
    const TRecordLayout l = Layout(c);
    const int d = c.EcrStatus.PriceDecimals;
    bool ok = true;
    {
        TRetryIntervalGuard interval(c.Link);
        c.Operator.SetTotal(8);
        for (int n = 1; n <= 8; ++n) {
            c.Link.RecordRefused = false;
            c.Operator.SetProgress(n);
            if (dept.Name(n).trimmed().isEmpty()) continue;
            unsigned char *b = c.Link.BlockData;
            std::memset(b, 0xFF, TBlockData::Size);
            b[0] = 1;
            unsigned char *record = b + 1;
            std::memset(record, 0, size_t(l.DeptDownloadSize()));
            bytes::SetU32le(record, uint32_t(n - 1));
            BuildDeptRecord(dept, n, l, d, record + 4);
            sent.append(reinterpret_cast<const char *>(b), 1 + l.DeptDownloadSize());
            if (!c.Link.WriteBlock(itemcmd::DeptWrite, n)) {
                if (c.Link.RecordRefused) {
                    dept.SetRefused(n, true);
                    continue;
                }
                ok = false;
                break;
            }
        }
        if (!ok) Pause(100);
        if (OwnBracket(c)) c.Link.Disconnect(TerminalId, false);
    }
    SaveStagingFile(c.State, staging::DownloadDep, sent);
    return ok;
}

bool UploadPLU(TTransferContext &c) {
    TItemTable &plu = c.State.Tables.PLU;
    const TRecordLayout l = Layout(c);
    const int first = c.State.RangeFirst, last = std::min(c.State.RangeLast, plu.LastRow());
    const int d = c.EcrStatus.PriceDecimals;
    const int k = l.PLUPerBlock();
    const int b0 = (first - 1) / k, b1 = (last - 1) / k;
    QByteArray read;
    TItemTable::Batch batch(plu);

    c.Operator.SetTotal(b1 - b0 + 1);
    for (int b = b0; b <= b1; ++b) {
        c.Operator.SetProgress(b - b0 + 1);
        if (!c.Link.ReadBlock(itemcmd::PLURead, b)) return false;
        const unsigned char *data = c.Link.BlockData;
        read.append(reinterpret_cast<const char *>(data), TBlockData::Size);
        for (int j = 0; j < k; ++j) {
            const int p = b * k + j + 1;
            if (p >= first && p <= last) StorePLURecord(plu, p, l, d, data + j * l.PLURecordSize());
        }
    }
    SaveStagingFile(c.State, staging::UploadPLU, read);

    // The sales figures: 17-byte records packed across the report blocks.
    const int n = int(c.EcrStatus.SalesCount);
    const int m = CeilDiv(salesrecord::Size * n, TBlockData::Size);
    QByteArray sales;
    c.Operator.SetTotal(m);
    for (int i = 0; i < m; ++i) {
        c.Operator.SetProgress(i + 1);
        if (!c.Link.ReadBlock(itemcmd::SalesRead, i)) return false;
        sales.append(reinterpret_cast<const char *>(c.Link.BlockData.data()), TBlockData::Size);
    }
    QHash<QString, int> rowOfBarcode;  // the first row of the range with each barcode
    for (int p = last; p >= first; --p) rowOfBarcode.insert(plu.Cell(p, pcBarcode), p);
    const double totalFactor = double(IntPower(10, d));
    for (int i = 0; i < n; ++i) {
        const auto *r =
            reinterpret_cast<const unsigned char *>(sales.constData()) + i * salesrecord::Size;
        const int64_t barcode = BcdToInt64(r + salesrecord::Barcode, TRecordLayout::BarcodeDigits);
        if (barcode == 0) continue;
        const int p = rowOfBarcode.value(QString::number(barcode), 0);
        if (p == 0) continue;
        plu.SetCell(p, pcQuantity,
                    FormatNumber(bytes::I32be(r + salesrecord::Quantity) / 1000.0, 3));
        plu.SetCell(p, pcTotal,
                    FormatNumber(double(bytes::U48be(r + salesrecord::Total)) / totalFactor, 2));
    }
    return true;
}

bool UploadDepartments(TTransferContext &c) {
    TItemTable &dept = c.State.Tables.Dept;
    const TRecordLayout l = Layout(c);
    const int d = c.EcrStatus.PriceDecimals;
    const QString defaultName = c.State.Texts.MessageTexts.sDepDefName;
    QByteArray read;
    bool ok = true;
    for (int b = 0; b < l.DeptBlocks(); ++b) {
        if (!c.Link.ReadBlock(itemcmd::DeptRead, b)) {
            ok = false;
            break;
        }
        const unsigned char *data = c.Link.BlockData;
        read.append(reinterpret_cast<const char *>(data), TBlockData::Size);
        for (int j = 0; j < l.DeptPerBlock(); ++j) {
            const int n = b * l.DeptPerBlock() + j + 1;
            if (n <= dept.LastRow())
                StoreDeptRecord(dept, n, l, d, data + j * l.DeptRecordSize(), defaultName);
        }
    }
    SaveStagingFile(c.State, staging::UploadDep, read);
    return ok;
}

QByteArray BuildRecyclingArea(const TRecyTable &recy, int decimals) {
    QByteArray area(kRecyclingBlocks * TBlockData::Size, '\0');
    auto *a = reinterpret_cast<unsigned char *>(area.data());
    for (const TRecy &entry : recy.Entries) {
        const int64_t n = CellInteger(entry.No);
        if (n < 1 || n > TRecyTable::Count) continue;
        bytes::SetU32le(a + (n - 1) * kRecyclingSlot + kRecyclingPrice,
                        uint32_t(CellScaled(entry.Price, IntPower(10, decimals))));
    }
    return area;
}

bool DownloadRecycling(TTransferContext &c) {
    const QByteArray area = BuildRecyclingArea(c.State.Tables.Recy, c.EcrStatus.PriceDecimals);
    if (!OpenOwnBracket(c)) return false;
    c.Operator.SetTotal(kRecyclingBlocks);
    for (int i = 0; i < kRecyclingBlocks; ++i) {
        c.Operator.SetProgress(i + 1);
        std::memcpy(c.Link.BlockData.data(), area.constData() + i * TBlockData::Size,
                    TBlockData::Size);
        if (!c.Link.WriteBlock(itemcmd::RecycleWrite, i)) return false;
    }
    return CloseOwnBracket(c);
}

bool UploadRecycling(TTransferContext &c) {
    QByteArray area;
    c.Operator.SetTotal(kRecyclingBlocks);
    for (int i = 0; i < kRecyclingBlocks; ++i) {
        c.Operator.SetProgress(i + 1);
        if (!c.Link.ReadBlock(itemcmd::RecycleRead, i)) return false;
        area.append(reinterpret_cast<const char *>(c.Link.BlockData.data()), TBlockData::Size);
    }
    SaveStagingFile(c.State, staging::Recycle, area);
    const auto *a = reinterpret_cast<const unsigned char *>(area.constData());
    const double factor = double(IntPower(10, c.EcrStatus.PriceDecimals));
    for (int j = 1; j <= TRecyTable::Count; ++j) {
        TRecy &entry = c.State.Tables.Recy.Entry(j);
        entry.No = QString::number(j);
        // Signed, as the download sends it: -1.00 comes back as -1.00.
        entry.Price =
            FormatNumber(bytes::I32le(a + (j - 1) * kRecyclingSlot + kRecyclingPrice) / factor, 2);
    }
    return true;
}
