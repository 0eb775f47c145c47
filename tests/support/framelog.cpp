#include "framelog.h"

#include "sim/simregister.h"

QStringList Frames(const TSimRegister &r, bool withUnknown) {
    QStringList out;
    for (const TSimLogEntry &e : r.Log()) {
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
