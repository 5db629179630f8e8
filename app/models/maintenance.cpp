/*
 * Turns the server's maintenance JSON into value records and builds the short Chinese texts shown
 * for them. Each reader first insists on an object, then fills a local record field by field, so a
 * failing read throws before any record is returned. The display methods work only from the stored
 * status, mode and figures and change nothing.
 */
#include "models/maintenance.h"

#include "utils/json_read.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

QString maintenanceText(const Json& json, std::string_view key, const QString& fallback = {})
{
    return jr::readText(json, key).value_or(fallback);
}

// Whole hours, halves away from zero; a figure that rounds to zero shows no minus.
QString wholeHours(double hours)
{
    // std::round(-0.4) gives -0.0, which would print as "-0"; adding 0.0 makes it positive zero.
    return QString::number(std::round(hours) + 0.0, 'f', 0);
}

} // namespace

MaintenanceStatus MaintenanceStatus::fromJson(const Json& json)
{
    jr::requireObject(json, "保养状态");
    MaintenanceStatus s;
    s.vehicleId = jr::readIntTruncating(json, "vehicle_id").value_or(0);
    s.plateNumber = maintenanceText(json, "plate_number");
    s.vehicleType = maintenanceText(json, "vehicle_type");
    s.model = jr::readText(json, "model");
    // The fallback overwrites the member's initializer, so changing the default in the header
    // alone would not affect records read from JSON.
    s.maintenanceMode = maintenanceText(json, "maintenance_mode", QStringLiteral("hours"));
    // Hour and date figures are both read whatever the mode is; the mode matters only when the
    // remainder is displayed.
    s.nextMaintenanceHours = jr::readReal(json, "next_maintenance_hours").value_or(0);
    s.maintenanceIntervalHours = jr::readReal(json, "maintenance_interval_hours").value_or(0);
    s.currentHours = jr::readReal(json, "current_hours").value_or(0);
    s.currentKm = jr::readReal(json, "current_km").value_or(0);
    s.remainingHours = jr::readReal(json, "remaining_hours").value_or(0);
    s.maintenanceIntervalMonths = jr::readIntTruncating(json, "maintenance_interval_months").value_or(0);
    s.nextMaintenanceDate = jr::readText(json, "next_maintenance_date");
    s.remainingDays = jr::readIntTruncating(json, "remaining_days").value_or(0);
    s.lastMaintenanceDate = jr::readText(json, "last_maintenance_date");
    s.status = maintenanceText(json, "status", QStringLiteral("normal"));
    return s;
}

bool MaintenanceStatus::isDateMode() const
{
    return maintenanceMode == u"date";
}

bool MaintenanceStatus::isAlert() const
{
    return status == u"overdue" || status == u"soon";
}

QString MaintenanceStatus::remainingDisplay() const
{
    const bool overdue = status == u"overdue";
    // Tested before the mode, so an unscheduled vehicle never shows a default zero as a remainder.
    if (status == u"none")
        return QStringLiteral("未设置保养");
    if (isDateMode())
        return overdue ? QStringLiteral("已超 %1天").arg(std::abs(remainingDays))
                       : QStringLiteral("剩余 %1天").arg(remainingDays);
    // Rounding can hide a small overrun: overdue at -0.4 reads "已超 0h", while 36.5 left reads "剩余
    // 37h".
    return overdue ? QStringLiteral("已超 %1h").arg(wholeHours(std::fabs(remainingHours)))
                   : QStringLiteral("剩余 %1h").arg(wholeHours(remainingHours));
}

MaintenanceRecord MaintenanceRecord::fromJson(const Json& json)
{
    jr::requireObject(json, "保养记录");
    MaintenanceRecord r;
    r.id = jr::readIntTruncating(json, "id").value_or(0);
    r.maintenanceDate = maintenanceText(json, "maintenance_date");
    r.currentHours = jr::readReal(json, "current_hours").value_or(0);
    r.currentKm = jr::readReal(json, "current_km").value_or(0);
    r.maintenanceType = maintenanceText(json, "maintenance_type", QStringLiteral("regular"));
    r.description = maintenanceText(json, "description");
    r.cost = jr::readReal(json, "cost").value_or(0);
    r.operatorName = maintenanceText(json, "operator_name");
    r.createdAt = maintenanceText(json, "created_at");
    return r;
}

QString MaintenanceRecord::typeLabel(const QString& type)
{
    if (type == u"regular")
        return QStringLiteral("常规保养");
    if (type == u"repair")
        return QStringLiteral("维修");
    // An unknown code stays visible as it came instead of turning blank.
    return type;
}
