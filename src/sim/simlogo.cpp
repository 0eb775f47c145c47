/*
 * Reads the receipt logos back out of the simulated register's block store, and watches logo
 * writes as they arrive. SimLogoRecord reads the header in block 0 to learn the record's length
 * and block count. It then joins every block and cuts the result to that length. NotifyLogos
 * replaces the logo write handler with one that stores and acks the block, then rebuilds the
 * record, and reports it once it is complete. SaveLogoPng renders a record and writes it out as a
 * PNG file.
 */
#include "simlogo.h"

#include <QBuffer>

#include "simregister.h"
#include "text/byteview.h"
#include "text/savefile.h"

namespace {

// The record's length by its header; 0 without a header.
int RecordLength(const QByteArray &block0) {
    const TByteView h = TByteView::Of(block0);
    const int w = h.U16le(logorecord::Width), height = h.U16le(logorecord::Height);
    // Each row takes whole bytes, one bit per pixel. A logo 100 wide and 2 high takes (100+7)/8 =
    // 13 bytes a row, so HeaderSize + 26 bytes in all.
    return logorecord::HeaderSize + height * ((w + 7) / 8);
}

}  // namespace

QByteArray SimLogoRecord(const TSimRegister &r, TLogoKind kind) {
    if (!r.HasBlock(logocmd::Write, LogoBlockNumber(0, kind))) return QByteArray();
    const int length = RecordLength(r.Block(logocmd::Write, LogoBlockNumber(0, kind)));
    const int blocks = LogoBlockCount(length);
    if (blocks > logorecord::MaxBlocks) return QByteArray();
    QByteArray record;
    for (int i = 0; i < blocks; ++i) {
        if (!r.HasBlock(logocmd::Write, LogoBlockNumber(i, kind))) return QByteArray();
        record += r.Block(logocmd::Write, LogoBlockNumber(i, kind));
    }
    return record.left(length);
}

void NotifyLogos(TSimRegister &r, std::function<void(TLogoKind, const QByteArray &)> sink) {
    r.SetHandler(logocmd::Write, [sink](TSimRegister &reg, const TSimRequest &q) {
        const TSimReply reply = TSimRegister::StoreAndAck(reg, q);
        // The low byte of the block number gives the kind and the high byte gives the index. Block
        // 0x0201 is the tail logo's third block.
        const TLogoKind kind = (q.BlockNo & 0xFF) ? TLogoKind::Tail : TLogoKind::Head;
        const int index = q.BlockNo >> 8;
        const QByteArray record = SimLogoRecord(reg, kind);
        // Only the block that completes the record triggers the sink: every block must be present
        // and this one must be the last. If the last block comes before an earlier one, nothing is
        // reported until the last block is written again.
        if (!record.isEmpty() && index == LogoBlockCount(record.size()) - 1 && sink)
            sink(kind, record);
        return reply;
    });
}

bool SaveLogoPng(const QByteArray &record, const QString &path, QString *error) {
    const QImage image = LogoImage(record);
    if (image.isNull()) {
        if (error) *error = "the record is no logo";
        return false;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        if (error) *error = "the picture could not be made";
        return false;
    }
    return SaveFileAtomically(path, png, error);
}

QString LogoPngName(TLogoKind kind) {
    return kind == TLogoKind::Tail ? "tail-logo.png" : "head-logo.png";
}
