#pragma once
// The most memory the test process has held so far. A test that must not let outside input
// grow the program compares it before and after: growth shows even when the memory was
// given back, and no timing is involved.
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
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

} // namespace testsupport
