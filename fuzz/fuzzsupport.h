#pragma once
// What every fuzz target needs: a Qt application for timers and event loops,
// a folder for the files a target writes, a reader over the input bytes, an
// operator that shows nothing, and a register that answers from the input.
//
// A target defines LLVMFuzzerTestOneInput only. The same source builds two
// ways: with libFuzzer (clang, -DVELTRANO_FUZZ=ON, scripts/fuzz.sh) and with
// replay.cpp as its main, which feeds it every file of its corpus (an
// ordinary test of every build).

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "link/linkengine.h"
#include "sim/scriptcomm.h"
#include "text/operator.h"

// A finding of a target's own check: says what and ends the run, so that
// libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace fuzz {

// The Qt application (made at the first call) with the C locale.
void EnsureApplication();

// A folder of this process for the files a target writes, with a trailing
// slash.
const QString &WorkDir();

// What a file holds now (empty when it cannot be read).
QByteArray Contents(const QString &path);

// Reads the input from the front; past its end every read gives zeros.
class TInput {
  public:
    TInput(const uint8_t *data, size_t size) : Data(data), Size(size) {}
    uint8_t U8() { return Pos < Size ? Data[Pos++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    // Up to n bytes (fewer at the end).
    QByteArray Take(size_t n);
    QByteArray Rest() { return Take(Size - Pos); }
    bool AtEnd() const { return Pos >= Size; }
    size_t Left() const { return Size - Pos; }

  private:
    const uint8_t *Data;
    size_t Size;
    size_t Pos = 0;
};

// Nobody watches: every line is accepted, nothing is asked, errors counted.
class TQuietOperator : public TSilentOperator {
  public:
    void ShowStatus(bool error, const QString &) override { Errors += error; }
    void Error(const QString &) override { ++Errors; }
    int Errors = 0;
};

// The link component on a scripted port whose sends finish at once and whose
// answers are held until the link polls: a command runs start to end without
// waiting for a timer. Reply windows are zero, so silence costs one turn of
// the event loop.
struct TInstantLink {
    TInstantLink();
    TScriptComm *Port;  // owned by Link
    TLinkEngine Link;
    // The request frame just written (decoded), for OnRequest.
    std::function<void(TScriptComm &, const TBlock &request, bool checksumOk)> OnRequest;
};

// Encodes an answer frame: the request's command and block number, `data`
// (zero-padded or cut to 256 bytes) and a sealed checksum.
QByteArray AnswerFrame(const TBlock &request, const QByteArray &data);

}  // namespace fuzz
