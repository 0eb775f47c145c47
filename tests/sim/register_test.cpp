// The simulated register driven directly, without a line.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "link/frame.h"
#include "link/linkengine.h"
#include "model/model.h"
#include "sim/simparams.h"
#include "sim/simregister.h"
#include "sim/simsdcard.h"
#include "sim/simtables.h"

namespace {

QByteArray FrameOf(int command, int blockNo, const QByteArray &data = QByteArray(),
                   bool goodChecksum = true) {
    TBlock b;
    b.SetCommand(command);
    b.SetBlockNo(blockNo);
    std::memcpy(b.Data(), data.constData(), size_t(std::min<qsizetype>(data.size(), 256)));
    b.Seal();
    if (!goodChecksum) b.SetChecksum(uint16_t(b.Checksum() ^ 1));
    TFrame f;
    EncodeFrame(b, f);
    return QByteArray(reinterpret_cast<const char *>(f.Bytes.data()), frame::Size);
}

// Feeds bytes at a line speed; returns what the register sends back.
QList<TSimRegister::TOutput> Feed(TSimRegister &r, const QByteArray &bytes, int baud) {
    QList<TSimRegister::TOutput> out;
    r.Receive(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), baud, out);
    return out;
}

QByteArray Sent(const QList<TSimRegister::TOutput> &out) {
    QByteArray all;
    for (const auto &o : out) all += o.Bytes;
    return all;
}

// Decodes an answer frame; false when its checksum fails.
bool Decoded(const QByteArray &bytes, TBlock &b) {
    TFrame f;
    std::memcpy(f.Bytes.data(), bytes.constData(), frame::Size);
    return DecodeFrame(f, b);
}

QByteArray Handshake(int speedIndex) {
    QByteArray d = QByteArray::fromHex("34120000241231235958");
    d.append(char(speedIndex)).append(char(1)).append(char(0x37));
    return FrameOf(14, 1, d);
}

// These tests look at the line and the store, not at what the item tables make
// of commands 10..13: they take those commands back to the plain store.
void PlainStore(TSimRegister &r) {
    for (int command : {10, 11, 12, 13}) r.SetHandler(command, nullptr);
}

const QByteArray Ack(1, char(0x02));
const QByteArray Nak(1, char(0x15));
const QByteArray Busy(1, char(0x05));

}  // namespace

TEST(SimRegister, HearsOnlyItsSpeedAndFollowsTheHandshake) {
    TSimRegister r;
    r.SetBaseBaud(38400);
    EXPECT_TRUE(Feed(r, Handshake(4), 9600).isEmpty());
    EXPECT_FALSE(r.Log().last().SpeedOk);

    const auto out = Feed(r, Handshake(4), 38400);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].Bytes, Ack);
    EXPECT_EQ(out[0].Baud, 38400);  // the answer goes out at the speed it heard
    EXPECT_EQ(r.ListenBaud(), 115200);
    EXPECT_TRUE(r.InSession());

    // Frames split over several reads, noise before them.
    const QByteArray status = FrameOf(0, 0);
    QByteArray got = Sent(Feed(r, "\x11\x22" + status.left(100), 115200));
    got += Sent(Feed(r, status.mid(100), 115200));
    TBlock b;
    ASSERT_EQ(got.size(), frame::Size);
    ASSERT_TRUE(Decoded(got, b));
    EXPECT_EQ(b.Command(), 0);
    EXPECT_EQ(b.Data()[simstatus::TypeCode], 10);

    EXPECT_EQ(Sent(Feed(r, FrameOf(14, 2, QByteArray::fromHex("3412000001")), 115200)), Ack);
    EXPECT_EQ(r.ListenBaud(), 38400);
    EXPECT_FALSE(r.InSession());
    EXPECT_EQ(r.AbandoningDisconnects(), 1);
}

