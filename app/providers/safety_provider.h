#pragma once
// Providers of the safety assessment notices: the person list the safety and hazard forms pick
// from, the notice lists, the notices by id, and the one actions object through which every
// notice is issued, resubmitted, approved or rejected.
//
//   auto& actions = store.read(safetyActionsProvider);
//   const SafetyActionsState out = co_await actions.approveAssessment(id, true, {}, signature);
//   if (out.error) ... // this call's own outcome; actions.state() is the last one to finish
#include "app_export.h"
#include "models/safety.h"
#include "services/safety_service.h"
#include "state/definitions.h"

#include <QObject>
#include <QPointer>
#include <functional>

class Store;

// Issues, resubmits and approves notices. Never raises: while a call runs the state is loading
// (both texts cleared); then it holds the call's success text, or its failure's message, and
// only a success invalidates the notice queries the change touched. Calls are not queued: the
// one that finishes last decides the shared state, and each call also returns the state it
// set, so a page that started it reads its own outcome.
class APP_EXPORT SafetyActionsNotifier : public QObject {
    Q_OBJECT
public:
    SafetyActionsNotifier(SafetyService service, Store& store);

    const SafetyActionsState& state() const { return m_state; }

    QCoro::Task<SafetyActionsState> issueAssessment(QString title, QString content, QString assessType,
                                                    QStringList photos, qint64 targetId, QString assessDate);
    QCoro::Task<SafetyActionsState> resubmitAssessment(qint64 id, QString title, QString content, QString assessType,
                                                       QStringList photos, qint64 targetId, QString assessDate);
    // A rejection passes its reason and an empty signature, an approval an empty reason.
    QCoro::Task<SafetyActionsState> approveAssessment(qint64 id, bool approved, QString rejectReason,
                                                      QString signature);

Q_SIGNALS:
    void changed();

private:
    using Invalidation = std::function<void(Store&)>;
    void setState(SafetyActionsState state);
    static QCoro::Task<SafetyActionsState> settle(QPointer<SafetyActionsNotifier> self, QPointer<Store> store,
                                                  QCoro::Task<void> call, QString successText,
                                                  Invalidation invalidate);

    SafetyService m_service;
    QPointer<Store> m_store;
    SafetyActionsState m_state;
};

// The safety feature's REST client; a page or query takes a copy for its awaits.
extern APP_EXPORT const ObjectDef<SafetyService> safetyServiceProvider;
// Every user as a person to pick; also read by the hazard forms and the bulletin board.
extern APP_EXPORT const QueryDef<QList<PersonChoice>> allUsersProvider;
extern APP_EXPORT const QueryDef<QList<Assessment>> assessmentListProvider;    // no filter
extern APP_EXPORT const QueryDef<QList<Assessment>> myAssessmentsProvider;     // "my"
extern APP_EXPORT const QueryDef<QList<Assessment>> myIssuedAssessmentsProvider; // issued by me
extern APP_EXPORT const QueryDef<QList<Assessment>> approvedAssessmentsProvider;
extern APP_EXPORT const QueryDef<QList<Assessment>> pendingAssessmentsProvider;
// Keyed by record id; none when the server has no such notice.
extern APP_EXPORT const QueryFamilyDef<qint64, std::optional<Assessment>> assessmentDetailProvider;
// Kept for the store's life, across sign-ins.
extern APP_EXPORT const ObjectDef<SafetyActionsNotifier> safetyActionsProvider;

// Start-up registration: every query above (the detail family whole, the person list too) is
// user-scoped; no realtime event touches them.
APP_EXPORT void registerSafetyFeature(Store& store);
