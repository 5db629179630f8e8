/*
 * Checks how the store's repair queries are cached by key, and what an order event, a change of
 * user, an action or a returning network makes them fetch again. Each test builds its own
 * ProviderFixture, watches providers on its page object and lets the event loop run until the
 * fetches end. The references handed out by the store are read again after each change, so they
 * show the current state. Request counts on the fake server tell which queries went out, and they
 * mean something only once the loop has settled.
 */
#include "support/test_main.h"

#include "providers/repair_provider.h"
#include "repair/repair_helpers.h"
#include "services/network_status.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"
#include "support/service_world.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// One answer shared by the six list paths, because these tests look at how often a list is fetched
// and hardly at its content.
const QByteArray kOrders = R"({"code":200,"data":[{"id":1,"status":"repairing"}]})";

// A fake server answering every repair read, and a store over it with the feature registered.
struct ProviderFixture : testsupport::StoreWorld {
    // The owner of the watches. As a member of the derived struct it is destroyed before the
    // base's store, so watches tied to it end while the store still exists.
    QObject page;

    ProviderFixture()
    {
        for (const char* path : {"/api/repair/my-orders", "/api/repair/shop-orders", "/api/repair/pending-accept",
                                 "/api/repair/pending-approval", "/api/repair/pending-dept-approval",
                                 "/api/repair/pending-dispatcher"})
            server.on("GET", path, FakeResponse::json(kOrders));
        // This path answers with an object holding the list, not with a bare array like the six
        // above. The two shapes are not interchangeable.
        server.on("GET", "/api/repair/all-orders", FakeResponse::json(R"({"code":200,"data":{"list":[{"id":1}]}})"));
        // The wildcard serves any order id, while requests are still counted by their full path,
        // so detail/5 and detail/6 can be told apart.
        server.on("GET", "/api/repair/detail/*", FakeResponse::json(R"({"code":200,"data":{"order":{"id":1}}})"));
        server.on("GET", "/api/vehicles", FakeResponse::json(R"({"code":200,"data":[{"id":9,"plate_number":"蒙K1"}]})"));
        // Has to run before the tests watch a provider or dispatch an event, since they rely on
        // the hooks the feature registers.
        registerRepairFeature(store);
    }

    // Adds the "/api" prefix itself, so callers pass "/repair/my-orders" and not the full path.
    int count(const QString& path) const { return server.count("GET", "/api" + path); }

    // Runs the loop until no watched query is fetching any more.
    template<class... Q>
    bool settled(const Q&... states)
    {
        // The fold is evaluated anew on each poll, so it sees the live states. settle() runs only
        // if the wait succeeded; a timeout gives false at once.
        return server.waitFor([&] { return (!states.isFetching() && ...); }) && settle();
    }
};

} // namespace

// Qt Test calls the private slots one by one in the order declared. Each builds a new fixture, so
// no cache entry or request count passes from one test to the next.
class RepairProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void familiesCacheByKey();
    void orderUpdatedRefreshesListsAndDetail();
    void orderUpdatedWithWrongIdChangesNothing();
    void signInOrOutResetsOrderQueries();
    void actionsStates();
    void vehicleListRetryAndNetworkReturn();
};