// A register left running keeps the last LogLimit frames it heard, and
// counts every one.
TEST(SimRegister, FrameLogKeepsARecentWindowAndCountsEveryFrame) {
    TSimRegister r;
    PlainStore(r);
    const int total = TSimRegister::LogLimit * 3 / 2 + 7;
    const QByteArray data(256, char(0x41));
    for (int i = 0; i < total; ++i) Feed(r, FrameOf(13, i, data), 115200);
    EXPECT_EQ(r.FramesHeard(), total);
    const QList<TSimLogEntry> log = r.Log();
    ASSERT_EQ(log.size(), TSimRegister::LogLimit);
    EXPECT_EQ(log.first().BlockNo, total - TSimRegister::LogLimit);
    EXPECT_EQ(log.last().BlockNo, total - 1);
    EXPECT_EQ(log.last().Data, data);
    r.ClearLog();
    EXPECT_TRUE(r.Log().isEmpty());
    Feed(r, FrameOf(13, 1, data), 115200);
    EXPECT_EQ(r.Log().size(), 1);
    EXPECT_EQ(r.FramesHeard(), total + 1);
}

TEST(SimRegister, BadChecksumGetsNoAnswer) {
    TSimRegister r;
    PlainStore(r);
    EXPECT_TRUE(Feed(r, FrameOf(13, 1, "x", false), 115200).isEmpty());
    EXPECT_FALSE(r.Log().last().ChecksumOk);
    EXPECT_EQ(r.Log().last().Reply, "silent");
    EXPECT_FALSE(r.HasBlock(13, 1));
}

TEST(SimRegister, KeepsUnknownBlocksAndReadsZerosOrWhatIsKept) {
    TSimRegister r;
    EXPECT_EQ(Sent(Feed(r, FrameOf(99, 3, "logo bytes"), 115200)), Ack);
    EXPECT_EQ(Sent(Feed(r, FrameOf(200, 7, "who knows"), 115200)), Ack);
    EXPECT_TRUE(r.Block(99, 3).startsWith("logo bytes"));
    EXPECT_EQ(r.BlockKeys(), (QList<QPair<int, int>>{{99, 3}, {200, 7}}));

    TBlock b;
    r.SetHandler(97, nullptr);  // a read command without its table: the plain store
    ASSERT_TRUE(Decoded(Sent(Feed(r, FrameOf(97, 1, "request"), 115200)), b));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.Data()), 256), QByteArray(256, '\0'));
    EXPECT_EQ(b.Command(), 97);
    EXPECT_EQ(b.BlockNo(), 1);
    r.SetBlock(97, 1, "fast keys");
    ASSERT_TRUE(Decoded(Sent(Feed(r, FrameOf(97, 1), 115200)), b));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.Data()), 9), "fast keys");
}

TEST(SimRegister, HandlersGiveCommandsTheirMeaning) {
    // A handler replaces a table: PLU writes (13) land in a table
    // that PLU reads (11) answer from, and a full table refuses records.
    TSimRegister r;
    PlainStore(r);
    r.SetHandler(13, [](TSimRegister &reg, const TSimRequest &q) {
        if (q.BlockNo >= 2) return TSimReply::Answer(TSimReply::Nak);
        reg.SetBlock(11, q.BlockNo, QByteArray(reinterpret_cast<const char *>(q.Data.data()), 256));
        return TSimReply::Answer(TSimReply::Ack);
    });
    EXPECT_EQ(Sent(Feed(r, FrameOf(13, 1, "APPLE"), 115200)), Ack);
    EXPECT_EQ(Sent(Feed(r, FrameOf(13, 2, "PEAR"), 115200)), Nak);
    TBlock b;
    ASSERT_TRUE(Decoded(Sent(Feed(r, FrameOf(11, 1), 115200)), b));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.Data()), 5), "APPLE");
    EXPECT_FALSE(r.HasBlock(13, 1));

    // Removing the handler brings back the plain store.
    r.SetHandler(13, nullptr);
    EXPECT_EQ(Sent(Feed(r, FrameOf(13, 2, "PEAR"), 115200)), Ack);
    EXPECT_TRUE(r.HasBlock(13, 2));
}

