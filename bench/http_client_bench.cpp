// 1,000 sequential GETs against the fake server on loopback: once through HttpClient and once
// through a bare QNetworkAccessManager, so the difference is the client's own cost per request.
//   build/bench/http_client_bench --benchmark_counters_tabular=true
#include "services/app_context.h"
#include "services/http_client.h"
#include "support/fake_server/fake_server.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRequests = 1000;

FakeServer& server()
{
    // Built on the first call, which setupRoutes makes once main has created the application
    // object; a namespace-scope server would be built before it.
    static FakeServer s;
    return s;
}

void setupRoutes()
{
    server().on("GET", "/api/ping", FakeResponse::json(R"({"code":200,"msg":"ok","data":{"id":1,"name":"泵车"}})"));
}

QCoro::Task<int> clientLoop(HttpClient& http)
{
    int ok = 0;
    for (int i = 0; i < kRequests; ++i) {
        // Each answer is awaited before the next request starts, so the requests never overlap.
        const ApiResponse r = co_await http.get(QStringLiteral("/ping"));
        ok += r.code() == 200;
    }
    co_return ok;
}

void BM_HttpClientGet(benchmark::State& state)
{
    QTemporaryDir dir;
    AppContext::Options o;
    o.apiHost = server().origin();
    o.dataDir = dir.path();
    // Made outside the timed loop, so the setup is not measured and all iterations share one
    // client.
    AppContext ctx(o);
    for (auto _ : state) {
        const int ok = QCoro::waitFor(clientLoop(ctx.http()));
        if (ok != kRequests)
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    // Inverting the rate gives seconds per request: 3 iterations in 1.5 s are 3000 requests at
    // 2000 a second, so 0.0005.
    state.counters["us_per_request"] = benchmark::Counter(double(state.iterations()) * kRequests,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

QCoro::Task<int> bareLoop(QNetworkAccessManager& nam, QNetworkRequest req)
{
    int ok = 0;
    for (int i = 0; i < kRequests; ++i) {
        // The caller owns a reply; without the unique_ptr they would pile up under `nam` until it
        // is destroyed.
        std::unique_ptr<QNetworkReply> reply(nam.get(req));
        co_await qCoro(reply.get()).waitForFinished();
        // The body is read but not parsed, so JSON work stays out of the baseline; an empty body
        // counts as a failure.
        ok += !reply->readAll().isEmpty();
    }
    co_return ok;
}

void BM_BareQnamGet(benchmark::State& state)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(server().url("/api/ping"));
    // Keeps Qt from negotiating HTTP/2 for these requests.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setRawHeader("Content-Type", "application/json");
    for (auto _ : state) {
        const int ok = QCoro::waitFor(bareLoop(nam, req));
        if (ok != kRequests)
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["us_per_request"] = benchmark::Counter(double(state.iterations()) * kRequests,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Wall time is what counts here, since much of a request is spent waiting rather than computing.
// Each repetition times 3 × 1000 requests.
BENCHMARK(BM_BareQnamGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_HttpClientGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the benchmarks run, as both request this route.
    setupRoutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
