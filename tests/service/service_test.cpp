// The service sessions end to end against the simulated register: the memory
// dump with its files, the program download with its file checks and every
// error line; and the two secrets in SYSTEM.CFG.
#include <gtest/gtest.h>

#include "filesizelimit.h"
#include "framelog.h"
#include "link/linkengine.h"
#include "session/servicesessions.h"
#include "sessionfixture.h"
#include "settings/inifile.h"
#include "settings/servicepassword.h"
#include "text/byteview.h"

namespace {

// A program image whose pages all differ, with the vector index v at 0x4404
// where the file is long enough.
QByteArray ProgramImage(int size, uint32_t v = 3) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((i * 31 + (i >> 8) * 7) & 0xFF);
    if (size >= 0x4408) TByteView(b).SetU32le(0x4404, v);
    return b;
}

uint16_t SumOf(const QByteArray &b) {
    uint32_t s = 0;
    for (char c : b) s += uint8_t(c);
    return uint16_t(s);
}

// Model 0 on both sides, and the service sessions between them.
struct ServiceFixture : SessionTest {
    std::unique_ptr<TServiceSessions> service;

    void SetUp() override {
        SetUpModel(0, 10);
        Start();
        if (!HasFatalFailure()) service = std::make_unique<TServiceSessions>(state, sim.Link, op);
    }

    QString WriteProgram(const QByteArray &image, const QString &name = "fw.bin") {
        dir.WriteFile(name, image);
        return dir.Path(name);
    }

    // The data of the first logged frame with this command and block number.
    QByteArray Sent(int command, int blockNo) {
        for (const TSimLogEntry &e : sim.Register().Log())
            if (e.Command == command && e.BlockNo == blockNo) return e.Data;
        return QByteArray();
    }
};

}  // namespace

// ---------------------------------------------------------------- program download

TEST_F(ServiceFixture, AWholeProgramGoesFromPageUpdateOnAndTheLastBlockRepeatsPage255) {
    const QByteArray image = ProgramImage(65536);
    const QString path = WriteProgram(image);
    sim.Register().SetRom(image);  // the loader's pages below 16 are the file's
    state.UpdatePage = 16;

    ASSERT_TRUE(service->ProgramDownload(path));

    EXPECT_EQ(Frames(),
              (kOpening + QStringList{"15/0"} + Blocks(15, 16, 256) + QStringList{"15/1"}));
    EXPECT_EQ(Sent(15, 256), image.mid(255 * 256, 256));
    EXPECT_EQ(Sent(15, 16), image.mid(16 * 256, 256));
    EXPECT_EQ(uint8_t(sim.Register().LastHandshake()[11]), 0);  // program mode

    const TSimFirmware f = sim.Register().Firmware();
    EXPECT_TRUE(f.SumMatches()) << f.Report().toStdString();
    EXPECT_EQ(f.Image, image);
    EXPECT_EQ(f.FirstBlock, 16);
    EXPECT_EQ(f.LastBlock, 256);
    EXPECT_EQ(f.Blocks, 241);
    EXPECT_EQ(f.WakeUpBursts, 3);  // two before the connect, one after ProgramStart
    EXPECT_EQ(f.StartWord, TByteView::Of(image).U16le(65532));
    EXPECT_EQ(f.SentSum, SumOf(image));
    EXPECT_TRUE(f.Problems.isEmpty()) << f.Problems.join("; ").toStdString();

    EXPECT_EQ(op.Totals.last(), 241);
    EXPECT_EQ(op.LastProgress, 241);
    QStringList lines;
    for (const auto &l : op.Lines) lines << l.Text;
    EXPECT_EQ(lines, (QStringList{"Wait 1 second...", "Connect...", "Check ecr status...",
                                  "Download Program...", "Disconnect..."}));
    EXPECT_TRUE(op.ErrorLines().isEmpty());
    EXPECT_FALSE(sim.Link.isActive());

    // Before anything was sent the operator saw what would go.
    ASSERT_EQ(op.Boxes.size(), 1);
    const QString asked = op.Boxes[0];
    for (const QString &part : {QString("question: "), path, QString("65536 bytes"),
                                QString("Pages: 256"), QString("First page sent: 16 (241 blocks)"),
                                QString("Start word: %1")
                                    .arg(TByteView::Of(image).U16le(65532), 4, 16, QChar('0'))
                                    .toUpper(),
                                QString("Sum: %1").arg(SumOf(image), 4, 16, QChar('0')).toUpper()})
        EXPECT_TRUE(asked.contains(part, Qt::CaseInsensitive)) << part.toStdString();
}

