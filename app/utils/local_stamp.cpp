/*
 * Writes instants as zoneless local text and reads stamps back: TimeFmt::parse splits the text
 * into fields, then the date, time and combined value are each checked.
 */
#include "utils/local_stamp.h"

#include "utils/time_fmt.h"

#include <QTimeZone>

QString localStamp(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // Qt keeps milliseconds; the stored form has microseconds.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

std::optional<QDateTime> parseLocalStamp(const QString& text)
{
    const std::optional<ParsedTime> p = TimeFmt::parse(text);
    if (!p || p->year < 1 || p->year > 9999)
        return std::nullopt;
    const QDate date(int(p->year), p->month, p->day);
    // Integer division drops what lies below a millisecond: 123456 microseconds become 123.
    const QTime time(p->hour, p->minute, p->second, p->microsecond / 1000);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Fields with an offset keep it instead of being converted.
    QDateTime dt = p->offsetSeconds ? QDateTime(date, time, Qt::OffsetFromUTC, *p->offsetSeconds)
                                    : QDateTime(date, time);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}
