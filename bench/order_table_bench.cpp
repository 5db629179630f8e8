// Building and painting the order table with 1,000 orders (decoded beforehand, as the query
// hands them over), and painting it at ten scroll positions from top to bottom.
//   order_table_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "models/repair_order.h"
#include "widget_bench.h"
#include "widgets/repair/order_table.h"

namespace {

// Empty until main fills it, before the benchmarks run; they only read it, so both work on the
// same rows.
QList<RepairOrder> orders;

QList<RepairOrder> makeOrders(int n)
{
    static const char* statuses[] = {"pending_dispatcher", "pending_accept", "pending_quote", "pending_approval",
                                     "approved", "repairing", "completed", "accepted", "rejected", "cancelled"};
    QList<RepairOrder> out;
    for (int i = 0; i < n; ++i) {
        RepairOrder o;
        o.id = i + 1;
        // The number is padded to six digits, so i = 42 gives WX2024000042 while its id is 43.
        o.orderNo = QStringLiteral("WX2024%1").arg(i, 6, 10, QChar(u'0'));
        o.faultDescription = QStringLiteral("液压油管渗漏，举升缓慢，需要更换油管与密封件 %1").arg(i);
        o.status = QString::fromLatin1(statuses[i % 10]);
        o.isUrgent = i % 7 == 0;
        o.plateNumber = QStringLiteral("蒙K%1").arg(10000 + i);
        o.driverName = QStringLiteral("张三");
        o.repairShopName = QStringLiteral("矿区汽修中心");
        // Every third order keeps the default quoteAmount. The others get an amount, 4938 for i =
        // 4, which can also be zero, as for i = 17.
        if (i % 3)
            o.quoteAmount = 1234.5 * (i % 17);
        o.createdAt = QStringLiteral("2024-06-01 08:30:00");
        out << o;
    }
    return out;
}

void BM_BuildAndPaint1000(benchmark::State& state)
{
    for (auto _ : state) {
        // The table is local to the iteration, so its construction and its destruction are both
        // timed.
        OrderTable table(orders, QStringLiteral("admin"), nullptr);
        table.resize(1280, 660);
        table.show();
        widgetbench::grabFrame(&table);
    }
}

void BM_ScrollTopToBottom1000(benchmark::State& state)
{
    OrderTable table(orders, QStringLiteral("admin"), nullptr);
    table.resize(1280, 660);
    table.show();
    // Paints once before the loop, so first-time work is not counted as scrolling.
    table.grab();
    QScrollBar* bar = table.view()->verticalScrollBar();
    for (auto _ : state)
        widgetbench::scrollTopToBottom(bar, &table);
    // A count equal to the number of orders after all passes means each row was built once; a
    // higher one means scrolling rebuilt some.
    if (table.model()->builtRows() != int(orders.size()))
        state.SkipWithError("rows were built again while scrolling");
}

} // namespace

BENCHMARK(BM_BuildAndPaint1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTopToBottom1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    widgetbench::App app(argc, argv);
    // Filled after the application exists and before run() starts the benchmarks that read it.
    orders = makeOrders(1000);
    return app.run();
}
