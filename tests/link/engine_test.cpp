// The link engine against a scripted port: retries, answers, frame assembly,
// reply windows and Cancel.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "link/linkengine.h"
#include "recordingoperator.h"
#include "sim/scriptcomm.h"
#include "tempprogramdir.h"

namespace {

const QByteArray Ack(1, char(0x02));
const QByteArray Busy(1, char(0x05));
const QByteArray Nak(1, char(0x15));

// The register's answer frame to a read of (command, block) with these data.
QByteArray AnswerFrame(int command, int blockNo, const QByteArray &data, bool goodChecksum = true) {
    TBlock b;
    b.SetCommand(command);
    b.SetBlockNo(blockNo);
    std::memcpy(b.Data(), data.constData(), size_t(std::min<qsizetype>(data.size(), 256)));
    b.Seal();
    if (!goodChecksum) b.SetChecksum(uint16_t(b.Checksum() + 1));
    TFrame f;
    EncodeFrame(b, f);
    return QByteArray(reinterpret_cast<const char *>(f.Bytes.data()), frame::Size);
}

// A link on a scripted port, opened, with short reply windows.
struct ScriptedLink {
    ScriptedLink() : port(new TScriptComm), link(port) {
        link.RetryInterval = 40;
        EXPECT_TRUE(link.OpenDevice("/dev/scripted"));
    }
    // Answers the send with this index with `bytes` after `afterMs`.
    void AnswerSend(int index, const QByteArray &bytes, int afterMs = 1) {
        answers[index] = {bytes, afterMs};
        port->OnWrite = [this](TScriptComm &p, int i, const QByteArray &) {
            if (answers.contains(i)) p.Deliver(answers[i].first, answers[i].second);
        };
    }
    TScriptComm *port;
    TLinkEngine link;
    QMap<int, QPair<QByteArray, int>> answers;
};

}  // namespace

TEST(LinkEngine, WriteRetriesAreCountedExactly) {
    struct Case {
        int retryCount;
        int ackedSend;  // index of the send the register acknowledges; -1: never
        bool success;
        int sends;
    };
    // An ack to the last permitted send counts: the register has stored the
    // record (with no repetitions at all, the one send's ack).
    const Case cases[] = {
        {6, -1, false, 7},  // silent register: RetryCount + 1 sends
        {6, 6, true, 7},   {6, 5, true, 6},     {6, 0, true, 1}, {2, -1, false, 3}, {2, 1, true, 2},
        {2, 2, true, 3},   {10, -1, false, 11}, {0, 0, true, 1}, {0, -1, false, 1},
    };
    for (const Case &c : cases) {
        ScriptedLink s;
        s.link.RetryCount = c.retryCount;
        s.link.RetryInterval = 15;
        if (c.ackedSend >= 0) s.AnswerSend(c.ackedSend, Ack);
        EXPECT_EQ(s.link.WriteBlock(13, 4), c.success ? TLinkResult::Ok : TLinkResult::Timeout)
            << "RetryCount " << c.retryCount << ", ack to send " << c.ackedSend;
        EXPECT_EQ(s.port->Writes.size(), c.sends)
            << "RetryCount " << c.retryCount << ", ack to send " << c.ackedSend;
    }
}

TEST(LinkEngine, WriteSendsTheBlockDataFramed) {
    ScriptedLink s;
    s.AnswerSend(0, Ack);
    for (int i = 0; i < 256; ++i) s.link.BlockData[i] = uint8_t(255 - i);
    ASSERT_EQ(s.link.WriteBlock(13, 0x0102), TLinkResult::Ok);
    ASSERT_EQ(s.port->Writes.size(), 1);
    TFrame f;
    std::memcpy(f.Bytes.data(), s.port->Writes[0].Bytes.constData(), frame::Size);
    TBlock b;
    ASSERT_TRUE(DecodeFrame(f, b));
    EXPECT_EQ(b.Command(), 13);
    EXPECT_EQ(b.BlockNo(), 0x0102);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b.Data()), 256),
              QByteArray(reinterpret_cast<const char *>(s.link.BlockData.data()), 256));
}

