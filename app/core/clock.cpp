/*
 * Keeps one atomic override in milliseconds that every reading goes through; the smallest qint64
 * marks it as unset, so the system clock answers.
 */
#include "core/clock.h"

#include <atomic>
#include <limits>

namespace {
constexpr qint64 kSystem = std::numeric_limits<qint64>::min();
// Read from worker threads too, hence atomic.
std::atomic<qint64> fixedMs{kSystem};
} // namespace

qint64 Clock::nowMs()
{
    const qint64 fixed = fixedMs.load(std::memory_order_relaxed);
    return fixed == kSystem ? QDateTime::currentMSecsSinceEpoch() : fixed;
}

QDateTime Clock::now()
{
    return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::LocalTime);
}

void Clock::setNow(const QDateTime& instant)
{
    fixedMs.store(instant.isValid() ? instant.toMSecsSinceEpoch() : kSystem);
}

// On an unfixed clock this also freezes time, at the system's now plus ms.
void Clock::advance(qint64 ms)
{
    fixedMs.store(nowMs() + ms);
}

void Clock::reset()
{
    fixedMs.store(kSystem);
}

bool Clock::isFixed()
{
    return fixedMs.load() != kSystem;
}
