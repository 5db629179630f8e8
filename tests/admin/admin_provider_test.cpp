/*
 * Checks how the administration queries are cached, mostly by counting the requests that reach a
 * fake server. Filters act as cache keys, so the first test covers their equality and hashes
 * alone, and the others build a fresh fixture, watch queries, wait until they settle and compare
 * counts. Together they pin down when a query may be sent again: for a new filter, after an
 * invalidation or after a reset of user data, but not after an action or a repeated watch.
 */
#include "support/test_main.h"

#include "providers/admin_provider.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// A fake server answering every administration read, and a store with the feature registered.
struct AdminFixture : testsupport::StoreWorld {
    // The context object handed to watch, in the place of a page. As a member it is destroyed
    // before the base class part of the fixture.
    QObject page;

    AdminFixture()
    {
        // One body serves three different lists, so it carries just an id and a name.
        const QByteArray list = R"({"code":200,"data":[{"id":1,"name":"甲"}]})";
        for (const char* path : {"/api/admin/users", "/api/admin/repair-shops", "/api/admin/departments"})
            server.on("GET", path, FakeResponse::json(list));
        server.on("GET", "/api/admin/backup-list", FakeResponse::json(R"({"code":200,"data":[{"name":"a.sql"}]})"));
        server.on("GET", "/api/admin/config", FakeResponse::json(R"({"code":200,"data":{"k":"v"}})"));
        server.on("GET", "/api/admin/dashboard", FakeResponse::json(R"({"code":200,"data":{"totalVehicles":3}})"));
        server.on("GET", "/api/admin/export-orders", FakeResponse::json(R"({"code":200,"data":[{"order_no":"WX1"}]})"));
        server.on("GET", "/api/admin/cost-report", FakeResponse::json(R"({"code":200,"data":{}})"));
        registerAdminFeature(store);
    }

    int count(const QString& path) const { return server.count("GET", "/api" + path); }

    // Waits until none of the given states is fetching, then lets the world settle; a timeout in
    // the first step skips the second and gives false. The states are taken by reference and read
    // again on each poll, so pass what watch returned, not a copy.
    template<class... Q>
    bool settled(const Q&... states)
    {
        return server.waitFor([&] { return (!states.isFetching() && ...); }) && settle();
    }
};

// An empty argument yields a status that is present but empty, not an absent one; a test wanting
// it absent must reset the field afterwards.
ExportFilter exportFilterOf(const char* status)
{
    ExportFilter f;
    f.dateFrom = "2025-03-01";
    f.repairShopId = 2;
    f.status = QString::fromUtf8(status);
    return f;
}

} // namespace

class AdminProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterKeysEqualByValue();
    void equalFiltersShareOneRequest();
    void driverListAndDriverUsersAreSeparateCaches();
    void signInOrOutResetsEveryQuery();
    void actionsInvalidateNothing();
};

void AdminProviderTest::filterKeysEqualByValue()
{
    // Absent differs from the empty text, in both the equality and the hash's inputs.
    const UserFilter none;
    UserFilter empty;
    // Assigning even a null string makes the keyword present, which is what sets this filter apart
    // from the untouched one.
    empty.keyword = QString();
    QVERIFY(!(none == empty));
    QCOMPARE(UserFilter{QString("driver")}, UserFilter{QString("driver")});
    // Equal filters must also hash alike, or a lookup by hash would miss the cached entry and
    // fetch again.
    QCOMPARE(qHash(UserFilter{QString("driver")}), qHash(UserFilter{QString("driver")}));

    QCOMPARE(exportFilterOf("approved"), exportFilterOf("approved"));
    QCOMPARE(qHash(exportFilterOf("approved")), qHash(exportFilterOf("approved")));
    ExportFilter other = exportFilterOf("approved");
    other.driverKeyword = "张";
    QVERIFY(!(other == exportFilterOf("approved")));
    // Starts from an empty status and then removes it, so the two filters differ in nothing but
    // absent against empty.
    ExportFilter noStatus = exportFilterOf("");
    noStatus.status.reset();
    QVERIFY(!(noStatus == exportFilterOf("")));

    CostFilter a;
    a.deptType = "internal";
    CostFilter b = a;
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    b.vehicleType = "";
    QVERIFY(!(a == b));
}

void AdminProviderTest::equalFiltersShareOneRequest()
{
    AdminFixture f;
    const auto& first = f.store.watch(exportOrdersProvider(exportFilterOf("approved")), &f.page, [] {});
    const auto& same = f.store.watch(exportOrdersProvider(exportFilterOf("approved")), &f.page, [] {});
    const auto& other = f.store.watch(exportOrdersProvider(exportFilterOf("pending_approval")), &f.page, [] {});
    CostFilter cost;
    cost.deptType = "internal";
    const auto& c1 = f.store.watch(costReportProvider(cost), &f.page, [] {});
    const auto& c2 = f.store.watch(costReportProvider(cost), &f.page, [] {});
    UserFilter kw;
    kw.keyword = "张";
    const auto& u1 = f.store.watch(adminUsersProvider(kw), &f.page, [] {});
    const auto& u2 = f.store.watch(adminUsersProvider(kw), &f.page, [] {});
    QVERIFY(f.settled(first, same, other, c1, c2, u1, u2));
    // Comparing addresses shows that equal filters reach the very same state object, not two
    // states with equal contents.
    QCOMPARE(&first, &same);
    QCOMPARE(&c1, &c2);
    QCOMPARE(&u1, &u2);
    QVERIFY(first.hasValue() && other.hasValue() && c1.hasValue() && u1.hasValue());
    // Three watches but two distinct statuses, approved and pending_approval, make 2 requests; the
    // cost and user filters, each watched twice with one value, make 1 each.
    QCOMPARE(f.count("/admin/export-orders"), 2);
    QCOMPARE(f.count("/admin/cost-report"), 1);
    QCOMPARE(f.count("/admin/users"), 1);

    // Returning to an earlier filter finds it cached.
    QObject later;
    const auto& again = f.store.watch(exportOrdersProvider(exportFilterOf("approved")), &later, [] {});
    // Checked without waiting: the value must be there at once, and the count below must stay at
    // 2.
    QVERIFY(again.hasValue());
    QCOMPARE(f.count("/admin/export-orders"), 2);
}

