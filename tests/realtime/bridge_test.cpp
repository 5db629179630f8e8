/*
 * Checks how the bridge turns start-up, sign-in changes, application state and network recovery
 * into calls on the realtime controller and the send queue. Inputs plays the sign-in state and the
 * queue: the bridge reads the first through reader() and calls the second through queue(), which
 * counts the calls. A test fills Inputs, builds the bridge, waits for the deferred start and then
 * triggers one change. The channel itself is real and talks to the fake server or to a closed
 * port.
 */
#include "providers/realtime_provider.h"
#include "realtime/realtime_helpers.h"
#include "program/realtime_bridge.h"
#include "services/network_status.h"
#include "services/realtime_service.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace realtimetest;

namespace {

// The sign-in state and the queue as the bridge sees them, with what it asked of them.
struct Inputs {
    // Changing this tells the bridge nothing by itself; a test that changes it after the start
    // calls signInChanged() as well.
    RealtimeSignIn signIn;
    int loads = 0;
    int cleanups = 0;
    int flushes = 0;
    // Ids in the order they were handed over, with nullopt for nobody signed in. Tests look at the
    // last one.
    QList<std::optional<qint64>> userIds;

    // The hooks capture this, so the Inputs must outlive the bridge and stay where it is. The
    // tests ensure that by declaring it before the bridge.
    RealtimeQueueHooks queue()
    {
        RealtimeQueueHooks hooks;
        hooks.load = [this] { ++loads; };
        hooks.cleanupMedia = [this] { ++cleanups; };
        hooks.setCurrentUserId = [this](std::optional<qint64> id) { userIds << id; };
        // Counts the call and completes at once, so no flush is left running when the next one is
        // due.
        hooks.flush = [this]() -> QCoro::Task<void> {
            ++flushes;
            co_return;
        };
        return hooks;
    }
    // Returns the state at the time of the call, not at the time the reader was made.
    std::function<RealtimeSignIn()> reader()
    {
        return [this] { return signIn; };
    }
    // A sign-in as the bridge sees it, with its token in the transport.
    void signInAs(Env& env, qint64 userId, const QString& token)
    {
        // The middle value is the session number of the transport sign-in, which is also what
        // syncAuth() takes.
        signIn = {true, signInTransport(*env.ctx, token), userId};
    }
};

} // namespace

class RealtimeBridgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsAfterTheFirstFrame();
    void signedOutStartNeitherConnectsNorSends();
    void signInChangesSyncAndSend();
    void resumeReconnectsRefreshesAndSends();
    void resumeWhileOfflineSendsNothing();
    void networkBackSends();
};

void RealtimeBridgeTest::startsAfterTheFirstFrame()
{
    FakeServer server;
    Env env(server.origin());
    Inputs in;
    in.signInAs(env, 5, QStringLiteral("tok"));
    RealtimeBridge bridge(*env.store, in.reader(), in.queue());
    // The constructor must not load yet; that waits until the event loop has run.
    QCOMPARE(in.loads, 0);
    QTRY_VERIFY(bridge.hasStarted());
    QCOMPARE(in.loads, 1);
    QCOMPARE(in.cleanups, 1);
    QTRY_COMPARE(in.flushes, 1);
    QCOMPARE(in.userIds.last(), std::optional<qint64>(5));
    QVERIFY(server.waitForWebSockets(1));
    // The token travels in the offered WebSocket protocols with the prefix "token.", and a single
    // connection was made.
    QCOMPARE(server.webSocketOffers(), (QList<QStringList>{{"token.tok"}}));
    QCOMPARE(env.store->read(realtimeControllerProvider).state(), RealtimeStatus::connecting);
}

// The queue is still loaded when nobody is signed in, but the user id 5 is withheld because the
// flag is false.
void RealtimeBridgeTest::signedOutStartNeitherConnectsNorSends()
{
    FakeServer server;
    Env env(server.origin());
    Inputs in;
    // A token left in the transport does not make a sign-in.
    in.signIn = {false, signInTransport(*env.ctx, QStringLiteral("stale")), 5};
    RealtimeBridge bridge(*env.store, in.reader(), in.queue());
    QTRY_VERIFY(bridge.hasStarted());
    QCOMPARE(in.loads, 1);
    QCOMPARE(in.userIds.last(), std::nullopt);
    QVERIFY(!env.store->read(realtimeControllerProvider).service().isEnabled());
    // Gives a late flush one turn of the event loop to show itself before the count is checked.
    QTest::qWait(0);
    QCOMPARE(in.flushes, 0);
}

