// The dispatch client against the fake server: what each call sends, that 202 counts as
// success, the failure texts, the answers' shapes; and the cached queries: the list family's
// keys and registry, what a change refreshes (and in which order), that a failure refreshes
// nothing, and the realtime event.
#include "support/test_main.h"

#include "dispatch/dispatch_helpers.h"

#include "core/app_error.h"
#include "services/app_context.h"
#include "state/realtime_family_registry.h"

using namespace dispatchtest;
using testsupport::outcomeOf;

namespace {

// Runs one service call by name; its failure, if any.
std::exception_ptr runDispatchCall(DispatchService& service, const QString& call)
{
    // The names come from the data tables, and the fixed arguments here (id 12, assignee 4, the
    // texts) are the ones the expected paths and bodies in eachCallSends_data are written for;
    // change them together. outcomeOf gives either a value or an error, and the error is null when
    // the call succeeded.
    if (call == u"listReports")
        return outcomeOf(service.listReports(QStringLiteral("tip_off"))).error;
    // The same service method as above without a category, kept as its own name because the
    // request must then carry no query.
    if (call == u"listAll")
        return outcomeOf(service.listReports(std::nullopt)).error;
    if (call == u"myReports")
        return outcomeOf(service.myReports()).error;
    if (call == u"getStats")
        return outcomeOf(service.getStats()).error;
    if (call == u"getDetail")
        return outcomeOf(service.getDetail(12)).error;
    if (call == u"create")
        return outcomeOf(service.create(jr::parse(R"({"category":"hazard","title":"积水"})"))).error;
    if (call == u"getAssignees")
        return outcomeOf(service.getAssignees()).error;
    if (call == u"updateStatus")
        return outcomeOf(service.updateStatus(12, QStringLiteral("processing"))).error;
    if (call == u"assign")
        return outcomeOf(service.assign(12, 4)).error;
    if (call == u"addProgress")
        return outcomeOf(service.addProgress(12, QStringLiteral("已到场"))).error;
    // Ends the process, so a mistyped name in a table cannot return a null error and pass for
    // success. As qFatal does not return, no return statement is needed after it.
    qFatal("unknown call");
}

// Notes which of the three queries (and two list members) start fetching, in order.
struct DispatchRefreshLog {
    // A reference, so the world must outlive the log. The tests declare the world first, which
    // means that the log is destroyed before it.
    DispatchWorld& w;
    // Stands in for a page: all four watches are registered on this object, which keeps the
    // queries watched for as long as the log exists.
    QObject watcher;
    // Each name is entered once, at the first moment its query is seen fetching, so the list gives
    // the order of the starts and not the number of fetches.
    QStringList started;
    QList<std::function<bool()>> fetching;

    explicit DispatchRefreshLog(DispatchWorld& world) : w(world)
    {
        // The names are what the tests compare. A further query tracked here would also change the
        // count of four they wait for and the lists they expect.
        track(myDispatchReportsProvider, "my");
        track(dispatchStatsProvider, "stats");
        track(dispatchReportsProvider(std::nullopt), "overview");
        // One category next to the overview shows that a change reaches several members of the
        // list family and not just the one without a category.
        track(dispatchReportsProvider(QStringLiteral("hazard")), "hazard");
    }
    // Two overloads because the arguments live differently long: a plain query is a global
    // constant and can be kept by address, while a family member is made on the spot by the call
    // and must be copied.
    template<class T>
    void track(const QueryDef<T>& def, const QString& name)
    {
        const QueryDef<T>* d = &def; // definitions are global constants
        note([d](Store& s) { return s.read(*d).isFetching(); }, name, [d](Store& s, QObject* c, std::function<void()> f) {
            s.watch(*d, c, std::move(f));
        });
    }
    // The member is captured by value. The argument is a temporary that ends with the statement in
    // the constructor, and a pointer to it would dangle by the time the callbacks run.
    template<class K, class T>
    void track(const FamilyMember<K, T>& member, const QString& name)
    {
        note([member](Store& s) { return s.read(member).isFetching(); }, name,
             [member](Store& s, QObject* c, std::function<void()> f) { s.watch(member, c, std::move(f)); });
    }
    // Joins both kinds of query behind plain functions: one that tells whether the query is
    // fetching, kept for ready(), and one that starts the watch with the callback that writes the
    // log.
    void note(std::function<bool(Store&)> isFetching, const QString& name,
              const std::function<void(Store&, QObject*, std::function<void()>)>& watch)
    {
        Store* store = w.store.get();
        fetching << [store, isFetching] { return isFetching(*store); };
        // The callback captures this, so the log must stay where it was built; its QObject member
        // already forbids copying.
        watch(*store, &watcher, [this, store, isFetching, name] {
            // The store also notifies when a fetch ends, so the callback asks for the state first.
            // A second start of the same query is ignored.
            if (isFetching(*store) && !started.contains(name))
                started << name;
        });
    }
    // To be called before the action under test. Watching sets off the first fetches, which also
    // land in the log; this waits until none is running and then empties it, so that later names
    // stem from the action.
    bool ready()
    {
        // When the first wait runs out, settle() is skipped and the result is false, so callers
        // should check the result before they go on.
        const bool ok = w.waitUntil([this] { return std::none_of(fetching.begin(), fetching.end(), [](auto& f) { return f(); }); })
                        && w.settle();
        started.clear();
        return ok;
    }
};

} // namespace

