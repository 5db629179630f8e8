#include "models/budget.h"

#include "models/ledger.h"
#include "utils/json_read.h"
#include "utils/money.h"

#include <nlohmann/json.hpp>

namespace {

QString budgetText(const Json& j, std::string_view key)
{
    return jr::readText(j, key).value_or(QString());
}

double budgetReal(const Json& j, std::string_view key)
{
    return jr::readReal(j, key).value_or(0.0);
}

} // namespace

YearlyBudgetSummary YearlyBudgetSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "年度预算");
    YearlyBudgetSummary s;
    s.yearMonth = budgetText(j, "year_month");
    s.totalBudget = budgetReal(j, "total_budget");
    s.totalActual = budgetReal(j, "total_actual");
    s.totalVariance = budgetReal(j, "total_variance");
    s.vehicleCount = jr::readIntTruncating(j, "vehicle_count").value_or(0);
    return s;
}

MonthlyBudget MonthlyBudget::fromJson(const Json& j)
{
    jr::requireObject(j, "月度预算");
    MonthlyBudget b;
    b.id = jr::readIntTruncating(j, "id").value_or(0);
    b.vehicleId = jr::requireIntTruncating(j, "vehicle_id");
    b.yearMonth = budgetText(j, "year_month");
    b.budgetAmount = budgetReal(j, "budget_amount");
    b.actualAmount = budgetReal(j, "actual_amount");
    b.variance = budgetReal(j, "variance");
    b.plateNumber = jr::readText(j, "plate_number");
    b.vehicleType = jr::readText(j, "vehicle_type");
    b.baseYear = jr::readText(j, "base_year");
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
    return ledgerdisplay::vehicleLabel(plateNumber, vehicleType);
}

MonthlyBudgetSummary MonthlyBudgetSummary::fromJson(const Json& j)
{
    jr::requireObject(j, "月度预算汇总");
    MonthlyBudgetSummary s;
    s.yearMonth = budgetText(j, "year_month");
    s.totalBudget = budgetReal(j, "total_budget");
    s.totalActual = budgetReal(j, "total_actual");
    s.totalVariance = budgetReal(j, "total_variance");
    if (const Json* items = jr::readArray(j, "items"))
        for (const Json& e : *items)
            s.items << MonthlyBudget::fromJson(e);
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
    b.baseYear = budgetText(j, "base_year");
    b.totalAnnualCost = budgetReal(j, "total_annual_cost");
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
    c.vehicleType = budgetText(j, "vehicle_type");
    c.annualIncreaseRate = jr::readReal(j, "annual_increase_rate").value_or(defaultIncreaseRate);
    c.updatedAt = budgetText(j, "updated_at");
    return c;
}

Json BudgetVehicleConfig::toJson() const
{
    Json out = Json::object();
    out["vehicle_type"] = jr::utf8(vehicleType);
    out["annual_increase_rate"] = annualIncreaseRate;
    return out;
}
