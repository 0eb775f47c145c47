// How fast the link is: the frame codec alone, block round trips against the
// simulated register on a pseudo-terminal, and what the program adds to the
// wire time of block writes on a line paced like a real one at 115200 baud.
//
//     build/bin/bench_link [--writes N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>

#include "link/frame.h"
#include "link/linkengine.h"
#include "session/transfercontext.h"
#include "sim/simfixture.h"

namespace {

void Codec() {
    constexpr int N = 300000;
    TBlock b;
    for (int i = 0; i < block::Size; ++i) b.Bytes[size_t(i)] = uint8_t(i * 37);
    b.Seal();
    TFrame f;
    unsigned sink = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < N; ++i) {
        b.Bytes[3] = uint8_t(i);
        EncodeFrame(b, f);
        sink += f.Bytes[4];
    }
    const double encodeS = t.nsecsElapsed() / 1e9;
    TBlock out;
    t.restart();
    for (int i = 0; i < N; ++i) {
        f.Bytes[4] = uint8_t(0x80 | i);
        sink += DecodeFrame(f, out) + out.Bytes[3];
    }
    const double decodeS = t.nsecsElapsed() / 1e9;
    std::printf("codec: %.0f frames encoded/s, %.0f frames decoded/s  (check %u)\n", N / encodeS,
                N / decodeS, sink & 1);
}

bool Connect(TSimFixture &sim) {
    // Raw blocks: the register keeps them as they come, without the item tables.
    for (int command : {11, 13}) sim.Register().SetHandler(command, nullptr);
    if (!sim.Connect()) {
        std::fprintf(stderr, "bench_link: %s\n", qPrintable(sim.Error));
        return false;
    }
    sim.Link.RetryInterval = 800;
    return true;
}

bool RoundTrips() {
    TSimFixture sim;
    if (!Connect(sim)) return false;
    constexpr int N = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < N; ++i) {
        std::memset(sim.Link.BlockData.data(), i, 256);
        if (sim.Link.WriteBlock(13, i) != TLinkResult::Ok) {
            std::fprintf(stderr, "bench_link: write %d failed\n", i);
            return false;
        }
    }
    const double writeS = t.nsecsElapsed() / 1e9;
    t.restart();
    for (int i = 0; i < N; ++i) {
        if (sim.Link.ReadBlock(11, i) != TLinkResult::Ok) {
            std::fprintf(stderr, "bench_link: read %d failed\n", i);
            return false;
        }
    }
    const double readS = t.nsecsElapsed() / 1e9;
    std::printf(
        "round trips, pseudo-terminal, no pacing: %.0f block writes/s, %.0f block reads/s\n",
        N / writeS, N / readS);
    return true;
}

bool Paced(int writes) {
    TSimFixture sim;
    sim.Sim.Line.Pace = true;
    if (!Connect(sim)) return false;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < writes; ++i) {
        std::memset(sim.Link.BlockData.data(), i, 256);
        if (sim.Link.WriteBlock(13, i) != TLinkResult::Ok) {
            std::fprintf(stderr, "bench_link: paced write %d failed\n", i);
            return false;
        }
    }
    const double s = t.nsecsElapsed() / 1e9;
    // Each write: 301 frame bytes out and one answer byte back, 10 bits a byte.
    const double wire = writes * (frame::Size + 1) * 10.0 / 115200;
    std::printf(
        "paced at 115200: %d acknowledged block writes in %.3f s, wire time %.3f s, "
        "ratio %.4f (goal <= 1.05)\n",
        writes, s, wire, s / wire);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int writes = 500;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--writes") == 0) writes = std::max(1, std::atoi(argv[i + 1]));
    Codec();
    if (!RoundTrips()) return 1;
    if (!Paced(writes)) return 1;
    return 0;
}
