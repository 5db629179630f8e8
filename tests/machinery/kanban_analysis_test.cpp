/*
 * Checks the data behind the board's analysis: how the application analysis is parsed, what its
 * provider and the work-rank provider request, and when they load again. Most provider tests build
 * a MachineryWorld, register answers on its fake server, then fetch or watch through its store and
 * compare both the result and the recorded requests. Answers have to be registered before the
 * fetch that needs them. The analysis is keyed by period, the work ranks by month, and the ranks
 * join two reports into one value.
 */
#include "support/test_main.h"

#include "machinery/machinery_helpers.h"
#include "core/app_error.h"
#include "core/clock.h"

#include <QElapsedTimer>

using namespace machinerytest;

namespace {

// Answers are registered and requests looked up on the server under w.route(path), while w.count()
// takes the bare path.
const char* kAnalysisPath = "/machinery/application-analysis";
const char* kStatsPath = "/inspection/vehicle-work-stats";
const char* kReportPath = "/inspection/work-hours-report";

ApplicationAnalysis analysisOf(const char* text)
{
    return ApplicationAnalysis::fromJson(jr::parse(text));
}

// The world with both work reports answered (once `gate` opens, when given).
void answerWorkReports(MachineryWorld& w, std::shared_ptr<FakeGate> gate = nullptr)
{
    // The two answers differ in shape: the vehicle statistics are a bare array, while the report
    // keeps its list under "summary". Both hang on the same gate, so opening it once releases the
    // two together.
    w.server.on("GET", w.route(kStatsPath),
                FakeResponse::json(okEnvelope(R"([{"plate_number":"辽A1","vehicle_type":"挖掘机","total_hours":12.5,"total_km":40}])"))
                    .heldBy(gate));
    w.server.on("GET", w.route(kReportPath),
                FakeResponse::json(okEnvelope(R"({"summary":[{"driver_name":"王强","total_hours":8,"total_km":0}]})"))
                    .heldBy(gate));
}

} // namespace

class KanbanAnalysisTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheAnalysis();
    void refusesMalformedAnalysis_data();
    void refusesMalformedAnalysis();
    void serviceSendsThePeriod_data();
    void serviceSendsThePeriod();
    void workRanksAskForBothReportsAtOnce();
    void workRanksFailWhenEitherReportFails_data();
    void workRanksFailWhenEitherReportFails();
    void signInAndRealtimeLeaveBothFamiliesAlone();
    void currentMonthFollowsTheClock();
};

void KanbanAnalysisTest::readsTheAnalysis()
{
    const ApplicationAnalysis a = analysisOf(R"({
        "period": "month", "totalCount": 7,
        "byType": [{"vehicle_type": "挖掘机", "count": 5, "percentage": 71.4}, {"vehicle_type": 25, "count": 2}],
        "trend": [{"label": "2025-03", "count": 7, "types": {"挖掘机": 4.9, "吊车": 2}}, {"label": 202504}],
        "vehicleRanking": [{"plate_number": "辽A1", "vehicle_type": null, "count": 12}]})");
    QCOMPARE(a.totalCount, 7);
    // A numeric vehicle type becomes text, 25 turning into "25". The percentage in the input has
    // no place in the expected values.
    QCOMPARE(a.byType, (QList<TypeCount>{{"挖掘机", 5}, {"25", 2}}));
    QCOMPARE(a.trend.size(), 2);
    // Fractions are cut, the key order kept.
    QCOMPARE(a.trend[0].types, (QList<QPair<QString, qint64>>{{"挖掘机", 4}, {"吊车", 2}}));
    QCOMPARE(a.trend[0].typeCount("吊车"), 2);
    // Asking for a type that the point does not hold gives 0, not an error.
    QCOMPARE(a.trend[0].typeCount("装载机"), 0);
    QCOMPARE(a.trend[1].label, QString("202504")); // a numeric label in its text form
    // The second point has only a label: a missing count reads as 0 and missing types as an empty
    // list.
    QCOMPARE(a.trend[1].count, 0);
    QVERIFY(a.trend[1].types.isEmpty());
    // A null vehicle type reads as empty text.
    QCOMPARE(a.vehicleRanking, (QList<VehicleRank>{{"辽A1", "", 12}}));
    QCOMPARE(a.vehicleRanking[0].countLabel(), QString("12次"));
    // An empty object is an analysis without applications.
    QCOMPARE(analysisOf("{}"), ApplicationAnalysis{});
}