TEST(SimRegister, FaultsStrikeTheChosenBlocksAndTimes) {
    TSimRegister r;
    PlainStore(r);
    QList<TSimFault> faults;
    ASSERT_TRUE(TSimFault::ParseList("13:5x2", TSimFault::Nak, faults));
    ASSERT_TRUE(TSimFault::ParseList("12", TSimFault::Busy, faults));
    ASSERT_TRUE(TSimFault::ParseList("11:3-4", TSimFault::Silence, faults));
    for (const TSimFault &f : faults) r.AddFault(f);

    EXPECT_EQ(Sent(Feed(r, FrameOf(13, 5), 115200)), Nak);
    EXPECT_EQ(Sent(Feed(r, FrameOf(13, 5), 115200)), Nak);
    EXPECT_EQ(Sent(Feed(r, FrameOf(13, 5), 115200)), Ack);
    EXPECT_EQ(Sent(Feed(r, FrameOf(13, 6), 115200)), Ack);
    EXPECT_EQ(Sent(Feed(r, FrameOf(12, 0), 115200)), Busy);
    EXPECT_EQ(Sent(Feed(r, FrameOf(12, 9), 115200)), Busy);
    EXPECT_TRUE(Feed(r, FrameOf(11, 4), 115200).isEmpty());
    EXPECT_EQ(Sent(Feed(r, FrameOf(11, 5), 115200)).size(), frame::Size);

    r.ClearFaults();
    r.SetSilent(true);
    EXPECT_TRUE(Feed(r, FrameOf(0, 0), 115200).isEmpty());
    EXPECT_EQ(r.Log().last().Command, 0);  // heard all the same
}

TEST(SimRegister, CorruptsEveryNthAnswerFrame) {
    TSimRegister r;
    PlainStore(r);
    r.SetCorruptEvery(3);
    QList<bool> good;
    for (int i = 0; i < 6; ++i) {
        TBlock b;
        good << Decoded(Sent(Feed(r, FrameOf(11, i), 115200)), b);
    }
    EXPECT_EQ(good, (QList<bool>{true, true, false, true, true, false}));
}

