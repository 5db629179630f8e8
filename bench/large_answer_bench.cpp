// The worst answers the size cap (16 MiB) lets through, each fetched through the transport and
// read as the driver's repair orders: how long the interface thread stood still at most while
// the answer was read and turned into records, and how much memory the process took on top.
//   scripts/build large_answer_bench && build/bench/large_answer_bench --benchmark_counters_tabular=true
// stall_ms: the longest pause of a 1 ms timer on the interface thread during the fetch;
// peak_MiB: the highest resident memory during the fetch, above what it was before;
// answer_MiB: the answer's size; items: list elements and object members in it; refused: 1 when
// the answer failed (too many items, or no list of orders), 0 when it became orders.
#include "services/app_context.h"
#include "services/http_client.h"
#include "services/repair_service.h"
#include "support/fake_server/fake_server.h"
#include "utils/json_read.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint64 kCap = HttpLimits::apiAnswerBytes;

FakeServer& server()
{
    static FakeServer s;
    return s;
}

QByteArray envelope(const QByteArray& data)
{
    return R"({"code":200,"msg":"ok","data":)" + data + "}";
}

// The envelope's own three members count as items too.
constexpr qsizetype kListRoom = jr::maxItems - 3;

// As many tiny items as the limit lets through.
QByteArray tinyItemsAtTheLimit()
{
    QByteArray list = "[";
    list.reserve(kListRoom * 3 + 2);
    for (qsizetype i = 0; i < kListRoom; ++i)
        list += i ? ",{}" : "{}";
    return envelope(list + "]");
}

// 16 MiB of them: far more items than the limit.
QByteArray tinyItemsFillingTheCap()
{
    QByteArray out = envelope("[{}");
    const qsizetype items = (kCap - out.size() - 8) / 3;
    QByteArray list = "[";
    list.reserve(items * 3 + 2);
    for (qsizetype i = 0; i < items; ++i)
        list += i ? ",{}" : "{}";
    return envelope(list + "]");
}

QByteArray oneLongString()
{
    const qsizetype length = kCap - envelope("\"\"").size() - 16;
    return envelope("\"" + QByteArray(length, 'a') + "\"");
}

// Nests as deep as allowed (the envelope and the list are the first two levels), as many as
// the item limit lets through.
QByteArray deepestNesting()
{
    constexpr int levels = jr::maxDepth - 2;
    const QByteArray nest = QByteArray(levels, '[') + QByteArray(levels, ']');
    const qsizetype nests = kListRoom / levels;
    QByteArray list = "[";
    list.reserve(nests * (nest.size() + 1) + 2);
    for (qsizetype i = 0; i < nests; ++i)
        list += (i ? "," : "") + nest;
    return envelope(list + "]");
}

// Objects of 10,000 distinct keys each, up to the item limit.
QByteArray wideObjects()
{
    QByteArray object = "{";
    for (int k = 0; k < 10000; ++k)
        object += (k ? ",\"k" : "\"k") + QByteArray::number(k) + "\":0";
    object += "}";
    const qsizetype objects = kListRoom / 10001;
    QByteArray list = "[";
    for (qsizetype i = 0; i < objects; ++i)
        list += (i ? "," : "") + object;
    return envelope(list + "]");
}

// Orders as a server sends them, as many as fit in the cap.
QByteArray realOrdersFillingTheCap()
{
    const QByteArray order =
        R"({"id":%1,"order_no":"WX20261214%1","plate_number":"蒙K%1","vehicle_type":"自卸车","driver_name":"王师傅",)"
        R"("driver_phone":"13800000001","fault_description":"发动机异响，怠速不稳，需检查点火系统和进气管路",)"
        R"("status":"repairing","shop_name":"第一修理厂","created_at":"2026-12-14 08:00:00",)"
        R"("updated_at":"2026-12-14 09:30:00","photos":["/uploads/a%1.jpg","/uploads/b%1.jpg"],"cost":1280.5})";
    QByteArray list = "[";
    for (int i = 1; list.size() + order.size() * 2 < kCap - 64; ++i) {
        QByteArray one = order;
        one.replace("%1", QByteArray::number(100000 + i));
        list += (i > 1 ? "," : "") + one;
    }
    return envelope(list + "]");
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

struct Measured {
    qint64 stallMs = 0;
    qint64 peakBytes = 0;
    bool refused = false;
};

Measured fetchOrders(HttpClient& http)
{
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    const qint64 before = residentBytes();
    std::atomic<bool> sampling{true};
    std::atomic<qint64> peak{before};
    std::thread sampler([&] {
        while (sampling) {
            const qint64 now = residentBytes();
            if (now > peak)
                peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // sampling memory, not a test wait
        }
    });

    Measured out;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        out.stallMs = std::max(out.stallMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    tick.start();
    RepairService repair(http);
    try {
        (void)QCoro::waitFor(repair.getMyOrders(std::nullopt));
    } catch (const std::exception&) {
        out.refused = true;
    }
    out.stallMs = std::max(out.stallMs, sinceTick.elapsed());
    tick.stop();
    QThreadPool::globalInstance()->waitForDone();
    sampling = false;
    sampler.join();
    out.peakBytes = peak - before;
    return out;
}

void run(benchmark::State& state, const QByteArray& body)
{
    server().on("GET", "/api/repair/my-orders", FakeResponse::json(body));
    QTemporaryDir dir;
    AppContext::Options o;
    o.apiHost = server().origin();
    o.dataDir = dir.path();
    o.timeouts.totalMs = 600000;
    AppContext ctx(o);
    Measured worst;
    for (auto _ : state) {
        const Measured m = fetchOrders(ctx.http());
        worst.stallMs = std::max(worst.stallMs, m.stallMs);
        worst.peakBytes = std::max(worst.peakBytes, m.peakBytes);
        worst.refused = m.refused;
    }
    bool beyond = false;
    const Json parsed = jr::tryParse(body, &beyond);
    qsizetype items = 0;
    if (!beyond) {
        std::vector<const Json*> pending{&parsed};
        while (!pending.empty()) {
            const Json* v = pending.back();
            pending.pop_back();
            if (v->is_structured())
                for (const Json& child : *v) {
                    ++items;
                    pending.push_back(&child);
                }
        }
    }
    state.counters["stall_ms"] = double(worst.stallMs);
    state.counters["peak_MiB"] = double(worst.peakBytes) / (1024.0 * 1024.0);
    state.counters["answer_MiB"] = double(body.size()) / (1024.0 * 1024.0);
    state.counters["items"] = beyond ? -1.0 : double(items);
    state.counters["refused"] = worst.refused ? 1.0 : 0.0;
}

void BM_TinyItemsAtTheLimit(benchmark::State& state) { run(state, tinyItemsAtTheLimit()); }
void BM_TinyItemsFillingTheCap(benchmark::State& state) { run(state, tinyItemsFillingTheCap()); }
void BM_OneLongString(benchmark::State& state) { run(state, oneLongString()); }
void BM_DeepestNesting(benchmark::State& state) { run(state, deepestNesting()); }
void BM_WideObjects(benchmark::State& state) { run(state, wideObjects()); }
void BM_RealOrdersFillingTheCap(benchmark::State& state) { run(state, realOrdersFillingTheCap()); }

BENCHMARK(BM_TinyItemsAtTheLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TinyItemsFillingTheCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OneLongString)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DeepestNesting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WideObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RealOrdersFillingTheCap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