// Every slot builds its own world, as every table row does. Some tests use a bare DispatchService
// on the app's HTTP client, while those about caching go through the store's queries and actions.
class DispatchServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachCallSends_data();
    void eachCallSends();
    void refusals_data();
    void refusals();
    void answerShapes();
    void registration();
    void listMembersAreTheirKeys();
    void actionsRefreshAfterSuccessOnly_data();
    void actionsRefreshAfterSuccessOnly();
    void realtimeEventRefetchesRegisteredMembers();
};

void DispatchServiceTest::eachCallSends_data()
{
    // One row for each call: the name for runDispatchCall, then the request expected from it. The
    // query is compared in decoded form and the body as JSON, so spacing in these texts does not
    // matter.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("body"); // empty: none

    // A category becomes a query item, and the row below, for all matters, expects none. These two
    // rows share a path and differ only in that.
    QTest::newRow("list of a category") << "listReports" << "GET" << "/dispatch/reports" << "category=tip_off" << "";
    QTest::newRow("list of all") << "listAll" << "GET" << "/dispatch/reports" << "" << "";
    QTest::newRow("my matters") << "myReports" << "GET" << "/dispatch/my-reports" << "" << "";
    QTest::newRow("statistics") << "getStats" << "GET" << "/dispatch/stats" << "" << "";
    QTest::newRow("detail") << "getDetail" << "GET" << "/dispatch/reports/12" << "" << "";
    QTest::newRow("assignees") << "getAssignees" << "GET" << "/dispatch/assignees" << "" << "";
    QTest::newRow("create") << "create" << "POST" << "/dispatch/reports" << "" << R"({"category":"hazard","title":"积水"})";
    QTest::newRow("status") << "updateStatus" << "POST" << "/dispatch/reports/12/status" << "" << R"({"status":"processing"})";
    QTest::newRow("assign") << "assign" << "POST" << "/dispatch/reports/12/assign" << "" << R"({"assignee_id":4})";
    QTest::newRow("progress") << "addProgress" << "POST" << "/dispatch/reports/12/progress" << "" << R"({"content":"已到场"})";
}

void DispatchServiceTest::eachCallSends()
{
    QFETCH(QString, call);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, body);
    DispatchWorld w;
    // 202 is success for every call.
    w.server.on("GET", api("/dispatch/*"), FakeResponse::json(R"({"code":202,"data":null})"));
    // The detail needs an object, as null data makes it fail. Its path also matches the wider
    // pattern above, so this narrower answer has to win for /dispatch/reports/12.
    w.server.on("GET", api("/dispatch/reports/*"), FakeResponse::json(R"({"code":202,"data":{"id":12}})"));
    w.server.on("POST", api("/dispatch/*"), FakeResponse::json(R"({"code":202,"msg":"已受理"})"));
    // Whatever building the world has sent is dropped, so the count of one further down belongs to
    // the call alone.
    w.server.clearRequests();
    DispatchService service(w.app->http());
    const std::exception_ptr error = runDispatchCall(service, call);
    QVERIFY2(!error, qPrintable(errorText(error)));
    const QList<FakeRequest> sent = w.server.requests(method.toUtf8(), api(path));
    QCOMPARE(sent.size(), 1);
    // No query at all unless a category is given.
    QCOMPARE(sent[0].query.query(QUrl::FullyDecoded), query);
    // Looks at the raw target as well, because a trailing "?" with nothing after it would also
    // read as an empty query and pass the comparison above.
    QCOMPARE(sent[0].target.contains('?'), !query.isEmpty());
    // A call without a body must send no bytes at all, not even an empty JSON object. Where there
    // is a body, both sides are parsed before they are compared.
    if (body.isEmpty())
        QVERIFY(sent[0].body.isEmpty());
    else
        QCOMPARE(jr::parse(sent[0].body), jr::parse(body.toUtf8()));
}