TEST(LinkEngine, RefusedAndBusyEndAWriteAtOnce) {
    {
        ScriptedLink s;
        s.AnswerSend(0, Nak);
        EXPECT_EQ(s.link.WriteBlock(13, 0), TLinkResult::Refused);
        EXPECT_EQ(s.port->Writes.size(), 1);
    }
    {
        ScriptedLink s;
        s.AnswerSend(0, Busy);
        EXPECT_EQ(s.link.WriteBlock(13, 0), TLinkResult::Busy);
        EXPECT_EQ(s.port->Writes.size(), 1);
    }
    {
        // A refusal belongs to its own write: the next record is judged afresh.
        ScriptedLink s;
        s.AnswerSend(0, Nak);
        s.AnswerSend(1, Ack);
        EXPECT_EQ(s.link.WriteBlock(13, 0), TLinkResult::Refused);
        EXPECT_EQ(s.link.WriteBlock(13, 1), TLinkResult::Ok);
    }
}

TEST(LinkEngine, FirstAnswerByteOfAChunkCountsAndTheRestIsDropped) {
    struct Case {
        QByteArray chunk;
        bool success;
        bool refused;
    };
    const Case cases[] = {
        {QByteArray::fromHex("4102"
                             "15"),
         true, false},
        {QByteArray::fromHex("061502"), false, true},
        {QByteArray::fromHex("8E8F0304") + Ack, true, false},  // frame bytes are no answer
    };
    for (const Case &c : cases) {
        ScriptedLink s;
        s.link.RetryCount = 1;
        s.AnswerSend(0, c.chunk);
        const TLinkResult r = s.link.WriteBlock(13, 0);
        EXPECT_EQ(r == TLinkResult::Ok, c.success) << c.chunk.toHex().toStdString();
        EXPECT_EQ(r == TLinkResult::Refused, c.refused) << c.chunk.toHex().toStdString();
        // Nothing of the chunk is left over for the next write: it times out.
        EXPECT_EQ(s.link.WriteBlock(13, 1), TLinkResult::Timeout);
        EXPECT_EQ(s.port->Writes.size(), 1 + 2);
    }
}

TEST(LinkEngine, ReplyWindowStartsWhenTheSendHasFinished) {
    ScriptedLink s;
    s.port->SendTime = 150;     // a slow line
    s.AnswerSend(0, Ack, 200);  // after the window would have run out if it started at once
    const uint8_t byte = 0x55;
    s.link.SendRaw(&byte, 1);
    EXPECT_EQ(s.link.WaitReply(100), TReplyKind::Ack);

    // A silent line costs a full window after every send.
    ScriptedLink t;
    t.port->SendTime = 60;
    t.link.RetryInterval = 50;
    t.link.RetryCount = 2;
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(t.link.WriteBlock(13, 0), TLinkResult::Ok);
    EXPECT_GE(clock.elapsed(), 3 * (60 + 50));
    ASSERT_EQ(t.port->Writes.size(), 3);
    EXPECT_GE(t.port->Writes[1].AtMs - t.port->Writes[0].AtMs, 60 + 50);
}

TEST(LinkEngine, ReadAssemblesTheAnsweringFrame) {
    const QByteArray data = QByteArray::fromHex("0102030405") + QByteArray(200, char(0xC3));
    const QByteArray good = AnswerFrame(10, 3, data);
    const QByteArray other = AnswerFrame(10, 3, QByteArray(256, char(0x11)));
    struct Case {
        const char *what;
        QList<QByteArray> chunks;
    };
    const Case cases[] = {
        {"whole", {good}},
        {"noise before it", {QByteArray::fromHex("00ff7f8012") + good}},
        {"byte by byte",
         [&] {
             QList<QByteArray> l;
             for (char c : good) l << QByteArray(1, c);
             return l;
         }()},
        {"a 0x03 inside a broken frame restarts assembly", {good.left(120) + good}},
        {"a broken frame cut by a low byte, then the frame", {good.left(50) + "\x41" + good}},
        {"the answer repeated in the same chunk is dropped", {good + other}},
        {"in three chunks", {good.left(1), good.mid(1, 150), good.mid(151)}},
    };
    for (const Case &c : cases) {
        ScriptedLink s;
        s.link.RetryInterval = 2000;  // byte by byte takes a while
        s.port->OnWrite = [&](TScriptComm &p, int index, const QByteArray &) {
            if (index != 0) return;
            int at = 1;
            for (const QByteArray &chunk : c.chunks) p.Deliver(chunk, at++);
        };
        ASSERT_EQ(s.link.ReadBlock(10, 3), TLinkResult::Ok) << c.what;
        EXPECT_EQ(s.port->Writes.size(), 1) << c.what;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(s.link.BlockData.data()), 256),
                  data + QByteArray(256 - data.size(), '\0'))
            << c.what;
    }
}

