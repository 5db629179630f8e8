/*
 * Serves dispatch matters as cached reads and sends their changes to the server. A successful
 * DispatchActions call and the realtime event both end in refreshDispatchQueries, the one place
 * that decides what a change makes stale. Each category list registers its key when it is fetched,
 * and the refresh finds the lists through those keys. registerDispatchFeature must run at start-up
 * for the event and the user resets to work.
 */
#include "providers/dispatch_provider.h"

#include "services/app_context.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

namespace {

DispatchService dispatchServiceOf(Deps& deps)
{
    return deps.read(dispatchServiceProvider);
}

void refreshDispatchQueries(Store& store)
{
    store.invalidate(myDispatchReportsProvider);
    store.invalidate(dispatchStatsProvider);
    // Lists are reached through their registered keys, so a category that was never fetched causes
    // no request here.
    store.read(realtimeFamilyRegistryProvider).invalidateRegistered(store, dispatchReportsProvider);
}

} // namespace

const ObjectDef<DispatchService> dispatchServiceProvider{"dispatchServiceProvider", [](Deps& deps) {
    return std::make_unique<DispatchService>(deps.appContext().http());
}};

const QueryFamilyDef<DispatchCategoryKey, QList<DispatchReport>> dispatchReportsProvider{
    "dispatchReportsProvider", [](Deps& deps, DispatchCategoryKey category) -> QCoro::Task<QList<DispatchReport>> {
        // Done before the first await, so an event that arrives while the list is loading already
        // finds the key. Without it, changes would not refresh this category.
        deps.read(realtimeFamilyRegistryProvider).registerKey(dispatchReportsProvider, category);
        DispatchService service = dispatchServiceOf(deps);
        co_return co_await service.listReports(category);
    }};

const QueryDef<DispatchStats> dispatchStatsProvider{"dispatchStatsProvider", [](Deps& deps) -> QCoro::Task<DispatchStats> {
    DispatchService service = dispatchServiceOf(deps);
    co_return co_await service.getStats();
}};

const QueryDef<QList<DispatchReport>> myDispatchReportsProvider{
    "myDispatchReportsProvider", [](Deps& deps) -> QCoro::Task<QList<DispatchReport>> {
        DispatchService service = dispatchServiceOf(deps);
        co_return co_await service.myReports();
    }};

const ObjectDef<DispatchActions> dispatchActionsProvider{"dispatchActionsProvider", [](Deps& deps) {
    return std::make_unique<DispatchActions>(deps.read(dispatchServiceProvider), deps.store());
}};

void DispatchActions::invalidate() const
{
    refreshDispatchQueries(*m_store);
}

// Each copies what it needs before the request: the store may reset the object meanwhile.
QCoro::Task<void> DispatchActions::create(Json body)
{
    Store* store = m_store;
    DispatchService service = m_service;
    co_await service.create(std::move(body));
    // Reached only when the request did not throw. It uses the local pointer because this object
    // may be gone after the await.
    refreshDispatchQueries(*store);
}

QCoro::Task<void> DispatchActions::updateStatus(qint64 id, QString status)
{
    Store* store = m_store;
    DispatchService service = m_service;
    co_await service.updateStatus(id, std::move(status));
    refreshDispatchQueries(*store);
}

QCoro::Task<void> DispatchActions::assign(qint64 id, qint64 assigneeId)
{
    Store* store = m_store;
    DispatchService service = m_service;
    co_await service.assign(id, assigneeId);
    refreshDispatchQueries(*store);
}

QCoro::Task<void> DispatchActions::addProgress(qint64 id, QString content)
{
    Store* store = m_store;
    DispatchService service = m_service;
    co_await service.addProgress(id, std::move(content));
    refreshDispatchQueries(*store);
}

void registerDispatchFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(dispatchReportsProvider);
    hooks.addUserScoped(dispatchStatsProvider);
    hooks.addUserScoped(myDispatchReportsProvider);
    // The event's data is not read.
    hooks.onRealtime(QStringLiteral("dispatch_updated"), [](const Json&, Store& s) { refreshDispatchQueries(s); });
}

// A plain function, not a coroutine: the draft is turned into JSON before the task is returned, so
// the caller's draft need not outlive the call.
QCoro::Task<void> DispatchActions::create(const DispatchReportDraft& draft)
{
    return create(draft.toJson());
}