TEST_F(ServiceFixture, TheRegisterReportsASumThatDoesNotMatchWhatItReceived) {
    // The register's loader pages differ from the file's: the program it
    // holds afterwards does not add up to the sum the PC sent.
    const QByteArray image = ProgramImage(0x4800);
    sim.Register().SetRom(QByteArray(0x10000, '\0'));
    state.UpdatePage = 16;
    ASSERT_TRUE(service->ProgramDownload(WriteProgram(image)));
    const TSimFirmware f = sim.Register().Firmware();
    EXPECT_TRUE(f.Ended);
    EXPECT_FALSE(f.SumMatches());
    EXPECT_TRUE(f.Report().contains("SUM MISMATCH")) << f.Report().toStdString();
    EXPECT_EQ(f.Image.mid(16 * 256), image.mid(16 * 256));
}

TEST_F(ServiceFixture, AProgramFileThatCannotBeSentEndsBeforeThePortOpens) {
    struct Case {
        const char *what;
        QByteArray image;
        int update;
        QString message;  // part of the message
        bool beep;
    };
    const Case cases[] = {
        {"1000 bytes", ProgramImage(1000), 16, "Not a valid file!", true},
        {"empty", QByteArray(), 16, "it has no start word", false},
        {"one page", ProgramImage(256), 0, "it has no vector index at offset 0x4404", false},
        {"vector entry beyond", ProgramImage(0x4500, 0x200), 16,
         "it has no vector entry at offset 0x4804", false},
        {"vector index at its highest", ProgramImage(0x4500, 0xFFFFFFFF), 16,
         "it has no vector entry at offset 0x400004000", false},
        {"Update past the last page", ProgramImage(0x4800), 72,
         "has 72 pages (0 to 71), but the download starts at page 72", false},
        {"Update on the start block", ProgramImage(0x4800), 0, "start at page 0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        op.Boxes.clear();
        op.Beeps = 0;
        state.UpdatePage = c.update;
        const QString path = WriteProgram(c.image, QString("%1.bin").arg(c.what));
        EXPECT_FALSE(service->ProgramDownload(path));
        ASSERT_EQ(op.Boxes.size(), 1);
        EXPECT_TRUE(op.Boxes[0].startsWith("error: ")) << op.Boxes[0].toStdString();
        EXPECT_TRUE(op.Boxes[0].contains(c.message)) << op.Boxes[0].toStdString();
        // Every message but the register's own names the file.
        if (!c.beep) {
            EXPECT_TRUE(op.Boxes[0].contains(path)) << op.Boxes[0].toStdString();
        }
        EXPECT_EQ(op.Beeps, c.beep ? 1 : 0);
    }
    EXPECT_TRUE(sim.Register().Log().isEmpty());
    EXPECT_TRUE(op.Lines.isEmpty());
}

TEST_F(ServiceFixture, NoSendsWhenTheOperatorSaysNo) {
    op.Answers.enqueue(TAnswer::No);
    EXPECT_FALSE(service->ProgramDownload(WriteProgram(ProgramImage(0x4800))));
    EXPECT_TRUE(sim.Register().Log().isEmpty());
    EXPECT_EQ(sim.Register().WakeUpBursts(), 0);
    EXPECT_TRUE(op.Lines.isEmpty());
}

TEST_F(ServiceFixture, TheLastPageAsFirstPageSendsItTwice) {
    const QByteArray image = ProgramImage(0x4800);
    state.UpdatePage = 71;
    ASSERT_TRUE(service->ProgramDownload(WriteProgram(image)));
    EXPECT_EQ(Frames(), (kOpening + QStringList{"15/0", "15/71", "15/72", "15/1"}));
    EXPECT_EQ(Sent(15, 72), image.mid(71 * 256));
}

TEST_F(ServiceFixture, EachFailureOfTheProgramDownloadEndsInItsLine) {
    struct Case {
        const char *what;
        std::function<void(TSimRegister &)> setUp;
        QString line;
        // The end of what went over the line, "?" for a frame the register
        // could not understand (at another speed than it listens on); empty
        // for a register that never answers.
        QStringList tail;
    };
    const auto nak = [](int command, int block) {
        return [command, block](TSimRegister &r) {
            r.AddFault({TSimFault::Nak, command, block, block, -1});
        };
    };
    // Four abandoning disconnects: the first is acknowledged, and the register
    // then listens at its own speed again, so the other three are sent three
    // times each unheard.
    const QStringList abandon4 = QStringList{"14/2"} + QStringList(9, "?");
    const Case cases[] = {
        {"no register",
         [this](TSimRegister &r) {
             r.SetSilent(true);
             sim.Link.Timing.HandshakeReply = TSimFixture::SilentReply;
         },
         "Connect...Error",
         {}},
        {"another model", [](TSimRegister &r) { r.SetTypeCode(12); }, "ECR Type is error.",
         QStringList{"0/0"} + abandon4},
        {"report not cleared", [](TSimRegister &r) { r.SetStatusByte(1, 1); },
         "ECR report don't clear!", QStringList{"0/0"} + abandon4},
        {"start refused", nak(15, 0), "Connect...Error", {"0/0", "15/0"}},
        {"block refused", nak(15, 20), "Download Program...Error", {"15/19", "15/20"}},
        {"end refused", nak(15, 1), "Disconnect...Error", {"15/72", "15/1"}},
    };
    const QString path = WriteProgram(ProgramImage(0x4800));
    state.UpdatePage = 16;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSimRegister &reg = sim.Register();
        reg.SetSilent(false);
        sim.Link.Timing.HandshakeReply = TSimFixture::ShortTiming().HandshakeReply;
        reg.ClearFaults();
        reg.SetTypeCode(10);
        reg.SetStatusByte(1, 0);
        c.setUp(reg);
        reg.ClearLog();
        op.Lines.clear();
        op.Waits = 0;

        EXPECT_FALSE(service->ProgramDownload(path));
        EXPECT_EQ(op.ErrorLines(), QStringList{c.line});
        EXPECT_EQ(op.Waits, 1);
        ASSERT_TRUE(sim.WaitUntilHeard());
        const QStringList frames = ::Frames(reg);
        const auto tailOf = [](const QStringList &l, qsizetype n) { return l.mid(l.size() - n); };
        if (c.tail.isEmpty()) {
            // The 21 sends of the speed search and no disconnect after them.
            // (Which of them the register took for its own speed depends on
            // when it read them: a pseudo-terminal has no wire time. The
            // order of the speeds is the link tests' business.)
            EXPECT_EQ(frames.size(), 21) << frames.join(' ').toStdString();
        } else if (tailOf(c.tail, abandon4.size()) == abandon4) {
            // Before the disconnects what was understood, each frame once
            // (see WithoutRepeats); then the four abandoning disconnects.
            const qsizetype first = frames.lastIndexOf("14/2");
            ASSERT_GE(first, 0) << frames.join(' ').toStdString();
            const QStringList before = c.tail.mid(0, c.tail.size() - abandon4.size());
            EXPECT_EQ(tailOf(WithoutRepeats(frames.mid(0, first).filter("/")), before.size()),
                      before)
                << frames.join(' ').toStdString();
            EXPECT_TRUE(IsFourAbandoningDisconnects(frames.mid(first)));
        } else {
            // An answered frame that the link sent again counts once.
            EXPECT_EQ(tailOf(WithoutRepeats(frames), c.tail.size()), c.tail)
                << frames.join(' ').toStdString();
        }
        EXPECT_FALSE(sim.Link.isActive());
    }
}

