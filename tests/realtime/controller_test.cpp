/*
 * Checks the realtime controller from both ends: which providers a server event refreshes, and how
 * sign-in, sign-out and resume steer the channel. An event goes from a text frame through
 * handleEvent() to the handlers registered on the store, whose invalidations make the watched
 * providers fetch again and write to the shared fetchLog(). Tests of the channel use the fake
 * server, while tests of event parsing call handleEvent() directly and never sign in. The first
 * loads must be drained from the log before a refresh can be measured.
 */
#include "core/clock.h"
#include "providers/realtime_provider.h"
#include "realtime/realtime_helpers.h"
#include "services/realtime_service.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QtTest>
#include <nlohmann/json.hpp>

using namespace realtimetest;

class RealtimeControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and data row, even a failed one, so a fixed
    // clock does not leak into the next.
    void cleanup() { Clock::reset(); }

    void eventsRefreshTheirProviders_data();
    void eventsRefreshTheirProviders();
    void wronglyTypedIdDropsTheWholeEvent_data();
    void wronglyTypedIdDropsTheWholeEvent();
    void inspectionEventIsRecordedWithItsArrival();
    void resumeReconnectsAndRefreshesParts();
    void signInStartsAndSignOutStops();
    void rejectedTokenIsNotRestartedBySameSignIn();
    void discardingTheControllerStopsTheChannel();
};

namespace {
const QStringList kUnread{"unread"};
}

// The expected names are in fetch order, with unread last. The inspection, dispatch and duty rows
// leave it out because those events do not touch the unread count.
void RealtimeControllerTest::eventsRefreshTheirProviders_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QStringList>("refetched");
    // A fractional id is cut, not rounded: 7.9 refreshes orderDetail(7).
    QTest::newRow("order with id") << "{\"event\":\"order_updated\",\"data\":{\"orderId\":7.9}}"
                                   << QStringList{"orders", "orderDetail(7)", "orderList(a)", "orderList(b)", "unread"};
    // Without an id no single order can be picked, so the lists are refreshed and the detail is
    // not.
    QTest::newRow("order without id") << "{\"event\":\"order_updated\",\"data\":{\"source\":\"external\"}}"
                                      << QStringList{"orders", "orderList(a)", "orderList(b)", "unread"};
    // For an order, null counts as no id. A vehicle_id of null is treated differently and drops
    // the event.
    QTest::newRow("order id null") << "{\"event\":\"order_updated\",\"data\":{\"orderId\":null}}"
                                   << QStringList{"orders", "orderList(a)", "orderList(b)", "unread"};
    // The text id does no harm here, since a parts event does not depend on it.
    QTest::newRow("parts") << "{\"event\":\"parts_updated\",\"data\":{\"orderId\":\"x\"}}"
                           << QStringList{"parts", "unread"};
    QTest::newRow("inspection") << "{\"event\":\"inspection_updated\",\"data\":{\"vehicle_id\":3}}"
                                << QStringList{"inspections"};
    QTest::newRow("machinery") << "{\"event\":\"machinery_updated\",\"data\":{}}" << QStringList{"machinery", "unread"};
    QTest::newRow("dispatch") << "{\"event\":\"dispatch_updated\",\"data\":{}}" << QStringList{"dispatch"};
    QTest::newRow("duty") << "{\"event\":\"duty_updated\",\"data\":{}}" << QStringList{"duty"};
}

// The six events arrive over the channel and refresh what the features registered, and
// nothing else.
void RealtimeControllerTest::eventsRefreshTheirProviders()
{
    QFETCH(QString, frame);
    QFETCH(QStringList, refetched);
    FakeServer server;
    Env env(server.origin());
    Store& store = *env.store;
    registerTestFeatures(store);
    QObject page;
    watchAll(store, &page);
    auto& controller = store.read(realtimeControllerProvider);
    // Writes to the same log as the providers, so one list shows everything an event caused.
    controller.setUnreadCountFetch([](Store&) { fetchLog() << QStringLiteral("unread"); });
    // Signing in opens the channel; the session number ties it to the token now in the transport.
    controller.syncAuth(true, signInTransport(*env.ctx, QStringLiteral("tok")));
    QVERIFY(server.waitForWebSockets(1));
    QTRY_COMPARE(fetchLog().size(), 10); // the first loads
    fetchLog().clear();

    server.sendText(frame);
    // Waits for the expected number of fetches. The extra turn of the event loop after it lets a
    // surplus fetch appear, which the comparison would then catch.
    QTRY_COMPARE(fetchLog().size(), refetched.size());
    QTest::qWait(0);
    QStringList log = fetchLog();
    // Invalidations fetch when the store settles; only the unread count comes straight away.
    if (log.removeAll("unread"))
        log << "unread";
    QCOMPARE(log, refetched);
    fetchLog().clear();
}

