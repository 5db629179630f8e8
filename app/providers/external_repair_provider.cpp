/*
 * Fetches external repair orders and shops for cached queries, forwards changes of orders to the
 * service, and wires the queries to sign-in and to the realtime event. Each fetch copies the
 * service out of the store and awaits one call on it. The three filtered list families also record
 * their key in the realtime family registry, and the "order_updated" handler later refreshes them
 * through that registry. The actions hold a service but no store, so a change refreshes no query
 * by itself. registerExternalRepairFeature must run on a store for the resets and the event to
 * work there.
 */
#include "providers/external_repair_provider.h"

#include "services/app_context.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

// Must agree with the defaulted operator==: equal keys need equal hashes. Each optional is hashed
// as a value plus a has_value flag, so that none and an empty text feed different input: a keyword
// of none gives ("", false), an empty keyword gives ("", true).
size_t qHash(const ExternalAllOrdersParams& key, size_t seed)
{
    return qHashMulti(seed, key.status.value_or(QString()), key.status.has_value(),
                      key.keyword.value_or(QString()), key.keyword.has_value(), key.page);
}

namespace {

// A copy, so a running fetch never depends on the store's instance.
ExternalRepairService externalServiceOf(Deps& deps)
{
    return deps.read(externalRepairServiceProvider);
}

} // namespace

const ObjectDef<ExternalRepairService> externalRepairServiceProvider{
    "externalRepairServiceProvider",
    [](Deps& deps) { return std::make_unique<ExternalRepairService>(deps.appContext().http()); }};

const QueryFamilyDef<ExternalAllOrdersParams, ExternalOrderListResult> externalAllOrdersProvider{
    "externalAllOrdersProvider",
    [](Deps& deps, ExternalAllOrdersParams key) -> QCoro::Task<ExternalOrderListResult> {
        // Registered before the await, so the key is known to the registry even while the first
        // fetch is running or after it has failed. A list family that skips this step is not
        // reached by the "order_updated" handler, which names no keys itself.
        deps.read(realtimeFamilyRegistryProvider).registerKey(externalAllOrdersProvider, key);
        ExternalRepairService service = externalServiceOf(deps);
        co_return co_await service.getAllOrders(key.status, key.keyword, key.page);
    }};

const QueryFamilyDef<ExternalStatusFilter, QList<ExternalRepairOrder>> externalShopOrdersProvider{
    "externalShopOrdersProvider", [](Deps& deps, ExternalStatusFilter status) -> QCoro::Task<QList<ExternalRepairOrder>> {
        deps.read(realtimeFamilyRegistryProvider).registerKey(externalShopOrdersProvider, status);
        ExternalRepairService service = externalServiceOf(deps);
        co_return co_await service.getShopOrders(status);
    }};

const QueryFamilyDef<ExternalStatusFilter, QList<ExternalRepairOrder>> externalMyRequestsProvider{
    "externalMyRequestsProvider", [](Deps& deps, ExternalStatusFilter status) -> QCoro::Task<QList<ExternalRepairOrder>> {
        deps.read(realtimeFamilyRegistryProvider).registerKey(externalMyRequestsProvider, status);
        ExternalRepairService service = externalServiceOf(deps);
        co_return co_await service.getMyRequests(status);
    }};

// Found by the order id of an event, so not registered.
const QueryFamilyDef<qint64, ExternalOrderDetailResult> externalOrderDetailProvider{
    "externalOrderDetailProvider", [](Deps& deps, qint64 id) -> QCoro::Task<ExternalOrderDetailResult> {
        // The service is taken before the await, and deps is not used again once the fetch has
        // suspended.
        ExternalRepairService service = externalServiceOf(deps);
        co_return co_await service.getOrderDetail(id);
    }};

const QueryDef<QList<ExternalRepairOrder>> externalPendingApprovalProvider{
    "externalPendingApprovalProvider", [](Deps& deps) -> QCoro::Task<QList<ExternalRepairOrder>> {
        ExternalRepairService service = externalServiceOf(deps);
        co_return co_await service.getPendingApproval();
    }};

const QueryDef<QList<ExternalRepairOrder>> externalPendingAcceptProvider{
    "externalPendingAcceptProvider", [](Deps& deps) -> QCoro::Task<QList<ExternalRepairOrder>> {
        ExternalRepairService service = externalServiceOf(deps);
        co_return co_await service.getPendingAccept();
    }};

const QueryDef<QList<ExternalShop>> externalShopsProvider{
    "externalShopsProvider", [](Deps& deps) -> QCoro::Task<QList<ExternalShop>> {
        ExternalRepairService service = externalServiceOf(deps);
        co_return co_await service.getShops();
    }};

