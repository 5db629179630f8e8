/*
 * Turns the server's cost ledger JSON into typed records and gives those records their display
 * texts. A fromJson first checks that it was handed an object, then copies key by key into a fresh
 * record; nested lists and records go through the fromJson of their own type. The strict records
 * stop at the first bad value, while the generated and annual rows use tolerant readers.
 * KpiThreshold is the one record that also goes back out, through toJson. Display methods compute
 * their text on each call, and a fixed table of KPI texts, searched by key, supplies labels and
 * descriptions.
 */
#include "models/ledger.h"

#include "core/app_error.h"
#include "models/record_fields.h"
#include "utils/money.h"
#include "utils/rank_text.h"

#include <nlohmann/json.hpp>

namespace {

// Holds bare pointers to string literals, so the table owns nothing. The key is compared as
// Latin-1 and must stay ASCII; label and desc are UTF-8 and have to be decoded with
// QString::fromUtf8.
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

// Exact, case-sensitive search from the top. The result points into the static table and stays
// valid for the whole run, but is null for an unknown key, so callers must test it.
const KpiText* kpiTextOf(const QString& key)
{
    for (const KpiText& t : kKpiTexts)
        if (key == QLatin1String(t.key))
            return &t;
    return nullptr;
}

} // namespace

namespace ledgerdisplay {

// An engaged but empty plate counts as present here: "" with type "T" gives " (T)". Only a plate
// that is none leads to the fallback text, and a type without a plate is then dropped.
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
    // The two ids have no usable default, so a ledger without them fails instead of passing as
    // vehicle 0.
    l.id = jr::requireIntTruncating(j, "id");
    l.vehicleId = jr::requireIntTruncating(j, "vehicle_id");
    l.yearMonth = field::text(j, "year_month");
    l.fuelCost = field::real(j, "fuel_cost");
    l.repairCost = field::real(j, "repair_cost");
    l.partsCost = field::real(j, "parts_cost");
    l.workDays = field::whole(j, "work_days");
    l.totalHours = field::real(j, "total_hours");
    l.mileage = field::real(j, "mileage");
    l.hourlyFuelConsumption = field::real(j, "hourly_fuel_consumption");
    l.kmFuelConsumption = field::real(j, "km_fuel_consumption");
    l.totalCost = field::real(j, "total_cost");
    l.revenue = field::real(j, "revenue");
    l.profit = field::real(j, "profit");
    // The same default as the member's initializer, so a ledger sent without a status answers true
    // to isDraft().
    l.status = field::text(j, "status", QStringLiteral("draft"));
    // From here to the vehicle type the results stay optional: a ledger nobody has submitted must
    // not look as if user 0 had done it.
    l.submittedBy = jr::readIntTruncating(j, "submitted_by");
    l.approvedBy = jr::readIntTruncating(j, "approved_by");
    l.plateNumber = jr::readText(j, "plate_number");
    l.vehicleType = jr::readText(j, "vehicle_type");
    l.createdAt = field::text(j, "created_at");
    l.updatedAt = field::text(j, "updated_at");
    return l;
}

QString MonthlyLedger::profitDisplay() const
{
    return Money::signedYuan(profit);
}

QString MonthlyLedger::vehicleDisplay() const
{
    // Shared with KpiScore, so one vehicle reads the same in both places.
    return ledgerdisplay::vehicleLabel(plateNumber, vehicleType);
}

LedgerSummary LedgerSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "台账汇总");
    LedgerSummary s;
    s.month = field::text(j, "month");
    // The keys differ from those of MonthlyLedger ("fuelCost", not "fuel_cost"), so the two
    // readers can't share code.
    s.fuelCost = field::real(j, "fuelCost");
    s.partsCost = field::real(j, "partsCost");
    s.repairCost = field::real(j, "repairCost");
    s.totalCost = field::real(j, "totalCost");
    s.totalRevenue = field::real(j, "totalRevenue");
    s.totalProfit = field::real(j, "totalProfit");
    s.approvedLedgers = field::whole(j, "approvedLedgers");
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
    p.kpi = field::text(j, "kpi");
    p.value = field::real(j, "value");
    p.threshold = field::real(j, "threshold");
    p.amount = field::real(j, "amount");
    p.reason = field::text(j, "reason");
    return p;
}