// An id of the wrong type spoils the event even when the other fields are fine, as with the valid
// source in the first row. The last two rows show that vehicle_id is required, while orderId may
// be absent or null.
void RealtimeControllerTest::wronglyTypedIdDropsTheWholeEvent_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("data");
    QTest::newRow("orderId text") << "order_updated" << "{\"orderId\":\"7\",\"source\":\"external\"}";
    QTest::newRow("orderId flag") << "order_updated" << "{\"orderId\":true}";
    QTest::newRow("orderId object") << "order_updated" << "{\"orderId\":{}}";
    QTest::newRow("vehicle_id text") << "inspection_updated" << "{\"vehicle_id\":\"3\"}";
    QTest::newRow("vehicle_id absent") << "inspection_updated" << "{\"inspection_date\":\"2026-12-14\"}";
    QTest::newRow("vehicle_id null") << "inspection_updated" << "{\"vehicle_id\":null}";
}

void RealtimeControllerTest::wronglyTypedIdDropsTheWholeEvent()
{
    QFETCH(QString, event);
    QFETCH(QString, data);
    // No sign-in takes place, so the address is never dialled.
    Env env(QStringLiteral("http://127.0.0.1:1"));
    Store& store = *env.store;
    int handlerRuns = 0;
    // Registered for the very event under test, so a count of 0 means it was dropped before any
    // handler ran.
    store.hooks().onRealtime(event, [&](const Json&, Store&) { ++handlerRuns; });
    int unread = 0;
    auto& controller = store.read(realtimeControllerProvider);
    controller.setUnreadCountFetch([&](Store&) { ++unread; });

    controller.handleEvent(event, Json::parse(data.toStdString()));
    QCOMPARE(handlerRuns, 0);
    QCOMPARE(unread, 0);
    // Matters for the inspection rows: a dropped event must not be recorded either.
    QVERIFY(!store.read(lastInspectionUpdateProvider).has_value());
}

void RealtimeControllerTest::inspectionEventIsRecordedWithItsArrival()
{
    Env env(QStringLiteral("http://127.0.0.1:1"));
    Store& store = *env.store;
    const QDateTime at(QDate(2026, 12, 14), QTime(8, 30));
    // Fixes the arrival time, so that the recorded event can be compared exactly.
    Clock::setNow(at);
    auto& controller = store.read(realtimeControllerProvider);
    QVERIFY(!store.read(lastInspectionUpdateProvider).has_value());
    QObject page;
    int heard = 0;
    store.watch(lastInspectionUpdateProvider, &page, [&] { ++heard; });

    // 12.7 is cut to vehicle 12, and a date that is not one does not stop the event.
    controller.handleEvent("inspection_updated", Json::parse("{\"vehicle_id\":12.7,\"inspection_date\":\"x\"}"));
    QCOMPARE(store.read(lastInspectionUpdateProvider), (std::optional<InspectionUpdateEvent>{{12, at}}));
    QTRY_COMPARE(heard, 1);

    // The same vehicle one second later is a new event because its arrival differs, so the watcher
    // hears a second time.
    Clock::advance(1000);
    controller.handleEvent("inspection_updated", Json::parse("{\"vehicle_id\":12}"));
    QCOMPARE(store.read(lastInspectionUpdateProvider)->receivedAt, at.addMSecs(1000));
    QTRY_COMPARE(heard, 2);
}

void RealtimeControllerTest::resumeReconnectsAndRefreshesParts()
{
    FakeServer server;
    Env env(server.origin());
    Store& store = *env.store;
    registerTestFeatures(store);
    QObject page;
    watchAll(store, &page);
    auto& controller = store.read(realtimeControllerProvider);
    controller.setUnreadCountFetch([](Store&) { fetchLog() << QStringLiteral("unread"); });
    // Set before signing in, so that the first retry is already ten minutes away and the reconnect
    // can be credited to onResume().
    controller.service().setDelayUnitMs(600000);
    std::atomic<int> refusals{1};
    // The counter starts at 1: the first handshake sees 1 > 0 and gets 503, the second sees 0 and
    // is let in with 101.
    server.setWebSocketCheck([&](const QStringList&) { return refusals-- > 0 ? 503 : 101; });
    QSignalSpy lost(&controller.service(), &RealtimeService::disconnected);
    controller.syncAuth(true, signInTransport(*env.ctx, QStringLiteral("tok")));
    QVERIFY(lost.wait(5000)); // refused: the next try is far off
    QTRY_COMPARE(fetchLog().size(), 10);
    fetchLog().clear();

    controller.onResume();
    QVERIFY(server.waitForWebSockets(1));
    QTRY_COMPARE(fetchLog().size(), 2);
    // Compared as sets because the order of the two is not fixed here. Taking begin() and end()
    // from two calls works because fetchLog() returns a reference to one list.
    QCOMPARE(QSet<QString>(fetchLog().begin(), fetchLog().end()), (QSet<QString>{"parts", "unread"}));
    fetchLog().clear();
}

