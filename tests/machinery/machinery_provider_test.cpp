/*
 * Runs the machinery queries, their keyed families and the write actions against a fake server,
 * then checks request counts, query strings and the states a watcher sees. Each test builds its
 * own MachineryWorld and puts any special replies on the server before the first watch, because
 * watching starts the fetch. Fetches are asynchronous, so a test waits for the states to settle
 * before it counts requests. RefreshLog serves the realtime and the action tests: it watches nine
 * queries, is emptied by ready() once they are loaded, and from then on shows which of them fetch
 * again and in what order.
 */
#include "support/test_main.h"

#include "machinery/machinery_helpers.h"
#include "core/app_error.h"
#include "state/realtime_family_registry.h"

#include <QSet>

using namespace machinerytest;

namespace {

using testsupport::Outcome;

// Consumes the task and hands back value and error side by side, so a test can go on to check the
// refreshes after a refused action instead of ending in its exception.
template<class T>
Outcome<T> machineryOutcome(QCoro::Task<T> task)
{
    return testsupport::outcomeOf(std::move(task));
}

// Watches the seven queries and two members of each family, and notes the order in which they
// start fetching again.
struct RefreshLog {
    // Both tests declare the world before the log, so the log is destroyed first and this
    // reference stays valid for its callbacks.
    MachineryWorld& w;
    QObject watcher;
    // Holds a name once, at the place of its first start.
    QStringList started;
    // One question per tracked query, asked again on each poll in settled().
    QList<std::function<bool()>> fetching;
    // Two keys with the same content name two members, so each key is built once here and its
    // member is used for watching and polling alike.
    MachineryAllApplicationsKey allKey{QStringLiteral("pending")};
    DispatchedListKey dispatchedKey{std::nullopt, std::nullopt, QStringLiteral("month")};

    explicit RefreshLog(MachineryWorld& world) : w(world)
    {
        // These names are the vocabulary of the expected lists in the tests below; a renamed entry
        // has to change there too.
        track(myMachineryApplicationsProvider, "my");
        track(activeMachineryApplicationsProvider, "active");
        track(machineryCostStatsProvider, "cost");
        track(machineryPendingListProvider, "pending");
        track(driverTasksProvider, "driverTasks");
        track(driverHistoryProvider, "driverHistory");
        track(dispatchKanbanProvider, "kanban");
        track(machineryAllApplicationsProvider(allKey), "all");
        track(dispatchedListProvider(dispatchedKey), "dispatched");
    }
    template<class T>
    void track(const QueryDef<T>& def, const QString& name)
    {
        Store* store = w.store.get();
        const QueryDef<T>* d = &def; // definitions are global constants
        fetching << [store, d] { return store->read(*d).isFetching(); };
        store->watch(def, &watcher, [this, store, d, name] { note(store->read(*d).isFetching(), name); });
    }
    // The member is captured by value, unlike the definition above, because the argument may be a
    // temporary that is gone by the time a callback runs.
    template<class K, class T>
    void track(const FamilyMember<K, T>& member, const QString& name)
    {
        Store* store = w.store.get();
        fetching << [store, member] { return store->read(member).isFetching(); };
        store->watch(member, &watcher, [this, store, member, name] { note(store->read(member).isFetching(), name); });
    }
    // Watchers are also told when a fetch ends, which the flag filters out. A second start of the
    // same query leaves no trace here, so a test that cares about double fetching must compare
    // request counts as well.
    void note(bool isFetching, const QString& name)
    {
        if (isFetching && !started.contains(name))
            started << name;
    }
    bool settled()
    {
        return w.waitUntil([this] { return std::none_of(fetching.begin(), fetching.end(), [](const auto& f) { return f(); }); });
    }
    // Loaded, and every watcher has heard so: what starts from here is logged afresh.
    bool ready()
    {
        // settle() runs only if the queries stopped fetching; it lets outstanding notifications
        // arrive before the log is emptied.
        const bool ok = settled() && w.settle();
        // A name left over from loading would also hide a later start, since note() skips names it
        // already holds.
        started.clear();
        return ok;
    }
};

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once per row. As the
// world is a local of each slot, no row sees requests or sign-ins of another.
class MachineryProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void familyMembersAreTheirKeys();
    void registryKeepsTheLatestSixtyKeys();
    void realtimeEventRefreshesTheQueriesAndRegisteredMembers();
    void familyInvalidationFetchesWatchedMembersOnly();
    void signInChangeShowsProgressNotThePreviousUser();
    void actionsInvalidateAfterSuccessOnly_data();
    void actionsInvalidateAfterSuccessOnly();
    void malformedListsEndInTheErrorState_data();
    void malformedListsEndInTheErrorState();
};

