// Opening the monthly ledger page on a month of 300 ledgers (the list already cached, as after
// the first visit): building the page and its first paint, and scrolling top to bottom, which
// builds the rest of the cards as they come into view.
//   monthly_ledger_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "services/app_context.h"
#include "core/clock.h"
#include "pages/ledger/monthly_ledger_page.h"
#include "providers/ledger_provider.h"
#include "state/store.h"
#include "support/fake_server/fake_server.h"
#include "utils/json_read.h"
#include "widget_bench.h"

#include <QCoro/QCoroTask>
#include <QScrollArea>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

// Members are destroyed in reverse order, so the store goes before the app it was given a pointer
// to, and the app before the directory and the server it was set up with. Keep this order when
// adding members.
struct LedgerBenchWorld {
    FakeServer server;
    QTemporaryDir dir;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;

    LedgerBenchWorld()
    {
        // Pins the Clock inside March 2025, the month of every row below and of the fetch at the
        // end, so the data does not depend on the day the bench runs.
        Clock::setNow(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        Json rows = Json::array();
        Json budget = Json::array();
        static const char* statuses[] = {"draft", "submitted", "approved", "approved"};
        for (int v = 0; v < 300; ++v) {
            // The sums agree: fuel, repair and parts start at 15000 + 2000 + 600 = 17600 and grow
            // by 37 + 11 = 48 per vehicle, and profit is 30000 less that total. For v = 299 the
            // total is 31952 and the profit -1952, so rows from v = 259 on show a loss.
            rows.push_back({{"id", 1000 + v}, {"vehicle_id", v + 1}, {"year_month", "2025-03"},
                            {"fuel_cost", 15000 + 37 * v}, {"repair_cost", 2000 + 11 * v}, {"parts_cost", 600},
                            {"work_days", 20 + v % 8}, {"total_hours", 180.5}, {"mileage", 4200.4},
                            {"hourly_fuel_consumption", 14.2}, {"km_fuel_consumption", 31.5},
                            {"total_cost", 17600 + 48 * v}, {"revenue", 30000}, {"profit", 12400 - 48 * v},
                            {"status", statuses[v % 4]}, {"plate_number", "蒙K·" + std::to_string(10000 + v)},
                            {"vehicle_type", v % 5 == 0 ? "随车吊" : "矿用卡车"}});
            budget.push_back({{"vehicle_id", v + 1}, {"budget_amount", 20000}, {"actual_amount", 0}});
        }
        // Both answers are registered before the app is given the server's origin, so they are in
        // place when the fetch below asks.
        server.on("GET", QStringLiteral("/api/ledger/monthly"),
                  FakeResponse::json(QByteArray::fromStdString(Json{{"code", 200}, {"data", rows}}.dump())));
        server.on("GET", QStringLiteral("/api/ledger/budget/list/2025-03"),
                  FakeResponse::json(QByteArray::fromStdString(
                      Json{{"code", 200}, {"data", {{"year_month", "2025-03"}, {"items", budget}}}}.dump())));
        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        app = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(app.get());
        // The feature is registered before its provider is fetched. waitFor then blocks until the
        // fetch has finished, so its time stays out of the benchmarks.
        registerLedgerFeature(*store);
        (void)QCoro::waitFor(store->fetch(monthlyLedgersProvider(MonthlyFilter{QStringLiteral("2025-03")})));
    }

    // The caller owns the page and must drop it before this world goes, since the page works on
    // the world's store.
    std::unique_ptr<MonthlyLedgerPage> open()
    {
        PageContext ctx;
        ctx.store = store.get();
        auto page = std::make_unique<MonthlyLedgerPage>(ctx);
        page->resize(900, 760);
        page->show();
        return page;
    }
};

// Benchmark functions receive only their state, so they reach the world through this pointer. It
// is valid only while main's local object lives.
LedgerBenchWorld* world = nullptr;

void BM_BuildAndFirstPaint300(benchmark::State& state)
{
    for (auto _ : state) {
        auto page = world->open();
        widgetbench::grabFrame(page.get());
        // The check, the page's destruction and the events left after it are kept out of the
        // measured time.
        state.PauseTiming();
        if (page->monthlyList()->count() != 300)
            state.SkipWithError("the list did not show 300 ledgers");
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_ScrollTopToBottom300(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto page = world->open();
        // The first paint happens before timing starts, so the loop measures only scrolling and
        // the cards built by it.
        page->grab();
        state.ResumeTiming();
        QScrollBar* bar = page->monthlyList()->scrollArea()->verticalScrollBar();
        // The range grows as cards are built; go on until the last card is there and seen.
        for (int step = 0; step < 400 && (page->monthlyList()->builtCount() < 300 || bar->value() < bar->maximum()); ++step) {
            // setValue stops at the current maximum: from 4000 with a maximum of 5000 it lands on
            // 5000, and goes further next time if new cards have raised the maximum.
            bar->setValue(bar->value() + 2000);
            widgetbench::grabFrame(page.get());
        }
        state.PauseTiming();
        // The loop also ends after 400 steps, so this tells a finished pass from one cut short.
        if (page->monthlyList()->builtCount() != 300)
            state.SkipWithError("not every card was built");
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_BuildAndFirstPaint300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTopToBottom300)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    widgetbench::App app(argc, argv);
    // Built after the application, because waiting for the fetch needs its event loop, and
    // destroyed before it.
    LedgerBenchWorld w;
    world = &w;
    const int code = app.run();
    world = nullptr;
    return code;
}
