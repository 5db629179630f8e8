/*
 * Each trigger ends in requestFlush, which spawns flushOffline; that coroutine reads the sign-in
 * state afresh and decides whether the queue is asked to send. A sign-in change first passes the
 * login flag and session to the realtime controller, and a return to the foreground first calls
 * its onResume. The queue hooks may be empty and are tested before each call, while signIn is
 * called untested and must be set.
 */
#include "program/realtime_bridge.h"

#include "services/app_context.h"
#include "core/spawn.h"
#include "providers/realtime_provider.h"
#include "services/network_status.h"
#include "state/store.h"

#include <QGuiApplication>
#include <QTimer>

RealtimeBridge::RealtimeBridge(Store& store, std::function<RealtimeSignIn()> signIn, RealtimeQueueHooks queue,
                               QObject* parent)
    : QObject(parent), m_store(store), m_signIn(std::move(signIn)), m_queue(std::move(queue)),
      m_appState(qGuiApp ? QGuiApplication::applicationState() : Qt::ApplicationActive)
{
    // Whichever way the flag changed, flushOffline reads isOnline itself.
    connect(&store.appContext().networkStatus(), &NetworkStatus::onlineChanged, this, [this] { requestFlush(); });
    // qGuiApp, not qApp: a file that also sees <QApplication> (a unity batch) would take the
    // application for a QApplication, which the offline soak's client is not.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &RealtimeBridge::handleApplicationState);
    QTimer::singleShot(0, this, &RealtimeBridge::afterFirstFrame);
}

RealtimeBridge::~RealtimeBridge() = default;

RealtimeController& RealtimeBridge::controller()
{
    return m_store.read(realtimeControllerProvider);
}

void RealtimeBridge::afterFirstFrame()
{
    m_started = true;
    // load is called before signInChanged below, which ends in a flush request.
    if (m_queue.load)
        m_queue.load();
    if (m_queue.cleanupMedia)
        m_queue.cleanupMedia();
    signInChanged();
}

void RealtimeBridge::signInChanged()
{
    const RealtimeSignIn state = m_signIn();
    if (m_queue.setCurrentUserId)
        m_queue.setCurrentUserId(state.isLoggedIn ? state.userId : std::nullopt);
    controller().syncAuth(state.isLoggedIn, state.session);
    requestFlush();
}

void RealtimeBridge::handleApplicationState(Qt::ApplicationState state)
{
    // Compared before m_appState is overwritten: Inactive to Active is a resume, Active to Active
    // is not.
    const bool resumed = state == Qt::ApplicationActive && m_appState != Qt::ApplicationActive;
    m_appState = state;
    if (!resumed)
        return;
    controller().onResume();
    requestFlush();
}

void RealtimeBridge::requestFlush()
{
    // Nobody waits for the flush; a failure is printed and the next request tries again.
    spawn(this, flushOffline());
}

QCoro::Task<void> RealtimeBridge::flushOffline()
{
    const RealtimeSignIn state = m_signIn();
    const std::optional<qint64> userId = state.isLoggedIn ? state.userId : std::nullopt;
    if (m_queue.setCurrentUserId)
        m_queue.setCurrentUserId(userId);
    // The user id above is handed over even when this test ends the pass, so signing out still
    // clears it.
    if (!userId || !m_store.appContext().networkStatus().isOnline() || !m_queue.flush)
        co_return;
    Q_EMIT flushStarted();
    co_await m_queue.flush();
}

#include "moc_realtime_bridge.cpp"
