/*
 * Reads vehicle archive records leniently, derives their maintenance alerts and status texts, and
 * builds the body that saves an archive. The helpers at the top decide what a missing or odd value
 * becomes, so the rules further down work on plain numbers. A positive month interval switches a
 * vehicle to maintenance by date; otherwise engine hours count. needsMaintenanceAlert and
 * dateStatus both rely on daysUntilDateMaintenance and archiveDateWindow, which keeps the alert
 * and the text in step.
 */
#include "models/vehicle_archive.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "utils/json_list.h"
#include "utils/json_read.h"
#include "utils/time_fmt.h"

#include <QDateTime>
#include <QTimeZone>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Absent or null is none; anything else its text form.
std::optional<QString> archiveOptionalText(const Json& j, std::string_view key)
{
    const Json* v = jr::member(j, key);
    if (!v || v->is_null())
        return std::nullopt;
    return jr::textForm(*v);
}

// A whole number written as one ("500", 500); a real such as 500.0 is not.
qint64 archiveWholeOr(const Json& j, std::string_view key, qint64 fallback)
{
    const Json* v = jr::member(j, key);
    if (!v || v->is_null())
        return fallback;
    bool ok = false;
    // Going through the text form lets a number and a quoted number share one path. toLongLong
    // accepts only a complete whole number within range; for "12h" or an overflowing value ok is
    // false and the fallback is used.
    const qint64 n = jr::textForm(*v).toLongLong(&ok);
    return ok ? n : fallback;
}

// Unlike archiveWholeOr it has no choice of fallback: a missing or unreadable value is 0, so
// callers cannot tell it from a real 0.
double archiveRealOr(const Json& j, std::string_view key)
{
    const Json* v = jr::member(j, key);
    if (!v || v->is_null())
        return 0;
    bool ok = false;
    const double d = jr::textForm(*v).toDouble(&ok);
    // "nan" and "inf" read as numbers but would poison every comparison after them.
    return ok && std::isfinite(d) ? d : 0;
}