namespace {
// Presses Cancel as the n-th block goes.
struct CancelAtBlock : TRecordingOperator {
    int Block = 0;
    void SetProgress(int i) override {
        TRecordingOperator::SetProgress(i);
        if (i == Block) PressCancel();
    }
};
}  // namespace

TEST_F(ServiceFixture, CancelDuringTheBlocksEndsWithoutAnotherLine) {
    state.UpdatePage = 16;
    CancelAtBlock cancelling;
    cancelling.Block = 5;
    TServiceSessions s(state, sim.Link, cancelling);
    EXPECT_FALSE(s.ProgramDownload(WriteProgram(ProgramImage(0x4800))));
    EXPECT_TRUE(cancelling.ErrorLines().isEmpty());
    ASSERT_TRUE(sim.WaitUntilHeard());  // the register has read every frame sent
    const QStringList frames = ::Frames(sim.Register());
    EXPECT_EQ(frames.mid(frames.size() - 2), (QStringList{"15/18", "15/19"}));
    EXPECT_FALSE(sim.Link.isActive());
}

// ---------------------------------------------------------------- memory dump

TEST(DumpListing, SixteenLinesAPageInTheRegistersFormat) {
    QByteArray page(256, '\0');
    for (int i = 0; i < 256; ++i) page[i] = char(i);
    const QList<QByteArray> lines = DumpListing(page, 0x1F).split('\n');
    ASSERT_EQ(lines.size(), 17);  // 16 lines, each ending in CR LF
    EXPECT_EQ(lines[0],
              "00001F00  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ................\r");
    EXPECT_EQ(lines[2],
              "00001F20  20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F  !\"#$%&'()*+,-./\r");
    EXPECT_EQ(lines[15].left(10), "00001FF0  ");
    EXPECT_EQ(lines[16], "");
    // Bytes of 128 and more stand as they are.
    EXPECT_EQ(lines[8].right(17), QByteArray::fromHex("808182838485868788898a8b8c8d8e8f") + "\r");
}

