// Logos: pictures become the register's one-bit logo record, the checks of
// the picture file, and the logo download against the simulated register.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <mutex>

#include "filesizelimit.h"
#include "framelog.h"
#include "logo/logo.h"
#include "session/logotransfer.h"
#include "sessionfixture.h"
#include "sim/simlogo.h"
#include "text/byteview.h"

namespace {

// Returns the bytes image.save produces for the format, so the tests can hand converters a picture
// as if it had been read from a file.
QByteArray Encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A one-bit picture, black where `black(x, y)`.
template <typename Black>
QImage MonoPicture(int w, int h, Black black) {
    // The colour table is set explicitly, with index 0 white and index 1 black, so setPixel with 1
    // draws black whatever table Qt starts with.
    QImage image(w, h, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, black(x, y) ? 1 : 0);
    return image;
}

// Pixel (x, y) of a record: true for a black dot.
bool Dot(const QByteArray &record, int x, int y) {
    // Record layout as read here: width at bytes 0-1, height at 2-3, little endian, rows from byte
    // 16, leftmost pixel in the high bit. For example, x=10 in a 384-wide record is byte 16 + y*48
    // + 1, bit 5.
    const TByteView r = TByteView::Of(record);
    // Record widths are whole bytes (see the rounding test), so dividing by 8 loses nothing.
    const int rowBytes = r.U16le(0) / 8;
    return r.U8(16 + y * rowBytes + x / 8) >> (7 - x % 8) & 1;
}

int BlackDots(const QByteArray &record) {
    const TByteView r = TByteView::Of(record);
    int n = 0;
    // Only dots inside the declared width and height are counted; the 16 header bytes never are.
    for (int y = 0; y < r.U16le(2); ++y)
        for (int x = 0; x < r.U16le(0); ++x) n += Dot(record, x, y);
    return n;
}

// For tests that only care whether conversion succeeds; the problem detail is discarded.
bool Convert(const QByteArray &picture, QByteArray &record) {
    TLogoProblem problem;
    return LogoFromPicture(picture, record, problem);
}

}  // namespace

// A bitmap whose pixels end before its header's size says is refused (the
// picture reader would fill the rest with whatever its memory held); one
// that holds them all is taken, whatever follows.
TEST(LogoPicture, ABitmapCutShortIsRefused) {
    // A 384-pixel one-bit row is 48 bytes, already a multiple of 4, so BMP row padding adds
    // nothing: 100 rows give exactly 4800 pixel bytes after the offset read at byte 10.
    const QByteArray mono = Encoded(MonoPicture(384, 100, [](int x, int) { return x < 8; }), "BMP");
    const qsizetype offBits = TByteView::Of(mono).U32le(10);
    ASSERT_EQ(mono.size(), offBits + 4800);
    // A 30-pixel 8-bit row pads to 32 bytes, so 20 rows take 640 bytes and chopping 32 removes
    // exactly one row: 640 needed, 608 present.
    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(90);
    const QByteArray bytes8 = Encoded(grey, "BMP");
    // RLE8: a run of 4 pixels, end of line, end of bitmap.
    QByteArray rle = bytes8.left(TByteView::Of(bytes8).U32le(10));
    // Byte 30 of the BMP header is the compression field, and 1 selects RLE8. The appended codes
    // are a run of four pixels (04 ff), end of line (00 00) and end of bitmap (00 01). The
    // expected counts are 6 bytes needed and 4 present once the end mark is chopped.
    TByteView(rle).SetU32le(30, 1);
    rle += QByteArray::fromHex("04ff00000001");
    struct Case {
        const char *name;
        QByteArray picture;
        bool whole;
        // The needed and present counts matter only for refused cases.
        qint64 needed = 0, present = 0;
    };
    const Case cases[] = {
        {"whole", mono, true},
        {"with a tail", mono + "tail", true},
        {"10 bytes of pixels", mono.left(offBits + 10), false, 4800, 10},
        {"one byte short", mono.chopped(1), false, 4800, 4799},
        {"no pixels", mono.left(offBits), false, 4800, 0},
        {"8-bit, a row short", bytes8.chopped(32), false, 32 * 20, 32 * 19},
        {"RLE8 with its end mark", rle, true},
        {"RLE8 without it", rle.chopped(2), false, 6, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray record = "untouched";
        TLogoProblem problem;
        // A refused picture must leave the output record as it was and report CutShort with both
        // byte counts.
        EXPECT_EQ(LogoFromPicture(c.picture, record, problem), c.whole);
        if (c.whole) continue;
        EXPECT_EQ(record, "untouched");
        EXPECT_EQ(problem.What, TLogoProblem::CutShort);
        EXPECT_EQ(problem.PixelBytes, c.needed);
        EXPECT_EQ(problem.PresentBytes, c.present);
    }
}

// Width is cut to 384 and rounded up to whole bytes: 100→104, 1→8, 381→384, and 500 is cut to 384.
// Added columns stay white.
TEST(LogoPicture, WidthIsCutTo384AndRoundedUpToWholeBytesWithWhiteColumns) {
    struct Case {
        int width, W;
    };
    for (const Case c :
         {Case{100, 104}, Case{500, 384}, Case{384, 384}, Case{1, 8}, Case{381, 384}}) {
        const int h = 3;
        // Every third column black, so a cut that kept the wrong end shows.
        const auto black = [](int x, int) { return x % 3 == 0; };
        QByteArray record;
        ASSERT_TRUE(Convert(Encoded(MonoPicture(c.width, h, black), "BMP"), record)) << c.width;
        const TByteView r = TByteView::Of(record);
        EXPECT_EQ(r.U16le(0), c.W) << c.width;
        EXPECT_EQ(r.U16le(2), h);
        // Bytes 4 to 15 of the header are fixed: 0x55, 0xAA, then ten zero bytes.
        EXPECT_EQ(record.mid(4, 12), QByteArray::fromHex("55aa") + QByteArray(10, '\0'));
        // For example, a width of 104 with 3 rows gives 16 + 3*13 = 55 bytes.
        ASSERT_EQ(record.size(), 16 + h * c.W / 8) << c.width;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < c.W; ++x)
                ASSERT_EQ(Dot(record, x, y), x < c.width && black(x, y))
                    << c.width << " at " << x << "," << y;
    }
}

