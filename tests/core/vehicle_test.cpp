/*
 * Checks the vehicle record: how it is read from JSON and written back, the label shown for it,
 * and when it counts as due for maintenance. Most cases start from a JSON text that goes through
 * jr::parse and Vehicle::fromJson, so the reading rules also lie under the label and maintenance
 * tests. Those rules are lenient about absent or null optional keys and strict about types: a
 * wrong one fails the whole record. The maintenance cases depend on today's date, so they pin
 * Clock first and cleanup() resets it.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "models/vehicle.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

class VehicleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each data row too, so the date pinned in needsMaintenance() does not reach other
    // tests.
    void cleanup() { Clock::reset(); }
    void idAloneGivesDefaults();
    void numbersAreNarrowedAndWidened();
    void wrongTypesFailTheRecord_data();
    void wrongTypesFailTheRecord();
    void displayLabel_data();
    void displayLabel();
    void toJsonWritesEveryKey();
    void needsMaintenance_data();
    void needsMaintenance();
};

void VehicleTest::idAloneGivesDefaults()
{
    // id is the one key a record must have; the other fields fall back to empty text, "normal" for
    // the status, or no value.
    const Vehicle v = Vehicle::fromJson(jr::parse(R"({"id": 7})"));
    QCOMPARE(v.id, qint64(7));
    QCOMPARE(v.plateNumber, QString(""));
    QCOMPARE(v.vehicleType, QString(""));
    QCOMPARE(v.status, QString("normal"));
    QVERIFY(v.isNormal());
    QVERIFY(!v.isRepairing());
    QCOMPARE(v.displayLabel(), QString(""));
    // These stay without a value instead of becoming 0 or empty text, so "not sent" can still be
    // told from a real 0.
    QVERIFY(!v.model && !v.vin && !v.engineNumber && !v.currentDriverId && !v.driverName
            && !v.driverPhone && !v.initialEngineHours && !v.maintenanceIntervalHours
            && !v.nextMaintenanceHours && !v.maintenanceIntervalMonths && !v.nextMaintenanceDate
            && !v.lastParkingLocation && !v.lastParkingDate && !v.latestEndHours && !v.hourlyRate
            && !v.assetValue && !v.departmentId && !v.purchaseDate && !v.remark);
    QVERIFY(!v.needsMaintenance());
    // Nulls read like absent keys; other statuses are kept as sent.
    const Vehicle w = Vehicle::fromJson(
        jr::parse(R"({"id": 8, "plate_number": null, "status": "repairing", "model": null})"));
    QCOMPARE(w.plateNumber, QString(""));
    QVERIFY(w.isRepairing() && !w.isNormal());
    // A status that is neither normal nor repairing is no error and is not replaced by the
    // default.
    QCOMPARE(Vehicle::fromJson(jr::parse(R"({"id": 9, "status": "scrapped"})")).status, QString("scrapped"));
}

void VehicleTest::numbersAreNarrowedAndWidened()
{
    // Whole-number fields drop the fraction towards zero: 7.9 gives 7 and -3.7 gives -3, not -4.
    // Real fields accept a whole number, so 1200 reads as 1200.0.
    const Vehicle v = Vehicle::fromJson(jr::parse(
        R"({"id": 7.9, "latest_end_hours": 1200, "current_driver_id": -3.7,
            "hourly_rate": 80.5, "plate_number": " 京A12345 "})"));
    QCOMPARE(v.id, qint64(7));
    QCOMPARE(v.latestEndHours, std::optional<double>(1200.0));
    QCOMPARE(v.currentDriverId, std::optional<qint64>(-3));
    QCOMPARE(v.hourlyRate, std::optional<double>(80.5));
    QCOMPARE(v.plateNumber, QString(" 京A12345 ")); // texts are not trimmed
}

void VehicleTest::wrongTypesFailTheRecord_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("id missing") << R"({"plate_number": "京A1"})";
    QTest::newRow("id null") << R"({"id": null})";
    // Digits in quotes are not converted to a number, nor is a number turned into text in the
    // plate row below.
    QTest::newRow("id as text") << R"({"id": "7"})";
    // An optional field may be absent or null, but once a value is there its type has to fit, or
    // the record is refused.
    QTest::newRow("hourly rate as text") << R"({"id": 7, "hourly_rate": "80"})";
    QTest::newRow("plate as number") << R"({"id": 7, "plate_number": 12345})";
    QTest::newRow("status as number") << R"({"id": 7, "status": 1})";
    QTest::newRow("driver id as text") << R"({"id": 7, "current_driver_id": "3"})";
    QTest::newRow("months as flag") << R"({"id": 7, "maintenance_interval_months": true})";
    QTest::newRow("due date as number") << R"({"id": 7, "next_maintenance_date": 20240501})";
    QTest::newRow("end hours as text") << R"({"id": 7, "latest_end_hours": "950"})";
    QTest::newRow("remark as object") << R"({"id": 7, "remark": {}})";
    QTest::newRow("not an object") << R"([7])";
}

void VehicleTest::wrongTypesFailTheRecord()
{
    QFETCH(QString, json);
    // Parsing runs inside the checked expression too, so keep each row's JSON well-formed, or the
    // exception may come from there and not from fromJson().
    QVERIFY_THROWS_EXCEPTION(FormatError, Vehicle::fromJson(jr::parse(json.toUtf8())));
}

void VehicleTest::displayLabel_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plate and model") << R"({"id": 1, "plate_number": "京A12345", "model": "PC200"})"
                                     << "京A12345 (PC200)";
    QTest::newRow("no model") << R"({"id": 1, "plate_number": "京A12345"})" << "京A12345";
    // The brackets depend on the model being present, not on its having text: an absent model
    // leaves them out, an empty one does not.
    QTest::newRow("empty model keeps brackets") << R"({"id": 1, "plate_number": "京A12345", "model": ""})"
                                                << "京A12345 ()";
}

void VehicleTest::displayLabel()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(Vehicle::fromJson(jr::parse(json.toUtf8())).displayLabel(), expected);
}

void VehicleTest::toJsonWritesEveryKey()
{
    const Vehicle v = Vehicle::fromJson(jr::parse(
        R"({"id": 3, "plate_number": "蒙K0001", "latest_end_hours": 1200, "next_maintenance_hours": 1500})"));
    const Json j = v.toJson();
    // Compared byte for byte, so the key order and the explicit nulls are part of what is checked.
    // A real field keeps its ".0" (1200.0), while next_maintenance_hours is written as the whole
    // number 1500, and Chinese text is not escaped.
    QCOMPARE(jr::dump(j),
             QByteArray(R"({"id":3,"plate_number":"蒙K0001","vehicle_type":"","model":null,"vin":null,)"
                        R"("engine_number":null,"status":"normal","current_driver_id":null,"driver_name":null,)"
                        R"("driver_phone":null,"initial_engine_hours":null,"maintenance_interval_hours":null,)"
                        R"("next_maintenance_hours":1500,"maintenance_interval_months":null,)"
                        R"("next_maintenance_date":null,"last_parking_location":null,"last_parking_date":null,)"
                        R"("latest_end_hours":1200.0,"hourly_rate":null,"asset_value":null,"department_id":null,)"
                        R"("purchase_date":null,"remark":null})"));
    // Reading the written form back has to give an equal record, nulls and defaults included.
    QCOMPARE(Vehicle::fromJson(j), v);
}

// Today is 2024-05-10 (Beijing), late in the evening so that a day count by hours would differ.
void VehicleTest::needsMaintenance_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("due");
    // Puts the given fields into an object that already has the required id, so each row states
    // only what matters to it.
    auto row = [](const char* name, const char* fields, bool due) {
        QTest::newRow(name) << QStringLiteral(R"({"id": 1, %1})").arg(QString::fromUtf8(fields)) << due;
    };
    // By hours, a vehicle is due once the hours left are at most a tenth of the interval. With the
    // default of 500 that is 50: 1000 - 950 = 50 is due, while 50.1 in the next row is not.
    row("hours: 50 left of default 500", R"("next_maintenance_hours": 1000, "latest_end_hours": 950)", true);
    row("hours: 50.1 left", R"("next_maintenance_hours": 1000, "latest_end_hours": 949.9)", false);
    row("hours: past due", R"("next_maintenance_hours": 1000, "latest_end_hours": 1100)", true);
    // A next value of 0 or less means no hours target. Taken literally, 0 - 950 would look long
    // past due.
    row("hours: next 0", R"("next_maintenance_hours": 0, "latest_end_hours": 950)", false);
    row("hours: next negative", R"("next_maintenance_hours": -5, "latest_end_hours": 950)", false);
    // Both the next and the latest hours are needed; with either one missing nothing is due.
    row("hours: no end hours", R"("next_maintenance_hours": 1000)", false);
    row("hours: no next", R"("latest_end_hours": 950)", false);
    // A tenth of 200 is 20, so 20 hours left is due and 21 is not.
    row("hours: interval 200, 20 left",
        R"("next_maintenance_hours": 1000, "latest_end_hours": 980, "maintenance_interval_hours": 200)", true);
    row("hours: interval 200, 21 left",
        R"("next_maintenance_hours": 1000, "latest_end_hours": 979, "maintenance_interval_hours": 200)", false);
    // The date counts only with a month interval above 0; with 0 or none, the hours decide.
    row("months 0 ignores an overdue date",
        R"("maintenance_interval_months": 0, "next_maintenance_date": "2024-05-01")", false);
    row("months absent ignores an overdue date", R"("next_maintenance_date": "2024-05-01")", false);
    // 10 hours left is within the default limit of 50, and the far date has no say.
    row("months 0 uses hours despite a far date",
        R"("maintenance_interval_months": 0, "next_maintenance_date": "2030-01-01",
           "next_maintenance_hours": 1000, "latest_end_hours": 990)", true);
    // The warning window grows with the interval: 7 days ahead for one month, 9 days for three.
    row("months 1: 7 days", R"("maintenance_interval_months": 1, "next_maintenance_date": "2024-05-17")", true);
    // From 23:50 on the 10th to the start of the 18th is 7 days and 10 minutes. Whole days counted
    // by hours would give 7 and make it due; calendar dates give 8, which is not.
    row("months 1: 8 days", R"("maintenance_interval_months": 1, "next_maintenance_date": "2024-05-18")", false);
    row("months 3: 9 days", R"("maintenance_interval_months": 3, "next_maintenance_date": "2024-05-19")", true);
    row("months 3: 10 days", R"("maintenance_interval_months": 3, "next_maintenance_date": "2024-05-20")", false);
    row("months 1: yesterday", R"("maintenance_interval_months": 1, "next_maintenance_date": "2024-05-09")", true);
    row("months 1: due today", R"("maintenance_interval_months": 1, "next_maintenance_date": "2024-05-10")", true);
    row("months 1: date with time", R"("maintenance_interval_months": 1, "next_maintenance_date": "2024-05-17 08:00:00")", true);
    row("months 1: unparsable", R"("maintenance_interval_months": 1, "next_maintenance_date": "下月")", false);
    row("months 1: empty", R"("maintenance_interval_months": 1, "next_maintenance_date": "")", false);
    // Two days ahead would be due, but the leading blank keeps the text from being read as a date.
    row("months 1: not trimmed", R"("maintenance_interval_months": 1, "next_maintenance_date": " 2024-05-12")", false);
    // A month interval rules out the hours even when there is no date to go by: 1 hour left is
    // still not due.
    row("months 1: no date, hours due",
        R"("maintenance_interval_months": 1, "next_maintenance_hours": 1000, "latest_end_hours": 999)", false);
    row("months 1.5 read as 1", R"("maintenance_interval_months": 1.5, "next_maintenance_date": "2024-05-18")", false);
}

void VehicleTest::needsMaintenance()
{
    QFETCH(QString, json);
    QFETCH(bool, due);
    // Set in the device's local time, so the calendar date there is the 10th whatever the zone.
    Clock::setNow(QDateTime(QDate(2024, 5, 10), QTime(23, 50), Qt::LocalTime));
    QCOMPARE(Vehicle::fromJson(jr::parse(json.toUtf8())).needsMaintenance(), due);
}

VARDELO_TEST_MAIN(VehicleTest)
#include "vehicle_test.moc"
