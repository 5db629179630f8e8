// The unread count: polled at once and every period while a token is held, never back to
// loading, deaf to answers after a reset; the list and count follow events and sign-ins.
#include "notifications/notifications_helpers.h"
#include "providers/realtime_provider.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QPointer>

using namespace notiftest;

namespace {

QString stateOf(const QueryState<int>& s)
{
    if (s.hasError())
        return QStringLiteral("error:") + s.errorMessage();
    if (s.hasValue())
        return QString::number(s.value());
    return QStringLiteral("loading");
}

const QString kPath = QStringLiteral("/api/notifications");

} // namespace

class UnreadCountTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutTokenZeroAtOnceThenPollingStops();
    void pollsEachPeriodAndLogsRises_data();
    void pollsEachPeriodAndLogsRises();
    void pollKeepsPreviousStateAndFailureKeepsLastSeen();
    void decrementAndClear_data();
    void decrementAndClear();
    void lateAnswerAfterResetOrDisposeChangesNothing();
    void registration();
    void eventsRefetchListAndCount_data();
    void eventsRefetchListAndCount();
    void signInPollsAndSignOutDropsLateAnswer();
    void arrivalsReachTheirTypesHandlers();
};

void UnreadCountTest::withoutTokenZeroAtOnceThenPollingStops()
{
    World w;
    UnreadCountNotifier& n = w.notifier();
    QCOMPARE(stateOf(n.state()), QStringLiteral("0"));
    QVERIFY(n.isPolling());
    // The first tick finds no token and ends polling for good.
    QVERIFY(w.waitUntil([&] { return !n.isPolling(); }));
    QCOMPARE(stateOf(n.state()), QStringLiteral("0"));
    QCOMPARE(w.polls(), 0);
}

void UnreadCountTest::pollsEachPeriodAndLogsRises_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("2 then 5") << QList<int>{2, 5} << QStringList{"[UnreadNotifier] New notifications detected: 5 (was 2)"};
    QTest::newRow("0 then 5") << QList<int>{0, 5} << QStringList{};
    QTest::newRow("5 then 2") << QList<int>{5, 2} << QStringList{};
}

void UnreadCountTest::pollsEachPeriodAndLogsRises()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, lines);
    World w;
    QCoro::waitFor(w.app->http().initToken(QStringLiteral("tok")));
    QList<FakeResponse> sequence;
    for (int a : answers)
        sequence << FakeResponse::json(listAnswer(a));
    w.server.onSequence("GET", kPath, sequence);
    LogCapture log;
    UnreadCountNotifier& n = w.notifier();
    QCOMPARE(stateOf(n.state()), QStringLiteral("loading"));
    QVERIFY(w.waitUntil([&] { return stateOf(n.state()) == QString::number(answers[0]); }));
    // The next answer comes with the next tick, not before.
    QVERIFY(w.waitUntil([&] { return stateOf(n.state()) == QString::number(answers[1]); }));
    QVERIFY(w.polls() >= 2);
    QCOMPARE(n.lastSeen(), qint64(answers[1]));
    QCOMPARE(log.matching(QStringLiteral("[UnreadNotifier]")), lines);
    QVERIFY(n.isPolling());
}

void UnreadCountTest::pollKeepsPreviousStateAndFailureKeepsLastSeen()
{
    World w;
    w.store->set(unreadPollPeriodMsProvider, 60000); // polls only when asked
    QCoro::waitFor(w.app->http().initToken(QStringLiteral("tok")));
    w.server.on("GET", kPath, FakeResponse::json(listAnswer(4)));
    UnreadCountNotifier& n = w.notifier();
    QVERIFY(w.waitUntil([&] { return stateOf(n.state()) == "4"; }));

    // While a slow poll runs, the count stays shown.
    const auto slow = FakeGate::create();
    w.server.on("GET", kPath, FakeResponse::json(R"({"code":500,"msg":"服务繁忙"})").heldBy(slow));
    n.fetch();
    QVERIFY(w.waitUntil([&] { return w.polls() == 2; }));
    QCOMPARE(stateOf(n.state()), QStringLiteral("4"));
    slow->open();
    QVERIFY(w.waitUntil([&] { return n.state().hasError(); }));
    QCOMPARE(stateOf(n.state()), QStringLiteral("error:服务繁忙"));
    QCOMPARE(n.lastSeen(), qint64(4));

    // A later success: the rise over the last count seen before the failure is logged.
    w.server.on("GET", kPath, FakeResponse::json(listAnswer(6)));
    LogCapture log;
    QCoro::waitFor(n.poll());
    QCOMPARE(stateOf(n.state()), QStringLiteral("6"));
    QCOMPARE(log.matching(QStringLiteral("[UnreadNotifier]")).size(), 1);
}