void AdminProviderTest::driverListAndDriverUsersAreSeparateCaches()
{
    AdminFixture f;
    const auto& drivers = f.store.watch(driverListProvider, &f.page, [] {});
    const auto& driverUsers = f.store.watch(adminUsersProvider(UserFilter{QString("driver")}), &f.page, [] {});
    QVERIFY(f.settled(drivers, driverUsers));
    const auto sent = f.server.requests("GET", "/api/admin/users");
    // Both queries send the same role=driver text, yet neither reuses the other's reply, hence 2
    // requests.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].query.toString(), QString("role=driver"));
    QCOMPARE(sent[1].query.toString(), QString("role=driver"));

    // Names the whole family without a filter. Just one member is being watched, so a single
    // refetch raises the count from 2 to 3.
    f.store.invalidate(adminUsersProvider);
    QVERIFY(f.server.waitFor([&] { return f.count("/admin/users") == 3; }));
    // The count is read again once everything is idle, to catch a fourth request that arrives
    // late.
    QVERIFY(f.settled(drivers, driverUsers));
    QCOMPARE(f.count("/admin/users"), 3); // the driver list kept its value
}

void AdminProviderTest::signInOrOutResetsEveryQuery()
{
    AdminFixture f;
    // Every query, not only the dashboard: a list fetched under one user's rights is never
    // shown to the next.
    QCOMPARE(f.store.hooks().userScopedNames(),
             (QStringList{"adminDashboardProvider", "adminUsersProvider", "driverListProvider", "repairShopsProvider",
                          "backupListProvider", "adminConfigProvider", "exportOrdersProvider", "costReportProvider",
                          "departmentsProvider"}));
    QCOMPARE(f.store.hooks().realtimeEvents(), (QStringList{"order_updated", "parts_updated"}));

    const auto& dash = f.store.watch(adminDashboardProvider, &f.page, [] {});
    const auto& users = f.store.watch(adminUsersProvider(UserFilter{}), &f.page, [] {});
    const auto& drivers = f.store.watch(driverListProvider, &f.page, [] {});
    const auto& shops = f.store.watch(repairShopsProvider, &f.page, [] {});
    const auto& backups = f.store.watch(backupListProvider, &f.page, [] {});
    const auto& config = f.store.watch(adminConfigProvider, &f.page, [] {});
    const auto& orders = f.store.watch(exportOrdersProvider(ExportFilter{}), &f.page, [] {});
    const auto& cost = f.store.watch(costReportProvider(CostFilter{}), &f.page, [] {});
    const auto& depts = f.store.watch(departmentsProvider, &f.page, [] {});
    QVERIFY(f.settled(dash, users, drivers, shops, backups, config, orders, cost, depts));
    QCOMPARE(dash.value().totalVehicles, 3);
    const int before = f.server.requests().size();
    // Nine watches send one request each; the user list and the driver list both count although
    // they share a path.
    QCOMPARE(before, 9);

    // The reply is swapped before the reset, so an empty shop list at the end can come only from
    // the second fetch, the first having returned one shop.
    f.server.on("GET", "/api/admin/repair-shops", FakeResponse::json(R"({"code":200,"data":[]})"));
    f.store.hooks().resetUserScoped(f.store);
    // Each of the nine queries must be sent once more, giving 18 requests. This shows only that
    // they were sent, so the next line waits for the replies.
    QVERIFY(f.server.waitFor([&] { return f.server.requests().size() == 2 * before; }));
    QVERIFY(f.settled(dash, users, drivers, shops, backups, config, orders, cost, depts));
    QVERIFY(shops.value().isEmpty());
}

void AdminProviderTest::actionsInvalidateNothing()
{
    AdminFixture f;
    f.server.on("DELETE", "/api/admin/users/5", FakeResponse::json(R"({"code":200,"msg":"用户已删除"})"));
    const auto& users = f.store.watch(adminUsersProvider(UserFilter{}), &f.page, [] {});
    QVERIFY(f.settled(users));
    AdminActions& actions = f.store.read(adminActionsProvider);
    const auto out = run(actions.deleteUser(5));
    // The action hands back the msg text of the server's reply.
    QCOMPARE(out.value, std::optional<QString>("用户已删除"));
    // Gives a refetch triggered by the deletion time to show up; without this wait the count of 1,
    // left by the first watch, would prove little.
    QVERIFY(f.settle());
    QVERIFY(!users.isFetching());
    QCOMPARE(f.count("/admin/users"), 1);
}

VARDELO_TEST_MAIN(AdminProviderTest)
#include "admin_provider_test.moc"
