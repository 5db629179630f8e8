/*
 * Fetches repair orders and vehicles over the shared API client and passes the repair actions on
 * to the same service. The order lists keyed by a filter also register their key with
 * RealtimeFamilyRegistry as they fetch, because the "order_updated" handler can reach them only
 * through the keys found there; the other order queries it invalidates directly. The vehicle list
 * stands apart: it is not tied to the sign-in or to that event, and after a failure it waits for
 * the network to return.
 */
#include "providers/repair_provider.h"

#include "services/app_context.h"
#include "services/network_status.h"
#include "services/vehicle_service.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

#include <memory>

// Whether a filter is set is hashed beside its text, because equality tells none from an empty
// string: none gives ("", false) and an empty string ("", true). The filters are compared as plain
// text, so "a,b" and "b,a" are two cached entries. A field added to the key belongs here too, or
// keys differing only in it will collide.
size_t qHash(const AllOrdersParams& key, size_t seed)
{
    return qHashMulti(seed, key.status.value_or(QString()), key.status.has_value(),
                      key.keyword.value_or(QString()), key.keyword.has_value(), key.page);
}

namespace {

// A copy, so a running fetch never depends on the store's instance.
RepairService repairServiceOf(Deps& deps)
{
    return deps.read(repairServiceProvider);
}

// A failed vehicle list would otherwise stay failed for the whole run, leaving the fault
// report without vehicles after one bad moment: fetch again once the server is reachable.
void refetchVehiclesWhenOnline(Deps& deps)
{
    // The lambda runs long after this call, so it captures the store itself and not the Deps
    // reference. The store is also the connection's context object, which ends the connection if
    // the store goes first.
    Store* store = &deps.store();
    NetworkStatus* network = &deps.appContext().networkStatus();
    // The handle exists only once connect has returned, yet the lambda needs it to disconnect
    // itself, so both share it through this pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(network, &NetworkStatus::onlineChanged, store, [store, connection](bool online) {
        // Going offline leaves the connection in place; it is used up by the first change to
        // online.
        if (!online)
            return;
        // Disconnected before the refetch, so each failure gives one retry. If that retry fails
        // too, fetchVehicles connects anew.
        QObject::disconnect(*connection);
        // The page's retry control may have been quicker: a list that has loaded meanwhile, or is
        // being fetched now, is left alone.
        const auto& state = store->read(vehicleListProvider);
        if (state.hasError() && !state.isFetching())
            store->invalidate(vehicleListProvider);
    });
}

// Lets the query fail with the service's own error, but sets up the retry first. A successful
// fetch connects nothing.
QCoro::Task<QList<Vehicle>> fetchVehicles(Deps& deps)
{
    VehicleService service(deps.appContext().http());
    bool failed = false;
    QList<Vehicle> vehicles;
    std::exception_ptr error;
    try {
        vehicles = co_await service.getVehicles();
    } catch (...) {
        failed = true;
        error = std::current_exception();
    }
    if (failed) {
        // This runs after a suspension, so deps must stay valid until the fetch has ended, not
        // just until it has started.
        refetchVehiclesWhenOnline(deps);
        std::rethrow_exception(error);
    }
    co_return vehicles;
}

} // namespace

const ObjectDef<RepairService> repairServiceProvider{
    "repairServiceProvider", [](Deps& deps) { return std::make_unique<RepairService>(deps.appContext().http()); }};

const QueryFamilyDef<AllOrdersParams, RepairOrderListResult> allOrdersProvider{
    "allOrdersProvider", [](Deps& deps, AllOrdersParams key) -> QCoro::Task<RepairOrderListResult> {
        // Registered before the await, so an event arriving while the page loads, or after its
        // fetch failed, still finds the key. A new family that "order_updated" should refresh
        // needs this line and a matching invalidateRegistered call in registerRepairFeature.
        deps.read(realtimeFamilyRegistryProvider).registerKey(allOrdersProvider, key);
        RepairService service = repairServiceOf(deps);
        // The service takes the keyword first and the status last, unlike the order of the key's
        // fields. Both are optional strings, so swapping them would still compile.
        co_return co_await service.getAllOrders(key.keyword, key.page, key.status);
    }};

const QueryFamilyDef<StatusFilter, QList<RepairOrder>> shopOrdersProvider{
    "shopOrdersProvider", [](Deps& deps, StatusFilter status) -> QCoro::Task<QList<RepairOrder>> {
        // Each filter is a key of its own, and so is none, which stands for the unfiltered list.
        deps.read(realtimeFamilyRegistryProvider).registerKey(shopOrdersProvider, status);
        RepairService service = repairServiceOf(deps);
        co_return co_await service.getShopOrders(status);
    }};

const QueryFamilyDef<StatusFilter, QList<RepairOrder>> myOrdersProvider{
    "myOrdersProvider", [](Deps& deps, StatusFilter status) -> QCoro::Task<QList<RepairOrder>> {
        deps.read(realtimeFamilyRegistryProvider).registerKey(myOrdersProvider, status);
        RepairService service = repairServiceOf(deps);
        co_return co_await service.getMyOrders(status);
    }};

const QueryFamilyDef<qint64, OrderDetailResult> orderDetailProvider{
    "orderDetailProvider", [](Deps& deps, qint64 id) -> QCoro::Task<OrderDetailResult> {
        // No key is registered here: the event names the order, so its handler can invalidate that
        // one detail directly.
        RepairService service = repairServiceOf(deps);
        co_return co_await service.getOrderDetail(id);
    }};

