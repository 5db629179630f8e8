/*
 * Turns a vehicle's trend record into the texts, colours and number series shown by the cards, the
 * charts and the table. The functions keep no state and draw nothing: they read what is passed in
 * and return new values. The card figures use the tail of the months cut by cardWindow, while line
 * chart, bar charts and table run over all months. Values, labels and colours are matched by
 * position, so the series are built in the given month order. The kilometre flag from
 * readsKilometres goes to both fuelUse and fuelUnit, which keeps figure and unit in step.
 */
#include "pages/ledger/trend_rules.h"

#include "models/vehicle_archive.h"
#include "utils/money.h"

namespace trendrules {

namespace {

// QString::number already writes the minus of a negative value, so plus only adds a sign above
// zero: 12.5 gives "+12.5%" with it and "12.5%" without, and 0 gives "0.0%" either way.
QString trendPercentText(double percent, bool plus)
{
    return (plus && percent > 0 ? QStringLiteral("+") : QString()) + QString::number(percent, 'f', 1)
           + QLatin1Char('%');
}

// Picks one figure per month through field. The result keeps the length and order of months, zeros
// included, because the charts pair value n with label n.
template<class F>
QList<double> trendValuesOf(const QList<TrendMonthData>& months, F field)
{
    QList<double> out;
    out.reserve(months.size());
    for (const TrendMonthData& m : months)
        out << field(m);
    return out;
}

} // namespace

// The unit follows the maintenance class of the vehicle type, so a change to that classification
// in VehicleArchive also changes the fuel figures, units and chart titles built here.
bool readsKilometres(const VehicleTrend& trend)
{
    return VehicleArchive::isDateMaintenanceType(trend.vehicleType);
}

double fuelUse(const TrendMonthData& month, bool kilometres)
{
    return kilometres ? month.kmFuelConsumption : month.hourlyFuelConsumption;
}

QString fuelUnit(bool kilometres)
{
    return kilometres ? QStringLiteral("L/100km") : QStringLiteral("L/h");
}

// Keeps the tail, so it relies on the months running from oldest to newest: of 12 months, mid(6)
// returns positions 6 to 11. An empty list comes back empty.
QList<TrendMonthData> cardWindow(const QList<TrendMonthData>& data)
{
    return data.size() <= kWindowMonths ? data : data.mid(data.size() - kWindowMonths);
}

// Values of 0 or less count neither in the sum nor in the divisor: 8, 0 and 10 average 9, not 6.
// The test on n avoids dividing by zero when nothing is above 0.
double positiveAverage(const QList<double>& values)
{
    double sum = 0;
    int n = 0;
    for (double v : values)
        if (v > 0) {
            sum += v;
            ++n;
        }
    return n ? sum / n : 0.0;
}

// The sign of change, not of percent, picks arrow and colour; these are costs, so up is Danger and
// down is Success. A change without a percent still gives a pill of label and arrow, such as "燃油
// ↓".
std::optional<ChangeText> changePill(const QString& label, std::optional<double> change,
                                     std::optional<double> percent)
{
    if (!change)
        return std::nullopt;
    ChangeText out;
    QString arrow;
    if (*change > 0) {
        arrow = QStringLiteral("↑");
        out.color = ColorRole::Danger;
    } else if (*change < 0) {
        arrow = QStringLiteral("↓");
        out.color = ColorRole::Success;
    } else {
        arrow = QStringLiteral("→");
        out.color = ColorRole::Text2;
    }
    out.text = label + QLatin1Char(' ') + arrow + (percent ? trendPercentText(*percent, true) : QString());
    return out;
}

// Unlike changePill, an absent change still yields a cell, a dash, so a table row keeps its seven
// columns. A fall of 5 percent reads "▼ -5.0%", with both arrow and minus, and no change with a
// percent of 0 reads "— 0.0%".
ChangeText changeCell(std::optional<double> change, std::optional<double> percent)
{
    if (!change)
        return {QStringLiteral("—"), ColorRole::Text2};
    ChangeText out;
    if (*change > 0)
        out = {QStringLiteral("▲"), ColorRole::Danger};
    else if (*change < 0)
        out = {QStringLiteral("▼"), ColorRole::Success};
    else
        out = {QStringLiteral("—"), ColorRole::Text2};
    if (percent)
        out.text += QLatin1Char(' ') + trendPercentText(*percent, false);
    return out;
}

QString bannerRunText(qint64 months)
{
    return QStringLiteral("连续%1个月上涨").arg(months);
}

QString cardBadgeText(qint64 months)
{
    return QStringLiteral("⚠ 连续%1月上涨").arg(months);
}

QString detailRunText(qint64 months)
{
    return QStringLiteral("维修费连续%1个月上涨，建议关注车辆状况").arg(months);
}

// Months without fuel use drop out in positiveAverage: a vehicle idle in two of the window's six
// months is averaged over the other four.
QString cardSubtitle(const VehicleTrend& trend)
{
    const bool km = readsKilometres(trend);
    const double avg = positiveAverage(
        trendValuesOf(cardWindow(trend.data), [km](const TrendMonthData& m) { return fuelUse(m, km); }));
    return QStringLiteral("%1个月数据 · 平均油耗 %2%3").arg(trend.data.size()).arg(avg, 0, 'f', 1).arg(fuelUnit(km));
}

QString detailSubtitle(const VehicleTrend& trend, const QString& year)
{
    return QStringLiteral("%1 · %2年 · %3个月数据").arg(trend.model, year).arg(trend.data.size());
}

// The six cells share one window, so their lists are equally long and position n is the same month
// in each. Four months of data give four values per cell; nothing is padded.
QList<SparkSeries> sparkSeries(const VehicleTrend& trend)
{
    const QList<TrendMonthData> w = cardWindow(trend.data);
    const bool km = readsKilometres(trend);
    return {
        {QStringLiteral("燃油"), ColorRole::Gold, trendValuesOf(w, [](const TrendMonthData& m) { return m.fuelCost; })},
        {QStringLiteral("维修"), ColorRole::Danger, trendValuesOf(w, [](const TrendMonthData& m) { return m.repairCost; })},
        {QStringLiteral("配件"), ColorRole::Warning, trendValuesOf(w, [](const TrendMonthData& m) { return m.partsCost; })},
        {QStringLiteral("油耗"), ColorRole::Info, trendValuesOf(w, [km](const TrendMonthData& m) { return fuelUse(m, km); })},
        {QStringLiteral("总成本"), ColorRole::Danger, trendValuesOf(w, [](const TrendMonthData& m) { return m.totalCost; })},
        {QStringLiteral("收入"), ColorRole::Gold, trendValuesOf(w, [](const TrendMonthData& m) { return m.revenue; })},
    };
}

QList<ChangeText> cardPills(const VehicleTrend& trend)
{
    QList<ChangeText> out;
    // A single month has nothing before it to compare with, and the same test keeps last() off an
    // empty list.
    if (trend.data.size() <= 1)
        return out;
    const TrendMonthData& last = trend.data.last();
    // A pill without a change is skipped, so the result holds zero to three entries and a position
    // does not tell which cost it is; the label in the text does.
    for (const auto& pill : {changePill(QStringLiteral("维修"), last.repairCostChange, last.repairCostChangePct),
                             changePill(QStringLiteral("燃油"), last.fuelCostChange, last.fuelCostChangePct),
                             changePill(QStringLiteral("总成本"), last.totalCostChange, last.totalCostChangePct)})
        if (pill)
            out << *pill;
    return out;
}

// Both amounts are taken ready-made from the record's alerts; nothing is added up from the months
// here.
QStringList summaryChips(const VehicleTrend& trend)
{
    return {QStringLiteral("年均维修: %1/月").arg(Money::yuan(trend.alerts.avgMonthlyRepairCost)),
            QStringLiteral("年维修总额: %1").arg(Money::yuan(trend.alerts.totalRepairCost))};
}

QList<TrendSeries> lineSeries(const VehicleTrend& trend, int dimension)
{
    const QList<TrendMonthData>& d = trend.data;
    switch (dimension) {
    case 1: {
        const bool km = readsKilometres(trend);
        return {{(km ? QStringLiteral("百公里") : QStringLiteral("小时")) + QStringLiteral("油耗 ") + fuelUnit(km),
                 ColorRole::Info, trendValuesOf(d, [km](const TrendMonthData& m) { return fuelUse(m, km); })}};
    }
    case 2:
        return {{QStringLiteral("总工时 h"), ColorRole::Gold,
                 trendValuesOf(d, [](const TrendMonthData& m) { return m.totalHours; })},
                {QStringLiteral("出勤 天"), ColorRole::Info,
                 trendValuesOf(d, [](const TrendMonthData& m) { return double(m.workDays); })}};
    // Dimension 0 lands here, as does any value other than 1 and 2, which makes cost the fallback.
    default:
        return {{QStringLiteral("总成本"), ColorRole::Danger,
                 trendValuesOf(d, [](const TrendMonthData& m) { return m.totalCost; })},
                {QStringLiteral("收入"), ColorRole::Gold, trendValuesOf(d, [](const TrendMonthData& m) { return m.revenue; })},
                {QStringLiteral("利润"), ColorRole::Success,
                 trendValuesOf(d, [](const TrendMonthData& m) { return m.profit; })}};
    }
}

QStringList monthLabels(const VehicleTrend& trend)
{
    QStringList out;
    for (const TrendMonthData& m : trend.data)
        out << m.monthLabel();
    return out;
}

QList<SimpleBarChartData> barCharts(const VehicleTrend& trend)
{
    const QList<TrendMonthData>& d = trend.data;
    const QStringList labels = monthLabels(trend);
    const bool km = readsKilometres(trend);
    // One colour per month, in step with the profit values: 500, -200 and 0 give Success, Danger,
    // Success. The other charts pass an empty list beside their single colour.
    QList<PaletteColor> profitColours;
    for (const TrendMonthData& m : d)
        profitColours << PaletteColor(m.profit >= 0 ? ColorRole::Success : ColorRole::Danger);
    const QString yuan = QStringLiteral("¥");
    auto chart = [&](const QString& title, const QString& unit, int decimals, ColorRole colour, auto field,
                     const QList<PaletteColor>& colours = {}) {
        return SimpleBarChartData::fromLabels(labels, trendValuesOf(d, field), title, unit, colour, colours, decimals);
    };
    return {
        chart(QStringLiteral("燃油"), yuan, 0, ColorRole::Gold, [](const TrendMonthData& m) { return m.fuelCost; }),
        chart(QStringLiteral("维修"), yuan, 0, ColorRole::Danger, [](const TrendMonthData& m) { return m.repairCost; }),
        chart(QStringLiteral("配件"), yuan, 0, ColorRole::Warning, [](const TrendMonthData& m) { return m.partsCost; }),
        chart(QStringLiteral("总成本"), yuan, 0, ColorRole::Danger, [](const TrendMonthData& m) { return m.totalCost; }),
        chart(QStringLiteral("收入"), yuan, 0, ColorRole::Gold, [](const TrendMonthData& m) { return m.revenue; }),
        chart(QStringLiteral("盈亏"), yuan, 0, ColorRole::Success, [](const TrendMonthData& m) { return m.profit; },
              profitColours),
        chart(km ? QStringLiteral("百公里油耗") : QStringLiteral("小时油耗"), fuelUnit(km), 1, ColorRole::Info,
              [km](const TrendMonthData& m) { return fuelUse(m, km); }),
        chart(QStringLiteral("总工时"), QStringLiteral("h"), 1, ColorRole::Gold,
              [](const TrendMonthData& m) { return m.totalHours; }),
        chart(QStringLiteral("出勤"), QStringLiteral("天"), 0, ColorRole::Info,
              [](const TrendMonthData& m) { return double(m.workDays); }),
    };
}

QStringList tableHeaders()
{
    return {QStringLiteral("月份"), QStringLiteral("维修费"), QStringLiteral("环比"), QStringLiteral("燃油费"),
            QStringLiteral("环比"), QStringLiteral("总成本"), QStringLiteral("利润")};
}

// The cells must stay in the order of tableHeaders, and their number must also fit the column
// widths in the view's TrendMomTable. Profit turns Danger only below 0.
QList<QList<TableCell>> tableRows(const VehicleTrend& trend)
{
    QList<QList<TableCell>> rows;
    for (const TrendMonthData& m : trend.data) {
        const ChangeText repair = changeCell(m.repairCostChange, m.repairCostChangePct);
        const ChangeText fuel = changeCell(m.fuelCostChange, m.fuelCostChangePct);
        rows << QList<TableCell>{
            {m.monthLabel(), ColorRole::Text2},
            {Money::yuan(m.repairCost), ColorRole::Text},
            {repair.text, repair.color},
            {Money::yuan(m.fuelCost), ColorRole::Text},
            {fuel.text, fuel.color},
            {Money::yuan(m.totalCost), ColorRole::Text},
            {Money::yuan(m.profit), m.profit >= 0 ? ColorRole::Success : ColorRole::Danger},
        };
    }
    return rows;
}

} // namespace trendrules
