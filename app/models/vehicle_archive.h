#pragma once
// The vehicle archive's records. For now only the rule that tells a vehicle kept in
// kilometres from one kept in engine hours, which the ledger and the check forms read.
#include "app_export.h"

#include <QString>
#include <optional>

struct APP_EXPORT VehicleArchive {
    // Truck cranes, aerial work vehicles and tractor units are serviced by date and read in
    // kilometres (fuel in litres per 100 km); every other type, and none, in engine hours.
    static bool isDateMaintenanceType(const std::optional<QString>& vehicleType);
};