TEST(LinkEngine, ReadRetriesOnBadChecksumAndForeignFrames) {
    const QByteArray data(256, char(0x42));
    struct Case {
        const char *what;
        QByteArray firstAnswer;
    };
    const Case cases[] = {
        {"bad checksum", AnswerFrame(11, 7, data, false)},
        {"other command in the header", AnswerFrame(12, 7, data)},
        {"other block number in the header", AnswerFrame(11, 8, data)},
        {"a single-byte answer", Ack},
    };
    for (const Case &c : cases) {
        ScriptedLink s;
        s.link.RetryCount = 3;
        s.AnswerSend(0, c.firstAnswer);
        s.answers[1] = {AnswerFrame(11, 7, data), 1};
        ASSERT_EQ(s.link.ReadBlock(11, 7), TLinkResult::Ok) << c.what;
        EXPECT_EQ(s.port->Writes.size(), 2) << c.what;
        EXPECT_EQ(s.link.BlockData[0], 0x42) << c.what;
    }
    // A register that only ever answers with another header times out every time.
    ScriptedLink s;
    s.link.RetryCount = 2;
    s.port->OnWrite = [&](TScriptComm &p, int, const QByteArray &) {
        p.Deliver(AnswerFrame(12, 7, data), 1);
    };
    s.link.BlockData[0] = 0x77;
    EXPECT_NE(s.link.ReadBlock(11, 7), TLinkResult::Ok);
    EXPECT_EQ(s.port->Writes.size(), 3);
    EXPECT_EQ(s.link.BlockData[0], 0x77);  // untouched by a failed read
}

TEST(LinkEngine, GoodFrameToTheLastPermittedReadIsTaken) {
    ScriptedLink s;
    s.link.RetryCount = 2;
    s.AnswerSend(2, AnswerFrame(11, 0, QByteArray(256, char(9))));
    EXPECT_EQ(s.link.ReadBlock(11, 0), TLinkResult::Ok);
    EXPECT_EQ(s.port->Writes.size(), 3);
}

