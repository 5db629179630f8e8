// The bulletin board's "履职" figures as plain data: where a week and a month begin in two time
// zones, how a hazard's time is read, who gets a row and what counts for whom, the order of
// the rows, and the hazards of one person's detail sheet.
#include "support/test_main.h"

#include "core/clock.h"
#include "support/time_zone.h"
#include "utils/json_read.h"
#include "pages/home/widgets/bulletin_board_duty.h"

#include <nlohmann/json.hpp>

namespace bulletinduty {

// Hazards as the server lists them, from a JSON array.
QList<Hazard> dutyHazards(const QByteArray& json)
{
    // Going through the model's own reader lets the tables leave fields out, as dutyHazard() does
    // with the location, and have them treated as in a real answer.
    return Hazard::listFromJson(jr::parse(json));
}

QList<PersonChoice> dutyUsers(const QByteArray& json)
{
    // Reading the list this way also puts the skipping of unusable entries and the cleaning of
    // names under test, as the last row of rows_data() needs.
    return PersonChoice::listFromJson(jr::parse(json));
}

// "id:name:reported/closed/rectify" per row, in order.
QStringList dutyText(const QList<DutyRow>& rows)
{
    // One short text per row makes the id, the name, the three counts and the order part of a
    // single comparison. "1:张三:2/1/0" is two reported, one of them closed, and none to rectify.
    QStringList out;
    for (const DutyRow& r : rows)
        out << QStringLiteral("%1:%2:%3/%4/%5").arg(r.id).arg(r.name).arg(r.reported).arg(r.closed).arg(r.rectify);
    return out;
}

// One hazard of the tables: reporter, responsible (0: none), status, created_at.
QByteArray dutyHazard(int reporter, const char* reporterName, int responsible, const char* status, const char* at)
{
    // The id is built from the two persons: reporter 1 with responsible 2 gives 102. Two hazards
    // of the same pair share it, which does no harm here, as the figures count both. The texts go
    // in unescaped, so they must hold no quotes or backslashes.
    QByteArray h = "{\"id\":" + QByteArray::number(reporter * 100 + responsible) + ",\"reporter_id\":"
                   + QByteArray::number(reporter) + ",\"status\":\"" + status + "\",\"created_at\":\"" + at + "\"";
    // A null name leaves the field out, which is how the tables ask for a reporter without a name.
    if (reporterName)
        h += QByteArray(",\"reporter_name\":\"") + reporterName + "\"";
    // The responsible person comes with an id but never a name, so a person known in this way
    // alone has to appear as "未知" when the person list does not help.
    if (responsible)
        h += ",\"responsible_id\":" + QByteArray::number(responsible);
    return h + "}";
}

// Three office persons and a driver. With no hazards the three are tied at zero and stand in the
// order 张三, 李四, 王五 or, by code unit, wherever their names put them; the driver has no row at all.
const QByteArray kOffice = R"([{"id":1,"name":"张三","role":"dispatcher"},{"id":2,"name":"李四","role":"safety_officer"},
                               {"id":3,"name":"王五","role":"leader"},{"id":9,"name":"赵师傅","role":"driver"}])";

} // namespace bulletinduty

using namespace bulletinduty;

class BulletinDutyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and every table row. The clock set by a test is shared by the whole
    // program, and without the reset it would leak into the next one.
    void cleanup() { Clock::reset(); }
    void rangeStart_data();
    void rangeStart();
    void hazardTime_data();
    void hazardTime();
    void rows_data();
    void rows();
    void personFilterKeepsOnlyTheChosenRow();
    void detailListsThePersonsOwnReportsNewestFirst();
};