// A grey value v should give a share of 1 - v/255 black dots (64 gives about 0.75). Pure red
// counts with the red weight 0.299 of the usual luma formula, so it gives about 0.70.
TEST(LogoPicture, GreyAndColourAreDitheredToTheirShareOfBlackDots) {
    struct Case {
        QRgb colour;
        double black;  // the share of black dots the shade stands for
    };
    for (const Case c :
         {Case{qRgb(64, 64, 64), 1 - 64 / 255.0}, Case{qRgb(128, 128, 128), 0.5},
          Case{qRgb(192, 192, 192), 1 - 192 / 255.0}, Case{qRgb(255, 0, 0), 1 - 0.299}}) {
        // There are 96*96 = 9216 dots, so the 0.02 tolerance allows about 184 dots either way.
        QImage picture(96, 96, QImage::Format_RGB32);
        picture.fill(c.colour);
        QByteArray record;
        ASSERT_TRUE(Convert(Encoded(picture, "PNG"), record));
        const double share = BlackDots(record) / double(96 * 96);
        EXPECT_NEAR(share, c.black, 0.02) << qRed(c.colour) << "," << qGreen(c.colour);
    }
    // Transparent pixels are paper.
    QImage clear(16, 4, QImage::Format_ARGB32);
    // All four channels are zero, black in colour but fully transparent, and it must still give no
    // black dots.
    clear.fill(qRgba(0, 0, 0, 0));
    QByteArray record;
    ASSERT_TRUE(Convert(Encoded(clear, "PNG"), record));
    EXPECT_EQ(BlackDots(record), 0);
}

