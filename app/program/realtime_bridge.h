#pragma once
// Ties the sign-in state, the app's foreground state and the network flag to the realtime
// channel and to the offline queue. Placed once by the root window; shows nothing.
//
// After the first frame: loads the queue, cleans up old local photos, follows the sign-in
// state and sends what is queued. On every sign-in change, on return to the foreground and
// when the network comes back it sends what is queued again (the queue runs one pass at a
// time and ignores the others).
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class RealtimeController;
class Store;

// What the bridge needs to know of the sign-in state.
struct APP_EXPORT RealtimeSignIn {
    bool isLoggedIn = false;
    quint64 session = 0; // the sign-in's number (AuthState::session)
    std::optional<qint64> userId;
};

// The offline queue and the local photo store as the bridge uses them.
struct APP_EXPORT RealtimeQueueHooks {
    std::function<void()> load;         // started without waiting
    std::function<void()> cleanupMedia; // started without waiting
    std::function<void(std::optional<qint64>)> setCurrentUserId;
    std::function<QCoro::Task<void>()> flush; // sends the current user's queued posts
};

class APP_EXPORT RealtimeBridge : public QObject {
    Q_OBJECT
public:
    // Asks for its start-up work after the first frame (the next event-loop turn).
    RealtimeBridge(Store& store, std::function<RealtimeSignIn()> signIn, RealtimeQueueHooks queue,
                   QObject* parent = nullptr);
    ~RealtimeBridge() override;

    // The sign-in state changed.
    void signInChanged();
    // The application's lifecycle state changed (connected to the application by default).
    void handleApplicationState(Qt::ApplicationState state);
    bool hasStarted() const { return m_started; }

Q_SIGNALS:
    // A flush was asked for and the queue was asked to send (signed in and online).
    void flushStarted();

private:
    void afterFirstFrame();
    void requestFlush();
    QCoro::Task<void> flushOffline();
    RealtimeController& controller();

    Store& m_store;
    std::function<RealtimeSignIn()> m_signIn;
    RealtimeQueueHooks m_queue;
    Qt::ApplicationState m_appState;
    bool m_started = false;
};
