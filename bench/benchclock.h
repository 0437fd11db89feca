// Clocks and meters the benchmark harnesses share: monotonic time, the
// process's CPU time, its resident memory and per-thread wake-up counts.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <ctime>

#include <sys/resource.h>

namespace Bench {

inline std::int64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline double Seconds(const timeval &tv) { return double(tv.tv_sec) + tv.tv_usec / 1e6; }

// User plus system time of every thread of this process, in seconds.
inline double ProcessCpu()
{
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

// The same for the calling thread only.
inline double ThreadCpu()
{
    rusage ru;
    getrusage(RUSAGE_THREAD, &ru);
    return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

// A field of /proc/self/status, in its own unit (kB for memory).
inline long StatusField(const QString &path, const char *name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline long ResidentKb() { return StatusField(QStringLiteral("/proc/self/status"), "VmRSS"); }

// Context switches (voluntary and not) of every thread but `except`: each
// time a sleeping thread is woken counts once.
inline long WakeUps(long exceptTid)
{
    long sum = 0;
    const QStringList tids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tids) {
        if (tid.toLong() == exceptTid)
            continue;
        const QString status = QStringLiteral("/proc/self/task/%1/status").arg(tid);
        sum += StatusField(status, "voluntary_ctxt_switches") + StatusField(status, "nonvoluntary_ctxt_switches");
    }
    return sum;
}

}  // namespace Bench