// Keys count by identity, not by content: first and equal hold the same texts but give two members
// and two requests, while kept, a copy of first, leads to first's member. The addresses of the
// returned states tell the members apart.
void MachineryProviderTest::familyMembersAreTheirKeys()
{
    MachineryWorld w;
    const MachineryAllApplicationsKey first{QStringLiteral("pending"), std::nullopt, QStringLiteral("挖掘机")};
    const MachineryAllApplicationsKey equal{QStringLiteral("pending"), std::nullopt, QStringLiteral("挖掘机")};
    const MachineryAllApplicationsKey kept = first; // a page keeping its key
    const auto& a = w.store->watch(machineryAllApplicationsProvider(first), &w.page, [] {});
    const auto& b = w.store->watch(machineryAllApplicationsProvider(equal), &w.page, [] {});
    const auto& c = w.store->watch(machineryAllApplicationsProvider(kept), &w.page, [] {});
    QVERIFY(w.settled(a, b, c));
    QVERIFY(&a != &b);
    QCOMPARE(&a, &c);
    QCOMPARE(w.store->members(machineryAllApplicationsProvider).size(), 2);
    const auto requests = w.server.requests("GET", w.route("/machinery/list-all"));
    QCOMPARE(requests.size(), 2);
    // The entries become the query; an absent entry sends nothing.
    QCOMPARE(requests[0].queryValue("status"), QString("pending"));
    QCOMPARE(requests[0].queryValue("keyword"), QString("挖掘机"));
    QVERIFY(!requests[0].query.hasQueryItem("urgency"));

    // The home dashboards' shared key is one member however often it is asked for.
    const auto& h1 = w.store->watch(machineryAllApplicationsProvider(homeAllApplicationsKey()), &w.page, [] {});
    const auto& h2 = w.store->read(machineryAllApplicationsProvider(homeAllApplicationsKey()));
    QVERIFY(w.settled(h1));
    QCOMPARE(&h1, &h2);
    // The two requests from above plus one for the home key, although that key was asked for
    // twice.
    QCOMPARE(w.count("/machinery/list-all"), 3);
    QVERIFY(w.server.requests("GET", w.route("/machinery/list-all")).last().query.isEmpty());

    // The same for the dispatched list, whose entries are the dates and the period.
    const DispatchedListKey d1{QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31")};
    // Neither key names a period, which is why the last check expects the query to have no such
    // item.
    const DispatchedListKey d2{QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31")};
    const auto& x = w.store->watch(dispatchedListProvider(d1), &w.page, [] {});
    const auto& y = w.store->watch(dispatchedListProvider(d2), &w.page, [] {});
    QVERIFY(w.settled(x, y));
    QCOMPARE(w.count("/machinery/dispatched-list"), 2);
    const FakeRequest last = w.server.requests("GET", w.route("/machinery/dispatched-list")).last();
    QCOMPARE(last.queryValue("date_to"), QString("2025-03-31"));
    QVERIFY(!last.query.hasQueryItem("period"));
}

// Registers 62 keys, two more than the set holds, and then uses one realtime event to show which
// of them are still registered.
void MachineryProviderTest::registryKeepsTheLatestSixtyKeys()
{
    MachineryWorld w;
    QList<MachineryAllApplicationsKey> keys;
    // The status text is the key's number, so a request can be traced back to its key further
    // down.
    for (int i = 0; i < 62; ++i)
        keys << MachineryAllApplicationsKey(QString::number(i));
    // Waiting for each load before the next watch makes the registration order the loop order,
    // which the comparison of the key lists needs.
    for (int i = 0; i < 60; ++i)
        QVERIFY(w.settled(w.store->watch(machineryAllApplicationsProvider(keys[i]), &w.page, [] {})));
    const RealtimeFamilyRegistry& registry = w.store->read(realtimeFamilyRegistryProvider);
    // Exactly at the limit nothing has been dropped yet.
    QCOMPARE(registry.keys(machineryAllApplicationsProvider).size(), 60);

    // The 61st registration empties the set first.
    for (int i = 60; i < 62; ++i)
        QVERIFY(w.settled(w.store->watch(machineryAllApplicationsProvider(keys[i]), &w.page, [] {})));
    // Key 60 found the set full and emptied it, then took the first place; key 61 joined it. So
    // two keys are left, not the latest sixty.
    QCOMPARE(registry.keys(machineryAllApplicationsProvider), (QList<MachineryAllApplicationsKey>{keys[60], keys[61]}));
    QCOMPARE(registry.keys(dispatchedListProvider).size(), 0); // a set of its own

    // The event refreshes only the members registered since; the older ones stay as they are.
    QVERIFY(w.store->hooks().dispatchRealtime("machinery_updated", jr::parse("{}"), *w.store));
    // 62 first loads plus one refresh for each of the two registered keys.
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/list-all") == 64; }));
    // Reads all the members, old ones included, and lets them settle before counting again: a late
    // or extra fetch would push the count past 64.
    for (int i = 0; i < 62; ++i)
        QVERIFY(w.settled(w.store->read(machineryAllApplicationsProvider(keys[i]))));
    QCOMPARE(w.count("/machinery/list-all"), 64);
    QStringList refreshed;
    // Skips the 62 first loads, leaving the refreshes.
    for (const FakeRequest& r : w.server.requests("GET", w.route("/machinery/list-all")).mid(62))
        refreshed << r.queryValue("status");
    QCOMPARE(refreshed, (QStringList{"60", "61"}));

    // Each refresh registers its key again, which costs no place.
    QCOMPARE(registry.keys(machineryAllApplicationsProvider).size(), 2);
}

void MachineryProviderTest::realtimeEventRefreshesTheQueriesAndRegisteredMembers()
{
    MachineryWorld w;
    QCOMPARE(w.store->hooks().realtimeEvents(), QStringList{"machinery_updated"});
    RefreshLog log(w);
    QVERIFY(log.ready());
    const QStringList paths = kQueryPaths + QStringList{"/machinery/list-all", "/machinery/dispatched-list"};
    // One request each from loading, the baseline for the doubled counts below.
    QCOMPARE(w.counts(paths), (QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1}));

    // The id in the payload narrows nothing: all nine queries fetch again.
    QVERIFY(w.store->hooks().dispatchRealtime("machinery_updated", jr::parse(R"({"id": 4})"), *w.store));
    QVERIFY(log.settled());
    // The seven plain queries come first, in this order, and then the registered family members.
    QCOMPARE(log.started, (QStringList{"my", "active", "cost", "pending", "driverTasks", "driverHistory", "kanban",
                                       "all", "dispatched"}));
    // The log names a query once however often it starts, so the counts are what proves a single
    // refetch each.
    QCOMPARE(w.counts(paths), (QList<int>{2, 2, 2, 2, 2, 2, 2, 2, 2}));
    // Each keeps its data on screen while it fetches again (no progress for a realtime refresh).
    QVERIFY(w.store->read(myMachineryApplicationsProvider).hasValue());
}

// Both members are loaded, but only one has a watcher. Invalidating the whole family refetches
// that one at once and merely marks the other for its next read.
void MachineryProviderTest::familyInvalidationFetchesWatchedMembersOnly()
{
    MachineryWorld w;
    const MachineryAllApplicationsKey watched{QStringLiteral("assigned")};
    const MachineryAllApplicationsKey readOnce{QStringLiteral("completed")};
    const auto& s = w.store->watch(machineryAllApplicationsProvider(watched), &w.page, [] {});
    const auto& r = w.store->read(machineryAllApplicationsProvider(readOnce));
    QVERIFY(w.settled(s, r));
    QCOMPARE(w.count("/machinery/list-all"), 2);

    w.store->invalidate(machineryAllApplicationsProvider);
    QVERIFY(w.settled(s, r));
    // Two first loads plus the watched member; the status checked next shows that it was this one.
    QCOMPARE(w.count("/machinery/list-all"), 3);
    QCOMPARE(w.server.requests("GET", w.route("/machinery/list-all")).last().queryValue("status"), QString("assigned"));
    // The unwatched member fetches again when next read.
    QVERIFY(w.settled(w.store->read(machineryAllApplicationsProvider(readOnce))));
    QCOMPARE(w.count("/machinery/list-all"), 4);
}

// Signs one user in, out, and another one in, and records what a page would show at each change. A
// list that belongs to the previous user must not appear in between.
void MachineryProviderTest::signInChangeShowsProgressNotThePreviousUser()
{
    MachineryWorld w;
    w.server.onHandler("POST", w.route("/auth/login"), [](const FakeRequest& r) {
        // Only the first user's phone number yields token t-a; any other login gets t-b. The list
        // handler below tells the users apart by that token.
        const bool first = r.body.contains("13800000009");
        return FakeResponse::json(okEnvelope(
            R"({"token":")" + QByteArray(first ? "t-a" : "t-b") + R"(","user":{"id":)" + (first ? "9" : "11")
            + R"(,"name":"申请人","role":"applicant","phone":"13800000009"}})"));
    });
    // Holds back the second user's list, so that the progress state can be observed before the
    // data arrives.
    const auto secondUser = FakeGate::create();
    w.server.onHandler("GET", w.route("/machinery/my-applications"), [secondUser](const FakeRequest& r) {
        const QByteArray auth = r.header("Authorization");
        if (auth == "Bearer t-a")
            return FakeResponse::json(okEnvelope(R"([{"id":1,"application_no":"A-1"}])"));
        if (auth == "Bearer t-b")
            return FakeResponse::json(okEnvelope(R"([{"id":2,"application_no":"B-1"}])")).heldBy(secondUser);
        // Without a token the server answers an empty list, which the page records as "none".
        return FakeResponse::json(okEnvelope("[]"));
    });

    // What the page shows after each change it hears of.
    QStringList shown;
    const auto& q = w.store->watch(myMachineryApplicationsProvider, &w.page, [&] {
        const auto& s = w.store->read(myMachineryApplicationsProvider);
        // Loading is not the same as fetching: the invalidation below fetches again without adding
        // "loading", while a change of user does add it.
        if (s.isLoading())
            shown << "loading";
        else if (s.hasError())
            shown << "error";
        else
            shown << (s.value().isEmpty() ? QString("none") : s.value().first().applicationNo);
    });
    QVERIFY(w.settled(q));
    QCoro::waitFor(w.store->read(authProvider).login("13800000009", "pw"));
    QVERIFY(w.waitUntil([&] { return !shown.isEmpty() && shown.last() == "A-1"; }));
    // Only membership is checked here, because entries from the first, signed-out load may come
    // before it; the later steps clear the record first and can check its first entry.
    QVERIFY(shown.contains("loading"));

    // An invalidation keeps the list shown while it reloads.
    shown.clear();
    w.store->invalidate(myMachineryApplicationsProvider);
    QVERIFY(w.settled(q));
    QVERIFY(!shown.contains("loading"));
    QCOMPARE(shown.last(), QString("A-1"));

    // Signing out: progress, never the first user's list, then what the server gives without
    // a user.
    shown.clear();
    QCoro::waitFor(w.store->read(authProvider).logout());
    QVERIFY(w.waitUntil([&] { return !shown.isEmpty() && shown.last() == "none"; }));
    QCOMPARE(shown.first(), QString("loading"));
    QVERIFY(!shown.contains("A-1"));

    // The next user: progress again, then the new list.
    shown.clear();
    QCoro::waitFor(w.store->read(authProvider).login("13900000011", "pw"));
    // The gate is still closed, so what is recorded by now comes from the progress state, not from
    // the new list.
    QVERIFY(w.waitUntil([&] { return !shown.isEmpty(); }));
    secondUser->open();
    QVERIFY(w.waitUntil([&] { return !shown.isEmpty() && shown.last() == "B-1"; }));
    QCOMPARE(shown.first(), QString("loading"));
    QVERIFY(!shown.contains("A-1"));
    QCOMPARE(w.store->read(myMachineryApplicationsProvider).value().first().applicationNo, QString("B-1"));
}

void MachineryProviderTest::actionsInvalidateAfterSuccessOnly_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("refreshed"); // in this order
    // Six of the nine tracked names; cost, pending and driverHistory must stay as they are.
    const QStringList earlyEnd{"my", "active", "driverTasks", "dispatched", "kanban", "all"};
    QTest::newRow("early end") << "earlyEnd" << "/machinery/early-end/5" << true << earlyEnd;
    // Refused rows expect an empty list: a write the server turned down must not start a single
    // refetch.
    QTest::newRow("early end refused") << "earlyEnd" << "/machinery/early-end/5" << false << QStringList{};
    QTest::newRow("cancel") << "cancel" << "/machinery/cancel/5" << true << QStringList{"my", "pending"};
    QTest::newRow("cancel refused") << "cancel" << "/machinery/cancel/5" << false << QStringList{};
    QTest::newRow("assign") << "assign" << "/machinery/assign/5" << true << QStringList{"pending", "all"};
    QTest::newRow("revoke") << "revoke" << "/machinery/revoke/5" << true << QStringList{"pending", "all"};
    QTest::newRow("revoke refused") << "revoke" << "/machinery/revoke/5" << false << QStringList{};
    QTest::newRow("submit") << "submit" << "/machinery/apply" << true << QStringList{"my"};
}

