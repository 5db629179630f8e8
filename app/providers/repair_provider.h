#pragma once
// Cached queries of repair orders and the repair actions. Pages watch the queries; after a
// change the calling page invalidates what the change touched (the actions invalidate
// nothing). The dispatcher's decisions and the saved signature are not actions: pages call
// the RepairService of repairServiceProvider for them.
#include "app_export.h"
#include "models/repair_order.h"
#include "models/vehicle.h"
#include "services/repair_service.h"
#include "state/action_state.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class Store;

// Key of allOrdersProvider: equal keys share one cached page.
struct APP_EXPORT AllOrdersParams {
    std::optional<QString> status;  // one code, several joined by commas, or none for all
    std::optional<QString> keyword;
    qint64 page = 1;

    bool operator==(const AllOrdersParams&) const = default;
};
APP_EXPORT size_t qHash(const AllOrdersParams& key, size_t seed = 0);

// Status filter of the own and shop lists: one code, several joined by commas, or none.
using StatusFilter = std::optional<QString>;

// The one service over the shared API client, which the queries, the actions and the pages'
// dispatcher decisions use.
extern APP_EXPORT const ObjectDef<RepairService> repairServiceProvider;

extern APP_EXPORT const QueryFamilyDef<AllOrdersParams, RepairOrderListResult> allOrdersProvider;
extern APP_EXPORT const QueryFamilyDef<StatusFilter, QList<RepairOrder>> shopOrdersProvider;
extern APP_EXPORT const QueryFamilyDef<StatusFilter, QList<RepairOrder>> myOrdersProvider;
extern APP_EXPORT const QueryFamilyDef<qint64, OrderDetailResult> orderDetailProvider;
extern APP_EXPORT const QueryDef<QList<RepairOrder>> pendingAcceptProvider;
extern APP_EXPORT const QueryDef<QList<RepairOrder>> pendingApprovalProvider;
extern APP_EXPORT const QueryDef<QList<RepairOrder>> pendingDeptApprovalProvider;
// Internal and external orders awaiting the dispatcher.
extern APP_EXPORT const QueryDef<QList<DispatcherQueueEntry>> dispatcherPendingProvider;
// All vehicles, shared with the machinery pages. Kept across sign-ins. A failed fetch is
// retried by invalidating it (the page's retry control) and by itself when the network
// comes back.
extern APP_EXPORT const QueryDef<QList<Vehicle>> vehicleListProvider;

// Mutations of repair orders. Busy while one runs, then done; a failure leaves the state
// failed and reaches the caller unchanged. Starts done.
class APP_EXPORT RepairActions : public Actions {
public:
    explicit RepairActions(RepairService service) : m_service(service) {}

    // The new order's number is not needed by the report page.
    QCoro::Task<void> reportFault(qint64 vehicleId, QString description, QStringList images,
                                  std::optional<qint64> shopId);
    QCoro::Task<void> acceptRepairOrder(qint64 id);
    QCoro::Task<void> submitQuote(qint64 id, RepairQuote quote);
    QCoro::Task<void> approveQuote(qint64 id, bool approved, std::optional<QString> rejectReason = {},
                                   std::optional<QString> signature = {});
    QCoro::Task<void> deptApproveQuote(qint64 id, bool approved, std::optional<QString> rejectReason = {},
                                       std::optional<QString> signature = {});
    QCoro::Task<void> markUrgent(qint64 id);
    QCoro::Task<void> updateProgress(qint64 id, QString content, QStringList images);
    QCoro::Task<void> completeOrder(qint64 id, QString content, QStringList newPhotos);
    // The driver's trial acceptance.
    QCoro::Task<void> verifyOrder(qint64 id, QString content);
    // The user's saved approval signature, offered on the signing pad; a read, so the state
    // stays as it is.
    QCoro::Task<std::optional<QString>> savedSignature();

private:
    RepairService m_service;
};

// One for the store's life; not reset at sign-in or sign-out.
extern APP_EXPORT const ObjectDef<RepairActions> repairActionsProvider;

// Start-up registration of the repair feature in a store: the user-scoped queries (reset at
// every sign-in and sign-out) and the "order_updated" realtime handler.
APP_EXPORT void registerRepairFeature(Store& store);
