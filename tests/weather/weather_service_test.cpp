// The weather service and its queries and actions against the fake server: lenient reads,
// reads that fail, the paths and bodies of every change, a refusal inside the envelope failing
// the change, the actions' states and what they invalidate, and the sign-in reset.
#include "support/test_main.h"
#include "weather/weather_helpers.h"

#include "core/app_error.h"
#include "providers/auth_provider.h"
#include "providers/local_weather_provider.h"
#include "providers/weather_provider.h"
#include "repair/repair_helpers.h"
#include "services/offline_queue.h"
#include "support/page_world.h"

#include <nlohmann/json.hpp>

using repairtest::canonical;
using repairtest::run;

namespace {

// A bare object without an envelope, so serveReads() can splice the same record into the
// dashboard, both lists and the detail. Its id is 5 because the detail query and the acknowledge
// and resolve calls below use warning 5.
const QByteArray kWarning = R"({"id":5,"weather_type":"rainstorm","level":"red","status":"active"})";

// An admin signed in, every weather read answered with one record.
struct WeatherWorld : testsupport::AppWorld {
    // The context object handed to every watch in watchAll(). As a member of the derived struct it
    // is destroyed before the AppWorld base, so it is gone before the base takes the store and the
    // app down.
    QObject page;

    // The answers are in place before start() brings the app up, so no request can reach the
    // server ahead of them. A test that waits for a timeout passes a small requestTimeoutMs, such
    // as 300, instead of sitting through the ten seconds.
    explicit WeatherWorld(int requestTimeoutMs = 10000)
    {
        serveReads();
        // These three patterns let every change succeed unless a test lays a more exact path over
        // them. They have to match deeper paths as well, since /warnings/5/resolve is answered
        // from here.
        server.on("POST", "/api/weather/*", FakeResponse::json(R"({"code":200,"msg":"ok"})"));
        server.on("PUT", "/api/weather/*", FakeResponse::json(R"({"code":200,"msg":"ok"})"));
        server.on("DELETE", "/api/weather/*", FakeResponse::json(R"({"code":200,"msg":"ok"})"));
        start({.role = "admin", .features = {registerWeatherFeature}, .requestTimeoutMs = requestTimeoutMs});
    }

    void serveReads()
    {
        server.on("GET", "/api/weather/dashboard",
                  FakeResponse::json(R"({"code":200,"data":{"zones":[],"activeWarnings":[)" + kWarning + "]}}"));
        server.on("GET", "/api/weather/zones", FakeResponse::json(R"({"code":200,"data":[{"id":1,"zone_name":"A区"}]})"));
        server.on("GET", "/api/weather/warnings", FakeResponse::json(R"({"code":200,"data":[)" + kWarning + "]}"));
        server.on("GET", "/api/weather/warnings/active", FakeResponse::json(R"({"code":200,"data":[)" + kWarning + "]}"));
        // This pattern also fits /warnings/active, which has its own answer above. The "active,
        // refused" row of readsAreLenient relies on the exact path winning over the pattern.
        server.on("GET", "/api/weather/warnings/*", FakeResponse::json(R"({"code":200,"data":)" + kWarning + "}"));
        server.on("GET", "/api/weather/thresholds",
                  FakeResponse::json(R"({"code":200,"data":[{"id":1,"weather_type":"rainstorm"}]})"));
    }

    // A fresh service on the app's own HTTP client. Calls through it bypass the providers, so a
    // test sees the result of the call itself rather than the state of a query.
    WeatherService service() { return WeatherService(app->http()); }
    // Paths are given without "/api", which is added here. The count runs over the whole life of
    // the world, so tests take one before a step and compare it with one taken after. A longer
    // path such as /weather/warnings/active must not count towards /weather/warnings.
    int gets(const QString& path) const { return server.count("GET", "/api" + path); }
    // Returns a reference to the provider's one shared object, so state() read through it later
    // reflects calls made earlier in the same test.
    WeatherActions& actions() { return store->read(weatherActionsProvider); }