KpiScore KpiScore::fromJson(const Json& j)
{
    jr::requireObject(j, "KPI得分");
    KpiScore k;
    k.id = jr::requireIntTruncating(j, "id");
    k.vehicleId = jr::requireIntTruncating(j, "vehicle_id");
    k.yearMonth = field::text(j, "year_month");
    k.fuelCostPerUnit = field::real(j, "fuel_cost_per_unit");
    k.repairRate = field::real(j, "repair_rate");
    k.utilizationRate = field::real(j, "utilization_rate");
    k.unitCost = field::real(j, "unit_cost");
    k.availabilityRate = field::real(j, "availability_rate");
    k.safetyScore = field::real(j, "safety_score");
    k.totalScore = field::real(j, "total_score");
    k.rank = field::whole(j, "rank");
    k.plateNumber = jr::readText(j, "plate_number");
    k.vehicleType = jr::readText(j, "vehicle_type");
    k.model = jr::readText(j, "model");
    k.fuelCost = field::real(j, "fuel_cost");
    k.repairCost = field::real(j, "repair_cost");
    k.partsCost = field::real(j, "parts_cost");
    k.totalCost = field::real(j, "total_cost");
    k.workDays = field::whole(j, "work_days");
    k.totalHours = field::real(j, "total_hours");
    k.totalPenalty = field::real(j, "total_penalty");
    k.totalReward = field::real(j, "total_reward");
    k.totalPoints = field::real(j, "total_points");
    // Both lists hold the same record type, which has no field for its kind: only the list a line
    // stands in tells a penalty from a reward.
    k.penalties = field::list<KpiPenaltyReward>(j, "penalties");
    k.rewards = field::list<KpiPenaltyReward>(j, "rewards");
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
    t.vehicleType = field::text(j, "vehicle_type");
    t.kpiKey = field::text(j, "kpi_key");
    t.upperLimit = field::real(j, "upper_limit");
    t.lowerLimit = field::real(j, "lower_limit");
    t.penaltyAmount = field::real(j, "penalty_amount");
    t.rewardAmount = field::real(j, "reward_amount");
    t.rewardPoints = field::real(j, "reward_points");
    t.penaltyPoints = field::real(j, "penalty_points");
    t.updatedAt = field::text(j, "updated_at");
    return t;
}

// Uses the key names fromJson reads, so a row can be loaded, edited and sent back. A renamed key
// has to change in both methods.
Json KpiThreshold::toJson() const
{
    // Doubles, so that 90 goes out as 90.0.
    Json out = Json::object();
    // QString holds UTF-16 while the JSON library expects UTF-8 in its strings, hence the
    // conversion.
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
    // Falling back to the key keeps a row with an unfamiliar KPI recognizable instead of leaving
    // its label blank.
    return t ? QString::fromUtf8(t->label) : kpiKey;
}

QString KpiThreshold::descriptionOfKpi(const QString& kpiKey)
{
    const KpiText* t = kpiTextOf(kpiKey);
    // Here an unknown key gives an empty string, since repeating the key would describe nothing.
    return t ? QString::fromUtf8(t->desc) : QString();
}

VehicleTrendAlerts VehicleTrendAlerts::fromJson(const Json& j)
{
    jr::requireObject(j, "趋势预警");
    VehicleTrendAlerts a;
    // Stricter than hasKpi in LedgerSummary: a number 1 is false here.
    a.hasRisingAlert = jr::isTrue(j, "has_rising_alert");
    a.maxRepairRisingConsecutive = field::whole(j, "max_repair_rising_consecutive");
    a.avgHourlyFuelConsumption = field::real(j, "avg_hourly_fuel_consumption");
    a.avgMonthlyRepairCost = field::real(j, "avg_monthly_repair_cost");
    a.totalRepairCost = field::real(j, "total_repair_cost");
    return a;
}

TrendMonthData TrendMonthData::fromJson(const Json& j)
{
    jr::requireObject(j, "趋势月份");
    TrendMonthData m;
    m.yearMonth = field::text(j, "year_month");
    m.fuelCost = field::real(j, "fuel_cost");
    m.repairCost = field::real(j, "repair_cost");
    m.partsCost = field::real(j, "parts_cost");
    m.totalCost = field::real(j, "total_cost");
    m.hourlyFuelConsumption = field::real(j, "hourly_fuel_consumption");
    m.kmFuelConsumption = field::real(j, "km_fuel_consumption");
    m.workDays = field::whole(j, "work_days");
    m.totalHours = field::real(j, "total_hours");
    m.revenue = field::real(j, "revenue");
    m.profit = field::real(j, "profit");
    m.status = field::text(j, "status", QStringLiteral("draft"));
    // The ten changes skip the field:: readers used above because those give plain numbers; the
    // optional result keeps "no previous month" apart from a change of 0.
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
    m.repairRisingConsecutive = field::whole(j, "repair_rising_consecutive");
    return m;
}

