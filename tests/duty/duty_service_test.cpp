// The duty service and queries against the fake server: what each call sends, which answers
// give a record, none or a failure, the writes' refusals, what each action reloads and leaves
// alone, "duty_updated", and the reset at sign-out.
#include "support/test_main.h"

#include "duty/duty_helpers.h"

#include "core/app_error.h"
#include "providers/auth_provider.h"

#include <QUrlQuery>

using namespace dutytest;

namespace {

// The same day is written out in the rows of requests_data, so the two must be changed together.
const char* const kDutyDay = "2026-12-16";

// An admin signed in; the duty reads answer a record each.
struct DutyServiceWorld : testsupport::AppWorld {
    // The context object given to each watch. As a member of the derived struct it is destroyed
    // before the base's members.
    QObject watcher;

    // The default answers are registered before start(), so a read made while the app starts
    // already meets them. Tests replace an answer by registering the path again later.
    DutyServiceWorld()
    {
        server.on("GET", api("/duty/today"), okData(R"({"isMe":true})"));
        server.on("GET", api("/duty/reports"), okData(R"({"reports":[{"id":1}]})"));
        server.on("GET", api("/duty/board"), okData(R"({"items":[]})"));
        server.on("POST", api("/duty/*"), done());
        server.on("DELETE", api("/duty/vehicle-ops/*"), done());
        // Only the duty feature is registered, which lets the hook tests compare whole lists of
        // event and provider names.
        start({.role = "admin", .features = {registerDutyFeature}});
    }

    // A service made directly on the app's HTTP client, for tests that look at requests and
    // outcomes without the reloads that the actions add.
    DutyService service() { return DutyService(app->http()); }
    DutyActions& actions() { return store->read(dutyActionsProvider); }

    // GETs of `path` whose query holds `key`=`value` (any query without a key).
    int gets(const QString& path, const QString& key = {}, const QString& value = {}) const
    {
        // An empty key matches every query on the path. With a key, only requests whose query item
        // has exactly that value are counted.
        int n = 0;
        for (const FakeRequest& r : server.requests("GET", api(path)))
            if (key.isEmpty() || r.query.queryItemValue(key) == value)
                ++n;
        return n;
    }
    // Today, the reports of two dates, the board of one and one person's reports.
    QList<int> readCounts() const
    {
        // The order is a contract: 0 is today, 1 and 2 the reports of d1 and d2, 3 the board, 4
        // the reports of user 21. The tests name reloads by these indexes. Reports by date and by
        // person share one path, so only the query keeps them apart.
        return {gets("/duty/today"), gets("/duty/reports", "date", "d1"), gets("/duty/reports", "date", "d2"),
                gets("/duty/board", "date", "d1"), gets("/duty/reports", "user_id", "21")};
    }
    // Covers the same five queries as watchAll and readCounts; a query added to one has to be
    // added to the others. Counts alone are not enough, since a request is counted before its
    // answer has been taken in.
    bool anyFetching()
    {
        return store->read(dutyTodayProvider).isFetching() || store->read(dutyReportsProvider("d1")).isFetching()
            || store->read(dutyReportsProvider("d2")).isFetching() || store->read(dutyBoardProvider("d1")).isFetching()
            || store->read(dutyUserReportsProvider(21)).isFetching();
    }
    // Subscribes to the five queries with empty callbacks, so that they are in use when an action
    // or event arrives. True means that each was read exactly once and all is quiet, the starting
    // point for reloadedOnly.
    bool watchAll()
    {
        store->watch(dutyTodayProvider, &watcher, [] {});
        store->watch(dutyReportsProvider("d1"), &watcher, [] {});
        store->watch(dutyReportsProvider("d2"), &watcher, [] {});
        store->watch(dutyBoardProvider("d1"), &watcher, [] {});
        store->watch(dutyUserReportsProvider(21), &watcher, [] {});
        return waitUntil([this] { return !anyFetching() && readCounts() == QList<int>{1, 1, 1, 1, 1}; }) && settle();
    }
    // Waits until the reads in `reloaded` (indexes of readCounts) came once more and the others
    // did not; the others are checked after everything settled.
    bool reloadedOnly(const QList<int>& before, const QList<int>& reloaded)
    {
        // From {1,1,1,1,1}, reloading {0,1,2} gives the expected {2,2,2,1,1}.
        QList<int> expected = before;
        for (int i : reloaded)
            ++expected[i];
        if (!waitUntil([&] { return readCounts() == expected && !anyFetching(); }) || !settle())
            return false;
        // The second comparison catches a late extra read. It matters most when `reloaded` is
        // empty, because the wait above is then fulfilled at once and only settling leaves time
        // for an unwanted reload.
        return readCounts() == expected;
    }
};

} // namespace

