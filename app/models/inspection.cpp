/*
 * Reads inspection records and the fleet and work-hour views from the server's JSON, with two
 * degrees of strictness. The read and check helpers fail the record on a wrongly typed value,
 * while the "Or", "OrNone" and isTrue helpers fall back to a default and let the rest through.
 * Which family a reader uses decides whether one bad value costs the whole answer, so swapping
 * helpers changes behaviour. The work-hours report mixes both: it stores the strict list's failure
 * and still reads the first driver's figures leniently.
 */
#include "models/inspection.h"

#include "core/app_error.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// For texts where absent and empty mean the same; fields that must tell them apart call readText
// directly and stay optional.
QString inspectionText(const Json& j, std::string_view key)
{
    return jr::readText(j, key).value_or(QString());
}

// One check's list, or the whole record's for another type or a check without any.
QStringList checkOrWholeList(const QString& type, const QStringList& morning, const QStringList& mid,
                             const QStringList& evening, const QStringList& whole)
{
    // A pointer picks the list without copying it. For "mid" with an empty mid list the whole
    // record's list is returned, and for an unknown type that list is chosen from the start.
    const QStringList* chosen = type == u"morning" ? &morning
                                : type == u"mid"   ? &mid
                                : type == u"evening" ? &evening
                                                     : &whole;
    return chosen->isEmpty() ? whole : *chosen;
}

} // namespace

InspectionRecord InspectionRecord::fromJson(const Json& j)
{
    // Must precede the value() calls for the media lists, which throw the library's own type error
    // on a non-object.
    jr::requireObject(j, "检查记录");
    InspectionRecord r;
    r.id = jr::readIntTruncating(j, "id").value_or(0);
    r.inspectionDate = inspectionText(j, "inspection_date");
    r.oilLevel = jr::readText(j, "oil_level");
    r.coolantLevel = jr::readText(j, "coolant_level");
    r.appearance = jr::readText(j, "appearance");
    r.tireCondition = jr::readText(j, "tire_condition");
    r.toolkitCheck = jr::readText(j, "toolkit_check");
    r.mentalState = jr::readText(j, "mental_state");
    r.ppeWearing = jr::readText(j, "ppe_wearing");
    // No fallback is given, so a reading that was not sent stays none and is not mistaken for a
    // measured 0.
    r.bloodPressureHigh = jr::readIntTruncating(j, "blood_pressure_high");
    r.bloodPressureLow = jr::readIntTruncating(j, "blood_pressure_low");
    r.overallStatus = jr::readText(j, "overall_status");
    r.abnormalDesc = jr::readText(j, "abnormal_desc");
    r.notes = jr::readText(j, "notes");
    r.startHours = jr::readReal(j, "start_hours");
    r.endHours = jr::readReal(j, "end_hours");
    r.fuelAmount = jr::readReal(j, "fuel_amount");
    r.parkingLocation = jr::readText(j, "parking_location");
    r.parkingSafety = jr::readText(j, "parking_safety");
    r.windowsLocked = jr::readText(j, "windows_locked");
    r.startKm = jr::readReal(j, "start_km");
    r.currentKm = jr::readReal(j, "current_km");
    r.riskIdentify = jr::readText(j, "risk_identify");
    r.safetyBriefing = jr::readText(j, "safety_briefing");
    r.workPermit = jr::readText(j, "work_permit");
    r.warningLine = jr::readText(j, "warning_line");
    r.radioCheck = jr::readText(j, "radio_check");
    r.crossOperation = jr::readText(j, "cross_operation");
    r.workLocation = jr::readText(j, "work_location");
    r.siteSupervisor = jr::readText(j, "site_supervisor");
    // The media keys go through photoList, not the strict readers, so a malformed list costs only
    // its media. An absent key is passed on as null.
    r.photos = jr::photoList(j.value("photos", Json()));
    r.videos = jr::photoList(j.value("videos", Json()));
    r.morningPhotos = jr::photoList(j.value("morning_photos", Json()));
    r.morningVideos = jr::photoList(j.value("morning_videos", Json()));
    r.midPhotos = jr::photoList(j.value("mid_photos", Json()));
    r.midVideos = jr::photoList(j.value("mid_videos", Json()));
    r.eveningPhotos = jr::photoList(j.value("evening_photos", Json()));
    r.eveningVideos = jr::photoList(j.value("evening_videos", Json()));
    r.plateNumber = jr::readText(j, "plate_number");
    r.vehicleType = jr::readText(j, "vehicle_type");
    r.driverName = jr::readText(j, "driver_name");
    r.createdAt = jr::readText(j, "created_at");
    r.updatedAt = jr::readText(j, "updated_at");
    // Nothing is stored from these keys, but a wrongly typed one throws here and discards the
    // record filled above.
    jr::checkNumbers(j, {"vehicle_id", "driver_id", "engine_hours"});
    jr::checkTexts(j, {"attendance_symbol", "inspection_type"});
    return r;
}

