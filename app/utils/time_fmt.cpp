/*
 * Reads date and time texts and shows them as dates, times or elapsed time. A text is normalised,
 * split by TimeFmt::parse into a ParsedTime, and then becomes either microseconds since 1970 in
 * UTC or plain calendar Fields, which datePart and timePart print. The paths differ in what a text
 * without a zone means: display shows its fields unchanged, displayUtc takes it as UTC, and
 * relative takes it as UTC or Beijing time by its flag. These three return a text they cannot read
 * as it came.
 */
#include "utils/time_fmt.h"

#include "core/clock.h"

#include <QRegularExpression>

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerDay = 86'400 * kMicrosPerSecond;
// Keeps every instant well inside qint64 microseconds (about 273,000 years either side).
constexpr qint64 kMaxDays = 100'000'000;

// C++ division rounds toward zero, which would put instants just before 1970 into the wrong unit:
// -1 / 1000 is 0, but this returns -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date (year 0 exists).
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day comes last, where it shifts no other month.
    y -= m <= 2;
    // The calendar repeats every 400 years, or 146,097 days. Taking 399 off a negative year makes
    // the truncating division round down.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Day of the March-based year, from 0: 1 March gives 0 and 1 January gives 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4 and year of era 369, so doe is 135,080; 584,388 +
    // 135,080 - 719,468 gives day 0.
    return era * 146097 + doe - 719468;
}

struct Fields {
    qint64 year;
    int month, day, hour, minute, second;
};

// The reverse of daysFromCivil, with time of day. Rounding down keeps the remainder non-negative:
// -1 microsecond is day -1 with 86,399,999,999 left, which gives 1969-12-31 23:59:59.
Fields civilFromMicros(qint64 us)
{
    const qint64 days = floorDiv(us, kMicrosPerDay);
    const qint64 inDay = us - days * kMicrosPerDay;
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Takes out the leap days passed so far before dividing by 365, so the last day of a 4-year or
    // 400-year cycle stays in its own year.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    // Turns the March-based month back: mp 0 is March, and 10 is January, which belongs to the
    // next calendar year, hence the 1 added below.
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 secs = inDay / kMicrosPerSecond;
    return {yoe + era * 400 + (m <= 2), m, d, int(secs / 3600), int(secs / 60 % 60), int(secs % 60)};
}

