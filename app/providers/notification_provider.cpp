/*
 * Keeps the unread count current by polling and passes newly found notifications on to the store's
 * realtime handlers. A timer tick, a realtime event or a direct call all end in the same poll
 * coroutine, which stores the answer and emits a change signal. The disposed flag and a guarded
 * pointer keep a late answer from altering a notifier that was reset. Marking and deleting run
 * through a separate actions object that turns exceptions into message text.
 */
#include "providers/notification_provider.h"

#include "services/app_context.h"
#include "core/spawn.h"
#include "providers/realtime_provider.h"
#include "services/http_client.h"
#include "state/store.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QTimer>
#include <algorithm>
#include <climits>

UnreadCountNotifier::UnreadCountNotifier(NotificationApi api, int periodMs, QObject* parent)
    : QObject(parent), m_api(api), m_periodMs(periodMs)
{
    fetch();
    startPolling();
}

UnreadCountNotifier::~UnreadCountNotifier()
{
    dispose();
}

void UnreadCountNotifier::fetch()
{
    spawn(this, pollIn(this));
}

QCoro::Task<void> UnreadCountNotifier::poll()
{
    return pollIn(this);
}

// Static with a guarded pointer because the notifier can be destroyed while the request is
// awaited; after the co_await, self has to be checked again before any member is used.
QCoro::Task<void> UnreadCountNotifier::pollIn(QPointer<UnreadCountNotifier> self)
{
    if (!self)
        co_return;
    if (!self->m_api.client().hasToken()) {
        if (!self->m_disposed)
            self->setState(QueryState<int>::ofValue(0));
        self->stopPolling();
        co_return;
    }
    // The copy lives in the coroutine frame, so the running request does not use a member of a
    // notifier that may be deleted meanwhile.
    NotificationApi api = self->m_api;
    try {
        const NotificationListResult result = co_await api.getNotifications();
        // A notifier reset meanwhile is gone (or going): the answer is not its user's.
        if (!self || self->m_disposed)
            co_return;
        const qint64 n = result.unread;
        // A rise from 2 to 5 is logged, one from 0 to 5 is not, which also keeps the first poll
        // quiet.
        if (self->m_lastSeen > 0 && n > self->m_lastSeen)
            qInfo().noquote() << QStringLiteral("[UnreadNotifier] New notifications detected: %1 (was %2)")
                                     .arg(n)
                                     .arg(self->m_lastSeen);
        self->m_lastSeen = n;
        self->takeArrivals(result.list);
        // The server's 64-bit number is clamped before the cast, so a value above INT_MAX shows as
        // INT_MAX instead of wrapping.
        self->setState(QueryState<int>::ofValue(int(std::clamp<qint64>(n, INT_MIN, INT_MAX))));
    } catch (...) {
        // When the request fails, m_lastSeen and m_newestId keep their values, so the next good
        // answer is compared with the last good one.
        if (self && !self->m_disposed)
            self->setState(QueryState<int>::ofError(std::current_exception()));
    }
}

// Compares ids with the highest one seen so far. If the first list holds 7 and 5, nothing arrives
// and the mark becomes 7; a next list of 9, 8, 7 hands over 9 and 8 in that order and moves the
// mark to 9. The mark never falls, even when the newest notification is deleted.
void UnreadCountNotifier::takeArrivals(const QList<NotificationItem>& list)
{
    qint64 newest = m_newestId.value_or(0);
    QList<NotificationItem> arrived;
    for (const NotificationItem& item : list) {
        if (m_newestId && item.id > *m_newestId)
            arrived << item;
        newest = std::max(newest, item.id);
    }
    // Stored before the handlers run, and also when no handler is set, so an item is not handed
    // over twice.
    m_newestId = newest;
    if (!m_arrived)
        return;
    const auto call = m_arrived; // a handler may reset this notifier
    for (const NotificationItem& item : std::as_const(arrived))
        call(item);
}

void UnreadCountNotifier::decrement()
{
    // m_lastSeen stays as it is, since it holds the polled number, not the shown one.
    if (m_state.hasValue() && !m_state.hasError() && m_state.value() > 0)
        setState(QueryState<int>::ofValue(m_state.value() - 1));
}

void UnreadCountNotifier::clear()
{
    // m_newestId is kept, so notifications already seen do not count as arrivals after a clear.
    m_lastSeen = 0;
    setState(QueryState<int>::ofValue(0));
}

void UnreadCountNotifier::dispose()
{
    m_disposed = true;
    stopPolling();
}