void UnreadCountTest::decrementAndClear_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: the poll never answers
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("afterDecrement");
    QTest::addColumn<QString>("afterClear");
    QTest::newRow("data 3") << listAnswer(3) << "3" << "2" << "0";
    QTest::newRow("data 0") << listAnswer(0) << "0" << "0" << "0";
    QTest::newRow("loading") << QByteArray() << "loading" << "loading" << "0";
    QTest::newRow("error") << QByteArray(R"({"code":500})") << "error:获取通知失败" << "error:获取通知失败" << "0";
}

void UnreadCountTest::decrementAndClear()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, before);
    QFETCH(QString, afterDecrement);
    QFETCH(QString, afterClear);
    World w;
    w.store->set(unreadPollPeriodMsProvider, 60000);
    QCoro::waitFor(w.app->http().initToken(QStringLiteral("tok")));
    w.server.on("GET", kPath, answer.isEmpty() ? FakeResponse::hang() : FakeResponse::json(answer));
    UnreadCountNotifier& n = w.notifier();
    QVERIFY(w.waitUntil([&] { return w.polls() == 1 && stateOf(n.state()) == before; }));
    n.decrement();
    QCOMPARE(stateOf(n.state()), afterDecrement);
    n.clear();
    QCOMPARE(stateOf(n.state()), afterClear);
    QCOMPARE(n.lastSeen(), qint64(0));
}

void UnreadCountTest::lateAnswerAfterResetOrDisposeChangesNothing()
{
    World w;
    w.store->set(unreadPollPeriodMsProvider, 60000);
    QCoro::waitFor(w.app->http().initToken(QStringLiteral("tok")));
    w.server.on("GET", kPath, FakeResponse::json(listAnswer(9)));

    // Disposed: polling ends and answers are dropped.
    UnreadCountNotifier& first = w.notifier();
    first.dispose();
    QVERIFY(!first.isPolling());
    QCoro::waitFor(first.poll());
    QCOMPARE(stateOf(first.state()), QStringLiteral("loading"));

    // Reset by the store while its first poll is out: released, and the answer touches
    // nothing (the next notifier asks for itself).
    const auto late = FakeGate::create();
    w.server.on("GET", kPath, FakeResponse::json(listAnswer(9)).heldBy(late));
    w.store->invalidate(unreadCountProvider);
    QPointer<UnreadCountNotifier> released(&first);
    QTRY_VERIFY(released.isNull());
    UnreadCountNotifier& second = w.notifier();
    QPointer<UnreadCountNotifier> alsoReleased(&second);
    w.store->invalidate(unreadCountProvider);
    QTRY_VERIFY(alsoReleased.isNull());
    w.server.on("GET", kPath, FakeResponse::json(listAnswer(2)));
    UnreadCountNotifier& third = w.notifier();
    // The second notifier's poll, sent first, is answered before this read: its 9 went nowhere.
    late->open();
    NotificationApi api(w.app->http());
    QCoro::waitFor(api.getNotifications());
    QVERIFY(stateOf(third.state()) != u"9");
    QVERIFY(w.waitUntil([&] { return stateOf(third.state()) == "2"; }));
}

void UnreadCountTest::registration()
{
    World w;
    const QStringList scoped = w.store->hooks().userScopedNames();
    QCOMPARE(scoped.mid(0, 2), (QStringList{"notificationListProvider", "unreadCountProvider"}));
    QCOMPARE(w.store->hooks().realtimeEvents(),
             (QStringList{"order_updated", "machinery_updated", "parts_updated"}));
}

void UnreadCountTest::eventsRefetchListAndCount_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("requests"); // list and count
    QTest::newRow("order") << "order_updated" << 2;
    QTest::newRow("machinery") << "machinery_updated" << 2;
    QTest::newRow("parts") << "parts_updated" << 2;
    QTest::newRow("inspection") << "inspection_updated" << 0;
    QTest::newRow("duty") << "duty_updated" << 0;
}

