#include "support/test_main.h"

#include "auth/auth_helpers.h"
#include "providers/repair_provider.h"
#include "support/wait.h"

#include <atomic>

using namespace authtest;

// One user signs out and another signs in on the same store, through the real sign-in state
// and the repair feature's registration, while a page keeps watching a user-scoped list.
class UserSwitchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nextUserNeverSeesThePreviousList();
};

namespace {

QByteArray orderList(const char* orderNo)
{
    return R"({"code": 200, "data": [{"id": 1, "order_no": ")" + QByteArray(orderNo) + R"("}]})";
}

} // namespace

void UserSwitchTest::nextUserNeverSeesThePreviousList()
{
    World w;
    registerRepairFeature(*w.store);
    w.server.onHandler("POST", w.route("/auth/login"), [](const FakeRequest& r) {
        const bool first = r.body.contains("13800000007");
        return FakeResponse::json(loginBody(first ? "t-a" : "t-b", first ? driverJson : dispatcherJson));
    });
    // User A's second list answers late; user B's later still, so A's late answer arrives
    // while B's list is loading. Without a sign-in the server refuses.
    auto aRequests = std::make_shared<std::atomic<int>>(0);
    const auto aLate = FakeGate::create();
    const auto bList = FakeGate::create();
    w.server.onHandler("GET", w.route("/repair/my-orders"), [aRequests, aLate, bList](const FakeRequest& r) {
        const QByteArray auth = r.header("Authorization");
        if (auth == "Bearer t-a") {
            const bool first = ++*aRequests == 1;
            return FakeResponse::json(orderList(first ? "A-1" : "A-2")).heldBy(first ? nullptr : aLate);
        }
        if (auth == "Bearer t-b")
            return FakeResponse::json(orderList("B-1")).heldBy(bList);
        return FakeResponse::json(R"({"code": 401, "msg": "请先登录"})", 401);
    });
    QVERIFY(w.start());
    QCoro::waitFor(w.auth().login("13800000007", "pw"));

    // The page: what it shows after each change it hears of.
    const auto mine = myOrdersProvider(StatusFilter());
    auto shown = [&] {
        const QueryState<QList<RepairOrder>>& q = w.store->read(mine);
        if (q.isLoading())
            return QStringLiteral("loading");
        if (q.hasError())
            return QStringLiteral("error");
        QStringList numbers;
        for (const RepairOrder& o : q.value())
            numbers << o.orderNo;
        return numbers.join(',');
    };
    QObject page;
    QStringList seen;
    w.store->watch(mine, &page, [&] { seen << shown(); });
    QVERIFY(w.waitUntil([&] { return shown() == "A-1"; }));

    // A refreshes; the answer is still on its way when A signs out.
    w.store->invalidate(mine);
    QVERIFY(w.server.waitFor([&] { return *aRequests == 2; }));
    QCOMPARE(shown(), QString("A-1")); // the same user: the old list stays while reloading
    seen.clear();

    QCoro::waitFor(w.auth().logout());
    QCOMPARE(shown(), QString("loading"));
    QCoro::waitFor(w.auth().login("13900000009", "pw"));
    QCOMPARE(shown(), QString("loading"));
    // A's late answer arrives while B's list is loading, then B's.
    aLate->open();
    QVERIFY(testsupport::settle(w.server, *w.app)); // B's list is held
    bList->open();

    // Watchers hear on the store's next flush, a turn after the state changed.
    QVERIFY(w.waitUntil([&] { return shown() == "B-1" && !seen.isEmpty() && seen.last() == "B-1"; }));
    QVERIFY2(seen.filter("A-").isEmpty(), qPrintable(seen.join(" | ")));
    QCOMPARE(*aRequests, 2); // no further request for A; its late answer (sent before B's) never showed
    QVERIFY2(seen.last() == QString("B-1"), qPrintable(seen.join(" | ")));
}

VARDELO_TEST_MAIN(UserSwitchTest)
#include "user_switch_test.moc"