void BulletinDutyTest::rangeStart_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("localNow"); // read in the zone
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("start"); // UTC; empty: none
    // Just the date and the time of these values count. The table is filled outside the tested
    // zone, so the moments they stand for here mean nothing.
    const QDateTime wednesday(QDate(2025, 3, 5), QTime(10, 0));
    const QDateTime mondayEarly(QDate(2025, 3, 3), QTime(0, 30));
    const QDateTime sunday(QDate(2025, 3, 9), QTime(23, 0));
    const QByteArray shanghai("Asia/Shanghai"), newYork("America/New_York");
    QTest::newRow("Shanghai Wednesday") << shanghai << wednesday << int(DutyRange::Week) << "2025-03-02T16:00:00Z";
    // Half past midnight on Monday in Shanghai is still 16:30 on Sunday in UTC. A start reckoned
    // from the UTC day would land a week too early.
    QTest::newRow("Shanghai Monday 00:30") << shanghai << mondayEarly << int(DutyRange::Week) << "2025-03-02T16:00:00Z";
    // Weeks begin on Monday, so Sunday the 9th still belongs to the week of the 3rd.
    QTest::newRow("Shanghai Sunday") << shanghai << sunday << int(DutyRange::Week) << "2025-03-02T16:00:00Z";
    // Midnight on 1 March in Shanghai is 16:00 UTC on 28 February.
    QTest::newRow("Shanghai month") << shanghai << wednesday << int(DutyRange::Month) << "2025-02-28T16:00:00Z";
    QTest::newRow("Shanghai all") << shanghai << wednesday << int(DutyRange::All) << "";
    QTest::newRow("New York Wednesday") << newYork << wednesday << int(DutyRange::Week) << "2025-03-03T05:00:00Z";
    QTest::newRow("New York Monday 00:30") << newYork << mondayEarly << int(DutyRange::Week) << "2025-03-03T05:00:00Z";
    // Summer time began that Sunday: the week still began at Monday's winter midnight.
    QTest::newRow("New York Sunday") << newYork << sunday << int(DutyRange::Week) << "2025-03-03T05:00:00Z";
    // On 1 March New York is five hours behind UTC, so its month begins at 05:00 UTC that day.
    QTest::newRow("New York month") << newYork << wednesday << int(DutyRange::Month) << "2025-03-01T05:00:00Z";
}

void BulletinDutyTest::rangeStart()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, localNow);
    QFETCH(int, range);
    QFETCH(QString, start);
    // The zone has to be set before the clock: a local date and time becomes a moment in whatever
    // zone holds when it is built. The scope lasts for the rest of the test, so rangeStart()
    // reckons in the same zone.
    testsupport::ZoneScope scope(zone);
    Clock::setNow(QDateTime(localNow.date(), localNow.time(), Qt::LocalTime));
    const std::optional<QDateTime> got = DutyStats::rangeStart(DutyRange(range));
    // Under "全部" there is no start, and the null string given for it compares equal to the table's
    // empty one.
    QCOMPARE(got ? got->toUTC().toString(Qt::ISODate) : QString(), start);
}

void BulletinDutyTest::hazardTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // empty: no time
    QTest::newRow("no zone is UTC") << "2025-03-03 00:00:00" << "2025-03-03T00:00:00Z";
    QTest::newRow("trimmed, T kept") << "  2025-03-03T08:15:30 " << "2025-03-03T08:15:30Z";
    QTest::newRow("Z kept") << "2025-03-03 08:15:30Z" << "2025-03-03T08:15:30Z";
    QTest::newRow("fraction") << "2025-03-03 08:15:30.250" << "2025-03-03T08:15:30.250Z";
    // A time with any offset written out, even a valid one, counts as unreadable; it is not
    // converted. Such a hazard then falls out of the week and the month.
    QTest::newRow("another offset") << "2025-03-03T08:15:30+08:00" << "";
    // A date without a time is not taken as midnight but refused.
    QTest::newRow("a date alone") << "2025-03-03" << "";
    QTest::newRow("a second blank") << "2025-03-03 08:15 late" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << "   " << "";
    QTest::newRow("no date") << "昨天" << "";
}