// A 13-pixel width becomes 16 in the record, and the preview shows all 16 columns, with the
// padding ones white.
TEST(LogoPicture, ThePreviewImageShowsTheRecordDotForDot) {
    const auto black = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; };
    QByteArray record;
    ASSERT_TRUE(Convert(Encoded(MonoPicture(13, 5, black), "PNG"), record));
    const QImage shown = LogoImage(record);
    ASSERT_EQ(shown.size(), QSize(16, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(shown.pixel(x, y) == qRgb(0, 0, 0), x < 13 && black(x, y)) << x << "," << y;
    // A record one byte short of its declared rows gives a null image, not a partial one.
    EXPECT_TRUE(LogoImage(record.left(record.size() - 1)).isNull());
}

// Each failing case must show exactly one box with the given text, and a good file none. The size
// limit is inclusive: 8192 bytes converts, 8193 is refused.
TEST(LogoFile, ChecksBeforeAnythingIsConverted) {
    TTempProgramDir dir;
    const QByteArray bitmap = Encoded(MonoPicture(384, 100, [](int, int) { return true; }), "BMP");
    ASSERT_LT(bitmap.size(), 8192);
    // A picture 8 pixels wide has one byte per row, so 70000 rows exceed the row limit the message
    // states, while the PNG stays under the byte limit.
    const QByteArray tall = Encoded(MonoPicture(8, 70000, [](int, int) { return false; }), "PNG");
    ASSERT_LE(tall.size(), 8192);
    struct Case {
        const char *name;
        QByteArray bytes;
        bool write;
        QString box;  // empty: converted
    };
    const QString tallBox = QString(
                                "error: The picture %1 is 70000 pixels high; a logo 8 pixels "
                                "wide can have at most 65520 rows.")
                                .arg(dir.Path("tall.png"));
    const Case cases[] = {
        {"missing.bmp", QByteArray(), false, "error: File is not exist!"},
        {"empty.bmp", QByteArray(), true, "error: Not a valid file!"},
        {"long.bmp", bitmap + QByteArray(8193 - bitmap.size(), '\0'), true,
         "error: Not a valid file!\nA logo picture may have at most 8192 bytes; " +
             dir.Path("long.bmp") + " has 8193 bytes."},
        {"cut.bmp", bitmap.left(bitmap.size() - 4800 + 10), true,
         "error: The picture " + dir.Path("cut.bmp") +
             " is cut short: its header declares 384 x 100 pixels in 4800 bytes, but only 10 "
             "bytes of them are in the file."},
        {"full.bmp", bitmap + QByteArray(8192 - bitmap.size(), '\0'), true, QString()},
        {"text.bmp", "no picture at all", true,
         "error: The picture " + dir.Path("text.bmp") +
             " cannot be read: Unsupported image format"},
        {"tall.png", tall, true, tallBox},
    };
    for (const Case &c : cases) {
        // Cases with write false are not created, so the converter meets a missing file.
        if (c.write) dir.WriteFile(c.name, c.bytes);
        TRecordingOperator op;
        QByteArray record;
        EXPECT_EQ(ConvertLogoFile(dir.State, dir.Path(c.name), op, record), c.box.isEmpty())
            << c.name;
        EXPECT_EQ(op.Boxes, c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.name;
    }
}

TEST(LogoFile, ALogoThatCannotBeSavedLeavesTheLastOneWhole) {
    TTempProgramDir dir;
    dir.WriteFile("logo.hex", "the last logo");
    TRecordingOperator op;
    {
        // The size limit lasts only for this scope, so logo.hex is read back without it.
        const TFileSizeLimit full(1000);
        EXPECT_FALSE(StageLogo(dir.State, QByteArray(4816, '\x5A'), op));
    }
    // The 4816-byte record could not be written, and the file still holds its old content rather
    // than being cut or emptied.
    EXPECT_EQ(dir.ReadFile("logo.hex"), "the last logo");
    ASSERT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes[0].startsWith("error: The logo could not be saved in " +
                                       dir.Path("logo.hex") + ": "))
        << op.Boxes[0].toStdString();
}

namespace {

// Model 1, which prints logos, against a register of the same model.
struct LogoSession : SessionTest {
    void SetUp() override {
        SetUpModel(1, 11);
        Start();
        // Sessions are made only if Start raised no fatal failure.
        if (!HasFatalFailure()) MakeSessions(sim);
    }

    // The command from the picture file on.
    bool SendPicture(const QString &path, TLogoKind kind) {
        QByteArray record;
        if (!ConvertLogoFile(state, path, op, record)) return false;
        if (!StageLogo(state, record, op)) return false;
        return sessions->Download(LogoDownload(kind)).Ok();
    }

    QStringList LogoBlocks(int count, TLogoKind kind) {
        QStringList frames;
        // Frames are written as command/block, and logo blocks go under command 99 with a number
        // that depends on both index and kind.
        for (int i = 0; i < count; ++i) frames << QString("99/%1").arg(LogoBlockNumber(i, kind));
        return frames;
    }
};

}  // namespace

// A 384x100 picture gives 16 + 48*100 = 4816 record bytes, which need 19 blocks of 256 (18 full
// blocks of 4608 bytes, then 208). The frame list ends with 14/2.
TEST_F(LogoSession, OneBitBitmap384x100GoesIn19BlocksNumberedByIndexAndKind) {
    const auto black = [](int x, int y) { return (x + 2 * y) % 7 < 3; };
    const QByteArray bitmap = Encoded(MonoPicture(384, 100, black), "BMP");
    // Byte 28 of a BMP header is the bit count per pixel.
    ASSERT_EQ(uint8_t(bitmap[28]), 1);  // one bit per pixel
    dir.WriteFile("logo.bmp", bitmap);
    for (const TLogoKind kind : {TLogoKind::Head, TLogoKind::Tail}) {
        sim.Register().ClearLog();
        ASSERT_TRUE(SendPicture(dir.Path("logo.bmp"), kind));
        EXPECT_EQ(Frames(), kOpening + LogoBlocks(19, kind) + QStringList{"14/2"});
        EXPECT_EQ(LogoBlocks(19, kind).last(),
                  kind == TLogoKind::Head ? "99/4608" : "99/4609");  // 0x1200, 0x1201

        const QByteArray record = dir.ReadFile("logo.hex");
        ASSERT_EQ(record.size(), 4816);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 384; ++x) ASSERT_EQ(Dot(record, x, y), black(x, y));
        // The simulator reassembles the received blocks into the same record that logo.hex holds.
        EXPECT_EQ(SimLogoRecord(sim.Register(), kind), record);
        // The last block: the 208 bytes that remain, then zeros.
        const QByteArray last = sim.Register().Block(99, LogoBlockNumber(18, kind));
        EXPECT_EQ(last.left(208), record.mid(18 * 256));
        EXPECT_EQ(last.mid(208), QByteArray(48, '\0'));
    }
    EXPECT_TRUE(op.ErrorLines().isEmpty());
}

