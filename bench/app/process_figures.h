#pragma once

// What the start-up bench and its hello-world anchor read of their own process, in the same way
// on both sides. Header-only: the hello world links Qt Widgets alone.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ctime>

namespace zavoriz::bench {

inline long long nanoseconds(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec t{};
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

// The resident size from /proc/self/status, or -1 where it cannot be read.
inline long long residentKibibytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}  // namespace zavoriz::bench