    // Watches the six server queries (the detail of warning 5) and waits until they have loaded.
    bool watchAll(QStringList* log = nullptr)
    {
        // A function that makes callbacks: note("zones") returns a callback that appends "zones"
        // to the log each time the query notifies. Without a log the callback does nothing.
        // Keeping only the char pointer is enough because each name is a string literal.
        const auto note = [log](const char* name) {
            return [log, name] {
                if (log)
                    *log << QString::fromLatin1(name);
            };
        };
        store->watch(weatherDashboardProvider, &page, note("dashboard"));
        store->watch(weatherZonesProvider, &page, note("zones"));
        store->watch(weatherWarningsProvider, &page, note("warnings"));
        store->watch(activeWarningsProvider, &page, note("active"));
        store->watch(warningDetailProvider(5), &page, note("detail"));
        store->watch(weatherThresholdsProvider, &page, note("thresholds"));
        // settle() runs only once nothing is fetching any more, to let late notifications through
        // before the log is cleared. The result is false when either wait gives up, so callers
        // wrap the call in QVERIFY.
        const bool loaded = waitUntil([this] { return !anyFetching(); }) && settle();
        // Drops the notifications of the first load, so the log holds only what the test itself
        // sets off.
        if (log)
            log->clear();
        return loaded;
    }
    // Covers the same six queries as watchAll(). A query added there has to be added here too, or
    // the waits would end while it is still loading.
    bool anyFetching()
    {
        return store->read(weatherDashboardProvider).isFetching() || store->read(weatherZonesProvider).isFetching()
            || store->read(weatherWarningsProvider).isFetching() || store->read(activeWarningsProvider).isFetching()
            || store->read(warningDetailProvider(5)).isFetching() || store->read(weatherThresholdsProvider).isFetching();
    }
    // How often each read was asked, in the order of watchAll.
    QList<int> readCounts() const
    {
        // The positions matter: changesInvalidateInOrder matches these counts by index with its
        // own list of names, so both must change together.
        return {gets("/weather/dashboard"), gets("/weather/zones"),  gets("/weather/warnings"),
                gets("/weather/warnings/active"), gets("/weather/warnings/5"), gets("/weather/thresholds")};
    }
};

// A change of WeatherActions, by name.
QCoro::Task<ActionState> weatherChange(WeatherActions& a, const QString& name)
{
    // One body serves the four changes that send one; the deletes, acknowledge and resolve ignore
    // it. The ids below are fixed as well: zone 3, threshold 4 and warning 5, which the data rows
    // repeat in their paths.
    Json body = Json::object();
    body["zone_name"] = "A区";
    // This function is no coroutine itself: it hands on the task the action returned, so the
    // caller waits on the action directly.
    if (name == u"createZone")
        return a.createZone(body);
    if (name == u"updateZone")
        return a.updateZone(3, body);
    if (name == u"deleteZone")
        return a.deleteZone(3);
    if (name == u"saveThreshold")
        return a.saveThreshold(body);
    if (name == u"updateThreshold")
        return a.updateThreshold(4, body);
    if (name == u"deleteThreshold")
        return a.deleteThreshold(4);
    if (name == u"acknowledgeWarning")
        return a.acknowledgeWarning(5);
    // A name matched by none of the branches above ends here and resolves warning 5, so a data row
    // has to spell its change exactly.
    return a.resolveWarning(5);
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot with the same name plus
// "_data". Each test builds its own WeatherWorld, so neither answers nor request counts carry over
// between rows.
class WeatherServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAreLenient_data();
    void readsAreLenient();
    void requestFailuresReachTheQuery();
    void localWeatherSendsShortestCoordinates_data();
    void localWeatherSendsShortestCoordinates();
    void changesSendTheirRequests_data();
    void changesSendTheirRequests();
    void refusedChangeFailsAndReloadsOnlyWhatTheServerAnswered_data();
    void refusedChangeFailsAndReloadsOnlyWhatTheServerAnswered();
    void timedOutDeleteFailsAndKeepsTheList();
    void changesInvalidateInOrder_data();
    void changesInvalidateInOrder();
    void overlappingCallsEachReturnTheirOwnOutcome();
    void signInResetsTheSevenQueries();
};

// The rows draw the line between a refusal and a malformed answer. A refusal in the envelope reads
// as nothing, "none" for a single record and "empty" for a list, while data of the wrong shape is
// a format error.
void WeatherServiceTest::readsAreLenient_data()
{
    QTest::addColumn<QString>("path");       // under /api
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome");   // "none", "empty", "fails", or the count read
    QTest::newRow("dashboard, no data") << "/weather/dashboard" << QByteArray(R"({"code":200})") << 200 << "none";
    QTest::newRow("dashboard, null data") << "/weather/dashboard" << QByteArray(R"({"code":200,"data":null})") << 200
                                          << "none";
    QTest::newRow("dashboard, a list") << "/weather/dashboard" << QByteArray(R"({"code":200,"data":[]})") << 200
                                       << "fails";
    // HTTP status 500, yet the body is an envelope, so it counts as a refusal and gives an empty
    // list instead of an error.
    QTest::newRow("zones, 500 in an envelope") << "/weather/zones" << QByteArray(R"({"code":500,"msg":"坏了"})") << 500
                                               << "empty";
    QTest::newRow("zones, refused") << "/weather/zones" << QByteArray(R"({"code":403,"msg":"无权限"})") << 200 << "empty";
    // Code 202 is accepted like 200: both records are read, so the size comes out as "2".
    QTest::newRow("zones, 202") << "/weather/zones" << QByteArray(R"({"code":202,"data":[{"id":1},{"id":2}]})") << 200
                                << "2";
    QTest::newRow("warnings, an object") << "/weather/warnings" << QByteArray(R"({"code":200,"data":{"id":1}})") << 200
                                         << "fails";
    // One bad element fails the whole list; the good record with id 1 before it is not kept. The
    // next row shows the same for an object whose field has the wrong type.
    QTest::newRow("warnings, a text element") << "/weather/warnings" << QByteArray(R"({"code":200,"data":[{"id":1},"x"]})")
                                              << 200 << "fails";
    QTest::newRow("warnings, a bad record") << "/weather/warnings"
                                            << QByteArray(R"({"code":200,"data":[{"id":1},{"actions":"x"}]})") << 200
                                            << "fails";
    QTest::newRow("active, refused") << "/weather/warnings/active" << QByteArray(R"({"code":401})") << 200 << "empty";
    QTest::newRow("detail, none") << "/weather/warnings/5" << QByteArray(R"({"code":404,"msg":"不存在"})") << 200 << "none";
    QTest::newRow("detail, a list") << "/weather/warnings/5" << QByteArray(R"({"code":200,"data":[]})") << 200 << "fails";
    QTest::newRow("thresholds, one") << "/weather/thresholds" << QByteArray(R"({"code":200,"data":[{"id":1}]})") << 200
                                     << "1";
    // The record of the row above with one JSON boolean added: that field alone turns a readable
    // list into a format error.
    QTest::newRow("thresholds, enabled a flag") << "/weather/thresholds"
                                                << QByteArray(R"({"code":200,"data":[{"id":1,"enabled":true}]})") << 200
                                                << "fails";
}

void WeatherServiceTest::readsAreLenient()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    WeatherWorld w;
    // Replaces the answer given by serveReads(). It has to happen before watchAll(), because
    // watching is what sends the read.
    w.server.on("GET", "/api" + path, FakeResponse::json(answer, status));
    QVERIFY(w.watchAll());

