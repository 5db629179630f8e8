/*
 * Exercises the maintenance service, its actions and its store providers against a fake HTTP
 * server. The fixture sets a default answer for each route and registers the feature; a test
 * replaces an answer before the call that should receive it. Direct calls are run to their end and
 * give a value or an error, while provider tests watch a state and wait until its fetch is over.
 * The server's request log then shows which paths, bodies and repeats were sent. Each test run
 * builds its own fixture, so answers and logged requests don't carry over.
 */
#include "support/test_main.h"

#include "providers/maintenance_provider.h"
#include "repair/repair_helpers.h"
#include "services/maintenance_service.h"
#include "state/store.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// The argument is pasted in unquoted, so it must be JSON itself: "null" gives
// {"code":200,"data":null}, and a text needs its own quotes.
QByteArray maintenanceOk(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

// Two overdue, one soon, four normal (one by default), in the server's order.
const QByteArray kSevenStatuses = R"([
  {"vehicle_id":1,"status":"overdue"},{"vehicle_id":2,"status":"normal"},{"vehicle_id":3,"status":"soon"},
  {"vehicle_id":4,"status":"normal"},{"vehicle_id":5,"status":"overdue"},{"vehicle_id":6},
  {"vehicle_id":7,"status":"normal"}])";

// Supplies a working default for the three routes, so a test only sets the answer it is about.
// Registering a route again makes later requests to it get the new answer.
struct MaintenanceFixture : testsupport::StoreWorld {
    // Passed to watch as the context object. As a member of the derived struct it is destroyed
    // before the StoreWorld base.
    QObject page;

    MaintenanceFixture()
    {
        server.on("GET", "/api/maintenance/list", FakeResponse::json(maintenanceOk(kSevenStatuses)));
        // The wildcard matches any vehicle id, so one answer serves all histories.
        server.on("GET", "/api/maintenance/records/*",
                  FakeResponse::json(maintenanceOk(R"([{"id":1,"maintenance_date":"2026-01-02"}])")));
        server.on("POST", "/api/maintenance/record", FakeResponse::json(R"({"code":200,"msg":"已记录"})"));
        // Done in the constructor, so the feature is registered before a test body reads or
        // watches a provider.
        registerMaintenanceFeature(store);
    }

    // Builds a new service on each call, all of them over env.http(), so an offline sink set there
    // beforehand applies to it.
    MaintenanceService service() { return MaintenanceService(env.http()); }
    // Looks at the first logged post only. A test that posts twice must clear the log in between,
    // or it compares the old body again.
    QString sentRecord() const { return canonical(server.requests("POST", "/api/maintenance/record").value(0).body); }

    // Waits until none of the given states is fetching, then runs settle(). The states are
    // captured by reference so that each poll sees their current condition, and a failed wait
    // skips settle() and returns false.
    template<class... Q>
    bool settled(const Q&... states)
    {
        return server.waitFor([&] { return (!states.isFetching() && ...); }) && settle();
    }
};

// Leaves out both readings and both texts; recordBodyHasTenKeysInOrder shows what is sent in their
// place.
QCoro::Task<QString> recordWithoutReadings(MaintenanceService s)
{
    return s.recordMaintenance(3, QStringLiteral("2026-05-01"), std::nullopt, std::nullopt, {}, {});
}

} // namespace

class MaintenanceServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listKeepsOrderAndNullIsEmpty();
    void historyOfAVehicleByItsId();
    void badShapesFailTheWholeList_data();
    void badShapesFailTheWholeList();
    void refusalsCarryMsgOrTheCallsText_data();
    void refusalsCarryMsgOrTheCallsText();
    void recordBodyHasTenKeysInOrder();
    void recordAnswerTexts_data();
    void recordAnswerTexts();
    void failedRecordPostIsNeverQueued();
    void countsFollowTheStatusList();
    void signInResetsListAndEveryHistory();
};

