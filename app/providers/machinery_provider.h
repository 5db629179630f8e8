#pragma once
// Cached queries of machinery applications and the machinery actions. Every query belongs to
// the signed-in user: a change of the sign-in state starts it again from the loading state (no
// user sees the previous user's data), while an invalidation keeps the shown data until the
// new data arrives. Pages change applications only through MachineryActions, which
// invalidates what a change made stale.
#include "app_export.h"
#include "models/application_analysis.h"
#include "models/machinery.h"
#include "services/machinery_service.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

class Store;

// Key of machineryAllApplicationsProvider. A key is its identity, not its entries: a filter
// built twice is two members with two loads, while a copy of a key is the same member. Keep
// one key while the filter stays the same.
class APP_EXPORT MachineryAllApplicationsKey {
public:
    MachineryAllApplicationsKey(std::optional<QString> status = {}, std::optional<QString> urgency = {},
                                std::optional<QString> keyword = {});

    std::optional<QString> status;
    std::optional<QString> urgency;
    std::optional<QString> keyword;

    quint64 identity() const { return m_identity; }
    bool operator==(const MachineryAllApplicationsKey& other) const { return m_identity == other.m_identity; }

private:
    quint64 m_identity;
};
APP_EXPORT size_t qHash(const MachineryAllApplicationsKey& key, size_t seed = 0);

// The one key without filters that the home dashboards share.
APP_EXPORT const MachineryAllApplicationsKey& homeAllApplicationsKey();

// Key of dispatchedListProvider, told apart by identity as above.
class APP_EXPORT DispatchedListKey {
public:
    DispatchedListKey(std::optional<QString> dateFrom = {}, std::optional<QString> dateTo = {},
                      std::optional<QString> period = {});

    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    std::optional<QString> period;

    quint64 identity() const { return m_identity; }
    bool operator==(const DispatchedListKey& other) const { return m_identity == other.m_identity; }

private:
    quint64 m_identity;
};
APP_EXPORT size_t qHash(const DispatchedListKey& key, size_t seed = 0);

// Changes of applications. Each gives the service's result or fails with its error, and after
// a success only invalidates what the change made stale. No state of its own (no busy flag).
class APP_EXPORT MachineryActions {
public:
    MachineryActions(MachineryService service, Store& store) : m_service(service), m_store(&store) {}

    QCoro::Task<QString> submitApplication(MachineryApplicationRequest request);
    QCoro::Task<QString> assign(qint64 id, qint64 vehicleId, qint64 driverId);
    QCoro::Task<QString> revokeAssign(qint64 id);
    // The settled hours and cost.
    QCoro::Task<EarlyEndResult> earlyEnd(qint64 id);
    QCoro::Task<QString> cancelApplication(qint64 id);

private:
    MachineryService m_service;
    Store* m_store;
};

extern APP_EXPORT const ObjectDef<MachineryService> machineryServiceProvider;
extern APP_EXPORT const ObjectDef<MachineryActions> machineryActionsProvider;
extern APP_EXPORT const QueryDef<QList<MachineryApplication>> myMachineryApplicationsProvider;
extern APP_EXPORT const QueryDef<QList<MachineryApplication>> activeMachineryApplicationsProvider;
extern APP_EXPORT const QueryDef<MachineryPendingList> machineryPendingListProvider;
extern APP_EXPORT const QueryDef<QList<MachineryApplication>> driverTasksProvider;
extern APP_EXPORT const QueryDef<QList<MachineryApplication>> driverHistoryProvider;
extern APP_EXPORT const QueryDef<DispatchKanban> dispatchKanbanProvider;
extern APP_EXPORT const QueryDef<MachineryCostStats> machineryCostStatsProvider;
extern APP_EXPORT const QueryFamilyDef<MachineryAllApplicationsKey, QList<MachineryApplication>>
    machineryAllApplicationsProvider;
extern APP_EXPORT const QueryFamilyDef<DispatchedListKey, DispatchedList> dispatchedListProvider;

// The dispatch board's analysis by period ("day", "month" or "year") and its work ranks by
// month ("yyyy-MM"). Neither belongs to the signed-in user: a sign-in change and the
// realtime event leave them alone, and the board's own timer refreshes them.
extern APP_EXPORT const QueryFamilyDef<QString, ApplicationAnalysis> kanbanAnalysisProvider;
// Both work reports are asked for at once; the member fails when either fails.
extern APP_EXPORT const QueryFamilyDef<QString, KanbanWorkRank> kanbanWorkRankProvider;
// The month of Clock::now() as "yyyy-MM": the work ranks' key, computed anew at each use.
APP_EXPORT QString currentMonth();

// Start-up registration: the "machinery_updated" realtime handler.
APP_EXPORT void registerMachineryFeature(Store& store);
