#pragma once
// What the vehicle trend view computes from the server's trend records: the six-month window
// of the cards, averages, the change texts and colours, and the series of its charts. The
// rising-cost decision itself is the server's; these only word it.
#include "app_export.h"
#include "theme/app_palette.h"
#include "models/ledger.h"
#include "widgets/charts/simple_bar_chart.h"
#include "widgets/charts/trend_chart.h"

#include <QList>
#include <QString>
#include <optional>

namespace trendrules {

inline constexpr int kWindowMonths = 6;

// Kilometre vehicles read fuel in L/100km, every other one (and one without a type) in L/h.
APP_EXPORT bool readsKilometres(const VehicleTrend& trend);
APP_EXPORT double fuelUse(const TrendMonthData& month, bool kilometres);
APP_EXPORT QString fuelUnit(bool kilometres);

// The last six months, or all of them when there are six or fewer.
APP_EXPORT QList<TrendMonthData> cardWindow(const QList<TrendMonthData>& data);
// The mean of the values above 0; 0 when there is none.
APP_EXPORT double positiveAverage(const QList<double>& values);

// A change as text and colour: "维修 ↑+12.5%" for the card's pills, "▲ 12.5%" for the table.
struct ChangeText {
    QString text;
    ColorRole color = ColorRole::Text2;
    bool operator==(const ChangeText&) const = default;
};
// None when the change is absent.
APP_EXPORT std::optional<ChangeText> changePill(const QString& label, std::optional<double> change,
                                                std::optional<double> percent);
APP_EXPORT ChangeText changeCell(std::optional<double> change, std::optional<double> percent);

// One rising run, worded three ways.
APP_EXPORT QString bannerRunText(qint64 months); // 连续3个月上涨
APP_EXPORT QString cardBadgeText(qint64 months); // ⚠ 连续3月上涨
APP_EXPORT QString detailRunText(qint64 months); // 维修费连续3个月上涨，建议关注车辆状况

// "12个月数据 · 平均油耗 8.4L/h": all months counted, the average over the window.
APP_EXPORT QString cardSubtitle(const VehicleTrend& trend);
// "<model> · 2025年 · 12个月数据"
APP_EXPORT QString detailSubtitle(const VehicleTrend& trend, const QString& year);

struct SparkSeries {
    QString caption;
    ColorRole color;
    QList<double> values;
};
// The card's six cells over the window, in their order.
APP_EXPORT QList<SparkSeries> sparkSeries(const VehicleTrend& trend);
// The last month's changes of repair, fuel and total cost; none for a single month.
APP_EXPORT QList<ChangeText> cardPills(const VehicleTrend& trend);
// "年均维修: ¥3,158.33/月" and "年维修总额: ¥37,900.00".
APP_EXPORT QStringList summaryChips(const VehicleTrend& trend);

// The line chart's series of one dimension over all months: 0 cost, 1 fuel use, 2 hours.
APP_EXPORT QList<TrendSeries> lineSeries(const VehicleTrend& trend, int dimension);
APP_EXPORT QStringList monthLabels(const VehicleTrend& trend);
// The nine small bar charts of the detail, in their order.
APP_EXPORT QList<SimpleBarChartData> barCharts(const VehicleTrend& trend);

// The detail table: one row per month of seven cells.
struct TableCell {
    QString text;
    ColorRole color = ColorRole::Text;
};
APP_EXPORT QStringList tableHeaders();
APP_EXPORT QList<QList<TableCell>> tableRows(const VehicleTrend& trend);

} // namespace trendrules