const QueryDef<QList<RepairOrder>> pendingAcceptProvider{
    "pendingAcceptProvider", [](Deps& deps) -> QCoro::Task<QList<RepairOrder>> {
        RepairService service = repairServiceOf(deps);
        co_return co_await service.getPendingAccept();
    }};

const QueryDef<QList<RepairOrder>> pendingApprovalProvider{
    "pendingApprovalProvider", [](Deps& deps) -> QCoro::Task<QList<RepairOrder>> {
        RepairService service = repairServiceOf(deps);
        co_return co_await service.getPendingApproval();
    }};

const QueryDef<QList<RepairOrder>> pendingDeptApprovalProvider{
    "pendingDeptApprovalProvider", [](Deps& deps) -> QCoro::Task<QList<RepairOrder>> {
        RepairService service = repairServiceOf(deps);
        co_return co_await service.getPendingDeptApproval();
    }};

const QueryDef<QList<DispatcherQueueEntry>> dispatcherPendingProvider{
    "dispatcherPendingProvider", [](Deps& deps) -> QCoro::Task<QList<DispatcherQueueEntry>> {
        RepairService service = repairServiceOf(deps);
        co_return co_await service.getPendingDispatcherOrders();
    }};

const QueryDef<QList<Vehicle>> vehicleListProvider{"vehicleListProvider", fetchVehicles};

QCoro::Task<void> RepairActions::reportFault(qint64 vehicleId, QString description, QStringList images,
                                             std::optional<qint64> shopId)
{
    // Awaited instead of returned, unlike the actions below: the service's result is dropped here
    // to make a task without a value.
    co_await track(m_service.reportFault(vehicleId, std::move(description), std::move(images), shopId));
}

QCoro::Task<void> RepairActions::acceptRepairOrder(qint64 id)
{
    // Not a coroutine itself: it hands back the task from track, which keeps the busy, done or
    // failed state while the service call runs.
    return track(m_service.acceptRepairOrder(id));
}

QCoro::Task<void> RepairActions::submitQuote(qint64 id, RepairQuote quote)
{
    return track(m_service.submitQuote(id, std::move(quote)));
}

QCoro::Task<void> RepairActions::approveQuote(qint64 id, bool approved, std::optional<QString> rejectReason,
                                              std::optional<QString> signature)
{
    // The reason and the signature go to the service as given, whatever approved says; a rule
    // tying them together has to be kept by the caller.
    return track(m_service.approveQuote(id, approved, std::move(rejectReason), std::move(signature)));
}

QCoro::Task<void> RepairActions::deptApproveQuote(qint64 id, bool approved, std::optional<QString> rejectReason,
                                                  std::optional<QString> signature)
{
    return track(m_service.deptApproveQuote(id, approved, std::move(rejectReason), std::move(signature)));
}

QCoro::Task<void> RepairActions::markUrgent(qint64 id)
{
    return track(m_service.markUrgent(id));
}

QCoro::Task<void> RepairActions::updateProgress(qint64 id, QString content, QStringList images)
{
    return track(m_service.updateProgress(id, std::move(content), std::move(images)));
}

QCoro::Task<void> RepairActions::completeOrder(qint64 id, QString content, QStringList newPhotos)
{
    return track(m_service.completeOrder(id, std::move(content), std::move(newPhotos)));
}

QCoro::Task<void> RepairActions::verifyOrder(qint64 id, QString content)
{
    // Calls acceptOrder, the acceptance of finished work, which is a different call from the
    // acceptRepairOrder used above.
    return track(m_service.acceptOrder(id, std::move(content)));
}

QCoro::Task<std::optional<QString>> RepairActions::savedSignature()
{
    return m_service.getSavedSignature();
}

const ObjectDef<RepairActions> repairActionsProvider{"repairActionsProvider", [](Deps& deps) {
    // The constructor takes the service by value, so the actions work on their own copy.
    return std::make_unique<RepairActions>(deps.read(repairServiceProvider));
}};

void registerRepairFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    // No user may see another user's orders: all are fetched afresh at every sign-in and
    // sign-out. The vehicle list and the actions are not the user's.
    hooks.addUserScoped(dispatcherPendingProvider);
    hooks.addUserScoped(myOrdersProvider);
    hooks.addUserScoped(pendingAcceptProvider);
    hooks.addUserScoped(shopOrdersProvider);
    hooks.addUserScoped(pendingApprovalProvider);
    hooks.addUserScoped(pendingDeptApprovalProvider);
    hooks.addUserScoped(allOrdersProvider);
    hooks.addUserScoped(orderDetailProvider);

    hooks.onRealtime(QStringLiteral("order_updated"), [](const Json& data, Store& store) {
        // Read first: a wrongly typed id drops the whole event before anything is refreshed.
        const std::optional<qint64> orderId = jr::readIntTruncating(data, "orderId");
        // These lists have no key and are refreshed whether or not the event names an order.
        store.invalidate(dispatcherPendingProvider);
        store.invalidate(pendingApprovalProvider);
        store.invalidate(pendingDeptApprovalProvider);
        store.invalidate(pendingAcceptProvider);
        // With orderId 42 only the detail of order 42 is invalidated; without an id no detail is,
        // and the lists are still refreshed.
        if (orderId)
            store.invalidate(orderDetailProvider(*orderId));
        // The keyed lists are invalidated for the keys their fetches registered, so a filter that
        // was not fetched costs nothing.
        const RealtimeFamilyRegistry& registry = store.read(realtimeFamilyRegistryProvider);
        registry.invalidateRegistered(store, myOrdersProvider);
        registry.invalidateRegistered(store, shopOrdersProvider);
        registry.invalidateRegistered(store, allOrdersProvider);
    });
}
