/*
 * Turns a simulated register's log into "command/block" texts and checks their shape: Frames reads
 * the log, WithoutRepeats collapses runs, Blocks builds expected ranges, and
 * IsFourAbandoningDisconnects judges a session's tail.
 */
#include "framelog.h"

#include "sim/simregister.h"

QStringList Frames(const TSimRegister &r, bool withUnknown) {
    QStringList out;
    for (const TSimLogEntry &e : r.Log()) {
        // A negative Command marks a frame the register could not understand.
        if (e.Command >= 0)
            out << QString("%1/%2").arg(e.Command).arg(e.BlockNo);
        else if (withUnknown)
            out << QString("?");
    }
    return out;
}

QStringList Blocks(int command, int first, int last) {
    QStringList out;
    for (int b = first; b <= last; ++b) out << QString("%1/%2").arg(command).arg(b);
    return out;
}

QStringList WithoutRepeats(const QStringList &frames) {
    QStringList out;
    for (const QString &f : frames)
        if (out.isEmpty() || out.last() != f) out << f;
    return out;
}

::testing::AssertionResult IsFourAbandoningDisconnects(const QStringList &tail) {
    // Example: "14/2" followed by ten "?" leaves ten entries here, within 9..11, so it passes;
    // eight "?" would fail.
    const QStringList rest = tail.mid(1);
    if (tail.value(0) == "14/2" && rest.count("?") == rest.size() && rest.size() >= 9 &&
        rest.size() <= 11)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "not four abandoning disconnects: " << tail.join(' ').toStdString();
}