// The tests work on three levels: requests and writeAnswers call the service directly, readAnswers
// goes through the queries in the store, and the rest watch what actions, a realtime event or
// signing out make those queries reload.
class DutyServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void readAnswers_data();
    void readAnswers();
    void writeAnswers_data();
    void writeAnswers();
    void switchOnAnswersFalse_data();
    void switchOnAnswersFalse();
    void actionsReloadTodayAndReports_data();
    void actionsReloadTodayAndReports();
    void failedActionReloadsNothing();
    void dutyUpdatedReloadsTodayReportsAndBoards();
    void signOutResetsTheUsersQueries();
};

void DutyServiceTest::requests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    // For the report and the saved run this is also the input handed to the call; for the switches
    // and the override it is only what the call must build from the day and the user id.
    QTest::addColumn<QByteArray>("body"); // empty: none
    QTest::newRow("board") << "board" << QByteArray("GET") << "/duty/board" << "date=2026-12-16" << QByteArray();
    QTest::newRow("reports") << "reports" << QByteArray("GET") << "/duty/reports" << "date=2026-12-16" << QByteArray();
    // Shares its path with the reports of a day; the server tells the two reads apart by the query
    // item alone.
    QTest::newRow("user reports") << "user" << QByteArray("GET") << "/duty/reports" << "user_id=21" << QByteArray();
    QTest::newRow("today") << "today" << QByteArray("GET") << "/duty/today" << "" << QByteArray();
    QTest::newRow("report") << "report" << QByteArray("POST") << "/duty/report" << ""
                            << QByteArray(R"({"duty_date":"2026-12-16","status":"home"})");
    QTest::newRow("switch on") << "on" << QByteArray("POST") << "/duty/switch-on" << ""
                               << QByteArray(R"({"duty_date":"2026-12-16"})");
    QTest::newRow("switch off") << "off" << QByteArray("POST") << "/duty/switch-off" << ""
                                << QByteArray(R"({"duty_date":"2026-12-16"})");
    QTest::newRow("save run") << "save" << QByteArray("POST") << "/duty/vehicle-ops" << ""
                              << QByteArray(R"({"id":4,"start_time":"20:00"})");
    QTest::newRow("delete run") << "delete" << QByteArray("DELETE") << "/duty/vehicle-ops/4" << "" << QByteArray();
    QTest::newRow("override") << "override" << QByteArray("POST") << "/duty/overrides" << ""
                              << QByteArray(R"({"duty_date":"2026-12-16","user_id":21})");
}