// Photos may come as a JSON array, as a string holding such an array, or as a string with a single
// entry. Any other type, like an absent key, gives an empty list.
QStringList archivePhotos(const Json* v)
{
    QStringList out;
    if (!v)
        return out;
    if (v->is_array()) {
        for (const Json& e : *v)
            out << jr::textForm(e);
        return out;
    }
    if (!v->is_string())
        return out;
    QString text = jr::qstr(v->get_ref<const std::string&>());
    // A string that does not open with a bracket is one photo and is kept whole, commas included.
    if (!text.startsWith(QLatin1Char('['))) {
        if (!text.isEmpty())
            out << text;
        return out;
    }
    // Stripping brackets and quotes leaves a comma-separated list: ["a.jpg","b.jpg"] becomes
    // a.jpg,b.jpg and splits into two entries, while [] becomes an empty text whose single blank
    // part is dropped.
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    // Parts keep their own blanks: only an all-blank part is dropped.
    for (const QString& part : text.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            out << part;
    return out;
}

// Days of warning before a date maintenance: 3 per interval month, at least a week.
qint64 archiveDateWindow(qint64 months)
{
    // 2 months give 7 days, since 6 is below the minimum, and 4 months give 12. The clamp keeps
    // the product within 64 bits for absurdly large intervals.
    return std::max<qint64>(3 * std::clamp<qint64>(months, 0, 1'000'000'000), 7);
}

} // namespace

VehicleArchive VehicleArchive::fromJson(const Json& j)
{
    jr::requireObject(j, "车辆档案");
    // This key is only checked; its value is not stored in the archive.
    jr::checkTexts(j, {"last_maintenance_date"});
    VehicleArchive a;
    a.id = jr::readInt(j, "id").value_or(0);
    a.vehicleId = jr::readInt(j, "vehicle_id").value_or(0);
    a.plateNumber = archiveOptionalText(j, "plate_number").value_or(QString());
    a.department = archiveOptionalText(j, "department");
    a.vehicleType = archiveOptionalText(j, "vehicle_type");
    a.model = archiveOptionalText(j, "model");
    a.manufactureDate = archiveOptionalText(j, "manufacture_date");
    a.purchaseDate = archiveOptionalText(j, "purchase_date");
    a.vin = archiveOptionalText(j, "vin");
    a.insuranceExpiry = archiveOptionalText(j, "insurance_expiry");
    a.inspectionDate = archiveOptionalText(j, "inspection_date");
    // A missing or unreadable hour interval becomes 500, but a sent 0 is kept, and
    // useHoursMaintenance is then false.
    a.maintenanceInterval = archiveWholeOr(j, "maintenance_interval", 500);
    a.nextMaintenanceHours = archiveWholeOr(j, "next_maintenance_hours", 0);
    a.maintenanceIntervalKm = archiveWholeOr(j, "maintenance_interval_km", 0);
    a.nextMaintenanceKm = archiveWholeOr(j, "next_maintenance_km", 0);
    a.currentKm = archiveRealOr(j, "current_km");
    a.currentHours = archiveRealOr(j, "current_hours");
    a.maintenanceIntervalMonths = archiveWholeOr(j, "maintenance_interval_months", 0);
    a.nextMaintenanceDate = jr::readText(j, "next_maintenance_date");
    a.hourlyRate = archiveRealOr(j, "hourly_rate");
    a.hasBehaviorMonitor = jr::isTrueOrOne(j, "has_behavior_monitor");
    a.has360Camera = jr::isTrueOrOne(j, "has_360_camera");
    a.assetValue = archiveRealOr(j, "asset_value");
    a.photos = archivePhotos(jr::member(j, "photos"));
    a.vehicleStatus = archiveOptionalText(j, "vehicle_status");
    a.driverName = archiveOptionalText(j, "driver_name");
    a.createdAt = archiveOptionalText(j, "created_at");
    return a;
}

QList<VehicleArchive> VehicleArchive::listFromJson(const Json& data)
{
    // Null is no list here either.
    if (!data.is_array())
        throw FormatError(QStringLiteral("数据格式错误: 车辆档案应为列表"));
    return jr::recordList<VehicleArchive>(data, QStringLiteral("数据格式错误: 车辆档案应为列表"));
}

bool VehicleArchive::isDateMaintenanceType(const std::optional<QString>& type)
{
    if (!type)
        return false;
    // Matches anywhere in the text, so a longer type name containing one of these words counts
    // too.
    for (const char16_t* word : {u"随车吊", u"高空车", u"牵引车"})
        if (type->contains(QStringView(word)))
            return true;
    return false;
}

bool VehicleArchive::useHoursMaintenance() const
{
    // Months take precedence: an hour interval has no say once a month interval is set.
    return maintenanceIntervalMonths <= 0 && maintenanceInterval > 0;
}

// Whole days left until the due moment, negative once at least a full day has passed. A missing or
// unreadable date gives 0, the same as due now, so callers test for a missing date first; an
// unreadable one counts as inside the warning window.
qint64 VehicleArchive::daysUntilDateMaintenance() const
{
    if (!nextMaintenanceDate || nextMaintenanceDate->isEmpty())
        return 0;
    const auto p = TimeFmt::parse(*nextMaintenanceDate);
    if (!p)
        return 0;
    qint64 dueMs = 0;
    if (p->offsetSeconds) {
        // A written offset fixes the exact moment: the clock time minus the offset is UTC, then
        // cut to milliseconds to match Clock::nowMs.
        dueMs = (p->epochMicros() - qint64(*p->offsetSeconds) * 1'000'000) / 1000;
    } else {
        // No zone: the device's local time (a date alone is its local midnight).
        if (p->year < -9999 || p->year > 9999)
            return 0;
        const QDateTime local(QDate(int(p->year), p->month, p->day),
                              QTime(p->hour, p->minute, p->second, p->microsecond / 1000));
        if (!local.isValid())
            return 0;
        dueMs = local.toMSecsSinceEpoch();
    }
    constexpr qint64 dayMs = 86'400'000;
    // 36 hours ahead gives 1, and 12 hours past gives 0, so a date turns negative only 24 hours
    // after its moment. This counts elapsed time from now, not calendar days.
    return (dueMs - Clock::nowMs()) / dayMs; // C++ division truncates toward zero
}

bool VehicleArchive::needsMaintenanceAlert() const
{
    // Hour rule, reached with no month interval. A target of 0 or less means none is set.
    if (maintenanceIntervalMonths < 1) {
        if (nextMaintenanceHours <= 0)
            return false;
        // An interval of 0 or less is replaced by 500 so that the warning margin stays positive: a
        // target of 1000 hours then alerts from 950 on.
        const double interval = maintenanceInterval > 0 ? double(maintenanceInterval) : 500.0;
        return double(nextMaintenanceHours) - currentHours <= interval / 10.0;
    }
    if (!nextMaintenanceDate || nextMaintenanceDate->isEmpty())
        return false;
    // Overdue days are negative and therefore alert too; the window has no lower limit.
    return daysUntilDateMaintenance() <= archiveDateWindow(maintenanceIntervalMonths);
}

QString VehicleArchive::dateStatus() const
{
    // Covers vehicles maintained by hours as well: without a month interval they have no date
    // status.
    if (maintenanceIntervalMonths <= 0 || !nextMaintenanceDate || nextMaintenanceDate->isEmpty())
        return QStringLiteral("未设置");
    const qint64 d = daysUntilDateMaintenance();
    // Tested before the window, because a negative count would otherwise fall through to "即将保养".
    if (d < 0)
        return QStringLiteral("保养过期");
    // With 4 months the window is 12 days: 13 days left is "正常", while 12 down to 0 is "即将保养".
    if (d > archiveDateWindow(maintenanceIntervalMonths))
        return QStringLiteral("正常");
    return QStringLiteral("即将保养");
}

Json VehicleArchivePayload::toJson() const
{
    // Each key is written on every save, with unset texts going out as empty strings and not as
    // null.
    Json body = Json::object();
    body["plate_number"] = jr::utf8(plateNumber);
    body["department"] = jr::utf8(department);
    body["vehicle_type"] = jr::utf8(vehicleType);
    body["model"] = jr::utf8(model);
    body["manufacture_date"] = jr::utf8(manufactureDate);
    body["purchase_date"] = jr::utf8(purchaseDate);
    body["asset_value"] = assetValue;
    body["hourly_rate"] = hourlyRate;
    body["vin"] = jr::utf8(vin);
    body["insurance_expiry"] = jr::utf8(insuranceExpiry);
    body["inspection_date"] = jr::utf8(inspectionDate);
    body["maintenance_interval"] = maintenanceInterval;
    body["next_maintenance_hours"] = nextMaintenanceHours;
    body["maintenance_interval_months"] = maintenanceIntervalMonths;
    body["next_maintenance_date"] = jr::utf8(nextMaintenanceDate);
    // The kilometre interval goes out as a constant 0, while the next kilometre target comes from
    // the payload.
    body["maintenance_interval_km"] = 0;
    body["next_maintenance_km"] = nextMaintenanceKm;
    body["has_behavior_monitor"] = hasBehaviorMonitor;
    body["has_360_camera"] = has360Camera;
    // Starting from an explicit array makes a payload without photos send [] where a default Json
    // would send null.
    Json list = Json::array();
    for (const QString& p : photos)
        list.push_back(jr::utf8(p));
    body["photos"] = list;
    return body;
}