    // The query of the path, its state in words.
    QString got;
    // Turns the state of a query into a word of the outcome column. An error other than
    // FormatError yields its own message, so a failing comparison shows what really happened. The
    // size function is called only when there is a value. The "template" keyword is needed because
    // the type of state is a template parameter here.
    const auto describe = [&got](const auto& state, auto size) {
        if (state.hasError())
            got = state.template errorAs<FormatError>() ? QStringLiteral("fails") : state.errorMessage();
        else
            got = size(state.value());
    };
    // An empty list reads as "empty", not "0"; two records give "2".
    const auto listSize = [](const auto& list) {
        return list.isEmpty() ? QStringLiteral("empty") : QString::number(list.size());
    };
    const auto some = [](const auto& value) { return value ? QStringLiteral("some") : QStringLiteral("none"); };
    if (path == u"/weather/dashboard")
        describe(w.store->read(weatherDashboardProvider), some);
    else if (path == u"/weather/zones")
        describe(w.store->read(weatherZonesProvider), listSize);
    else if (path == u"/weather/warnings")
        describe(w.store->read(weatherWarningsProvider), listSize);
    else if (path == u"/weather/warnings/active")
        describe(w.store->read(activeWarningsProvider), listSize);
    else if (path == u"/weather/warnings/5")
        describe(w.store->read(warningDetailProvider(5)), some);
    else
        describe(w.store->read(weatherThresholdsProvider), listSize);
    // The expected word is compared as text, so "2" in the table means exactly two records.
    QCOMPARE(got, outcome);
    // Nothing but the one read failed.
    QCOMPARE(w.store->read(weatherZonesProvider).hasError(), path == u"/weather/zones" && outcome == u"fails");
}