// Performs one action per row after all queries have loaded, then compares which of them fetched
// again, the number of posts, and the action's result or error.
void MachineryProviderTest::actionsInvalidateAfterSuccessOnly()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QFETCH(QStringList, refreshed);
    MachineryWorld w;
    // One accepted reply serves all the actions: earlyEnd reads the figures in data, the others
    // hand back msg. A refusal is told by code 400 in the envelope, and its msg must come out as
    // the error text.
    w.server.on("POST", w.route(path),
                accepted ? FakeResponse::json(R"({"code":200,"msg":"操作成功","data":{"working_hours":1.5,"total_cost":300}})")
                         : FakeResponse::json(R"({"code":400,"msg":"该申请状态不允许此操作"})"));
    RefreshLog log(w);
    QVERIFY(log.ready());

    MachineryActions& actions = w.store->read(machineryActionsProvider);
    std::optional<QString> result;
    std::exception_ptr error;
    // earlyEnd returns a record rather than a text, so its figures are joined into one, 1.5 and
    // 300 becoming "1.5/300". A missing figure would show as -1 and fail the comparison.
    if (action == "earlyEnd") {
        auto out = machineryOutcome(actions.earlyEnd(5));
        error = out.error;
        if (out.value)
            result = QString::number(out.value->workingHours.value_or(-1)) + '/'
                     + QString::number(out.value->totalCost.value_or(-1));
    } else {
        Outcome<QString> out;
        if (action == "cancel")
            out = machineryOutcome(actions.cancelApplication(5));
        else if (action == "assign")
            out = machineryOutcome(actions.assign(5, 8, 9));
        else if (action == "revoke")
            out = machineryOutcome(actions.revokeAssign(5));
        else
            out = machineryOutcome(actions.submitApplication(MachineryApplicationRequest{}));
        error = out.error;
        result = out.value;
    }
    QVERIFY(log.settled());
    QCOMPARE(log.started, refreshed);
    // The action is posted once, also when it is refused.
    QCOMPARE(w.server.count("POST", w.route(path)), 1);
    if (accepted) {
        QVERIFY(!error);
        QCOMPARE(*result, action == "earlyEnd" ? QString("1.5/300") : QString("操作成功"));
    } else {
        QVERIFY(error);
        QCOMPARE(errorText(error), QString("该申请状态不允许此操作"));
    }
}