void RealtimeBridgeTest::signInChangesSyncAndSend()
{
    FakeServer server;
    Env env(server.origin());
    Inputs in;
    RealtimeBridge bridge(*env.store, in.reader(), in.queue());
    // Start signed out first, so that the single flush expected below can come from the sign-in
    // alone.
    QTRY_VERIFY(bridge.hasStarted());

    in.signInAs(env, 8, QStringLiteral("t8"));
    bridge.signInChanged();
    QTRY_COMPARE(in.flushes, 1);
    QCOMPARE(in.userIds.last(), std::optional<qint64>(8));
    QVERIFY(server.waitForWebSockets(1));
    QCOMPARE(server.webSocketOffers().last(), QStringList{"token.t8"});
    // Neither reloaded nor cleaned up again.
    QCOMPARE(in.loads, 1);
    QCOMPARE(in.cleanups, 1);

    // Signing out closes the socket and sends nothing.
    in.signIn = {};
    bridge.signInChanged();
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 0; }));
    QCOMPARE(in.userIds.last(), std::nullopt);
    QCOMPARE(env.store->read(realtimeControllerProvider).state(), RealtimeStatus::disabled);
    // Still the one flush from signing in.
    QCOMPARE(in.flushes, 1);
}

void RealtimeBridgeTest::resumeReconnectsRefreshesAndSends()
{
    FakeServer server;
    Env env(server.origin());
    Store& store = *env.store;
    registerTestFeatures(store);
    QObject page;
    watchAll(store, &page);
    Inputs in;
    in.signInAs(env, 5, QStringLiteral("tok"));
    RealtimeBridge bridge(store, in.reader(), in.queue());
    QTRY_COMPARE(in.flushes, 1);
    QVERIFY(server.waitForWebSockets(1));
    // Let the ten first loads finish before clearing the log, or a late one would pass for a
    // refresh on resume.
    QTRY_COMPARE(fetchLog().size(), 10);
    fetchLog().clear();

    RealtimeService& service = store.read(realtimeControllerProvider).service();
    // With a unit of 600000 ms, ten minutes, an automatic retry cannot be what reconnects during
    // the test.
    service.setDelayUnitMs(600000);
    // Created before the close, so the signal cannot be missed.
    QSignalSpy lost(&service, &RealtimeService::disconnected);
    server.closeWebSockets(QWebSocketProtocol::CloseCodeGoingAway);
    QVERIFY(lost.wait(5000));
    QVERIFY(service.isRetryPending());

    // Leaving the foreground sends nothing; coming back does.
    bridge.handleApplicationState(Qt::ApplicationInactive);
    QCOMPARE(in.flushes, 1);
    bridge.handleApplicationState(Qt::ApplicationActive);
    QTRY_COMPARE(in.flushes, 2);
    QVERIFY(server.waitForWebSockets(1)); // at once, not after the pending wait
    // No unread count fetch is set in this test, so parts stands alone in the log.
    QTRY_COMPARE(fetchLog(), QStringList{"parts"});
    // The log outlives the test, so leave it empty for the next one.
    fetchLog().clear();
}

void RealtimeBridgeTest::resumeWhileOfflineSendsNothing()
{
    // Nothing listens on this port, so the channel cannot open.
    Env env(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    Store& store = *env.store;
    registerTestFeatures(store);
    QObject page;
    watchAll(store, &page);
    Inputs in;
    in.signInAs(env, 5, QStringLiteral("tok"));
    RealtimeBridge bridge(store, in.reader(), in.queue());
    QTRY_COMPARE(in.flushes, 1);
    QTRY_COMPARE(fetchLog().size(), 10);
    fetchLog().clear();
    store.read(realtimeControllerProvider).service().setDelayUnitMs(600000);

    // From here the network counts as offline, which holds back the flush but not the refresh of
    // parts.
    env.ctx->networkStatus().markFailure();
    bridge.handleApplicationState(Qt::ApplicationHidden);
    bridge.handleApplicationState(Qt::ApplicationActive);
    QTRY_COMPARE(fetchLog(), QStringList{"parts"});
    fetchLog().clear();
    // Checked after the refresh has arrived, when the resume has been handled.
    QCOMPARE(in.flushes, 1);
}

void RealtimeBridgeTest::networkBackSends()
{
    Env env(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    Inputs in;
    in.signInAs(env, 5, QStringLiteral("tok"));
    RealtimeBridge bridge(*env.store, in.reader(), in.queue());
    QTRY_COMPARE(in.flushes, 1);
    // Created after the start-up flush, so it sees 1 flush while the counter reaches 2.
    QSignalSpy flushed(&bridge, &RealtimeBridge::flushStarted);

    // Losing the network sends nothing. The later step from failure to success is what triggers
    // the flush.
    env.ctx->networkStatus().markFailure();
    QTest::qWait(0);
    QCOMPARE(in.flushes, 1);
    env.ctx->networkStatus().markSuccess();
    QTRY_COMPARE(in.flushes, 2);
    QCOMPARE(flushed.size(), 1);
    QCOMPARE(in.userIds.last(), std::optional<qint64>(5));
}

VARDELO_TEST_MAIN(RealtimeBridgeTest)
#include "bridge_test.moc"