void DutyServiceTest::requests()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    DutyServiceWorld w;
    DutyService s = w.service();
    const QString day = QString::fromLatin1(kDutyDay);
    bool ok = false;
    // A read passes when it ends without an error, whatever its value, while a write has to report
    // that it is done.
    if (call == u"board")
        ok = !testsupport::outcomeOf(s.getBoard(day)).error;
    else if (call == u"reports")
        ok = !testsupport::outcomeOf(s.getReports(day)).error;
    else if (call == u"user")
        ok = !testsupport::outcomeOf(s.getUserReports(21)).error;
    else if (call == u"today")
        ok = !testsupport::outcomeOf(s.getToday()).error;
    else if (call == u"report")
        ok = testsupport::outcomeOf(s.submitReport(jr::parse(body))).done;
    else if (call == u"on")
        ok = testsupport::outcomeOf(s.switchOn(day)).done;
    else if (call == u"off")
        ok = testsupport::outcomeOf(s.switchOff(day)).done;
    else if (call == u"save")
        ok = testsupport::outcomeOf(s.saveVehicleOp(jr::parse(body))).done;
    else if (call == u"delete")
        ok = testsupport::outcomeOf(s.deleteVehicleOp(4)).done;
    else if (call == u"override")
        ok = testsupport::outcomeOf(s.saveOverride(day, 21)).done;
    QVERIFY(ok);
    const QList<FakeRequest> sent = w.server.requests(method, api(path));
    // Exactly one request may go out for each call, and the check also guards the access to the
    // first entry below.
    QCOMPARE(sent.size(), 1);
    // The query is compared decoded and as a whole, so an additional item would fail the row as
    // well.
    QCOMPARE(sent[0].query.toString(QUrl::FullyDecoded), query);
    // Bodies are compared as parsed JSON, so their spacing does not matter. A call without a body
    // must send no bytes at all.
    if (body.isEmpty())
        QVERIFY(sent[0].body.isEmpty());
    else
        QCOMPARE(jr::parse(sent[0].body), jr::parse(body));
}

void DutyServiceTest::readAnswers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("outcome"); // "record", "none" or "error"
    // The three reads follow the same rules, so the same eight answers are tried on each path.
    for (const char* path : {"/duty/today", "/duty/reports", "/duty/board"}) {
        const QByteArray p(path);
        QTest::addRow("%s record", path) << QString(path) << okData("{}") << "record";
        // Code 202 is accepted like 200.
        QTest::addRow("%s 202", path) << QString(path) << FakeResponse::json(R"({"code":202,"data":{}})") << "record";
        // The answer has a usable data object, but the refusing code decides: the result is none,
        // not a record and not an error.
        QTest::addRow("%s code 500 in the envelope", path)
            << QString(path) << FakeResponse::json(R"({"code":500,"msg":"服务异常","data":{}})") << "none";
        // An envelope makes even an HTTP 403 a plain none. Compare the bare 502 below, which has
        // no envelope and is an error.
        QTest::addRow("%s refused with HTTP 403 and an envelope", path)
            << QString(path) << FakeResponse::json(R"({"code":403,"msg":"无权查看"})", 403) << "none";
        QTest::addRow("%s data null", path) << QString(path) << FakeResponse::json(R"({"code":200,"data":null})") << "none";
        QTest::addRow("%s data a list", path) << QString(path) << okData("[]") << "none";
        QTest::addRow("%s connection dropped", path) << QString(path) << FakeResponse::drop() << "error";
        QTest::addRow("%s error status without an envelope", path) << QString(path) << FakeResponse::empty(502) << "error";
    }
    // The records are read strictly: a text where a number belongs fails the whole read instead of
    // being converted or skipped.
    QTest::newRow("reports with a text latitude") << "/duty/reports" << okData(R"({"reports":[{"latitude":"41"}]})") << "error";
    QTest::newRow("board whose items are no list") << "/duty/board" << okData(R"({"items":{}})") << "error";
    QTest::newRow("today with a text person") << "/duty/today" << okData(R"({"switchUser":"吴师傅"})") << "error";
}

