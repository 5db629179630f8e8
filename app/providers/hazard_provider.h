#pragma once
// Providers of the hazard reports: the lists by status, the signed-in user's hazards, single
// hazards by id, the server's alert summary, and the one actions object through which every
// hazard is reported, assigned, rectified, accepted or sent back.
//
//   auto& actions = store.read(hazardActionsProvider);
//   const HazardActionOutcome out = co_await actions.verifyHazard(id);
//   if (out.state.error) ... // this call's own outcome; actions.state() is the last one to finish
#include "app_export.h"
#include "models/hazard.h"
#include "services/hazard_service.h"
#include "state/definitions.h"

#include <QObject>
#include <QPointer>

class Store;

// The state one action set, and whether a report went to the offline queue instead of the
// server (a form then says it was saved for later rather than delivered).
class APP_EXPORT HazardActionOutcome {
public:
    explicit HazardActionOutcome(HazardActionsState state, bool queued = false)
        : state(std::move(state)), queued(queued)
    {
    }

    HazardActionsState state;
    bool queued = false;
};

// Never raises: while a call runs the state is loading with no texts; then it holds the call's
// success text, or its failure's message, and only a success reloads the whole hazard list
// family and (for every change but a report) the changed hazard. Calls are not queued: the one
// that finishes last decides the shared state, and each call also returns its own outcome.
class APP_EXPORT HazardActionsNotifier : public QObject {
    Q_OBJECT
public:
    HazardActionsNotifier(HazardService service, Store& store);

    const HazardActionsState& state() const { return m_state; }

    // `photos` empty: "photos_before" is [].
    QCoro::Task<HazardActionOutcome> reportHazard(QString location, QString description, QString severity,
                                                  std::optional<qint64> responsibleId, QString deadline,
                                                  QStringList photos);
    QCoro::Task<HazardActionOutcome> assignHazard(qint64 id, qint64 responsibleId, QString deadline);
    QCoro::Task<HazardActionOutcome> rectifyHazard(qint64 id, QStringList photos, QString rectifyDesc);
    QCoro::Task<HazardActionOutcome> verifyHazard(qint64 id);
    QCoro::Task<HazardActionOutcome> rejectRectify(qint64 id, QString rejectReason);
    // Both texts gone, `loading` kept.
    void clearMessages();

Q_SIGNALS:
    void changed();

private:
    void setState(HazardActionsState state);
    // `call` answers whether the change went to the offline queue; `hazardId`: the detail to
    // reload besides the lists.
    static QCoro::Task<HazardActionOutcome> settle(QPointer<HazardActionsNotifier> self, QPointer<Store> store,
                                                   QCoro::Task<bool> call, QString successText,
                                                   std::optional<qint64> hazardId);

    HazardService m_service;
    QPointer<Store> m_store;
    HazardActionsState m_state;
};

// Keyed by status; none is every hazard.
extern APP_EXPORT const QueryFamilyDef<std::optional<QString>, QList<Hazard>> hazardListProvider;
extern APP_EXPORT const QueryDef<QList<Hazard>> myHazardsProvider;
// Keyed by hazard id; none when the server has no such hazard.
extern APP_EXPORT const QueryFamilyDef<qint64, std::optional<Hazard>> hazardDetailProvider;
extern APP_EXPORT const QueryDef<HazardAlerts> hazardAlertsProvider;
// Kept for the store's life, across sign-ins.
extern APP_EXPORT const ObjectDef<HazardActionsNotifier> hazardActionsProvider;
// The service over the shared client, for the one read no query keeps: the hazard export.
extern APP_EXPORT const ObjectDef<HazardService> hazardServiceProvider;

// Start-up registration: the four queries (families whole) are user-scoped; no realtime event
// touches them.
APP_EXPORT void registerHazardFeature(Store& store);