void DispatchServiceTest::refusals_data()
{
    // The second column is the text the user gets when the server gives no reason. Several calls
    // share one text, but listing all matters and reading one's own do not.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("fallback");
    QTest::newRow("list") << "listAll" << "获取列表失败";
    QTest::newRow("my matters") << "myReports" << "获取失败";
    QTest::newRow("statistics") << "getStats" << "获取失败";
    QTest::newRow("detail") << "getDetail" << "获取详情失败";
    QTest::newRow("create") << "create" << "上报失败";
    QTest::newRow("assignees") << "getAssignees" << "获取失败";
    QTest::newRow("status") << "updateStatus" << "操作失败";
    QTest::newRow("assign") << "assign" << "指派失败";
    QTest::newRow("progress") << "addProgress" << "更新失败";
}

void DispatchServiceTest::refusals()
{
    QFETCH(QString, call);
    QFETCH(QString, fallback);
    DispatchWorld w;
    DispatchService service(w.app->http());
    // Without a msg: the call's own text; with one: the server's.
    for (const auto& [body, expected] : {std::pair{QByteArray(R"({"code":400})"), fallback},
                                         std::pair{QByteArray(R"({"code":403,"msg":"无权操作"})"), QString("无权操作")}}) {
        // Both methods get the answer, because the row decides whether the call is a GET or a
        // POST. The second round of the loop replaces the answers of the first.
        w.server.on("GET", api("/dispatch/*"), FakeResponse::json(body));
        w.server.on("POST", api("/dispatch/*"), FakeResponse::json(body));
        const std::exception_ptr error = runDispatchCall(service, call);
        // Checked before the text, so that a refusal taken for a success is reported as such and
        // not as a wrong message.
        QVERIFY(error);
        QCOMPARE(errorText(error), expected);
    }
}

void DispatchServiceTest::answerShapes()
{
    DispatchWorld w;
    DispatchService service(w.app->http());
    // Null data: empty lists and an empty statistics object.
    w.server.on("GET", api("/dispatch/*"), FakeResponse::json(R"({"code":200,"data":null})"));
    // These calls must yield a value and not an error, for the value is dereferenced directly.
    // Null data stands for an empty result here, unlike in the detail further down.
    QCOMPARE(outcomeOf(service.listReports(std::nullopt)).value->size(), 0);
    QCOMPARE(outcomeOf(service.myReports()).value->size(), 0);
    QCOMPARE(*outcomeOf(service.getStats()).value, DispatchStats());
    QCOMPARE(outcomeOf(service.getAssignees()).value->size(), 0);

    // The statistics keep each figure's text form; assignees are read in the server's order.
    w.server.on("GET", api("/dispatch/stats"),
                okJson(R"({"today_total":3,"processing":"2","month_by_category":[{"category":"hazard","c":3}]})"));
    w.server.on("GET", api("/dispatch/assignees"), okJson(R"([{"id":3,"name":"甲"},{"id":4}])"));
    const DispatchStats stats = *outcomeOf(service.getStats()).value;
    // The number 3 and the text "2" both end up as text, and the key missing from the answer reads
    // as "0". The monthly count is treated the same way, so 3 becomes "3".
    QCOMPARE(stats.todayTotal, QString("3"));
    QCOMPARE(stats.processing, QString("2"));
    QCOMPARE(stats.todayDone, QString("0"));
    QCOMPARE(stats.monthByCategory, (QList<DispatchMonthCount>{{QString("hazard"), QString("3")}}));
    // The second assignee has no name and is kept with an empty one, rather than being dropped or
    // failing the whole list.
    QCOMPARE(*outcomeOf(service.getAssignees()).value,
             (QList<DispatchAssignee>{{3, QString("甲")}, {4, QString()}}));

    // Wrong shapes fail: a detail that is no object, a list that is none, a bad record in a list.
    w.server.on("GET", api("/dispatch/reports/*"), okJson(R"([{"id":1}])"));
    QVERIFY(outcomeOf(service.getDetail(1)).error);
    // Null counts as an empty list elsewhere, but a detail has no empty form, so the call must
    // fail.
    w.server.on("GET", api("/dispatch/reports/*"), okJson("null"));
    QVERIFY(outcomeOf(service.getDetail(1)).error);
    w.server.on("GET", api("/dispatch/reports"), okJson(R"({"id":1})"));
    QVERIFY(outcomeOf(service.listReports(std::nullopt)).error);
    // The second record has a text where the id should be a number. One bad record fails the whole
    // list, so the caller never gets a list with matters quietly left out.
    w.server.on("GET", api("/dispatch/reports"), okJson(R"([{"id":1},{"id":"2"}])"));
    QVERIFY(outcomeOf(service.listReports(std::nullopt)).error);
    // An empty array is not taken for an empty statistics object; only null is.
    w.server.on("GET", api("/dispatch/stats"), okJson("[]"));
    QVERIFY(outcomeOf(service.getStats()).error);
    // The list itself is fine and its first record is valid; the bare text in second place is
    // enough to fail it.
    w.server.on("GET", api("/dispatch/assignees"), okJson(R"([{"id":3},"乙"])"));
    QVERIFY(outcomeOf(service.getAssignees()).error);
}

