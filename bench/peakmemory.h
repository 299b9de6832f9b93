#pragma once
// The process's resident memory as Linux reports it, for benchmarks that show what a run
// holds at its peak.

#include <QByteArray>
#include <QFile>

namespace benchmem {

// A line of /proc/self/status in megabytes ("VmHWM" the peak, "VmRSS" now); -1 unknown.
inline double statusMb(const char *name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong() / 1024.0;
    return -1;
}

// Starts the peak again from what the process holds now; false where the system cannot.
inline bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace benchmem
