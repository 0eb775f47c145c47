/*
 * Writes the protocol trace file. Each line starts with a timestamp, the direction, the line speed
 * right-aligned, the command and the block number, followed by either the bytes in hex or a note.
 * Every line is flushed as soon as it is written.
 */
#include "linktrace.h"

#include <QDateTime>

bool TLinkTrace::Open(const QString &path) {
    Close();
    WriteFailure.clear();
    // An empty path counts as success and leaves tracing off, since Close has already run.
    if (path.isEmpty()) return true;
    File.setFileName(path);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    Write("--- trace opened");
    return true;
}

void TLinkTrace::Close() {
    if (File.isOpen()) File.close();
}

namespace {

QByteArray Head(const char *dir, int baud, int command, int blockNo) {
    QByteArray line = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz").toLatin1();
    line += ' ';
    line += dir;
    line += ' ';
    // Padded to six characters so that 9600 and 115200 line up in one column.
    line += QByteArray::number(baud).rightJustified(6, ' ');
    line += " cmd ";
    line += QByteArray::number(command);
    line += " blk ";
    line += QByteArray::number(blockNo);
    return line;
}

}  // namespace

void TLinkTrace::Bytes(const char *dir, int baud, int command, int blockNo, const char *what,
                       const uint8_t *bytes, int n) {
    if (!IsOn()) return;
    QByteArray line = Head(dir, baud, command, blockNo);
    line += ' ';
    line += what;
    line += " (";
    line += QByteArray::number(n);
    line += "):";
    if (n > 0) {
        line += ' ';
        // The bytes are written as space-separated hex. A count of zero writes only the label and
        // "(0):".
        line += QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), n).toHex(' ');
    }
    Write(line);
}

void TLinkTrace::Note(int baud, int command, int blockNo, const QString &text) {
    if (!IsOn()) return;
    QByteArray line = Head("--", baud, command, blockNo);
    line += ' ';
    line += text.toUtf8();
    Write(line);
}

void TLinkTrace::Write(const QByteArray &line) {
    // A trace that cannot be written (a full disk) stops, rather than leave a
    // log with holes in it that looks complete.
    const QByteArray all = line + '\n';
    if (File.write(all) == all.size() && File.flush()) return;
    WriteFailure = File.errorString();
    // Closing makes IsOn false, so every later Bytes and Note call returns at once until Open is
    // called again.
    File.close();
}
