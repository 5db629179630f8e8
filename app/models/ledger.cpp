#include "models/ledger.h"

#include "core/app_error.h"
#include "utils/json_read.h"
#include "utils/money.h"
#include "utils/rank_text.h"

#include <nlohmann/json.hpp>

namespace {

QString ledgerText(const Json& j, std::string_view key, const QString& def = {})
{
    return jr::readText(j, key).value_or(def);
}

double ledgerReal(const Json& j, std::string_view key)
{
    return jr::readReal(j, key).value_or(0.0);
}

qint64 ledgerInt(const Json& j, std::string_view key)
{
    return jr::readIntTruncating(j, key).value_or(0);
}

// A list of nested records: absent or null is empty, every element must be an object.
template<class T>
QList<T> ledgerNested(const Json& j, std::string_view key)
{
    QList<T> out;
    if (const Json* list = jr::readArray(j, key))
        for (const Json& e : *list)
            out << T::fromJson(e);
    return out;
}

struct KpiText {
    const char* key;
    const char* label;
    const char* desc;
};

// Shown exactly as written: ÷, ×, full-width brackets and the minus sign U+2212.
const KpiText kKpiTexts[] = {
    {"fuel_cost_per_unit", "燃油成本", "月燃油费÷出勤天数（元/天），越低越好"},
    {"repair_rate", "维修费率", "月维修费÷车辆资产净值（%），越低越好"},
    {"utilization_rate", "利用率", "出勤天数÷26天制度台班（%），越高越好"},
    {"unit_cost", "单位成本", "月总成本÷月总工时（元/h），越低越好"},
    {"availability_rate", "完好率", "(26天\u2212维修天数)÷26天（%），越高越好"},
    {"safety_score", "安全得分", "100\u2212事故次数×10，越高越好"},
};

const KpiText* kpiTextOf(const QString& key)
{
    for (const KpiText& t : kKpiTexts)
        if (key == QLatin1String(t.key))
            return &t;
    return nullptr;
}

} // namespace

namespace ledgerdisplay {

QString vehicleLabel(const std::optional<QString>& plate, const std::optional<QString>& type)
{
    if (plate && type)
        return *plate + QStringLiteral(" (") + *type + QLatin1Char(')');
    if (plate)
        return *plate;
    return QStringLiteral("未知车辆");
}

} // namespace ledgerdisplay

MonthlyLedger MonthlyLedger::fromJson(const Json& j)
{
    jr::requireObject(j, "月度台账");
    MonthlyLedger l;
    l.id = jr::requireIntTruncating(j, "id");
    l.vehicleId = jr::requireIntTruncating(j, "vehicle_id");
    l.yearMonth = ledgerText(j, "year_month");
    l.fuelCost = ledgerReal(j, "fuel_cost");
    l.repairCost = ledgerReal(j, "repair_cost");
    l.partsCost = ledgerReal(j, "parts_cost");
    l.workDays = ledgerInt(j, "work_days");
    l.totalHours = ledgerReal(j, "total_hours");
    l.mileage = ledgerReal(j, "mileage");
    l.hourlyFuelConsumption = ledgerReal(j, "hourly_fuel_consumption");
    l.kmFuelConsumption = ledgerReal(j, "km_fuel_consumption");
    l.totalCost = ledgerReal(j, "total_cost");
    l.revenue = ledgerReal(j, "revenue");
    l.profit = ledgerReal(j, "profit");
    l.status = ledgerText(j, "status", QStringLiteral("draft"));
    l.submittedBy = jr::readIntTruncating(j, "submitted_by");
    l.approvedBy = jr::readIntTruncating(j, "approved_by");
    l.plateNumber = jr::readText(j, "plate_number");
    l.vehicleType = jr::readText(j, "vehicle_type");
    l.createdAt = ledgerText(j, "created_at");
    l.updatedAt = ledgerText(j, "updated_at");
    return l;
}

QString MonthlyLedger::profitDisplay() const
{
    return Money::signedYuan(profit);
}

QString MonthlyLedger::vehicleDisplay() const
{
    return ledgerdisplay::vehicleLabel(plateNumber, vehicleType);
}

