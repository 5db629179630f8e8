#pragma once
// The most memory the test process has held so far. A test that must not let outside input
// grow the program compares it before and after: growth shows even when the memory was
// given back, and no timing is involved.
#include <QtGlobal>

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace testsupport {

inline qint64 peakResidentBytes()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024; // kilobytes on Linux
#else
    return 0;
#endif
}

// The memory the process holds now (Linux; 0 elsewhere): for what is held at a moment and
// let go soon after, which an earlier, higher peak would hide.
inline qint64 residentBytes()
{
#ifdef Q_OS_LINUX
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * qint64(sysconf(_SC_PAGESIZE)) : 0;
#else
    return 0;
#endif
}

} // namespace testsupport
