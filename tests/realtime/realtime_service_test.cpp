/*
 * Drives the realtime channel client against a fake server in the same program and checks what
 * goes over the wire, what reaches the callbacks and when the client tries again. A test points
 * the process-wide host at its server, hands the service a token source, then calls start() with a
 * sign-in number; the service fetches the token itself through that source. Outcomes are read from
 * the service's signals, its state getters and the server's own record of offers and open sockets.
 * Client and server see a handshake finish at different moments, so tests wait on the side they
 * are about to use.
 */
#include "settings/api_config.h"
#include "realtime/realtime_helpers.h"
#include "services/realtime_service.h"
#include "support/driven_timer.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QtTest>
#include <nlohmann/json.hpp>

using realtimetest::ChannelSignIn;

namespace {

// What the service handed to its callbacks, as "event data".
struct Received {
    QStringList events;
    // The callbacks installed here keep a pointer to this object, so it must stay at the same
    // address for as long as the service can deliver frames.
    void attach(RealtimeService& service)
    {
        // Two steps: record(name) makes the callback, which later appends the name, a space and
        // the compact JSON. Data {"n":2} for duty_updated is stored as: duty_updated {"n":2}. With
        // the name in the entry, a frame routed to the wrong callback shows up in the comparison.
        auto record = [this](const char* name) {
            return [this, name](const Json& data) { events << QString::fromUtf8(name) + ' ' + QString::fromStdString(data.dump()); };
        };
        service.onOrderUpdated = record("order_updated");
        service.onPartsUpdated = record("parts_updated");
        service.onInspectionUpdated = record("inspection_updated");
        service.onMachineryUpdated = record("machinery_updated");
        service.onDispatchUpdated = record("dispatch_updated");
        service.onDutyUpdated = record("duty_updated");
    }
};

// Takes the second argument of each disconnected signal: the milliseconds until the next attempt,
// or -1 when no retry will follow. The first argument is the close code.
QList<int> delays(const QSignalSpy& spy)
{
    QList<int> out;
    for (const auto& args : spy)
        out << args.at(1).toInt();
    return out;
}

} // namespace

class RealtimeServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The host is shared by the whole process, so it is put back after each test function and data
    // row; otherwise the next one would start with the address of a server that is gone.
    void cleanup() { ApiConfig::setHost(QStringLiteral("http://127.0.0.1:1")); }

    void offersTokenAsSubprotocolOnly();
    void tokenNotAllowedInSubprotocolFailsVisibly();
    void framesReachTheirCallbacks();
    void badFramesAreIgnored_data();
    void badFramesAreIgnored();
    void failingCallbackKeepsTheChannel();
    void backoffGrowsToThirtyTwoUnits();
    void completedHandshakeResetsBackoff();
    void closeCode4001StopsUntilNextStart();
    void stopClosesAndNeverReconnects();
    void startWithSameTokenWhileConnectedDoesNothing();
    void newTokenReplacesOpenChannel();
    void forceReconnectSkipsTheWait();
    void unansweredChannelIsReplaced_data();
    void unansweredChannelIsReplaced();
    void forceReconnectReplacesStalledAttempt();
};

