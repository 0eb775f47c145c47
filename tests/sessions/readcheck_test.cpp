// Reading over a line whose 16-bit byte sum lets a changed frame through, and
// the verification of a download byte for byte.
//
// The simulated register stands in for the line: its read handlers hand out a
// changed block (the simulator frames it, so its byte sum is right, as it is
// for a frame the line changed in two places that cancel out), and its write
// handlers keep a changed record, as a register that stores something else
// than it was sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "items/itemtables.h"
#include "items/records.h"
#include "link/blocklayouts.h"
#include "model/model.h"
#include "session/itemtransfers.h"
#include "session/registercopy.h"
#include "sessionfixture.h"
#include "sim/simtables.h"
#include "text/byteview.h"

namespace {

constexpr int kPLURead = 11, kPLUWrite = 13, kDeptRead = 10, kDeptWrite = 12, kRecyRead = 3,
              kSalesRead = 8;

using TChange = std::function<void(QByteArray &)>;

// The block a read of `command` brings from the register as its tables are.
QByteArray PlainRead(TSimRegister &r, int command, int blockNo) {
    QByteArray out;
    if (command == kPLURead) {
        const int k = SimWideLayout(r) ? 3 : 4;
        for (int j = 0; j < k; ++j) out += SimPLURecord(r, blockNo * k + j + 1);
    } else if (command == kDeptRead) {
        const int per = SimWideLayout(r) ? 4 : 8;
        for (int j = 0; j < per; ++j) out += SimDeptRecord(r, blockNo * per + j + 1);
    } else if (command == kRecyRead) {
        out = r.Block(4, blockNo);
    } else {
        out = r.Block(command, blockNo);
    }
    return out;
}

// Reads of block `blockNo` of `command` come changed the first `times` times
// (every time when `times` < 0); `silent`: they come not at all instead.
void ChangeReads(TSimRegister &r, int command, int blockNo, int times, const TChange &change,
                 bool silent = false) {
    auto count = std::make_shared<int>(0);
    r.SetHandler(command, [=](TSimRegister &reg, const TSimRequest &q) {
        QByteArray data = PlainRead(reg, command, q.BlockNo);
        if (q.BlockNo == blockNo && (times < 0 || (*count)++ < times)) {
            if (silent) return TSimReply::Silent();
            change(data);
        }
        return TSimReply::WithData(data);
    });
}

// Every write of record `index` (0-based) of `command` is stored changed.
void ChangeWrites(TSimRegister &r, int command, int index, const TChange &change) {
    const int size = command == kPLUWrite ? 40 + SimNameWidth(r) : SimWideLayout(r) ? 64 : 32;
    r.SetHandler(command, [=](TSimRegister &reg, const TSimRequest &q) {
        QByteArray record(reinterpret_cast<const char *>(q.Data.data()) + downloadblock::Record,
                          size);
        // The record index, 32-bit little-endian after the count byte.
        const int at = q.Data[1] | q.Data[2] << 8 | q.Data[3] << 16 | q.Data[4] << 24;
        if (at == index) change(record);
        if (command == kPLUWrite)
            SetSimPLURecord(reg, at + 1, record);
        else
            SetSimDeptRecord(reg, at + 1, record);
        return TSimReply::Answer(TSimReply::Ack);
    });
}

// A program on model `model` and a register of the same model with `decimals`.
struct TRig : TSimHolder, TProgramRig {
    TRig(int model, int decimals) {
        SelectModel(model);
        sim.Register().SetModel(model);
        sim.Register().SetTypeCode(ModelRow(model).TypeCode);
        sim.Register().SetStatusByte(simstatus::PriceDecimals, uint8_t(decimals));
        state.Tables.FillTestData();
        Decimals = decimals;
    }
    bool Start() {
        if (!sim.Start()) return false;
        MakeSessions(sim);
        return true;
    }
    TRecordLayout Layout() const { return {state.Model.ModelNo, state.Model.NameWidth}; }
    // The register holds the program's tables (put there directly, not over the line).
    void FillRegister(int plus) {
        const TRecordLayout l = Layout();
        for (int p = 1; p <= plus; ++p) {
            QByteArray record(l.PLURecordSize(), '\0');
            BuildPLURecord(state.Tables.PLU, p, l, Decimals, TByteView(record));
            SetSimPLURecord(sim.Register(), p, record);
        }
        for (int n = 1; n <= 8; ++n) {
            QByteArray record(l.DeptRecordSize(), '\0');
            BuildDeptRecord(state.Tables.Dept, n, l, Decimals, TByteView(record));
            SetSimDeptRecord(sim.Register(), n, record);
        }
        SetSimRecyclingArea(sim.Register(), BuildRecyclingArea(state.Tables.Recy, Decimals));
    }
    int Decimals = 2;
};

// ---- uploads ----------------------------------------------------------------

struct TUploadCase {
    const char *Name;
    int Command, Block;
    int Times;  // reads of the block that come changed; -1 all
    TChange Change;
    bool Verify;     // the upload reads every block until two reads agree
    bool SessionOk;  // else the session fails (and leaves the tables as they were)
};

// Narrow layout (model 0): 64-byte PLU records, four a block; W = 24.
const TUploadCase kUploadCases[] = {
    {"a packed digit above 9 in PLU 2's barcode", kPLURead, 0, 1,
     [](QByteArray &b) { b[64 + 3] = char(0x0A); }, false, true},
    {"a control byte in PLU 5's name", kPLURead, 1, 1, [](QByteArray &b) { b[7 + 1] = 0x01; },
     false, true},
    {"department 9 in PLU 4", kPLURead, 0, 1, [](QByteArray &b) { b[3 * 64 + 11 + 24] = 8; }, false,
     true},
    {"an alcohol flag of 2 in PLU 1", kPLURead, 0, 1, [](QByteArray &b) { b[32 + 24] = 2; }, false,
     true},
    {"tax 10 in department 2", kDeptRead, 0, 1, [](QByteArray &b) { b[32 + 24] = 9; }, false, true},
    {"a packed digit above 9 in a sales record's barcode", kSalesRead, 0, 1,
     [](QByteArray &b) { b[17 + 2] = char(0xB0); }, false, true},
    {"a package price beyond 999999.99", kRecyRead, 0, 1, [](QByteArray &b) { b[16 + 10] ^= 0x40; },
     false, true},
    {"a digit above 9 in every read: the read fails", kPLURead, 0, -1,
     [](QByteArray &b) { b[64 + 3] = char(0x0A); }, false, false},
    // A change no check can see (a price's low byte, a letter for a letter):
    // only a second read that agrees tells.
    {"PLU 1's price low byte, read until two reads agree", kPLURead, 0, 1,
     [](QByteArray &b) { b[7 + 24] ^= 0x20; }, true, true},
    {"PLU 6's first letter, read until two reads agree", kPLURead, 1, 1,
     [](QByteArray &b) { b[64 + 7] ^= 0x02; }, true, true},
};

TEST(ReadCheck, UploadTakesNoBlockTheLineChanged) {
    for (const TUploadCase &c : kUploadCases) {
        SCOPED_TRACE(c.Name);
        TRig rig(0, 2);
        ASSERT_TRUE(rig.Start()) << rig.sim.Error.toStdString();
        rig.FillRegister(8);
        SetSimSales(rig.sim.Register(), {{1234567800001, 1500, 250}, {1234567800002, 2000, 990}});
        ChangeReads(rig.sim.Register(), c.Command, c.Block, c.Times, c.Change);

        // A second program reads it into empty tables.
        TProgramRig reader;
        reader.SelectModel(0);
        reader.MakeSessions(rig.sim);
        const TSessionResult r = reader.sessions->Upload(
            {{TUploadItem::PLU, TUploadItem::Department, TUploadItem::Recycling},
             {1, 8},
             c.Verify});
        EXPECT_EQ(r.Ok(), c.SessionOk) << DescribeFailure(r, EnglishMessageTexts()).toStdString();
        EXPECT_EQ(r.ReadsConfirmed, c.Verify && c.SessionOk);
        const TItemTables &got = reader.state.Tables, &sent = rig.state.Tables;
        if (!r.Ok()) {
            EXPECT_EQ(r.Link, TLinkResult::Invalid);
            EXPECT_EQ(got.PLU.Name(2), QString());  // nothing of it was taken
            continue;
        }
        for (int p = 1; p <= 8; ++p)
            for (int col : {pcBarcode, pcName, pcPrice, pcDept, pcStock, pcRecycle, pcAlcohol})
                EXPECT_EQ(got.PLU.Cell(p, col), sent.PLU.Cell(p, col))
                    << "PLU " << p << " col " << col;
        for (int n = 1; n <= 8; ++n)
            for (int col : {dcName, dcTax, dcPrice})
                EXPECT_EQ(got.Dept.Cell(n, col), sent.Dept.Cell(n, col)) << "dept " << n;
        EXPECT_EQ(got.Recy.Entries, sent.Recy.Entries);
        EXPECT_EQ(got.PLU.Cell(2, pcQuantity), FormatNumber(2.0, 3));
    }
}

// ---- verification of a download ------------------------------------------

struct TVerifyCase {
    const char *Name;
    int Model, Decimals;
    int Command, Index;  // the record the register keeps changed (0-based); 0 / -1 none
    TChange Change;
    // What is told: the item's kind, the record and the field (the grid's
    // title, or "byte N").
    QList<std::tuple<TUploadItem, int, QString>> Differences;
    int SilentReads = 0;  // reads of PLU block 0 the register does not answer
};

const TVerifyCase kVerifyCases[] = {
    {"nothing changed", 0, 2, 0, -1, nullptr, {}},
    {"PLU 2's number field",
     0,
     2,
     kPLUWrite,
     1,
     [](QByteArray &r) { r[22 + 24] = 7; },
     {{TUploadItem::PLU, 2, "NO."}}},
    {"a byte after PLU 3's name (wide)",
     1,
     2,
     kPLUWrite,
     2,
     [](QByteArray &r) { r[7 + 30] = 'X'; },
     {{TUploadItem::PLU, 3, "Name"}}},
    {"a reserved byte of PLU 1",
     0,
     2,
     kPLUWrite,
     0,
     [](QByteArray &r) { r[17 + 24] = 1; },
     {{TUploadItem::PLU, 1, "byte 41"}}},
    {"2491 stored where 2490 was sent, 3 decimals",
     0,
     3,
     kPLUWrite,
     0,
     [](QByteArray &r) { r[7 + 24] = char(uint8_t(r[7 + 24]) + 1); },
     {{TUploadItem::PLU, 1, "Unit price"}}},
    {"a department's reserved byte (wide)",
     1,
     3,
     kDeptWrite,
     1,
     [](QByteArray &r) { r[40 + 7] = 1; },
     {{TUploadItem::Department, 2, "byte 47"}}},
    // The first read-back session loses PLU block 0 on every read it makes;
    // the next one, on a new connect, reads it.
    {"a read-back block that does not come at first", 0, 2, 0, -1, nullptr, {}, 22},
};

TEST(ReadCheck, VerificationComparesEveryByteSent) {
    for (const TVerifyCase &c : kVerifyCases) {
        SCOPED_TRACE(c.Name);
        TRig rig(c.Model, c.Decimals);
        // Prices that need every decimal: 2.49 is 2490 with three.
        rig.state.Tables.PLU.SetCell(1, pcPrice, FormatNumber(2.49, 2));
        if (c.Change) ChangeWrites(rig.sim.Register(), c.Command, c.Index, c.Change);
        ASSERT_TRUE(rig.Start()) << rig.sim.Error.toStdString();
        const TDownloadItems items{TDownloadItem::PLU, TDownloadItem::Department,
                                   TDownloadItem::Recycling};
        ASSERT_TRUE(rig.sessions->Download({items, {1, 6}, {}}).Ok());
        if (c.SilentReads > 0)
            ChangeReads(rig.sim.Register(), kPLURead, 0, c.SilentReads, nullptr, true);

        const TVerifyResult v = VerifyDownload(rig.state, rig.sim.Link, rig.op, items, 1, 6);
        ASSERT_TRUE(v.ReadOk);
        QList<std::tuple<TUploadItem, int, QString>> told;
        for (const TRecordDifference &d : v.Differences) told.append({d.Kind, d.Record, d.Field});
        EXPECT_EQ(told, c.Differences);
        // A record that differed was sent once more first.
        EXPECT_EQ(v.Resent, int(c.Differences.size()));
    }
}

// One byte the register keeps other than it was sent, in the recycling area,
// the parameter image or the fast keys: the verification sees it, sends the
// table again, and the register holds what was sent afterwards; with nothing
// changed it sends nothing again.
TEST(ReadCheck, VerificationSeesOneChangedByteInEveryTable) {
    const struct {
        const char *name;
        int model;
        TSimTable table;
        int offset;  // -1: nothing changed
    } cases[] = {
        {"nothing changed", 0, TSimTable::Recycling, -1},
        {"a recycling price", 0, TSimTable::Recycling, 16 * 7 + 1},
        {"a byte after the last package", 0, TSimTable::Recycling, 1700},
        {"a VAT rate of the parameters", 0, TSimTable::Parameters, 400},
        {"a fast key (nine-byte layout)", 0, TSimTable::FastKeys, 12},
        {"a byte after the nine-byte keys", 2, TSimTable::FastKeys, 200},
        {"a fast key (64-byte layout)", 1, TSimTable::FastKeys, 64 * 3 + 5},
        {"the last bytes of a 64-byte key", 3, TSimTable::FastKeys, 256 + 62},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRig rig(c.model, 2);
        rig.state.Tables.Recy.Given = true;
        ASSERT_TRUE(rig.Start()) << rig.sim.Error.toStdString();
        const TDownloadItems items{TDownloadItem::Recycling, TDownloadItem::Parameter,
                                   TDownloadItem::Vat, TDownloadItem::FastSaleButton};
        ASSERT_TRUE(rig.sessions->Download({items, {1, 1}, {}}).Ok());
        TSimRegister &reg = rig.sim.Register();
        const QByteArray sent = SimTable(reg, c.table);
        if (c.offset >= 0) {
            QByteArray changed = sent;
            changed[c.offset] = char(changed[c.offset] ^ 0x10);
            SetSimTable(reg, c.table, changed);
        }
        const TVerifyResult v = VerifyDownload(rig.state, rig.sim.Link, rig.op, items, 1, 1);
        ASSERT_TRUE(v.ReadOk);
        EXPECT_EQ(v.Resent > 0, c.offset >= 0);
        EXPECT_TRUE(v.Differences.isEmpty());
        EXPECT_EQ(SimTable(reg, c.table), sent);
    }
}

}  // namespace