TEST(SimRegister, FaultListsReadOrSayWhy) {
    struct Case {
        QString text;
        bool ok;
        int command, from, to, times;
    };
    const Case cases[] = {
        {"13:5", true, 13, 5, 5, -1},      {"13:7-9x2", true, 13, 7, 9, 2},
        {" 12 ", true, 12, 0, 0xFFFF, -1}, {"*", true, -1, 0, 0xFFFF, -1},
        {"*:3x1", true, -1, 3, 3, 1},      {"13:9-7", false, 0, 0, 0, 0},
        {"abc", false, 0, 0, 0, 0},        {"13:5x", false, 0, 0, 0, 0},
        {"300", false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        QList<TSimFault> out;
        QString error;
        EXPECT_EQ(TSimFault::ParseList(c.text, TSimFault::Nak, out, &error), c.ok)
            << c.text.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(out.isEmpty());
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_EQ(out.size(), 1) << c.text.toStdString();
        EXPECT_EQ(out[0].Command, c.command) << c.text.toStdString();
        EXPECT_EQ(out[0].FromBlock, c.from) << c.text.toStdString();
        EXPECT_EQ(out[0].ToBlock, c.to) << c.text.toStdString();
        EXPECT_EQ(out[0].Times, c.times) << c.text.toStdString();
    }
    QList<TSimFault> two;
    ASSERT_TRUE(TSimFault::ParseList("13:1,14:2", TSimFault::Busy, two));
    EXPECT_EQ(two.size(), 2);
}

TEST(SimRegister, MemoryFileKeepsStatusImagesAndBlocks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ecr.mem");
    TSimRegister a;
    a.SetBaseBaud(19200);
    a.SetTypeCode(13);
    a.SetSalesCount(0x01020304);
    a.SetRam(QByteArray(1024, char(0x5A)));
    a.SetBlock(13, 4999, "last PLU");
    a.SetBlock(4, 0, QByteArray(256, char(0xFF)));
    ASSERT_TRUE(a.Save(path));

    TSimRegister b;
    QString error;
    ASSERT_TRUE(b.Load(path, &error)) << error.toStdString();
    EXPECT_EQ(b.Status(), a.Status());
    EXPECT_EQ(b.Status().mid(simstatus::SalesCount, 4), QByteArray::fromHex("04030201"));
    EXPECT_EQ(b.Ram(), a.Ram());
    EXPECT_EQ(b.Rom(), a.Rom());
    EXPECT_EQ(b.BaseBaud(), 19200);
    EXPECT_EQ(b.ListenBaud(), 19200);
    EXPECT_EQ(b.BlockKeys(), a.BlockKeys());
    EXPECT_EQ(b.Block(13, 4999), a.Block(13, 4999));

    // A file that is not a memory file changes nothing.
    QFile junk(dir.filePath("junk"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("{\"format\": \"something else\"}");
    junk.close();
    EXPECT_FALSE(b.Load(junk.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(b.Load(dir.filePath("missing"), &error));
    EXPECT_EQ(b.Block(13, 4999), a.Block(13, 4999));
}

// Every model of the program's model table can be simulated: it reports its
// type code (a model without one a code no model has), keeps its records in
// its layout, writes its SD card with its PLU count, and stays the same model
// through its memory file.
TEST(SimRegister, SimulatesEveryModelOfTheTable) {
    QTemporaryDir dir;
    for (const TModelRecord &m : ModelTable()) {
        SCOPED_TRACE(m.Index);
        TSimRegister r;
        r.SetModel(m.Index);
        EXPECT_EQ(r.Model(), m.Index);
        const int code = uint8_t(r.Status()[simstatus::TypeCode]);
        EXPECT_EQ(ModelOfTypeCode(code), m.TypeCode >= 0 ? m.Index : -1) << code;
        EXPECT_EQ(SimPLURecord(r, 1), QByteArray(40 + m.NameWidth, char(0xFF)));
        EXPECT_EQ(SimDeptRecord(r, 1).size(), m.WideRecords ? 64 : 32);
        EXPECT_EQ(SimParamImage(r), SimDefaultParamImage(m.HeaderWidth));

        const QString card = dir.filePath(QString("card%1").arg(m.Index));
        ASSERT_TRUE(WriteSimSDCard(r, card));
        EXPECT_EQ(QFileInfo(card + "/PLU.hex").size(), qint64(m.PLUCount) * 80);

        const QString path = dir.filePath(QString("ecr%1.mem").arg(m.Index));
        ASSERT_TRUE(r.Save(path));
        TSimRegister loaded;
        ASSERT_TRUE(loaded.Load(path));
        EXPECT_EQ(loaded.Model(), m.Index);
    }
    // A type code set on its own names the model that reports it; a code no
    // model reports is a model without a type code.
    TSimRegister r;
    for (const TModelRecord &m : ModelTable()) {
        if (m.TypeCode < 0) continue;
        r.SetTypeCode(m.TypeCode);
        EXPECT_EQ(r.Model(), m.Index);
    }
    r.SetTypeCode(TSimRegister::UnknownTypeCode());
    EXPECT_LT(ModelRow(r.Model()).TypeCode, 0);
}

namespace {

// The 256 data bytes of the frame the register answers a read with; empty
// when it answers none.
QByteArray ReadData(TSimRegister &r, int command, int blockNo) {
    const QByteArray sent = Sent(Feed(r, FrameOf(command, blockNo), 115200));
    TBlock b;
    if (sent.size() != frame::Size || !Decoded(sent, b)) return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(b.Data()), 256);
}

// Bytes no field would hold: zeros, 0xFF and everything between.
QByteArray Unusual(int n, int seed) {
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) bytes[i] = char((i * 37 + seed * 11 + 5) & 0xFF);
    return bytes;
}

// A record write: the count byte, the record index and the record.
QByteArray RecordWrite(int index, const QByteArray &record) {
    QByteArray head(5, '\0');
    head[0] = 1;
    head[1] = char(index);
    return head + record;
}

QByteArray Empty(const TSimRegister &r, TSimTable t) {
    return t == TSimTable::Parameters ? SimDefaultParamImage(SimHeaderWidth(r))
                                      : QByteArray(SimTableSize(r, t), char(0xFF));
}

}  // namespace

// A register that was never written holds empty memory: the PC reads 0xFF for
// every PLU, department, recycling slot and fast key; the parameter image is
// the fresh register's own.
TEST(SimRegister, NeverWrittenTablesReadAsEmptyMemory) {
    for (const TModelRecord &m : ModelTable()) {
        SCOPED_TRACE(m.Index);
        TSimRegister r;
        r.SetModel(m.Index);
        const int deptSize = m.WideRecords ? 64 : 32;
        const int keyBlocks = m.FastKeys == TFastKeyLayout::Nine ? 1 : 2;
        const struct {
            TSimTable table;
            int size;
        } sizes[] = {
            {TSimTable::PLU, m.PLUCount * (40 + m.NameWidth)},
            {TSimTable::Departments, m.DeptCount * deptSize},
            {TSimTable::Recycling, 1792},
            {TSimTable::Parameters, 3072},
            {TSimTable::FastKeys, keyBlocks * 256},
            {TSimTable::Tariff, 256},
            {TSimTable::Cars, 2048},
        };
        for (const auto &s : sizes) {
            SCOPED_TRACE(SimTableName(s.table).toStdString());
            EXPECT_EQ(SimTableSize(r, s.table), s.size);
            EXPECT_EQ(SimTable(r, s.table), Empty(r, s.table));
        }
        const QByteArray empty(256, char(0xFF));
        const int pluBytes = m.WideRecords ? 240 : 256;
        EXPECT_EQ(ReadData(r, 11, 0).left(pluBytes), empty.left(pluBytes));
        EXPECT_EQ(ReadData(r, 11, m.PLUCount / (m.WideRecords ? 3 : 4) - 1).left(pluBytes),
                  empty.left(pluBytes));
        for (int b = 0; b * 256 < m.DeptCount * deptSize; ++b) EXPECT_EQ(ReadData(r, 10, b), empty);
        for (int b = 0; b < 7; ++b) EXPECT_EQ(ReadData(r, 3, b), empty) << b;
        for (int b = 0; b < keyBlocks; ++b) EXPECT_EQ(ReadData(r, 97, b), empty) << b;
        EXPECT_EQ(ReadData(r, 5, 11), SimDefaultParamImage(m.HeaderWidth).mid(11 * 256));
    }
}

// Whatever bytes the PC writes into a table, the register keeps them as they
// came and gives exactly those back; nothing else of the table changes.
TEST(SimRegister, KeepsEveryByteItIsSentInEveryTable) {
    for (const int model : {0, 1}) {
        SCOPED_TRACE(model);
        TSimRegister r;
        r.SetModel(model);
        const TModelRecord &m = ModelRow(model);
        const int R = 40 + m.NameWidth, k = m.WideRecords ? 3 : 4;
        const int D = m.WideRecords ? 64 : 32, perBlock = 256 / D;
        const QByteArray emptyMarked = QByteArray(1, char(0xFF)) + Unusual(R - 1, 2);
        const struct Case {
            TSimTable table;
            int write, block;
            QByteArray data;  // the frame's data
            int at;           // where the kept bytes lie in the table
            QByteArray kept;
            int read, readBlock, readAt;  // read command (-1: none), block and offset
        } cases[] = {
            {TSimTable::PLU, 13, 1, RecordWrite(1, Unusual(R, 1)), R, Unusual(R, 1), 11, 0, R},
            {TSimTable::PLU, 13, 6, RecordWrite(6, emptyMarked), 6 * R, emptyMarked, 11, 6 / k,
             6 % k * R},
            {TSimTable::Departments, 12, 3, RecordWrite(2, Unusual(D, 3)), 2 * D, Unusual(D, 3), 10,
             2 / perBlock, 2 % perBlock * D},
            {TSimTable::Departments, 12, 4, RecordWrite(3, QByteArray(D, '\0')), 3 * D,
             QByteArray(D, '\0'), 10, 3 / perBlock, 3 % perBlock * D},
            {TSimTable::Recycling, 4, 6, Unusual(256, 4), 6 * 256, Unusual(256, 4), 3, 6, 0},
            {TSimTable::Parameters, 1, 5, Unusual(256, 5), 5 * 256, Unusual(256, 5), 5, 5, 0},
            {TSimTable::FastKeys, 98, 0, Unusual(256, 6), 0, Unusual(256, 6), 97, 0, 0},
            {TSimTable::Tariff, 159, 0, Unusual(256, 7), 0, Unusual(256, 7), -1, 0, 0},
            {TSimTable::Cars, 112, 7, Unusual(256, 8), 7 * 256, Unusual(256, 8), -1, 0, 0},
        };
        QMap<TSimTable, QByteArray> expected;
        for (const Case &c : cases) {
            SCOPED_TRACE(SimTableName(c.table).toStdString() + " " + std::to_string(c.block));
            ASSERT_EQ(Sent(Feed(r, FrameOf(c.write, c.block, c.data), 115200)), Ack);
            if (!expected.contains(c.table)) expected[c.table] = Empty(r, c.table);
            expected[c.table].replace(c.at, c.kept.size(), c.kept);
            if (c.read >= 0) {
                EXPECT_EQ(ReadData(r, c.read, c.readBlock).mid(c.readAt, c.kept.size()), c.kept);
            }
        }
        for (TSimTable t : SimTables())
            EXPECT_EQ(SimTable(r, t), expected.value(t, Empty(r, t)))
                << SimTableName(t).toStdString();
    }
}

// A test starts the register with any bytes in any table: they are what the
// PC reads, what a memory file keeps, and a part of a record set leaves the
// rest of it alone.
TEST(SimRegister, PreloadedBytesAreWhatThePCReads) {
    QTemporaryDir dir;
    TSimRegister r;  // model 0: departments of 32 bytes, eight to a block
    const QByteArray bytes = Unusual(40, 9);
    SetSimTable(r, TSimTable::Departments, bytes, 20);  // the end of 1, most of 2
    QByteArray dept = QByteArray(256, char(0xFF)).replace(20, 40, bytes);
    EXPECT_EQ(ReadData(r, 10, 0), dept);
    EXPECT_EQ(SimDeptRecord(r, 2), dept.mid(32, 32));

    // Beyond the table's end nothing is kept; a short record keeps its other bytes.
    SetSimTable(r, TSimTable::Departments, Unusual(64, 10), 7 * 32);
    dept.replace(7 * 32, 32, Unusual(32, 10));
    EXPECT_EQ(ReadData(r, 10, 0), dept);
    EXPECT_FALSE(r.HasBlock(12, 9));
    SetSimDeptRecord(r, 8, "BAR");
    dept.replace(7 * 32, 3, "BAR");
    EXPECT_EQ(SimTable(r, TSimTable::Departments), dept);

    SetSimTable(r, TSimTable::Parameters, QByteArray::fromHex("d204"), 341);  // clerk 1: 1234
    QByteArray image = SimDefaultParamImage(24);
    image.replace(341, 2, QByteArray::fromHex("d204"));
    EXPECT_EQ(ReadData(r, 5, 1), image.mid(256, 256));

    SetSimTable(r, TSimTable::PLU, Unusual(64 * 4000, 11));
    ASSERT_TRUE(r.Save(dir.filePath("ecr.mem")));
    TSimRegister loaded;
    ASSERT_TRUE(loaded.Load(dir.filePath("ecr.mem")));
    for (TSimTable t : SimTables())
        EXPECT_EQ(SimTable(loaded, t), SimTable(r, t)) << SimTableName(t).toStdString();
    EXPECT_EQ(ReadData(loaded, 11, 999).left(64), Unusual(64 * 4000, 11).mid(999 * 256, 64));
}