void RealtimeServiceTest::offersTokenAsSubprotocolOnly()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    Received got;
    got.attach(service);
    QSignalSpy connected(&service, &RealtimeService::connected);
    // The port differs from run to run, so the expected text is built here. It has to be
    // registered before start(), and the test fails if the message never comes.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("[Realtime] 连接 ws://127.0.0.1:%1/ws (第1次尝试)").arg(server.port())));
    // as() stores the token before start() is entered, so the source already returns it when the
    // service asks. start() itself receives only the number.
    service.start(signIn.as(QStringLiteral("abc.DEF-123_x~")));
    QVERIFY(connected.wait(5000));
    QVERIFY(server.waitForWebSockets(1));
    // The offer is the token behind the prefix "token.", and it is the only subprotocol offered.
    QCOMPARE(server.webSocketOffers(), (QList<QStringList>{{"token.abc.DEF-123_x~"}}));
    const QList<FakeRequest> handshakes = server.requests("GET", "/ws");
    QCOMPARE(handshakes.size(), 1);
    // An exact match on the target shows that the token is not repeated in a query string, where
    // it could end up in request logs.
    QCOMPARE(handshakes.first().target, QByteArray("/ws"));
    // The completed handshake has set the attempt count back to 0, although the log line above
    // counted this as attempt 1.
    QCOMPARE(service.attempts(), 0);
    // The client never sends anything.
    server.sendText(QStringLiteral("{\"event\":\"duty_updated\",\"data\":{}}"));
    // Waiting for this event lets a full exchange pass before the check that the server received
    // no text.
    QTRY_COMPARE(got.events.size(), 1);
    QCOMPARE(server.webSocketTexts(), QStringList{});
}

void RealtimeServiceTest::tokenNotAllowedInSubprotocolFailsVisibly()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    // With a one-minute unit the retry cannot fire during the test, so it is still pending when
    // checked.
    service.setDelayUnitMs(60000);
    QSignalSpy lost(&service, &RealtimeService::disconnected);
    QTest::ignoreMessage(QtWarningMsg, "[Realtime] 令牌含有子协议不允许的字符，无法连接");
    // Standard base64 (with '/' and '=') is not a valid subprotocol name.
    service.start(signIn.as(QStringLiteral("ab/cd==")));
    // No event loop has run since start(): the refusal is reported from within the call, through
    // the same signal and back-off as a lost connection, one unit for the first failure.
    QCOMPARE(lost.size(), 1);
    QCOMPARE(delays(lost), QList<int>{60000});
    QVERIFY(service.isRetryPending());
    QVERIFY(!service.hasChannel());
}

void RealtimeServiceTest::framesReachTheirCallbacks()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    Received got;
    got.attach(service);
    service.start(signIn.as(QStringLiteral("t")));
    QVERIFY(server.waitForWebSockets(1));

    // The fifth frame puts "data" before "event", so routing must not depend on the order of the
    // members.
    const QStringList frames{
        "{\"event\":\"order_updated\",\"data\":{\"orderId\":7,\"source\":\"external\"}}",
        "{\"event\":\"parts_updated\",\"data\":{}}",
        "{\"event\":\"inspection_updated\",\"data\":{\"vehicle_id\":3,\"inspection_date\":\"2026-12-14\"}}",
        "{\"event\":\"machinery_updated\",\"data\":{}}",
        "{\"data\":{\"x\":1},\"event\":\"dispatch_updated\"}",
        "{\"event\":\"duty_updated\",\"data\":{}}",
    };
    for (const QString& f : frames)
        server.sendText(f);
    QTRY_COMPARE(got.events.size(), 6);
    // The list is compared as a whole, so the order of arrival counts too. The members inside each
    // data object are expected in the order they were sent: vehicle_id stays before
    // inspection_date.
    QCOMPARE(got.events, (QStringList{
                             "order_updated {\"orderId\":7,\"source\":\"external\"}",
                             "parts_updated {}",
                             "inspection_updated {\"vehicle_id\":3,\"inspection_date\":\"2026-12-14\"}",
                             "machinery_updated {}",
                             "dispatch_updated {\"x\":1}",
                             "duty_updated {}",
                         }));
}