QStringList InspectionRecord::photosForType(const QString& type) const
{
    return checkOrWholeList(type, morningPhotos, midPhotos, eveningPhotos, photos);
}

QStringList InspectionRecord::videosForType(const QString& type) const
{
    return checkOrWholeList(type, morningVideos, midVideos, eveningVideos, videos);
}

QString InspectionRecord::ppeWearingLabel() const
{
    // An empty optional never equals a text, so an absent value takes the same label as any code
    // other than "missing".
    return ppeWearing == QStringLiteral("missing") ? QStringLiteral("缺失") : QStringLiteral("齐全");
}

QString InspectionRecord::mentalStateLabel() const
{
    // Works as the label above does: "abnormal" alone selects the first text, and none or any
    // other code gives the second.
    return mentalState == QStringLiteral("abnormal") ? QStringLiteral("不正常") : QStringLiteral("正常");
}

UninspectedVehicle UninspectedVehicle::fromJson(const Json& j)
{
    jr::requireObject(j, "未检车辆");
    UninspectedVehicle v;
    v.id = jr::readIntTruncating(j, "id").value_or(0);
    v.plateNumber = inspectionText(j, "plate_number");
    v.vehicleType = jr::readText(j, "vehicle_type");
    v.driverName = jr::readText(j, "driver_name");
    return v;
}

TodaySummary TodaySummary::fromJson(const Json& j)
{
    jr::requireObject(j, "今日概况");
    TodaySummary s;
    // An absent list is a null pointer and leaves no vehicles; an element that is no object fails
    // the summary.
    if (const Json* list = jr::readArray(j, "uninspected"))
        for (const Json& e : *list)
            s.uninspected << UninspectedVehicle::fromJson(e);
    s.totalVehicles = jr::readIntTruncating(j, "totalVehicles").value_or(0);
    s.inspectedCount = jr::readIntTruncating(j, "inspectedCount").value_or(0);
    // Has to follow the loop, since the fallback is the length of the list just read. Three listed
    // vehicles without a count give 3, while a count the server does send is kept even if it
    // differs from the list.
    s.uninspectedCount = jr::readIntTruncating(j, "uninspectedCount").value_or(s.uninspected.size());
    jr::checkTexts(j, {"date"});
    return s;
}

ParkingOverviewItem ParkingOverviewItem::fromJson(const Json& j)
{
    jr::requireObject(j, "停放记录");
    ParkingOverviewItem p;
    p.plateNumber = inspectionText(j, "plate_number");
    p.vehicleType = inspectionText(j, "vehicle_type");
    p.driverName = inspectionText(j, "driver_name");
    p.inspectionDate = inspectionText(j, "inspection_date");
    p.parkingLocation = inspectionText(j, "parking_location");
    // Rows without a shift get a group name of their own, the same one as the member's default, so
    // grouping by this text needs no special case.
    p.shift = jr::readText(j, "shift").value_or(QStringLiteral("未分组"));
    jr::checkNumbers(j, {"vehicle_id", "driver_id"});
    return p;
}

VehiclePosition VehiclePosition::fromJson(const Json& j)
{
    jr::requireObject(j, "车辆位置");
    VehiclePosition p;
    p.id = jr::readIntTruncating(j, "id").value_or(0);
    p.plateNumber = inspectionText(j, "plate_number");
    p.vehicleType = inspectionText(j, "vehicle_type");
    p.gpsLat = jr::readReal(j, "gps_lat");
    p.gpsLng = jr::readReal(j, "gps_lng");
    p.speedKmh = jr::readReal(j, "speed_kmh");
    p.engineRpm = jr::readIntTruncating(j, "engine_rpm");
    jr::checkTexts(j, {"recorded_at"});
    return p;
}

