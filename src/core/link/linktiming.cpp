/*
 * Derives a shortened copy of the link timings, either by a given factor or by the time-scale
 * environment variable.
 */
#include "linktiming.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

TLinkTiming TLinkTiming::Scaled(double factor) const {
    // Each value is rounded to the nearest millisecond and kept at 1 or more. With factor 0.05,
    // 800 becomes 40; with 0.001, 100 becomes 0 and is raised to 1.
    const auto scale = [factor](int ms) { return std::max(1, int(std::lround(ms * factor))); };
    TLinkTiming t;
    t.BlockReply = scale(BlockReply);
    t.DownloadBlockReply = scale(DownloadBlockReply);
    t.TableBlockReply = scale(TableBlockReply);
    t.HandshakeReply = scale(HandshakeReply);
    t.DisconnectReply = scale(DisconnectReply);
    t.Second = scale(Second);
    t.FailurePause = scale(FailurePause);
    t.AnswerTurnaround = scale(AnswerTurnaround);
    return t;
}

TLinkTiming TLinkTiming::FromEnvironment() {
    bool ok = false;
    const double factor = qEnvironmentVariable("VELTRANO_TIME_SCALE").toDouble(&ok);
    if (!ok || !(factor > 0) || factor > 1) return {};
    return TLinkTiming().Scaled(factor);
}
