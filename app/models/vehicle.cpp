/*
 * Converts fleet vehicle records between JSON and Vehicle, and decides whether a vehicle needs
 * maintenance soon. toJson writes the same keys fromJson reads, so a field added to one has to be
 * added to the other to survive a round trip. needsMaintenance works only on the stored fields and
 * the current date, and uses either the date rule or the engine-hour rule, never both.
 */
#include "models/vehicle.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "utils/json_list.h"
#include "utils/json_read.h"
#include "utils/time_fmt.h"

#include <nlohmann/json.hpp>

#include <algorithm>

Vehicle Vehicle::fromJson(const Json& j)
{
    Vehicle v;
    v.id = jr::requireIntTruncating(j, "id");
    v.plateNumber = jr::readText(j, "plate_number").value_or(QString());
    v.vehicleType = jr::readText(j, "vehicle_type").value_or(QString());
    v.model = jr::readText(j, "model");
    v.vin = jr::readText(j, "vin");
    v.engineNumber = jr::readText(j, "engine_number");
    // A record without a status is taken as "normal", so isNormal holds for it.
    v.status = jr::readText(j, "status").value_or(QStringLiteral("normal"));
    v.currentDriverId = jr::readIntTruncating(j, "current_driver_id");
    v.driverName = jr::readText(j, "driver_name");
    v.driverPhone = jr::readText(j, "driver_phone");
    v.initialEngineHours = jr::readIntTruncating(j, "initial_engine_hours");
    v.maintenanceIntervalHours = jr::readIntTruncating(j, "maintenance_interval_hours");
    v.nextMaintenanceHours = jr::readIntTruncating(j, "next_maintenance_hours");
    v.maintenanceIntervalMonths = jr::readIntTruncating(j, "maintenance_interval_months");
    v.nextMaintenanceDate = jr::readText(j, "next_maintenance_date");
    v.lastParkingLocation = jr::readText(j, "last_parking_location");
    v.lastParkingDate = jr::readText(j, "last_parking_date");
    v.latestEndHours = jr::readReal(j, "latest_end_hours");
    v.hourlyRate = jr::readReal(j, "hourly_rate");
    v.assetValue = jr::readReal(j, "asset_value");
    v.departmentId = jr::readIntTruncating(j, "department_id");
    v.purchaseDate = jr::readText(j, "purchase_date");
    v.remark = jr::readText(j, "remark");
    return v;
}

QList<Vehicle> Vehicle::listFromJson(const Json& data)
{
    // Null is no list here either.
    if (!data.is_array())
        throw FormatError(QStringLiteral("数据格式错误: 车辆列表应为列表"));
    return jr::recordList<Vehicle>(data, QStringLiteral("数据格式错误: 车辆列表应为列表"));
}

namespace {
// Converts an optional to its JSON value or to null. The branch is chosen at compile time because
// a QString must first go through jr::utf8, while numbers convert to Json directly.
template <typename T>
Json orNull(const std::optional<T>& v)
{
    if (!v)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return jr::utf8(*v);
    else
        return *v;
}
} // namespace

Json Vehicle::toJson() const
{
    // nlohmann makes an object of a braced list only when each element is a pair starting with a
    // string; one entry of another shape would turn the whole result into an array.
    return Json{
        {"id", id},
        {"plate_number", jr::utf8(plateNumber)},
        {"vehicle_type", jr::utf8(vehicleType)},
        {"model", orNull(model)},
        {"vin", orNull(vin)},
        {"engine_number", orNull(engineNumber)},
        {"status", jr::utf8(status)},
        {"current_driver_id", orNull(currentDriverId)},
        {"driver_name", orNull(driverName)},
        {"driver_phone", orNull(driverPhone)},
        {"initial_engine_hours", orNull(initialEngineHours)},
        {"maintenance_interval_hours", orNull(maintenanceIntervalHours)},
        {"next_maintenance_hours", orNull(nextMaintenanceHours)},
        {"maintenance_interval_months", orNull(maintenanceIntervalMonths)},
        {"next_maintenance_date", orNull(nextMaintenanceDate)},
        {"last_parking_location", orNull(lastParkingLocation)},
        {"last_parking_date", orNull(lastParkingDate)},
        {"latest_end_hours", orNull(latestEndHours)},
        {"hourly_rate", orNull(hourlyRate)},
        {"asset_value", orNull(assetValue)},
        {"department_id", orNull(departmentId)},
        {"purchase_date", orNull(purchaseDate)},
        {"remark", orNull(remark)},
    };
}

QString Vehicle::displayLabel() const
{
    return model ? plateNumber + QStringLiteral(" (") + *model + QLatin1Char(')') : plateNumber;
}

bool Vehicle::needsMaintenance() const
{
    // An unset interval counts as 0 and, like a negative one, selects the engine-hour rule below.
    const qint64 months = maintenanceIntervalMonths.value_or(0);
    if (months >= 1) {
        // A month interval rules out the hour check entirely: without a readable date there is no
        // hint, however many hours the engine has run.
        if (!nextMaintenanceDate || nextMaintenanceDate->isEmpty())
            return false;
        const auto due = TimeFmt::parse(*nextMaintenanceDate);
        if (!due)
            return false;
        // Calendar days, midnight to midnight; a due time with a zone counts by its UTC day.
        constexpr qint64 dayMicros = 86'400'000'000;
        // epochMicros takes the clock time as written, so the offset is subtracted to reach UTC:
        // 02:00 at +08:00 on 2 May becomes 18:00 on 1 May.
        const qint64 dueMicros = due->epochMicros() - qint64(due->offsetSeconds.value_or(0)) * 1'000'000;
        // Division truncates toward zero, so a negative remainder takes one more day off: one
        // microsecond before 1970 is day -1, not day 0.
        const qint64 dueDay = dueMicros / dayMicros - (dueMicros % dayMicros < 0 ? 1 : 0);
        // The difference of Julian day numbers gives days since 1970, the same scale as dueDay.
        const qint64 today = Clock::now().date().toJulianDay() - QDate(1970, 1, 1).toJulianDay();
        const qint64 daysLeft = dueDay - today;
        // The warning starts three days ahead per interval month but at least seven: 2 months give
        // 7 days, 6 months give 18. Overdue dates are negative and pass as well. Capping the
        // months keeps the product from overflowing.
        return daysLeft <= std::max<qint64>(3 * std::min<qint64>(months, 1'000'000), 7);
    }
    // The hour rule needs both readings and a positive target; with either missing there is
    // nothing to compare.
    if (!nextMaintenanceHours || !latestEndHours || *nextMaintenanceHours <= 0)
        return false;
    const double interval = double(maintenanceIntervalHours.value_or(500));
    // Warns within the last tenth of the interval, taken as 500 when unset: with a target of 1000
    // hours and an interval of 500, from 950 hours on.
    return double(*nextMaintenanceHours) - *latestEndHours <= 0.1 * interval;
}
