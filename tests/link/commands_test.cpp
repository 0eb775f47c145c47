// The commands over a real pseudo-terminal against the simulated register.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "link/linkengine.h"
#include "session/transfercontext.h"
#include "sim/scriptcomm.h"
#include "sim/simfixture.h"

namespace {

QByteArray Data(const TBlockData &d) {
    return QByteArray(reinterpret_cast<const char *>(d.data()), TBlockData::Size);
}

QByteArray Zeros(int n) {
    return QByteArray(n, '\0');
}

// The register logs a frame when it has read it; the link may already have
// gone on. Waits until the log holds `n` entries.
QList<TSimLogEntry> LogOf(TSimRegister &r, int n) {
    QElapsedTimer clock;
    clock.start();
    while (r.Log().size() < n && clock.elapsed() < 3000) QTest::qWait(5);
    return r.Log();
}

// These tests look at the line, not at what the item tables make of commands
// 10..13: they take those commands back to the register's plain store.
void PlainStore(TSimRegister &r) {
    for (int command : {10, 11, 12, 13}) r.SetHandler(command, nullptr);
}

QDateTime NewYearsEve() {
    return QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58));
}

}  // namespace

TEST(LinkCommands, HandshakeCarriesTerminalDateTimeAndSpeed) {
    TSimFixture sim;
    sim.Link.SetClock(NewYearsEve);
    ASSERT_TRUE(sim.Open()) << sim.Error.toStdString();
    ASSERT_EQ(sim.Link.Handshake(TerminalId, false), TLinkResult::Ok);
    const QByteArray hs = sim.Register().LastHandshake();
    // Block bytes 3..15: terminal id, date and time, speed index, ordinary, 0x37.
    EXPECT_EQ(hs.left(13), QByteArray::fromHex("34120000"
                                               "241231235958"
                                               "04"
                                               "01"
                                               "37"));
    EXPECT_EQ(hs.mid(13), Zeros(256 - 13));
    EXPECT_TRUE(sim.Register().InSession());

    // Program mode clears block byte 14.
    sim.Link.Disconnect(TerminalId, false);
    ASSERT_EQ(sim.Link.Handshake(TerminalId, true), TLinkResult::Ok);
    EXPECT_EQ(uint8_t(sim.Register().LastHandshake()[11]), 0);
}

TEST(LinkCommands, SpeedSearchFindsARegisterListeningAt38400) {
    TSimFixture sim;
    sim.Register().SetBaseBaud(38400);
    sim.Link.Timing.HandshakeReply = 200;
    ASSERT_TRUE(sim.Open()) << sim.Error.toStdString();
    ASSERT_EQ(sim.Link.Connect(TerminalId, false), TLinkResult::Ok);
    // The fourth attempt is acknowledged; then both sides run at 115200.
    EXPECT_EQ(sim.Link.Comm()->BaudRate(), 115200);
    const QList<TSimLogEntry> log = LogOf(sim.Register(), 5);
    ASSERT_EQ(log.size(), 5);
    const int bauds[] = {9600, 9600, 19200, 38400, 115200};
    const bool heard[] = {false, false, false, true, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log[i].Baud, bauds[i]) << "frame " << i;
        EXPECT_EQ(log[i].SpeedOk, heard[i]) << "frame " << i;
    }
    EXPECT_EQ(log[3].Reply, "ack");
    EXPECT_EQ(log[4].Command, 14);  // the identity read
    EXPECT_EQ(log[4].BlockNo, 16);
    EXPECT_EQ(log[4].Reply, "frame");

    // After the disconnect the register listens at 38400 again.
    sim.Link.Disconnect(TerminalId, false);
    EXPECT_EQ(sim.Register().ListenBaud(), 38400);
}

