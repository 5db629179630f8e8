// Cost of the store's bookkeeping on a family of 10,000 members whose fetch answers at once,
// so the figures are the store's own: read, watch, invalidate, and one notification turn.
#include "state/store.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kMembers = 10000;

QCoro::Task<int> answer(int key)
{
    co_return key;
}

const QueryFamilyDef<int, int> membersProvider{"membersProvider", [](Deps&, int key) { return answer(key); }};

void turn()
{
    QCoreApplication::processEvents();
}

// First read of every member: creates it and runs its fetch.
void BM_FirstRead(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<Store>();
        state.ResumeTiming();
        for (int k = 0; k < kMembers; ++k)
            benchmark::DoNotOptimize(store->read(membersProvider(k)).hasValue());
        turn();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// Reading members that are cached.
void BM_CachedRead(benchmark::State& state)
{
    Store store;
    for (int k = 0; k < kMembers; ++k)
        store.read(membersProvider(k));
    turn();
    for (auto _ : state) {
        for (int k = 0; k < kMembers; ++k)
            benchmark::DoNotOptimize(store.read(membersProvider(k)).value());
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// Watching every member from one context, then the context going away.
void BM_WatchAndRelease(benchmark::State& state)
{
    Store store;
    for (int k = 0; k < kMembers; ++k)
        store.read(membersProvider(k));
    turn();
    int heard = 0;
    for (auto _ : state) {
        auto page = std::make_unique<QObject>();
        for (int k = 0; k < kMembers; ++k)
            store.watch(membersProvider(k), page.get(), [&heard] { ++heard; });
        page.reset();
        turn();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// invalidate(family) with every member watched: 10,000 re-fetches and one turn of callbacks.
void BM_InvalidateWatchedFamily(benchmark::State& state)
{
    Store store;
    QObject page;
    int heard = 0;
    for (int k = 0; k < kMembers; ++k)
        store.watch(membersProvider(k), &page, [&heard] { ++heard; });
    turn();
    for (auto _ : state) {
        store.invalidate(membersProvider);
        turn();
    }
    if (heard != int(state.iterations()) * kMembers)
        state.SkipWithError("watchers did not hear exactly once per invalidation");
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// invalidate(family) with nobody watching: values dropped, nothing fetched.
void BM_InvalidateUnwatchedFamily(benchmark::State& state)
{
    Store store;
    for (int k = 0; k < kMembers; ++k)
        store.read(membersProvider(k));
    turn();
    for (auto _ : state) {
        store.invalidate(membersProvider);
        turn();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// invalidate(member) of each member in turn, watched.
void BM_InvalidateEachMember(benchmark::State& state)
{
    Store store;
    QObject page;
    for (int k = 0; k < kMembers; ++k)
        store.watch(membersProvider(k), &page, [] {});
    turn();
    for (auto _ : state) {
        for (int k = 0; k < kMembers; ++k)
            store.invalidate(membersProvider(k));
        turn();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

} // namespace

BENCHMARK(BM_FirstRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchAndRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvalidateWatchedFamily)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvalidateUnwatchedFamily)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvalidateEachMember)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
