/*
 * Sends hazard operations to a fake HTTP server and checks both ends: the request that goes out
 * and the value, failure text or format error that comes back. The table-driven tests name an
 * operation by string; runHazardOp turns that name into a call with fixed arguments, and
 * runAnswered returns what was sent and how the call ended. Tests that look at typed results or
 * the offline queue set up their own environment and call the service built by hazardOver. The
 * test class has no fields, so no state passes between tests through it.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "safety/safety_helpers.h"
#include "services/hazard_service.h"
#include "services/offline_queue.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;
using namespace safetytest;

namespace {

// Serves two uses: its address goes to runAnswered together with runHazardOp, and tests with an
// environment of their own call it directly.
HazardService hazardOver(testsupport::ServiceContext& env)
{
    return HazardService(env.http());
}

// Brings operations with different result types down to one Task<void>, so runHazardOp can return
// them all. The task is taken by value so that the coroutine frame owns it while suspended; a
// reference would dangle once runHazardOp has returned. The result is dropped, but an exception
// from the task still comes through the co_await.
template<class T>
QCoro::Task<void> dropHazardResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// One operation by name, with the arguments the request table expects.
QCoro::Task<void> runHazardOp(HazardService& service, const QString& op)
{
    // This function is no coroutine: it picks the call and returns its task, so op is only read
    // before the return, while service has to outlive the task. Names are matched whole, which
    // keeps "list" apart from "list my".
    if (op == u"list")
        return dropHazardResult(service.getHazardList(std::nullopt));
    if (op == u"list status")
        return dropHazardResult(service.getHazardList(QString("completed")));
    if (op == u"list my")
        return dropHazardResult(service.getHazardList(std::nullopt, true));
    if (op == u"list status my")
        return dropHazardResult(service.getHazardList(QString("verified"), true));
    if (op == u"detail")
        return dropHazardResult(service.getHazardDetail(48));
    if (op == u"alerts")
        return dropHazardResult(service.getAlerts());
    if (op == u"export")
        return dropHazardResult(service.exportHazards(std::nullopt, std::nullopt));
    if (op == u"export range")
        return dropHazardResult(service.exportHazards(QString("2025-03-01"), QString("2025-03-31")));
    if (op == u"report")
        return dropHazardResult(service.reportHazard("3号矿坑边坡", "边坡落石", "高", qint64(21), "2025-03-05",
                                                       {"/uploads/a.jpg", "/uploads/b.jpg"}));
    if (op == u"report bare")
        return dropHazardResult(service.reportHazard(QString(), "路面积水", "一般", std::nullopt, QString(), {}));
    // The remaining operations already return Task<void> and need no wrapper. The first argument
    // is the hazard's id and ends up in the path, the others in the body: 51 gives
    // /api/hazards/assign/51 with responsible_id 21.
    if (op == u"assign")
        return service.assignHazard(51, 21, "2025-03-05");
    if (op == u"rectify")
        return service.rectifyHazard(50, {"/uploads/after.jpg"}, "已更换");
    if (op == u"rectify bare")
        return service.rectifyHazard(50, {}, "已更换");
    if (op == u"verify")
        return service.verifyHazard(48);
    // Reached by "reject" and by any name not matched above, so a mistyped op in a table shows up
    // as a request to reject-rectify/48.
    return service.rejectRectify(48, "仍有积水");
}

} // namespace

// Qt Test runs the private slots and pairs each one with the slot of the same name plus _data,
// which fills its table; a slot without such a partner runs once.
class HazardServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void answers_data();
    void answers();
    void reportResults_data();
    void reportResults();
    void reportWhileUnreachableIsQueued();
    void successWithoutDataIsNothingThere();
    void wrongShapesFailTheRead_data();
    void wrongShapesFailTheRead();
    void listReadInTheServersOrder();
};

void HazardServiceTest::requests_data()
{
    // The op column must hold a name known to runHazardOp; the row name is only a label and may
    // differ, as in "list status and my". The other columns describe the one request expected,
    // with the arguments fixed in runHazardOp.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("query");
    QTest::addColumn<QString>("body");
    const QString none;
    QTest::newRow("list") << "list" << QByteArray("GET") << "/api/hazards/list" << QStringList() << none;
    QTest::newRow("list status") << "list status" << QByteArray("GET") << "/api/hazards/list"
                                 << QStringList{"status=completed"} << none;
    // A my flag of true is sent as my=1; left at its default it adds nothing, as the plain "list"
    // row shows.
    QTest::newRow("list my") << "list my" << QByteArray("GET") << "/api/hazards/list" << QStringList{"my=1"} << none;
    QTest::newRow("list status and my") << "list status my" << QByteArray("GET") << "/api/hazards/list"
                                        << QStringList{"status=verified", "my=1"} << none;
    QTest::newRow("detail") << "detail" << QByteArray("GET") << "/api/hazards/detail/48" << QStringList() << none;
    QTest::newRow("alerts") << "alerts" << QByteArray("GET") << "/api/hazards/alerts" << QStringList() << none;
    QTest::newRow("export") << "export" << QByteArray("GET") << "/api/hazards/export" << QStringList() << none;
    // Each given bound becomes its own parameter; with both bounds nullopt, as in the row before,
    // the query stays empty.
    QTest::newRow("export a range") << "export range" << QByteArray("GET") << "/api/hazards/export"
                                    << QStringList{"date_from=2025-03-01", "date_to=2025-03-31"} << none;
    // Bodies are compared as text, so the order of the keys counts as well as their values. The
    // two raw literals join into one string.
    QTest::newRow("report") << "report" << QByteArray("POST") << "/api/hazards/report" << QStringList()
                            << R"({"location":"3号矿坑边坡","description":"边坡落石","severity":"高","responsible_id":21,)"
                               R"("deadline":"2025-03-05","photos_before":["/uploads/a.jpg","/uploads/b.jpg"]})";
    // Values not given are still sent under their keys: the nullopt responsible id as null, the
    // null location and deadline as "", and the empty photo list as [].
    QTest::newRow("report with a description only")
        << "report bare" << QByteArray("POST") << "/api/hazards/report" << QStringList()
        << R"({"location":"","description":"路面积水","severity":"一般","responsible_id":null,"deadline":"","photos_before":[]})";
    QTest::newRow("assign") << "assign" << QByteArray("POST") << "/api/hazards/assign/51" << QStringList()
                            << R"({"responsible_id":21,"deadline":"2025-03-05"})";
    QTest::newRow("rectify") << "rectify" << QByteArray("POST") << "/api/hazards/rectify/50" << QStringList()
                             << R"({"photos_after":["/uploads/after.jpg"],"rectify_desc":"已更换"})";
    QTest::newRow("rectify without photos") << "rectify bare" << QByteArray("POST") << "/api/hazards/rectify/50"
                                            << QStringList() << R"({"photos_after":[],"rectify_desc":"已更换"})";
    QTest::newRow("verify: no body") << "verify" << QByteArray("POST") << "/api/hazards/verify/48" << QStringList()
                                     << none;
    QTest::newRow("reject") << "reject" << QByteArray("POST") << "/api/hazards/reject-rectify/48" << QStringList()
                            << R"({"reject_reason":"仍有积水"})";
}

void HazardServiceTest::requests()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QStringList, query);
    QFETCH(QString, body);
    // The same answer serves every row, since only the outgoing request is looked at here; how
    // answers are read is left to the tests below.
    const AnsweredOp out = runAnswered(FakeResponse::json(R"({"code":200,"data":null})"), &hazardOver, &runHazardOp, op);
    QCOMPARE(out.sent.size(), 1);
    // Four parts are joined by single spaces, and empty parts keep their separator. The "list
    // status" row expects "GET /api/hazards/list status=completed " with a trailing space for the
    // missing body, and two query items are joined as status=verified&my=1.
    QCOMPARE(requestLine(out.sent[0]), QStringList({QString::fromLatin1(method), path, query.join('&'), body}).join(' '));
    // A request without parameters must not end in a bare '?'.
    QVERIFY(!out.sent[0].target.contains('?') || !query.isEmpty());
}

void HazardServiceTest::answers_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("failure"); // empty: success
    const FakeResponse ok = FakeResponse::json(R"({"code":200,"msg":"ok"})");
    // A 202 counts as success for all five changes, just like a 200.
    const FakeResponse accepted = FakeResponse::json(R"({"code":202,"data":{"id":3}})");
    const FakeResponse refused = FakeResponse::json(R"({"code":400,"msg":"该隐患状态不允许此操作"})");
    const FakeResponse bare = FakeResponse::json(R"({"code":403})");
    // Adds fifteen rows, three answers for each of the five changes. A refusal carrying a msg must
    // surface that text unchanged, whichever operation was refused.
    for (const char* op : {"report", "assign", "rectify", "verify", "reject"}) {
        QTest::addRow("%s 200", op) << op << ok << "";
        QTest::addRow("%s 202", op) << op << accepted << "";
        QTest::addRow("%s refused with msg", op) << op << refused << "该隐患状态不允许此操作";
    }
    // With no msg in the answer, the failure text is the operation's own, so the same bare 403
    // reads differently in each of these five rows.
    QTest::newRow("report without msg") << "report" << bare << "上报失败";
    QTest::newRow("assign without msg") << "assign" << bare << "指派失败";
    QTest::newRow("rectify without msg") << "rectify" << bare << "提交失败";
    QTest::newRow("verify without msg") << "verify" << bare << "验收失败";
    QTest::newRow("reject without msg") << "reject" << bare << "驳回失败";
    // Here the HTTP status is an error too, and the msg from the body must still be the text that
    // comes through.
    QTest::newRow("assign refused with HTTP 409") << "assign"
                                                  << FakeResponse::json(R"({"code":409,"msg":"已指派"})", 409) << "已指派";
    // A refused read never reads as "no hazards", "隐患不存在" or an empty summary.
    const FakeResponse readRefused = FakeResponse::json(R"({"code":403,"msg":"无权查看隐患","data":null})");
    // The data is null here just as in a successful empty read, so the code alone has to tell a
    // refusal from nothing found.
    const FakeResponse readBare = FakeResponse::json(R"({"code":500,"data":null})");
    for (const char* op : {"list", "list my", "detail", "alerts"})
        QTest::addRow("%s refused with msg", op) << op << readRefused << "无权查看隐患";
    QTest::newRow("list without msg") << "list" << readBare << "获取列表失败";
    QTest::newRow("detail without msg") << "detail" << readBare << "获取详情失败";
    QTest::newRow("alerts without msg") << "alerts" << readBare << "获取隐患预警失败";
    QTest::newRow("export refused with msg") << "export" << readRefused << "无权查看隐患";
    QTest::newRow("export without msg") << "export" << readBare << "导出失败";
}

void HazardServiceTest::answers()
{
    QFETCH(QString, op);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, failure);
    // Success is compared as an empty text, so an unexpected failure shows its message in the test
    // output.
    QCOMPARE(runAnswered(answer, &hazardOver, &runHazardOp, op).failure, failure);
}

void HazardServiceTest::reportResults_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("data");
    // False in all these rows, because the server did answer; the true case is in
    // reportWhileUnreachableIsQueued.
    QTest::addColumn<bool>("queued");
    QTest::newRow("200 with data") << QByteArray(R"({"code":200,"data":{"id":52,"hazard_no":"YH1"}})")
                                   << R"({"id":52,"hazard_no":"YH1"})" << false;
    QTest::newRow("200 without data") << QByteArray(R"({"code":200,"data":null})") << "{}" << false;
    // The server has taken the report: whatever its data, reporting again would make a second one.
    QTest::newRow("200, data a list") << QByteArray(R"({"code":200,"data":[52]})") << "{}" << false;
    // The server's own 202 reads as queued data, but it was delivered, not kept for later.
    QTest::newRow("server's 202") << QByteArray(R"({"code":202,"msg":"已受理","data":{"id":52}})")
                                  << R"({"queued":true})" << false;
}

void HazardServiceTest::reportResults()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, data);
    QFETCH(bool, queued);
    testsupport::ServiceWorld w;
    w.server.on("POST", "/api/hazards/report", FakeResponse::json(answer));
    // The service is a temporary that lives until the end of this full expression, so run has to
    // finish the task inside it.
    const auto out = run(hazardOver(w.env).reportHazard("地点", "描述", "一般", std::nullopt, QString(), {}));
    // Stops the test with the error text before out.value is dereferenced below.
    QVERIFY2(out.value, qPrintable(out.error.value_or(QString())));
    QCOMPARE(QString::fromUtf8(jr::dump(out.value->data())), data);
    QCOMPARE(out.value->queued(), queued);
}

void HazardServiceTest::reportWhileUnreachableIsQueued()
{
    testsupport::ServiceContext env(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    // A report is only kept when a user is set; the last step of this test clears the id and
    // expects an error instead.
    env.ctx->offlineQueue().setCurrentUserId(7);
    HazardService s = hazardOver(env);
    const auto out = run(s.reportHazard("北采场", "路面塌陷", "紧急", qint64(3), "2025-03-05", {"/uploads/a.jpg"}));
    QVERIFY2(out.value, qPrintable(out.error.value_or(QString())));
    // The data is the same as for the server's own 202 in reportResults, so only queued() tells a
    // kept report from a delivered one.
    QCOMPARE(QString::fromUtf8(jr::dump(out.value->data())), QString(R"({"queued":true})"));
    QVERIFY(out.value->queued());
    const QList<OfflineRequest> kept = env.ctx->offlineQueue().entries();
    QCOMPARE(kept.size(), 1);
    // The kept path lacks the /api prefix that the server sees in the requests table.
    QCOMPARE(kept[0].path(), QString("/hazards/report"));

    // The changes are never kept for later: they fail.
    for (const char* op : {"assign", "rectify", "verify", "reject", "list", "detail", "alerts"})
        QVERIFY2(!failureOf(runHazardOp(s, QString::fromLatin1(op))).isEmpty(), op);
    // Still just the report from above: none of the failed operations added an entry.
    QCOMPARE(env.ctx->offlineQueue().entries().size(), 1);

    // Nor is a report made while nobody is signed in.
    env.ctx->offlineQueue().setCurrentUserId(std::nullopt);
    QVERIFY(run(s.reportHazard(QString(), "描述", "一般", std::nullopt, QString(), {})).error);
}

void HazardServiceTest::successWithoutDataIsNothingThere()
{
    // Covers data that is null and data that is missing altogether, under both success codes.
    for (const QByteArray& answer : {QByteArray(R"({"code":200,"data":null})"), QByteArray(R"({"code":202})")}) {
        testsupport::ServiceWorld w;
        // The answer is captured by value, so the handler does not depend on the loop's reference.
        w.server.setFallback([answer](const FakeRequest&) { return FakeResponse::json(answer); });
        HazardService s = hazardOver(w.env);
        // The optional must hold an empty list; an optional without a value would mean that the
        // read failed.
        QCOMPARE(run(s.getHazardList(std::nullopt)).value, std::optional<QList<Hazard>>(QList<Hazard>()));
        const auto detail = run(s.getHazardDetail(48));
        // Two levels are checked: the outer optional says that the read succeeded, the inner one
        // that there is no such hazard.
        QVERIFY(detail.value && !detail.value->has_value());
        const auto alerts = run(s.getAlerts());
        QVERIFY(alerts.value && alerts.value->entries.isEmpty());
    }
}

void HazardServiceTest::wrongShapesFailTheRead_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("list an object") << "list" << QByteArray(R"({"id":1})");
    // One bad element fails the whole read; the valid {"id":1} before it is not returned as a
    // partial list.
    QTest::newRow("list element a number") << "list" << QByteArray(R"([{"id":1},2])");
    // A number sent as the string "3" is not converted but counts as a wrong shape.
    QTest::newRow("list with a wrong type") << "list" << QByteArray(R"([{"id":1},{"id":2,"responsible_id":"3"}])");
    QTest::newRow("detail a list") << "detail" << QByteArray(R"([{"id":48}])");
    QTest::newRow("alerts a list") << "alerts" << QByteArray(R"([1,2])");
    QTest::newRow("alerts a number") << "alerts" << QByteArray("3");
    QTest::newRow("export an object") << "export" << QByteArray(R"({"id":1})");
    QTest::newRow("export element a number") << "export" << QByteArray(R"([{"id":1},2])");
}

void HazardServiceTest::wrongShapesFailTheRead()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, data);
    // okEnvelope wraps the data as a successful answer, so the error can only come from the shape
    // of the data, and it is reported through formatError rather than as a refusal.
    QVERIFY(runAnswered(FakeResponse::json(okEnvelope(data)), &hazardOver, &runHazardOp, op).formatError);
}

void HazardServiceTest::listReadInTheServersOrder()
{
    testsupport::ServiceWorld w;
    serveSafetyReads(w.server);
    HazardService s = hazardOver(w.env);
    const auto list = run(s.getHazardList(std::nullopt));
    QVERIFY(list.value);
    QStringList numbers;
    for (const Hazard& h : *list.value)
        numbers << h.hazardNo;
    // Compares the order along with the contents. As a mismatch ends the test here, the at(0) and
    // at(2) below are within the six entries.
    QCOMPARE(numbers, (QStringList{"YH20250301001", "YH20250228002", "YH20250227001", "YH20250226001",
                                   "YH20250220001", "YH20250219001"}));
    QCOMPARE(list.value->at(0).photosBefore, std::optional<QStringList>({"/uploads/yh51-1.jpg", "/uploads/yh51-2.jpg"}));
    QCOMPARE(list.value->at(2).rejectReason, std::optional<QString>("护栏仍可晃动，请加固"));
    const auto alerts = run(s.getAlerts());
    QVERIFY(alerts.value);
    // The figures are a list of pairs, not a map, so "overdue" has to come before "pending" for
    // the comparison to hold.
    const QList<std::pair<QString, QVariant>> figures{{"overdue", qint64(2)}, {"pending", qint64(3)}};
    QCOMPARE(alerts.value->entries, figures);
}

VARDELO_TEST_MAIN(HazardServiceTest)
#include "hazard_service_test.moc"