// Each row spoils one spot inside an otherwise well-formed envelope: a list element, the stats,
// the list itself, or a count that is not whole.
void MachineryProviderTest::malformedListsEndInTheErrorState_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("pending list element") << "/machinery/pending-list" << QByteArray(R"({"list":[3]})");
    QTest::newRow("pending stats") << "/machinery/pending-list" << QByteArray(R"({"list":[],"stats":"x"})");
    QTest::newRow("dispatched list") << "/machinery/dispatched-list" << QByteArray(R"({"list":{"id":1}})");
    QTest::newRow("dispatched stats") << "/machinery/dispatched-list" << QByteArray(R"({"stats":{"totalCount":1.5}})");
}

void MachineryProviderTest::malformedListsEndInTheErrorState()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, data);
    MachineryWorld w;
    w.server.on("GET", w.route(path), FakeResponse::json(okEnvelope(data)));
    const DispatchedListKey key;
    const bool pending = path.endsWith("pending-list");
    bool hasError = false;
    bool formatError = false;
    // Generic because the two queries have different state types. A failing QVERIFY leaves only
    // the lambda, so the flags start as false and are checked outside it.
    auto note = [&](const auto& s) {
        QVERIFY(w.settled(s));
        // An error alone is not enough: no value may be present either, so a partly read list
        // cannot reach the page.
        hasError = s.hasError() && !s.hasValue();
        formatError = s.hasError() && exceptionAs<FormatError>(s.error()) != nullptr;
    };
    if (pending)
        note(w.store->watch(machineryPendingListProvider, &w.page, [] {}));
    else
        note(w.store->watch(dispatchedListProvider(key), &w.page, [] {}));
    QVERIFY(hasError);
    QVERIFY(formatError);
}

VARDELO_TEST_MAIN(MachineryProviderTest)
#include "machinery_provider_test.moc"