MachineTelemetry MachineTelemetry::fromJson(const Json& j)
{
    jr::requireObject(j, "遥测数据");
    MachineTelemetry t;
    t.source = inspectionText(j, "source");
    t.gpsLat = jr::readReal(j, "gps_lat");
    t.gpsLng = jr::readReal(j, "gps_lng");
    t.speedKmh = jr::readReal(j, "speed_kmh");
    t.engineRpm = jr::readIntTruncating(j, "engine_rpm");
    t.engineHours = jr::readReal(j, "engine_hours");
    t.totalFuelL = jr::readReal(j, "total_fuel_l");
    t.fuelRateLh = jr::readReal(j, "fuel_rate_lh");
    t.coolantTempC = jr::readReal(j, "coolant_temp_c");
    t.oilPressureKpa = jr::readReal(j, "oil_pressure_kpa");
    t.hydraulicPressureMpa = jr::readReal(j, "hydraulic_pressure_mpa");
    // Elements are not checked for type: a code sent as the number 5 is kept as "5", next to codes
    // sent as texts.
    if (const Json* codes = jr::readArray(j, "dtc_codes"))
        for (const Json& e : *codes)
            t.dtcCodes << jr::textForm(e);
    t.recordedAt = jr::readText(j, "recorded_at");
    t.currentDriver = jr::readText(j, "current_driver");
    jr::checkNumbers(j, {"payload_kg"});
    return t;
}

VehicleWorkStats VehicleWorkStats::fromJson(const Json& j)
{
    jr::requireObject(j, "车辆工时统计");
    VehicleWorkStats s;
    s.plateNumber = inspectionText(j, "plate_number");
    s.vehicleType = inspectionText(j, "vehicle_type");
    s.dispatchCount = jr::readIntTruncating(j, "dispatch_count").value_or(0);
    s.totalHours = jr::readReal(j, "total_hours").value_or(0.0);
    s.totalKm = jr::readReal(j, "total_km").value_or(0.0);
    s.totalFuel = jr::readReal(j, "total_fuel").value_or(0.0);
    jr::checkNumbers(j, {"vehicle_id", "total_records"});
    return s;
}

WorkHoursDay WorkHoursDay::fromJson(const Json& j)
{
    jr::requireObject(j, "工时明细");
    // Past the object check nothing here fails, so an odd value costs one cell and not the row. A
    // row that is no object still throws, and that fails the driver it belongs to.
    WorkHoursDay d;
    d.inspectionDate = jr::textOr(j, "inspection_date");
    d.plateNumber = jr::textOr(j, "plate_number", QStringLiteral("-"));
    d.vehicleType = jr::textOr(j, "vehicle_type");
    d.workHours = jr::realOr(j, "work_hours");
    d.drivenKm = jr::realOr(j, "driven_km");
    d.fuelAmount = jr::realOr(j, "fuel_amount");
    return d;
}

WorkHoursSummary WorkHoursSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "工时汇总");
    WorkHoursSummary s;
    s.driverName = inspectionText(j, "driver_name");
    s.totalHours = jr::readReal(j, "total_hours").value_or(0.0);
    s.totalFuel = jr::readReal(j, "total_fuel").value_or(0.0);
    s.totalKm = jr::readReal(j, "total_km").value_or(0.0);
    s.days = jr::readIntTruncating(j, "days").value_or(0);
    // The totals above are the server's own figures; they are not recomputed from these rows.
    if (const Json* rows = jr::readArray(j, "records"))
        for (const Json& row : *rows)
            s.records << WorkHoursDay::fromJson(row);
    return s;
}

WorkHoursReport WorkHoursReport::fromJson(const Json& j)
{
    jr::requireObject(j, "工时统计");
    WorkHoursReport r;
    // Only the strict reading of the driver list is guarded. A failure in any driver or daily row
    // ends here, so the lenient figures below are still read.
    try {
        if (const Json* list = jr::readArray(j, "summary"))
            for (const Json& e : *list)
                r.drivers << WorkHoursSummary::fromJson(e);
    } catch (...) {
        // Drivers read before the bad one are already in the list. If the second of three fails,
        // the first is dropped too, so that a partial list never passes for a complete one.
        r.drivers.clear();
        // Must be taken inside the handler, where the exception is current; it keeps the original
        // type for requireDrivers to throw again.
        r.driversFailure = std::current_exception();
    }
    // Fetched again without the array check, because readArray would throw once more on a
    // "summary" of the wrong type. The emptiness test is needed as well: indexing a constant empty
    // array is undefined behaviour.
    const Json* list = jr::member(j, "summary");
    if (list && list->is_array() && !list->empty()) {
        const Json& first = (*list)[0];
        r.firstTotalHours = jr::realFromText(first, "total_hours");
        r.firstTotalKm = jr::realFromText(first, "total_km");
        r.firstDays = jr::realFromText(first, "days");
    }
    return r;
}

QList<WorkHoursSummary> WorkHoursReport::requireDrivers() const
{
    // Reading the drivers member directly would show a failed list as a month without drivers. The
    // stored exception is not used up, so every call throws it again.
    if (driversFailure)
        std::rethrow_exception(driversFailure);
    return drivers;
}