TEST_F(LogoSession, TheStagedRecordGoesInWholeBlocksTheLastOneZeroFilled) {
    struct Case {
        int size, blocks;
    };
    // 512 bytes fill 2 blocks exactly; 513 need a third block holding 1 byte and 255 zeros. An
    // empty record sends no logo block, yet the download still succeeds and ends with 14/2.
    for (const Case c : {Case{512, 2}, Case{513, 3}, Case{0, 0}}) {
        QByteArray record(c.size, '\0');
        for (int i = 0; i < c.size; ++i) record[i] = char(i * 7 + 1);
        dir.WriteFile("logo.hex", record);
        // Blocks left by the previous case are removed, so stale data cannot pass for what was
        // sent.
        for (int i = 0; i < 3; ++i)
            sim.Register().RemoveBlock(99, LogoBlockNumber(i, TLogoKind::Tail));
        sim.Register().ClearLog();
        ASSERT_TRUE(sessions->Download(LogoDownload(TLogoKind::Tail))) << c.size;
        EXPECT_EQ(Frames(), kOpening + LogoBlocks(c.blocks, TLogoKind::Tail) + QStringList{"14/2"})
            << c.size;
        QByteArray sent;
        for (int i = 0; i < c.blocks; ++i)
            sent += sim.Register().Block(99, LogoBlockNumber(i, TLogoKind::Tail));
        EXPECT_EQ(sent, record + QByteArray(c.blocks * 256 - c.size, '\0')) << c.size;
    }
}

TEST_F(LogoSession, APictureThatCannotBeReadLeavesLogoHexAndTheRegisterAlone) {
    dir.WriteFile("logo.hex", "the last logo");
    dir.WriteFile("broken.bmp", "BM this is no bitmap");
    EXPECT_FALSE(SendPicture(dir.Path("broken.bmp"), TLogoKind::Head));
    EXPECT_EQ(op.Boxes.size(), 1);
    EXPECT_TRUE(op.Boxes.value(0).startsWith("error: The picture " + dir.Path("broken.bmp")));
    EXPECT_EQ(dir.ReadFile("logo.hex"), "the last logo");
    // The free ::Frames reads the register's log directly, not the fixture's member.
    EXPECT_TRUE(::Frames(sim.Register()).isEmpty());
}

TEST_F(LogoSession, TheSimulatorHandsOverEachLogoWhenItsLastBlockHasComeAndDrawsIt) {
    // The mutex guards the list between the register's callback and the checks below.
    std::mutex m;
    QList<QPair<TLogoKind, QByteArray>> received;
    NotifyLogos(sim.Register(), [&](TLogoKind kind, const QByteArray &record) {
        const std::lock_guard<std::mutex> lock(m);
        received.append({kind, record});
    });
    const auto black = [](int x, int y) { return x == y || x == 2 * y; };
    dir.WriteFile("logo.png", Encoded(MonoPicture(40, 20, black), "PNG"));
    ASSERT_TRUE(SendPicture(dir.Path("logo.png"), TLogoKind::Tail));
    const std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].first, TLogoKind::Tail);
    EXPECT_EQ(received[0].second, dir.ReadFile("logo.hex"));

    QString error;
    // The record is 40 dots wide, already whole bytes, so the drawn PNG keeps 40x20 with no
    // padding columns.
    ASSERT_TRUE(SaveLogoPng(received[0].second, dir.Path("tail.png"), &error))
        << error.toStdString();
    const QImage drawn(dir.Path("tail.png"));
    ASSERT_EQ(drawn.size(), QSize(40, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(drawn.pixel(x, y) == qRgb(0, 0, 0), black(x, y)) << x << "," << y;
    // Five bytes cannot hold the 16-byte header, so saving fails, here without an error string
    // asked for.
    EXPECT_FALSE(SaveLogoPng("short", dir.Path("no.png")));
}