void RealtimeServiceTest::badFramesAreIgnored_data()
{
    // The rows cover frames that parse but have the wrong shape, frames that do not parse, and one
    // well-formed frame whose event name is a single letter off. Only an object with a known text
    // event and an object as data may reach a callback.
    QTest::addColumn<QString>("frame");
    QTest::newRow("data null") << "{\"event\":\"order_updated\",\"data\":null}";
    QTest::newRow("data a list") << "{\"event\":\"order_updated\",\"data\":[1]}";
    QTest::newRow("data text") << "{\"event\":\"parts_updated\",\"data\":\"x\"}";
    QTest::newRow("data absent") << "{\"event\":\"duty_updated\"}";
    QTest::newRow("frame a list") << "[{\"event\":\"order_updated\",\"data\":{}}]";
    QTest::newRow("not json") << "order_updated";
    QTest::newRow("cut off") << "{\"event\":\"order_updated\",\"data\":{";
    QTest::newRow("unknown event") << "{\"event\":\"orders_updated\",\"data\":{}}";
    QTest::newRow("event not text") << "{\"event\":1,\"data\":{}}";
    QTest::newRow("empty") << "";
}

void RealtimeServiceTest::badFramesAreIgnored()
{
    QFETCH(QString, frame);
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    Received got;
    got.attach(service);
    service.start(signIn.as(QStringLiteral("t")));
    QVERIFY(server.waitForWebSockets(1));
    server.sendText(frame);
    // A good frame after it proves the bad one was read and dropped, not still on its way.
    server.sendText(QStringLiteral("{\"event\":\"duty_updated\",\"data\":{\"n\":2}}"));
    // Entries are never removed, so had the bad frame reached a callback, the list would hold an
    // extra entry and could never equal this one.
    QTRY_COMPARE(got.events, QStringList{"duty_updated {\"n\":2}"});
    QVERIFY(service.hasChannel());
    QCOMPARE(server.openWebSockets(), 1);
}

void RealtimeServiceTest::failingCallbackKeepsTheChannel()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    int calls = 0;
    // The exception leaves the callback and has to be caught by the service. The second call shows
    // that frames are still read after the first throw.
    service.onPartsUpdated = [&](const Json&) {
        ++calls;
        throw std::runtime_error("handler failed");
    };
    service.start(signIn.as(QStringLiteral("t")));
    QVERIFY(server.waitForWebSockets(1));
    server.sendText(QStringLiteral("{\"event\":\"parts_updated\",\"data\":{}}"));
    server.sendText(QStringLiteral("{\"event\":\"parts_updated\",\"data\":{}}"));
    QTRY_COMPARE(calls, 2);
    QVERIFY(service.hasChannel());
    QCOMPARE(server.openWebSockets(), 1);
    // A single offer rules out that the channel was lost and quietly opened again between the two
    // frames.
    QCOMPARE(server.webSocketOffers().size(), 1);
}

