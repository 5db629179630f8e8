/*
 * Turns ledger records into the captions, texts and colours that the cards show, without touching
 * a widget. The monthly path formats plain numbers, while the annual path takes optional ones and
 * fills each gap with a zero text. Both cell builders let the vehicle type choose between
 * kilometres and hours, and return eight cells in the same order. The functions keep no state, so
 * they can be called in any order.
 */
#include "pages/ledger/monthly_ledger_rules.h"

#include "models/vehicle_archive.h"
#include "utils/money.h"

#include <cmath>

namespace ledgerrules {

namespace {

// A figure with the given decimals, or "0" when the row lacks it.
QString annualFixed(const std::optional<double>& v, int decimals)
{
    // With one decimal a stored 0 reads "0.0", while a missing figure reads just "0".
    return v ? QString::number(*v, 'f', decimals) : QStringLiteral("0");
}

QString annualYuan(const std::optional<double>& v)
{
    return v ? plainYuan(*v) : QStringLiteral("¥0");
}

} // namespace

QString plainYuan(double value)
{
    // The sign comes first, so -5 reads "¥-5.00", unlike the profit text, which puts its minus
    // before "¥".
    return u'¥' + Money::plain(value);
}

QList<LedgerCell> monthlyCells(const MonthlyLedger& l)
{
    // One flag drives both the first cell and the consumption cell, so distance always goes with
    // L/100km and hours with L/h.
    const bool km = VehicleArchive::isDateMaintenanceType(l.vehicleType);
    return {
        km ? LedgerCell{QStringLiteral("公里"), QString::number(l.mileage, 'f', 1) + QStringLiteral("km")}
           : LedgerCell{QStringLiteral("工时"), QString::number(l.totalHours, 'f', 1) + QStringLiteral("h")},
        {QStringLiteral("燃油"), plainYuan(l.fuelCost)},
        {QStringLiteral("维修"), plainYuan(l.repairCost)},
        {QStringLiteral("配件"), plainYuan(l.partsCost)},
        {QStringLiteral("出勤"), QString::number(l.workDays) + QStringLiteral("天")},
        km ? LedgerCell{QStringLiteral("油耗"), QString::number(l.kmFuelConsumption, 'f', 2) + QStringLiteral("L/100km")}
           : LedgerCell{QStringLiteral("油耗"), QString::number(l.hourlyFuelConsumption, 'f', 2) + QStringLiteral("L/h")},
        {QStringLiteral("成本"), plainYuan(l.totalCost), ColorRole::Danger},
        {QStringLiteral("收入"), plainYuan(l.revenue), ColorRole::Gold},
    };
}

QList<LedgerCell> annualCells(const AnnualLedgerRow& row)
{
    const bool km = VehicleArchive::isDateMaintenanceType(row.vehicleType);
    // The work days of a year arrive as text and are shown as they stand, without number
    // formatting.
    const QString days = row.workDays.value_or(QStringLiteral("0"));
    return {
        km ? LedgerCell{QStringLiteral("公里"), annualFixed(row.mileage, 1) + QStringLiteral("km")}
           : LedgerCell{QStringLiteral("工时"), annualFixed(row.totalHours, 1) + QStringLiteral("h")},
        {QStringLiteral("燃油"), annualYuan(row.fuelCost)},
        {QStringLiteral("维修"), annualYuan(row.repairCost)},
        {QStringLiteral("配件"), annualYuan(row.partsCost)},
        {QStringLiteral("出勤"), days + QStringLiteral("天")},
        km ? LedgerCell{QStringLiteral("油耗"), annualFixed(row.kmFuelConsumption, 2) + QStringLiteral("L/100km")}
           : LedgerCell{QStringLiteral("油耗"), annualFixed(row.hourlyFuelConsumption, 2) + QStringLiteral("L/h")},
        {QStringLiteral("成本"), annualYuan(row.totalCost), ColorRole::Danger},
        {QStringLiteral("收入"), annualYuan(row.revenue), ColorRole::Gold},
    };
}

QString statusLabel(const QString& status)
{
    if (status == u"draft")
        return QStringLiteral("草稿");
    if (status == u"submitted")
        return QStringLiteral("待审批");
    if (status == u"approved")
        return QStringLiteral("已审批");
    // The match is exact and case-sensitive; an unknown status stays visible instead of turning
    // blank.
    return status;
}

ColorRole statusColor(const MonthlyLedger& ledger)
{
    if (ledger.isApproved())
        return ColorRole::Success;
    if (ledger.isSubmitted())
        return ColorRole::Warning;
    return ColorRole::Text2;
}

QString annualTitle(const AnnualLedgerRow& row)
{
    // A row without a vehicle type still gets the brackets, as "plate ()".
    return row.plateNumber + QStringLiteral(" (") + row.vehicleType.value_or(QString()) + u')';
}

QString annualBadge(const AnnualLedgerRow& row)
{
    return QStringLiteral("%1/%2 月已生成")
        .arg(row.approvedCount.value_or(0), 0, 'f', 0)
        .arg(row.monthCount.value_or(0), 0, 'f', 0);
}

double annualProfit(const AnnualLedgerRow& row)
{
    return row.profit.value_or(0.0);
}

QString annualProfitText(const AnnualLedgerRow& row)
{
    const double profit = annualProfit(row);
    // The sign is written apart from the absolute amount: -1234.5 gives "年度盈亏 -¥1234.50", and zero
    // or a missing profit gives "+¥0.00".
    return QStringLiteral("年度盈亏 %1¥%2")
        .arg(profit >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        .arg(std::fabs(profit), 0, 'f', 2);
}

} // namespace ledgerrules
