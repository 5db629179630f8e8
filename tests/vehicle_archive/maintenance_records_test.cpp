/*
 * Turns JSON text into maintenance models and checks the fields, the display texts and the
 * failures that result. The text goes through jr::parse and then a static fromJson; good input is
 * compared field by field, and a key holding the wrong JSON type must end in FormatError. The
 * table-driven slots get their rows from the function of the same name with _data added, which
 * QtTest calls first, so column names and types must agree in both. No state is shared between
 * slots, so they pass in any order.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/maintenance.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Catches nothing, so a failure in the parse or in fromJson surfaces in the calling test.
MaintenanceStatus statusFrom(const QByteArray& json)
{
    return MaintenanceStatus::fromJson(jr::parse(json));
}

} // namespace

class MaintenanceRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusDefaults();
    void statusReadsEveryField();
    void remainingDisplay_data();
    void remainingDisplay();
    void onlyExactDateIsDateMode_data();
    void onlyExactDateIsDateMode();
    void wrongTypesFailTheRecord_data();
    void wrongTypesFailTheRecord();
    void recordFieldsAndTypeLabels();
};

void MaintenanceRecordsTest::statusDefaults()
{
    // Absent and null alike take the defaults.
    for (const QByteArray json : {QByteArray("{}"), QByteArray(R"({"vehicle_id":null,"plate_number":null,"model":null,
            "maintenance_mode":null,"current_km":null,"remaining_days":null,"status":null})")}) {
        const MaintenanceStatus s = statusFrom(json);
        QCOMPARE(s.vehicleId, 0);
        // QString treats null and empty as equal, so either one passes here.
        QCOMPARE(s.plateNumber, QString(""));
        QCOMPARE(s.vehicleType, QString(""));
        // The model is optional, so a missing one stays distinct from an empty text; plateNumber
        // above can't show that difference.
        QVERIFY(!s.model);
        QCOMPARE(s.maintenanceMode, QString("hours"));
        QVERIFY(!s.isDateMode());
        QCOMPARE(s.status, QString("normal"));
        QVERIFY(!s.isAlert());
        QCOMPARE(s.currentKm, 0.0);
        QCOMPARE(s.remainingDays, 0);
        QVERIFY(!s.nextMaintenanceDate);
        QVERIFY(!s.lastMaintenanceDate);
        // Follows from the defaults above: hours mode, a status other than overdue and 0 hours
        // remaining.
        QCOMPARE(s.remainingDisplay(), QString("剩余 0h"));
    }
}

void MaintenanceRecordsTest::statusReadsEveryField()
{
    // Fractions are given for the whole-number fields and integers for some real ones, to show
    // that either kind of number is accepted. The unknown key "extra" must be ignored, not
    // rejected.
    const MaintenanceStatus s = statusFrom(R"({"vehicle_id":17.9,"plate_number":"蒙A·017","vehicle_type":"挖掘机",
        "model":"PC200","maintenance_mode":"date","next_maintenance_hours":1500,"maintenance_interval_hours":500.5,
        "current_hours":1300.25,"current_km":8000,"remaining_hours":-12.4,"maintenance_interval_months":6.9,
        "next_maintenance_date":"2026-07-01T00:00:00","remaining_days":-3.8,"last_maintenance_date":"2026-01-01",
        "last_maintenance_hours":900,"status":"soon","extra":[1]})");
    QCOMPARE(s.vehicleId, 17); // toward zero
    QCOMPARE(s.plateNumber, QString("蒙A·017"));
    QCOMPARE(s.vehicleType, QString("挖掘机"));
    // value_or turns a missing model into a failed comparison with "-" instead of dereferencing an
    // empty optional.
    QCOMPARE(s.model.value_or("-"), QString("PC200"));
    QVERIFY(s.isDateMode());
    QCOMPARE(s.nextMaintenanceHours, 1500.0);
    QCOMPARE(s.maintenanceIntervalHours, 500.5);
    QCOMPARE(s.currentHours, 1300.25);
    QCOMPARE(s.currentKm, 8000.0);
    QCOMPARE(s.remainingHours, -12.4);
    QCOMPARE(s.maintenanceIntervalMonths, 6);
    // Dates stay the text that was sent: this one keeps its time part, while the last date has
    // none.
    QCOMPARE(s.nextMaintenanceDate.value_or("-"), QString("2026-07-01T00:00:00"));
    // A negative fraction tells truncation from flooring: -3.8 becomes -3, where flooring would
    // give -4.
    QCOMPARE(s.remainingDays, -3);
    QCOMPARE(s.lastMaintenanceDate.value_or("-"), QString("2026-01-01"));
    // "soon" already counts as an alert, before anything is overdue.
    QVERIFY(s.isAlert());
}

void MaintenanceRecordsTest::remainingDisplay_data()
{
    // QtTest stores a string literal streamed into a row as a QString, so "text" must be a QString
    // column, while the JSON has to be wrapped in QByteArray explicitly.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    // Status "none" wins over the figures: 50 hours past due still reads as not set up, and so
    // does the date-mode row below.
    QTest::newRow("none, hours") << QByteArray(R"({"status":"none","remaining_hours":-50})") << "未设置保养";
    QTest::newRow("none, date") << QByteArray(R"({"status":"none","maintenance_mode":"date","remaining_days":-5})")
                                << "未设置保养";
    // The overdue wording already says "past", so the minus is dropped: -12.4 rounds to -12 and
    // shows as 12.
    QTest::newRow("hours overdue -12.4") << QByteArray(R"({"status":"overdue","remaining_hours":-12.4})") << "已超 12h";
    QTest::newRow("hours soon 35.6") << QByteArray(R"({"status":"soon","remaining_hours":35.6})") << "剩余 36h";
    // 2.5 tells the rounding rule apart: half away from zero gives 3, half to even would give 2.
    QTest::newRow("hours half rounds away from zero")
        << QByteArray(R"({"status":"normal","remaining_hours":2.5})") << "剩余 3h";
    // The status picks the wording, not the sign of the figure: a positive 7.2 still reads as
    // exceeded by 7h.
    QTest::newRow("hours overdue with a positive figure")
        << QByteArray(R"({"status":"overdue","remaining_hours":7.2})") << "已超 7h";
    QTest::newRow("hours soon keeps its minus") << QByteArray(R"({"status":"soon","remaining_hours":-5.2})")
                                                << "剩余 -5h";
    // -0.3 rounds to negative zero, which plain number formatting could print as "-0".
    QTest::newRow("hours near zero shows no minus") << QByteArray(R"({"status":"soon","remaining_hours":-0.3})")
                                                    << "剩余 0h";
    // Date mode takes remaining_days and the day unit, with the same handling of the sign as in
    // hours mode.
    QTest::newRow("date overdue -3") << QByteArray(R"({"status":"overdue","maintenance_mode":"date","remaining_days":-3})")
                                     << "已超 3天";
    QTest::newRow("date normal 40") << QByteArray(R"({"status":"normal","maintenance_mode":"date","remaining_days":40})")
                                    << "剩余 40天";
    QTest::newRow("date normal keeps its minus")
        << QByteArray(R"({"status":"normal","maintenance_mode":"date","remaining_days":-2})") << "剩余 -2天";
    QTest::newRow("unknown status reads as not overdue")
        << QByteArray(R"({"status":"paused","remaining_hours":-8})") << "剩余 -8h";
}

void MaintenanceRecordsTest::remainingDisplay()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QCOMPARE(statusFrom(json).remainingDisplay(), text);
}

void MaintenanceRecordsTest::onlyExactDateIsDateMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("dateMode");
    QTest::newRow("date") << "date" << true;
    QTest::newRow("hours") << "hours" << false;
    // The match is exact: neither case folding nor trimming is applied, as the row with a trailing
    // blank shows.
    QTest::newRow("Date") << "Date" << false;
    QTest::newRow("DATE") << "DATE" << false;
    QTest::newRow("date with a blank") << "date " << false;
    QTest::newRow("km") << "km" << false;
    QTest::newRow("empty") << "" << false;
}

void MaintenanceRecordsTest::onlyExactDateIsDateMode()
{
    QFETCH(QString, mode);
    QFETCH(bool, dateMode);
    // Both figures are set and differ, so the display text reveals which one was used: 9 days in
    // date mode, 4 hours otherwise.
    Json json = Json::object();
    json["maintenance_mode"] = jr::utf8(mode);
    json["status"] = "overdue";
    json["remaining_hours"] = -4.0;
    json["remaining_days"] = -9;
    const MaintenanceStatus s = MaintenanceStatus::fromJson(json);
    QCOMPARE(s.isDateMode(), dateMode);
    QCOMPARE(s.remainingDisplay(), dateMode ? QString("已超 9天") : QString("已超 4h"));
}

void MaintenanceRecordsTest::wrongTypesFailTheRecord_data()
{
    // Selects which model's fromJson gets the JSON in wrongTypesFailTheRecord.
    QTest::addColumn<bool>("isStatus");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("id as text") << true << QByteArray(R"({"vehicle_id":"17"})");
    QTest::newRow("hours as text") << true << QByteArray(R"({"current_hours":"1200"})");
    // A flag isn't read as the number 1.
    QTest::newRow("days as flag") << true << QByteArray(R"({"remaining_days":true})");
    QTest::newRow("plate as number") << true << QByteArray(R"({"plate_number":1234})");
    QTest::newRow("status as list") << true << QByteArray(R"({"status":["overdue"]})");
    QTest::newRow("model as number") << true << QByteArray(R"({"model":5})");
    QTest::newRow("date as number") << true << QByteArray(R"({"next_maintenance_date":20260101})");
    // Valid JSON, but the top level must be an object.
    QTest::newRow("status element not an object") << true << QByteArray(R"([1])");
    QTest::newRow("record id as text") << false << QByteArray(R"({"id":"9"})");
    QTest::newRow("record cost as text") << false << QByteArray(R"({"cost":"12.5"})");
    QTest::newRow("record operator as number") << false << QByteArray(R"({"operator_name":7})");
    QTest::newRow("record not an object") << false << QByteArray(R"("x")");
}

void MaintenanceRecordsTest::wrongTypesFailTheRecord()
{
    QFETCH(bool, isStatus);
    QFETCH(QByteArray, json);
    // Parsed outside the exception check, so only a FormatError thrown by fromJson can satisfy it.
    const Json value = jr::parse(json);
    if (isStatus)
        QVERIFY_THROWS_EXCEPTION(FormatError, MaintenanceStatus::fromJson(value));
    else
        QVERIFY_THROWS_EXCEPTION(FormatError, MaintenanceRecord::fromJson(value));
}

void MaintenanceRecordsTest::recordFieldsAndTypeLabels()
{
    const MaintenanceRecord defaults = MaintenanceRecord::fromJson(jr::parse(R"({"maintenance_type":null})"));
    // Equality with a default-constructed record covers the compared fields at once, but doesn't
    // say what the defaults are; the next line pins the one that matters for the null key.
    QVERIFY(defaults == MaintenanceRecord{});
    QCOMPARE(defaults.maintenanceType, QString("regular"));

    // parts_info and remark are sent without being compared below; their presence must not fail
    // the record.
    const MaintenanceRecord r = MaintenanceRecord::fromJson(jr::parse(R"({"id":9.6,"vehicle_id":3,
        "maintenance_date":"2026-03-01T08:00:00","current_hours":1200,"current_km":356.5,"maintenance_type":"repair",
        "description":"更换机油","cost":80,"parts_info":[{"name":"滤芯"}],"operator_name":"李四",
        "created_at":"2026-03-01 09:00:00","remark":"x"})"));
    // Truncated like the status ids: 9.6 becomes 9, where rounding would give 10.
    QCOMPARE(r.id, 9);
    QCOMPARE(r.maintenanceDate, QString("2026-03-01T08:00:00"));
    QCOMPARE(r.currentHours, 1200.0);
    QCOMPARE(r.currentKm, 356.5);
    QCOMPARE(r.description, QString("更换机油"));
    QCOMPARE(r.cost, 80.0);
    QCOMPARE(r.operatorName, QString("李四"));
    QCOMPARE(r.createdAt, QString("2026-03-01 09:00:00"));

    QCOMPARE(MaintenanceRecord::typeLabel("regular"), QString("常规保养"));
    QCOMPARE(MaintenanceRecord::typeLabel("repair"), QString("维修"));
    // An unknown type is returned unchanged instead of getting a general label, and the match is
    // case sensitive.
    QCOMPARE(MaintenanceRecord::typeLabel("Repair"), QString("Repair"));
    QCOMPARE(MaintenanceRecord::typeLabel(""), QString(""));
}

VARDELO_TEST_MAIN(MaintenanceRecordsTest)
#include "maintenance_records_test.moc"
