/*
 * Checks how loosely typed vehicle JSON becomes a VehicleArchive and which maintenance mode, alert
 * and status follow from it. The JSON passes through jr::parse and fromJson, where ids and
 * maintenance dates are strict and throw FormatError, while the other odd values tried here fall
 * back to a default or a text form. The date rules depend on the current time, so tests that use
 * them set Clock first, and cleanup() restores it after each row. Expected results stand in _data
 * tables, whose columns the matching slot fetches by name.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "models/vehicle_archive.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Lets a FormatError through; wronglyTypedKeysFailTheRecord relies on catching it from here.
VehicleArchive archiveOf(const QByteArray& json)
{
    return VehicleArchive::fromJson(jr::parse(json));
}

// Local midnight, so that a due date N days on is exactly N whole days away.
const QDateTime kArchiveMidnight(QDate(2025, 3, 10), QTime(0, 0));

} // namespace

class VehicleArchiveRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this after each test function and each data row, also after a failed one. A
    // reset at the end of a test body would be skipped, because a failed QCOMPARE returns early,
    // and the fixed time would leak into the next test.
    void cleanup() { Clock::reset(); }
    void wholeAndRealNumbersReadThroughTheirTextForm_data();
    void wholeAndRealNumbersReadThroughTheirTextForm();
    void flagsAreTrueOnlyForOneOrTrue_data();
    void flagsAreTrueOnlyForOneOrTrue();
    void photoList_data();
    void photoList();
    void wronglyTypedKeysFailTheRecord_data();
    void wronglyTypedKeysFailTheRecord();
    void textsKeepNoneApartFromTheirTextForm();
    void dateMaintenanceTypes_data();
    void dateMaintenanceTypes();
    void daysUntilDateMaintenanceCountsWholeDaysTowardZero_data();
    void daysUntilDateMaintenanceCountsWholeDaysTowardZero();
    void maintenanceRules_data();
    void maintenanceRules();
};

// Whole-number fields accept a value only if its text form is a whole number; otherwise the
// default applies, 500 for maintenance_interval and 0 for the others listed here.
void VehicleArchiveRecordsTest::wholeAndRealNumbersReadThroughTheirTextForm_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");
    QTest::newRow("interval absent") << QByteArray("{}") << "maintenance_interval" << 500.0;
    QTest::newRow("interval 500.5") << QByteArray(R"({"maintenance_interval":500.5})") << "maintenance_interval" << 500.0;
    // Gives 500 whether the value is read or replaced by the default; the 1000.0 row below shows
    // that it is the default.
    QTest::newRow("interval 500.0") << QByteArray(R"({"maintenance_interval":500.0})") << "maintenance_interval" << 500.0;
    // Zero is a readable value and is kept, so code using the interval must cope with 0;
    // maintenanceRules_data shows how.
    QTest::newRow("interval 0 kept") << QByteArray(R"({"maintenance_interval":0})") << "maintenance_interval" << 0.0;
    QTest::newRow("interval as text") << QByteArray(R"({"maintenance_interval":"250"})") << "maintenance_interval" << 250.0;
    QTest::newRow("interval word") << QByteArray(R"({"maintenance_interval":"abc"})") << "maintenance_interval" << 500.0;
    QTest::newRow("interval flag") << QByteArray(R"({"maintenance_interval":true})") << "maintenance_interval" << 500.0;
    // 1000.0 keeps its decimal part in text form, so it isn't a whole number and falls to 0,
    // although the text "1200" is accepted.
    QTest::newRow("next hours real") << QByteArray(R"({"next_maintenance_hours":1000.0})") << "next_maintenance_hours" << 0.0;
    QTest::newRow("next hours text") << QByteArray(R"({"next_maintenance_hours":"1200"})") << "next_maintenance_hours" << 1200.0;
    QTest::newRow("months text") << QByteArray(R"({"maintenance_interval_months":"3"})") << "maintenance_interval_months" << 3.0;
    // Falls back to 0 instead of being truncated to 1.
    QTest::newRow("months real") << QByteArray(R"({"maintenance_interval_months":1.5})") << "maintenance_interval_months" << 0.0;
    QTest::newRow("km negative") << QByteArray(R"({"next_maintenance_km":-40})") << "next_maintenance_km" << -40.0;
    QTest::newRow("hours numeric text") << QByteArray(R"({"current_hours":"949.9"})") << "current_hours" << 949.9;
    QTest::newRow("hours integer") << QByteArray(R"({"current_hours":7})") << "current_hours" << 7.0;
    QTest::newRow("hours word") << QByteArray(R"({"current_hours":"x"})") << "current_hours" << 0.0;
    // Text can parse as a NaN, and a NaN makes every less-than or greater-than comparison false,
    // so it is replaced by 0.
    QTest::newRow("hours not finite") << QByteArray(R"({"current_hours":"nan"})") << "current_hours" << 0.0;
    QTest::newRow("rate object") << QByteArray(R"({"hourly_rate":{"a":1}})") << "hourly_rate" << 0.0;
    QTest::newRow("value text") << QByteArray(R"({"asset_value":"350000.5"})") << "asset_value" << 350000.5;
}

void VehicleArchiveRecordsTest::wholeAndRealNumbersReadThroughTheirTextForm()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(double, expected);
    const VehicleArchive a = archiveOf(json);
    // Whole fields are widened to double so that one "expected" column serves both kinds of field.
    const QHash<QString, double> fields{
        {"maintenance_interval", double(a.maintenanceInterval)},
        {"next_maintenance_hours", double(a.nextMaintenanceHours)},
        {"maintenance_interval_months", double(a.maintenanceIntervalMonths)},
        {"next_maintenance_km", double(a.nextMaintenanceKm)},
        {"current_hours", a.currentHours},
        {"hourly_rate", a.hourlyRate},
        {"asset_value", a.assetValue},
    };
    // Guards against a misspelt name in the table: value() would return 0.0 for it, and rows that
    // expect 0 would pass without testing anything.
    QVERIFY(fields.contains(field));
    QCOMPARE(fields.value(field), expected);
}

void VehicleArchiveRecordsTest::flagsAreTrueOnlyForOneOrTrue_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("true") << QByteArray("true") << true;
    // Flags don't go through a text form: the number 1 is true, the text "1" is not.
    QTest::newRow("text 1") << QByteArray(R"("1")") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    // A null byte array means that the key is left out, unlike the row above, which sends a JSON
    // null.
    QTest::newRow("absent") << QByteArray() << false;
}

void VehicleArchiveRecordsTest::flagsAreTrueOnlyForOneOrTrue()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    for (const char* key : {"has_360_camera", "has_behavior_monitor"}) {
        // The value is pasted in unquoted, so a row that wants a JSON string brings its own
        // quotes. With a null value the object stays empty.
        const QByteArray json = value.isNull() ? QByteArray("{}") : "{\"" + QByteArray(key) + "\":" + value + "}";
        const VehicleArchive a = archiveOf(json);
        QCOMPARE(QByteArray(key) == "has_360_camera" ? a.has360Camera : a.hasBehaviorMonitor, expected);
    }
}

void VehicleArchiveRecordsTest::photoList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("array") << QByteArray(R"({"photos":["/uploads/a.jpg","/uploads/b.jpg"]})")
                           << QStringList{"/uploads/a.jpg", "/uploads/b.jpg"};
    // Inside an array, elements that aren't text are taken in text form; a bare number in place of
    // the array gives no photos at all.
    QTest::newRow("array of numbers") << QByteArray(R"({"photos":[1,"x"]})") << QStringList{"1", "x"};
    QTest::newRow("one plain path") << QByteArray(R"({"photos":"/uploads/a.jpg"})") << QStringList{"/uploads/a.jpg"};
    // Must give no photos, not a list holding one empty path.
    QTest::newRow("empty text") << QByteArray(R"({"photos":""})") << QStringList();
    QTest::newRow("number") << QByteArray(R"({"photos":5})") << QStringList();
    QTest::newRow("object") << QByteArray(R"({"photos":{"a":"b"}})") << QStringList();
    QTest::newRow("absent") << QByteArray("{}") << QStringList();
    // Text enclosed in brackets loses its brackets and quotes and is split at the commas. Parts
    // aren't trimmed, so the blank after the comma stays at the front of the second path.
    QTest::newRow("bracketed, blank kept")
        << QByteArray(R"({"photos":"[\"/uploads/a.jpg\", \"/uploads/b.jpg\"]"})")
        << QStringList{"/uploads/a.jpg", " /uploads/b.jpg"};
    // Splitting gives "a", two parts made only of blanks, and "b"; the blank-only parts are
    // dropped.
    QTest::newRow("bracketed, blank parts dropped") << QByteArray(R"({"photos":"[a,  , ,b]"})") << QStringList{"a", "b"};
    QTest::newRow("bracketed empty") << QByteArray(R"({"photos":"[]"})") << QStringList();
    // Brackets count only when they enclose the whole text, so a file name that contains them
    // remains one path.
    QTest::newRow("brackets inside a plain path") << QByteArray(R"({"photos":"x[1].jpg"})") << QStringList{"x[1].jpg"};
}

void VehicleArchiveRecordsTest::photoList()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    QCOMPARE(archiveOf(json).photos, expected);
}

void VehicleArchiveRecordsTest::wronglyTypedKeysFailTheRecord_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::newRow("id real") << QByteArray(R"({"id":1.5})") << true;
    // Even a whole real fails: the id must be a JSON integer, so 1.0 is refused just like 1.5.
    QTest::newRow("id whole real") << QByteArray(R"({"id":1.0})") << true;
    QTest::newRow("id text") << QByteArray(R"({"id":"1"})") << true;
    QTest::newRow("vehicle_id text") << QByteArray(R"({"vehicle_id":"3"})") << true;
    QTest::newRow("next date number") << QByteArray(R"({"next_maintenance_date":20250101})") << true;
    QTest::newRow("last date flag") << QByteArray(R"({"last_maintenance_date":false})") << true;
    QTest::newRow("not an object") << QByteArray(R"([1])") << true;
    // Null is the one other value that the strict keys accept.
    QTest::newRow("nulls are absent")
        << QByteArray(R"({"id":null,"vehicle_id":null,"next_maintenance_date":null,"last_maintenance_date":null})")
        << false;
    // The contrast to the rows above: the same kinds of mismatch in these keys don't throw.
    QTest::newRow("other odd values fall back")
        << QByteArray(R"({"id":3,"plate_number":12,"model":false,"updated_at":[],"maintenance_interval":"x"})") << false;
}

void VehicleArchiveRecordsTest::wronglyTypedKeysFailTheRecord()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    // The table mixes failing and passing rows, so the outcome is recorded and compared
    // afterwards. Only FormatError is caught; any other exception still ends the test as
    // unexpected.
    bool failed = false;
    try {
        (void)archiveOf(json);
    } catch (const FormatError&) {
        failed = true;
    }
    QCOMPARE(failed, fails);
    if (fails) {
        // One such record fails the whole list that holds it.
        const QByteArray list = "[{\"id\":1,\"plate_number\":\"A1\"}," + json + "]";
        QVERIFY_THROWS_EXCEPTION(FormatError, VehicleArchive::listFromJson(jr::parse(list)));
    }
}

void VehicleArchiveRecordsTest::textsKeepNoneApartFromTheirTextForm()
{
    const VehicleArchive a = archiveOf(
        R"({"id":4,"vehicle_id":9,"plate_number":1024,"department":"运输队","model":null,"vehicle_status":"repairing","next_maintenance_date":"2025-04-01"})");
    QCOMPARE(a.id, 4);
    QCOMPARE(a.vehicleId, 9);
    QCOMPARE(a.plateNumber, QString("1024"));
    QCOMPARE(a.department, std::optional<QString>("运输队"));
    // A null model and the absent vehicle type checked next both become nullopt, not an empty
    // text.
    QCOMPARE(a.model, std::nullopt);
    QCOMPARE(a.vehicleType, std::nullopt);
    QCOMPARE(a.vehicleStatus, std::optional<QString>("repairing"));
    QCOMPARE(a.nextMaintenanceDate, std::optional<QString>("2025-04-01"));
    // The plate isn't optional: without the key it is simply empty.
    QCOMPARE(archiveOf("{}").plateNumber, QString());
}

void VehicleArchiveRecordsTest::dateMaintenanceTypes_data()
{
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<bool>("byDate");
    // A missing type is valid input and means no date-based maintenance.
    QTest::newRow("none") << std::optional<QString>() << false;
    QTest::newRow("empty") << std::optional<QString>(QString()) << false;
    // The type name is searched for the word, so text before and after it doesn't matter.
    QTest::newRow("crane among others") << std::optional<QString>("12吨随车吊(新)") << true;
    QTest::newRow("aerial") << std::optional<QString>("高空车") << true;
    QTest::newRow("tractor") << std::optional<QString>("重型牵引车A") << true;
    QTest::newRow("excavator") << std::optional<QString>("挖掘机") << false;
    // Part of the crane word isn't enough; the whole word must occur.
    QTest::newRow("half a word") << std::optional<QString>("随车") << false;
}

void VehicleArchiveRecordsTest::dateMaintenanceTypes()
{
    QFETCH(std::optional<QString>, type);
    QFETCH(bool, byDate);
    QCOMPARE(VehicleArchive::isDateMaintenanceType(type), byDate);
}

void VehicleArchiveRecordsTest::daysUntilDateMaintenanceCountsWholeDaysTowardZero_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<qint64>("days");
    // Now is 2025-03-10 10:00 local (UTC+8).
    QTest::newRow("due today, 10 h past midnight") << "2025-03-10" << qint64(0);
    QTest::newRow("14 h left") << "2025-03-11" << qint64(0);
    // 38 hours hold one whole day; the remaining 14 hours are cut off.
    QTest::newRow("38 h left") << "2025-03-12" << qint64(1);
    QTest::newRow("exactly 24 h") << "2025-03-11T10:00:00" << qint64(1);
    // 47:59:59 is still one day, so nothing is rounded up. The row also shows that a blank may
    // separate date and time.
    QTest::newRow("one second short of 48 h") << "2025-03-12 09:59:59" << qint64(1);
    // -34 hours is cut to -1; flooring would give -2.
    QTest::newRow("34 h overdue") << "2025-03-09" << qint64(-1);
    // 02:00 UTC is 10:00 at UTC+8, exactly 24 hours after now. The result depends on the test
    // running in that local zone.
    QTest::newRow("in UTC") << "2025-03-11T02:00:00Z" << qint64(1);
    QTest::newRow("with an offset") << "2025-03-11T10:00:00+08:00" << qint64(1);
    // Text that isn't a date gives 0, the same number as due today, so the day count alone can't
    // tell the two apart.
    QTest::newRow("unparsable") << "下周一" << qint64(0);
    // An impossible date isn't rolled over: taken as 2 March it would give -8.
    QTest::newRow("impossible day") << "2025-02-30" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

void VehicleArchiveRecordsTest::daysUntilDateMaintenanceCountsWholeDaysTowardZero()
{
    QFETCH(QString, due);
    QFETCH(qint64, days);
    // Ten in the morning, not midnight, so that date-only values leave part of a day over and the
    // cutting toward zero shows.
    Clock::setNow(QDateTime(QDate(2025, 3, 10), QTime(10, 0)));
    VehicleArchive a;
    // Sets the one field directly, which keeps JSON reading and the maintenance mode out of this
    // test.
    a.nextMaintenanceDate = due;
    QCOMPARE(a.daysUntilDateMaintenance(), days);
}

// The three expectations are independent: whether hours mode applies, whether an alert is due, and
// the date status. Rows without a usable date expect the "not set" status, even when the hours
// raise an alert.
void VehicleArchiveRecordsTest::maintenanceRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hoursMode");
    QTest::addColumn<bool>("alert");
    QTest::addColumn<QString>("status");
    // Hours mode.
    QTest::newRow("50 of 500 left") << QByteArray(R"({"next_maintenance_hours":1000,"current_hours":950})") << true
                                    << true << "未设置";
    // 1000 - 949.9 leaves 50.1, just over the limit of 50.
    QTest::newRow("50.1 of 500 left") << QByteArray(R"({"next_maintenance_hours":1000,"current_hours":949.9})")
                                      << true << false << "未设置";
    // -100 hours left is below the limit too, so overdue needs no rule of its own.
    QTest::newRow("overdue hours") << QByteArray(R"({"next_maintenance_hours":1000,"current_hours":1100})") << true
                                   << true << "未设置";
    // A next value of 0 means that nothing is scheduled; without this exception 99999 hours would
    // count as far overdue.
    QTest::newRow("no next hours") << QByteArray(R"({"next_maintenance_hours":0,"current_hours":99999})") << true
                                   << false << "未设置";
    // Interval 0 switches hours mode off, yet the hours alert still works, with 500 in place of
    // the interval: 40 left is within 50, while the 60 of the next row is not.
    QTest::newRow("interval 0 alerts on 500: 40 left")
        << QByteArray(R"({"maintenance_interval":0,"next_maintenance_hours":1000,"current_hours":960})") << false
        << true << "未设置";
    QTest::newRow("interval 0 alerts on 500: 60 left")
        << QByteArray(R"({"maintenance_interval":0,"next_maintenance_hours":1000,"current_hours":940})") << false
        << false << "未设置";
    // The limit follows the interval: a tenth of 200 is 20, and exactly 20 are left.
    QTest::newRow("interval 200: 20 left")
        << QByteArray(R"({"maintenance_interval":200,"next_maintenance_hours":1000,"current_hours":980})") << true
        << true << "未设置";
    // Date mode (now is 2025-03-10 00:00 local).
    QTest::newRow("1 month, 8 days") << QByteArray(R"({"maintenance_interval_months":1,"next_maintenance_date":"2025-03-18"})")
                                     << false << false << "正常";
    // A tenth of a 30-day month would be 3 days, but 7 days already alert and 8 do not, so short
    // intervals have a floor of 7.
    QTest::newRow("1 month, 7 days") << QByteArray(R"({"maintenance_interval_months":1,"next_maintenance_date":"2025-03-17"})")
                                     << false << true << "即将保养";
    // Above the floor the limit grows with the interval: 3 months of 30 days give 90, a tenth is
    // 9. For 4 months it is 12, which the next two rows test from both sides.
    QTest::newRow("3 months, 9 days") << QByteArray(R"({"maintenance_interval_months":3,"next_maintenance_date":"2025-03-19"})")
                                      << false << true << "即将保养";
    QTest::newRow("4 months, 12 days") << QByteArray(R"({"maintenance_interval_months":4,"next_maintenance_date":"2025-03-22"})")
                                       << false << true << "即将保养";
    QTest::newRow("4 months, 13 days") << QByteArray(R"({"maintenance_interval_months":4,"next_maintenance_date":"2025-03-23"})")
                                       << false << false << "正常";
    // 0 days left alerts but isn't expired yet; that needs a negative count, as in the next row
    // with -37.
    QTest::newRow("due today") << QByteArray(R"({"maintenance_interval_months":1,"next_maintenance_date":"2025-03-10"})")
                               << false << true << "即将保养";
    QTest::newRow("overdue date") << QByteArray(R"({"maintenance_interval_months":6,"next_maintenance_date":"2025-02-01"})")
                                  << false << true << "保养过期";
    // An empty date is treated like a missing one: no alert, although its day count would be 0.
    QTest::newRow("empty date") << QByteArray(R"({"maintenance_interval_months":1,"next_maintenance_date":""})")
                                << false << false << "未设置";
    QTest::newRow("no date") << QByteArray(R"({"maintenance_interval_months":1})") << false << false << "未设置";
    // This text isn't empty, so it counts as a date; it can't be parsed, so 0 days remain and it
    // reads as due today.
    QTest::newRow("unparsable date") << QByteArray(R"({"maintenance_interval_months":1,"next_maintenance_date":"待定"})")
                                     << false << true << "即将保养";
    // With 0 months the date is ignored although it is one day away, and hours mode applies. Next
    // hours of 0 then leave nothing to alert on.
    QTest::newRow("months 0 with a date")
        << QByteArray(R"({"maintenance_interval_months":0,"next_maintenance_date":"2025-03-11","next_maintenance_hours":0})")
        << true << false << "未设置";
}

void VehicleArchiveRecordsTest::maintenanceRules()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hoursMode);
    QFETCH(bool, alert);
    QFETCH(QString, status);
    // Must precede the calls below, since the alert and the status in date mode count days from
    // now.
    Clock::setNow(kArchiveMidnight);
    const VehicleArchive a = archiveOf(json);
    QCOMPARE(a.useHoursMaintenance(), hoursMode);
    QCOMPARE(a.needsMaintenanceAlert(), alert);
    QCOMPARE(a.dateStatus(), status);
}

VARDELO_TEST_MAIN(VehicleArchiveRecordsTest)
#include "vehicle_archive_records_test.moc"
