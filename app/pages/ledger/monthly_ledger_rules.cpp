#include "pages/ledger/monthly_ledger_rules.h"

#include "models/vehicle_archive.h"
#include "utils/json_read.h"
#include "utils/money.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace ledgerrules {

namespace {

// An annual value as a number: servers send decimals both as numbers and as numeric text.
std::optional<double> annualNumber(const Json& row, std::string_view key)
{
    const Json* v = jr::member(row, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_number()) {
        const double d = v->get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v->is_string()) {
        bool ok = false;
        const double d = jr::qstr(v->get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// A number with the given decimals, or "0" when the row lacks it.
QString annualFixed(const Json& row, std::string_view key, int decimals)
{
    const std::optional<double> v = annualNumber(row, key);
    return v ? QString::number(*v, 'f', decimals) : QStringLiteral("0");
}

QString annualYuan(const Json& row, std::string_view key)
{
    const std::optional<double> v = annualNumber(row, key);
    return v ? plainYuan(*v) : QStringLiteral("¥0");
}

QString annualText(const Json& row, std::string_view key)
{
    const Json* v = jr::member(row, key);
    return v ? jr::textForm(*v) : QString();
}

} // namespace

QString plainYuan(double value)
{
    return u'¥' + Money::plain(value);
}

QList<LedgerCell> monthlyCells(const MonthlyLedger& l)
{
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

QList<LedgerCell> annualCells(const Json& row)
{
    const std::optional<QString> type = jr::has(row, "vehicle_type")
        ? std::optional<QString>(annualText(row, "vehicle_type")) : std::nullopt;
    const bool km = VehicleArchive::isDateMaintenanceType(type);
    QString days = QStringLiteral("0");
    if (jr::has(row, "work_days"))
        days = annualText(row, "work_days");
    return {
        km ? LedgerCell{QStringLiteral("公里"), annualFixed(row, "mileage", 1) + QStringLiteral("km")}
           : LedgerCell{QStringLiteral("工时"), annualFixed(row, "total_hours", 1) + QStringLiteral("h")},
        {QStringLiteral("燃油"), annualYuan(row, "fuel_cost")},
        {QStringLiteral("维修"), annualYuan(row, "repair_cost")},
        {QStringLiteral("配件"), annualYuan(row, "parts_cost")},
        {QStringLiteral("出勤"), days + QStringLiteral("天")},
        km ? LedgerCell{QStringLiteral("油耗"), annualFixed(row, "km_fuel_consumption", 2) + QStringLiteral("L/100km")}
           : LedgerCell{QStringLiteral("油耗"), annualFixed(row, "hourly_fuel_consumption", 2) + QStringLiteral("L/h")},
        {QStringLiteral("成本"), annualYuan(row, "total_cost"), ColorRole::Danger},
        {QStringLiteral("收入"), annualYuan(row, "revenue"), ColorRole::Gold},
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

QString annualTitle(const Json& row)
{
    return annualText(row, "plate_number") + QStringLiteral(" (") + annualText(row, "vehicle_type") + u')';
}

QString annualBadge(const Json& row)
{
    return QStringLiteral("%1/%2 月已生成")
        .arg(annualNumber(row, "approved_count").value_or(0), 0, 'f', 0)
        .arg(annualNumber(row, "month_count").value_or(0), 0, 'f', 0);
}

double annualProfit(const Json& row)
{
    return annualNumber(row, "profit").value_or(0.0);
}

QString annualProfitText(const Json& row)
{
    const double profit = annualProfit(row);
    return QStringLiteral("年度盈亏 %1¥%2")
        .arg(profit >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        .arg(std::fabs(profit), 0, 'f', 2);
}

std::optional<QString> exportEnvelopeError(const QString& body)
{
    if (!body.trimmed().startsWith(u'{'))
        return std::nullopt;
    const Json json = jr::tryParse(body.toUtf8());
    if (!json.is_object() || !json.contains("code"))
        return std::nullopt;
    const QString msg = jr::textOr(json, "msg");
    return msg.isEmpty() ? QStringLiteral("导出失败") : msg;
}

} // namespace ledgerrules
