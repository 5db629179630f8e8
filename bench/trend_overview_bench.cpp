// Building and first painting the trend overview of 300 vehicles of twelve months each (decoded
// beforehand, as the query hands them over), and painting it at ten scroll positions.
//   trend_overview_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "models/ledger.h"
#include "pages/ledger/trend_overview.h"
#include "widget_bench.h"

namespace {

// Empty until main fills it; both benchmarks hand the same list to their widgets.
QList<VehicleTrend> trends;

QList<VehicleTrend> makeTrends(int n)
{
    QList<VehicleTrend> out;
    for (int v = 0; v < n; ++v) {
        VehicleTrend t;
        t.vehicleId = v + 1;
        t.plateNumber = QStringLiteral("蒙K·%1").arg(10000 + v);
        t.vehicleType = v % 5 == 0 ? QStringLiteral("随车吊") : QStringLiteral("矿用卡车");
        t.model = QStringLiteral("示例-90");
        // True for v = 0, 9, 18 and so on, 34 of 300 vehicles. The other alert figures are the
        // same for all, with 37900 / 12 = 3158.33 as the average.
        t.alerts.hasRisingAlert = v % 9 == 0;
        t.alerts.maxRepairRisingConsecutive = 3;
        t.alerts.avgMonthlyRepairCost = 3158.33;
        t.alerts.totalRepairCost = 37900;
        for (int m = 1; m <= 12; ++m) {
            TrendMonthData d;
            d.yearMonth = QStringLiteral("2025-%1").arg(m, 2, 10, QLatin1Char('0'));
            // Shifts with the vehicle as well as the month, between 15000 and 16200, so
            // neighbouring vehicles differ.
            d.fuelCost = 15000 + 100 * ((v + m) % 13);
            // June has no repair cost, which puts a zero in the middle of each series.
            d.repairCost = (m == 6) ? 0 : 2000 + 150 * m;
            d.partsCost = 600 + 20 * m;
            // Derived from the parts above: v = 0, m = 1 gives 15100 + 2150 + 620 = 17870, and a
            // profit of 30250 - 17870 = 12380.
            d.totalCost = d.fuelCost + d.repairCost + d.partsCost;
            d.revenue = 30000 + 250 * m;
            d.profit = d.revenue - d.totalCost;
            d.hourlyFuelConsumption = 14 + 0.1 * m;
            d.kmFuelConsumption = 30 + 0.2 * m;
            // The first month has none before it to compare with, so its change fields keep their
            // defaults. Later months get fixed figures, not computed ones.
            if (m > 1) {
                d.repairCostChange = 150;
                d.repairCostChangePct = 6.5;
                d.fuelCostChange = -100;
                d.fuelCostChangePct = -0.6;
                d.totalCostChange = 60;
                d.totalCostChangePct = 0.3;
            }
            t.data << d;
        }
        out << t;
    }
    return out;
}

void BM_BuildAndFirstPaint300(benchmark::State& state)
{
    for (auto _ : state) {
        // A new list each time, so building and destroying it are timed too.
        TrendOverviewList list;
        list.setTrends(trends);
        list.resize(900, 700);
        list.show();
        widgetbench::grabFrame(&list);
    }
}

void BM_ScrollTopToBottom300(benchmark::State& state)
{
    TrendOverviewList list;
    list.setTrends(trends);
    list.resize(900, 700);
    list.show();
    // Painted once beforehand, so the loop does not pay for the first paint.
    list.grab();
    QScrollBar* bar = list.verticalScrollBar();
    for (auto _ : state)
        widgetbench::scrollTopToBottom(bar, &list);
}

} // namespace

BENCHMARK(BM_BuildAndFirstPaint300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTopToBottom300)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    widgetbench::App app(argc, argv);
    // Needs to come before run(), which executes the benchmarks.
    trends = makeTrends(300);
    return app.run();
}