void RealtimeServiceTest::backoffGrowsToThirtyTwoUnits()
{
    // Nothing listens on this port, so every attempt fails and the back-off is never reset by a
    // handshake.
    ApiConfig::setHost(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    // Delays of 5, 10, 20, 40, 80, 160 and again 160 ms are expected. The seventh attempt
    // therefore starts after at least 315 ms of waiting, long enough to measure and short enough
    // for a test.
    const int unit = 5;
    service.setDelayUnitMs(unit);
    QSignalSpy attempts(&service, &RealtimeService::connecting);
    QSignalSpy lost(&service, &RealtimeService::disconnected);
    QElapsedTimer clock;
    clock.start();
    // Times are kept in whole milliseconds, so a gap can read slightly short; the check at the end
    // allows one millisecond for that.
    QList<qint64> attemptAt;
    connect(&service, &RealtimeService::connecting, this, [&] { attemptAt << clock.elapsed(); });
    service.start(signIn.as(QStringLiteral("t")));
    QTRY_VERIFY_WITH_TIMEOUT(lost.size() >= 7, 10000);
    service.stop();

    // Further failures may have been recorded before stop(), hence only the first seven are
    // compared.
    QCOMPARE(delays(lost).mid(0, 7), (QList<int>{1 * unit, 2 * unit, 4 * unit, 8 * unit, 16 * unit, 32 * unit, 32 * unit}));
    for (int i = 0; i < 7; ++i)
        QCOMPARE(attempts.at(i).at(0).toInt(), i + 1);
    // Each attempt waited at least its delay after the previous one.
    for (int i = 1; i < 7; ++i)
        QVERIFY2(attemptAt[i] - attemptAt[i - 1] >= delays(lost)[i - 1] - 1,
                 qPrintable(QString("attempt %1 came after %2 ms").arg(i + 1).arg(attemptAt[i] - attemptAt[i - 1])));
}

void RealtimeServiceTest::completedHandshakeResetsBackoff()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    // The check answers 503 while the count before the decrement is above 0: 2 and 1 are refused,
    // 0 and everything below is accepted with 101. The third handshake is the first to succeed.
    std::atomic<int> refusals{2};
    server.setWebSocketCheck([&](const QStringList&) { return refusals-- > 0 ? 503 : 101; });
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    service.setDelayUnitMs(5);
    QSignalSpy lost(&service, &RealtimeService::disconnected);
    QSignalSpy connected(&service, &RealtimeService::connected);
    service.start(signIn.as(QStringLiteral("t")));
    QVERIFY(connected.wait(5000));
    QCOMPARE(delays(lost), (QList<int>{5, 10}));
    QVERIFY(server.waitForWebSockets(1));

    server.closeWebSockets(QWebSocketProtocol::CloseCodeGoingAway);
    QTRY_COMPARE(lost.size(), 3);
    QCOMPARE(lost.at(2).at(0).toInt(), int(QWebSocketProtocol::CloseCodeGoingAway));
    // Without the reset this third loss would wait 20 ms, following 5 and 10. The handshake in
    // between brings it back to one unit.
    QCOMPARE(lost.at(2).at(1).toInt(), 5);
    // wait() looks for a further signal, so this is the second connection and not the one seen
    // above.
    QVERIFY(connected.wait(5000));
}

void RealtimeServiceTest::closeCode4001StopsUntilNextStart()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    // At 1 ms per unit, a retry scheduled by mistake would come almost at once instead of hiding
    // behind a long delay.
    service.setDelayUnitMs(1);
    QSignalSpy lost(&service, &RealtimeService::disconnected);
    service.start(signIn.as(QStringLiteral("old")));
    QVERIFY(server.waitForWebSockets(1));

    QTest::ignoreMessage(QtInfoMsg, "[Realtime] 鉴权失败(4001)，停止重连，等待重新登录");
    server.closeWebSockets(4001, QStringLiteral("token expired"));
    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.first().at(0).toInt(), 4001);
    // -1 as the delay says that no retry is planned, which the retry check below confirms.
    QCOMPARE(lost.first().at(1).toInt(), -1);
    QVERIFY(service.isAuthFailed());
    QVERIFY(!service.isRetryPending());

    // A failed sign-in also blocks the forced path: coming back to the foreground must not offer
    // the rejected token again.
    service.forceReconnect();
    QVERIFY(!service.hasChannel());
    QVERIFY(!service.isRetryPending());

    // The next sign-in connects again.
    service.start(signIn.as(QStringLiteral("old")));
    QVERIFY(server.waitForWebSockets(1));
    // The token is unchanged, so as() returned the same number both times. It is the call to
    // start() that lifts the failure, not a new number.
    QCOMPARE(server.webSocketOffers().size(), 2);
    QVERIFY(!service.isAuthFailed());
}

void RealtimeServiceTest::stopClosesAndNeverReconnects()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    service.setDelayUnitMs(1);
    QSignalSpy connected(&service, &RealtimeService::connected);
    service.start(signIn.as(QStringLiteral("t")));
    // Waiting for the client's side as well makes sure that stop() meets an open channel and not a
    // handshake.
    QVERIFY(connected.wait(5000));
    QVERIFY(server.waitForWebSockets(1));
    service.stop();
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 0; }));
    QVERIFY(!service.isEnabled());
    QVERIFY(!service.hasChannel());
    QVERIFY(!service.isRetryPending());
    // After stop() the service is disabled, and only start() may open a channel again. The offer
    // count below shows that no second handshake was made.
    service.forceReconnect();
    QVERIFY(!service.hasChannel());
    QCOMPARE(server.webSocketOffers().size(), 1);
}

