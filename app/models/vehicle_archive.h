#pragma once
// The archive's master record of one vehicle or machine, with the maintenance rules the archive
// pages share. Read only from server JSON: the form builds its own payload.
//
// "id" and "vehicle_id" must be JSON integers and the two maintenance dates JSON text when
// present, else the whole record fails (FormatError). Every other odd value takes the field's
// default: whole numbers go through their text form (500 and "500" read 500; 500.5 and 500.0
// are no whole number), reals take any number or numeric text, flags are true only for 1 or true.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct APP_EXPORT VehicleArchive {
    qint64 id = 0;
    qint64 vehicleId = 0; // the fleet vehicle; 0 when the entry has none
    QString plateNumber;
    std::optional<QString> department;
    std::optional<QString> vehicleType;
    std::optional<QString> model;
    std::optional<QString> manufactureDate;
    std::optional<QString> purchaseDate;
    std::optional<QString> vin;
    std::optional<QString> insuranceExpiry;
    std::optional<QString> inspectionDate;
    qint64 maintenanceInterval = 500; // engine hours
    qint64 nextMaintenanceHours = 0;
    qint64 maintenanceIntervalKm = 0;
    qint64 nextMaintenanceKm = 0;
    double currentKm = 0;
    double currentHours = 0;
    qint64 maintenanceIntervalMonths = 0;
    std::optional<QString> nextMaintenanceDate;
    double hourlyRate = 0;
    bool hasBehaviorMonitor = false;
    bool has360Camera = false;
    double assetValue = 0;
    QStringList photos;
    std::optional<QString> vehicleStatus;
    std::optional<QString> driverName;
    std::optional<QString> createdAt;

    static VehicleArchive fromJson(const Json& json);
    // A server list in its order; a value that is not a list, an element that is not an
    // object or one unreadable record fails it all.
    static QList<VehicleArchive> listFromJson(const Json& data);
    // Truck cranes, aerial work vehicles and tractor units are serviced by date and read in
    // kilometres (fuel in litres per 100 km); every other type, and none, in engine hours.
    static bool isDateMaintenanceType(const std::optional<QString>& type);

    bool useHoursMaintenance() const;
    // Whole 24-hour days from now to the due date, truncated toward zero; 0 without a date or
    // for a date that does not parse.
    qint64 daysUntilDateMaintenance() const;
    bool needsMaintenanceAlert() const;
    // "未设置", "保养过期", "正常" or "即将保养".
    QString dateStatus() const;

    bool operator==(const VehicleArchive&) const = default;
};

// A record as the archive form sends it on create and update: texts as typed (trimmed), the
// figures already settled by the form.
struct APP_EXPORT VehicleArchivePayload {
    QString plateNumber;
    QString department;
    QString vehicleType;
    QString model;
    QString manufactureDate;
    QString purchaseDate;
    double assetValue = 0;
    double hourlyRate = 0;
    QString vin;
    QString insuranceExpiry;
    QString inspectionDate;
    qint64 maintenanceInterval = 0; // hours
    qint64 nextMaintenanceHours = 0;
    qint64 maintenanceIntervalMonths = 0;
    QString nextMaintenanceDate;
    qint64 nextMaintenanceKm = 0;
    bool hasBehaviorMonitor = false;
    bool has360Camera = false;
    QStringList photos;

    Json toJson() const;
};
