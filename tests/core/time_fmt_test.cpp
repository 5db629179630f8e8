/*
 * Checks how time texts are turned into display texts, relative ages and parsed fields. The tables
 * pair an input with the exact text expected, and the tests that depend on the current time first
 * pin Clock to a known instant, which cleanup() releases again. Three readings of a text without a
 * zone are kept apart: plain display shows its fields as written, relative() takes them as Beijing
 * time unless told they are UTC, and displayUtc() takes them as UTC and shows device time. Text
 * that cannot be read as a time mostly comes back as it was.
 */
#include "support/test_main.h"

#include "core/clock.h"
#include "support/time_zone.h"
#include "utils/time_fmt.h"

namespace {

// 2024-05-10 12:00:00 Beijing time.
QDateTime fixedNow()
{
    // Given in UTC, so 04:00 plus eight hours is Beijing noon whatever zone the device is in.
    return QDateTime(QDate(2024, 5, 10), QTime(4, 0), Qt::UTC);
}

} // namespace

class TimeFmtTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, so a pinned time cannot leak
    // into the next one.
    void cleanup() { Clock::reset(); }
    void formats_data();
    void formats();
    void relative_data();
    void relative();
    void relativeReadsBeijingTimeInAnyZone_data();
    void relativeReadsBeijingTimeInAnyZone();
    void todayAndFullUseTheClockAndOwnFields();
    void parseKeepsFieldsAsWritten();
};

void TimeFmtTest::formats_data()
{
    // Names the TimeFmt call to make; formats() maps it to a function, with the "Sec" forms
    // passing true for seconds.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("display blank form") << "display" << "2024-05-01 08:30:15" << "2024-05-01 08:30";
    QTest::newRow("display T form") << "display" << "2024-05-01T08:30:15" << "2024-05-01 08:30";
    QTest::newRow("display seconds") << "displaySec" << "2024-05-01 08:30:15" << "2024-05-01 08:30:15";
    QTest::newRow("display seconds T") << "displaySec" << "2024-05-01T08:30:15" << "2024-05-01 08:30:15";
    QTest::newRow("display date alone") << "display" << "2024-05-01" << "2024-05-01 00:00";
    // Without dashes in the date, the expected text is the time alone, unlike the dashed forms
    // above.
    QTest::newRow("display compact shows time alone") << "display" << "20240501 0830" << "08:30";
    QTest::newRow("display compact with seconds") << "displaySec" << "20240501T083015" << "08:30:15";
    QTest::newRow("display Z shows UTC fields") << "display" << "2024-05-01T00:30:00Z" << "2024-05-01 00:30";
    // An offset is taken off before display: 08:30 at +08:00 is 00:30 UTC. In the next row 20:00
    // at -05:00 becomes 01:00 of the following day.
    QTest::newRow("display offset shows UTC fields") << "display" << "2024-05-01T08:30:00+08:00" << "2024-05-01 00:30";
    QTest::newRow("display offset crosses day") << "display" << "2024-05-01T20:00:00-05:00" << "2024-05-02 01:00";
    QTest::newRow("display lower z, blank before") << "display" << "2024-05-01 00:30:00 z" << "2024-05-01 00:30";
    QTest::newRow("display trims") << "display" << "  2024-05-01 08:30  " << "2024-05-01 08:30";
    QTest::newRow("display hour only") << "display" << "2024-05-01T08" << "2024-05-01 08:00";
    // Nine fraction digits after a comma are accepted and then left out of the display, which
    // stops at seconds.
    QTest::newRow("display long fraction") << "displaySec" << "2024-05-01 08:30:15,123456789" << "2024-05-01 08:30:15";
    QTest::newRow("display word") << "display" << "昨天" << "昨天";
    QTest::newRow("display null") << "display" << QString() << "";
    QTest::newRow("display empty") << "display" << "" << "";
    // Fields out of range are not rolled over into the next month or day; the whole text is
    // returned as it came.
    QTest::newRow("display month 13 unchanged") << "display" << "2024-13-01 08:00" << "2024-13-01 08:00";
    // 2023 is not a leap year, so 29 February does not exist and the text is no date.
    QTest::newRow("display Feb 30 unchanged") << "display" << "2023-02-29" << "2023-02-29";
    QTest::newRow("display hour 24 unchanged") << "display" << "2024-05-01 24:00" << "2024-05-01 24:00";
    QTest::newRow("display two blanks") << "display" << "2024-05-01  08:30" << "2024-05-01  08:30";
    // The year is in full-width digits, which Unicode also classes as digits; they must not be
    // read as a date.
    QTest::newRow("display wide digits unchanged") << "display" << "２０２４-05-01" << "２０２４-05-01";

    // The displayUtc rows expect a device zone eight hours ahead of UTC: 00:30 becomes 08:30, and
    // 20:30:05 becomes 04:30:05 of the next day.
    QTest::newRow("utc of Z") << "displayUtc" << "2024-05-01T00:30:00Z" << "2024-05-01 08:30";
    QTest::newRow("utc of zone-less") << "displayUtc" << "2024-05-01 00:30:00" << "2024-05-01 08:30";
    QTest::newRow("utc of zone-less, seconds") << "displayUtcSec" << "2024-04-30 20:30:05" << "2024-05-01 04:30:05";
    QTest::newRow("utc date") << "displayUtcDate" << "2024-05-01 00:30:00" << "2024-05-01";
    QTest::newRow("utc date crosses day") << "displayUtcDate" << "2024-04-30T17:00:00" << "2024-05-01";
    // A text with its own offset is not converted by displayUtc(), nor is a date alone, which has
    // no time to shift.
    QTest::newRow("utc of offset unchanged") << "displayUtc" << "2024-05-01T08:30:00+08:00" << "2024-05-01T08:30:00+08:00";
    QTest::newRow("utc of date alone unchanged") << "displayUtc" << "2024-05-01" << "2024-05-01";
    QTest::newRow("utc word") << "displayUtc" << "unknown" << "unknown";
    QTest::newRow("utc null") << "displayUtc" << QString() << "";
    QTest::newRow("utc empty") << "displayUtc" << "" << "";
    // Unreadable text is still cut to the ten characters a date takes, so "not a time at all"
    // gives "not a time".
    QTest::newRow("utc date of word is cut") << "displayUtcDate" << "not a time at all" << "not a time";
    QTest::newRow("utc date null") << "displayUtcDate" << QString() << "";

    QTest::newRow("dateOnly T") << "dateOnly" << "2024-05-01T08:30:00" << "2024-05-01";
    QTest::newRow("dateOnly short, trimmed") << "dateOnly" << " 2024-5-1 " << "2024-5-1";
    QTest::newRow("dateOnly null") << "dateOnly" << QString() << "";

    QTest::newRow("relative word") << "relative" << "未知" << "未知";
    QTest::newRow("relative null") << "relative" << QString() << "";
    QTest::newRow("relative empty") << "relative" << "" << "";
    QTest::newRow("relative date alone unchanged") << "relative" << "2024-05-01" << "2024-05-01";
}