void DispatchServiceTest::registration()
{
    DispatchWorld w;
    // Compares the whole list, so a provider that is added, renamed or no longer registered shows
    // up here. Queries scoped to the user hold personal data, which is why the registration is
    // pinned down.
    QCOMPARE(w.store->hooks().userScopedNames(),
             (QStringList{"dispatchReportsProvider", "dispatchStatsProvider", "myDispatchReportsProvider"}));
    // The single event name through which the server can refresh these queries; the last test
    // sends it.
    QCOMPARE(w.store->hooks().realtimeEvents(), QStringList{"dispatch_updated"});
}

void DispatchServiceTest::listMembersAreTheirKeys()
{
    DispatchWorld w;
    QObject page;
    // None is all matters; the empty text is a code of its own.
    const auto& all = w.store->watch(dispatchReportsProvider(std::nullopt), &page, [] {});
    const auto& empty = w.store->watch(dispatchReportsProvider(QString()), &page, [] {});
    const auto& hazard = w.store->watch(dispatchReportsProvider(QStringLiteral("hazard")), &page, [] {});
    QVERIFY(w.waitUntil([&] { return all.hasValue() && empty.hasValue() && hazard.hasValue(); }));
    const QList<FakeRequest> sent = w.server.requests("GET", api("/dispatch/reports"));
    // Three requests for three members: none and the empty text must not share a cache entry,
    // though both could be taken for "no category".
    QCOMPARE(sent.size(), 3);
    // The three go out together: they may arrive in any order.
    const auto sentFor = [&](const std::optional<QString>& category) {
        return std::count_if(sent.cbegin(), sent.cend(), [&](const FakeRequest& r) {
            return category ? r.query.hasQueryItem("category") && r.queryValue("category") == *category
                            : !r.query.hasQueryItem("category");
        });
    };
    QCOMPARE(sentFor(std::nullopt), 1);
    QCOMPARE(sentFor(QString()), 1);
    QCOMPARE(sentFor(QStringLiteral("hazard")), 1);
    const RealtimeFamilyRegistry& registry = w.store->read(realtimeFamilyRegistryProvider);
    // The registry lists the keys in the order in which the members were first watched, and the
    // refresh order checked in the later tests has the same shape: the overview before hazard.
    QCOMPARE(registry.keys(dispatchReportsProvider),
             (QList<DispatchCategoryKey>{std::nullopt, QString(), QStringLiteral("hazard")}));

    // A member stays cached without watchers: read again, nothing is fetched.
    w.store->unwatch(dispatchReportsProvider(QStringLiteral("hazard")), &page);
    w.settle();
    QVERIFY(w.store->read(dispatchReportsProvider(QStringLiteral("hazard"))).hasValue());
    // Still the three requests from the start, so the read was served from the cache.
    QCOMPARE(w.gets("/dispatch/reports"), 3);
}

