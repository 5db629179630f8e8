/*
 * Reads the server's budget answers into records and writes the two that go back, the imported
 * baseline rows and a vehicle type's increase rate. Totals and variances are taken as sent, never
 * recomputed here. Members read through field:: are plain values, those read with jr::read... can
 * stay empty, and those read with requireIntTruncating must be present.
 */
#include "models/budget.h"

#include "models/ledger.h"
#include "models/record_fields.h"
#include "utils/money.h"

#include <cmath>
#include <nlohmann/json.hpp>

YearlyBudgetSummary YearlyBudgetSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "年度预算");
    YearlyBudgetSummary s;
    s.yearMonth = field::text(j, "year_month");
    s.totalBudget = field::real(j, "total_budget");
    s.totalActual = field::real(j, "total_actual");
    s.totalVariance = field::real(j, "total_variance");
    s.vehicleCount = field::whole(j, "vehicle_count");
    return s;
}

MonthlyBudget MonthlyBudget::fromJson(const Json& j)
{
    jr::requireObject(j, "月度预算");
    MonthlyBudget b;
    b.id = field::whole(j, "id");
    // Unlike the id above, this key must be present: a budget without its vehicle fails the read.
    b.vehicleId = jr::requireIntTruncating(j, "vehicle_id");
    b.yearMonth = field::text(j, "year_month");
    b.budgetAmount = field::real(j, "budget_amount");
    b.actualAmount = field::real(j, "actual_amount");
    b.variance = field::real(j, "variance");
    b.plateNumber = jr::readText(j, "plate_number");
    b.vehicleType = jr::readText(j, "vehicle_type");
    b.baseYear = jr::readText(j, "base_year");
    // From here on a missing figure stays none, so that it can be told apart from a real 0.
    b.totalAnnualCost = jr::readReal(j, "total_annual_cost");
    b.baseMonthly = jr::readReal(j, "base_monthly");
    b.purchaseYear = jr::readIntTruncating(j, "purchase_year");
    b.vehicleAge = jr::readIntTruncating(j, "vehicle_age");
    b.annualIncreaseRate = jr::readReal(j, "annual_increase_rate");
    b.status = jr::readText(j, "status");
    return b;
}

QString MonthlyBudget::varianceDisplay() const
{
    return Money::signedYuan(variance);
}

QString MonthlyBudget::vehicleDisplay() const
{
    // Uses the ledger's label helper, so budgets and ledger records name a vehicle the same way.
    // Plate and type may both be none here.
    return ledgerdisplay::vehicleLabel(plateNumber, vehicleType);
}

MonthlyBudgetSummary MonthlyBudgetSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "月度预算汇总");
    MonthlyBudgetSummary s;
    s.yearMonth = field::text(j, "year_month");
    s.totalBudget = field::real(j, "total_budget");
    s.totalActual = field::real(j, "total_actual");
    s.totalVariance = field::real(j, "total_variance");
    // The totals above come from the answer and are not checked against the sum of these items.
    s.items = field::list<MonthlyBudget>(j, "items");
    return s;
}

QString MonthlyBudgetSummary::varianceDisplay() const
{
    return Money::signedYuan(totalVariance);
}

BudgetBaseline BudgetBaseline::fromJson(const Json& j)
{
    jr::requireObject(j, "预算基准");
    BudgetBaseline b;
    b.id = jr::requireIntTruncating(j, "id");
    b.vehicleId = jr::requireIntTruncating(j, "vehicle_id");
    b.baseYear = field::text(j, "base_year");
    b.totalAnnualCost = field::real(j, "total_annual_cost");
    b.plateNumber = jr::readText(j, "plate_number");
    b.vehicleType = jr::readText(j, "vehicle_type");
    b.purchaseDate = jr::readText(j, "purchase_date");
    b.assetValue = jr::readReal(j, "asset_value");
    return b;
}

BudgetVehicleConfig BudgetVehicleConfig::fromJson(const Json& j)
{
    jr::requireObject(j, "预算配置");
    BudgetVehicleConfig c;
    c.vehicleType = field::text(j, "vehicle_type");
    // The default of 0.05 stands in only when the answer holds no rate.
    c.annualIncreaseRate = jr::readReal(j, "annual_increase_rate").value_or(defaultIncreaseRate);
    c.updatedAt = field::text(j, "updated_at");
    return c;
}

Json BudgetVehicleConfig::toJson() const
{
    Json out = Json::object();
    out["vehicle_type"] = jr::utf8(vehicleType);
    out["annual_increase_rate"] = annualIncreaseRate;
    return out;
}

std::optional<BaselineEntry> BaselineEntry::parse(const QString& plate, const QString& total)
{
    const QString trimmedPlate = plate.trimmed();
    bool ok = false;
    // The C locale's notation: a sign, a decimal point and an exponent; an overflow fails.
    const double value = total.trimmed().toDouble(&ok);
    if (trimmedPlate.isEmpty() || !ok || !std::isfinite(value) || !(value > 0))
        return std::nullopt;
    return BaselineEntry{trimmedPlate, value};
}

Json BaselineEntry::toJson() const
{
    // A braced list of pairs that each start with a string becomes a JSON object, not an array.
    // The total is a double, so 12000 is written as 12000.0.
    return Json{{"plate_number", jr::utf8(plateNumber)}, {"total_annual_cost", totalAnnualCost}};
}
