#pragma once
// The dispatch board's application analysis of one period (day, month or year) and the
// current month's work figures of vehicles and drivers. Read strictly: a count that is not a
// JSON integer, a list element that is not an object, "types" that is not an object of
// numbers or a "percentage" that is not a number fails the whole read with FormatError.
// Labels, plates and types take any JSON value in its text form.
#include "app_export.h"
#include "models/inspection.h"
#include "utils/json.h"

#include <QList>
#include <QPair>
#include <QString>

struct APP_EXPORT TypeCount {
    QString vehicleType;
    qint64 count = 0;

    static TypeCount fromJson(const Json& json);
    bool operator==(const TypeCount&) const = default;
};

struct APP_EXPORT TrendPoint {
    QString label;
    qint64 count = 0; // all applications of the point
    // Applications per vehicle type, in the server's key order, each cut to an integer.
    QList<QPair<QString, qint64>> types;

    static TrendPoint fromJson(const Json& json);
    qint64 typeCount(const QString& type) const; // 0 when the point lacks it
    bool operator==(const TrendPoint&) const = default;
};

struct APP_EXPORT VehicleRank {
    QString plateNumber;
    QString vehicleType;
    qint64 count = 0;

    static VehicleRank fromJson(const Json& json);
    QString countLabel() const; // "12次"
    bool operator==(const VehicleRank&) const = default;
};

struct APP_EXPORT ApplicationAnalysis {
    qint64 totalCount = 0;
    QList<TypeCount> byType;
    QList<TrendPoint> trend;
    QList<VehicleRank> vehicleRanking;

    static ApplicationAnalysis fromJson(const Json& json);
    bool operator==(const ApplicationAnalysis&) const = default;
};

// The current month's work reports, as the board's work ranks read them.
struct APP_EXPORT KanbanWorkRank {
    QList<VehicleWorkStats> vehicles;
    QList<WorkHoursSummary> drivers;
};