void BulletinDutyTest::hazardTime()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const std::optional<qint64> micros = DutyStats::utcMicros(text);
    // The result is in microseconds and is cut to milliseconds for printing, so a fraction of .250
    // survives. The empty ".000" is removed to let the table write whole seconds plainly.
    QCOMPARE(micros ? QDateTime::fromMSecsSinceEpoch(*micros / 1000, Qt::UTC).toString(Qt::ISODateWithMs).replace(
                          QStringLiteral(".000Z"), QStringLiteral("Z"))
                    : QString(),
             utc);
}

void BulletinDutyTest::rows_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("range");
    QTest::addColumn<QByteArray>("hazards");
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<QStringList>("rows");
    const QByteArray shanghai("Asia/Shanghai"), newYork("America/New_York");
    // The ranges are carried as int because the column has that type; rows() turns them back into
    // DutyRange.
    const int week = int(DutyRange::Week), month = int(DutyRange::Month), all = int(DutyRange::All);
    // Joins the hazards into one JSON array, the form in which the server's list is read.
    const auto list = [](std::initializer_list<QByteArray> items) {
        QByteArrayList parts(items);
        return "[" + parts.join(',') + "]";
    };
    // Now is Wednesday 5 March 2025, 10:00 local: the Shanghai week began at 16:00 UTC on 2 March,
    // the New York one at 05:00 UTC on 3 March.
    const QByteArray third = list({dutyHazard(1, "张三", 0, "reported", "2025-03-03 00:00:00")});
    QTest::newRow("3 March, Shanghai week") << shanghai << week << third << kOffice
                                            << QStringList{"1:张三:1/0/0", "2:李四:0/0/0", "3:王五:0/0/0"};
    // The same hazard, made at 00:00 UTC on 3 March, comes five hours before the New York week
    // begins, so everyone stays at zero.
    QTest::newRow("3 March, New York week") << newYork << week << third << kOffice
                                            << QStringList{"1:张三:0/0/0", "2:李四:0/0/0", "3:王五:0/0/0"};
    // One second apart on both sides of the Shanghai start: 15:59:59 belongs to the week before,
    // 16:00:00 to this one.
    const QByteArray edges = list({dutyHazard(1, "张三", 0, "reported", "2025-03-02 15:59:59"),
                                   dutyHazard(2, "李四", 0, "reported", "2025-03-02 16:00:00")});
    QTest::newRow("the start itself counts") << shanghai << week << edges << kOffice
                                             << QStringList{"2:李四:1/0/0", "1:张三:0/0/0", "3:王五:0/0/0"};
    const QByteArray february = list({dutyHazard(3, "王五", 0, "reported", "2025-02-27 09:00:00"),
                                      dutyHazard(3, "王五", 0, "reported", "2025-03-01 09:00:00")});
    // Both hazards are older than Monday. The month, beginning at 16:00 UTC on 28 February, takes
    // the one of 1 March, and "全部" takes both.
    QTest::newRow("before the month, week") << shanghai << week << february << kOffice
                                            << QStringList{"1:张三:0/0/0", "2:李四:0/0/0", "3:王五:0/0/0"};
    QTest::newRow("before the month, month") << shanghai << month << february << kOffice
                                             << QStringList{"3:王五:1/0/0", "1:张三:0/0/0", "2:李四:0/0/0"};
    QTest::newRow("before the month, all") << shanghai << all << february << kOffice
                                           << QStringList{"3:王五:2/0/0", "1:张三:0/0/0", "2:李四:0/0/0"};
    // An empty time and one with an offset, both unreadable by the rules of hazardTime_data(). A
    // hazard without a usable time cannot be placed in a period, so it counts under "全部" alone.
    const QByteArray unreadable = list({dutyHazard(2, "李四", 0, "reported", ""),
                                        dutyHazard(2, "李四", 0, "reported", "2025-03-04T10:00:00+08:00")});
    QTest::newRow("unreadable times, week") << shanghai << week << unreadable << kOffice
                                            << QStringList{"1:张三:0/0/0", "2:李四:0/0/0", "3:王五:0/0/0"};
    QTest::newRow("unreadable times, all") << shanghai << all << unreadable << kOffice
                                           << QStringList{"2:李四:2/0/0", "1:张三:0/0/0", "3:王五:0/0/0"};
    // A verified hazard counts as closed for its reporter, a completed one does not: 张三 has 2
    // reported and 1 closed. For the responsible person both count, which gives 李四 his 2.
    const QByteArray closing = list({dutyHazard(1, "张三", 2, "verified", "2025-03-04 01:00:00"),
                                     dutyHazard(1, "张三", 2, "completed", "2025-03-04 02:00:00"),
                                     dutyHazard(9, "赵师傅", 3, "verified", "2025-03-04 03:00:00"),
                                     dutyHazard(40, "外来人员", 9, "verified", "2025-03-04 04:00:00")});
    // A driver's or a stranger's report adds to nobody; the driver made responsible has no row.
    QTest::newRow("verified and completed") << shanghai << week << closing << kOffice
                                            << QStringList{"1:张三:2/1/0", "2:李四:0/0/2", "3:王五:0/0/1"};
    // A person list that yields no row is treated like an empty one, and the hazards name the
    // persons. Now the driver and the stranger get rows as well, and 2 and 3, known just as
    // responsible, are "未知".
    QTest::newRow("drivers only: the hazards' names")
        << shanghai << week << closing << QByteArray(R"([{"id":9,"name":"赵师傅","role":"driver"}])")
        << QStringList{"1:张三:2/1/0", "40:外来人员:1/1/0", "9:赵师傅:1/1/1", "2:未知:0/0/2", "3:未知:0/0/1"};
    QTest::newRow("no person list: the same")
        << shanghai << week << closing << QByteArray("[]")
        << QStringList{"1:张三:2/1/0", "40:外来人员:1/1/0", "9:赵师傅:1/1/1", "2:未知:0/0/2", "3:未知:0/0/1"};
    // With neither a list nor a name in the hazard, the reporter still keeps a row and the count,
    // under "未知".
    QTest::newRow("a reporter without a name") << shanghai << all << list({dutyHazard(5, nullptr, 0, "reported", "")})
                                               << QByteArray("[]") << QStringList{"5:未知:1/0/0"};
    // 张 (U+5F20) before 李 (U+674E), whatever pinyin says; a character beyond the basic plane
    // (a surrogate pair from U+D840) before "￥" (U+FFE5), though its code point is higher.
    QTest::newRow("ties by code unit")
        << shanghai << all << list({dutyHazard(4, "￥", 0, "reported", ""), dutyHazard(3, "𠀀", 0, "reported", ""),
                                    dutyHazard(2, "李四", 0, "reported", ""), dutyHazard(1, "张三", 0, "reported", "")})
        << QByteArray("[]") << QStringList{"1:张三:1/0/0", "2:李四:1/0/0", "3:𠀀:1/0/0", "4:￥:1/0/0"};
    // The input starts with 王五, so the result shows the sorting: two reports come before one, and
    // a person without reports comes last.
    QTest::newRow("most reported first")
        << shanghai << all
        << list({dutyHazard(3, "王五", 0, "reported", ""), dutyHazard(2, "李四", 0, "reported", ""),
                 dutyHazard(2, "李四", 0, "reported", "")})
        << kOffice << QStringList{"2:李四:2/0/0", "3:王五:1/0/0", "1:张三:0/0/0"};
    // Without a usable id a person is skipped; a fraction is dropped; a later entry replaces
    // an earlier one with its id; a blank name is "未命名".
    QTest::newRow("person list entries")
        << shanghai << all << list({dutyHazard(4, "赵六", 0, "reported", "")})
        << QByteArray(R"([{"name":"无编号","role":"leader"},{"id":"4","name":"文本编号"},{"id":4.9,"name":" 旧名 "},
                         {"id":7,"name":"  "},{"id":4,"name":" 赵六 ","role":null},{"id":8,"role":"ops"}])")
        << QStringList{"4:赵六:1/0/0", "7:未命名:0/0/0", "8:未命名:0/0/0"};
}