void TimeFmtTest::formats()
{
    QFETCH(QString, op);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    Clock::setNow(fixedNow());
    QString got;
    // The last branch takes any other name as relative, so a new op needs its own branch before a
    // row uses it.
    if (op == "display")
        got = TimeFmt::display(input);
    else if (op == "displaySec")
        got = TimeFmt::display(input, true);
    else if (op == "displayUtc")
        got = TimeFmt::displayUtc(input);
    else if (op == "displayUtcSec")
        got = TimeFmt::displayUtc(input, true);
    else if (op == "displayUtcDate")
        got = TimeFmt::displayUtcDate(input);
    else if (op == "dateOnly")
        got = TimeFmt::dateOnly(input);
    else
        got = TimeFmt::relative(input);
    QCOMPARE(got, expected);
}

// The clock stands at 2024-05-10 12:00:00 Beijing time.
void TimeFmtTest::relative_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("isUtc");
    QTest::addColumn<QString>("expected");

    QTest::newRow("30 s ago") << "2024-05-10 11:59:30" << false << "刚刚";
    // This is 59.999999 s ago. Dropping the microseconds would make it a full minute and give
    // 1分钟前.
    QTest::newRow("just under 1 min") << "2024-05-10T11:59:00.000001" << false << "刚刚";
    QTest::newRow("1 min") << "2024-05-10 11:59:00" << false << "1分钟前";
    QTest::newRow("59 min") << "2024-05-10 11:01:00" << false << "59分钟前";
    QTest::newRow("60 min") << "2024-05-10 11:00:00" << false << "1小时前";
    // Units are rounded down: 23 h 59 min is still 23 hours, and 6 days 23:59:59 below is still 6
    // days.
    QTest::newRow("23 h 59 min") << "2024-05-09 12:01:00" << false << "23小时前";
    QTest::newRow("24 h") << "2024-05-09 12:00:00" << false << "1天前";
    QTest::newRow("exactly 6 days") << "2024-05-04 12:00:00" << false << "6天前";
    QTest::newRow("just under 7 days") << "2024-05-03 12:00:01" << false << "6天前";
    QTest::newRow("7 days gives date") << "2024-05-03 12:00:00" << false << "2024-05-03";
    // The leading blank does not stop the reading, but the date is the first ten characters of the
    // untrimmed text, so the blank takes one place and the last digit is lost.
    QTest::newRow("7 days, untrimmed input cut") << " 2024-05-03 12:00:00" << false << " 2024-05-0";
    QTest::newRow("1 h ahead") << "2024-05-10 13:00:00" << false << "刚刚";
    QTest::newRow("Z is UTC") << "2024-05-10T03:30:00Z" << false << "30分钟前";
    // 12:00 at +0900 is 03:00 UTC, one hour before the clock's 04:00 UTC.
    QTest::newRow("offset kept") << "2024-05-10T12:00:00+0900" << false << "1小时前";
    QTest::newRow("offset with colon kept") << "2024-05-10 00:00:00-04:00" << false << "刚刚";
    QTest::newRow("isUtc zone-less is UTC") << "2024-05-10 03:30:00" << true << "30分钟前";
    QTest::newRow("isUtc with Z") << "2024-05-10T02:00:00Z" << true << "2小时前";
    // With isUtc set, an explicit offset other than Z makes relative() hand the text back whole.
    QTest::newRow("isUtc with offset unchanged") << "2024-05-10T11:00:00+08:00" << true
                                                 << "2024-05-10T11:00:00+08:00";
}

