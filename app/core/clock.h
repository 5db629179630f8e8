#pragma once
// The one source of "now" for everything that depends on the wall clock (relative times,
// due dates, back-off and poll schedules), so tests can fix and move time instead of sleeping.
#include "app_export.h"

#include <QDateTime>

class APP_EXPORT Clock {
public:
    // The current instant, in the device's local time.
    static QDateTime now();
    static qint64 nowMs(); // milliseconds since the epoch

    // Tests only: freeze "now" at an instant (kept until reset()), move it on, or return
    // to the system clock.
    static void setNow(const QDateTime& instant);
    static void advance(qint64 ms);
    static void reset();
    static bool isFixed();
};