void RealtimeServiceTest::startWithSameTokenWhileConnectedDoesNothing()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    QSignalSpy attempts(&service, &RealtimeService::connecting);
    QSignalSpy connected(&service, &RealtimeService::connected);
    service.start(signIn.as(QStringLiteral("t")));
    // Connected on the client's side too: an attempt still in its handshake may be replaced.
    QVERIFY(connected.wait(5000));
    QVERIFY(server.waitForWebSockets(1));
    service.start(signIn.as(QStringLiteral("t")));
    service.forceReconnect();
    // connecting is emitted once per attempt, so one signal means that neither the repeated
    // start() nor forceReconnect() began another.
    QCOMPARE(attempts.size(), 1);
    QVERIFY(service.hasChannel());
}

void RealtimeServiceTest::newTokenReplacesOpenChannel()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    service.start(signIn.as(QStringLiteral("first")));
    QVERIFY(server.waitForWebSockets(1));
    // The changed token raises the sign-in number from 1 to 2, which tells the service that its
    // open channel belongs to an earlier sign-in.
    service.start(signIn.as(QStringLiteral("second")));
    // Offers are counted because waiting for one open socket would already be satisfied by the
    // first channel.
    QVERIFY(server.waitFor([&] { return server.webSocketOffers().size() == 2; }));
    QCOMPARE(server.webSocketOffers().last(), QStringList{"token.second"});
    // The old and the new channel may overlap briefly; in the end only one may be left.
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 1; }));
}

void RealtimeServiceTest::forceReconnectSkipsTheWait()
{
    FakeServer server;
    ApiConfig::setHost(server.origin());
    std::atomic<int> refusals{1};
    server.setWebSocketCheck([&](const QStringList&) { return refusals-- > 0 ? 503 : 101; });
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    // One unit is ten minutes here, so a second handshake within the test can only come from
    // forceReconnect().
    service.setDelayUnitMs(600000);
    QSignalSpy lost(&service, &RealtimeService::disconnected);
    service.start(signIn.as(QStringLiteral("t")));
    QVERIFY(lost.wait(5000));
    QVERIFY(service.isRetryPending());
    service.forceReconnect();
    QVERIFY(server.waitForWebSockets(1));
    QVERIFY(!service.isRetryPending());
    QCOMPARE(server.webSocketOffers().size(), 2);
}

void RealtimeServiceTest::unansweredChannelIsReplaced_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("deadline"); // the timer that gives up on the server
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<bool>("opened");
    // In this row the upgrade gets no reply, so connected is never emitted. In the other the
    // handshake completes and only the pings go unanswered, which is why it has to pass through
    // the ping timer first.
    QTest::newRow("upgrade never answered") << int(FakeRawWebSocket::StalledUpgrade) << "realtimeHandshakeDeadline"
                                            << RealtimeService::kHandshakeDeadlineMs << false;
    QTest::newRow("pings never answered") << int(FakeRawWebSocket::Silent) << "realtimePongDeadline"
                                          << RealtimeService::kPongDeadlineMs << true;
}