void UnreadCountTest::eventsRefetchListAndCount()
{
    QFETCH(QString, event);
    QFETCH(int, requests);
    World w;
    w.store->set(unreadPollPeriodMsProvider, 60000);
    QCoro::waitFor(w.app->http().initToken(QStringLiteral("tok")));
    w.server.on("GET", kPath, FakeResponse::json(listAnswer(1)));
    QObject page;
    w.store->watch(notificationListProvider, &page, [] {});
    UnreadCountNotifier& n = w.notifier();
    QVERIFY(w.waitUntil([&] { return w.polls() == 2 && n.state().hasValue(); }));

    w.server.on("GET", kPath, FakeResponse::json(listAnswer(3)));
    Json data = Json::object();
    if (event == u"inspection_updated")
        data["vehicle_id"] = 3;
    w.store->read(realtimeControllerProvider).handleEvent(event, data);
    if (requests == 0) {
        // Anything the event sent would arrive before this request's answer.
        NotificationApi api(w.app->http());
        QCoro::waitFor(api.getNotifications());
        QCOMPARE(w.polls(), 3);
        return;
    }
    QVERIFY(w.waitUntil([&] { return w.polls() == 2 + requests; }));
    QVERIFY(w.waitUntil([&] {
        const auto& list = w.store->read(notificationListProvider);
        return stateOf(n.state()) == "3" && list.hasValue() && list.value().unread == 3;
    }));
}

void UnreadCountTest::signInPollsAndSignOutDropsLateAnswer()
{
    World w;
    QVERIFY(w.signIn());
    // The notifier made after the sign-in polls with its token, once per period.
    w.server.on("GET", kPath, FakeResponse::json(listAnswer(3)));
    UnreadCountNotifier& n = w.notifier();
    QVERIFY(w.waitUntil([&] { return w.polls() >= 3; }));
    QCOMPARE(stateOf(n.state()), QStringLiteral("3"));
    QCOMPARE(w.server.requests("GET", kPath).last().header("Authorization"), QByteArray("Bearer tok-7"));

    // A poll still under way at sign-out: its answer reaches nobody.
    const auto late = FakeGate::create();
    w.server.on("GET", kPath, FakeResponse::json(listAnswer(8)).heldBy(late));
    const int before = w.polls();
    w.notifier().fetch();
    QVERIFY(w.waitUntil([&] { return w.polls() == before + 1; }));
    QPointer<UnreadCountNotifier> signedIn(&w.notifier());
    w.signOut();
    QTRY_VERIFY(signedIn.isNull());
    // Nobody signed in: the next notifier shows 0 and stops at its first tick.
    UnreadCountNotifier& after = w.notifier();
    QCOMPARE(stateOf(after.state()), QStringLiteral("0"));
    late->open();
    NotificationApi api(w.app->http());
    QCoro::waitFor(api.getNotifications()); // answered after the late poll
    QCOMPARE(stateOf(after.state()), QStringLiteral("0"));
    QVERIFY(w.waitUntil([&] { return !after.isPolling(); }));
    QCOMPARE(w.polls(), before + 2);
}

// A notification a poll finds beyond those of the poll before reaches the handlers of its type
// (as a realtime event would), once; those there at the first poll do not.
void UnreadCountTest::arrivalsReachTheirTypesHandlers()
{
    World w;
    QStringList heard;
    w.store->hooks().onRealtime(QStringLiteral("hazard_completed"), [&heard](const Json& data, Store&) {
        heard << QStringLiteral("hazard_completed:%1").arg(jr::intOr(data, "order_id"));
    });
    QCoro::waitFor(w.app->http().initToken(QStringLiteral("tok")));
    const QByteArray first = R"({"code":200,"data":{"list":[
        {"id":3,"type":"hazard_completed","title":"a","content":"","order_id":50,"is_read":0}],"unread":1}})";
    const QByteArray second = R"({"code":200,"data":{"list":[
        {"id":5,"type":"hazard_completed","title":"b","content":"","order_id":51,"is_read":0},
        {"id":4,"type":"new_order","title":"c","content":"","order_id":9,"is_read":0},
        {"id":3,"type":"hazard_completed","title":"a","content":"","order_id":50,"is_read":0}],"unread":3}})";
    w.server.onSequence("GET", kPath, {FakeResponse::json(first), FakeResponse::json(second)});
    UnreadCountNotifier& n = w.notifier();
    QVERIFY(w.waitUntil([&] { return stateOf(n.state()) == u"1"; }));
    QVERIFY(heard.isEmpty());
    QVERIFY(w.waitUntil([&] { return stateOf(n.state()) == u"3"; }));
    QCOMPARE(heard, QStringList{"hazard_completed:51"});
    const int polls = w.polls();
    QVERIFY(w.waitUntil([&] { return w.polls() > polls + 1; }));
    QCOMPARE(heard, QStringList{"hazard_completed:51"});
}

VARDELO_TEST_MAIN(UnreadCountTest)
#include "unread_count_test.moc"
