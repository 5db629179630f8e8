#pragma once
// The server's maintenance schedule of each vehicle and its record history. The client
// computes none of these figures: it shows them as they come.
//
// Integers take any JSON number (a fraction dropped toward zero), reals any number, texts
// JSON strings only; absent or null gives the default. Any other JSON type fails the record
// (FormatError), and with it the whole list.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <optional>

struct APP_EXPORT MaintenanceStatus {
    qint64 vehicleId = 0;
    QString plateNumber;
    QString vehicleType;
    std::optional<QString> model;
    QString maintenanceMode = QStringLiteral("hours"); // "hours" or "date"
    double nextMaintenanceHours = 0;
    double maintenanceIntervalHours = 0;
    double currentHours = 0;
    double currentKm = 0;
    double remainingHours = 0;
    qint64 maintenanceIntervalMonths = 0;
    std::optional<QString> nextMaintenanceDate;
    qint64 remainingDays = 0;
    std::optional<QString> lastMaintenanceDate;
    QString status = QStringLiteral("normal"); // "none", "normal", "soon" or "overdue"

    static MaintenanceStatus fromJson(const Json& json);

    // Only exactly "date": any other mode is an hours schedule.
    bool isDateMode() const;
    bool isAlert() const; // "overdue" or "soon"
    // "未设置保养", "已超 3天", "剩余 36h" ...: the status decides, not the figure's sign.
    QString remainingDisplay() const;

    bool operator==(const MaintenanceStatus&) const = default;
};

struct APP_EXPORT MaintenanceRecord {
    qint64 id = 0;
    QString maintenanceDate;
    double currentHours = 0;
    double currentKm = 0;
    QString maintenanceType = QStringLiteral("regular");
    QString description;
    double cost = 0;
    QString operatorName;
    QString createdAt;

    static MaintenanceRecord fromJson(const Json& json);
    // "常规保养", "维修", or the type as it came.
    static QString typeLabel(const QString& type);

    bool operator==(const MaintenanceRecord&) const = default;
};
