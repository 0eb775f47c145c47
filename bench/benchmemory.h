#pragma once
// The memory figures the benchmarks print, from the kernel's own count.

#include <QByteArray>
#include <QFile>

// A line of /proc/self/status such as "VmRSS:" or "VmHWM:" in MB; -1 when it
// cannot be read.
inline double StatusMB(const char *key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ')[0].toDouble() / 1024;
    return -1;
}