bool UnreadCountNotifier::isPolling() const
{
    return m_timer && m_timer->isActive();
}

void UnreadCountNotifier::startPolling()
{
    // Dropping an earlier timer first means that two never tick side by side.
    stopPolling();
    if (m_disposed)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_periodMs);
    connect(m_timer, &QTimer::timeout, this, &UnreadCountNotifier::fetch);
    m_timer->start();
}

void UnreadCountNotifier::stopPolling()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // A poll started by this timer's own timeout can get here, so the timer must not be deleted
    // while its signal is being delivered.
    m_timer->deleteLater();
    m_timer = nullptr;
}

void UnreadCountNotifier::setState(QueryState<int> state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

NotificationActions::NotificationActions(NotificationApi api, QObject* parent)
    : Actions(ActionState::done(), parent), m_api(api)
{
}

// The caller gets its answer even if the actions object is gone by then; only the state changes
// are skipped. With showBusy false, a success leaves the state untouched, while a failure is still
// recorded in it.
QCoro::Task<std::optional<QString>> NotificationActions::runIn(QPointer<NotificationActions> self,
                                                                 QCoro::Task<void> call, bool showBusy)
{
    if (showBusy && self)
        self->setState(ActionState::busy());
    try {
        co_await call;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self)
            self->setState(ActionState::failed(error));
        co_return errorText(error);
    }
    if (showBusy && self)
        self->setState(ActionState::done());
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NotificationActions::markRead(qint64 id)
{
    return runIn(this, m_api.markRead(id), false);
}

QCoro::Task<std::optional<QString>> NotificationActions::deleteNotification(qint64 id)
{
    return runIn(this, m_api.deleteNotification(id), false);
}

QCoro::Task<std::optional<QString>> NotificationActions::markAllRead()
{
    return runIn(this, m_api.markAllRead(), true);
}

const ObjectDef<NotificationApi> notificationApiProvider{
    "notificationApiProvider", [](Deps& deps) { return std::make_unique<NotificationApi>(deps.appContext().http()); }};

const QueryDef<NotificationListResult> notificationListProvider{
    "notificationListProvider", [](Deps& deps) -> QCoro::Task<NotificationListResult> {
        NotificationApi api = deps.read(notificationApiProvider);
        co_return co_await api.getNotifications();
    }};

const ValueDef<int> unreadPollPeriodMsProvider{"unreadPollPeriodMsProvider", UnreadCountNotifier::kPollPeriodMs};

const ObjectDef<UnreadCountNotifier> unreadCountProvider{"unreadCountProvider", [](Deps& deps) {
    auto notifier = std::make_unique<UnreadCountNotifier>(deps.read(notificationApiProvider),
                                                          deps.read(unreadPollPeriodMsProvider));
    // A notification that arrives reaches the handlers registered for its type, as a realtime
    // event does (a hazard's moves refresh the hazard lists).
    QPointer<Store> store(&deps.store());
    // Set after the constructor has already started the first poll; nothing is missed, as that
    // poll hands over no arrivals.
    notifier->setOnArrived([store](const NotificationItem& item) {
        if (!store)
            return;
        Json data = Json::object();
        data["id"] = item.id;
        data["type"] = jr::utf8(item.type);
        if (item.orderId)
            data["order_id"] = *item.orderId;
        // This runs inside the poll's try block: an exception that escaped would replace the
        // unread count with an error and skip the remaining arrivals.
        try {
            store->hooks().dispatchRealtime(item.type, data, *store);
        } catch (...) {
            // Refreshing never reports errors; a query that fails to reload shows its own.
        }
    });
    return notifier;
}};

const ObjectDef<NotificationActions> notificationActionsProvider{
    "notificationActionsProvider",
    [](Deps& deps) { return std::make_unique<NotificationActions>(deps.read(notificationApiProvider)); }};

void registerNotificationFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(notificationListProvider);
    hooks.addUserScoped(unreadCountProvider);
    for (const char* event : {"order_updated", "machinery_updated", "parts_updated"})
        hooks.onRealtime(QString::fromLatin1(event),
                         [](const Json&, Store& s) { s.invalidate(notificationListProvider); });
    // The notifier is looked up at each call, so after a reset the fetch does not go to a stale
    // instance.
    store.read(realtimeControllerProvider).setUnreadCountFetch([](Store& s) { s.read(unreadCountProvider).fetch(); });
}

#include "moc_notification_provider.cpp"