void KanbanAnalysisTest::refusesMalformedAnalysis_data()
{
    QTest::addColumn<QByteArray>("json");
    // A count must be written as an integer: 3.0 is refused although its value is whole. The
    // numbers inside "types" are treated more loosely, where 4.9 is accepted and cut to 4.
    QTest::newRow("real count") << QByteArray(R"({"totalCount": 3.0})");
    QTest::newRow("text count in a type") << QByteArray(R"({"byType": [{"vehicle_type": "吊车", "count": "2"}]})");
    QTest::newRow("percentage as text") << QByteArray(R"({"byType": [{"vehicle_type": "吊车", "percentage": "50%"}]})");
    QTest::newRow("types not an object") << QByteArray(R"({"trend": [{"label": "a", "types": [1, 2]}]})");
    QTest::newRow("types holding text") << QByteArray(R"({"trend": [{"label": "a", "types": {"吊车": "2"}}]})");
    // Null is refused as a number inside "types", although a null vehicle_type elsewhere is
    // accepted as empty text.
    QTest::newRow("types holding null") << QByteArray(R"({"trend": [{"label": "a", "types": {"吊车": null}}]})");
    QTest::newRow("element not an object") << QByteArray(R"({"vehicleRanking": ["辽A1"]})");
    QTest::newRow("list not an array") << QByteArray(R"({"trend": {"label": "a"}})");
    QTest::newRow("not an object") << QByteArray(R"([])");
}

void KanbanAnalysisTest::refusesMalformedAnalysis()
{
    QFETCH(QByteArray, json);
    // The rows are all well-formed JSON, so the exception has to come from fromJson and not from
    // parsing the text.
    QVERIFY_THROWS_EXCEPTION(FormatError, ApplicationAnalysis::fromJson(jr::parse(json)));
}

void KanbanAnalysisTest::serviceSendsThePeriod_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("total"); // -1: fails
    QTest::addColumn<QString>("failure");
    QTest::newRow("data") << "day" << okEnvelope(R"({"totalCount": 4})") << 4 << "";
    // Null data is a success with an empty analysis, and so is the 202 answer below, which has no
    // data at all.
    QTest::newRow("null data") << "year" << okEnvelope("null") << 0 << "";
    QTest::newRow("queued") << "month" << QByteArray(R"({"code":202,"msg":null})") << 0 << "";
    QTest::newRow("server message") << "day" << QByteArray(R"({"code":500,"msg":"统计服务繁忙"})") << -1 << "统计服务繁忙";
    // Without a message from the server the fixed text is used.
    QTest::newRow("fallback") << "month" << QByteArray(R"({"code":403})") << -1 << "获取分析数据失败";
    // The request itself succeeded here, so the error names the format problem and not the
    // fallback text.
    QTest::newRow("data not an object") << "month" << okEnvelope("[1]") << -1 << "数据格式错误: 应为对象";
}

void KanbanAnalysisTest::serviceSendsThePeriod()
{
    QFETCH(QString, period);
    QFETCH(QByteArray, answer);
    QFETCH(int, total);
    QFETCH(QString, failure);
    MachineryWorld w;
    w.server.on("GET", w.route(kAnalysisPath), FakeResponse::json(answer));
    // The outcome holds either a value or an error, which lets the successful and the failing rows
    // share one path through the test.
    const auto out = testsupport::outcomeOf(w.store->fetch(kanbanAnalysisProvider(period)));
    const auto requests = w.server.requests("GET", w.route(kAnalysisPath));
    // Exactly one request, for the failing rows too: an error answer is not tried again.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].queryValue("period"), period);
    if (total < 0) {
        QVERIFY(out.error);
        QCOMPARE(errorText(out.error), failure);
    } else {
        QVERIFY(!out.error);
        QCOMPARE(out.value->totalCount, total);
    }
}

void KanbanAnalysisTest::workRanksAskForBothReportsAtOnce()
{
    MachineryWorld w;
    // Both answers are held until the two requests have been counted. Without the gate, two
    // requests made one after the other would pass as well.
    const auto held = FakeGate::create();
    answerWorkReports(w, held);
    auto fetch = w.store->fetch(kanbanWorkRankProvider(QStringLiteral("2025-03")));
    // Had one waited for the other's answer, the second would never come while both are held.
    QVERIFY(w.server.waitFor([&] {
        return w.server.count("GET", w.route(kStatsPath)) == 1 && w.server.count("GET", w.route(kReportPath)) == 1;
    }));
    held->open();
    const auto out = testsupport::outcomeOf(std::move(fetch));
    QVERIFY(!out.error);
    const auto stats = w.server.requests("GET", w.route(kStatsPath));
    const auto report = w.server.requests("GET", w.route(kReportPath));
    QCOMPARE(stats.size(), 1);
    QCOMPARE(report.size(), 1);
    // The month alone: no department, driver or department id.
    QCOMPARE(stats[0].query.toString(), QString("month=2025-03"));
    QCOMPARE(report[0].query.toString(), QString("month=2025-03"));

    QCOMPARE(out.value->vehicles.size(), 1);
    QCOMPARE(out.value->vehicles[0].totalHours, 12.5);
    QCOMPARE(out.value->drivers.size(), 1);
    QCOMPARE(out.value->drivers[0].driverName, QString("王强"));

    // A report without "summary" has no drivers.
    w.server.on("GET", w.route(kReportPath), FakeResponse::json(okEnvelope("{}")));
    // Another month is asked for, so the result cached for 2025-03 cannot answer. The vehicle
    // statistics still use their first registration, whose gate is open by now.
    const auto bare = testsupport::outcomeOf(w.store->fetch(kanbanWorkRankProvider(QStringLiteral("2025-04"))));
    QVERIFY(!bare.error);
    QVERIFY(bare.value->drivers.isEmpty());
    // The vehicles arrive as before, so an empty report does not empty the other half.
    QCOMPARE(bare.value->vehicles.size(), 1);
}