void WeatherServiceTest::requestFailuresReachTheQuery()
{
    WeatherWorld w;
    // An error answer without an envelope is the client's failure, shown by the pages.
    w.server.on("GET", "/api/weather/thresholds", FakeResponse::text("Not Found", 404));
    // The same kind of failing status, but with an envelope around it: the warnings query ends
    // with a value, while the thresholds query above ends with an error.
    w.server.on("GET", "/api/weather/warnings", FakeResponse::json(R"({"code":500,"msg":"坏了"})", 500));
    QVERIFY(w.watchAll());
    const auto& thresholds = w.store->read(weatherThresholdsProvider);
    QVERIFY(thresholds.hasError());
    // The message carries the HTTP status, which is all a plain text answer has to offer.
    QCOMPARE(thresholds.errorMessage(), QString("服务器响应异常(404)"));
    QVERIFY(w.store->read(weatherWarningsProvider).hasValue());
}

// Coordinates travel as the shortest text that reads back as the same double, and a whole number
// keeps one decimal: 10.0 is sent as "10.0", not "10".
void WeatherServiceTest::localWeatherSendsShortestCoordinates_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("latText");
    QTest::addColumn<QString>("lonText");
    QTest::newRow("whole and quarter") << 10.0 << 20.25 << "10.0" << "20.25";
    QTest::newRow("negative") << -33.8688 << -151.0 << "-33.8688" << "-151.0";
    QTest::newRow("zero") << 0.0 << 0.1 << "0.0" << "0.1";
    // Fourteen significant digits have to survive. Formatting with the usual six would send
    // 41.1235 and move the position.
    QTest::newRow("many digits") << 41.123456789012 << 108.5 << "41.123456789012" << "108.5";
}

void WeatherServiceTest::localWeatherSendsShortestCoordinates()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, latText);
    QFETCH(QString, lonText);
    WeatherWorld w;
    w.server.on("GET", "/api/weather/local", FakeResponse::json(R"({"code":200,"data":{"current":{}}})"));
    // There are two layers to the result: out.value says the call returned, and the optional
    // inside it says whether there was any data. A refusal fills the first and leaves the second
    // empty, as checked further down.
    const auto out = run(w.service().getLocalWeather(lat, lon));
    QVERIFY(out.value && out.value->has_value());
    const auto sent = w.server.requests("GET", "/api/weather/local");
    // Checked before sent[0] is used, since a failed comparison leaves the test at once.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].queryValue("lat"), latText);
    QCOMPARE(sent[0].queryValue("lon"), lonText);

    // None without data; a list fails.
    w.server.on("GET", "/api/weather/local", FakeResponse::json(R"({"code":400,"msg":"经纬度无效"})"));
    // Code 400 arrives under HTTP 200 here, so only the envelope marks the refusal. The call still
    // returns normally, with no weather in it.
    const auto refused = run(w.service().getLocalWeather(lat, lon));
    QVERIFY(refused.value && !refused.value->has_value());
    w.server.on("GET", "/api/weather/local", FakeResponse::json(R"({"code":200,"data":[1]})"));
    QVERIFY(run(w.service().getLocalWeather(lat, lon)).formatError);
}