LedgerSummary LedgerSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "台账汇总");
    LedgerSummary s;
    s.month = ledgerText(j, "month");
    s.fuelCost = ledgerReal(j, "fuelCost");
    s.partsCost = ledgerReal(j, "partsCost");
    s.repairCost = ledgerReal(j, "repairCost");
    s.totalCost = ledgerReal(j, "totalCost");
    s.totalRevenue = ledgerReal(j, "totalRevenue");
    s.totalProfit = ledgerReal(j, "totalProfit");
    s.approvedLedgers = ledgerInt(j, "approvedLedgers");
    s.hasKpi = jr::flagOr(j, "hasKpi", false);
    return s;
}

QString LedgerSummary::profitDisplay() const
{
    return Money::signedYuan(totalProfit);
}

KpiPenaltyReward KpiPenaltyReward::fromJson(const Json& j)
{
    jr::requireObject(j, "考核明细");
    KpiPenaltyReward p;
    p.kpi = ledgerText(j, "kpi");
    p.value = ledgerReal(j, "value");
    p.threshold = ledgerReal(j, "threshold");
    p.amount = ledgerReal(j, "amount");
    p.reason = ledgerText(j, "reason");
    return p;
}

KpiScore KpiScore::fromJson(const Json& j)
{
    jr::requireObject(j, "KPI得分");
    KpiScore k;
    k.id = jr::requireIntTruncating(j, "id");
    k.vehicleId = jr::requireIntTruncating(j, "vehicle_id");
    k.yearMonth = ledgerText(j, "year_month");
    k.fuelCostPerUnit = ledgerReal(j, "fuel_cost_per_unit");
    k.repairRate = ledgerReal(j, "repair_rate");
    k.utilizationRate = ledgerReal(j, "utilization_rate");
    k.unitCost = ledgerReal(j, "unit_cost");
    k.availabilityRate = ledgerReal(j, "availability_rate");
    k.safetyScore = ledgerReal(j, "safety_score");
    k.totalScore = ledgerReal(j, "total_score");
    k.rank = ledgerInt(j, "rank");
    k.plateNumber = jr::readText(j, "plate_number");
    k.vehicleType = jr::readText(j, "vehicle_type");
    k.model = jr::readText(j, "model");
    k.fuelCost = ledgerReal(j, "fuel_cost");
    k.repairCost = ledgerReal(j, "repair_cost");
    k.partsCost = ledgerReal(j, "parts_cost");
    k.totalCost = ledgerReal(j, "total_cost");
    k.workDays = ledgerInt(j, "work_days");
    k.totalHours = ledgerReal(j, "total_hours");
    k.totalPenalty = ledgerReal(j, "total_penalty");
    k.totalReward = ledgerReal(j, "total_reward");
    k.totalPoints = ledgerReal(j, "total_points");
    k.penalties = ledgerNested<KpiPenaltyReward>(j, "penalties");
    k.rewards = ledgerNested<KpiPenaltyReward>(j, "rewards");
    return k;
}

QString KpiScore::vehicleDisplay() const
{
    return ledgerdisplay::vehicleLabel(plateNumber, vehicleType);
}

QString KpiScore::rankDisplay() const
{
    return rankText(rank);
}

KpiThreshold KpiThreshold::fromJson(const Json& j)
{
    jr::requireObject(j, "KPI阈值");
    KpiThreshold t;
    t.vehicleType = ledgerText(j, "vehicle_type");
    t.kpiKey = ledgerText(j, "kpi_key");
    t.upperLimit = ledgerReal(j, "upper_limit");
    t.lowerLimit = ledgerReal(j, "lower_limit");
    t.penaltyAmount = ledgerReal(j, "penalty_amount");
    t.rewardAmount = ledgerReal(j, "reward_amount");
    t.rewardPoints = ledgerReal(j, "reward_points");
    t.penaltyPoints = ledgerReal(j, "penalty_points");
    t.updatedAt = ledgerText(j, "updated_at");
    return t;
}

Json KpiThreshold::toJson() const
{
    // Doubles, so that 90 goes out as 90.0.
    Json out = Json::object();
    out["vehicle_type"] = jr::utf8(vehicleType);
    out["kpi_key"] = jr::utf8(kpiKey);
    out["upper_limit"] = upperLimit;
    out["lower_limit"] = lowerLimit;
    out["penalty_amount"] = penaltyAmount;
    out["reward_amount"] = rewardAmount;
    out["reward_points"] = rewardPoints;
    out["penalty_points"] = penaltyPoints;
    return out;
}