void KanbanAnalysisTest::workRanksFailWhenEitherReportFails_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("message");
    QTest::newRow("vehicle statistics") << kStatsPath << "车辆统计不可用";
    QTest::newRow("work-hours report") << kReportPath << "工时统计不可用";
}

void KanbanAnalysisTest::workRanksFailWhenEitherReportFails()
{
    QFETCH(QString, failing);
    // The message is pasted into the JSON text as it is, so the rows may not use quotes or
    // backslashes in it.
    QFETCH(QString, message);
    MachineryWorld w;
    // Good answers go in for both reports first, then the failing one is registered again below.
    // The later registration replaces the earlier one, so this order matters.
    answerWorkReports(w);
    // The failing one answers first, the other later: the member still fails.
    w.server.on("GET", w.route(failing),
                FakeResponse::json(R"({"code":500,"msg":")" + message.toUtf8() + R"("})"));
    // watch() returns a reference to the live query, which is why q can be read after settling
    // without asking again. The callback is empty because only the final state counts.
    const auto& q = w.store->watch(kanbanWorkRankProvider(QStringLiteral("2025-03")), &w.page, [] {});
    QVERIFY(w.settled(q));
    QVERIFY(q.hasError());
    QCOMPARE(q.errorMessage(), message);
    // Two requests in total: the failure neither stops the other report from being asked for nor
    // causes a second try.
    QCOMPARE(w.server.count("GET", w.route(kStatsPath)) + w.server.count("GET", w.route(kReportPath)), 2);
}

void KanbanAnalysisTest::signInAndRealtimeLeaveBothFamiliesAlone()
{
    MachineryWorld w;
    answerWorkReports(w);
    w.server.on("GET", w.route(kAnalysisPath), FakeResponse::json(okEnvelope(R"({"totalCount": 2})")));
    w.server.on("POST", w.route("/auth/login"),
                FakeResponse::json(okEnvelope(R"({"token":"t","user":{"id":9,"name":"调度","role":"dispatcher"}})")));
    const auto& analysis = w.store->watch(kanbanAnalysisProvider(QStringLiteral("month")), &w.page, [] {});
    const auto& ranks = w.store->watch(kanbanWorkRankProvider(QStringLiteral("2025-03")), &w.page, [] {});
    QVERIFY(w.settled(analysis, ranks));
    // The counts are taken only after both queries have settled, and checked against 1 each, so
    // the later comparison starts from a known state.
    const QList<int> before{w.count(kAnalysisPath), w.count(kStatsPath), w.count(kReportPath)};
    QCOMPARE(before, (QList<int>{1, 1, 1}));

    QCoro::waitFor(w.store->read(authProvider).login("13800000004", "pw"));
    QVERIFY(w.store->hooks().dispatchRealtime("machinery_updated", jr::parse("{}"), *w.store));
    // Settling comes before counting; otherwise a request still on its way would be missed and the
    // test would pass wrongly.
    QVERIFY(w.settle());
    QVERIFY(w.settled(analysis, ranks));
    QCOMPARE((QList<int>{w.count(kAnalysisPath), w.count(kStatsPath), w.count(kReportPath)}), before);
    QVERIFY(analysis.hasValue() && !analysis.isFetching());
    QCOMPARE(analysis.value().totalCount, 2);

    // The board's timer is what refreshes them: the old data stays while they reload.
    w.store->invalidate(kanbanAnalysisProvider(QStringLiteral("month")));
    // Checked straight after invalidate(), before anything is awaited: a watched query starts to
    // reload at once.
    QVERIFY(analysis.isReloading());
    QVERIFY(w.settled(analysis));
    // One request from the first load and one from the invalidation.
    QCOMPARE(w.count(kAnalysisPath), 2);
}

void KanbanAnalysisTest::currentMonthFollowsTheClock()
{
    Clock::setNow(QDateTime(QDate(2025, 3, 31), QTime(23, 59)));
    QCOMPARE(currentMonth(), QString("2025-03"));
    // One minute, given in milliseconds, takes 23:59 on 31 March to 00:00 on 1 April, so both the
    // day and the month change.
    Clock::advance(60 * 1000);
    QCOMPARE(currentMonth(), QString("2025-04"));
    // This class has no cleanup(), so the test gives the clock back itself.
    Clock::reset();
}

VARDELO_TEST_MAIN(KanbanAnalysisTest)
#include "kanban_analysis_test.moc"