bool isLeap(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs a month from 1 to 12. parse tests the month earlier in the same condition, so 13 never
// reaches the table.
int daysInMonth(qint64 y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Trimmed, first blank turned into "T": the form every reading starts from.
QString normalised(const QString& text)
{
    QString t = text.trimmed();
    // Only the first blank changes; one before the zone, as in "2024-05-01 10:00 +08:00", is
    // allowed by the pattern in parse.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        t[blank] = QLatin1Char('T');
    return t;
}

// An instant: a zone-less text means the device's local wall-clock time.
std::optional<qint64> instantMicros(const ParsedTime& p)
{
    // Local time minus its offset is UTC: 08:00 at +08:00 becomes 00:00.
    if (p.offsetSeconds)
        return p.epochMicros() - qint64(*p.offsetSeconds) * kMicrosPerSecond;
    // QDate has no year 0, and such wall-clock times do not occur in server data.
    const QDateTime local(QDate(p.year > 0 ? int(p.year) : 0, p.month, p.day),
                          QTime(p.hour, p.minute, p.second), Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    // The QTime above was built to the second, so the fraction is added here.
    return local.toMSecsSinceEpoch() * 1000 + p.microsecond;
}

Fields localFields(qint64 us)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(floorDiv(us, 1000), Qt::LocalTime);
    const QDate d = local.date();
    const QTime t = local.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

// The fields as written; a text with a zone shows its UTC fields.
std::optional<Fields> readAsWritten(const QString& text)
{
    const auto p = TimeFmt::parse(normalised(text));
    if (!p)
        return std::nullopt;
    // The shift can change the date: "2024-05-01T01:00+08:00" shows as 2024-04-30 17:00.
    if (p->offsetSeconds)
        return civilFromMicros(p->epochMicros() - qint64(*p->offsetSeconds) * kMicrosPerSecond);
    return Fields{p->year, p->month, p->day, p->hour, p->minute, p->second};
}

std::optional<qint64> readUtc(const QString& text)
{
    QString t = normalised(text);
    if (!t.endsWith(QLatin1Char('Z')))
        t += QStringLiteral(" Z");
    const auto p = TimeFmt::parse(t);
    return p ? instantMicros(*p) : std::nullopt;
}

std::optional<qint64> readBeijing(const QString& text)
{
    static const QRegularExpression offset(QStringLiteral("[+-][0-9]{2}:?[0-9]{2}$"));
    QString t = normalised(text);
    // Without a zone, "2024-05-01T08:00" gets +08:00 and means midnight UTC; a closing Z or
    // four-digit offset is kept.
    if (!t.endsWith(QLatin1Char('Z')) && !offset.match(t).hasMatch())
        t += QStringLiteral("+08:00");
    const auto p = TimeFmt::parse(t);
    return p ? instantMicros(*p) : std::nullopt;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString datePart(const Fields& f)
{
    return QString::number(f.year) + QLatin1Char('-') + two(f.month) + QLatin1Char('-') + two(f.day);
}

QString timePart(const Fields& f, bool withSeconds)
{
    QString s = two(f.hour) + QLatin1Char(':') + two(f.minute);
    if (withSeconds)
        s += QLatin1Char(':') + two(f.second);
    return s;
}

} // namespace

// Takes the fields as if they were UTC and ignores offsetSeconds; callers subtract the offset
// themselves.
qint64 ParsedTime::epochMicros() const
{
    return daysFromCivil(year, month, day) * kMicrosPerDay
           + (qint64(hour) * 3600 + minute * 60 + second) * kMicrosPerSecond + microsecond;
}

// Groups 1 to 3 hold the date, 4 to 6 the time, 7 the fraction, 8 the whole zone, and 9 to 11 its
// sign, hours and minutes. The time may stop after the hour, and a zone can follow only a time.
std::optional<ParsedTime> TimeFmt::parse(const QString& text)
{
    // [0-9], not \d: \d would also take other scripts' digits.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A group that took no part is empty and converts to 0, so a bare date reads as midnight.
    auto num = [&](int group) { return m.captured(group).toInt(); };
    ParsedTime p;
    p.year = m.captured(1).toLongLong();
    p.month = num(2);
    p.day = num(3);
    p.hour = num(4);
    p.minute = num(5);
    p.second = num(6);
    // Padding on the right gives the digits their place value: ".5" becomes 500000 microseconds,
    // not 5.
    if (m.hasCaptured(7)) // fraction digits beyond microseconds are dropped
        p.microsecond = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toInt();
    // Z fills group 8 but not 9 and yields offset 0. With no zone the offset stays unset, which
    // the readers treat differently from 0. "-0530" gives -19,800 seconds.
    if (m.hasCaptured(8)) {
        int offset = 0;
        if (m.hasCaptured(9)) {
            const int hours = num(10), minutes = num(11);
            if (hours > 23 || minutes > 59)
                return std::nullopt;
            offset = (hours * 60 + minutes) * 60 * (m.captured(9) == QLatin1String("-") ? -1 : 1);
        }
        p.offsetSeconds = offset;
    }
    // Out-of-range fields fail rather than roll into the next unit: "2024-13-01" is shown as
    // sent instead of as a date the server never meant.
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month)
        || p.hour > 23 || p.minute > 59 || p.second > 59)
        return std::nullopt;
    // Six-digit years reach about 365 million days, whose microseconds would overflow qint64 in
    // epochMicros; 100 million days come to 8.64e18 and fit.
    const qint64 days = daysFromCivil(p.year, p.month, p.day);
    if (days > kMaxDays || days < -kMaxDays)
        return std::nullopt;
    return p;
}

QString TimeFmt::full(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    const Fields f{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    return datePart(f) + QLatin1Char(' ') + timePart(f, true);
}

// The date part itself rather than a ten-character cut, which would end in a blank for a
// year below 1000.
QString TimeFmt::date(const QDateTime& time)
{
    const QDate d = time.date();
    return datePart(Fields{d.year(), d.month(), d.day(), 0, 0, 0});
}

QString TimeFmt::today() { return date(Clock::now()); }

QString TimeFmt::display(const QString& text, bool withSeconds)
{
    if (text.isEmpty())
        return {};
    const auto f = readAsWritten(text);
    if (!f)
        return text;
    const QString time = timePart(*f, withSeconds);
    // A text without a hyphen shows only its time: "20240501T0830" gives "08:30".
    return text.contains(QLatin1Char('-')) ? datePart(*f) + QLatin1Char(' ') + time : time;
}

QString TimeFmt::displayUtc(const QString& text, bool withSeconds)
{
    if (text.isEmpty())
        return {};
    const auto us = readUtc(text);
    if (!us)
        return text;
    const Fields f = localFields(*us);
    return datePart(f) + QLatin1Char(' ') + timePart(f, withSeconds);
}

QString TimeFmt::displayUtcDate(const QString& text) { return displayUtc(text).left(10); }

QString TimeFmt::withoutYear(const QString& text)
{
    // "2024-05-01 08:30" becomes "05-01 08:30"; a text under ten characters is too short for a
    // full date and stays whole.
    return text.size() >= 10 ? text.mid(5) : text;
}

QString TimeFmt::dateOnly(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString t = text.trimmed();
    // Works on the characters without parsing, so a zone in the text never shifts the date.
    const qsizetype tee = t.indexOf(QLatin1Char('T'));
    if (tee >= 0)
        t[tee] = QLatin1Char(' ');
    return t.left(10);
}

QString TimeFmt::relative(const QString& text, bool isUtc)
{
    if (text.isEmpty())
        return {};
    const auto then = isUtc ? readUtc(text) : readBeijing(text);
    if (!then)
        return text;
    // A time still to come makes this negative, which falls under the first test below and reads
    // as just now.
    const qint64 elapsed = Clock::nowMs() * 1000 - *then;
    const qint64 minutes = elapsed / (60 * kMicrosPerSecond);
    const qint64 hours = elapsed / (3600 * kMicrosPerSecond);
    const qint64 days = elapsed / kMicrosPerDay;
    // The units are tried from small to large: 90 minutes fails the minute test and shows as 1
    // hour, since the divisions drop the rest.
    if (minutes < 1)
        return QStringLiteral("刚刚");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分钟前");
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("小时前");
    if (days < 7)
        return QString::number(days) + QStringLiteral("天前");
    // From seven full days on, the start of the text is shown as sent, with no zone conversion.
    return text.left(10);
}