void MaintenanceServiceTest::listKeepsOrderAndNullIsEmpty()
{
    MaintenanceFixture f;
    const auto list = run(f.service().getStatusList());
    QVERIFY2(!list.error, qPrintable(list.error.value_or(QString())));
    QList<qint64> ids;
    for (const MaintenanceStatus& s : *list.value)
        ids << s.vehicleId;
    QCOMPARE(ids, (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
    // Index 5 is vehicle 6, the entry without a status key, so this is the model's default
    // arriving through the service.
    QCOMPARE(list.value->at(5).status, QString("normal"));
    QVERIFY(f.server.requests("GET", "/api/maintenance/list")[0].query.isEmpty());

    // Data may be null or missing altogether, and code 202 counts as success just like 200. In
    // each case the result is a present but empty list, not an error.
    for (const QByteArray body : {QByteArray(R"({"code":200,"data":null})"), QByteArray(R"({"code":202})")}) {
        f.server.on("GET", "/api/maintenance/list", FakeResponse::json(body));
        f.server.on("GET", "/api/maintenance/records/*", FakeResponse::json(body));
        QCOMPARE(run(f.service().getStatusList()).value->size(), 0);
        QCOMPARE(run(f.service().getRecords(5)).value->size(), 0);
    }
}

void MaintenanceServiceTest::historyOfAVehicleByItsId()
{
    MaintenanceFixture f;
    // The ids run 8 then 5, so the index checks below would notice a sort by id.
    f.server.on("GET", "/api/maintenance/records/*", FakeResponse::json(maintenanceOk(R"([
        {"id":8,"maintenance_date":"2026-03-01","cost":120.5},{"id":5,"maintenance_type":"repair"}])")));
    const auto history = run(f.service().getRecords(17));
    QVERIFY2(!history.error, qPrintable(history.error.value_or(QString())));
    QCOMPARE(history.value->size(), 2);
    QCOMPARE(history.value->at(0).id, 8);
    QCOMPARE(history.value->at(0).cost, 120.5);
    QCOMPARE(history.value->at(1).maintenanceType, QString("repair"));
    const auto sent = f.server.requests("GET", "/api/maintenance/records/*");
    QCOMPARE(sent.size(), 1);
    // The vehicle id travels as the last path segment, not as a query parameter.
    QCOMPARE(sent[0].target, QByteArray("/api/maintenance/records/17"));
}

// Each row is wrapped in a code 200 envelope, so the failure must come from the shape of the data
// and not from a refusal.
void MaintenanceServiceTest::badShapesFailTheWholeList_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("list as object") << false << QByteArray(R"({"vehicle_id":1})");
    // A JSON string whose text happens to look like a list; it must not be parsed a second time.
    QTest::newRow("list as text") << false << QByteArray(R"("[]")");
    // The good first element doesn't rescue the list: no partial result is returned and the bad
    // element isn't skipped.
    QTest::newRow("one element not an object") << false << QByteArray(R"([{"vehicle_id":1},2])");
    QTest::newRow("one field of the wrong type") << false << QByteArray(R"([{"vehicle_id":1},{"remaining_days":"3"}])");
    QTest::newRow("history as object") << true << QByteArray(R"({"id":1})");
    QTest::newRow("history cost as text") << true << QByteArray(R"([{"id":1},{"id":2,"cost":"9"}])");
}

void MaintenanceServiceTest::badShapesFailTheWholeList()
{
    QFETCH(bool, history);
    QFETCH(QByteArray, data);
    MaintenanceFixture f;
    f.server.on("GET", history ? "/api/maintenance/records/*" : "/api/maintenance/list",
                FakeResponse::json(maintenanceOk(data)));
    // The two calls yield different value types, so only their errors, which share a type, can
    // meet in one conditional.
    const auto out = history ? run(f.service().getRecords(1)).error : run(f.service().getStatusList()).error;
    QVERIFY(out);
}

void MaintenanceServiceTest::refusalsCarryMsgOrTheCallsText_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    // The HTTP status, which is separate from the code inside the body: a refusal can arrive with
    // status 200.
    QTest::addColumn<int>("status");
    const QByteArray withMsg = R"({"code":400,"msg":"无权查看"})";
    const QByteArray withoutMsg = R"({"code":400})";
    QTest::newRow("list, msg") << "list" << withMsg << "无权查看" << 200;
    QTest::newRow("list, no msg") << "list" << withoutMsg << "获取保养列表失败" << 200;
    QTest::newRow("history, msg") << "history" << withMsg << "无权查看" << 200;
    QTest::newRow("history, no msg") << "history" << withoutMsg << "获取保养记录失败" << 200;
    QTest::newRow("record, msg") << "record" << withMsg << "无权查看" << 200;
    QTest::newRow("record, no msg") << "record" << withoutMsg << "记录失败" << 200;
    // 201 is a refusal here even though 202 passes as success elsewhere in these tests. A null msg
    // counts as missing, so the call's own text is used.
    QTest::newRow("record, code 201") << "record" << QByteArray(R"({"code":201,"msg":null})") << "记录失败" << 200;
    // An error status with an envelope is a refusal like any other.
    QTest::newRow("list, 403 envelope") << "list" << QByteArray(R"({"code":403,"msg":"禁止访问"})") << "禁止访问"
                                        << 403;
}

void MaintenanceServiceTest::refusalsCarryMsgOrTheCallsText()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    QFETCH(int, status);
    MaintenanceFixture f;
    // All three routes get the same answer, so only the call named by the row decides which
    // fallback text can appear.
    f.server.on("GET", "/api/maintenance/list", FakeResponse::json(answer, status));
    f.server.on("GET", "/api/maintenance/records/*", FakeResponse::json(answer, status));
    f.server.on("POST", "/api/maintenance/record", FakeResponse::json(answer, status));
    std::optional<QString> told;
    if (call == u"list")
        told = run(f.service().getStatusList()).error;
    else if (call == u"history")
        told = run(f.service().getRecords(2)).error;
    else
        told = run(recordWithoutReadings(f.service())).error;
    // Compared as optionals, so a call that succeeds fails the test instead of passing for an
    // empty message.
    QCOMPARE(told, std::optional<QString>(error));
}