void TimeFmtTest::relative()
{
    QFETCH(QString, input);
    QFETCH(bool, isUtc);
    QFETCH(QString, expected);
    Clock::setNow(fixedNow());
    QCOMPARE(TimeFmt::relative(input, isUtc), expected);
}

void TimeFmtTest::relativeReadsBeijingTimeInAnyZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("New York") << QByteArray("America/New_York");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu");
}

void TimeFmtTest::relativeReadsBeijingTimeInAnyZone()
{
    QFETCH(QByteArray, zone);
    // Lives until the row ends, so the checks below all run under this zone.
    testsupport::ZoneScope scope(zone);
    Clock::setNow(fixedNow());
    // Read as New York time, 11:01 would be 15:01 UTC, ahead of the clock's 04:00 UTC, and would
    // show 刚刚.
    QCOMPARE(TimeFmt::relative("2024-05-10 11:01:00"), QString("59分钟前"));
    QCOMPARE(TimeFmt::relative("2024-05-09 12:01:00"), QString("23小时前"));
    QCOMPARE(TimeFmt::relative("2024-05-04 12:00:00"), QString("6天前"));
    QCOMPARE(TimeFmt::relative("2024-05-10 11:59:30"), QString("刚刚"));
    QCOMPARE(TimeFmt::relative("2024-05-10 03:30:00", true), QString("30分钟前"));
    // As-written display ignores the zone; the UTC form follows the device.
    QCOMPARE(TimeFmt::display("2024-05-01 00:30:00"), QString("2024-05-01 00:30"));
    // From 00:30 UTC, New York in summer is four hours behind and lands on the day before;
    // Kathmandu is 5 h 45 min ahead, giving 06:15.
    const QString utc = TimeFmt::displayUtc("2024-05-01 00:30:00");
    if (zone == "America/New_York")
        QCOMPARE(utc, QString("2024-04-30 20:30"));
    else if (zone == "UTC")
        QCOMPARE(utc, QString("2024-05-01 00:30"));
    else
        QCOMPARE(utc, QString("2024-05-01 06:15"));
}

void TimeFmtTest::todayAndFullUseTheClockAndOwnFields()
{
    // 2024-05-09 23:30 in UTC is already the 10th in Beijing.
    Clock::setNow(QDateTime(QDate(2024, 5, 9), QTime(23, 30), Qt::UTC));
    QCOMPARE(TimeFmt::today(), QString("2024-05-10"));
    // The fields are shown as the QDateTime holds them, so 03:04:05 in UTC is not moved to Beijing
    // time. The year is not padded to four digits, while month and day are padded to two.
    const QDateTime t(QDate(987, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QCOMPARE(TimeFmt::full(t), QString("987-01-02 03:04:05"));
    QCOMPARE(TimeFmt::date(t), QString("987-01-02"));
}

void TimeFmtTest::parseKeepsFieldsAsWritten()
{
    // A signed six-digit year is accepted. The fraction .5 becomes 500000 microseconds, and -0130
    // becomes -(3600 + 1800) = -5400 seconds.
    const auto p = TimeFmt::parse("+012024-05-01T08:30:15.5-0130");
    QVERIFY(p.has_value());
    QCOMPARE(p->year, qint64(12024));
    QCOMPARE(p->microsecond, 500000);
    QCOMPARE(p->offsetSeconds, std::optional<int>(-5400));
    // Readings for model fields are not trimmed.
    QVERIFY(!TimeFmt::parse(" 2024-05-01").has_value());
    QVERIFY(TimeFmt::parse("2024-05-01 08:30").has_value());
    // A date alone takes no zone.
    QVERIFY(!TimeFmt::parse("2024-05-01Z").has_value());
}

VARDELO_TEST_MAIN(TimeFmtTest)
#include "time_fmt_test.moc"