void DispatchServiceTest::actionsRefreshAfterSuccessOnly_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    // Four actions with two outcomes each give eight rows, and the row for invalidate alone makes
    // nine. The path carries id 5, which the calls in the test use too.
    for (const auto& [action, path] : {std::pair{"create", "/dispatch/reports"}, std::pair{"status", "/dispatch/reports/5/status"},
                                       std::pair{"assign", "/dispatch/reports/5/assign"},
                                       std::pair{"progress", "/dispatch/reports/5/progress"}}) {
        QTest::addRow("%s accepted", action) << action << path << true;
        QTest::addRow("%s refused", action) << action << path << false;
    }
    QTest::newRow("invalidate alone") << "invalidate" << "" << true;
}

void DispatchServiceTest::actionsRefreshAfterSuccessOnly()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    DispatchWorld w;
    w.server.on("POST", api(path),
                accepted ? FakeResponse::json(R"({"code":200,"msg":"ok"})") : FakeResponse::json(R"({"code":400,"msg":"不能操作"})"));
    DispatchRefreshLog log(w);
    // The first fetches must be over and forgotten before the action runs, or their names would
    // pass for a refresh.
    QVERIFY(log.ready());

    DispatchActions& actions = w.store->read(dispatchActionsProvider);
    // Starts without an error. The invalidate row assigns nothing to it, so the check for success
    // below holds there by itself and the refresh list is what counts.
    testsupport::Outcome<void> out;
    if (action == u"create")
        out = outcomeOf(actions.create(jr::parse(R"({"title":"x"})")));
    else if (action == u"status")
        out = outcomeOf(actions.updateStatus(5, QStringLiteral("done")));
    else if (action == u"assign")
        out = outcomeOf(actions.assign(5, 3));
    else if (action == u"progress")
        out = outcomeOf(actions.addProgress(5, QStringLiteral("x")));
    else
        actions.invalidate();
    if (!accepted) {
        // The server's text reaches the caller unchanged, and nothing is fetched again.
        QCOMPARE(errorText(out.error), QString("不能操作"));
        // Lets a refresh that was started wrongly show itself before the empty log is checked.
        QVERIFY(w.settle());
        QCOMPARE(log.started, QStringList());
        return;
    }
    QVERIFY2(!out.error, qPrintable(errorText(out.error)));
    // Names are entered once each, so four entries mean that all four tracked queries have started
    // again.
    QVERIFY(w.waitUntil([&] { return log.started.size() == 4; }));
    // The order is part of the contract: my matters first, then the statistics, then the list
    // members with the overview ahead of the category.
    QCOMPARE(log.started, (QStringList{"my", "stats", "overview", "hazard"}));
}

void DispatchServiceTest::realtimeEventRefetchesRegisteredMembers()
{
    DispatchWorld w;
    DispatchRefreshLog log(w);
    QObject page;
    // A member without watchers: its value goes, and the next read fetches it again.
    const auto& quiet = w.store->watch(dispatchReportsProvider(QStringLiteral("dispute")), &page, [] {});
    QVERIFY(w.waitUntil([&] { return quiet.hasValue(); }));
    w.store->unwatch(dispatchReportsProvider(QStringLiteral("dispute")), &page);
    QVERIFY(log.ready());
    // Taken after everything has come to rest. This path is shared by all members of the list
    // family, while my matters and the statistics have paths of their own and do not count here.
    const int before = w.gets("/dispatch/reports");

    // The event's data is not read.
    QVERIFY(w.store->hooks().dispatchRealtime("dispatch_updated", jr::parse(R"({"id":"x"})"), *w.store));
    QVERIFY(w.waitUntil([&] { return log.started.size() == 4; }));
    QCOMPARE(log.started, (QStringList{"my", "stats", "overview", "hazard"}));
    QVERIFY(log.ready());
    // Two more requests, one for the overview and one for hazard. The member without watchers was
    // not fetched, so refreshing does not load lists that no page is showing.
    QCOMPARE(w.gets("/dispatch/reports"), before + 2);
    // The read finds no value and sets off the fetch itself. The wait below then sees the new
    // value arrive, with one more request.
    QVERIFY(!w.store->read(dispatchReportsProvider(QStringLiteral("dispute"))).hasValue());
    QVERIFY(w.waitUntil([&] { return w.store->read(dispatchReportsProvider(QStringLiteral("dispute"))).hasValue(); }));
    QCOMPARE(w.gets("/dispatch/reports"), before + 3);
}

// Also needs its moc output included below, because the test class is declared in this .cpp and
// not in a header.
VARDELO_TEST_MAIN(DispatchServiceTest)
#include "dispatch_service_test.moc"
