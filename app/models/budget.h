#pragma once
// The repair budgets the server computes per vehicle and month, against the vehicle's actual
// cost, with the inputs it reports (baseline, vehicle age, the type's annual increase rate).
// Read under the ledger records' rules (models/ledger.h): integers drop the fraction, a value
// of the wrong JSON type fails the whole answer, nullable members stay null.
//
// A variance above 0 means over budget, below 0 under it, exactly 0 even.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

// One month of a year's budget overview.
struct APP_EXPORT YearlyBudgetSummary {
    QString yearMonth;
    double totalBudget = 0.0;
    double totalActual = 0.0;
    double totalVariance = 0.0;
    qint64 vehicleCount = 0;

    static YearlyBudgetSummary fromJson(const Json& json);
    bool operator==(const YearlyBudgetSummary&) const = default;
};

// One vehicle's budget of one month.
struct APP_EXPORT MonthlyBudget {
    qint64 id = 0; // optional, unlike the other records' ids
    qint64 vehicleId = 0;
    QString yearMonth;
    double budgetAmount = 0.0;
    double actualAmount = 0.0;
    double variance = 0.0;
    std::optional<QString> plateNumber;
    std::optional<QString> vehicleType;
    std::optional<QString> baseYear; // text only: a number fails
    std::optional<double> totalAnnualCost;
    std::optional<double> baseMonthly;
    std::optional<qint64> purchaseYear;
    std::optional<qint64> vehicleAge;
    std::optional<double> annualIncreaseRate; // a fraction: 0.05 is 5 %
    std::optional<QString> status;

    // Requires "vehicle_id".
    static MonthlyBudget fromJson(const Json& json);

    QString varianceDisplay() const; // +¥0.00 / -¥350.00
    QString vehicleDisplay() const;

    bool operator==(const MonthlyBudget&) const = default;
};

// The budget of one month with one item per vehicle.
struct APP_EXPORT MonthlyBudgetSummary {
    QString yearMonth;
    double totalBudget = 0.0;
    double totalActual = 0.0;
    double totalVariance = 0.0;
    QList<MonthlyBudget> items; // in the server's order

    static MonthlyBudgetSummary fromJson(const Json& json);

    QString varianceDisplay() const; // of the total variance

    bool operator==(const MonthlyBudgetSummary&) const = default;
};

// One vehicle's imported baseline: its total cost in the base year.
struct APP_EXPORT BudgetBaseline {
    qint64 id = 0;
    qint64 vehicleId = 0;
    QString baseYear; // text only: a number fails
    double totalAnnualCost = 0.0;
    std::optional<QString> plateNumber;
    std::optional<QString> vehicleType;
    std::optional<QString> purchaseDate;
    std::optional<double> assetValue;

    // Requires "id" and "vehicle_id".
    static BudgetBaseline fromJson(const Json& json);
    bool operator==(const BudgetBaseline&) const = default;
};

// One baseline row as the import sends it: a vehicle's plate and its annual cost.
struct APP_EXPORT BaselineEntry {
    QString plateNumber;
    double totalAnnualCost = 0.0;

    // None when the row is skipped: its trimmed plate is empty or its trimmed total is not a
    // finite number above 0.
    static std::optional<BaselineEntry> parse(const QString& plate, const QString& total);
    // "plate_number" and "total_annual_cost" (always a real), in that order.
    Json toJson() const;

    bool operator==(const BaselineEntry&) const = default;
};

// The annual budget increase of one vehicle type.
struct APP_EXPORT BudgetVehicleConfig {
    static constexpr double defaultIncreaseRate = 0.05;

    QString vehicleType;
    double annualIncreaseRate = defaultIncreaseRate; // a fraction; an explicit 0 stays 0
    QString updatedAt; // never written back

    static BudgetVehicleConfig fromJson(const Json& json);
    // "vehicle_type" and "annual_increase_rate" (always a real), in that order.
    Json toJson() const;

    bool operator==(const BudgetVehicleConfig&) const = default;
};