TEST(LinkEngine, CancelEndsAWaitAtOnce) {
    ScriptedLink s;
    s.link.RetryInterval = 5000;
    TRecordingOperator op;
    op.SetCancelHandler([&] { s.link.Abort(); });
    QTimer::singleShot(50, [&] { op.PressCancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(s.link.WriteBlock(13, 0), TLinkResult::Aborted);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(s.port->Writes.size(), 1);

    // The Cancel stays for the rest of the session: nothing more is sent,
    // but the abandoning disconnect, which is heard out to its end.
    s.link.RetryInterval = 40;
    s.AnswerSend(1, Ack);
    EXPECT_EQ(s.link.WriteBlock(13, 0), TLinkResult::Aborted);
    EXPECT_EQ(s.link.ReadBlock(11, 0), TLinkResult::Aborted);
    EXPECT_EQ(s.link.Connect(1234, false), TLinkResult::Aborted);
    EXPECT_EQ(s.link.Disconnect(1234, false), TLinkResult::Aborted);
    EXPECT_EQ(s.port->Writes.size(), 1);
    EXPECT_EQ(s.link.Disconnect(1234, true), TLinkResult::Ok);
    EXPECT_EQ(s.port->Writes.size(), 2);  // acknowledged: sent once
    EXPECT_TRUE(s.link.Aborted());

    // The next session starts clean.
    s.link.ClosePort();
    ASSERT_TRUE(s.link.OpenDevice("/dev/scripted"));
    s.AnswerSend(2, Ack);
    EXPECT_EQ(s.link.WriteBlock(13, 0), TLinkResult::Ok);
}

// An answer belongs to the frame it follows. A register slower than the reply
// window answers a record and its repeated copy; the second answer, late,
// must not be taken for the next record's.
TEST(LinkEngine, LateAnswersToARepeatedFrameAreNotTakenForTheNext) {
    struct Case {
        const char *what;
        QList<QPair<int, QByteArray>> answers;  // per send: delay (ms), answer
        TLinkResult first, second;
    };
    // Reply window 200 ms. Record 1: copy 0 is answered at 280 ms, after its
    // window, so copy 1 goes out at 200 ms and is answered at 300 ms; record 2
    // (send 2) is answered 120 ms after it leaves. The margins are wide, so
    // that a loaded machine's late timers do not change what is compared.
    const Case cases[] = {
        {"late twice", {{280, Ack}, {100, Ack}, {120, Nak}}, TLinkResult::Ok, TLinkResult::Refused},
        {"late refusal",
         {{280, Nak}, {100, Nak}, {120, Ack}},
         TLinkResult::Refused,
         TLinkResult::Ok},
        // Both answers of record 1 in one chunk: the second goes with the chunk.
        {"one chunk",
         {{0, QByteArray()}, {40, Ack + Ack}, {120, Nak}},
         TLinkResult::Ok,
         TLinkResult::Refused},
        // The repeat's answer never comes: one quiet window, then on.
        {"one lost",
         {{280, Ack}, {0, QByteArray()}, {120, Nak}},
         TLinkResult::Ok,
         TLinkResult::Refused},
        // Every answer takes 280 ms, and the register answers one frame after
        // the other: the repeat's answer comes 280 ms after the first one.
        {"slower than the window",
         {{280, Ack}, {360, Ack}, {120, Nak}},
         TLinkResult::Ok,
         TLinkResult::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLink s;
        s.link.RetryInterval = 200;
        s.link.Timing.AnswerTurnaround = 600;  // what this register takes at most
        s.port->OnWrite = [&c](TScriptComm &p, int i, const QByteArray &) {
            if (i < c.answers.size() && !c.answers[i].second.isEmpty())
                p.Deliver(c.answers[i].second, c.answers[i].first);
        };
        EXPECT_EQ(s.link.WriteBlock(13, 1), c.first);
        EXPECT_EQ(s.link.WriteBlock(13, 2), c.second);
        EXPECT_EQ(s.port->Writes.size(), 3);
    }
}

// After a repeated write the link waits for answers still on their way: as
// long as the register takes to answer plus the answer byte's wire time, not
// a multiple of the (much longer) reply window.
TEST(LinkEngine, SettleWindowIsTheTurnaroundAndTheAnswersWireTime) {
    struct Case {
        int baudIndex;
        int turnaround;
        int window;
    };
    const Case cases[] = {
        {Baud115200, 100, 101},
        {Baud9600, 100, 102},
        {Baud19200, 40, 41},
        {Baud115200, 5, 6},
    };
    for (const Case &c : cases) {
        ScriptedLink s;
        s.link.SetTiming(TLinkTiming{}.Scaled(1));
        s.link.Timing.AnswerTurnaround = c.turnaround;
        s.link.SetBaudIndex(c.baudIndex);
        EXPECT_EQ(s.link.SettleWindow(), c.window) << c.baudIndex << " " << c.turnaround;
    }
    // In a PLU download (3 s reply windows) at the register's timing.
    TLinkEngine link(new TScriptComm);
    link.SetTiming(TLinkTiming{});
    link.RetryInterval = link.Timing.TableBlockReply;
    EXPECT_EQ(link.SettleWindow(), link.Timing.AnswerTurnaround + 1);
    EXPECT_LT(link.SettleWindow(), link.RetryInterval / 10);

    // A register seen taking longer than the turnaround gets that long, until
    // the port is opened again.
    ScriptedLink s;
    s.link.Timing.AnswerTurnaround = 5;
    s.link.RetryInterval = 2000;
    s.AnswerSend(0, Ack, 80);
    ASSERT_EQ(s.link.WriteBlock(13, 0), TLinkResult::Ok);
    EXPECT_GE(s.link.SettleWindow(), 70);
    EXPECT_GE(s.link.Counts().LongestAnswerMs, 70);
    s.link.ClosePort();
    ASSERT_TRUE(s.link.OpenDevice("/dev/scripted"));
    EXPECT_EQ(s.link.SettleWindow(), 5 + 1);
}

// What the port holds when a frame goes out answers something earlier: it is
// dropped (the trace keeps it), and a register that stays silent leaves the
// frame unanswered.
TEST(LinkEngine, InputHeldBeforeAFrameIsNotItsAnswer) {
    struct Case {
        const char *what;
        QByteArray held;
        bool read;
    };
    const Case cases[] = {
        {"an acknowledgement before a write", Ack, false},
        {"a refusal before a write", Nak, false},
        {"an answer frame before a read", AnswerFrame(11, 0, QByteArray(256, char(0x21))), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ScriptedLink s;
        s.link.RetryCount = 1;
        ASSERT_TRUE(s.link.Trace().Open(dir.filePath("trace.txt")));
        s.port->Hold(c.held);
        EXPECT_EQ(c.read ? s.link.ReadBlock(11, 0) : s.link.WriteBlock(13, 0),
                  TLinkResult::Timeout);
        s.link.ClosePort();
        QFile f(dir.filePath("trace.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray trace = f.readAll();
        const QByteArray line = QByteArray(" RX 115200 cmd ") + (c.read ? "11" : "13") +
                                " blk 0 dropped (" + QByteArray::number(c.held.size()) +
                                "): " + c.held.left(4).toHex(' ');
        EXPECT_TRUE(trace.contains(line)) << line.toStdString() << "\n" << trace.toStdString();
    }
}

TEST(LinkEngine, CancelDuringAReadAndDuringTheSendItself) {
    ScriptedLink s;
    s.port->SendTime = 10000;  // the send never seems to finish
    QTimer::singleShot(50, [&] { s.link.Abort(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(s.link.ReadBlock(11, 0), TLinkResult::Aborted);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(s.port->Writes.size(), 1);
}

TEST(LinkEngine, AClosedPortFailsWithoutHanging) {
    ScriptedLink s;
    s.link.ClosePort();
    s.link.RetryCount = 1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(s.link.WriteBlock(13, 0), TLinkResult::PortClosed);
    EXPECT_EQ(s.link.ReadBlock(11, 0), TLinkResult::PortClosed);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(s.port->Writes.isEmpty());
}

TEST(LinkEngine, BlockDataReadsLikeAnArray) {
    TLinkEngine link(new TScriptComm);
    link.BlockData[3] = 7;
    unsigned char copy[256];
    std::memcpy(copy, link.BlockData, sizeof copy);
    EXPECT_EQ(copy[3], 7);
    EXPECT_EQ(link.BlockData()[3], 7);
    size_t index = 3;
    EXPECT_EQ(link.BlockData[index], 7);
    EXPECT_EQ(link.BlockData.size(), 256);
}

TEST(LinkEngine, DefaultsOfTheComponent) {
    TLinkEngine link(new TScriptComm);
    EXPECT_FALSE(link.isActive());
    EXPECT_EQ(link.BaudRate, Baud115200);
    EXPECT_EQ(link.RetryInterval, 800);
    EXPECT_EQ(link.RetryCount, 6);
    EXPECT_EQ(link.Comm()->BaudRate(), 115200);
    link.SetBaudIndex(Baud19200);
    EXPECT_EQ(link.Comm()->BaudRate(), 19200);
}
