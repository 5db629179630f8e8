#pragma once
// The cost ledger's records as the server computes them: monthly ledgers per vehicle, the
// month's totals, KPI scores with their penalty and reward lines, the KPI threshold table and
// the vehicles' yearly trends.
//
// Integers take any JSON number and drop the fraction; a value of the wrong JSON type at any
// key (a number sent as text included), a missing required id or a nested element that is
// not an object fails the record (FormatError) and with it the whole answer. Nullable members
// stay null when the key is absent or null: a null change is "nothing to compare with", not 0.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// One vehicle's ledger of one month. Status: "draft", "submitted" or "approved".
struct APP_EXPORT MonthlyLedger {
    qint64 id = 0;
    qint64 vehicleId = 0;
    QString yearMonth;
    double fuelCost = 0.0;
    double repairCost = 0.0;
    double partsCost = 0.0;
    qint64 workDays = 0;
    double totalHours = 0.0;
    double mileage = 0.0;
    double hourlyFuelConsumption = 0.0; // litres per hour
    double kmFuelConsumption = 0.0;     // litres per 100 km
    double totalCost = 0.0;
    double revenue = 0.0;
    double profit = 0.0;
    QString status = QStringLiteral("draft");
    std::optional<qint64> submittedBy;
    std::optional<qint64> approvedBy;
    std::optional<QString> plateNumber;
    std::optional<QString> vehicleType;
    QString createdAt;
    QString updatedAt;

    // Requires "id" and "vehicle_id".
    static MonthlyLedger fromJson(const Json& json);

    QString profitDisplay() const; // +¥1234.50 / -¥80.00
    QString vehicleDisplay() const;
    bool isDraft() const { return status == u"draft"; }
    bool isSubmitted() const { return status == u"submitted"; }
    bool isApproved() const { return status == u"approved"; }

    bool operator==(const MonthlyLedger&) const = default;
};

// The month's totals over all vehicles; its keys are camelCase.
struct APP_EXPORT LedgerSummary {
    QString month;
    double fuelCost = 0.0;
    double partsCost = 0.0;
    double repairCost = 0.0;
    double totalCost = 0.0;
    double totalRevenue = 0.0;
    double totalProfit = 0.0;
    qint64 approvedLedgers = 0;
    bool hasKpi = false; // true or 1; anything else, never a failure, is false

    static LedgerSummary fromJson(const Json& json);

    QString profitDisplay() const; // of the total profit

    bool operator==(const LedgerSummary&) const = default;
};

// One penalty or reward line of a KPI score.
struct APP_EXPORT KpiPenaltyReward {
    QString kpi;
    double value = 0.0;
    double threshold = 0.0;
    double amount = 0.0;
    QString reason;

    static KpiPenaltyReward fromJson(const Json& json);
    bool operator==(const KpiPenaltyReward&) const = default;
};

// One vehicle's KPI result of one month.
struct APP_EXPORT KpiScore {
    qint64 id = 0;
    qint64 vehicleId = 0;
    QString yearMonth;
    double fuelCostPerUnit = 0.0;
    double repairRate = 0.0;
    double utilizationRate = 0.0;
    double unitCost = 0.0;
    double availabilityRate = 0.0;
    double safetyScore = 0.0;
    double totalScore = 0.0;
    qint64 rank = 0; // 1 is best
    std::optional<QString> plateNumber;
    std::optional<QString> vehicleType;
    std::optional<QString> model;
    double fuelCost = 0.0;
    double repairCost = 0.0;
    double partsCost = 0.0;
    double totalCost = 0.0;
    qint64 workDays = 0;
    double totalHours = 0.0;
    double totalPenalty = 0.0;
    double totalReward = 0.0;
    double totalPoints = 0.0;
    QList<KpiPenaltyReward> penalties;
    QList<KpiPenaltyReward> rewards;

    // Requires "id" and "vehicle_id".
    static KpiScore fromJson(const Json& json);

    QString vehicleDisplay() const;
    QString rankDisplay() const; // medals for the first three, else the rank

    bool operator==(const KpiScore&) const = default;
};

// One row of the KPI threshold table; the global rows have the vehicle type "__all__".
struct APP_EXPORT KpiThreshold {
    QString vehicleType;
    QString kpiKey;
    double upperLimit = 0.0; // the excellent line
    double lowerLimit = 0.0; // the pass line
    double penaltyAmount = 0.0;
    double rewardAmount = 0.0;
    double rewardPoints = 0.0;
    double penaltyPoints = 0.0;
    QString updatedAt; // never written back

    static KpiThreshold fromJson(const Json& json);
    // The eight keys the save takes, in its order; the figures always as reals.
    Json toJson() const;