// Walks one controller through refused, repeated, ended and replaced sign-ins. Each stage builds
// on the state left by the one before, so the order matters.
void RealtimeControllerTest::signInStartsAndSignOutStops()
{
    FakeServer server;
    Env env(server.origin());
    Store& store = *env.store;
    auto& controller = store.read(realtimeControllerProvider);
    QSignalSpy changed(&controller, &RealtimeController::changed);
    QCOMPARE(controller.state(), RealtimeStatus::disabled);

    // A token without a signed-in user, or a sign-in whose transport holds an empty token or
    // none, is no channel.
    const quint64 session = signInTransport(*env.ctx, QStringLiteral("tok"));
    controller.syncAuth(false, session);
    controller.syncAuth(true, signInTransport(*env.ctx, QString()));
    controller.syncAuth(true, signInTransport(*env.ctx, std::nullopt));
    QCOMPARE(controller.state(), RealtimeStatus::disabled);
    QVERIFY(!controller.service().isEnabled());

    // The calls above left the transport without a token, so put it back. The session number kept
    // from the first sign-in is used again below.
    signInTransport(*env.ctx, QStringLiteral("tok"));
    controller.syncAuth(true, session);
    QCOMPARE(controller.state(), RealtimeStatus::connecting);
    QVERIFY(server.waitForWebSockets(1));
    QCOMPARE(server.webSocketOffers(), (QList<QStringList>{{"token.tok"}}));
    // Repeating the current session is a no-op, so the number of offers stays at 1.
    controller.syncAuth(true, session);
    QCOMPARE(server.webSocketOffers().size(), 1);

    controller.syncAuth(false, 0);
    QCOMPARE(controller.state(), RealtimeStatus::disabled);
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 0; }));
    QVERIFY(!controller.service().isEnabled());

    // The same sign-in again after a sign-out connects again.
    controller.syncAuth(true, session);
    QVERIFY(server.waitForWebSockets(1));
    QCOMPARE(server.webSocketOffers().size(), 2);
    // Disabled to connecting, back to disabled, then connecting again makes 3. The refused
    // sign-ins and the repeated one signalled nothing.
    QCOMPARE(changed.size(), 3);

    // A new sign-in replaces the channel, offering what the transport holds now.
    controller.syncAuth(true, signInTransport(*env.ctx, QStringLiteral("tok2")));
    QTRY_COMPARE(server.webSocketOffers().size(), 3);
    QCOMPARE(server.webSocketOffers().last(), QStringList{"token.tok2"});
    // Two sockets may overlap during the change; the old one has to close until a single one is
    // left.
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 1; }));
}

// Close code 4001 means the token was rejected, and trying again with the same sign-in would be
// pointless until the user has signed out.
void RealtimeControllerTest::rejectedTokenIsNotRestartedBySameSignIn()
{
    FakeServer server;
    Env env(server.origin());
    Store& store = *env.store;
    auto& controller = store.read(realtimeControllerProvider);
    const quint64 session = signInTransport(*env.ctx, QStringLiteral("tok"));
    controller.syncAuth(true, session);
    QVERIFY(server.waitForWebSockets(1));
    QSignalSpy lost(&controller.service(), &RealtimeService::disconnected);
    // Must be announced before the close that causes it, and the text has to match exactly.
    QTest::ignoreMessage(QtInfoMsg, "[Realtime] 鉴权失败(4001)，停止重连，等待重新登录");
    server.closeWebSockets(4001);
    QVERIFY(lost.wait(5000));
    // The state does not reveal the rejection: it still reads connecting although the channel is
    // gone, hence the check of hasChannel() below.
    QCOMPARE(controller.state(), RealtimeStatus::connecting);

    // Neither the same session nor a resume may revive the channel, so the offers stay at 1.
    controller.syncAuth(true, session);
    controller.onResume();
    QVERIFY(!controller.service().hasChannel());
    QCOMPARE(server.webSocketOffers().size(), 1);

    // Signing out clears the rejection, after which even the same session number connects again.
    controller.syncAuth(false, 0);
    controller.syncAuth(true, session);
    QVERIFY(server.waitForWebSockets(1));
    QCOMPARE(server.webSocketOffers().size(), 2);
}

// Covers the controller going away while its channel is open, with no sign-out first.
void RealtimeControllerTest::discardingTheControllerStopsTheChannel()
{
    FakeServer server;
    Env env(server.origin());
    Store& store = *env.store;
    store.read(realtimeControllerProvider).syncAuth(true, signInTransport(*env.ctx, QStringLiteral("tok")));
    QVERIFY(server.waitForWebSockets(1));
    store.invalidate(realtimeControllerProvider);
    // A deferred deletion waits for the event loop, so run the pending ones now; the socket can
    // close once the controller is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 0; }));
}

VARDELO_TEST_MAIN(RealtimeControllerTest)
#include "controller_test.moc"