void RepairProviderTest::familiesCacheByKey()
{
    ProviderFixture f;
    const auto& all = f.store.watch(myOrdersProvider(std::nullopt), &f.page, [] {});
    const auto& repairing = f.store.watch(myOrdersProvider(QString("repairing")), &f.page, [] {});
    // The key is the whole parameter set. Pages 1 and 2 with the same status and keyword are two
    // queries, while an equal set built a second time finds the first one.
    const auto& p1 = f.store.watch(allOrdersProvider(AllOrdersParams{QString("approved"), QString("蒙K"), 1}), &f.page, [] {});
    const auto& p1again = f.store.read(allOrdersProvider(AllOrdersParams{QString("approved"), QString("蒙K"), 1}));
    const auto& p2 = f.store.watch(allOrdersProvider(AllOrdersParams{QString("approved"), QString("蒙K"), 2}), &f.page, [] {});
    QVERIFY(f.settled(all, repairing, p1, p2));
    QVERIFY(all.hasValue() && repairing.hasValue() && p1.hasValue() && p2.hasValue());
    // Compares addresses, not contents: equal parameters must lead to the very same state object.
    QCOMPARE(&p1, &p1again);

    const auto mine = f.server.requests("GET", "/api/repair/my-orders");
    QCOMPARE(mine.size(), 2);
    // The requests are listed in the order they were sent, so the unfiltered watch made first is
    // entry 0 and the "repairing" one entry 1.
    QVERIFY(mine[0].query.isEmpty());
    QCOMPARE(mine[1].queryValue("status"), QString("repairing"));
    // Three lookups but two requests: page 1 was asked for twice and fetched once, page 2 once.
    QCOMPARE(f.count("/repair/all-orders"), 2);

    // Kept after the last watcher goes: no new request on the next read.
    {
        // Destroyed at the end of the block, which takes away the only watcher of this query.
        QObject gone;
        f.store.watch(pendingAcceptProvider, &gone, [] {});
        QVERIFY(f.settled(f.store.read(pendingAcceptProvider)));
    }
    // Gives the store a turn of the loop in which it could drop the unwatched entry. Without it
    // the check below would prove little.
    QVERIFY(f.settle());
    QCOMPARE(f.store.read(pendingAcceptProvider).hasValue(), true);
    QCOMPARE(f.count("/repair/pending-accept"), 1);

    const auto& registry = f.store.read(realtimeFamilyRegistryProvider);
    // A null filter is a key of its own beside "repairing". The list is compared in order, so keys
    // must come back as first used.
    QCOMPARE(registry.keys(myOrdersProvider), (QList<StatusFilter>{std::nullopt, QString("repairing")}));
    QCOMPARE(registry.keys(allOrdersProvider).size(), 2);
}