void MaintenanceServiceTest::recordBodyHasTenKeysInOrder()
{
    MaintenanceFixture f;
    QCOMPARE(*run(recordWithoutReadings(f.service())).value, QString("已记录"));
    // Missing readings go out as 0.0 and missing texts as empty strings; no key is dropped. The
    // comparison is on text, so key order and the ".0" of whole reals count too.
    QCOMPARE(f.sentRecord(),
             QString(R"({"vehicle_id":3,"maintenance_date":"2026-05-01","current_hours":0.0,"current_km":0.0,)"
                     R"("maintenance_type":"regular","description":"","cost":0.0,"parts_info":[],"operator_name":"",)"
                     R"("remark":""})"));
    // The key lets a server recognise a repeat of the same post.
    QVERIFY(!f.server.requests("POST", "/api/maintenance/record")[0].header("Idempotency-Key").isEmpty());

    // Through the actions, with readings: whole readings still travel as reals.
    f.server.clearRequests();
    MaintenanceActions& actions = f.store.read(maintenanceActionsProvider);
    // The two readings come before the two texts. 1300.0 must appear in the body as 1300.0, not
    // 1300, next to the fractional 8000.5.
    const auto out = run(actions.record(17, "2026-05-02", 1300.0, 8000.5, "更换机油滤芯", "王五"));
    QCOMPARE(out.value, std::optional<QString>("已记录"));
    QCOMPARE(f.sentRecord(),
             QString(R"({"vehicle_id":17,"maintenance_date":"2026-05-02","current_hours":1300.0,"current_km":8000.5,)"
                     R"("maintenance_type":"regular","description":"更换机油滤芯","cost":0.0,"parts_info":[],)"
                     R"("operator_name":"王五","remark":""})"));
}

void MaintenanceServiceTest::recordAnswerTexts_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("value");
    // An empty text in "value" or "error" means that this side is expected to be absent.
    QTest::addColumn<QString>("error");
    QTest::newRow("202, msg null") << QByteArray(R"({"code":202,"msg":null})") << "保存成功" << "";
    // Without a msg the fixed success text is used; the returned data doesn't influence it.
    QTest::newRow("200 without msg") << QByteArray(R"({"code":200,"data":{"id":4}})") << "保存成功" << "";
    QTest::newRow("200 with msg") << QByteArray(R"({"code":200,"msg":"保养已记录"})") << "保养已记录" << "";
    QTest::newRow("400 with msg") << QByteArray(R"({"code":400,"msg":"日期无效"})") << "" << "日期无效";
    QTest::newRow("400, msg null") << QByteArray(R"({"code":400,"msg":null})") << "" << "记录失败";
}

void MaintenanceServiceTest::recordAnswerTexts()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, value);
    QFETCH(QString, error);
    MaintenanceFixture f;
    f.server.on("POST", "/api/maintenance/record", FakeResponse::json(answer));
    const auto out = run(recordWithoutReadings(f.service()));
    // value_or folds an absent side into an empty text to match the table, so each row checks both
    // sides of the outcome.
    QCOMPARE(out.value.value_or(QString()), value);
    QCOMPARE(out.error.value_or(QString()), error);
}

void MaintenanceServiceTest::failedRecordPostIsNeverQueued()
{
    MaintenanceFixture f;
    QueueSink sink;
    // Installed before the post, so that a count of 0 afterwards means the failed request wasn't
    // handed over for later sending.
    f.env.http().setOfflineSink(&sink);
    f.server.on("POST", "/api/maintenance/record", FakeResponse::drop());
    const auto out = run(recordWithoutReadings(f.service()));
    QVERIFY(out.error);
    // The wording isn't pinned, only that the user gets some message.
    QVERIFY(!out.error->isEmpty());
    QCOMPARE(sink.queued, 0);
}