TEST(LinkCommands, SilentRegisterCosts21HandshakesOverTheFiveSpeeds) {
    // A port that hears everything and answers nothing, and notes the speed
    // of each send as it leaves.
    auto *port = new TScriptComm;
    TLinkEngine link(port);
    link.Timing.HandshakeReply = TSimFixture::SilentReply;
    ASSERT_TRUE(link.OpenDevice("/dev/scripted"));
    EXPECT_EQ(link.Connect(TerminalId, false), TLinkResult::Timeout);
    QTest::qWait(50);  // nothing more goes out
    ASSERT_EQ(port->Writes.size(), 21);
    for (int k = 0; k < 21; ++k) {
        EXPECT_EQ(port->Writes[k].Baud, BaudTable[size_t(k == 0 ? 0 : (k - 1) % 5)])
            << "attempt " << k;
        TFrame f;
        ASSERT_EQ(port->Writes[k].Bytes.size(), frame::Size);
        std::copy(port->Writes[k].Bytes.begin(), port->Writes[k].Bytes.end(), f.Bytes.begin());
        TBlock b;
        ASSERT_TRUE(DecodeFrame(f, b));
        EXPECT_EQ(b.Command(), 14);
        EXPECT_EQ(b.BlockNo(), 1);
    }
}

TEST(LinkCommands, IdentityThenStatusReadCarriesTheIdentity) {
    TSimFixture sim;
    sim.Register().SetTypeCode(12);
    sim.Register().SetStatusByte(simstatus::PriceDecimals, 3);
    ASSERT_TRUE(sim.Connect()) << sim.Error.toStdString();
    const QByteArray identity = sim.Register().Ram().left(256);
    EXPECT_EQ(Data(sim.Link.BlockData), identity);
    EXPECT_TRUE(identity.startsWith("VELTRANO"));

    ASSERT_EQ(sim.Link.ReadBlock(0, 0), TLinkResult::Ok);
    const QByteArray status = Data(sim.Link.BlockData);
    EXPECT_EQ(status[simstatus::TypeCode], 12);
    EXPECT_EQ(status[simstatus::PriceDecimals], 3);
    const QList<TSimLogEntry> log = LogOf(sim.Register(), 3);
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[2].Command, 0);
    EXPECT_EQ(log[2].Data, identity);  // the request carried BlockData unchanged
}

TEST(LinkCommands, MemoryPageRequestsAndAnswers) {
    TSimFixture sim;
    QByteArray ram(0x200 * 256, '\0');
    for (int i = 0; i < ram.size(); ++i) ram[i] = char(i / 256 + i % 7);
    sim.Register().SetRam(ram);
    ASSERT_TRUE(sim.Connect()) << sim.Error.toStdString();
    sim.Register().ClearLog();

    ASSERT_EQ(sim.Link.ReadMemoryPage(0x0123, 1), TLinkResult::Ok);
    EXPECT_EQ(Data(sim.Link.BlockData), ram.mid(0x123 * 256, 256));
    ASSERT_EQ(sim.Link.ReadMemoryPage(0x0005, 0), TLinkResult::Ok);
    EXPECT_EQ(Data(sim.Link.BlockData), sim.Register().Rom().mid(5 * 256, 256));
    // A page beyond the image reads as zeros.
    ASSERT_EQ(sim.Link.ReadMemoryPage(0xFFFF, 1), TLinkResult::Ok);
    EXPECT_EQ(Data(sim.Link.BlockData), Zeros(256));

    const QList<TSimLogEntry> log = LogOf(sim.Register(), 3);
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].Command, 14);
    EXPECT_EQ(log[0].BlockNo, 16);
    EXPECT_EQ(log[0].Data, QByteArray::fromHex("230110") + Zeros(253));
    EXPECT_EQ(log[1].Data, QByteArray::fromHex("050000") + Zeros(253));
    EXPECT_EQ(log[2].Data, QByteArray::fromHex("FFFF10") + Zeros(253));
}

TEST(LinkCommands, DisconnectWithAbandonAlwaysSucceeds) {
    TSimFixture sim;
    ASSERT_TRUE(sim.Connect()) << sim.Error.toStdString();

    // A silent register: three sends, still success.
    sim.Register().SetSilent(true);
    sim.Register().ClearLog();
    sim.Link.Timing.DisconnectReply = 30;
    EXPECT_EQ(sim.Link.Disconnect(TerminalId, false), TLinkResult::Ok);
    QList<TSimLogEntry> log = LogOf(sim.Register(), 3);
    QTest::qWait(30);
    ASSERT_EQ(sim.Register().Log().size(), 3);
    for (const TSimLogEntry &e : log) {
        EXPECT_EQ(e.Command, 14);
        EXPECT_EQ(e.BlockNo, 2);
        EXPECT_EQ(e.Data, QByteArray::fromHex("3412000000") + Zeros(251));
    }

    sim.Register().SetSilent(false);
    sim.Register().ClearLog();
    EXPECT_EQ(sim.Link.Disconnect(TerminalId, true), TLinkResult::Ok);
    EXPECT_FALSE(sim.Register().InSession());
    EXPECT_EQ(sim.Register().AbandoningDisconnects(), 1);
    log = LogOf(sim.Register(), 1);
    QTest::qWait(30);
    ASSERT_EQ(sim.Register().Log().size(), 1);  // acknowledged at once
    EXPECT_EQ(log[0].Data, QByteArray::fromHex("3412000001") + Zeros(251));
}

