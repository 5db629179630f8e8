/*
 * Checks how inspection, parking, position, telemetry, statistics and work-hours records are built
 * from JSON. JSON text goes through jr::parse into a record's fromJson, and the tests compare the
 * resulting fields or expect a FormatError. Two reading styles run side by side: strict fields,
 * where a wrong type fails the record, and lenient ones, such as media lists and day rows, which
 * fall back to an empty or default value. Table-driven tests take their rows from a matching _data
 * slot, and the tests share no state, so their order does not matter.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/inspection.h"
#include "state/query_state.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Takes a C string so that raw literals can be passed directly. The QByteArray is built up to the
// first null byte, so the text must be null-terminated.
Json inspectionJson(const char* text)
{
    return jr::parse(QByteArray(text));
}

// Lists the JSON side of the eight media fields, in the same order as recordMediaLists below. A
// new media field has to be added to both, or mediaLists fills a key it never compares, or
// compares a list it never filled.
const char* const kMediaKeys[] = {"photos",         "videos",     "morning_photos", "morning_videos",
                                  "mid_photos",     "mid_videos", "evening_photos", "evening_videos"};

// Gathers the record's media fields so that one loop can compare them all. The order follows
// kMediaKeys.
QList<QStringList> recordMediaLists(const InspectionRecord& r)
{
    return {r.photos,    r.videos,    r.morningPhotos, r.morningVideos,
            r.midPhotos, r.midVideos, r.eveningPhotos, r.eveningVideos};
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, which fills its table. Renaming one of a pair without the other leaves the test with no
// rows to fetch. Q_OBJECT is required, as the slots are found through the meta-object.
class InspectionRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordReadsEveryKey();
    void emptyRecordTakesDefaults();
    void wrongTypesFailTheRecord_data();
    void wrongTypesFailTheRecord();
    void mediaLists_data();
    void mediaLists();
    void mediaForCheck_data();
    void mediaForCheck();
    void answerLabels_data();
    void answerLabels();
    void todaySummary_data();
    void todaySummary();
    void fleetRecords();
    void smallRecordsFail_data();
    void smallRecordsFail();
    void workHoursSummary();
    void workHoursDayRows_data();
    void workHoursDayRows();
    void workHoursReportFirstFigures();
    void todayVehicle_data();
    void todayVehicle();
};

void InspectionRecordsTest::recordReadsEveryKey()
{
    // The figures mix whole and fractional numbers on purpose: driver_id 1.5 must not fail the
    // record, and whole numbers must be accepted where a double is stored. The media keys mix real
    // arrays, text that looks like a list, and null.
    const InspectionRecord r = InspectionRecord::fromJson(inspectionJson(R"({
        "id": 42.7, "inspection_date": "2024-05-06", "vehicle_id": 3, "driver_id": 1.5, "engine_hours": 1200,
        "attendance_symbol": "X", "inspection_type": "morning",
        "oil_level": "high", "coolant_level": "mid", "appearance": "dirty", "tire_condition": "worn",
        "toolkit_check": "ok", "mental_state": "normal", "ppe_wearing": "missing",
        "blood_pressure_high": 128.9, "blood_pressure_low": 82, "overall_status": "abnormal",
        "abnormal_desc": "左前轮磨损", "notes": "", "start_hours": 1250, "end_hours": 1258.5,
        "fuel_amount": 60, "parking_location": "一号停车场", "parking_safety": "是", "windows_locked": "否",
        "start_km": 30500.5, "current_km": 30620, "risk_identify": "是", "safety_briefing": "是",
        "work_permit": "否", "warning_line": "是", "radio_check": "是", "cross_operation": "否",
        "work_location": "北采场", "site_supervisor": "王工",
        "photos": ["/u/a.jpg"], "videos": "['/u/v.mp4']", "morning_photos": ["/u/m.jpg"],
        "morning_videos": [], "mid_photos": null, "mid_videos": "[]", "evening_photos": ["http://h/e.jpg"],
        "evening_videos": ["/u/ev.mp4"], "plate_number": "蒙K·12345", "vehicle_type": "矿用卡车",
        "driver_name": "张三", "created_at": "2024-05-06 07:10:00", "updated_at": "2024-05-06 18:02:00"})"));
    // An integer field drops the fraction instead of rejecting it, so 42.7 becomes 42.
    QCOMPARE(r.id, qint64(42));
    QCOMPARE(r.inspectionDate, QString("2024-05-06"));
    QCOMPARE(r.oilLevel, std::optional<QString>("high"));
    QCOMPARE(r.coolantLevel, std::optional<QString>("mid"));
    QCOMPARE(r.appearance, std::optional<QString>("dirty"));
    QCOMPARE(r.tireCondition, std::optional<QString>("worn"));
    QCOMPARE(r.toolkitCheck, std::optional<QString>("ok"));
    QCOMPARE(r.mentalState, std::optional<QString>("normal"));
    QCOMPARE(r.ppeWearing, std::optional<QString>("missing"));
    // Truncated, not rounded: 128.9 gives 128, where rounding would give 129.
    QCOMPARE(r.bloodPressureHigh, std::optional<qint64>(128));
    QCOMPARE(r.bloodPressureLow, std::optional<qint64>(82));
    QCOMPARE(r.overallStatus, std::optional<QString>("abnormal"));
    QCOMPARE(r.abnormalDesc, std::optional<QString>("左前轮磨损"));
    // An empty text that was sent stays a present value. It must not collapse into nullopt, which
    // stands for an absent or null key.
    QCOMPARE(r.notes, std::optional<QString>(""));
    // The JSON holds the integer 1250, so this also proves that an integer is accepted for a
    // double field.
    QCOMPARE(r.startHours, std::optional<double>(1250.0));
    QCOMPARE(r.endHours, std::optional<double>(1258.5));
    QCOMPARE(r.fuelAmount, std::optional<double>(60.0));
    QCOMPARE(r.parkingLocation, std::optional<QString>("一号停车场"));
    QCOMPARE(r.parkingSafety, std::optional<QString>("是"));
    QCOMPARE(r.windowsLocked, std::optional<QString>("否"));
    QCOMPARE(r.startKm, std::optional<double>(30500.5));
    QCOMPARE(r.currentKm, std::optional<double>(30620.0));
    QCOMPARE(r.riskIdentify, std::optional<QString>("是"));
    QCOMPARE(r.safetyBriefing, std::optional<QString>("是"));
    QCOMPARE(r.workPermit, std::optional<QString>("否"));
    QCOMPARE(r.warningLine, std::optional<QString>("是"));
    QCOMPARE(r.radioCheck, std::optional<QString>("是"));
    QCOMPARE(r.crossOperation, std::optional<QString>("否"));
    QCOMPARE(r.workLocation, std::optional<QString>("北采场"));
    QCOMPARE(r.siteSupervisor, std::optional<QString>("王工"));
    QCOMPARE(r.photos, QStringList{"/u/a.jpg"});
    // The source here is the text "['/u/v.mp4']", not an array. The brackets and single quotes are
    // stripped to leave one path.
    QCOMPARE(r.videos, QStringList{"/u/v.mp4"});
    QCOMPARE(r.morningPhotos, QStringList{"/u/m.jpg"});
    // The three empties have different origins: an empty array, a null and the text "[]".
    QVERIFY(r.morningVideos.isEmpty() && r.midPhotos.isEmpty() && r.midVideos.isEmpty());
    QCOMPARE(r.eveningPhotos, QStringList{"http://h/e.jpg"});
    QCOMPARE(r.eveningVideos, QStringList{"/u/ev.mp4"});
    QCOMPARE(r.plateNumber, std::optional<QString>("蒙K·12345"));
    QCOMPARE(r.vehicleType, std::optional<QString>("矿用卡车"));
    QCOMPARE(r.driverName, std::optional<QString>("张三"));
    QCOMPARE(r.createdAt, std::optional<QString>("2024-05-06 07:10:00"));
    QCOMPARE(r.updatedAt, std::optional<QString>("2024-05-06 18:02:00"));
}

void InspectionRecordsTest::emptyRecordTakesDefaults()
{
    const InspectionRecord r = InspectionRecord::fromJson(inspectionJson("{}"));
    // Compares the whole record with a default-constructed one, so a default given in the struct
    // and one applied by fromJson have to agree.
    QCOMPARE(r, InspectionRecord());
    QCOMPARE(r.id, qint64(0));
    QCOMPARE(r.inspectionDate, QString(""));
    // Optional fields tell "not sent" apart from a zero or an empty text, whereas id and
    // inspectionDate above have plain defaults.
    QVERIFY(!r.oilLevel && !r.bloodPressureHigh && !r.startHours && !r.plateNumber && !r.updatedAt);
    // Nulls read as absent keys.
    QCOMPARE(InspectionRecord::fromJson(inspectionJson(R"({"inspection_date": null, "start_km": null,
        "vehicle_id": null, "inspection_type": null})")), InspectionRecord());
}

// Each row breaks one thing, so a row that stops throwing points straight at the key whose type
// check was lost. Numbers in quotes count as wrong types: "12" is not read as 12.
void InspectionRecordsTest::wrongTypesFailTheRecord_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("vehicle_id as text") << QByteArray(R"({"vehicle_id": "12"})");
    QTest::newRow("driver_id as text") << QByteArray(R"({"driver_id": "1"})");
    QTest::newRow("engine_hours as flag") << QByteArray(R"({"engine_hours": true})");
    QTest::newRow("attendance_symbol as number") << QByteArray(R"({"attendance_symbol": 1})");
    QTest::newRow("inspection_type as list") << QByteArray(R"({"inspection_type": ["morning"]})");
    QTest::newRow("id as text") << QByteArray(R"({"id": "42"})");
    QTest::newRow("inspection_date as number") << QByteArray(R"({"inspection_date": 20240506})");
    QTest::newRow("oil_level as number") << QByteArray(R"({"oil_level": 1})");
    QTest::newRow("blood_pressure_high as text") << QByteArray(R"({"blood_pressure_high": "120"})");
    QTest::newRow("start_hours as text") << QByteArray(R"({"start_hours": "1250"})");
    QTest::newRow("current_km as object") << QByteArray(R"({"current_km": {}})");
    QTest::newRow("site_supervisor as flag") << QByteArray(R"({"site_supervisor": false})");
    QTest::newRow("updated_at as number") << QByteArray(R"({"updated_at": 1714950000})");
    // The outer value has to be an object; an array fails even though it contains a familiar key
    // name.
    QTest::newRow("not an object") << QByteArray(R"(["id", 1])");
}

void InspectionRecordsTest::wrongTypesFailTheRecord()
{
    QFETCH(QByteArray, json);
    // The parse runs inside the checked expression, so rows should hold well-formed JSON; the
    // throw then comes from the value's type and not from the syntax.
    QVERIFY_THROWS_EXCEPTION(FormatError, InspectionRecord::fromJson(jr::parse(json)));
}

// The values are JSON documents in raw literals, so backslash sequences reach the JSON parser
// untouched and are decoded there. Expected lists show the rule for text: take what lies between
// the brackets, split at commas, trim blanks and quotes, and drop empty pieces.
void InspectionRecordsTest::mediaLists_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("bracketed, bare and quoted") << QByteArray(R"("[a.jpg, \"b.jpg\", 'c.jpg']")")
                                                << QStringList{"a.jpg", "b.jpg", "c.jpg"};
    QTest::newRow("empty brackets") << QByteArray(R"("[]")") << QStringList{};
    // Splitting at the comma yields two blank pieces, and both are dropped, so the list is empty
    // and not two empty names.
    QTest::newRow("a comma and blanks") << QByteArray(R"("[ , ]")") << QStringList{};
    // Text without brackets is not taken as a single path; it gives no entries.
    QTest::newRow("bare name") << QByteArray(R"("/uploads/a.jpg")") << QStringList{};
    // In a real array a number is kept as its text, so 3 becomes "3" and the entry count is
    // preserved.
    QTest::newRow("array of a text and a number") << QByteArray(R"(["a.jpg", 3])") << QStringList{"a.jpg", "3"};
    // The \n becomes a real line break after parsing. The opening and closing brackets must be on
    // the same line, so nothing matches here.
    QTest::newRow("brackets on one line only") << QByteArray(R"("[a.jpg,\nb.jpg]")") << QStringList{};
    // The match runs from the first opening bracket to the last closing one on that line. For "x
    // [a.jpg] [b.jpg]" this gives the single piece "a.jpg] [b.jpg", and the second line with c.jpg
    // is ignored.
    QTest::newRow("to the line's last bracket") << QByteArray(R"("x [a.jpg] [b.jpg]\n[c.jpg]")")
                                                << QStringList{"a.jpg] [b.jpg"};
    QTest::newRow("number") << QByteArray("7") << QStringList{};
    QTest::newRow("object") << QByteArray(R"({"a": "b.jpg"})") << QStringList{};
    QTest::newRow("flag") << QByteArray("true") << QStringList{};
    QTest::newRow("empty text") << QByteArray(R"("")") << QStringList{};
    // With no closing bracket there is no match, and the result is an empty list, not an
    // exception.
    QTest::newRow("unreadable text") << QByteArray(R"("[[[")") << QStringList{};
}

// The media keys never fail the record, whatever they hold.
void InspectionRecordsTest::mediaLists()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, expected);
    const Json v = jr::parse(value);
    // Tests the reader by itself first, so that a failure here is told apart from one in how the
    // record uses it.
    QCOMPARE(jr::photoList(v), expected);
    Json record = Json::object();
    for (const char* key : kMediaKeys)
        record[key] = v;
    // The same value sits under all eight keys, so this one call shows that none of them makes
    // fromJson throw and that they follow the same reading rule.
    const InspectionRecord r = InspectionRecord::fromJson(record);
    for (const QStringList& list : recordMediaLists(r))
        QCOMPARE(list, expected);
}

// Covers the choice between a check's own media and the general lists. A fallback row is needed
// beside the full one, since with all keys filled a missing fallback would go unnoticed.
void InspectionRecordsTest::mediaForCheck_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("photos");
    QTest::addColumn<QStringList>("videos");
    // Each list holds a different name, so picking the wrong one shows up in the comparison. The
    // mid lists use "dp" and "dv" to stay distinct from the morning "mp" and "mv".
    const QByteArray full = R"({"photos": ["p"], "videos": ["v"], "morning_photos": ["mp"], "morning_videos": ["mv"],
        "mid_photos": ["dp"], "mid_videos": ["dv"], "evening_photos": ["ep"], "evening_videos": ["ev"]})";
    QTest::newRow("morning") << "morning" << full << QStringList{"mp"} << QStringList{"mv"};
    QTest::newRow("mid") << "mid" << full << QStringList{"dp"} << QStringList{"dv"};
    QTest::newRow("evening") << "evening" << full << QStringList{"ep"} << QStringList{"ev"};
    // A type that is not morning, mid or evening gets the general photos and videos, even though
    // the specific lists are filled.
    QTest::newRow("other type") << "other" << full << QStringList{"p"} << QStringList{"v"};
    // The mid lists are absent, so the general ones step in. The videos arrive as text, which
    // shows that the fallback works on lists already parsed: "[v1, v2]" gives two entries.
    QTest::newRow("mid without its own") << "mid" << QByteArray(R"({"photos": ["p"], "videos": "[v1, v2]"})")
                                         << QStringList{"p"} << QStringList{"v1", "v2"};
    QTest::newRow("nothing anywhere") << "evening" << QByteArray("{}") << QStringList{} << QStringList{};
}

void InspectionRecordsTest::mediaForCheck()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    QFETCH(QStringList, photos);
    QFETCH(QStringList, videos);
    const InspectionRecord r = InspectionRecord::fromJson(jr::parse(json));
    QCOMPARE(r.photosForType(type), photos);
    QCOMPARE(r.videosForType(type), videos);
}

// Labels default to the good answer. Only the exact texts "missing" and "abnormal" switch to 缺失
// (missing) and 不正常 (abnormal); absent, empty or differently cased values give 齐全 (complete) and
// 正常 (normal).
void InspectionRecordsTest::answerLabels_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("ppe");
    QTest::addColumn<QString>("mental");
    QTest::newRow("absent") << QByteArray("{}") << "齐全" << "正常";
    QTest::newRow("missing, abnormal") << QByteArray(R"({"ppe_wearing": "missing", "mental_state": "abnormal"})")
                                       << "缺失" << "不正常";
    QTest::newRow("ok, normal") << QByteArray(R"({"ppe_wearing": "ok", "mental_state": "normal"})") << "齐全" << "正常";
    QTest::newRow("empty texts") << QByteArray(R"({"ppe_wearing": "", "mental_state": ""})") << "齐全" << "正常";
    // The comparison is case-sensitive, so "Missing" and "ABNORMAL" do not count as the bad
    // answers.
    QTest::newRow("other case") << QByteArray(R"({"ppe_wearing": "Missing", "mental_state": "ABNORMAL"})")
                                << "齐全" << "正常";
}

void InspectionRecordsTest::answerLabels()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, ppe);
    QFETCH(QString, mental);
    const InspectionRecord r = InspectionRecord::fromJson(jr::parse(json));
    QCOMPARE(r.ppeWearingLabel(), ppe);
    QCOMPARE(r.mentalStateLabel(), mental);
}

void InspectionRecordsTest::todaySummary_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("uninspectedCount");
    QTest::addColumn<int>("listed");
    // Shared tail for two rows, which append the closing brace themselves. Its items cover a full
    // entry, one without a plate, and one with a fractional id and a null driver.
    const char* three = R"([{"id": 1, "plate_number": "A"}, {"id": 2}, {"id": 3.9, "driver_name": null}])";
    // No uninspectedCount is sent, so the expected 3 matches the length of the list.
    QTest::newRow("count from the list")
        << QByteArray(R"({"totalVehicles": 10, "inspectedCount": 7, "uninspected": )") + three + "}" << qint64(3) << 3;
    // A count that was sent wins over the list: 5 is kept although only three vehicles are listed.
    QTest::newRow("count as sent")
        << QByteArray(R"({"uninspectedCount": 5, "date": "2024-05-06", "uninspected": )") + three + "}" << qint64(5) << 3;
    QTest::newRow("nothing") << QByteArray("{}") << qint64(0) << 0;
}

void InspectionRecordsTest::todaySummary()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, uninspectedCount);
    QFETCH(int, listed);
    const TodaySummary s = TodaySummary::fromJson(jr::parse(json));
    QCOMPARE(s.uninspectedCount, uninspectedCount);
    QCOMPARE(s.uninspected.size(), listed);
    // The row without a list must skip this block, because indexing an empty QList is out of
    // bounds.
    if (listed) {
        // The expected total depends on the row: 10 where its JSON text mentions totalVehicles,
        // otherwise the default 0.
        QCOMPARE(s.totalVehicles, json.contains("totalVehicles") ? qint64(10) : qint64(0));
        QCOMPARE(s.uninspected[0].plateNumber, QString("A"));
        // An absent plate is an empty string here, while the absent driver name below is an empty
        // optional.
        QCOMPARE(s.uninspected[1].plateNumber, QString(""));
        // 3.9 is cut to 3, the same rule as for the inspection record's id.
        QCOMPARE(s.uninspected[2].id, qint64(3));
        QVERIFY(!s.uninspected[2].driverName);
    }
}

void InspectionRecordsTest::fleetRecords()
{
    const ParkingOverviewItem parked = ParkingOverviewItem::fromJson(
        inspectionJson(R"({"plate_number": "A", "vehicle_id": 3, "driver_id": null, "parking_location": "东侧"})"));
    // With no shift sent, the vehicle lands in the group 未分组 (ungrouped), so code that groups by
    // shift gets a non-empty name.
    QCOMPARE(parked.shift, QString("未分组"));
    QCOMPARE(parked.parkingLocation, QString("东侧"));
    QCOMPARE(parked.driverName, QString(""));
    QCOMPARE(ParkingOverviewItem::fromJson(inspectionJson(R"({"shift": "重机一班"})")).shift, QString("重机一班"));

    const VehicleWorkStats stats = VehicleWorkStats::fromJson(
        inspectionJson(R"({"dispatch_count": 2.9, "total_hours": 3, "vehicle_id": 1, "total_records": 4.5})"));
    // Counts drop their fraction as ids do: 2.9 gives 2.
    QCOMPARE(stats.dispatchCount, qint64(2));
    QCOMPARE(stats.totalHours, 3.0);
    // Absent totals are plain zeros in these statistics, not empty optionals.
    QCOMPARE(stats.totalKm, 0.0);
    QCOMPARE(stats.plateNumber, QString(""));

    const VehiclePosition pos = VehiclePosition::fromJson(inspectionJson(
        R"({"id": 9, "gps_lat": 39.5, "gps_lng": 110, "engine_rpm": 1500.7, "recorded_at": "2024-05-06 08:00:00"})"));
    QCOMPARE(pos.gpsLng, std::optional<double>(110.0));
    QCOMPARE(pos.engineRpm, std::optional<qint64>(1500));
    // A reading that was not sent stays empty, so it cannot be mistaken for a speed of zero.
    QVERIFY(!pos.speedKmh);

    const MachineTelemetry t = MachineTelemetry::fromJson(inspectionJson(
        R"({"source": "can", "engine_hours": 5120, "dtc_codes": ["P0100", 17, 2.5, null], "payload_kg": 32000,
            "current_driver": "李四"})"));
    QCOMPARE(t.source, QString("can"));
    QCOMPARE(t.engineHours, std::optional<double>(5120.0));
    // Codes that are not text are converted: 17 gives "17" and 2.5 gives "2.5". A null keeps its
    // place as an empty string, so the list still has four entries.
    QCOMPARE(t.dtcCodes, (QStringList{"P0100", "17", "2.5", ""}));
    QCOMPARE(t.currentDriver, std::optional<QString>("李四"));
    QVERIFY(!t.recordedAt && !t.gpsLat);
    QCOMPARE(MachineTelemetry::fromJson(inspectionJson("{}")).source, QString(""));
}

// The first column names the record type and smallRecordsFail turns it into a fromJson call.
// Nested values count too: one bad item in a list fails the record that holds it.
void InspectionRecordsTest::smallRecordsFail_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("summary date as number") << "summary" << QByteArray(R"({"date": 20240506})");
    QTest::newRow("summary list as object") << "summary" << QByteArray(R"({"uninspected": {}})");
    // The first item is valid, which shows that the failure of the second is not swallowed to
    // return a shorter list.
    QTest::newRow("summary item not an object") << "summary" << QByteArray(R"({"uninspected": [{"id": 1}, 2]})");
    QTest::newRow("summary item id as text") << "summary" << QByteArray(R"({"uninspected": [{"id": "1"}]})");
    QTest::newRow("summary count as text") << "summary" << QByteArray(R"({"uninspectedCount": "3"})");
    QTest::newRow("parking vehicle_id as text") << "parking" << QByteArray(R"({"vehicle_id": "3"})");
    QTest::newRow("parking shift as number") << "parking" << QByteArray(R"({"shift": 1})");
    QTest::newRow("position recorded_at as number") << "position" << QByteArray(R"({"recorded_at": 1})");
    QTest::newRow("position lat as text") << "position" << QByteArray(R"({"gps_lat": "39.5"})");
    QTest::newRow("telemetry payload as text") << "telemetry" << QByteArray(R"({"payload_kg": "1"})");
    // Bracketed text is accepted for media lists, but these codes need a real array, so a bare
    // text fails.
    QTest::newRow("telemetry codes as text") << "telemetry" << QByteArray(R"({"dtc_codes": "P0100"})");
    QTest::newRow("telemetry driver as number") << "telemetry" << QByteArray(R"({"current_driver": 5})");
    QTest::newRow("stats total_records as text") << "stats" << QByteArray(R"({"total_records": "4"})");
    QTest::newRow("stats hours as text") << "stats" << QByteArray(R"({"total_hours": "3"})");
    QTest::newRow("hours total as text") << "hours" << QByteArray(R"({"total_hours": "3"})");
    QTest::newRow("hours days as text") << "hours" << QByteArray(R"({"days": "21"})");
    QTest::newRow("hours name as number") << "hours" << QByteArray(R"({"driver_name": 7})");
    QTest::newRow("hours records as object") << "hours" << QByteArray(R"({"records": {}})");
    QTest::newRow("hours record not an object") << "hours" << QByteArray(R"({"records": [1]})");
    QTest::newRow("summary not an object") << "summary" << QByteArray("[]");
    // A null field counts as absent, but a null in place of the whole record is an error.
    QTest::newRow("hours not an object") << "hours" << QByteArray("null");
}

void InspectionRecordsTest::smallRecordsFail()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    const Json j = jr::parse(json);
    // Names other than the five tested here fall through to WorkHoursSummary, so a new record type
    // needs its own branch as well as its rows.
    if (record == "summary")
        QVERIFY_THROWS_EXCEPTION(FormatError, TodaySummary::fromJson(j));
    else if (record == "parking")
        QVERIFY_THROWS_EXCEPTION(FormatError, ParkingOverviewItem::fromJson(j));
    else if (record == "position")
        QVERIFY_THROWS_EXCEPTION(FormatError, VehiclePosition::fromJson(j));
    else if (record == "telemetry")
        QVERIFY_THROWS_EXCEPTION(FormatError, MachineTelemetry::fromJson(j));
    else if (record == "stats")
        QVERIFY_THROWS_EXCEPTION(FormatError, VehicleWorkStats::fromJson(j));
    else
        QVERIFY_THROWS_EXCEPTION(FormatError, WorkHoursSummary::fromJson(j));
}

void InspectionRecordsTest::workHoursSummary()
{
    const WorkHoursSummary empty = WorkHoursSummary::fromJson(inspectionJson("{}"));
    QCOMPARE(empty.driverName, QString(""));
    QCOMPARE(empty.totalHours, 0.0);
    QCOMPARE(empty.totalFuel, 0.0);
    QCOMPARE(empty.totalKm, 0.0);
    QCOMPARE(empty.days, qint64(0));
    QVERIFY(empty.records.isEmpty());

    // requireDrivers hands over the driver list or throws the failure that fromJson stored. It
    // suits callers that need the complete list.
    const QList<WorkHoursSummary> list = WorkHoursReport::fromJson(inspectionJson(R"({"month": "2024-05",
        "summary": [{"driver_name": "张三", "total_hours": 180, "total_fuel": 950.5, "total_km": 3200.25,
                     "days": 21.7, "records": [{"inspection_date": "2024-05-01", "work_hours": 8.5}]},
                    {"driver_name": "李四"}]})")).requireDrivers();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].driverName, QString("张三"));
    QCOMPARE(list[0].totalHours, 180.0);
    QCOMPARE(list[0].totalFuel, 950.5);
    QCOMPARE(list[0].totalKm, 3200.25);
    // Days are whole here, so 21.7 becomes 21.
    QCOMPARE(list[0].days, qint64(21));
    QCOMPARE(list[0].records.size(), 1);
    // Sets just the two fields found in the JSON. The rest stay at the struct's defaults, which
    // therefore have to match what fromJson gives for absent keys.
    WorkHoursDay day;
    day.inspectionDate = QStringLiteral("2024-05-01");
    day.workHours = 8.5;
    QCOMPARE(list[0].records[0], day);
    QCOMPARE(list[1].driverName, QString("李四"));
    // A null or absent summary means no drivers and is not a failure, unlike the object in its
    // place further down.
    QVERIFY(WorkHoursReport::fromJson(inspectionJson(R"({"summary": null})")).requireDrivers().isEmpty());
    QVERIFY(WorkHoursReport::fromJson(inspectionJson("{}")).requireDrivers().isEmpty());
    QVERIFY_THROWS_EXCEPTION(FormatError, WorkHoursReport::fromJson(inspectionJson(R"({"summary": {}})")).requireDrivers());
    // An outer value that is not an object throws in fromJson itself, with no need to call
    // requireDrivers.
    QVERIFY_THROWS_EXCEPTION(FormatError, WorkHoursReport::fromJson(inspectionJson("[]")));
}

void InspectionRecordsTest::workHoursDayRows_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("fuel");
    QTest::newRow("all given") << QByteArray(R"({"plate_number": "蒙K1", "work_hours": 8.5, "fuel_amount": 40})")
                               << "蒙K1" << 8.5 << 40.0;
    // A missing plate reads as "-", a placeholder ready for display, and missing fuel as 0.
    QTest::newRow("no vehicle") << QByteArray(R"({"work_hours": 2})") << "-" << 2.0 << 0.0;
    // A text and a flag in number fields give 0.0. The same mistakes in the driver's own totals
    // fail that record, as smallRecordsFail shows.
    QTest::newRow("null plate, text figures") << QByteArray(R"({"plate_number": null, "work_hours": "x", "fuel_amount": true})")
                                              << "-" << 0.0 << 0.0;
}

// A day row shows what it can: wrong types fall back instead of failing the report.
void InspectionRecordsTest::workHoursDayRows()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, plate);
    QFETCH(double, hours);
    QFETCH(double, fuel);
    const WorkHoursDay d = WorkHoursDay::fromJson(inspectionJson(row.constData()));
    QCOMPARE(d.plateNumber, plate);
    QCOMPARE(d.workHours, hours);
    QCOMPARE(d.fuelAmount, fuel);
    // Leniency stops at the row itself: something other than an object still throws. The check
    // does not use the fetched row.
    QVERIFY_THROWS_EXCEPTION(FormatError, WorkHoursDay::fromJson(inspectionJson("[1]")));
}

// The first driver's figures are read from their text form and survive a driver list that
// fails its strict rules; the list then carries the failure.
void InspectionRecordsTest::workHoursReportFirstFigures()
{
    // total_hours and total_km are texts, which the strict driver reader rejects. fromJson
    // nevertheless returns a report instead of throwing, so the first figures remain usable.
    const WorkHoursReport texts = WorkHoursReport::fromJson(inspectionJson(
        R"({"summary": [{"driver_name": "张三", "total_hours": "12.5", "total_km": " 300 ", "days": 3}]})"));
    QVERIFY(texts.driversFailure);
    QVERIFY(texts.drivers.isEmpty());
    QVERIFY_THROWS_EXCEPTION(FormatError, texts.requireDrivers());
    QCOMPARE(texts.firstTotalHours, std::optional<double>(12.5));
    // Blanks around the number are ignored, so " 300 " reads as 300.
    QCOMPARE(texts.firstTotalKm, std::optional<double>(300));
    QCOMPARE(texts.firstDays, std::optional<double>(3));

    const WorkHoursReport numbers = WorkHoursReport::fromJson(
        inspectionJson(R"({"summary": [{"total_hours": 8}, {"total_hours": 99}]})"));
    QVERIFY(!numbers.driversFailure);
    QCOMPARE(numbers.drivers.size(), 2);
    // Taken from the first driver alone: 8, neither the 99 of the second nor their sum of 107.
    QCOMPARE(numbers.firstTotalHours, std::optional<double>(8));
    // A figure that was not sent is nullopt, whereas the driver's own totalKm would be 0.0.
    QCOMPARE(numbers.firstTotalKm, std::nullopt);
    QCOMPARE(numbers.firstDays, std::nullopt);

    // Four ways to have no usable first driver: no summary, an empty list, an object where the
    // list belongs, and a first item that is not an object. None of them may throw or yield a
    // figure.
    for (const char* none : {"{}", R"({"summary": []})", R"({"summary": {}})", R"({"summary": [1]})"}) {
        const WorkHoursReport r = WorkHoursReport::fromJson(inspectionJson(none));
        // Passing the JSON as the message names the failing case, since a plain loop has no row
        // names.
        QVERIFY2(!r.firstTotalHours && !r.firstTotalKm && !r.firstDays, none);
    }
}

void InspectionRecordsTest::todayVehicle_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("shown"); // "<id>|<plate>|<type>|<start hours>", "-" for none; "fails"
    QTest::newRow("whole answer")
        << QByteArray(R"({"vehicle_id": 3, "plate_number": "蒙K1", "vehicle_type": "挖掘机", "start_hours": 120.5})")
        << "3|蒙K1|挖掘机|120.5";
    // The fraction goes, so 7.9 names vehicle 7; the three fields not sent print as "-".
    QTest::newRow("fraction dropped") << QByteArray(R"({"vehicle_id": 7.9})") << "7|-|-|-";
    // The id is not a number, so there is no vehicle and the plate is not read at all. That is why
    // its wrong type causes no failure here, while the same plate beside a valid id does.
    QTest::newRow("id as text is none") << QByteArray(R"({"vehicle_id": "7", "plate_number": 5})") << "-|-|-|-";
    // 1e30 lies far beyond a 64-bit integer, whose limit is about 9.2e18. It has to be treated as
    // no id before any conversion, because casting such a double to an integer is undefined in
    // C++.
    QTest::newRow("id beyond range is none") << QByteArray(R"({"vehicle_id": 1e30})") << "-|-|-|-";
    // The start reading is optional, so a wrong type merely empties it and the vehicle is kept.
    QTest::newRow("reading as text is none") << QByteArray(R"({"vehicle_id": 3, "start_hours": "120"})") << "3|-|-|-";
    QTest::newRow("empty answer") << QByteArray("{}") << "-|-|-|-";
    QTest::newRow("plate of the wrong type with an id") << QByteArray(R"({"vehicle_id": 3, "plate_number": 5})")
                                                        << "fails";
    // The mid-shift check never uses the kind: a wrong one must not cost it the prefilled vehicle.
    QTest::newRow("kind of the wrong type still prefills")
        << QByteArray(R"({"vehicle_id": 3, "plate_number": "蒙K1", "vehicle_type": 5, "start_hours": 8})")
        << "3|蒙K1|-|8";
    QTest::newRow("kind as a list still prefills")
        << QByteArray(R"({"vehicle_id": 3, "vehicle_type": ["挖掘机"]})") << "3|-|-|-";
}

// The vehicle of today: a plate is read, strictly, only with an id that names the vehicle; its
// kind only when it is a text.
void InspectionRecordsTest::todayVehicle()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, shown);
    const Json j = inspectionJson(json.constData());
    // "fails" is a marker, not a rendered result, so the test ends after the throw check; there is
    // no object left to compare.
    if (shown == u"fails") {
        QVERIFY_THROWS_EXCEPTION(FormatError, TodayVehicle::fromJson(j));
        return;
    }
    const TodayVehicle t = TodayVehicle::fromJson(j);
    const QString none = QStringLiteral("-");
    // Joining the four fields lets one comparison show them all when a row fails. QString::number
    // prints a double with six significant digits, so 120.5 stays "120.5" and 8 prints as "8";
    // readings in the table need to fit within that.
    QCOMPARE(QStringList({t.vehicleId ? QString::number(*t.vehicleId) : none, t.plateNumber.value_or(none),
                          t.vehicleType.value_or(none), t.startHours ? QString::number(*t.startHours) : none})
                 .join(u'|'),
             shown);
}

// The class is declared in a .cpp, so the moc output has to be included here, after the
// declaration. Without it the meta-object that Q_OBJECT promises is undefined and the program does
// not link.
VARDELO_TEST_MAIN(InspectionRecordsTest)
#include "inspection_records_test.moc"
