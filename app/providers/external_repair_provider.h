#pragma once
// Cached queries of external repair orders and their actions. Pages watch the queries; after a
// change the calling page refreshes what it shows (the actions invalidate nothing), and the
// server's "order_updated" event refreshes the rest.
#include "app_export.h"
#include "models/external_repair.h"
#include "services/external_repair_service.h"
#include "state/action_state.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Store;

// Key of externalAllOrdersProvider: equal filters share one cached page. No keyword and an
// empty one are different keys (only the second is sent).
struct APP_EXPORT ExternalAllOrdersParams {
    std::optional<QString> status; // none: every status
    std::optional<QString> keyword;
    qint64 page = 1;

    bool operator==(const ExternalAllOrdersParams&) const = default;
};
APP_EXPORT size_t qHash(const ExternalAllOrdersParams& key, size_t seed = 0);

// Status filter of the requester's and the shop's lists: one code, or none for all.
using ExternalStatusFilter = std::optional<QString>;

// The one service over the shared API client, which the queries below use.
extern APP_EXPORT const ObjectDef<ExternalRepairService> externalRepairServiceProvider;

extern APP_EXPORT const QueryFamilyDef<ExternalAllOrdersParams, ExternalOrderListResult> externalAllOrdersProvider;
extern APP_EXPORT const QueryFamilyDef<ExternalStatusFilter, QList<ExternalRepairOrder>> externalShopOrdersProvider;
extern APP_EXPORT const QueryFamilyDef<ExternalStatusFilter, QList<ExternalRepairOrder>> externalMyRequestsProvider;
extern APP_EXPORT const QueryFamilyDef<qint64, ExternalOrderDetailResult> externalOrderDetailProvider;
extern APP_EXPORT const QueryDef<QList<ExternalRepairOrder>> externalPendingApprovalProvider;
extern APP_EXPORT const QueryDef<QList<ExternalRepairOrder>> externalPendingAcceptProvider;

// The repair shops (an id and a name each), fetched once per run and shared by every
// user: nothing invalidates it but a page's retry after a failure.
extern APP_EXPORT const QueryDef<QList<ExternalShop>> externalShopsProvider;

// Changes of external orders. Busy while one runs, then done; a failure leaves the state
// failed and reaches the caller unchanged. Starts done.
class APP_EXPORT ExternalRepairActions : public Actions {
public:
    explicit ExternalRepairActions(ExternalRepairService service) : m_service(service) {}

    // The new order's number.
    QCoro::Task<QString> reportFault(QString vehicleName, QString departmentName, QString costCenter,
                                     QString faultDescription, QStringList faultImages,
                                     std::optional<qint64> repairShopId);
    QCoro::Task<void> acceptOrder(qint64 id);
    QCoro::Task<void> submitQuote(qint64 id, double quoteAmount, double partsCost, double laborCost,
                                  QString quoteDetail, std::optional<qint64> estimatedDays);
    QCoro::Task<void> approveQuote(qint64 id, bool approved, std::optional<QString> rejectReason = {},
                                   std::optional<QString> signature = {});
    QCoro::Task<void> updateProgress(qint64 id, QString content);
    QCoro::Task<void> completeOrder(qint64 id);
    QCoro::Task<void> acceptCompletion(qint64 id);
    QCoro::Task<void> markUrgent(qint64 id);

private:
    ExternalRepairService m_service;
};

// One for the store's life; not reset at sign-in or sign-out.
extern APP_EXPORT const ObjectDef<ExternalRepairActions> externalRepairActionsProvider;

// Start-up registration of the external repair feature in a store: the user-scoped queries
// (reset at every sign-in and sign-out) and its "order_updated" realtime handler.
APP_EXPORT void registerExternalRepairFeature(Store& store);