TEST(LinkCommands, BlocksWrittenAreKeptAndReadBack) {
    TSimFixture sim;
    PlainStore(sim.Register());
    ASSERT_TRUE(sim.Connect()) << sim.Error.toStdString();
    QByteArray pattern(256, '\0');
    for (int i = 0; i < 256; ++i) pattern[i] = char(i * 3);
    std::memcpy(sim.Link.BlockData.data(), pattern.constData(), 256);
    ASSERT_EQ(sim.Link.WriteBlock(13, 4999), TLinkResult::Ok);
    EXPECT_EQ(sim.Register().Block(13, 4999), pattern);

    // Reads of blocks nobody wrote are zeros; what is kept under a read
    // command is answered.
    ASSERT_EQ(sim.Link.ReadBlock(11, 9), TLinkResult::Ok);
    EXPECT_EQ(Data(sim.Link.BlockData), Zeros(256));
    sim.Register().SetBlock(11, 9, "PLU nine");
    ASSERT_EQ(sim.Link.ReadBlock(11, 9), TLinkResult::Ok);
    EXPECT_TRUE(Data(sim.Link.BlockData).startsWith("PLU nine"));
}

TEST(LinkCommands, ProgramStartAndEndBytes) {
    TSimFixture sim;
    ASSERT_TRUE(sim.Connect()) << sim.Error.toStdString();
    sim.Register().ClearLog();
    sim.Link.BlockData[0] = 0x99;  // not part of these blocks
    ASSERT_EQ(sim.Link.ProgramStart(0xBEEF), TLinkResult::Ok);
    ASSERT_EQ(sim.Link.ProgramEnd(0x1234), TLinkResult::Ok);
    EXPECT_EQ(sim.Register().ProgramStartWord(), 0xBEEF);
    EXPECT_EQ(sim.Register().ProgramEndSum(), 0x1234);
    const QList<TSimLogEntry> log = LogOf(sim.Register(), 2);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].Command, 15);
    EXPECT_EQ(log[0].BlockNo, 0);
    EXPECT_EQ(log[0].Data, QByteArray::fromHex("EFBE") + Zeros(254));
    EXPECT_EQ(log[1].BlockNo, 1);
    EXPECT_EQ(log[1].Data, QByteArray::fromHex("3412") + Zeros(254));
}

TEST(LinkCommands, RefusedAndBusyBlocksFromTheRegister) {
    TSimFixture sim;
    PlainStore(sim.Register());
    sim.Register().AddFault({TSimFault::Nak, 13, 5, 5, -1});
    sim.Register().AddFault({TSimFault::Busy, 12, 0, 0xFFFF, -1});
    ASSERT_TRUE(sim.Connect()) << sim.Error.toStdString();
    EXPECT_EQ(sim.Link.WriteBlock(13, 4), TLinkResult::Ok);
    EXPECT_EQ(sim.Link.WriteBlock(13, 5), TLinkResult::Refused);
    EXPECT_EQ(sim.Link.WriteBlock(12, 1), TLinkResult::Busy);
    EXPECT_FALSE(sim.Register().HasBlock(13, 5));
}

