/*
 * Loads the digital staff's report list and single reports, and sends approvals, rejections and
 * regenerations to the server. Each action copies the service, awaits the request and then
 * invalidates the cached reads, so a request that throws leaves the caches as they were. The store
 * pointer is used again after the await and must stay valid until the task ends.
 */
#include "providers/digital_staff_provider.h"

#include "services/app_context.h"
#include "state/store.h"

namespace {

// A copy, so a running call never depends on the store's instance.
DigitalStaffService digitalStaffServiceOf(Store& store)
{
    return store.read(digitalStaffServiceProvider);
}

// An action can outdate both the list and the report itself. After one on report 7, the list and
// member 7 are invalidated, while report 8 keeps its cached answer.
void invalidateDigitalStaffReport(Store* store, qint64 id)
{
    store->invalidate(digitalStaffReportsProvider);
    store->invalidate(digitalStaffReportDetailProvider(id));
}

} // namespace

const ObjectDef<DigitalStaffService> digitalStaffServiceProvider{
    "digitalStaffServiceProvider",
    [](Deps& deps) { return std::make_unique<DigitalStaffService>(deps.appContext().http()); }};

const QueryDef<QList<DigitalStaffReport>> digitalStaffReportsProvider{
    "digitalStaffReportsProvider", [](Deps& deps) -> QCoro::Task<QList<DigitalStaffReport>> {
        DigitalStaffService service = deps.read(digitalStaffServiceProvider);
        co_return co_await service.list();
    }};

const QueryFamilyDef<qint64, DigitalStaffReport> digitalStaffReportDetailProvider{
    "digitalStaffReportDetailProvider", [](Deps& deps, qint64 id) -> QCoro::Task<DigitalStaffReport> {
        DigitalStaffService service = deps.read(digitalStaffServiceProvider);
        co_return co_await service.detail(id);
    }};

QCoro::Task<void> approveDigitalStaffReport(Store* store, qint64 id)
{
    DigitalStaffService service = digitalStaffServiceOf(*store);
    co_await service.approve(id);
    invalidateDigitalStaffReport(store, id);
}

QCoro::Task<void> rejectDigitalStaffReport(Store* store, qint64 id, QString reason)
{
    DigitalStaffService service = digitalStaffServiceOf(*store);
    co_await service.reject(id, std::move(reason));
    invalidateDigitalStaffReport(store, id);
}

QCoro::Task<void> regenerateDigitalStaffReport(Store* store, qint64 id)
{
    DigitalStaffService service = digitalStaffServiceOf(*store);
    co_await service.regenerate(id);
    invalidateDigitalStaffReport(store, id);
}

void registerDigitalStaffFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(digitalStaffReportsProvider);
    // The family is registered as a whole, without an id, since the reports that will be opened
    // are not known at start-up.
    hooks.addUserScoped(digitalStaffReportDetailProvider);
}
