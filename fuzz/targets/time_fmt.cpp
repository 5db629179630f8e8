// The server time grammar: a text reads to fields in range, those fields written out read
// back the same, and no display form fails on any text.
#include "core/clock.h"
#include "fuzz_target.h"
#include "utils/time_fmt.h"

#include <QString>

namespace fuzz {
namespace {

// Writes the fields with fixed widths, as in "+002024-05-20T10:30:00.000000". The offset is left
// out.
QString canonical(const ParsedTime& p)
{
    // The sign is put on apart from the padding, so either sign gets six digits: year -5 becomes
    // "-000005".
    const QString year = (p.year < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                         QStringLiteral("%1").arg(p.year < 0 ? -p.year : p.year, 6, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
               .arg(year)
               .arg(p.month, 2, 10, QLatin1Char('0'))
               .arg(p.day, 2, 10, QLatin1Char('0'))
               .arg(p.hour, 2, 10, QLatin1Char('0'))
               .arg(p.minute, 2, 10, QLatin1Char('0'))
               .arg(p.second, 2, 10, QLatin1Char('0'))
               .arg(p.microsecond, 6, 10, QLatin1Char('0'));
}

} // namespace

int timeFmt(const std::uint8_t* data, std::size_t size)
{
    // Runs on the first call only. With the clock pinned, a form that reads Clock gives the same
    // result for the same input in each run.
    static const bool clockFixed = [] {
        Clock::setNow(QDateTime(QDate(2024, 5, 20), QTime(10, 30), Qt::UTC));
        return true;
    }();
    (void)clockFixed;

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto p = TimeFmt::parse(text)) {
        // The day is held to 1..31 whatever the month.
        check(p->month >= 1 && p->month <= 12 && p->day >= 1 && p->day <= 31, "date fields in range");
        check(p->hour >= 0 && p->hour <= 23 && p->minute >= 0 && p->minute <= 59 &&
                  p->second >= 0 && p->second <= 59,
              "time fields in range");
        check(p->microsecond >= 0 && p->microsecond < 1'000'000, "fraction in range");
        // No offset passes too; one of 86399 seconds passes and 86400 does not.
        check(!p->offsetSeconds || (*p->offsetSeconds > -86400 && *p->offsetSeconds < 86400),
              "offset under a day");
        const auto again = TimeFmt::parse(canonical(*p));
        // Must come before the next check, which dereferences the result.
        check(again.has_value(), "the fields written out read again");
        check(again->year == p->year && again->month == p->month && again->day == p->day &&
                  again->hour == p->hour && again->minute == p->minute &&
                  again->second == p->second && again->microsecond == p->microsecond,
              "the fields written out read back the same");
        // The written form carries no offset, so this demands the same instant whether or not the
        // text named one.
        check(again->epochMicros() == p->epochMicros(), "the same fields give the same instant");
    }
    // These calls get the raw text even when parse() rejected it. Their results are dropped, as
    // the only demand is that they return.
    for (const bool flag : {false, true}) {
        (void)TimeFmt::display(text, flag);
        (void)TimeFmt::displayUtc(text, flag);
        (void)TimeFmt::relative(text, flag);
    }
    (void)TimeFmt::displayUtcDate(text);
    (void)TimeFmt::dateOnly(text);
    return 0;
}

} // namespace fuzz
