// The link's receive state machine: a command goes out, and the bytes the
// input holds come back in chunks of any size (with, on request, a well-formed
// answer frame among them, whole or damaged). Besides running clean under the
// sanitizers, every command must end as a plain model of the receiver says:
// the first answer byte of an attempt decides a write, and the earliest
// well-formed frame of an attempt (start byte, the request's header, 296 bytes
// with bit 7 set, end byte) decides a read, by its checksum.
#include <QList>
#include <cstring>

#include "fuzzsupport.h"
#include "link/frame.h"

namespace {

enum TOp { ReadBlock, WriteBlock, Handshake, Disconnect, Connect, MemoryPage, OpCount };

// The first answer byte (ack, busy, NAK) of an attempt's bytes, or 0.
uint8_t FirstAnswer(const QByteArray &bytes) {
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        if (b == answer::Ack || b == answer::Busy || b == answer::Nak) return b;
    }
    return 0;
}

// The earliest well-formed frame for `header` (frame bytes 1..3) in `bytes`;
// false when there is none.
bool EarliestFrame(const QByteArray &bytes, const uint8_t header[4], TFrame &out) {
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    for (qsizetype end = frame::End; end < bytes.size(); ++end) {
        const uint8_t *w = p + end - frame::End;
        bool ok = w[0] == frame::StartByte && w[frame::End] == frame::EndByte;
        for (int i = 1; ok && i <= 3; ++i) ok = w[i] == header[i];
        for (int i = 4; ok && i < frame::End; ++i) ok = w[i] >= 0x80;
        if (ok) {
            std::memcpy(out.Bytes.data(), w, frame::Size);
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::EnsureApplication();
    fuzz::TInput in(data, size);
    const uint8_t head = in.U8();
    const int op = head % OpCount;
    const int command = in.U8();
    const int blockNo = in.U16();

    fuzz::TInstantLink l;
    l.Link.RetryCount = (head >> 3) % 4;
    QList<QByteArray> attempts;  // the bytes that answer each write
    l.Port->OnWrite = [&](TScriptComm &port, int, const QByteArray &sent) {
        const uint8_t n = in.U8();
        QByteArray chunks;
        for (int c = 0; c < (n & 7); ++c) chunks += in.Take(in.U8());
        QByteArray good;
        if ((n & 0x80) && sent.size() == frame::Size) {
            // A well-formed answer to this request.
            TFrame f;
            std::memcpy(f.Bytes.data(), sent.constData(), frame::Size);
            TBlock request;
            DecodeFrame(f, request);
            good = fuzz::AnswerFrame(request, in.Take(block::DataSize));
            // Damaged at one or two bytes on request (bit 7 alone too, which
            // only the receiver's own rule can tell).
            for (int d = 0; d < ((n & 0x40) ? 1 : 0) + ((n & 0x10) ? 1 : 0); ++d) {
                const int at = in.U16() % frame::Size;
                const uint8_t x = in.U8();
                good[at] = char(good[at] ^ (x ? x : 0x80));
            }
        }
        const QByteArray all = (n & 0x20) ? good + chunks : chunks + good;
        // Handed over in pieces of the input's choosing.
        for (qsizetype at = 0; at < all.size();) {
            const qsizetype piece = 1 + in.U8() % 64 * 5;
            port.Hold(all.mid(at, piece));
            at += piece;
        }
        attempts.append(all);
    };
    if (!l.Link.OpenDevice("fuzz")) return 0;

    TLinkResult r = TLinkResult::Ok;
    switch (op) {
        case ReadBlock:
            r = l.Link.ReadBlock(command, blockNo);
            break;
        case WriteBlock:
            std::memset(l.Link.BlockData.data(), command, TBlockData::Size);
            r = l.Link.WriteBlock(command, blockNo);
            break;
        case Handshake:
            r = l.Link.Handshake(blockNo, command & 1);
            break;
        case Disconnect:
            r = l.Link.Disconnect(blockNo, command & 1);
            break;
        case Connect:
            r = l.Link.Connect(blockNo, command & 1);
            break;
        case MemoryPage:
            r = l.Link.ReadMemoryPage(blockNo, command & 1);
            break;
    }
    const int limit = l.Link.RetryCount;
    const int writes = int(l.Port->Writes.size());

    if (op == ReadBlock || op == MemoryPage) {
        // Each attempt decided by its earliest well-formed frame.
        FUZZ_CHECK(writes == attempts.size() && writes >= 1 && writes <= limit + 1);
        const QByteArray &request = l.Port->Writes.first().Bytes;
        uint8_t header[4] = {};
        for (int i = 1; i <= 3; ++i) header[i] = uint8_t(request[i]);
        for (int a = 0; a < writes; ++a) {
            TFrame f;
            TBlock b;
            const bool good = EarliestFrame(attempts[a], header, f) && DecodeFrame(f, b);
            if (a + 1 < writes) {
                FUZZ_CHECK(!good);
            } else if (good) {
                FUZZ_CHECK(r == TLinkResult::Ok);
                FUZZ_CHECK(std::memcmp(l.Link.BlockData.data(), b.Data(), block::DataSize) == 0);
            } else {
                FUZZ_CHECK(r == TLinkResult::Timeout && writes == limit + 1);
            }
        }
    }
    if (op == WriteBlock) {
        // Each attempt decided by its first answer byte; an ack counts only
        // before the last permitted send.
        FUZZ_CHECK(writes >= 1 && writes <= limit + 1);
        for (int a = 0; a + 1 < writes; ++a) FUZZ_CHECK(FirstAnswer(attempts[a]) == 0);
        const uint8_t last = FirstAnswer(attempts[writes - 1]);
        const TLinkResult expected = last == answer::Nak    ? TLinkResult::Refused
                                     : last == answer::Busy ? TLinkResult::Busy
                                     : last == answer::Ack && writes <= limit
                                         ? TLinkResult::Ok
                                         : TLinkResult::Timeout;
        FUZZ_CHECK(r == expected);
        if (r == TLinkResult::Timeout) FUZZ_CHECK(writes == limit + 1);
    }
    l.Link.ClosePort();
    return 0;
}