    // From the six KPI keys' table; another key is its own label with no description.
    QString kpiLabel() const { return labelOfKpi(kpiKey); }
    QString kpiDesc() const { return descriptionOfKpi(kpiKey); }
    static QString labelOfKpi(const QString& kpiKey);
    static QString descriptionOfKpi(const QString& kpiKey);

    bool operator==(const KpiThreshold&) const = default;
};

struct APP_EXPORT VehicleTrendAlerts {
    bool hasRisingAlert = false; // only the JSON true counts; never a failure
    qint64 maxRepairRisingConsecutive = 0;
    double avgHourlyFuelConsumption = 0.0;
    double avgMonthlyRepairCost = 0.0;
    double totalRepairCost = 0.0;

    static VehicleTrendAlerts fromJson(const Json& json);
    bool operator==(const VehicleTrendAlerts&) const = default;
};

// One month of a vehicle's trend. Each change is against the previous month, in yuan or in
// percent (12.5 is 12.5 %).
struct APP_EXPORT TrendMonthData {
    QString yearMonth;
    double fuelCost = 0.0;
    double repairCost = 0.0;
    double partsCost = 0.0;
    double totalCost = 0.0;
    double hourlyFuelConsumption = 0.0;
    double kmFuelConsumption = 0.0;
    qint64 workDays = 0;
    double totalHours = 0.0;
    double revenue = 0.0;
    double profit = 0.0;
    QString status = QStringLiteral("draft");
    std::optional<double> fuelCostChange;
    std::optional<double> fuelCostChangePct;
    std::optional<double> repairCostChange;
    std::optional<double> repairCostChangePct;
    std::optional<double> partsCostChange;
    std::optional<double> partsCostChangePct;
    std::optional<double> totalCostChange;
    std::optional<double> totalCostChangePct;
    std::optional<double> profitChange;
    std::optional<double> profitChangePct;
    qint64 repairRisingConsecutive = 0;

    static TrendMonthData fromJson(const Json& json);

    // "2024-03" -> "3月"; a text of another shape unchanged.
    QString monthLabel() const;

    bool operator==(const TrendMonthData&) const = default;
};

// One vehicle's monthly series over a year; nothing is required.
struct APP_EXPORT VehicleTrend {
    qint64 vehicleId = 0;
    QString plateNumber;
    QString vehicleType;
    QString model;
    VehicleTrendAlerts alerts;
    QList<TrendMonthData> data; // in the server's order

    static VehicleTrend fromJson(const Json& json);

    // Always "plate (type)", the parentheses even for an empty type.
    QString vehicleDisplay() const;

    bool operator==(const VehicleTrend&) const = default;
};

namespace ledgerdisplay {
// "plate (type)", the plate alone without a type, "未知车辆" without a plate.
APP_EXPORT QString vehicleLabel(const std::optional<QString>& plate, const std::optional<QString>& type);
} // namespace ledgerdisplay

// The threshold table: the rows by group, in the server's order of groups, and all rows.
struct APP_EXPORT ThresholdsResult {
    QList<QPair<QString, QList<KpiThreshold>>> grouped;
    QList<KpiThreshold> items;

    bool operator==(const ThresholdsResult&) const = default;
};

// One ledger a month's generation made. Read leniently: only a row that is no object fails.
struct APP_EXPORT GeneratedLedger {
    std::optional<qint64> id;
    std::optional<qint64> vehicleId;
    QString yearMonth;
    QString status;

    static GeneratedLedger fromJson(const Json& json);
    bool operator==(const GeneratedLedger&) const = default;
};

// What generating a month's ledgers answered: the generated rows and the message.
struct APP_EXPORT GenerateLedgerResult {
    QList<GeneratedLedger> data;
    QString msg;
};

// One vehicle's row of the annual ledger. Read leniently, since servers send the decimals
// both as numbers and as numeric text: a figure is none unless it is a finite number or the
// text of one; texts keep any value's text form (a number as JSON writes it).
struct APP_EXPORT AnnualLedgerRow {
    QString plateNumber;
    std::optional<QString> vehicleType; // none when absent or null
    std::optional<QString> workDays;    // none when absent or null
    std::optional<double> mileage;
    std::optional<double> totalHours;
    std::optional<double> fuelCost;
    std::optional<double> repairCost;
    std::optional<double> partsCost;
    std::optional<double> kmFuelConsumption;
    std::optional<double> hourlyFuelConsumption;
    std::optional<double> totalCost;
    std::optional<double> revenue;
    std::optional<double> profit;
    std::optional<double> monthCount;
    std::optional<double> approvedCount;

    // Only a row that is no object fails.
    static AnnualLedgerRow fromJson(const Json& json);
    bool operator==(const AnnualLedgerRow&) const = default;
};
