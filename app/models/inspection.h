#pragma once
// The records of daily vehicle inspections and of the fleet views built on them (today's
// summary, parking places, telemetry, monthly work statistics and work hours).
//
// Each is read once from the server's JSON and never written back. Integers take any JSON
// number and drop the fraction; a value of the wrong JSON type at any key, keys read only
// for their type included, fails the record (FormatError) and with it the whole answer.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One vehicle's inspection entry of one day: the morning, mid-shift and evening checks.
struct APP_EXPORT InspectionRecord {
    qint64 id = 0;
    QString inspectionDate;
    // Morning check.
    std::optional<QString> oilLevel;      // "high", "mid", "low"
    std::optional<QString> coolantLevel;  // "high", "mid", "low"
    std::optional<QString> appearance;    // "normal", "damaged", "dirty"
    std::optional<QString> tireCondition; // "normal", "worn", "damaged"
    std::optional<QString> toolkitCheck;  // "ok", "missing"
    std::optional<QString> mentalState;   // "normal", "abnormal"
    std::optional<QString> ppeWearing;    // "ok", "missing"
    std::optional<qint64> bloodPressureHigh;
    std::optional<qint64> bloodPressureLow;
    std::optional<QString> overallStatus; // "normal", "abnormal"
    std::optional<QString> abnormalDesc;
    std::optional<QString> notes;
    std::optional<double> startHours;
    // Evening check.
    std::optional<double> endHours;
    std::optional<double> fuelAmount;
    std::optional<QString> parkingLocation;
    std::optional<QString> parkingSafety;
    std::optional<QString> windowsLocked;
    std::optional<double> startKm;
    std::optional<double> currentKm;
    // Mid-shift check.
    std::optional<QString> riskIdentify;
    std::optional<QString> safetyBriefing;
    std::optional<QString> workPermit;
    std::optional<QString> warningLine;
    std::optional<QString> radioCheck;
    std::optional<QString> crossOperation;
    std::optional<QString> workLocation;
    std::optional<QString> siteSupervisor;
    // Media references exactly as sent (full or server-relative addresses).
    QStringList photos; // the whole record's
    QStringList videos;
    QStringList morningPhotos;
    QStringList morningVideos;
    QStringList midPhotos;
    QStringList midVideos;
    QStringList eveningPhotos;
    QStringList eveningVideos;
    std::optional<QString> plateNumber;
    std::optional<QString> vehicleType;
    std::optional<QString> driverName;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // The media lists never fail the record: what does not read as a list is no media.
    static InspectionRecord fromJson(const Json& json);

    // The list of one check ("morning", "mid", "evening"); any other type, or a check
    // without any, gives the whole record's list.
    QStringList photosForType(const QString& type) const;
    QStringList videosForType(const QString& type) const;
    QString ppeWearingLabel() const;   // "缺失" or "齐全"
    QString mentalStateLabel() const;  // "不正常" or "正常"

    bool operator==(const InspectionRecord&) const = default;
};

struct APP_EXPORT UninspectedVehicle {
    qint64 id = 0;
    QString plateNumber;
    std::optional<QString> vehicleType;
    std::optional<QString> driverName;

    static UninspectedVehicle fromJson(const Json& json);
    bool operator==(const UninspectedVehicle&) const = default;
};

// Today's inspections over the fleet. Its own keys are camelCase.
struct APP_EXPORT TodaySummary {
    qint64 totalVehicles = 0;
    qint64 inspectedCount = 0;
    qint64 uninspectedCount = 0; // the list's length when the server leaves it out
    QList<UninspectedVehicle> uninspected; // in the server's order

    static TodaySummary fromJson(const Json& json);
    bool operator==(const TodaySummary&) const = default;
};

// Where a vehicle was last parked, by shift group.
struct APP_EXPORT ParkingOverviewItem {
    QString plateNumber;
    QString vehicleType;
    QString driverName;
    QString inspectionDate;
    QString parkingLocation;
    QString shift = QStringLiteral("未分组");

    static ParkingOverviewItem fromJson(const Json& json);
    bool operator==(const ParkingOverviewItem&) const = default;
};

// The last telemetry position of one vehicle.
struct APP_EXPORT VehiclePosition {
    qint64 id = 0;
    QString plateNumber;
    QString vehicleType;
    std::optional<double> gpsLat;
    std::optional<double> gpsLng;
    std::optional<double> speedKmh;
    std::optional<qint64> engineRpm;

    static VehiclePosition fromJson(const Json& json);
    bool operator==(const VehiclePosition&) const = default;
};

// The latest telemetry reading of one machine.
struct APP_EXPORT MachineTelemetry {
    QString source;
    std::optional<double> gpsLat;
    std::optional<double> gpsLng;
    std::optional<double> speedKmh;
    std::optional<qint64> engineRpm;
    std::optional<double> engineHours;
    std::optional<double> totalFuelL;
    std::optional<double> fuelRateLh;
    std::optional<double> coolantTempC;
    std::optional<double> oilPressureKpa;
    std::optional<double> hydraulicPressureMpa;
    QStringList dtcCodes; // each array element in its text form
    std::optional<QString> recordedAt;
    std::optional<QString> currentDriver;

    static MachineTelemetry fromJson(const Json& json);
    bool operator==(const MachineTelemetry&) const = default;
};

// One vehicle's work in a month.
struct APP_EXPORT VehicleWorkStats {
    QString plateNumber;
    QString vehicleType;
    qint64 dispatchCount = 0;
    double totalHours = 0.0;
    double totalKm = 0.0;
    double totalFuel = 0.0;

    static VehicleWorkStats fromJson(const Json& json);
    bool operator==(const VehicleWorkStats&) const = default;
};

// One driver's work hours of a month, from the "summary" list of the work-hours report.
struct APP_EXPORT WorkHoursSummary {
    QString driverName;
    double totalHours = 0.0;
    double totalFuel = 0.0;
    double totalKm = 0.0;
    qint64 days = 0;
    // The driver's daily rows, unchanged (include nlohmann/json.hpp to read them).
    QList<Json> records;

    WorkHoursSummary();
    ~WorkHoursSummary();
    WorkHoursSummary(const WorkHoursSummary&);
    WorkHoursSummary(WorkHoursSummary&&) noexcept;
    WorkHoursSummary& operator=(const WorkHoursSummary&);
    WorkHoursSummary& operator=(WorkHoursSummary&&) noexcept;

    static WorkHoursSummary fromJson(const Json& json);
    // The report's "summary" list in its order; an absent list is empty.
    static QList<WorkHoursSummary> listFromReport(const Json& report);
};
