#pragma once
// Cached queries of dispatch matters and the actions that change them. Pages change matters
// only through DispatchActions, which refreshes my matters, the statistics and every list in
// use after a success; the realtime event "dispatch_updated" refreshes the same. The queries
// are the signed-in user's: reset at every sign-in and sign-out.
#include "app_export.h"
#include "models/dispatch.h"
#include "services/dispatch_service.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

class Store;

// Category of a list: a code, or none for every matter (the empty text is a code of its own).
using DispatchCategoryKey = std::optional<QString>;

extern APP_EXPORT const ObjectDef<DispatchService> dispatchServiceProvider;
// Members stay cached while no page watches them, so going back to a category shows its list
// at once.
extern APP_EXPORT const QueryFamilyDef<DispatchCategoryKey, QList<DispatchReport>> dispatchReportsProvider;
// The dispatch statistics.
extern APP_EXPORT const QueryDef<DispatchStats> dispatchStatsProvider;
extern APP_EXPORT const QueryDef<QList<DispatchReport>> myDispatchReportsProvider;

// Changes of matters, each awaited by the page that calls it. No state of its own (pages keep
// their busy flags); a failure reaches the caller unchanged and refreshes nothing.
class APP_EXPORT DispatchActions {
public:
    DispatchActions(DispatchService service, Store& store) : m_service(service), m_store(&store) {}

    QCoro::Task<void> create(Json body);
    QCoro::Task<void> create(const DispatchReportDraft& draft);
    QCoro::Task<void> updateStatus(qint64 id, QString status);
    QCoro::Task<void> assign(qint64 id, qint64 assigneeId);
    QCoro::Task<void> addProgress(qint64 id, QString content);
    // What a change makes stale, in this order: my matters, the statistics, every list in use.
    // The realtime event "dispatch_updated" refreshes the same.
    void invalidate() const;

private:
    DispatchService m_service;
    Store* m_store;
};

extern APP_EXPORT const ObjectDef<DispatchActions> dispatchActionsProvider;

// Start-up registration: the user-scoped queries and the "dispatch_updated" handler.
APP_EXPORT void registerDispatchFeature(Store& store);