// A server (or a proxy before it) that takes the connection and then says nothing: the channel
// must not count as present for good. It is given up at its deadline and tried again after the
// usual back-off, so lists that refresh on events come back.
void RealtimeServiceTest::unansweredChannelIsReplaced()
{
    QFETCH(int, mode);
    QFETCH(QString, deadline);
    QFETCH(int, deadlineMs);
    QFETCH(bool, opened);
    FakeServer server;
    server.setRawWebSocket(FakeRawWebSocket(mode));
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    service.setDelayUnitMs(600000); // no retry comes by itself
    QSignalSpy lost(&service, &RealtimeService::disconnected);
    QSignalSpy connected(&service, &RealtimeService::connected);
    service.start(signIn.as(QStringLiteral("t")));
    QVERIFY(server.waitFor([&] { return server.webSocketOffers().size() == 1; }));
    if (opened) {
        // The client may have connected while the server was being waited for. wait() only notices
        // later signals, so the count is looked at first.
        QVERIFY(connected.size() == 1 || connected.wait());
        auto* ping = service.findChild<QTimer*>(QStringLiteral("realtimePing"));
        QVERIFY(ping && ping->isActive());
        QCOMPARE(ping->interval(), RealtimeService::kPingIntervalMs);
        // Ending the ping interval early makes the service ask the server, which arms the pong
        // deadline examined next.
        testsupport::runOut(ping);
    }
    auto* timer = service.findChild<QTimer*>(deadline);
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), deadlineMs);
    QVERIFY(lost.isEmpty());
    // hasChannel() also holds for an attempt still in its handshake, so it is true in both rows
    // until the deadline ends.
    QVERIFY(service.hasChannel());

    testsupport::runOut(timer);
    QCOMPARE(lost.size(), 1);
    // The server sent no close frame, so -1 stands in place of a close code. Unlike 4001, this
    // loss is followed by a retry after one unit.
    QCOMPARE(lost.first().at(0).toInt(), -1);
    QCOMPARE(lost.first().at(1).toInt(), 600000);
    QVERIFY(!service.hasChannel());
    QVERIFY(service.isRetryPending());
    // Giving up must also close the connection itself, or a silent server would collect one more
    // open socket with every retry.
    QVERIFY(server.waitFor([&] { return server.openWebSockets() == 0; }));

    // The pending retry is ten minutes away, so its timer is ended by hand.
    testsupport::runOut(service.findChild<QTimer*>(QStringLiteral("realtimeRetry")));
    QVERIFY(server.waitFor([&] { return server.webSocketOffers().size() == 2; }));
    QVERIFY(service.hasChannel());
    service.stop();
}

// Back in the foreground, an attempt stuck in its handshake is replaced at once, and an open
// channel is asked whether it still is.
void RealtimeServiceTest::forceReconnectReplacesStalledAttempt()
{
    FakeServer server;
    server.setRawWebSocket(FakeRawWebSocket::StalledUpgrade);
    ApiConfig::setHost(server.origin());
    ChannelSignIn signIn;
    RealtimeService service(signIn.source());
    service.setDelayUnitMs(600000);
    QSignalSpy connected(&service, &RealtimeService::connected);
    service.start(signIn.as(QStringLiteral("t")));
    QVERIFY(server.waitFor([&] { return server.webSocketOffers().size() == 1; }));

    // The first attempt stays stuck; the next handshake is answered normally.
    server.setRawWebSocket(FakeRawWebSocket::None);
    service.forceReconnect();
    QVERIFY(connected.size() == 1 || connected.wait());
    QCOMPARE(server.webSocketOffers().size(), 2);
    QVERIFY(server.waitForWebSockets(1));
    // A handshake deadline left running would later cut the channel that has just opened.
    QVERIFY(!service.findChild<QTimer*>(QStringLiteral("realtimeHandshakeDeadline"))->isActive());

    auto* pongDeadline = service.findChild<QTimer*>(QStringLiteral("realtimePongDeadline"));
    // On an open channel the same call does not reconnect: it starts the pong deadline and lets
    // the server's answer decide.
    service.forceReconnect();
    QVERIFY(pongDeadline->isActive());
    QTRY_VERIFY(!pongDeadline->isActive()); // the server's pong came
    QVERIFY(service.hasChannel());
    // Still two offers and one connected signal: the pong was enough, and the open channel was
    // kept.
    QCOMPARE(server.webSocketOffers().size(), 2);
    QCOMPARE(connected.size(), 1);
    service.stop();
}

VARDELO_TEST_MAIN(RealtimeServiceTest)
#include "realtime_service_test.moc"