void BulletinDutyTest::rows()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, range);
    QFETCH(QByteArray, hazards);
    QFETCH(QByteArray, users);
    QFETCH(QStringList, rows);
    // Zone first and clock second, as in rangeStart(), so that 10:00 is meant in the tested zone.
    testsupport::ZoneScope scope(zone);
    Clock::setNow(QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::LocalTime));
    QCOMPARE(dutyText(DutyStats::rows(dutyHazards(hazards), dutyUsers(users), DutyRange(range))), rows);
}

void BulletinDutyTest::personFilterKeepsOnlyTheChosenRow()
{
    // Without hazards the person list alone gives the rows, all of them zeros.
    const QList<DutyRow> rows = DutyStats::rows({}, dutyUsers(kOffice), DutyRange::All);
    QCOMPARE(dutyText(DutyStats::filtered(rows, std::nullopt)), dutyText(rows));
    // The filter goes by id and leaves the figures of the row as they were.
    QCOMPARE(dutyText(DutyStats::filtered(rows, 2)), QStringList{"2:李四:0/0/0"});
    QVERIFY(DutyStats::filtered(rows, 9).isEmpty()); // a driver has no row
}

void BulletinDutyTest::detailListsThePersonsOwnReportsNewestFirst()
{
    // No zone is set, and none is needed: wherever the test runs, the hazards of 4 March lie
    // within the week and the one of 20 February outside it.
    Clock::setNow(QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::LocalTime));
    // 2 reported 1, 2, 4 and 5 but is merely responsible for 3, which must not show up. 4 is older
    // than the week, and 5 has no time.
    const QByteArray json = R"([
        {"id":1,"reporter_id":2,"status":"verified","created_at":"2025-03-04 09:00:00","location":"油库"},
        {"id":2,"reporter_id":2,"status":"reported","created_at":"2025-03-04T10:00:00","location":"破碎站"},
        {"id":3,"reporter_id":1,"responsible_id":2,"status":"reported","created_at":"2025-03-04 11:00:00"},
        {"id":4,"reporter_id":2,"status":"completed","created_at":"2025-02-20 08:00:00","location":"加油站"},
        {"id":5,"reporter_id":2,"status":"reported","created_at":"","location":""}])";
    const QList<Hazard> hazards = dutyHazards(json);
    const auto ids = [](const QList<Hazard>& list) {
        QList<qint64> out;
        for (const Hazard& h : list)
            out << h.id;
        return out;
    };
    // Compared as text ("2025-03-04T10…" is newer than "2025-03-04 09…"); only what the person
    // reported, in the period; an unreadable time only under "全部", last.
    QCOMPARE(ids(DutyStats::reportedBy(hazards, 2, DutyRange::Week)), (QList<qint64>{2, 1}));
    // The empty time is the smallest text, so hazard 5 ends up last when the newest come first.
    QCOMPARE(ids(DutyStats::reportedBy(hazards, 2, DutyRange::All)), (QList<qint64>{2, 1, 4, 5}));
    // The count in the heading is handed in by the caller, not worked out from any list.
    QCOMPARE(DutyStats::detailHeading(QStringLiteral("李四"), DutyRange::Week, 2), QStringLiteral("李四 · 本周发布 2 条"));
    QCOMPARE(DutyStats::detailLine(hazards[0]), QStringLiteral("油库 · 2025-03-04 · 已闭环"));
    // The fourth hazard is completed, yet reads "处理中": on the sheet, as in the figures, a hazard
    // is closed once it is verified.
    QCOMPARE(DutyStats::detailLine(hazards[3]), QStringLiteral("加油站 · 2025-02-20 · 处理中"));
}

// As in the board's test, the moc code for the class above is included last because the class is
// defined in this source file.
VARDELO_TEST_MAIN(BulletinDutyTest)
#include "bulletin_duty_test.moc"
