#pragma once
// The fleet vehicle record every feature shares (fault reports, assignments, inspections,
// administration, the driver's maintenance hint).
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

struct APP_EXPORT Vehicle {
    qint64 id = 0;
    QString plateNumber;
    QString vehicleType;
    std::optional<QString> model;
    std::optional<QString> vin;
    std::optional<QString> engineNumber;
    QString status = QStringLiteral("normal");
    std::optional<qint64> currentDriverId;
    std::optional<QString> driverName;
    std::optional<QString> driverPhone;
    std::optional<qint64> initialEngineHours;
    std::optional<qint64> maintenanceIntervalHours;
    std::optional<qint64> nextMaintenanceHours;
    std::optional<qint64> maintenanceIntervalMonths;
    std::optional<QString> nextMaintenanceDate;
    std::optional<QString> lastParkingLocation;
    std::optional<QString> lastParkingDate;
    std::optional<double> latestEndHours;
    std::optional<double> hourlyRate;
    std::optional<double> assetValue;
    std::optional<qint64> departmentId;
    std::optional<QString> purchaseDate;
    std::optional<QString> remark;

    // Throws FormatError for a missing id or any wrongly typed field.
    static Vehicle fromJson(const Json& json);
    // A server list in its order; a value that is not a list, or one bad item, fails it all.
    static QList<Vehicle> listFromJson(const Json& data);
    Json toJson() const;

    bool isNormal() const { return status == QLatin1String("normal"); }
    bool isRepairing() const { return status == QLatin1String("repairing"); }
    // "京A12345 (PC200)"; the plate alone when there is no model.
    QString displayLabel() const;
    // Due or nearly due: by date when a month interval is set, else by engine hours.
    bool needsMaintenance() const;

    bool operator==(const Vehicle&) const = default;
};