void RepairProviderTest::orderUpdatedRefreshesListsAndDetail()
{
    ProviderFixture f;
    const auto& my1 = f.store.watch(myOrdersProvider(std::nullopt), &f.page, [] {});
    const auto& my2 = f.store.watch(myOrdersProvider(QString("repairing")), &f.page, [] {});
    const auto& shop = f.store.watch(shopOrdersProvider(QString("approved,repairing")), &f.page, [] {});
    const auto& all = f.store.watch(allOrdersProvider(AllOrdersParams{std::nullopt, std::nullopt, 1}), &f.page, [] {});
    const auto& d5 = f.store.watch(orderDetailProvider(5), &f.page, [] {});
    const auto& d6 = f.store.watch(orderDetailProvider(6), &f.page, [] {});
    const auto& acc = f.store.watch(pendingAcceptProvider, &f.page, [] {});
    const auto& appr = f.store.watch(pendingApprovalProvider, &f.page, [] {});
    const auto& dept = f.store.watch(pendingDeptApprovalProvider, &f.page, [] {});
    const auto& disp = f.store.watch(dispatcherPendingProvider, &f.page, [] {});
    const auto& veh = f.store.watch(vehicleListProvider, &f.page, [] {});
    QVERIFY(f.settled(my1, my2, shop, all, d5, d6, acc, appr, dept, disp, veh));
    QVERIFY(disp.hasValue() && veh.hasValue() && d5.hasValue());

    // The positions are fixed: the four list and detail paths come first, with detail/5 and
    // detail/6 at indexes 3 and 4, and vehicles last.
    auto counts = [&] {
        return QList<int>{f.count("/repair/my-orders"),      f.count("/repair/shop-orders"),
                          f.count("/repair/all-orders"),     f.count("/repair/detail/5"),
                          f.count("/repair/detail/6"),       f.count("/repair/pending-accept"),
                          f.count("/repair/pending-approval"), f.count("/repair/pending-dept-approval"),
                          f.count("/repair/pending-dispatcher"), f.count("/vehicles")};
    };
    // My-orders starts at 2 because two filters of it are watched; the other paths have one query
    // each.
    QCOMPARE(counts(), (QList<int>{2, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

    // The id arrives as the JSON number 5.0 and must still match the detail query with key 5.
    QVERIFY(f.store.hooks().dispatchRealtime("order_updated", jr::parse(R"({"orderId": 5.0, "source": ""})"), f.store));
    QVERIFY(f.settled(my1, my2, shop, all, d5, d6, acc, appr, dept, disp, veh));
    // One event refetches both my-orders filters (2 to 4), the other lists and detail 5 (1 to 2).
    // Detail 6 and the vehicles stay at 1.
    QCOMPARE(counts(), (QList<int>{4, 2, 2, 2, 1, 2, 2, 2, 2, 1}));

    // Without an order id: the lists only.
    QVERIFY(f.store.hooks().dispatchRealtime("order_updated", jr::parse("{}"), f.store));
    QVERIFY(f.settled(my1, my2, shop, all, d5, d6, acc, appr, dept, disp, veh));
    // The lists go up once more, my-orders from 4 to 6, while detail 5 stays at 2 because no order
    // was named.
    QCOMPARE(counts(), (QList<int>{6, 3, 3, 2, 1, 3, 3, 3, 3, 1}));
}

void RepairProviderTest::orderUpdatedWithWrongIdChangesNothing()
{
    ProviderFixture f;
    const auto& my = f.store.watch(myOrdersProvider(std::nullopt), &f.page, [] {});
    const auto& acc = f.store.watch(pendingAcceptProvider, &f.page, [] {});
    QVERIFY(f.settled(my, acc));
    bool threw = false;
    try {
        // Here the id is text, not a number. The error leaves the dispatch itself, so the caller
        // has to be ready for it.
        f.store.hooks().dispatchRealtime("order_updated", jr::parse(R"({"orderId": "5"})"), f.store);
    } catch (const FormatError&) {
        threw = true;
    }
    QVERIFY(threw);
    // A refresh started before the error would show up only after the loop has run, so settle
    // before looking at the counts.
    QVERIFY(f.settle());
    QVERIFY(!my.isFetching() && !acc.isFetching());
    QCOMPARE(f.count("/repair/my-orders"), 1);
    QCOMPARE(f.count("/repair/pending-accept"), 1);
}

void RepairProviderTest::signInOrOutResetsOrderQueries()
{
    ProviderFixture f;
    // The names are compared in order. The vehicle list and the actions are not among them, which
    // the checks at the end of this test depend on.
    QCOMPARE(f.store.hooks().userScopedNames(),
             (QStringList{"dispatcherPendingProvider", "myOrdersProvider", "pendingAcceptProvider",
                          "shopOrdersProvider", "pendingApprovalProvider", "pendingDeptApprovalProvider",
                          "allOrdersProvider", "orderDetailProvider"}));
    QCOMPARE(f.store.hooks().realtimeEvents(), QStringList{"order_updated"});

    const auto& my = f.store.watch(myOrdersProvider(std::nullopt), &f.page, [] {});
    const auto& shop = f.store.watch(shopOrdersProvider(std::nullopt), &f.page, [] {});
    const auto& all = f.store.watch(allOrdersProvider(AllOrdersParams{}), &f.page, [] {});
    const auto& d = f.store.watch(orderDetailProvider(3), &f.page, [] {});
    const auto& disp = f.store.watch(dispatcherPendingProvider, &f.page, [] {});
    const auto& acc = f.store.watch(pendingAcceptProvider, &f.page, [] {});
    const auto& appr = f.store.watch(pendingApprovalProvider, &f.page, [] {});
    const auto& dept = f.store.watch(pendingDeptApprovalProvider, &f.page, [] {});
    const auto& veh = f.store.watch(vehicleListProvider, &f.page, [] {});
    // Kept as an address, to see later whether the reset replaced the object.
    RepairActions* actions = &f.store.read(repairActionsProvider);
    QVERIFY(f.settled(my, shop, all, d, disp, acc, appr, dept, veh));
    const int before = f.server.requests().size();

    // The next user's answers differ: nothing of the previous user's stays.
    f.server.on("GET", "/api/repair/my-orders", FakeResponse::json(R"({"code":200,"data":[]})"));
    f.store.hooks().resetUserScoped(f.store);
    QVERIFY(f.settled(my, shop, all, d, disp, acc, appr, dept, veh));
    // Nine queries are watched and eight belong to the user, so the reset costs exactly eight
    // requests; the vehicle list is the ninth.
    QCOMPARE(f.server.requests().size(), before + 8);
    QCOMPARE(f.count("/vehicles"), 1);
    QVERIFY(my.value().isEmpty());
    // Pages may hold a reference to the actions, so a reset must leave that object in place.
    QCOMPARE(&f.store.read(repairActionsProvider), actions);
}

void RepairProviderTest::actionsStates()
{
    ProviderFixture f;
    // The gate holds back the answer. Otherwise the call could be over before the busy state is
    // looked at.
    const auto accepted = FakeGate::create();
    f.server.on("POST", "/api/repair/accept/4", FakeResponse::json(R"({"code":200})").heldBy(accepted));
    f.server.on("POST", "/api/repair/urgent/4", FakeResponse::json(R"({"code":400,"msg":"已是加急工单"})"));
    const auto& detail = f.store.watch(orderDetailProvider(4), &f.page, [] {});
    QVERIFY(f.settled(detail));

    RepairActions& actions = f.store.read(repairActionsProvider);
    QVERIFY(actions.state().isDone());
    int changes = 0;
    QObject::connect(&actions, &Actions::changed, &f.page, [&] { ++changes; });

    // The call starts working before anyone awaits the task, which is why the state is already
    // busy on the next line.
    auto task = actions.verifyOrder(4, "试车正常");
    QVERIFY(actions.state().isBusy());
    // Must come before run(), which would otherwise wait for an answer that is still held.
    accepted->open();
    auto out = run(std::move(task));
    QVERIFY(out.value && !out.error);
    QVERIFY(actions.state().isDone());
    QCOMPARE(canonical(f.server.requests("POST", "/api/repair/accept/4").value(0).body), canonical(R"({"content":"试车正常"})"));

    auto failed = run(actions.markUrgent(4));
    QCOMPARE(failed.error, std::optional<QString>("已是加急工单"));
    QVERIFY(actions.state().isFailed());
    QCOMPARE(actions.state().errorMessage(), QString("已是加急工单"));

    // A later success has to clear the failed state left by markUrgent.
    QVERIFY(!run(actions.verifyOrder(4, "好")).error);
    QVERIFY(actions.state().isDone());
    // A lower bound for three calls, so the test does not depend on the exact number of signals.
    QVERIFY(changes >= 4);
    // The actions refresh nothing themselves; the calling page does.
    QCOMPARE(f.count("/repair/detail/4"), 1);
}

void RepairProviderTest::vehicleListRetryAndNetworkReturn()
{
    ProviderFixture f;
    // Setting a path again replaces the fixture's answer, here before the first watch sends its
    // request.
    f.server.on("GET", "/api/vehicles", FakeResponse::json(R"({"code":500,"msg":"数据库忙"})"));
    const auto& veh = f.store.watch(vehicleListProvider, &f.page, [] {});
    QVERIFY(f.settled(veh));
    QCOMPARE(veh.errorMessage(), QString("数据库忙"));

    // Retry control.
    f.server.on("GET", "/api/vehicles", FakeResponse::json(R"({"code":200,"data":[{"id":9}]})"));
    // The query is still watched, so invalidating it is enough to start a new fetch; no second
    // watch is needed.
    f.store.invalidate(vehicleListProvider);
    QVERIFY(f.settled(veh));
    QVERIFY(veh.hasValue());
    QCOMPARE(veh.value().size(), 1);
    QCOMPARE(f.count("/vehicles"), 2);

    // Lost network: the list fails; when the server answers again it is fetched by itself.
    f.server.on("GET", "/api/vehicles", FakeResponse::drop());
    f.store.invalidate(vehicleListProvider);
    QVERIFY(f.settled(veh));
    QVERIFY(veh.hasError());
    QVERIFY(!f.env.ctx->networkStatus().isOnline());
    // Taken here instead of assumed, so the later check does not depend on how many requests were
    // sent up to now.
    const int failedCount = f.count("/vehicles");
    // The new answer has to be in place before the ping, because the return of the network sets
    // off the fetch.
    f.server.on("GET", "/api/vehicles", FakeResponse::json(R"({"code":200,"data":[{"id":9},{"id":10}]})"));
    f.server.on("GET", "/api/ping", FakeResponse::json(R"({"code":200})"));
    QVERIFY(run(f.env.http().get("/ping")).value);
    QVERIFY(f.env.ctx->networkStatus().isOnline());
    // Waits for a value and not just for the end of fetching: right after the ping the new fetch
    // may not have begun, and "not fetching" would be true too early.
    QVERIFY(f.server.waitFor([&] { return veh.hasValue() && !veh.isFetching(); }));
    QCOMPARE(veh.value().size(), 2);
    QCOMPARE(f.count("/vehicles"), failedCount + 1);

    // A later change of the network does not fetch a good list again.
    f.env.ctx->networkStatus().markFailure();
    // The network goes down and up again while the list holds a value. Only a failed list is
    // fetched on return, so the count must not move.
    f.env.ctx->networkStatus().markSuccess();
    QVERIFY(f.settle());
    QCOMPARE(f.count("/vehicles"), failedCount + 1);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
VARDELO_TEST_MAIN(RepairProviderTest)
#include "repair_provider_test.moc"
