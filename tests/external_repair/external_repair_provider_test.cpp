/*
 * Runs the external repair providers against a fake server and counts requests to see what is
 * cached, refreshed or reset. Each test builds an ExternalWorld, watches providers on behalf of
 * its page object, waits until they settle and then triggers something: a realtime event, a logout
 * or an action. The keys read from each provider family are collected in a registry, and an
 * order_updated event refreshes the lists through it. Request counts are compared before and
 * after, so a test must settle before it takes a count.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "providers/auth_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/repair_provider.h"
#include "repair/repair_helpers.h"
#include "state/realtime_family_registry.h"
#include "support/page_world.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

using repairtest::canonical;
using repairtest::run;

namespace {

// Shared by the list routes whose data is a plain array; the tests look at request counts more
// than at these contents.
const QByteArray kOrders = R"({"code":200,"data":[{"id":1,"status":"pending_quote"}]})";

// A requester signed in, every external read answered, the repair feature beside this one.
struct ExternalWorld : testsupport::AppWorld {
    // The owner given to watch(), standing in for an open page. As a member of the derived struct
    // it is destroyed before the base and the store in it, so its watches end first.
    QObject page;

    // Routes are set before start(), so requests made while the app comes up already have their
    // answers.
    ExternalWorld()
    {
        for (const char* path : {"/api/external-repair/my-requests", "/api/external-repair/shop-orders",
                                 "/api/external-repair/pending-accept", "/api/external-repair/pending-approval",
                                 "/api/repair/my-orders", "/api/repair/pending-accept"})
            server.on("GET", path, FakeResponse::json(kOrders));
        // This list arrives as an object with a "list" key, because it is paged, and not as the
        // plain array of the other lists.
        server.on("GET", "/api/external-repair/all-orders", FakeResponse::json(R"({"code":200,"data":{"list":[]}})"));
        // The wildcard answers for any id, always with order 5. A test that watches order 4 can
        // count requests but should not compare the id.
        server.on("GET", "/api/external-repair/detail/*", FakeResponse::json(R"({"code":200,"data":{"order":{"id":5}}})"));
        server.on("GET", "/api/external-repair/shops", FakeResponse::json(R"({"code":200,"data":[{"id":1,"name":"一厂"}]})"));
        // Both features are registered because they handle the same realtime event, and the tests
        // check that neither handler takes it from the other.
        start({.role = "external_repair", .features = {registerRepairFeature, registerExternalRepairFeature}});
    }

    // Counts by path whatever the query, so two filters of one list add up: unfiltered and
    // "completed" my-requests make 2.
    int count(const QString& path) const { return server.count("GET", "/api" + path); }

    // Waits until none of the given states is fetching, then lets the world settle. States are
    // taken by reference because they have to be watched as they change. If the wait runs out it
    // returns false without settling, so wrap calls in QVERIFY.
    template<class... Q>
    bool settled(const Q&... states)
    {
        return waitUntil([&] { return (!states.isFetching() && ...); }) && settle();
    }
};

} // namespace

// Every test creates a world of its own, so request counts and registered keys start afresh and no
// test relies on another.
class ExternalRepairProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void familiesRegisterTheirKeys();
    void allOrdersKeys();
    void orderUpdated_data();
    void orderUpdated();
    void registrySetOfSixty();
    void signInAndOutResetTheUsersLists();
    void actions();
};

// Shows that each filter value is a separate key with its own request, and that reading a key
// records it for later realtime refreshes.
void ExternalRepairProviderTest::familiesRegisterTheirKeys()
{
    ExternalWorld w;
    QVERIFY(w.signedIn());
    const auto& mine = w.store->watch(externalMyRequestsProvider(std::nullopt), &w.page, [] {});
    const auto& done = w.store->watch(externalMyRequestsProvider(QString("completed")), &w.page, [] {});
    const auto& shop = w.store->watch(externalShopOrdersProvider(QString("pending_quote")), &w.page, [] {});
    const auto& detail = w.store->watch(externalOrderDetailProvider(5), &w.page, [] {});
    QVERIFY(w.settled(mine, done, shop, detail));
    QCOMPARE(mine.value().size(), 1);
    QCOMPARE(detail.value().order.id, qint64(5));
    // Index 1 is the second my-requests call, the one made for "completed". value() gives a
    // default request if it is missing, so the comparison fails without reading past the end.
    QCOMPARE(w.server.requests("GET", "/api/external-repair/my-requests").value(1).queryValue("status"),
             QString("completed"));

    const auto& registry = w.store->read(realtimeFamilyRegistryProvider);
    // The missing filter is a key in its own right and is listed first, in the order the keys were
    // watched.
    QCOMPARE(registry.keys(externalMyRequestsProvider), (QList<ExternalStatusFilter>{std::nullopt, QString("completed")}));
    QCOMPARE(registry.keys(externalShopOrdersProvider), QList<ExternalStatusFilter>{QString("pending_quote")});
    // The repair orders' sets are their own.
    QVERIFY(registry.keys(myOrdersProvider).isEmpty());

    // Kept when nobody watches any more: the next read asks nothing.
    {
        // A watcher shorter-lived than the page: its destruction at the end of the block removes
        // the only watch on this provider.
        QObject gone;
        w.store->watch(externalPendingAcceptProvider, &gone, [] {});
        QVERIFY(w.settled(w.store->read(externalPendingAcceptProvider)));
    }
    QVERIFY(w.settle());
    QVERIFY(w.store->read(externalPendingAcceptProvider).hasValue());
    // Still one request after the watcher has gone and the provider was read again. Had the state
    // been dropped, that read would have made it 2.
    QCOMPARE(w.count("/external-repair/pending-accept"), 1);
}

// Checks the parameters as a cache key: equality and hash first, then their effect on requests.
void ExternalRepairProviderTest::allOrdersKeys()
{
    const ExternalAllOrdersParams a{QString("repairing"), QString("W23"), 1};
    QCOMPARE(a, (ExternalAllOrdersParams{QString("repairing"), QString("W23"), 1}));
    // Equal keys must have equal hashes, or a lookup would miss the cached page. The reverse is
    // not guaranteed in general; the checks below only require that these particular filters
    // differ.
    QCOMPARE(qHash(a), qHash(ExternalAllOrdersParams{QString("repairing"), QString("W23"), 1}));
    QVERIFY(!(a == ExternalAllOrdersParams{QString("repairing"), QString("W23"), 2}));
    // No keyword and an empty one are different filters: only the second sends "keyword".
    const ExternalAllOrdersParams none{std::nullopt, std::nullopt, 1};
    const ExternalAllOrdersParams blank{std::nullopt, QString(""), 1};
    QVERIFY(!(none == blank));
    QVERIFY(qHash(none) != qHash(blank));
    QVERIFY(qHash(ExternalAllOrdersParams{QString(""), std::nullopt, 1}) != qHash(none));

    ExternalWorld w;
    const auto& p1 = w.store->watch(externalAllOrdersProvider(a), &w.page, [] {});
    // Built separately from equal values, so that finding the same state depends on comparing
    // contents.
    const auto& p1again = w.store->read(externalAllOrdersProvider(ExternalAllOrdersParams{QString("repairing"), QString("W23"), 1}));
    const auto& p2 = w.store->watch(externalAllOrdersProvider(ExternalAllOrdersParams{QString("repairing"), QString("W23"), 2}),
                                    &w.page, [] {});
    QVERIFY(w.settled(p1, p2));
    // The same address means one shared state. Hence three lookups lead to two requests, one for
    // page 1 and one for page 2, and to two registered keys.
    QCOMPARE(&p1, &p1again);
    QCOMPARE(w.count("/external-repair/all-orders"), 2);
    QCOMPARE(w.store->read(realtimeFamilyRegistryProvider).keys(externalAllOrdersProvider).size(), 2);
}

// A count of 2 means the first load plus one refresh, and 1 means the event left the detail alone.
// The lists are expected to refresh in every row, whatever the event names.
void ExternalRepairProviderTest::orderUpdated_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<int>("detailFetches"); // of order 5, after its first load
    QTest::newRow("external order") << QByteArray(R"({"orderId": 5, "source": "external"})") << 2;
    // The id may arrive as a real; 5.0 still matches order 5.
    QTest::newRow("external order, id a real") << QByteArray(R"({"orderId": 5.0, "source": "external"})") << 2;
    QTest::newRow("another order") << QByteArray(R"({"orderId": 6, "source": "external"})") << 1;
    QTest::newRow("no source") << QByteArray(R"({"orderId": 5})") << 1;
    QTest::newRow("internal source") << QByteArray(R"({"orderId": 5, "source": "internal"})") << 1;
    // A source of the wrong type is treated like a missing one and does not stop the lists from
    // refreshing.
    QTest::newRow("source not a text") << QByteArray(R"({"orderId": 5, "source": 1})") << 1;
    // The source is compared case-sensitively.
    QTest::newRow("source in capitals") << QByteArray(R"({"orderId": 5, "source": "External"})") << 1;
    QTest::newRow("no order id") << QByteArray(R"({"source": "external"})") << 1;
}

// Watches every external read and two repair lists, sends one event and compares the request
// counts before and after.
void ExternalRepairProviderTest::orderUpdated()
{
    QFETCH(QByteArray, event);
    QFETCH(int, detailFetches);
    ExternalWorld w;
    QVERIFY(w.signedIn());
    const auto& mine = w.store->watch(externalMyRequestsProvider(std::nullopt), &w.page, [] {});
    const auto& shop = w.store->watch(externalShopOrdersProvider(QString("approved")), &w.page, [] {});
    const auto& all = w.store->watch(externalAllOrdersProvider(ExternalAllOrdersParams{}), &w.page, [] {});
    const auto& detail = w.store->watch(externalOrderDetailProvider(5), &w.page, [] {});
    const auto& accept = w.store->watch(externalPendingAcceptProvider, &w.page, [] {});
    const auto& approval = w.store->watch(externalPendingApprovalProvider, &w.page, [] {});
    const auto& shops = w.store->watch(externalShopsProvider, &w.page, [] {});
    const auto& repairMine = w.store->watch(myOrdersProvider(std::nullopt), &w.page, [] {});
    const auto& repairAccept = w.store->watch(pendingAcceptProvider, &w.page, [] {});
    QVERIFY(w.settled(mine, shop, all, detail, accept, approval, shops, repairMine, repairAccept));
    // Adds a second key to the my-requests family, to show that an event refreshes each registered
    // key and not just one per family.
    const auto& done = w.store->watch(externalMyRequestsProvider(QString("completed")), &w.page, [] {});
    QVERIFY(w.settled(done));
    QCOMPARE(w.count("/external-repair/my-requests"), 2);

    // The order of these nine counts is the order of the expected lists below; the detail of order
    // 5 is the fourth.
    auto counts = [&w] {
        return QList<int>{w.count("/external-repair/my-requests"), w.count("/external-repair/shop-orders"),
                          w.count("/external-repair/all-orders"),  w.count("/external-repair/detail/5"),
                          w.count("/external-repair/pending-accept"), w.count("/external-repair/pending-approval"),
                          w.count("/external-repair/shops"),       w.count("/repair/my-orders"),
                          w.count("/repair/pending-accept")};
    };
    // One load each, except my-requests, which has two filters watched.
    QCOMPARE(counts(), (QList<int>{2, 1, 1, 1, 1, 1, 1, 1, 1}));

    QVERIFY(w.store->hooks().dispatchRealtime("order_updated", jr::parse(event), *w.store));
    QVERIFY(w.settled(mine, shop, all, detail, accept, approval, shops, repairMine, repairAccept));
    // Two loads plus two refreshes make 4. The wait is needed because the state for "completed" is
    // not among those settled in the line before.
    QVERIFY(w.waitUntil([&] { return w.count("/external-repair/my-requests") == 4; }));
    QVERIFY(w.settled(done));
    // Both pending lists, every registered key, the detail only when named as external; the
    // shops stay; the repair orders' own handler ran beside this one.
    QCOMPARE(counts(), (QList<int>{4, 2, 2, detailFetches, 2, 2, 1, 2, 2}));
}

// Covers the limit on how many keys one family keeps in the registry.
void ExternalRepairProviderTest::registrySetOfSixty()
{
    ExternalWorld w;
    const ExternalAllOrdersParams first{std::nullopt, std::nullopt, 1};
    const auto& firstPage = w.store->watch(externalAllOrdersProvider(first), &w.page, [] {});
    QVERIFY(w.settled(firstPage));
    // Pages 2 to 60 are only read, not watched, and that is enough to register them. With the
    // first page this makes exactly 60 keys, which the set still holds.
    for (int page = 2; page <= 60; ++page)
        QVERIFY(w.settled(w.store->read(externalAllOrdersProvider(ExternalAllOrdersParams{std::nullopt, std::nullopt, page}))));
    const auto& registry = w.store->read(realtimeFamilyRegistryProvider);
    QCOMPARE(registry.keys(externalAllOrdersProvider).size(), 60);

    // The 61st key empties the set first: an event then refreshes only what was read since,
    // though the first page is still on screen.
    const ExternalAllOrdersParams latest{QString("repairing"), std::nullopt, 1};
    const auto& last = w.store->watch(externalAllOrdersProvider(latest), &w.page, [] {});
    QVERIFY(w.settled(last));
    // Only the registry was emptied. The first page keeps its state and its watcher but is no
    // longer reached by events.
    QCOMPARE(registry.keys(externalAllOrdersProvider), QList<ExternalAllOrdersParams>{latest});
    const int before = w.count("/external-repair/all-orders");
    // An event without an order id or source is enough to refresh the lists.
    QVERIFY(w.store->hooks().dispatchRealtime("order_updated", jr::parse("{}"), *w.store));
    QVERIFY(w.waitUntil([&] { return w.count("/external-repair/all-orders") == before + 1; }));
    QVERIFY(w.settled(last, firstPage));
    // Counted again after settling, since the wait above would also succeed if a second request
    // were still to come.
    QCOMPARE(w.count("/external-repair/all-orders"), before + 1);
    // Both candidates use the same path, so the query decides: "repairing" belongs to the latest
    // key, while the first page has no status filter.
    QCOMPARE(w.server.requests("GET", "/api/external-repair/all-orders").last().queryValue("status"), QString("repairing"));
}

// Compares what a logout resets with what outlives it: the user's lists and details are read
// again, while the shops, the service and the actions stay.
void ExternalRepairProviderTest::signInAndOutResetTheUsersLists()
{
    ExternalWorld w;
    QVERIFY(w.signedIn());
    // The first eight names are not this feature's. Adding a user-scoped provider that is listed
    // before these shifts the index and must be followed here.
    QCOMPARE(w.store->hooks().userScopedNames().mid(8),
             (QStringList{"externalAllOrdersProvider", "externalMyRequestsProvider", "externalOrderDetailProvider",
                          "externalPendingAcceptProvider", "externalPendingApprovalProvider",
                          "externalShopOrdersProvider"}));
    QCOMPARE(w.store->hooks().realtimeEvents(), QStringList{"order_updated"});

    const auto& mine = w.store->watch(externalMyRequestsProvider(std::nullopt), &w.page, [] {});
    const auto& shop = w.store->watch(externalShopOrdersProvider(std::nullopt), &w.page, [] {});
    const auto& all = w.store->watch(externalAllOrdersProvider(ExternalAllOrdersParams{}), &w.page, [] {});
    const auto& detail = w.store->watch(externalOrderDetailProvider(5), &w.page, [] {});
    const auto& accept = w.store->watch(externalPendingAcceptProvider, &w.page, [] {});
    const auto& approval = w.store->watch(externalPendingApprovalProvider, &w.page, [] {});
    const auto& shops = w.store->watch(externalShopsProvider, &w.page, [] {});
    // Addresses are kept so that the end of the test can tell the same object from a newly created
    // one.
    ExternalRepairService* service = &w.store->read(externalRepairServiceProvider);
    ExternalRepairActions* actions = &w.store->read(externalRepairActionsProvider);
    QVERIFY(w.settled(mine, shop, all, detail, accept, approval, shops));
    // Sums all external reads except the shops, which are expected to stay; each comparison adds 0
    // or 1.
    auto externalReads = [&w] {
        int n = 0;
        for (const FakeRequest& r : w.server.requests())
            n += r.path.startsWith(QLatin1String("/api/external-repair/")) && r.path != u"/api/external-repair/shops";
        return n;
    };
    const int before = externalReads();
    // Six user-bound providers are watched with one key each, so each accounts for one read.
    QCOMPARE(before, 6);

    // Signed out: the next user's answers differ, and nothing of the previous user's stays.
    w.server.on("GET", "/api/external-repair/my-requests", FakeResponse::json(R"({"code":200,"data":[]})"));
    // Blocks until the logout coroutine has finished while the event loop keeps running, so the
    // state checked next is the one after it.
    QCoro::waitFor(w.store->read(authProvider).logout());
    QVERIFY(!w.signedIn());
    QVERIFY(w.settled(mine, shop, all, detail, accept, approval, shops));
    // Watched providers are read again at once after the reset: six more reads, 12 in all.
    QVERIFY(w.waitUntil([&] { return externalReads() == before + 6; }));
    QVERIFY(w.waitUntil([&] { return mine.hasValue() && !mine.isFetching(); }));
    // The list held one order before. Being empty now proves that the new answer replaced it and
    // no old value was carried over.
    QVERIFY(mine.value().isEmpty());
    QCOMPARE(w.count("/external-repair/shops"), 1);
    QVERIFY(shops.hasValue());
    QCOMPARE(&w.store->read(externalRepairServiceProvider), service);
    QCOMPARE(&w.store->read(externalRepairActionsProvider), actions);
}

// Follows the shared state of the actions through done, busy and failed, with one state for all
// actions and not one per order.
void ExternalRepairProviderTest::actions()
{
    ExternalWorld w;
    // The gate holds back the answer to the report, so that the busy state lasts long enough to be
    // checked.
    const auto reported = FakeGate::create();
    w.server.on("POST", "/api/external-repair/report",
                FakeResponse::json(R"({"code":200,"data":{"order_no":"WW9"}})").heldBy(reported));
    // The failure is in the body, as a code of 400 with a message, and that message is what the
    // caller gets to see.
    w.server.on("POST", "/api/external-repair/urgent/4", FakeResponse::json(R"({"code":400,"msg":"已是加急工单"})"));
    w.server.on("POST", "/api/external-repair/approve/4", FakeResponse::json(R"({"code":200})"));
    const auto& detail = w.store->watch(externalOrderDetailProvider(4), &w.page, [] {});
    QVERIFY(w.settled(detail));
    const int detailReads = w.count("/external-repair/detail/4");

    ExternalRepairActions& actions = w.store->read(externalRepairActionsProvider);
    // Done is also the state before any action has run.
    QVERIFY(actions.state().isDone());

    auto report = actions.reportFault("日立210", "选矿一厂", "", "异响", {}, 1);
    // The call starts its work at once, so the state is busy before anything waits for the result.
    QVERIFY(actions.state().isBusy());
    // Must come before run(), which waits for an answer the gate would otherwise keep back.
    reported->open();
    auto number = run(std::move(report));
    QCOMPARE(number.value, std::optional<QString>("WW9"));
    QVERIFY(actions.state().isDone());

    // A failure is kept and passed on unchanged, until the next action starts.
    auto urgent = run(actions.markUrgent(4));
    QCOMPARE(urgent.error, std::optional<QString>("已是加急工单"));
    QVERIFY(actions.state().isFailed());
    QCOMPARE(actions.state().errorMessage(), QString("已是加急工单"));
    // Starting this action replaces the failed state by busy and so clears the earlier message.
    auto approve = actions.approveQuote(4, true, std::nullopt, QString("SIG"));
    QVERIFY(actions.state().isBusy());
    QVERIFY(run(std::move(approve)).value);
    QVERIFY(actions.state().isDone());
    // The body has only the approval and the signature; the argument passed as std::nullopt adds
    // no key.
    QCOMPARE(canonical(w.server.requests("POST", "/api/external-repair/approve/4").value(0).body),
             canonical(R"({"approved":true,"signature":"SIG"})"));

    // The actions refresh nothing themselves.
    QVERIFY(w.settle());
    // The detail of order 4 is watched and the order was just approved, yet it was not read again.
    // Callers that need fresh data have to ask for it or rely on an event such as order_updated.
    QCOMPARE(w.count("/external-repair/detail/4"), detailReads);
}

// The .moc include has to stay below the class here too, since Q_OBJECT is used in a .cpp file.
VARDELO_TEST_MAIN(ExternalRepairProviderTest)
#include "external_repair_provider_test.moc"
