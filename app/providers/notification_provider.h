#pragma once
// The signed-in user's notifications and the polled unread count. Both are reset at every
// sign-in and sign-out; order, machinery and parts events reload the list and poll the count.
//
//   auto& unread = store.watch(unreadCountProvider, this, [this] { renderBadge(); });
//   if (unread.state().hasValue()) ... unread.state().value() ...
//   store.read(unreadCountProvider).fetch();      // poll now, without waiting
#include "app_export.h"
#include "models/notification.h"
#include "services/notification_api.h"
#include "state/action_state.h"
#include "state/definitions.h"
#include "state/query_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QTimer;
class Store;

// The unread count, polled at once and then every period while a sign-in token is held. A
// poll never returns the state to loading: the previous count (or error) stays until the
// answer. The store releases a reset notifier with deleteLater; a poll still under way then
// changes nothing when it returns.
class APP_EXPORT UnreadCountNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollPeriodMs = 30000;

    UnreadCountNotifier(NotificationApi api, int periodMs, QObject* parent = nullptr);
    ~UnreadCountNotifier() override;

    const QueryState<int>& state() const { return m_state; }

    // One poll now, not awaited; never fails to its caller. Without a token the count is 0
    // and polling stops.
    void fetch();
    // The same poll for a caller that waits for it.
    QCoro::Task<void> poll();
    // After one notification was marked read: data n > 0 becomes n - 1; otherwise nothing.
    void decrement();
    // After all were marked read: data 0 whatever the state was.
    void clear();
    // Stops polling; a poll under way changes nothing when it returns.
    void dispose();

    // Each notification that a poll finds beyond those the previous poll saw (none on the
    // first poll) is handed to `arrived`, so the lists it speaks of can follow.
    void setOnArrived(std::function<void(const NotificationItem&)> arrived) { m_arrived = std::move(arrived); }

    bool isPolling() const;
    // The unread number of the last successful poll (0 after clear()).
    qint64 lastSeen() const { return m_lastSeen; }

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> pollIn(QPointer<UnreadCountNotifier> self);
    void startPolling();
    void stopPolling();
    void setState(QueryState<int> state);
    void takeArrivals(const QList<NotificationItem>& list);

    NotificationApi m_api;
    int m_periodMs;
    QTimer* m_timer = nullptr;
    qint64 m_lastSeen = 0;
    std::optional<qint64> m_newestId; // the highest id of the last successful poll
    std::function<void(const NotificationItem&)> m_arrived;
    bool m_disposed = false;
    QueryState<int> m_state;
};

// Marking read, marking all read and deleting. No call throws or touches another provider:
// the page invalidates the list and adjusts the count. Each answers its failure's message
// (none on success) so the page can tell a refusal from a success; the state keeps the error
// too. Only markAllRead shows busy.
class APP_EXPORT NotificationActions : public Actions {
    Q_OBJECT
public:
    explicit NotificationActions(NotificationApi api, QObject* parent = nullptr);

    QCoro::Task<std::optional<QString>> markRead(qint64 id);
    QCoro::Task<std::optional<QString>> deleteNotification(qint64 id);
    QCoro::Task<std::optional<QString>> markAllRead();

private:
    static QCoro::Task<std::optional<QString>> runIn(QPointer<NotificationActions> self,
                                                     QCoro::Task<void> call, bool showBusy);
    NotificationApi m_api;
};

extern APP_EXPORT const ObjectDef<NotificationApi> notificationApiProvider;
// GET "/notifications"; kept until invalidated.
extern APP_EXPORT const QueryDef<NotificationListResult> notificationListProvider;
extern APP_EXPORT const ObjectDef<UnreadCountNotifier> unreadCountProvider;
extern APP_EXPORT const ObjectDef<NotificationActions> notificationActionsProvider;
// The poll period in milliseconds, read when a notifier is made (tests shorten it).
extern APP_EXPORT const ValueDef<int> unreadPollPeriodMsProvider;

// Start-up registration: the list and the count are reset at every sign-in and sign-out,
// order, machinery and parts events reload the list, and the realtime controller polls the
// count through the notifier.
APP_EXPORT void registerNotificationFeature(Store& store);