TEST(LinkCommands, ReadsGetThroughANoisyLine) {
    TSimFixture sim;
    PlainStore(sim.Register());
    sim.Sim.Line.NoiseBytes = 40;
    sim.Sim.Line.SplitChunks = true;
    sim.Register().SetCorruptEvery(3);
    sim.Register().AddFault({TSimFault::Silence, 11, 2, 2, 1});  // the first read of block 2
    ASSERT_TRUE(sim.Connect()) << sim.Error.toStdString();
    sim.Register().ClearLog();
    for (int blk = 0; blk < 6; ++blk) {
        sim.Register().SetBlock(11, blk, QByteArray(256, char(0x80 + blk)));
        ASSERT_EQ(sim.Link.ReadBlock(11, blk), TLinkResult::Ok) << "block " << blk;
        EXPECT_EQ(Data(sim.Link.BlockData), QByteArray(256, char(0x80 + blk))) << "block " << blk;
        ASSERT_EQ(sim.Link.WriteBlock(13, blk), TLinkResult::Ok) << "block " << blk;
    }
    int silent = 0, checksumFailures = 0;
    for (const TSimLogEntry &e : sim.Register().Log()) silent += e.Reply == "silent";
    EXPECT_EQ(silent, 1);
    // Every third answer frame was corrupted and read again.
    for (const TSimLogEntry &e : sim.Register().Log()) checksumFailures += !e.ChecksumOk;
    EXPECT_EQ(checksumFailures, 0);  // what the link sent was always whole
}

TEST(LinkCommands, ThePortCanBeOpenedAgainAfterASession) {
    TSimFixture sim;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(sim.Connect()) << "round " << round << ": " << sim.Error.toStdString();
        EXPECT_TRUE(sim.Link.isActive());
        sim.Link.Disconnect(TerminalId, false);
        sim.Link.ClosePort();
        EXPECT_FALSE(sim.Link.isActive());
    }
}

TEST(LinkCommands, ARegisterThatGoesAwayEndsTheWaitsAndClosesThePort) {
    TSimFixture sim;
    ASSERT_TRUE(sim.Connect()) << sim.Error.toStdString();
    sim.Sim.Close();  // the other end of the line is gone
    sim.Link.RetryCount = 1;
    sim.Link.RetryInterval = 50;
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(sim.Link.ReadBlock(0, 0), TLinkResult::Ok);
    EXPECT_LT(clock.elapsed(), 3000);
    QTest::qWait(20);
    EXPECT_FALSE(sim.Link.isActive());
    EXPECT_NE(sim.Link.WriteBlock(13, 0), TLinkResult::Ok);
}

TEST(LinkCommands, WakeUpSendsTheBurstAt4800AndRestoresTheSpeed) {
    auto *port = new TScriptComm;
    TLinkEngine link(port);
    ASSERT_TRUE(link.OpenDevice("/dev/scripted"));
    link.SetBaudIndex(Baud57600);
    ASSERT_EQ(link.WakeUp(), TLinkResult::Ok);
    ASSERT_EQ(port->Writes.size(), 1);
    EXPECT_EQ(port->Writes[0].Bytes, QByteArray(64, char(0x66)));
    EXPECT_EQ(port->Writes[0].Baud, 4800);
    EXPECT_EQ(port->BaudRate(), 57600);

    // The pause between the bursts is one second of the link's timing (a
    // tenth of the register's here).
    port->Writes.clear();
    link.Timing.Second = 100;
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(link.WakeUpTwice(), TLinkResult::Ok);
    ASSERT_EQ(port->Writes.size(), 2);
    EXPECT_GE(port->Writes[1].AtMs - port->Writes[0].AtMs, 100);
    EXPECT_EQ(port->Writes[1].Baud, 4800);
    EXPECT_EQ(port->BaudRate(), 57600);

    // Cancel in a long pause: it fails at once and the line stays at 4800.
    port->Writes.clear();
    link.Timing.Second = 5000;
    QTimer::singleShot(20, [&] { link.Abort(); });
    clock.restart();
    EXPECT_NE(link.WakeUpTwice(), TLinkResult::Ok);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(port->Writes.size(), 1);
    EXPECT_EQ(port->BaudRate(), 4800);
}

TEST(LinkCommands, DelayRunsOnTheWallClockAndEndsOnCancel) {
    TLinkEngine link(new TScriptComm);
    link.Timing.Second = 100;  // the unit of Delay: a tenth of the register's second here
    QElapsedTimer clock;
    clock.start();
    bool ticked = false;
    QTimer::singleShot(20, [&] { ticked = true; });  // the event loop runs meanwhile
    EXPECT_EQ(link.Delay(2), TLinkResult::Ok);
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_TRUE(ticked);

    // A Cancel ends a pause of 50 units (five seconds here) at once.
    QTimer::singleShot(50, [&] { link.Abort(); });
    clock.restart();
    EXPECT_NE(link.Delay(50), TLinkResult::Ok);
    EXPECT_LT(clock.elapsed(), 2000);
}