QString TrendMonthData::monthLabel() const
{
    // "2024-03" splits into "2024" and "03", and toInt turns "03" into 3, which drops the leading
    // zero. "2024-03-01" gives three parts and "24-03" a first part of two characters, so both
    // come back unchanged.
    const QStringList parts = yearMonth.split(QLatin1Char('-'));
    bool ok = false;
    // When the shape test fails toInt never runs and ok keeps its false, which is what selects the
    // unchanged text below. A month part that is no number, as in "2024-xx", ends the same way.
    const int month = parts.size() == 2 && parts[0].size() == 4 ? parts[1].toInt(&ok) : 0;
    return ok ? QString::number(month) + QStringLiteral("月") : yearMonth;
}

VehicleTrend VehicleTrend::fromJson(const Json& j)
{
    jr::requireObject(j, "车辆趋势");
    VehicleTrend t;
    // Not a required id as in MonthlyLedger: a trend without it keeps 0.
    t.vehicleId = field::whole(j, "vehicle_id");
    t.plateNumber = field::text(j, "plate_number");
    t.vehicleType = field::text(j, "vehicle_type");
    t.model = field::text(j, "model");
    t.alerts = field::record<VehicleTrendAlerts>(j, "alerts");
    t.data = field::list<TrendMonthData>(j, "data");
    return t;
}

QString VehicleTrend::vehicleDisplay() const
{
    // Doesn't use vehicleLabel: plate and type are plain strings here, so a missing one can't be
    // told from an empty one.
    return plateNumber + QStringLiteral(" (") + vehicleType + QLatin1Char(')');
}

GeneratedLedger GeneratedLedger::fromJson(const Json& j)
{
    jr::requireObject(j, "台账数据");
    GeneratedLedger g;
    // These readers give none or a default where the strict ones would throw, so an odd value in
    // one generated row doesn't fail the row.
    g.id = jr::intOrNone(j, "id");
    g.vehicleId = jr::intOrNone(j, "vehicle_id");
    g.yearMonth = jr::textOr(j, "year_month");
    g.status = jr::textOr(j, "status");
    return g;
}

namespace {

// A value's text form; none when absent or null.
std::optional<QString> annualText(const Json& row, std::string_view key)
{
    // The has() test comes first because member() gives a pointer that is null for an absent key.
    // It also keeps a JSON null from being turned into text.
    return jr::has(row, key) ? std::optional<QString>(jr::textForm(*jr::member(row, key))) : std::nullopt;
}

} // namespace

AnnualLedgerRow AnnualLedgerRow::fromJson(const Json& j)
{
    jr::requireObject(j, "台账数据");
    AnnualLedgerRow r;
    // The plate is a plain string, so none is flattened to an empty one; the type below keeps the
    // difference.
    r.plateNumber = annualText(j, "plate_number").value_or(QString());
    r.vehicleType = annualText(j, "vehicle_type");
    // Kept as text, unlike the whole number in MonthlyLedger: 22 and "22" both end up as "22".
    r.workDays = annualText(j, "work_days");
    // From here on a figure may arrive as 12.5 or as "12.5" with the same result; one that can't
    // be read becomes none, not 0, so it can't pass for a real zero.
    r.mileage = jr::realFromText(j, "mileage");
    r.totalHours = jr::realFromText(j, "total_hours");
    r.fuelCost = jr::realFromText(j, "fuel_cost");
    r.repairCost = jr::realFromText(j, "repair_cost");
    r.partsCost = jr::realFromText(j, "parts_cost");
    r.kmFuelConsumption = jr::realFromText(j, "km_fuel_consumption");
    r.hourlyFuelConsumption = jr::realFromText(j, "hourly_fuel_consumption");
    r.totalCost = jr::realFromText(j, "total_cost");
    r.revenue = jr::realFromText(j, "revenue");
    r.profit = jr::realFromText(j, "profit");
    r.monthCount = jr::realFromText(j, "month_count");
    r.approvedCount = jr::realFromText(j, "approved_count");
    return r;
}