// The ids in the paths are those weatherChange() passes. A row without a body expects the request
// to be sent with none at all, not with an empty object.
void WeatherServiceTest::changesSendTheirRequests_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withBody");
    QTest::newRow("create zone") << "createZone" << QByteArray("POST") << "/api/weather/zones" << true;
    QTest::newRow("update zone") << "updateZone" << QByteArray("PUT") << "/api/weather/zones/3" << true;
    QTest::newRow("delete zone") << "deleteZone" << QByteArray("DELETE") << "/api/weather/zones/3" << false;
    QTest::newRow("save threshold") << "saveThreshold" << QByteArray("POST") << "/api/weather/thresholds" << true;
    QTest::newRow("update threshold") << "updateThreshold" << QByteArray("PUT") << "/api/weather/thresholds/4" << true;
    QTest::newRow("delete threshold") << "deleteThreshold" << QByteArray("DELETE") << "/api/weather/thresholds/4"
                                      << false;
    QTest::newRow("acknowledge") << "acknowledgeWarning" << QByteArray("POST") << "/api/weather/warnings/5/acknowledge"
                                 << false;
    QTest::newRow("resolve") << "resolveWarning" << QByteArray("POST") << "/api/weather/warnings/5/resolve" << false;
}

void WeatherServiceTest::changesSendTheirRequests()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(bool, withBody);
    WeatherWorld w;
    QVERIFY(w.actions().state().isDone()); // before any call
    // settled() waits for the task to end and returns its outcome. That outcome and the shared
    // state read two lines later are checked separately, because overlapping calls can make them
    // differ.
    const ActionState outcome = weathertest::settled(weatherChange(w.actions(), change));
    QVERIFY2(outcome.isDone(), qPrintable(outcome.errorMessage()));
    QVERIFY(w.actions().state().isDone());
    const auto sent = w.server.requests(method, path);
    QCOMPARE(sent.size(), 1);
    // The body is brought to one canonical text before comparing. For a change without a body that
    // text is empty.
    QCOMPARE(canonical(sent[0].body), withBody ? QString(R"({"zone_name":"A区"})") : QString());
    QVERIFY(sent[0].query.isEmpty());
    // Every POST carries its own key; a put or delete none.
    QCOMPARE(sent[0].hasHeader("Idempotency-Key"), method == "POST");

    // A 2xx answer without an envelope still counts as done.
    w.server.on(method, path, FakeResponse::empty(204));
    QVERIFY(weathertest::settled(weatherChange(w.actions(), change)).isDone());
    // This time there is a body, but not a JSON one; the 2xx status still decides.
    w.server.on(method, path, FakeResponse::text("ok"));
    QVERIFY(weathertest::settled(weatherChange(w.actions(), change)).isDone());
}

// Whether the lists are read again depends on the envelope and not on the HTTP status, which the
// rows vary independently.
void WeatherServiceTest::refusedChangeFailsAndReloadsOnlyWhatTheServerAnswered_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("error"); // empty: any text
    QTest::addColumn<bool>("reloads");  // the server answered: what the change touches is read again
    QTest::newRow("403 in an envelope") << "updateZone" << QByteArray("PUT") << "/api/weather/zones/3"
                                        << FakeResponse::json(R"({"code":403,"msg":"无权管理监测区域"})")
                                        << "无权管理监测区域" << true;
    // An empty msg gives the user nothing to read, so the general text "操作失败" takes its place.
    QTest::newRow("refusal without msg") << "deleteThreshold" << QByteArray("DELETE") << "/api/weather/thresholds/4"
                                         << FakeResponse::json(R"({"code":400,"msg":""})") << "操作失败" << true;
    // An HTTP error whose body is an envelope is treated like a refusal: its msg is shown and the
    // lists are read again. The 502 row below has no envelope, so it shows the status and reloads
    // nothing.
    QTest::newRow("HTTP 403 with an envelope") << "resolveWarning" << QByteArray("POST")
                                               << "/api/weather/warnings/5/resolve"
                                               << FakeResponse::json(R"({"code":403,"msg":"无权解除预警"})", 403)
                                               << "无权解除预警" << true;
    QTest::newRow("error without an envelope") << "acknowledgeWarning" << QByteArray("POST")
                                               << "/api/weather/warnings/5/acknowledge"
                                               << FakeResponse::text("bad gateway", 502) << "服务器响应异常(502)" << false;
    // A post that fails in transport is raised, never kept in the offline queue.
    QTest::newRow("transport failure of a post") << "createZone" << QByteArray("POST") << "/api/weather/zones"
                                                 << FakeResponse::drop() << "" << false;
}