void DutyServiceTest::readAnswers()
{
    QFETCH(QString, path);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, outcome);
    DutyServiceWorld w;
    // Replaces the default answer of the world before the query is first read below.
    w.server.on("GET", api(path), answer);
    // Takes a function instead of a state because the state has to be read anew at each poll. The
    // error is checked before the value, and "timeout" matches no row, so a read that never ends
    // shows up by name in the comparison.
    auto settle = [&](const auto& state) -> QString {
        if (!w.waitUntil([&] { return !state().isLoading() && !state().isFetching(); }, 10000))
            return QStringLiteral("timeout");
        if (state().hasError())
            return QStringLiteral("error");
        return state().value() ? QStringLiteral("record") : QStringLiteral("none");
    };
    QString got;
    if (path == u"/duty/today")
        got = settle([&]() -> const auto& { return w.store->read(dutyTodayProvider); });
    else if (path == u"/duty/reports")
        got = settle([&]() -> const auto& { return w.store->read(dutyReportsProvider(QString::fromLatin1(kDutyDay))); });
    else
        got = settle([&]() -> const auto& { return w.store->read(dutyBoardProvider(QString::fromLatin1(kDutyDay))); });
    QCOMPARE(got, outcome);
}

// A write is done for envelope codes 200 and 202 and for a 2xx answer without an envelope. A
// refusing code fails with the server's msg, or with the general text when there is none, and an
// HTTP 400 that carries an envelope is treated the same way.
void DutyServiceTest::writeAnswers_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("failure"); // empty: done
    QTest::newRow("200") << done() << "";
    QTest::newRow("202 queued") << FakeResponse::json(R"({"code":202,"msg":"已离线保存"})") << "";
    QTest::newRow("2xx without an envelope") << FakeResponse::text("ok") << "";
    QTest::newRow("empty 204") << FakeResponse::empty(204) << "";
    QTest::newRow("refused with a msg") << FakeResponse::json(R"({"code":403,"msg":"无权操作"})") << "无权操作";
    QTest::newRow("refused without a msg") << FakeResponse::json(R"({"code":500})") << "操作失败";
    QTest::newRow("refused under HTTP 400") << FakeResponse::json(R"({"code":400,"msg":"日期无效"})", 400) << "日期无效";
}

void DutyServiceTest::writeAnswers()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, failure);
    DutyServiceWorld w;
    w.server.on("POST", api("/duty/*"), answer);
    // The wildcard for POST does not cover deleting a run, so DELETE needs its own registration.
    w.server.on("DELETE", api("/duty/vehicle-ops/*"), answer);
    DutyService s = w.service();
    const QString day = QString::fromLatin1(kDutyDay);
    // All six writes get the same answer in one world, as they must share one rule for success and
    // failure.
    const QList<testsupport::Outcome<void>> outcomes{
        testsupport::outcomeOf(s.submitReport(Json::object())), testsupport::outcomeOf(s.switchOn(day)),
        testsupport::outcomeOf(s.switchOff(day)),                testsupport::outcomeOf(s.saveVehicleOp(Json::object())),
        testsupport::outcomeOf(s.deleteVehicleOp(4)),            testsupport::outcomeOf(s.saveOverride(day, 21))};
    for (const auto& out : outcomes) {
        if (failure.isEmpty()) {
            QVERIFY(out.done);
            // A successful row has no error to look at, so the checks below are skipped.
            continue;
        }
        QVERIFY(out.error);
        QCOMPARE(errorText(out.error), failure);
    }
}

void DutyServiceTest::switchOnAnswersFalse_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::newRow("refused in the envelope") << FakeResponse::json(R"({"code":400,"msg":"今天已有人开启值班"})");
    QTest::newRow("connection dropped") << FakeResponse::drop();
}

// The action turns a failed switch-on into the value false instead of an error, both for a refusal
// and for a lost connection. The other actions pass their error on, as failedActionReloadsNothing
// shows for a report.
void DutyServiceTest::switchOnAnswersFalse()
{
    QFETCH(FakeResponse, answer);
    DutyServiceWorld w;
    QVERIFY(w.watchAll());
    const QList<int> before = w.readCounts();
    // Registered after watchAll, so it replaces the wildcard answer for this one path and leaves
    // the reads as they were.
    w.server.on("POST", api("/duty/switch-on"), answer);
    const auto out = testsupport::outcomeOf(w.actions().switchOn(QString::fromLatin1(kDutyDay)));
    QVERIFY(!out.error);
    QCOMPARE(*out.value, false);
    // A switch-on that answered false must not reload anything.
    QVERIFY(w.reloadedOnly(before, {}));
}