TodayVehicle TodayVehicle::fromJson(const Json& j)
{
    TodayVehicle t;
    t.vehicleId = jr::intTruncatingOrNone(j, "vehicle_id");
    // The plate is read strictly, so a wrongly typed one fails the answer, but only when there is
    // an id. Without an id, plate and type stay none whatever they hold.
    if (t.vehicleId) {
        t.plateNumber = jr::readText(j, "plate_number");
        // Only the evening check uses the kind: one of the wrong type is no kind, and must not
        // cost the mid-shift check its vehicle.
        if (const Json* type = jr::member(j, "vehicle_type"); type && type->is_string())
            t.vehicleType = jr::qstr(type->get_ref<const std::string&>());
    }
    // Outside the id test, so the readings are kept even when no vehicle id could be read.
    t.startHours = jr::numberOrNone(j, "start_hours");
    t.startKm = jr::numberOrNone(j, "start_km");
    return t;
}

TodayStart TodayStart::fromJson(const Json& j)
{
    // The values are matched to the members by their order in the struct. Both have the same type,
    // so reordering the members would swap hours and kilometres without a compile error.
    return TodayStart{jr::numberOrNone(j, "start_hours"), jr::numberOrNone(j, "start_km")};
}

LastReading LastReading::fromJson(const Json& j)
{
    // Relies on member order as TodayStart does: hours first, then kilometres.
    return LastReading{jr::numberOrNone(j, "last_hours"), jr::numberOrNone(j, "last_km")};
}

PendingEvening PendingEvening::fromJson(const Json& j)
{
    PendingEvening p;
    // The text "true" or the number 1 does not count, so the check is then taken as another
    // driver's.
    p.isSelf = jr::isTrue(j, "is_self");
    p.date = jr::textOr(j, "date");
    p.driverName = jr::textOr(j, "driver_name");
    return p;
}

VehicleWithRecords VehicleWithRecords::fromJson(const Json& j)
{
    jr::requireObject(j, "列表项");
    VehicleWithRecords v;
    // A missing or unusable id becomes 0 and the vehicle stays in the list, so 0 here means no
    // known id.
    v.id = jr::intOr(j, "id");
    v.plateNumber = jr::textOr(j, "plate_number");
    v.vehicleType = jr::textOr(j, "vehicle_type");
    v.driverName = jr::textOr(j, "driver_name");
    v.dayCount = jr::intOr(j, "day_count");
    v.recordCount = jr::intOr(j, "record_count");
    return v;
}

VehicleRecordRow VehicleRecordRow::fromJson(const Json& j)
{
    jr::requireObject(j, "列表项");
    VehicleRecordRow r;
    r.id = jr::intOr(j, "id");
    // Kept beside the number because the number loses information: an id "17a" gives id 0 but
    // idText "17a".
    r.idText = jr::textForm(j.value("id", Json()));
    r.inspectionDate = jr::textOr(j, "inspection_date");
    r.inspectionType = jr::textOr(j, "inspection_type");
    r.riskIdentify = jr::textOr(j, "risk_identify");
    r.safetyBriefing = jr::textOr(j, "safety_briefing");
    r.createdAt = jr::textOr(j, "created_at");
    // Tested first because textOr alone would turn an absent or null time into an empty text, and
    // updatedAt has to stay none then.
    if (jr::has(j, "updated_at"))
        r.updatedAt = jr::textOr(j, "updated_at");
    // A reading sent as text is not converted: "12.5" gives 0 here, whereas the fuel amount below
    // accepts it as 12.5.
    r.startHours = jr::numberOrNone(j, "start_hours").value_or(0.0);
    r.startKm = jr::numberOrNone(j, "start_km").value_or(0.0);
    r.endHours = jr::numberOrNone(j, "end_hours").value_or(0.0);
    r.currentKm = jr::numberOrNone(j, "current_km").value_or(0.0);
    // One key is read in two ways: 2 gives a count of 2 and a number of 2.0, 1.5 gives no count
    // but 1.5, and the text "2" gives no count and 0.
    r.eveningCheckCount = jr::intOrNone(j, "evening_check_count");
    r.eveningCheckNumber = jr::numberOrNone(j, "evening_check_count").value_or(0.0);
    r.fuelAmount = jr::realOr(j, "fuel_amount");
    r.overallStatus = jr::textOr(j, "overall_status");
    r.driverName = jr::textOr(j, "driver_name");
    r.vehicleType = jr::textOr(j, "vehicle_type");
    return r;
}
