#pragma once
// Realtime refresh: the controller keeps the realtime channel open while a user is signed in
// and turns each server event into invalidations. The core never names a feature's
// definitions: each feature registers its own refresh for an event at start-up,
//
//   store.hooks().onRealtime("parts_updated", [](const Json&, Store& store) {
//       store.invalidate(partsListProvider);
//   });
//
// and the controller runs them after checking the event's id fields ("orderId" of
// "order_updated", "vehicle_id" of "inspection_updated"): a wrongly typed id drops the whole
// event before any handler runs. Returning to the foreground runs the "parts_updated"
// handlers (with empty data). After "order_updated", "parts_updated" and "machinery_updated"
// the unread count is fetched at once through the hook the notifications set.
//
// A server may send events far faster than screens can follow: the handlers' invalidations
// are paced per query (Store::PacedRefetches), and so are the unread count and the latest
// inspection update the pages reload on, each at most about twice a second.
#include "app_export.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;
class RealtimeService;
class Store;

enum class RealtimeStatus {
    disabled,   // no channel wanted
    connecting, // a channel is wanted for the sign-in (also while connected or retrying)
};

// The latest "inspection_updated" event: pages showing inspections reload on it.
struct APP_EXPORT InspectionUpdateEvent {
    qint64 vehicleId = 0;
    QDateTime receivedAt; // local time of arrival
    bool operator==(const InspectionUpdateEvent&) const = default;
};

class APP_EXPORT RealtimeController : public QObject {
    Q_OBJECT
public:
    explicit RealtimeController(Store& store, QObject* parent = nullptr);
    // Stops the channel.
    ~RealtimeController() override;

    RealtimeStatus state() const { return m_status; }
    RealtimeService& service() { return *m_service; }

    // Follows the sign-in state: signed in, with credentials in the transport, starts the
    // channel for the sign-in numbered `session` (a new number connects again, even for the
    // same user); anything else stops it.
    void syncAuth(bool isLoggedIn, quint64 session);
    // Back in the foreground: reconnect at once, then refresh the parts data.
    void onResume();

    // Set by the notifications: fetches the unread count now instead of invalidating it.
    void setUnreadCountFetch(std::function<void(Store&)> fetch) { m_fetchUnreadCount = std::move(fetch); }

    // One event as the channel hands it over (tests may call it directly).
    void handleEvent(const QString& event, const Json& data);

Q_SIGNALS:
    void changed();

private:
    // A pause after each run; what is asked for meanwhile runs once when it ends.
    struct Pacer {
        QTimer* timer = nullptr;
        qint64 startedMs = 0;
    };
    void invalidatePartsData();
    void fetchUnreadCount();
    void runUnreadCount();
    void recordInspection(qint64 vehicleId);
    void publishInspection();
    void setStatus(RealtimeStatus status);
    // True when `pacer` may run now (its pause starts); otherwise its timer will call again.
    bool startPaced(Pacer& pacer);

    Store& m_store;
    RealtimeService* m_service;
    RealtimeStatus m_status = RealtimeStatus::disabled;
    std::optional<quint64> m_session;
    std::function<void(Store&)> m_fetchUnreadCount;
    Pacer m_unreadPacer;
    Pacer m_inspectionPacer;
    bool m_unreadWaiting = false;
    QList<qint64> m_inspectionsWaiting; // vehicles not yet told, oldest first
};

APP_EXPORT extern const ObjectDef<RealtimeController> realtimeControllerProvider;
APP_EXPORT extern const ValueDef<std::optional<InspectionUpdateEvent>> lastInspectionUpdateProvider;