void DutyServiceTest::actionsReloadTodayAndReports_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("report") << "report";
    QTest::newRow("save run") << "save";
    QTest::newRow("delete run") << "delete";
    QTest::newRow("switch on") << "on";
    QTest::newRow("switch off") << "off";
}

void DutyServiceTest::actionsReloadTodayAndReports()
{
    QFETCH(QString, action);
    DutyServiceWorld w;
    QVERIFY(w.watchAll());
    const QList<int> before = w.readCounts();
    DutyActions& a = w.actions();
    const QString day = QString::fromLatin1(kDutyDay);
    // Switching on is handled apart because it gives a bool; the other four actions give no value
    // and are judged by their outcome being done.
    if (action == u"on") {
        QCOMPARE(QCoro::waitFor(a.switchOn(day)), true);
    } else {
        testsupport::Outcome<void> out;
        if (action == u"report")
            out = testsupport::outcomeOf(a.submitReport(Json::object()));
        else if (action == u"save")
            out = testsupport::outcomeOf(a.saveVehicleOp(Json::object()));
        else if (action == u"delete")
            out = testsupport::outcomeOf(a.deleteVehicleOp(3));
        else
            out = testsupport::outcomeOf(a.switchOff(day));
        QVERIFY(out.done);
    }
    // Today and both dates' reports; not the board, not the person's reports.
    QVERIFY(w.reloadedOnly(before, {0, 1, 2}));
}

void DutyServiceTest::failedActionReloadsNothing()
{
    DutyServiceWorld w;
    QVERIFY(w.watchAll());
    const QList<int> before = w.readCounts();
    // Only POST is refused, so the reads would still succeed and an unwanted reload would be seen
    // in the counts.
    w.server.on("POST", api("/duty/*"), FakeResponse::json(R"({"code":403,"msg":"无权操作"})"));
    const auto out = testsupport::outcomeOf(w.actions().submitReport(Json::object()));
    QVERIFY(out.error);
    QCOMPARE(errorText(out.error), QStringLiteral("无权操作"));
    QVERIFY(w.reloadedOnly(before, {}));
}

void DutyServiceTest::dutyUpdatedReloadsTodayReportsAndBoards()
{
    DutyServiceWorld w;
    // The feature listens for exactly one realtime event.
    QCOMPARE(w.store->hooks().realtimeEvents(), QStringList{QStringLiteral("duty_updated")});
    QVERIFY(w.watchAll());
    const QList<int> before = w.readCounts();
    // The event is sent with an empty object, so no single day is named and the reports of both
    // dates must reload along with the board.
    QVERIFY(w.store->hooks().dispatchRealtime(QStringLiteral("duty_updated"), Json::object(), *w.store));
    // Unlike after an action, the board (index 3) reloads too. The reports of one person (index 4)
    // stay as they are in both cases.
    QVERIFY(w.reloadedOnly(before, {0, 1, 2, 3}));
}

void DutyServiceTest::signOutResetsTheUsersQueries()
{
    DutyServiceWorld w;
    // The board is not among the queries tied to the user, which is why index 3 is missing from
    // the reloads expected after signing out.
    QCOMPARE(w.store->hooks().userScopedNames(),
             (QStringList{"dutyTodayProvider", "dutyReportsProvider", "dutyUserReportsProvider"}));
    QVERIFY(w.watchAll());
    const QList<int> before = w.readCounts();
    // The sign-out is waited for in full. The queries are still watched, so resetting them shows
    // up as one new read each.
    QCoro::waitFor(w.store->read(authProvider).logout());
    QVERIFY(w.reloadedOnly(before, {0, 1, 2, 4}));
}

VARDELO_TEST_MAIN(DutyServiceTest)
#include "duty_service_test.moc"