// As in the methods below, the service call is made while the argument of track() is being built,
// and track() then follows the returned task and keeps the busy, done or failed state. The texts
// are moved because nothing here needs them afterwards; a missing shop id goes on as none.
QCoro::Task<QString> ExternalRepairActions::reportFault(QString vehicleName, QString departmentName,
                                                        QString costCenter, QString faultDescription,
                                                        QStringList faultImages, std::optional<qint64> repairShopId)
{
    return track(m_service.reportFault(std::move(vehicleName), std::move(departmentName), std::move(costCenter),
                                       std::move(faultDescription), std::move(faultImages), repairShopId));
}

QCoro::Task<void> ExternalRepairActions::acceptOrder(qint64 id)
{
    return track(m_service.acceptOrder(id));
}

// The three amounts go on as given: quoteAmount is neither computed from partsCost and laborCost
// nor compared with their sum here, so the caller decides how they relate.
QCoro::Task<void> ExternalRepairActions::submitQuote(qint64 id, double quoteAmount, double partsCost, double laborCost,
                                                     QString quoteDetail, std::optional<qint64> estimatedDays)
{
    return track(m_service.submitQuote(id, quoteAmount, partsCost, laborCost, std::move(quoteDetail), estimatedDays));
}

// Carries both answers to a quote: approved = false is the rejection. The reason and the signature
// are independent of that flag here, and whatever the caller leaves out goes on as none.
QCoro::Task<void> ExternalRepairActions::approveQuote(qint64 id, bool approved, std::optional<QString> rejectReason,
                                                      std::optional<QString> signature)
{
    return track(m_service.approveQuote(id, approved, std::move(rejectReason), std::move(signature)));
}

QCoro::Task<void> ExternalRepairActions::updateProgress(qint64 id, QString content)
{
    return track(m_service.updateProgress(id, std::move(content)));
}

QCoro::Task<void> ExternalRepairActions::completeOrder(qint64 id)
{
    return track(m_service.completeOrder(id));
}

QCoro::Task<void> ExternalRepairActions::acceptCompletion(qint64 id)
{
    return track(m_service.acceptCompletion(id));
}

QCoro::Task<void> ExternalRepairActions::markUrgent(qint64 id)
{
    return track(m_service.markUrgent(id));
}

const ObjectDef<ExternalRepairActions> externalRepairActionsProvider{
    "externalRepairActionsProvider", [](Deps& deps) {
        return std::make_unique<ExternalRepairActions>(deps.read(externalRepairServiceProvider));
    }};

void registerExternalRepairFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    // Every list is the signed-in user's: all are fetched afresh at every sign-in and sign-out.
    // The shop list, the service and the actions are nobody's in particular.
    hooks.addUserScoped(externalAllOrdersProvider);
    hooks.addUserScoped(externalMyRequestsProvider);
    hooks.addUserScoped(externalOrderDetailProvider);
    hooks.addUserScoped(externalPendingAcceptProvider);
    hooks.addUserScoped(externalPendingApprovalProvider);
    hooks.addUserScoped(externalShopOrdersProvider);

    // Beside the repair orders' handler of the same event: an internal order's event names
    // no source, or another one, and so refreshes no external detail.
    hooks.onRealtime(QStringLiteral("order_updated"), [](const Json& data, Store& store) {
        // Read first: a wrongly typed id drops the whole event before anything is refreshed.
        const std::optional<qint64> orderId = jr::readIntTruncating(data, "orderId");
        // The type is tested before get_ref, which throws when the value is not a string. A
        // missing source, or one that is a number, therefore just counts as not external and the
        // handler goes on.
        const Json* source = jr::member(data, "source");
        const bool external = source && source->is_string() && source->get_ref<const std::string&>() == "external";
        // These two single queries and the three families below are refreshed whatever the source
        // is; only the detail depends on it.
        store.invalidate(externalPendingAcceptProvider);
        store.invalidate(externalPendingApprovalProvider);
        // Needs both the id and the source, as the id alone does not tell which kind of order it
        // belongs to. With orderId 42 and source "external" only the detail of 42 is invalidated;
        // with orderId 42 and no source no detail is.
        if (orderId && external)
            store.invalidate(externalOrderDetailProvider(*orderId));
        // Filters cannot be derived from the event, so the registry supplies the keys that the
        // fetches recorded.
        const RealtimeFamilyRegistry& registry = store.read(realtimeFamilyRegistryProvider);
        registry.invalidateRegistered(store, externalMyRequestsProvider);
        registry.invalidateRegistered(store, externalShopOrdersProvider);
        registry.invalidateRegistered(store, externalAllOrdersProvider);
    });
}