QString KpiThreshold::labelOfKpi(const QString& kpiKey)
{
    const KpiText* t = kpiTextOf(kpiKey);
    return t ? QString::fromUtf8(t->label) : kpiKey;
}

QString KpiThreshold::descriptionOfKpi(const QString& kpiKey)
{
    const KpiText* t = kpiTextOf(kpiKey);
    return t ? QString::fromUtf8(t->desc) : QString();
}

VehicleTrendAlerts VehicleTrendAlerts::fromJson(const Json& j)
{
    jr::requireObject(j, "趋势预警");
    VehicleTrendAlerts a;
    a.hasRisingAlert = jr::isTrue(j, "has_rising_alert");
    a.maxRepairRisingConsecutive = ledgerInt(j, "max_repair_rising_consecutive");
    a.avgHourlyFuelConsumption = ledgerReal(j, "avg_hourly_fuel_consumption");
    a.avgMonthlyRepairCost = ledgerReal(j, "avg_monthly_repair_cost");
    a.totalRepairCost = ledgerReal(j, "total_repair_cost");
    return a;
}

TrendMonthData TrendMonthData::fromJson(const Json& j)
{
    jr::requireObject(j, "趋势月份");
    TrendMonthData m;
    m.yearMonth = ledgerText(j, "year_month");
    m.fuelCost = ledgerReal(j, "fuel_cost");
    m.repairCost = ledgerReal(j, "repair_cost");
    m.partsCost = ledgerReal(j, "parts_cost");
    m.totalCost = ledgerReal(j, "total_cost");
    m.hourlyFuelConsumption = ledgerReal(j, "hourly_fuel_consumption");
    m.kmFuelConsumption = ledgerReal(j, "km_fuel_consumption");
    m.workDays = ledgerInt(j, "work_days");
    m.totalHours = ledgerReal(j, "total_hours");
    m.revenue = ledgerReal(j, "revenue");
    m.profit = ledgerReal(j, "profit");
    m.status = ledgerText(j, "status", QStringLiteral("draft"));
    m.fuelCostChange = jr::readReal(j, "fuel_cost_change");
    m.fuelCostChangePct = jr::readReal(j, "fuel_cost_change_pct");
    m.repairCostChange = jr::readReal(j, "repair_cost_change");
    m.repairCostChangePct = jr::readReal(j, "repair_cost_change_pct");
    m.partsCostChange = jr::readReal(j, "parts_cost_change");
    m.partsCostChangePct = jr::readReal(j, "parts_cost_change_pct");
    m.totalCostChange = jr::readReal(j, "total_cost_change");
    m.totalCostChangePct = jr::readReal(j, "total_cost_change_pct");
    m.profitChange = jr::readReal(j, "profit_change");
    m.profitChangePct = jr::readReal(j, "profit_change_pct");
    m.repairRisingConsecutive = ledgerInt(j, "repair_rising_consecutive");
    return m;
}

QString TrendMonthData::monthLabel() const
{
    const QStringList parts = yearMonth.split(QLatin1Char('-'));
    bool ok = false;
    const int month = parts.size() == 2 && parts[0].size() == 4 ? parts[1].toInt(&ok) : 0;
    return ok ? QString::number(month) + QStringLiteral("月") : yearMonth;
}

VehicleTrend VehicleTrend::fromJson(const Json& j)
{
    jr::requireObject(j, "车辆趋势");
    VehicleTrend t;
    t.vehicleId = ledgerInt(j, "vehicle_id");
    t.plateNumber = ledgerText(j, "plate_number");
    t.vehicleType = ledgerText(j, "vehicle_type");
    t.model = ledgerText(j, "model");
    const Json* alerts = jr::member(j, "alerts");
    t.alerts = VehicleTrendAlerts::fromJson(alerts && !alerts->is_null() ? *alerts : Json::object());
    t.data = ledgerNested<TrendMonthData>(j, "data");
    return t;
}

QString VehicleTrend::vehicleDisplay() const
{
    return plateNumber + QStringLiteral(" (") + vehicleType + QLatin1Char(')');
}
