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
#include <exception>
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
    std::optional<QString> vehicleType; // a text only; anything else is none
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
    std::optional<QString> vehicleType; // a text only; anything else is none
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

// One day of a driver in the work-hours report. Read leniently: a value of another type is
// its default, and the row shows what it can.
struct APP_EXPORT WorkHoursDay {
    QString inspectionDate;
    QString plateNumber = QStringLiteral("-");
    QString vehicleType;
    double workHours = 0.0;
    double drivenKm = 0.0;
    double fuelAmount = 0.0;

    static WorkHoursDay fromJson(const Json& json);
    bool operator==(const WorkHoursDay&) const = default;
};

// One driver's work hours of a month, from the "summary" list of the work-hours report.
struct APP_EXPORT WorkHoursSummary {
    QString driverName;
    double totalHours = 0.0;
    double totalFuel = 0.0;
    double totalKm = 0.0;
    qint64 days = 0;
    QList<WorkHoursDay> records; // the driver's daily rows, in the server's order

    static WorkHoursSummary fromJson(const Json& json);
    bool operator==(const WorkHoursSummary&) const = default;
};

// The work-hours report of a month. Its driver list follows WorkHoursSummary's strict rules,
// but a list that breaks them does not fail the report: the profile's figures are read from
// the first driver row leniently and must survive it, so the failure is kept for the pages
// that show the list.
struct APP_EXPORT WorkHoursReport {
    QList<WorkHoursSummary> drivers; // empty while driversFailure is set
    std::exception_ptr driversFailure;
    // The first driver row's figures, each read from its text form ("12.5" and 12.5); none
    // where that row, or the whole list, is missing or gives no number.
    std::optional<double> firstTotalHours;
    std::optional<double> firstTotalKm;
    std::optional<double> firstDays;

    // Fails only when the report is not an object.
    static WorkHoursReport fromJson(const Json& json);
    // The driver list, or the failure that kept it from being read.
    QList<WorkHoursSummary> requireDrivers() const;
};

// The vehicle the signed-in driver inspected today, with the morning readings; every field
// none when the server knows none. The plate (strictly) and type are read only with an id.
struct APP_EXPORT TodayVehicle {
    std::optional<qint64> vehicleId; // a number that fits an id, its fraction dropped
    std::optional<QString> plateNumber;
    std::optional<QString> vehicleType; // a text only; anything else is none
    std::optional<double> startHours; // numbers only
    std::optional<double> startKm;

    static TodayVehicle fromJson(const Json& json);
    bool operator==(const TodayVehicle&) const = default;
};

// Today's morning readings of one vehicle; a value that is no number is none.
struct APP_EXPORT TodayStart {
    std::optional<double> startHours;
    std::optional<double> startKm;

    static TodayStart fromJson(const Json& json);
    bool operator==(const TodayStart&) const = default;
};

// A vehicle's last readings; a value that is no number is none.
struct APP_EXPORT LastReading {
    std::optional<double> lastHours;
    std::optional<double> lastKm;

    static LastReading fromJson(const Json& json);
    bool operator==(const LastReading&) const = default;
};

// A morning check of the vehicle still waiting for its evening check. Read leniently.
struct APP_EXPORT PendingEvening {
    bool isSelf = false; // only the JSON boolean true
    QString date;
    QString driverName;

    static PendingEvening fromJson(const Json& json);
    bool operator==(const PendingEvening&) const = default;
};

// One vehicle of the all-records list. Read leniently: the card shows what it can.
struct APP_EXPORT VehicleWithRecords {
    qint64 id = 0;
    QString plateNumber;
    QString vehicleType;
    QString driverName;
    qint64 dayCount = 0;
    qint64 recordCount = 0;

    static VehicleWithRecords fromJson(const Json& json);
    bool operator==(const VehicleWithRecords&) const = default;
};

// One vehicle-day row of a vehicle's records, read leniently for the list that splits it into
// its checks. Readings count only as JSON numbers (0 otherwise).
struct APP_EXPORT VehicleRecordRow {
    qint64 id = 0;  // for the detail link: a number or a text of digits, else 0
    QString idText; // the id's text form, which orders rows of one day and time
    QString inspectionDate;
    QString inspectionType;
    QString riskIdentify;
    QString safetyBriefing;
    QString createdAt;
    std::optional<QString> updatedAt; // none when absent or null
    double startHours = 0.0;
    double startKm = 0.0;
    double endHours = 0.0;
    double currentKm = 0.0;
    // The evening checks as a whole count (none for a fraction or a text), and as any number.
    std::optional<qint64> eveningCheckCount;
    double eveningCheckNumber = 0.0;
    double fuelAmount = 0.0; // any number or a text of one, else 0
    QString overallStatus;
    QString driverName;
    QString vehicleType;

    static VehicleRecordRow fromJson(const Json& json);
    bool operator==(const VehicleRecordRow&) const = default;
};

// A check the server took, or one the client keeps in its offline queue to send later.
struct APP_EXPORT CheckSubmitResult {
    bool queued = false;
};