void WeatherServiceTest::refusedChangeFailsAndReloadsOnlyWhatTheServerAnswered()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, error);
    QFETCH(bool, reloads);
    WeatherWorld w;
    QVERIFY(w.watchAll());
    // Taken after everything has loaded, so any difference later comes from the change alone.
    const QList<int> before = w.readCounts();
    w.server.on(method, path, answer);
    const ActionState outcome = weathertest::settled(weatherChange(w.actions(), change));
    QVERIFY(outcome.isFailed());
    QVERIFY(w.actions().state().isFailed());
    // The dropped connection has no expected text, as its message is not fixed by the table.
    if (!error.isEmpty())
        QCOMPARE(outcome.errorMessage(), error);
    // Both halves of the wait are needed. Straight after the change nothing may be fetching yet,
    // and a higher count alone may be only the first of several reads.
    if (reloads) {
        // A refusal may mean the record changed meanwhile: what it touches is read again.
        QTRY_VERIFY(!w.anyFetching() && w.readCounts() != before);
    } else {
        // Gives an unwanted reload the time to start; comparing at once could pass before it was
        // sent.
        QVERIFY(w.settle());
        QCOMPARE(w.readCounts(), before);
        QVERIFY(!w.anyFetching());
    }
    // Holds for each row, the dropped POST included: a failed change is reported and not queued
    // for a later try.
    QCOMPARE(w.app->offlineQueue().count(), 0);
}

void WeatherServiceTest::timedOutDeleteFailsAndKeepsTheList()
{
    WeatherWorld w(300);
    QVERIFY(w.watchAll());
    // The server never answers these two, so only the client's limit of 300 ms can end the calls.
    w.server.on("DELETE", "/api/weather/zones/3", FakeResponse::hang());
    w.server.on("DELETE", "/api/weather/thresholds/4", FakeResponse::hang());
    const QList<int> before = w.readCounts();
    // The names stay plain char pointers because QVERIFY2 takes one as its message, which tells
    // the two changes apart on failure.
    for (const char* change : {"deleteZone", "deleteThreshold"}) {
        const ActionState outcome = weathertest::settled(weatherChange(w.actions(), QString::fromLatin1(change)));
        QVERIFY2(outcome.isFailed(), change);
        QVERIFY(!outcome.errorMessage().isEmpty());
    }
    // No answer is treated as no news: nothing is read again, and the lists loaded before stay in
    // place.
    QCOMPARE(w.readCounts(), before);
    QVERIFY(w.store->read(weatherZonesProvider).hasValue());
    QVERIFY(w.store->read(weatherThresholdsProvider).hasValue());
}

// The lists are ordered. For acknowledge and resolve the dashboard comes first, then all warnings,
// then the active ones.
void WeatherServiceTest::changesInvalidateInOrder_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("reloaded");
    QTest::newRow("create zone") << "createZone" << QStringList{"zones"};
    QTest::newRow("update zone") << "updateZone" << QStringList{"zones"};
    QTest::newRow("delete zone") << "deleteZone" << QStringList{"zones"};
    QTest::newRow("save threshold") << "saveThreshold" << QStringList{"thresholds"};
    QTest::newRow("update threshold") << "updateThreshold" << QStringList{"thresholds"};
    QTest::newRow("delete threshold") << "deleteThreshold" << QStringList{"thresholds"};
    // Not the open detail: its page refreshes it.
    QTest::newRow("acknowledge") << "acknowledgeWarning" << QStringList{"dashboard", "warnings", "active"};
    QTest::newRow("resolve") << "resolveWarning" << QStringList{"dashboard", "warnings", "active"};
}