TEST(DumpListing, PagesPastFFFFAreThePagesTheRegisterRead) {
    const QByteArray listing = DumpListing(QByteArray(512, 'A'), 0xFFFF);
    EXPECT_TRUE(listing.startsWith("00FFFF00  41 "));
    EXPECT_EQ(listing.mid(16 * 76, 10), "00000000  ");
}

TEST(DumpRange, OnlyPagesThatExist) {
    struct Case {
        TDumpRange range;
        bool ok;
    };
    const Case cases[] = {
        {{0, 8, 0}, true},        {{0xFFFF, 1, 1}, true}, {{0, 0x10000, 0}, true},
        {{0x10000, 1, 0}, false}, {{-1, 1, 0}, false},    {{0, 0, 0}, false},
        {{0, 0x10001, 0}, false}, {{0, 1, 2}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DumpRangeProblem(c.range).isEmpty(), c.ok)
            << c.range.BasePage << " " << c.range.PageCount << " " << c.range.Area;
}

TEST_F(ServiceFixture, ADumpOfTwoRamPagesWritesTheirBytesAndTheirListing) {
    QByteArray ram(0x4000, '\0');
    for (int i = 0; i < ram.size(); ++i) ram[i] = char(0x30 + i % 40);
    ram[0x1F05] = 0x0A;
    sim.Register().SetRam(ram);

    ASSERT_TRUE(service->MemoryDump({0x1F, 2, 1}, DefaultDumpFiles(state)));

    ASSERT_TRUE(sim.WaitUntilHeard());  // the register has read every frame sent
    EXPECT_EQ(::Frames(sim.Register()), (QStringList{"14/1", "14/16", "14/16", "14/16", "14/2"}));
    const QList<TSimLogEntry> log = sim.Register().Log();
    EXPECT_EQ(log[2].Data, Hex("1F0010") + QByteArray(253, '\0'));
    EXPECT_EQ(log[3].Data, Hex("200010") + QByteArray(253, '\0'));
    EXPECT_EQ(dir.ReadFile("TEMP.BIN"), ram.mid(0x1F00, 512));
    const QByteArray listing = dir.ReadFile("TEMP.LOG");
    EXPECT_EQ(listing.count("\r\n"), 32);
    EXPECT_TRUE(listing.startsWith("00001F00  "));
    const QByteArray first = listing.left(listing.indexOf("\r\n"));
    EXPECT_EQ(first.mid(10 + 5 * 3, 3), "0A ");
    EXPECT_EQ(first.right(16).at(5), '.');
    EXPECT_EQ(listing.mid(listing.lastIndexOf("\r\n", listing.size() - 3) + 2, 10), "000020F0  ");

    QStringList lines;
    for (const auto &l : op.Lines) lines << l.Text;
    EXPECT_EQ(lines, (QStringList{"Connect...", "Receive Data...", "Disconnect..."}));
    EXPECT_EQ(op.Totals, QList<int>{2});
    EXPECT_FALSE(sim.Link.isActive());
}

namespace {
// Makes the register stop answering page reads when the dump asks for its
// n-th page.
struct SilentAtPage : TRecordingOperator {
    TSimRegister *Register = nullptr;
    int Page = 0;
    void SetProgress(int i) override {
        TRecordingOperator::SetProgress(i);
        if (i == Page) Register->AddFault({TSimFault::Silence, 14, 16, 16, -1});
    }
};
}  // namespace

TEST_F(ServiceFixture, AFailedDumpLeavesTheOldFiles) {
    dir.WriteFile("TEMP.BIN", "old bin");
    dir.WriteFile("TEMP.LOG", "old log");
    SilentAtPage silent;
    silent.Register = &sim.Register();
    silent.Page = 2;
    sim.Link.RetryCount = 1;  // the silent page is waited out twice only
    TServiceSessions s(state, sim.Link, silent);
    EXPECT_FALSE(s.MemoryDump({0, 3, 0}, DefaultDumpFiles(state)));
    EXPECT_EQ(silent.ErrorLines(), QStringList{"Receive Data...Error!"});
    EXPECT_EQ(sim.Register().AbandoningDisconnects(), 1);
    EXPECT_EQ(dir.ReadFile("TEMP.BIN"), "old bin");
    EXPECT_EQ(dir.ReadFile("TEMP.LOG"), "old log");
    EXPECT_FALSE(sim.Link.isActive());
}

TEST_F(ServiceFixture, ADumpThatCannotBeSavedSaysWhereAndKeepsTheOldFile) {
    dir.WriteFile("TEMP.BIN", "old bin");
    {
        TFileSizeLimit full(300);  // the disk takes no 512-byte file
        EXPECT_FALSE(service->MemoryDump({0, 2, 0}, DefaultDumpFiles(state)));
    }
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: The memory dump could not be saved in " +
                                       dir.Path("TEMP.BIN")))
        << op.Boxes[0].toStdString();
    EXPECT_EQ(dir.ReadFile("TEMP.BIN"), "old bin");
    EXPECT_FALSE(QFile::exists(dir.Path("TEMP.LOG")));
}