void MaintenanceServiceTest::countsFollowTheStatusList()
{
    MaintenanceFixture f;
    // Only the counts are watched; the list is loaded because they depend on it, which is why one
    // list request is expected below.
    const auto& counts = f.store.watch(maintenanceAlertCountsProvider, &f.page, [] {});
    QVERIFY(f.settled(counts));
    // The first number is overdue, the second soon: vehicles 1 and 5, then vehicle 3.
    QCOMPARE(counts.value(), (MaintenanceAlertCounts{2, 1}));
    QCOMPARE(f.server.count("GET", "/api/maintenance/list"), 1);

    // A reload of the list recounts.
    f.server.on("GET", "/api/maintenance/list",
                FakeResponse::json(maintenanceOk(R"([{"status":"soon"},{"status":"soon"},{"status":"Overdue"}])")));
    // Invalidates the list and not the counts, so a new count can only come from the dependency.
    f.store.invalidate(maintenanceStatusListProvider);
    // Waiting for "not fetching" alone could end at once on the old counts, before the reload
    // begins. The expected soon value rules that out, and hasValue() is tested first so that
    // value() is only asked for when there is one.
    QVERIFY(f.server.waitFor([&] { return !counts.isFetching() && counts.hasValue() && counts.value().soon == 2; }));
    // "Overdue" with a capital isn't counted, so the three entries give 0 overdue and 2 soon.
    QCOMPARE(counts.value(), (MaintenanceAlertCounts{0, 2}));

    // Data null: nothing to count.
    f.server.on("GET", "/api/maintenance/list", FakeResponse::json(maintenanceOk("null")));
    f.store.invalidate(maintenanceStatusListProvider);
    QVERIFY(f.server.waitFor([&] { return !counts.isFetching() && counts.hasValue() && counts.value().soon == 0; }));
    QCOMPARE(counts.value(), (MaintenanceAlertCounts{0, 0}));

    // The list's failure is the counts' failure.
    f.server.on("GET", "/api/maintenance/list", FakeResponse::json(R"({"code":500,"msg":"数据库繁忙"})"));
    f.store.invalidate(maintenanceStatusListProvider);
    QVERIFY(f.server.waitFor([&] { return !counts.isFetching() && counts.hasError(); }));
    QCOMPARE(counts.errorMessage(), QString("数据库繁忙"));
    // The list holds the same message, so the counts pass the server's msg on without rewording
    // it.
    QCOMPARE(f.store.read(maintenanceStatusListProvider).errorMessage(), QString("数据库繁忙"));
}

void MaintenanceServiceTest::signInResetsListAndEveryHistory()
{
    MaintenanceFixture f;
    // The counts aren't named, since they are derived from the list and follow its reset.
    QCOMPARE(f.store.hooks().userScopedNames(),
             (QStringList{"maintenanceStatusListProvider", "maintenanceRecordsProvider"}));
    const auto& list = f.store.watch(maintenanceStatusListProvider, &f.page, [] {});
    const auto& counts = f.store.watch(maintenanceAlertCountsProvider, &f.page, [] {});
    const auto& first = f.store.watch(maintenanceRecordsProvider(3), &f.page, [] {});
    const auto& second = f.store.watch(maintenanceRecordsProvider(9), &f.page, [] {});
    QVERIFY(f.settled(list, counts, first, second));
    // Four watches but three requests: the list and the counts share one, and each of the two
    // histories makes its own.
    QCOMPARE(f.server.requests().size(), 3);

    // Changed before the reset, so the counts at the end can only come from the second load.
    f.server.on("GET", "/api/maintenance/list", FakeResponse::json(maintenanceOk(R"([{"status":"overdue"}])")));
    f.store.hooks().resetUserScoped(f.store);
    // Waits for the three repeat requests first, as nothing may be fetching yet just after the
    // reset and settled() would then return too early.
    QVERIFY(f.server.waitFor([&] { return f.server.requests().size() == 6; }));
    QVERIFY(f.settled(list, counts, first, second));
    // Two histories loaded twice each; of the six requests that leaves two for the list.
    QCOMPARE(f.server.count("GET", "/api/maintenance/records/*"), 4);
    QCOMPARE(counts.value(), (MaintenanceAlertCounts{1, 0}));
}

VARDELO_TEST_MAIN(MaintenanceServiceTest)
#include "maintenance_service_test.moc"