void WeatherServiceTest::changesInvalidateInOrder()
{
    QFETCH(QString, change);
    QFETCH(QStringList, reloaded);
    WeatherWorld w;
    QStringList log;
    QVERIFY(w.watchAll(&log));
    const QList<int> before = w.readCounts();
    QVERIFY(weathertest::settled(weatherChange(w.actions(), change)).isDone());
    // Each invalidated query tells its watchers as it starts again, in the order invalidated.
    QVERIFY(w.waitUntil([&] { return log.size() >= reloaded.size(); }));
    // Only the first entries are compared, since later ones may come from the reads ending. For
    // "resolve" the first three have to be dashboard, warnings, active.
    QCOMPARE(log.mid(0, reloaded.size()), reloaded);
    // The order is known by now, but the counts are final only after the last read has ended.
    QVERIFY(w.waitUntil([&] { return !w.anyFetching(); }));
    // Same order as readCounts(). For "resolve" the differences are 1, 0, 1, 1, 0, 0, so a query
    // outside the list must not be read at all and one inside it exactly once.
    const QStringList names{"dashboard", "zones", "warnings", "active", "detail", "thresholds"};
    const QList<int> after = w.readCounts();
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(after[i] - before[i], reloaded.contains(names[i]) ? 1 : 0);
}

void WeatherServiceTest::overlappingCallsEachReturnTheirOwnOutcome()
{
    WeatherWorld w;
    // The refusal answers late: the call that ends last decides the shared state.
    const auto late = FakeGate::create();
    // Warning 6 gets its own path so that the gate holds back this call alone; acknowledging
    // warning 5 is answered at once by the general pattern.
    w.server.on("POST", "/api/weather/warnings/6/resolve", FakeResponse::json(R"({"code":403,"msg":"无权解除预警"})").heldBy(late));
    WeatherActions& actions = w.actions();
    // A QCoro task starts running when it is called, so both requests are under way before either
    // is waited for.
    auto refused = actions.resolveWarning(6);
    auto done = actions.acknowledgeWarning(5);
    QVERIFY(actions.state().isBusy());
    // Ends while the first call is still held. The tasks are moved in because a QCoro task cannot
    // be copied.
    const ActionState second = weathertest::settled(std::move(done));
    QVERIFY(second.isDone());
    late->open();
    const ActionState first = weathertest::settled(std::move(refused));
    QVERIFY(first.isFailed());
    QCOMPARE(first.errorMessage(), QString("无权解除预警"));
    // The refusal ended last, so the shared state shows it although the other call succeeded. A
    // caller that wants its own result has to use what its task returned.
    QVERIFY(actions.state().isFailed());
}

void WeatherServiceTest::signInResetsTheSevenQueries()
{
    WeatherWorld w;
    // Compared as a list, so the order of the names counts too. The local weather is checked by
    // name only, as watchAll() does not watch it.
    QCOMPARE(w.store->hooks().userScopedNames(),
             (QStringList{"weatherDashboardProvider", "weatherWarningsProvider", "activeWarningsProvider",
                          "weatherZonesProvider", "warningDetailProvider", "weatherThresholdsProvider",
                          "localWeatherProvider"}));
    QVERIFY(w.watchAll());
    const QList<int> before = w.readCounts();
    // Signing out is what sets off the reset here; waitFor() keeps the event loop running until it
    // has finished.
    QCoro::waitFor(w.store->read(authProvider).logout());
    // The reads come in one by one, so the check is repeated until all six counts have gone up by
    // exactly one. A query read twice overshoots and makes the wait fail.
    QVERIFY(w.waitUntil([&] {
        const QList<int> now = w.readCounts();
        for (int i = 0; i < now.size(); ++i)
            if (now[i] != before[i] + 1)
                return false;
        return true;
    }));
}

// The class is declared in a .cpp file, so its moc output is included below; without it the
// functions that Q_OBJECT declares would have no definition.
VARDELO_TEST_MAIN(WeatherServiceTest)
#include "weather_service_test.moc"