// ---------------------------------------------------------------- secrets

TEST(AccessCode, TheFactoryCodeTrimmedAndExactlyAsItIs) {
    TTempProgramDir dir;
    const QString path = dir.Path("SYSTEM.CFG");
    struct Case {
        QString answer;
        bool opens;
    };
    const Case cases[] = {{"mirob4826", true},  {"mirob4826 ", true}, {"\tmirob4826\r\n", true},
                          {"MIROB4826", false}, {"mirob482", false},  {"mirob 4826", false},
                          {"", false},          {"73608214", false}};
    for (const Case &c : cases)
        EXPECT_EQ(CheckAccessCode(path, c.answer), c.opens) << c.answer.toStdString();
    const QString stored = TIniFile(path).ReadString("Access", "AccessCode", QString());
    EXPECT_TRUE(IsProgramPasswordHash(stored)) << stored.toStdString();
    EXPECT_FALSE(dir.Settings().contains("mirob4826"));
    // The two secrets are kept apart.
    EXPECT_FALSE(CheckServicePassword(path, "mirob4826"));
    EXPECT_TRUE(CheckServicePassword(path, "73608214"));
}

TEST(AccessCode, HashesWithOtherParametersAreBrokenSettingsAndOpenNothing) {
    const QByteArray salt = "0123456789abcdef";
    const QString key64(64, u'a');
    const QString stored[] = {
        // a true hash of the code, but with another iteration count
        PasswordHash("mirob4826", salt, 1000),
        // a count that would take minutes to compute
        "pbkdf2-sha256$10000000$" + QString::fromLatin1(salt.toHex()) + "$" + key64,
        "pbkdf2-sha512$20000$" + QString::fromLatin1(salt.toHex()) + "$" + key64,
        "pbkdf2-sha256$20000$0011$" + key64,  // a short salt
        "mirob4826",
    };
    for (const QString &s : stored) {
        TTempProgramDir dir;
        TIniFile(dir.Path("SYSTEM.CFG")).WriteString("Access", "AccessCode", s);
        EXPECT_EQ(CheckSecret(dir.Path("SYSTEM.CFG"), TSecret::AccessCode, "mirob4826"),
                  TSecretCheck::Broken)
            << s.toStdString();
        // The broken value stays for the technician to see.
        EXPECT_EQ(TIniFile(dir.Path("SYSTEM.CFG")).ReadString("Access", "AccessCode", ""), s);
    }
}

TEST(AccessCode, AChangedCodeOpensAndTheOldOneNoLonger) {
    TTempProgramDir dir;
    const QString path = dir.Path("SYSTEM.CFG");
    ASSERT_TRUE(CheckAccessCode(path, "mirob4826"));
    QString error;
    ASSERT_TRUE(SetSecret(path, TSecret::AccessCode, "n3w-code", &error)) << error.toStdString();
    EXPECT_FALSE(CheckAccessCode(path, "mirob4826"));
    EXPECT_TRUE(CheckAccessCode(path, "n3w-code"));
    EXPECT_TRUE(CheckServicePassword(path, "73608214"));
    EXPECT_FALSE(dir.Settings().contains("n3w-code"));

    const QString unusable[] = {"", " lead", "trail ", "tab\t"};
    for (const QString &v : unusable)
        EXPECT_FALSE(NewSecretProblem(v).isEmpty()) << v.toStdString();
    EXPECT_TRUE(NewSecretProblem("in side").isEmpty());
}
