// A realtime server that misbehaves on purpose, through the real channel, controller and
// store: the channel ends with a clear close, the program's memory stays bounded and a flood
// of valid events costs a bounded number of refetches.
#include "core/clock.h"
#include "providers/realtime_provider.h"
#include "realtime/realtime_helpers.h"
#include "services/api_response.h"
#include "services/http_client.h"
#include "services/realtime_service.h"
#include "support/wait.h"
#include "support/peak_memory.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QtTest>
#include <nlohmann/json.hpp>

using namespace realtimetest;

namespace {

const QString kHeldPath = QStringLiteral("/api/held");

// A query whose fetches answer only when the test lets them.
const QueryDef<int> heldQuery{"held", [](Deps& deps) -> QCoro::Task<int> {
                                  fetchLog() << QStringLiteral("held");
                                  const ApiResponse answer = co_await deps.appContext().http().get(QStringLiteral("/held"));
                                  co_return answer.code();
                              }};

} // namespace

class HostileServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        Clock::reset();
        fetchLog().clear();
    }

    void channelEndsAndComesBack_data();
    void channelEndsAndComesBack();
    void refetchesArePacedPerQuery();
    void waitingRefetchRunsWhenThePauseEnds();
};

void HostileServerTest::channelEndsAndComesBack_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("flood");
    QTest::newRow("endless fragmented message") << int(FakeRawWebSocket::EndlessFragments) << 512 << false;
    QTest::newRow("small-frame flood") << int(FakeRawWebSocket::EventFlood) << 1000000 << true;
    // Qt answers pings by itself; the server never reads the answers.
    QTest::newRow("ping flood") << int(FakeRawWebSocket::PingFlood) << 1000000 << true;
}

void HostileServerTest::channelEndsAndComesBack()
{
    QFETCH(int, mode);
    QFETCH(int, limit);
    QFETCH(bool, flood);
    FakeServer server;
    server.setRawWebSocket(FakeRawWebSocket(mode), limit);
    Env env(server.origin());
    Store& store = *env.store;
    // No pause ends during the test: every refetch a flood causes is counted.
    store.setRefetchPauseMs(600000);
    registerTestFeatures(store);
    QObject page;
    watchAll(store, &page);
    auto& controller = store.read(realtimeControllerProvider);
    controller.setUnreadCountFetch([](Store&) { fetchLog() << QStringLiteral("unread"); });
    RealtimeService& service = controller.service();
    service.setDelayUnitMs(50);
    QTRY_COMPARE(fetchLog().size(), 10); // the first loads
    fetchLog().clear();
    QSignalSpy lost(&service, &RealtimeService::disconnected);
    QSignalSpy flooded(&service, &RealtimeService::flooded);
    QSignalSpy connected(&service, &RealtimeService::connected);
    const qint64 peakBefore = testsupport::peakResidentBytes();

    controller.syncAuth(true, signInTransport(*env.ctx, QStringLiteral("tok")));
    QVERIFY(lost.wait(20000));
    // Cut early, not after the server ran out: a few megabytes at most were taken in.
    QVERIFY2(testsupport::peakResidentBytes() - peakBefore < 96 * 1024 * 1024,
             qPrintable(QString::number(testsupport::peakResidentBytes() - peakBefore)));
    if (flood) {
        QCOMPARE(flooded.size(), 1);
        QVERIFY(server.rawFramesSent() < limit);
    } else {
        QCOMPARE(lost.first().at(0).toInt(), int(QWebSocketProtocol::CloseCodeTooMuchData));
        QVERIFY(server.rawFramesSent() < 64);
    }
    QCOMPARE(lost.first().at(1).toInt(), 50); // the usual back-off

    // Each query refetched once for the whole flood; the unread count was asked once.
    const QStringList log = fetchLog();
    for (const QString& name : log)
        QVERIFY2(log.count(name) == 1, qPrintable(log.join(',')));
    QVERIFY(log.size() <= 6);

    // The server behaves again: the channel comes back.
    server.setRawWebSocket(FakeRawWebSocket::None);
    QTRY_VERIFY_WITH_TIMEOUT(connected.size() >= 1 && service.hasChannel() && server.openWebSockets() == 1, 20000);
    QVERIFY(service.isEnabled());
}

// A query fetches at most once at a time with one more waiting, however many events ask.
void HostileServerTest::refetchesArePacedPerQuery()
{
    FakeServer server;
    auto gate = FakeGate::create();
    server.onSequence("GET", kHeldPath, {FakeResponse::json(R"({"code":200,"data":1})"),
                                         FakeResponse::json(R"({"code":200,"data":1})").heldBy(gate)});
    Env env(server.origin());
    Store& store = *env.store;
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
    store.setRefetchPauseMs(600000);
    store.hooks().onRealtime(QStringLiteral("order_updated"), [](const Json&, Store& s) { s.invalidate(heldQuery); });
    auto& controller = store.read(realtimeControllerProvider);
    QObject page;
    store.watch(heldQuery, &page, [] {});
    QTRY_VERIFY(store.read(heldQuery).hasValue());
    fetchLog().clear();

    for (int i = 0; i < 2000; ++i)
        controller.handleEvent(QStringLiteral("order_updated"), Json::object());
    QCoreApplication::processEvents();
    QCOMPARE(fetchLog().size(), 1); // one runs (held), the others wait as one

    // A refresh of the user's own is never held back.
    store.invalidate(heldQuery);
    QCOMPARE(fetchLog().size(), 2);

    // The answer comes after the pause: the waiting refetch runs, once.
    Clock::advance(600000);
    gate->open();
    QTRY_COMPARE(fetchLog().size(), 3);
    QTRY_VERIFY(store.read(heldQuery).hasValue() && !store.read(heldQuery).isReloading());
    QCOMPARE(fetchLog().size(), 3);
    testsupport::finishRequests(*env.ctx);
}

void HostileServerTest::waitingRefetchRunsWhenThePauseEnds()
{
    FakeServer server;
    Env env(server.origin());
    Store& store = *env.store;
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(8, 0))); // only the pause's timer ends it
    store.setRefetchPauseMs(30);
    registerTestFeatures(store);
    QObject page;
    watchAll(store, &page);
    auto& controller = store.read(realtimeControllerProvider);
    int unread = 0;
    controller.setUnreadCountFetch([&](Store&) { ++unread; });
    QTRY_COMPARE(fetchLog().size(), 10);
    fetchLog().clear();

    for (int i = 0; i < 50; ++i)
        controller.handleEvent(QStringLiteral("duty_updated"), Json::object());
    for (int i = 0; i < 50; ++i)
        controller.handleEvent(QStringLiteral("machinery_updated"), Json::object());
    QTRY_COMPARE(fetchLog(), (QStringList{"duty", "machinery", "duty", "machinery"}));
    QTRY_COMPARE(unread, 2);

    // The inspection pages hear of each vehicle in turn, one per pause.
    QObject inspectionPage;
    QList<qint64> told;
    store.watch(lastInspectionUpdateProvider, &inspectionPage, [&] {
        if (const auto& e = store.read(lastInspectionUpdateProvider))
            told << e->vehicleId;
    });
    for (int i = 0; i < 100; ++i)
        controller.handleEvent(QStringLiteral("inspection_updated"), Json{{"vehicle_id", 1 + i % 3}});
    // Vehicle 1, told first, was named again meanwhile: it is told again last.
    QTRY_COMPARE(told, (QList<qint64>{1, 2, 3, 1}));
}

VARDELO_TEST_MAIN(HostileServerTest)
#include "hostile_server_test.moc"
