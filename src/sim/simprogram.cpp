// The simulated register's side of a program download: it keeps the blocks
// of command 15 between ProgramStart and ProgramEnd, puts them together with
// the pages below the first block (the loader's, taken from the ROM) into the
// program image, and checks the image against the sum ProgramEnd carries.
// The last block closes the download by repeating the one before; it is no
// page of the program. When everything fits, the new program replaces the
// ROM, as it would in a register.
#include "simregister.h"
#include "text/helpers.h"

#include <algorithm>
#include <mutex>

namespace {
constexpr int PageSize = 256;
constexpr int BurstBytes = 64;

QString Hex4(int v) {
    return QString("%1").arg(v & 0xFFFF, 4, 16, QChar('0')).toUpper();
}
}  // namespace

QString TSimFirmware::Report() const {
    if (!Ended) return QStringLiteral("no program download has ended");
    QString line =
        Fill(QStringLiteral("program received: blocks %1..%2 (%3), start word %4, %5 bytes"),
             FirstBlock, LastBlock, Blocks, Hex4(StartWord), Image.size());
    line += SumMatches() ? QStringLiteral(", sum %1 matches").arg(Hex4(Sum))
                         : QStringLiteral(", SUM MISMATCH");
    if (!Problems.isEmpty()) line += ": " + Problems.join("; ");
    return line;
}

int TSimRegister::WakeUpBursts() const {
    std::lock_guard<std::recursive_mutex> l(Mutex);
    return (WakeUpBytes + BurstBytes / 2) / BurstBytes;
}

bool TSimRegister::ProgramMode() const {
    std::lock_guard<std::recursive_mutex> l(Mutex);
    return ProgramMode_;
}

TSimFirmware TSimRegister::Firmware() const {
    std::lock_guard<std::recursive_mutex> l(Mutex);
    return LastFirmware;
}

void TSimRegister::SetProgramSink(std::function<void(const TSimFirmware &)> sink) {
    std::lock_guard<std::recursive_mutex> l(Mutex);
    ProgramSink = std::move(sink);
}

void TSimRegister::ProgramStarted(int) {
    ProgramBlocks.clear();
}

void TSimRegister::ProgramBlock(const TSimRequest &q) {
    ProgramBlocks.insert(q.BlockNo,
                         QByteArray(reinterpret_cast<const char *>(q.Data.data()), PageSize));
}

void TSimRegister::ProgramEnded(int sum) {
    TSimFirmware f;
    f.Ended = true;
    f.StartWord = StartWord;
    f.SentSum = sum;
    f.ProgramMode = ProgramMode_;
    f.WakeUpBursts = (WakeUpBytes - WakeUpBytesAtEnd + BurstBytes / 2) / BurstBytes;
    WakeUpBytesAtEnd = WakeUpBytes;
    f.Blocks = int(ProgramBlocks.size());
    if (!ProgramMode_) f.Problems << QStringLiteral("the session was not opened in program mode");
    if (ProgramBlocks.isEmpty()) {
        f.Problems << QStringLiteral("no program blocks came");
    } else {
        f.FirstBlock = ProgramBlocks.firstKey();
        f.LastBlock = ProgramBlocks.lastKey();
        const QByteArray closing = ProgramBlocks.value(f.LastBlock);
        if (f.Blocks < 2 || ProgramBlocks.value(f.LastBlock - 1) != closing)
            f.Problems << Fill(QStringLiteral("the closing block %1 does not repeat block %2"),
                               f.LastBlock, f.LastBlock - 1);
        QList<int> missing;
        for (int b = f.FirstBlock; b < f.LastBlock; ++b)
            if (!ProgramBlocks.contains(b)) missing << b;
        if (!missing.isEmpty())
            f.Problems << Fill(QStringLiteral("%1 blocks missing, the first %2"), missing.size(),
                               missing.first());
        // The loader's pages from the ROM, then the program's pages.
        f.Image = RomImage.left(qsizetype(f.FirstBlock) * PageSize);
        f.Image.append(QByteArray(qsizetype(f.FirstBlock) * PageSize - f.Image.size(), '\0'));
        for (int b = f.FirstBlock; b < f.LastBlock; ++b)
            f.Image += ProgramBlocks.value(b, QByteArray(PageSize, '\0'));
    }
    uint32_t total = 0;
    for (const char c : f.Image) total += uint8_t(c);
    f.Sum = int(total & 0xFFFF);
    if (f.Sum != f.SentSum)
        f.Problems.prepend(
            Fill(QStringLiteral("the PC sent the sum %1, the program received sums to %2"),
                 Hex4(f.SentSum), Hex4(f.Sum)));
    if (f.Problems.isEmpty()) {
        // The register now runs the new program.
        if (RomImage.size() < f.Image.size()) RomImage.resize(f.Image.size(), '\0');
        RomImage.replace(0, f.Image.size(), f.Image);
    }
    ProgramBlocks.clear();
    LastFirmware = f;
    if (ProgramSink) ProgramSink(f);
}
