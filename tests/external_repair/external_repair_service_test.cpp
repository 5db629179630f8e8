/*
 * Runs calls of the external-repair service against a fake HTTP server and checks the request that
 * arrives and the outcome that comes back. The tables name an operation by a text; invokeChange()
 * and invokeRead() turn it into a call with fixed arguments, and read results are flattened to
 * short texts, so one column holds lists, pages and details alike. The server is built first, then
 * the Env on its origin, then the service, and a route's answer must be set before the task runs.
 * A new operation needs a branch in an invoke function and a row that matches the arguments
 * written there.
 */
#include "support/test_main.h"

#include "repair/repair_helpers.h"
#include "services/external_repair_service.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// Gives reportFault() the same task type as the other changes by dropping its order number. An
// exception from the awaited task passes through, so a failure still reaches run(); the number
// itself is checked in reportResults().
QCoro::Task<void> dropNumber(QCoro::Task<QString> task)
{
    co_await task;
}

// The tasks hold the service: it must outlive them.
QCoro::Task<void> invokeChange(ExternalRepairService& service, const QString& op)
{
    // No co_await here: the function is an ordinary one that picks a branch at once and hands back
    // the task. The blanks around the vehicle name are deliberate, as the expected body holds them
    // too.
    if (op == u"reportFault")
        return dropNumber(service.reportFault(" 日立210 ", "选矿一厂", "2566100100 某厂", "液压泵异响",
                                              {"/uploads/a.jpg", "/uploads/b.jpg"}, 3));
    // Without a shop the body has no repair_shop_id key at all, unlike the missing days of
    // submitQuoteNoDays, which go out as null.
    if (op == u"reportFaultNoShop")
        return dropNumber(service.reportFault("日立210", "", "", "漏油", {}, std::nullopt));
    if (op == u"acceptOrder")
        return service.acceptOrder(31);
    // The whole number 1500 must arrive as 1500.0: amounts are sent as floating-point values.
    if (op == u"submitQuote")
        return service.submitQuote(31, 1500, 1000.5, 499.5, "更换液压泵", 3);
    if (op == u"submitQuoteNoDays")
        return service.submitQuote(32, 0, 0, 0, "", std::nullopt);
    // The two optional arguments are the reject reason and the signature; one left as nullopt adds
    // no key to the body.
    if (op == u"approveWithSignature")
        return service.approveQuote(31, true, std::nullopt, QString("SIG"));
    if (op == u"approveBare")
        return service.approveQuote(31, true, std::nullopt, std::nullopt);
    if (op == u"rejectWithReason")
        return service.approveQuote(31, false, QString("报价过高"), std::nullopt);
    if (op == u"updateProgress")
        return service.updateProgress(31, "已拆检");
    if (op == u"completeOrder")
        return service.completeOrder(31);
    if (op == u"acceptCompletion")
        return service.acceptCompletion(31);
    if (op == u"markUrgent")
        return service.markUrgent(31);
    // Ends the program, so a misspelt operation in a row cannot pass as a successful call.
    qFatal("unknown operation");
}

// A read, summed up as text: the orders' ids of a list, "<ids>/<total>/<page>/<pageSize>" of a
// page, "<id>:<progress ids>" of a detail.
QString ids(const QList<ExternalRepairOrder>& orders)
{
    QStringList out;
    for (const ExternalRepairOrder& o : orders)
        out << QString::number(o.id);
    // An empty list joins to an empty text, which is why an empty page reads "/0/1/20" with
    // nothing before the first slash.
    return out.join(u',');
}

// The task is taken by value and so lives in this coroutine's frame until the await is over. If it
// fails, the exception skips the summary and leaves through the returned task.
QCoro::Task<QString> summed(QCoro::Task<QList<ExternalRepairOrder>> task)
{
    const QList<ExternalRepairOrder> orders = co_await task;
    co_return ids(orders);
}

QCoro::Task<QString> summedPage(QCoro::Task<ExternalOrderListResult> task)
{
    const ExternalOrderListResult r = co_await task;
    // The ids are put in first. They hold digits and commas but no percent sign, so the later
    // arg() calls find just their own places: order 4 of 41 on page 3 gives "4/41/3/20".
    co_return QStringLiteral("%1/%2/%3/%4").arg(ids(r.list)).arg(r.total).arg(r.page).arg(r.pageSize);
}

QCoro::Task<QString> summedDetail(QCoro::Task<ExternalOrderDetailResult> task)
{
    const ExternalOrderDetailResult d = co_await task;
    QStringList progress;
    for (const ExternalRepairProgress& p : d.progress)
        progress << QString::number(p.id);
    // Order 31 with the progress entries 7 and 8 gives "31:7,8"; without entries the text ends at
    // the colon.
    co_return QStringLiteral("%1:%2").arg(d.order.id).arg(progress.join(u','));
}

// Brings the three result types of the reads down to one task of text, so reads() and
// wrongDataTypes() can run any row the same way.
QCoro::Task<QString> invokeRead(ExternalRepairService& service, const QString& op)
{
    if (op == u"shopOrders")
        return summed(service.getShopOrders(std::nullopt));
    if (op == u"shopOrdersByStatus")
        return summed(service.getShopOrders(QString("pending_quote")));
    if (op == u"myRequests")
        return summed(service.getMyRequests(std::nullopt));
    if (op == u"myRequestsByStatus")
        return summed(service.getMyRequests(QString("completed")));
    if (op == u"pendingApproval")
        return summed(service.getPendingApproval());
    if (op == u"pendingAccept")
        return summed(service.getPendingAccept());
    if (op == u"allOrdersPage3")
        return summedPage(service.getAllOrders(std::nullopt, std::nullopt, 3));
    // An empty keyword is not the same as none: it still goes out as "keyword=", while nullopt
    // leaves the parameter away.
    if (op == u"allOrdersEmptyKeyword")
        return summedPage(service.getAllOrders(std::nullopt, QString(""), 1));
    if (op == u"allOrdersFiltered")
        return summedPage(service.getAllOrders(QString("repairing"), QString("W23"), 2));
    if (op == u"detail")
        return summedDetail(service.getOrderDetail(31));
    qFatal("unknown read");
}

} // namespace

// Qt Test calls a slot once per row of the slot with the same name and "_data" behind it;
// reportIsNeverQueued() has no table and runs once. A renamed test needs its table renamed with
// it.
class ExternalRepairServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changes_data();
    void changes();
    void reportResults_data();
    void reportResults();
    void reportIsNeverQueued();
    void reads_data();
    void reads();
    void wrongDataTypes_data();
    void wrongDataTypes();
};

void ExternalRepairServiceTest::changes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // exactly as sent; empty: no body
    QTest::addColumn<QString>("fallback");
    // The operation's name doubles as the row's tag, so a failure names the call. Paths are given
    // without "/api", which changes() puts in front.
    auto row = [](const char* op, const char* path, const char* body, const char* fallback) {
        QTest::newRow(op) << QString(op) << QString(path) << QByteArray(body) << QString(fallback);
    };
    // The values go out as given: the page trims them, not the service.
    row("reportFault", "/external-repair/report",
        R"({"vehicle_name":" 日立210 ","fault_description":"液压泵异响","fault_images":["/uploads/a.jpg","/uploads/b.jpg"],)"
        R"("department_name":"选矿一厂","cost_center":"2566100100 某厂","repair_shop_id":3})",
        "提交失败");
    row("reportFaultNoShop", "/external-repair/report",
        R"({"vehicle_name":"日立210","fault_description":"漏油","fault_images":[],"department_name":"","cost_center":""})",
        "提交失败");
    row("acceptOrder", "/external-repair/accept-order/31", "", "接单失败");
    row("submitQuote", "/external-repair/submit-quote/31",
        R"({"quote_amount":1500.0,"parts_cost":1000.5,"labor_cost":499.5,"hours_cost":0.0,"parts_list":[],)"
        R"("quote_detail":"更换液压泵","estimated_days":3})",
        "报价失败");
    // Zero amounts and an empty detail are still sent; a missing number of days becomes an
    // explicit null instead of dropping the key.
    row("submitQuoteNoDays", "/external-repair/submit-quote/32",
        R"({"quote_amount":0.0,"parts_cost":0.0,"labor_cost":0.0,"hours_cost":0.0,"parts_list":[],)"
        R"("quote_detail":"","estimated_days":null})",
        "报价失败");
    row("approveWithSignature", "/external-repair/approve/31", R"({"approved":true,"signature":"SIG"})", "操作失败");
    row("approveBare", "/external-repair/approve/31", R"({"approved":true})", "操作失败");
    // The reason goes out under reject_reason, and with no signature given there is no signature
    // key.
    row("rejectWithReason", "/external-repair/approve/31", R"({"approved":false,"reject_reason":"报价过高"})", "操作失败");
    row("updateProgress", "/external-repair/update-progress/31", R"({"content":"已拆检","images":[]})", "操作失败");
    row("completeOrder", "/external-repair/complete/31", "", "操作失败");
    row("acceptCompletion", "/external-repair/accept-completion/31", "", "验收失败");
    row("markUrgent", "/external-repair/urgent/31", "", "操作失败");
}

void ExternalRepairServiceTest::changes()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, fallback);
    // The order of these three matters: locals are destroyed in reverse, so the service goes
    // before the client it uses, and the client before the server.
    FakeServer server;
    Env env(server.origin());
    ExternalRepairService service(env.http());

    // Success: exactly this request, once, body byte for byte (key order, 0.0 against 0, null).
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":200,"data":{"order_no":"WW1"}})"));
    auto ok = run(invokeChange(service, op));
    QVERIFY2(!ok.error, qPrintable(ok.error.value_or(QString())));
    const auto sent = server.requests("POST", "/api" + path);
    // QCOMPARE leaves the test when it fails, so sent[0] below is reached only with a request
    // there.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].query.isEmpty());
    // Only the presence of the key is checked, not its value.
    QVERIFY(!sent[0].header("Idempotency-Key").isEmpty());
    QCOMPARE(QString::fromUtf8(sent[0].body), QString::fromUtf8(body));

    // 202 is success as well.
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":202})"));
    // The answer has no data object, so reportFault() must also succeed without an order number to
    // read.
    QVERIFY(!run(invokeChange(service, op)).error);

    // Refusals: the server's msg, or the operation's own text when it has none or an empty one.
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":400,"msg":"工单状态已变更"})"));
    // The outcome is decided by the code inside the JSON body, and the server's msg must come
    // through unchanged.
    QCOMPARE(run(invokeChange(service, op)).error, std::optional<QString>("工单状态已变更"));
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":500})"));
    QCOMPARE(run(invokeChange(service, op)).error, std::optional<QString>(fallback));
    // Here 403 stands in the body and is passed to the response as well; the empty msg counts as
    // none, so the operation's own text is expected.
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":403,"msg":""})", 403));
    QCOMPARE(run(invokeChange(service, op)).error, std::optional<QString>(fallback));
    // One success, one 202 and three refusals make five runs and five posts: no refusal was tried
    // again. Setting a new answer does not reset the count.
    QCOMPARE(server.count("POST", "/api" + path), 5);
}

void ExternalRepairServiceTest::reportResults_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QString>("error"); // "format": the decoding error
    QTest::newRow("200 with number") << QByteArray(R"({"code":200,"data":{"id":5,"order_no":"WW202405010001"}})")
                                     << "WW202405010001" << "";
    QTest::newRow("202 with number") << QByteArray(R"({"code":202,"data":{"order_no":"WW2"}})") << "WW2" << "";
    // A 202 without data is a report taken in with no number yet: success with an empty text, not
    // a decoding error.
    QTest::newRow("202 without data") << QByteArray(R"({"code":202,"msg":"已受理"})") << "" << "";
    QTest::newRow("200 without number") << QByteArray(R"({"code":200,"data":{"id":5}})") << "" << "";
    // A numeric order_no is accepted and turned into its text, 17 into "17".
    QTest::newRow("number as a number") << QByteArray(R"({"code":200,"data":{"order_no":17}})") << "17" << "";
    QTest::newRow("null number") << QByteArray(R"({"code":200,"data":{"order_no":null}})") << "" << "";
    // Data that is there but of the wrong shape is an error, while missing data or a missing
    // number is not, even if the list holds something like a number.
    QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":["WW3"]})") << "" << "format";
    QTest::newRow("refused") << QByteArray(R"({"code":422,"msg":"请填写车辆详情"})") << "" << "请填写车辆详情";
}

void ExternalRepairServiceTest::reportResults()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, orderNo);
    QFETCH(QString, error);
    FakeServer server;
    Env env(server.origin());
    server.on("POST", "/api/external-repair/report", FakeResponse::json(answer));
    // The service is a temporary, but it lives to the end of the full expression, by which time
    // run() has finished the task that uses it.
    auto out = run(ExternalRepairService(env.http()).reportFault("车", "", "", "故障", {}, 1));
    if (error.isEmpty()) {
        QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
        // The check above has already left the test on an error, so the value is there to be read.
        QCOMPARE(*out.value, orderNo);
    } else if (error == u"format") {
        QVERIFY(out.formatError);
    } else {
        // Compared as an optional, so a call that wrongly succeeds fails the comparison instead of
        // reading an error that is not set.
        QCOMPARE(out.error, std::optional<QString>(error));
    }
}

void ExternalRepairServiceTest::reportIsNeverQueued()
{
    FakeServer server;
    Env env(server.origin());
    // With a sink set, the client has somewhere to put requests it could not send. Without it the
    // count below would be zero whatever the service asked for.
    QueueSink sink;
    env.http().setOfflineSink(&sink);
    // The connection drops instead of answering with a refusal, since a request that got no answer
    // is the one a client might keep for later.
    server.on("POST", "/api/external-repair/report", FakeResponse::drop());
    auto out = run(ExternalRepairService(env.http()).reportFault("车", "", "", "故障", {}, 1));
    QVERIFY(out.error);
    QVERIFY(!out.error->isEmpty());
    QCOMPARE(sink.queued, 0);
}

void ExternalRepairServiceTest::reads_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("target"); // path and query as sent, after "/api"
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("empty"); // the result of an answer without data; "format": it fails
    QTest::addColumn<QString>("fallback");
    // The second order has no status and writes its id as 2.0; both must be accepted, which gives
    // "1,2".
    const QByteArray orders = R"([{"id":1,"status":"pending_quote"},{"id":2.0}])";
    // The page number here is fixed at 3, whatever page a row asks for, so the results show that
    // page and size are read from the answer.
    const QByteArray page = R"({"list":[{"id":4}],"total":41,"page":3,"pageSize":20})";
    const QByteArray detail = R"({"order":{"id":31},"progress":[{"id":7},{"id":8}]})";
    QTest::newRow("shop orders") << "shopOrders" << "/external-repair/shop-orders" << orders << "1,2" << ""
                                 << "获取列表失败";
    QTest::newRow("shop orders by status") << "shopOrdersByStatus" << "/external-repair/shop-orders?status=pending_quote"
                                           << orders << "1,2" << "" << "获取列表失败";
    QTest::newRow("my requests") << "myRequests" << "/external-repair/my-requests" << orders << "1,2" << ""
                                 << "获取列表失败";
    QTest::newRow("my requests by status") << "myRequestsByStatus" << "/external-repair/my-requests?status=completed"
                                           << orders << "1,2" << "" << "获取列表失败";
    QTest::newRow("pending approval") << "pendingApproval" << "/external-repair/pending-approval" << orders << "1,2"
                                      << "" << "获取列表失败";
    QTest::newRow("pending accept") << "pendingAccept" << "/external-repair/pending-accept" << orders << "1,2" << ""
                                    << "获取列表失败";
    // Without data the result is page 1 of size 20 with no orders, although page 3 was asked for:
    // the defaults do not follow the request.
    QTest::newRow("all orders page 3") << "allOrdersPage3" << "/external-repair/all-orders?page=3&pageSize=20" << page
                                       << "4/41/3/20" << "/0/1/20" << "获取列表失败";
    QTest::newRow("all orders empty keyword") << "allOrdersEmptyKeyword"
                                              << "/external-repair/all-orders?keyword=&page=1&pageSize=20" << page
                                              << "4/41/3/20" << "/0/1/20" << "获取列表失败";
    // Page 2 is requested and "4/41/3/20" expected, since the answer says page 3. The order of the
    // query parameters counts too, as the target is compared as text.
    QTest::newRow("all orders filtered") << "allOrdersFiltered"
                                         << "/external-repair/all-orders?status=repairing&keyword=W23&page=2&pageSize=20"
                                         << page << "4/41/3/20" << "/0/1/20" << "获取列表失败";
    // A detail has no empty form: an answer without data must fail to decode, where the lists and
    // pages give an empty result.
    QTest::newRow("detail") << "detail" << "/external-repair/detail/31" << detail << "31:7,8" << "format"
                            << "获取详情失败";
}

void ExternalRepairServiceTest::reads()
{
    QFETCH(QString, op);
    QFETCH(QString, target);
    QFETCH(QByteArray, data);
    QFETCH(QString, result);
    QFETCH(QString, empty);
    QFETCH(QString, fallback);
    FakeServer server;
    Env env(server.origin());
    ExternalRepairService service(env.http());
    // Routes are set by path alone, so the query is cut off:
    // "/external-repair/my-requests?status=completed" becomes "/api/external-repair/my-requests".
    // The query is checked below through the target.
    const QString path = "/api" + target.section(u'?', 0, 0);

    server.on("GET", path, FakeResponse::json(R"({"code":200,"data":)" + data + "}"));
    auto out = run(invokeRead(service, op));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(*out.value, result);
    const QList<FakeRequest> sent = server.requests("GET", path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(QString::fromUtf8(sent[0].target), "/api" + target);

    // 202 is success; an answer without data is an empty result (or no detail at all).
    server.on("GET", path, FakeResponse::json(R"({"code":202})"));
    out = run(invokeRead(service, op));
    if (empty == u"format") {
        QVERIFY(out.formatError);
    } else {
        QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
        QCOMPARE(*out.value, empty);
    }

    server.on("GET", path, FakeResponse::json(R"({"code":403,"msg":"无权查看"})"));
    QCOMPARE(run(invokeRead(service, op)).error, std::optional<QString>("无权查看"));
    // Code 1 is not a success either, and the empty msg brings up the operation's own text.
    server.on("GET", path, FakeResponse::json(R"({"code":1,"msg":""})"));
    QCOMPARE(run(invokeRead(service, op)).error, std::optional<QString>(fallback));
}

// The answers of this table carry the success code 200, so what has to fail is the decoding of the
// data, not the call.
void ExternalRepairServiceTest::wrongDataTypes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("list as an object") << "myRequests" << QByteArray(R"({"list":[]})");
    QTest::newRow("list of numbers") << "shopOrders" << QByteArray("[1,2]");
    // The first order is well formed; the second alone must make the whole list fail, not be
    // skipped.
    QTest::newRow("order with a wrong field") << "pendingAccept" << QByteArray(R"([{"id":1},{"id":2,"is_urgent":true}])");
    // A number written as text is not converted here, unlike the order number of a report, where a
    // number is turned into text.
    QTest::newRow("order with a wrong checked field") << "pendingApproval" << QByteArray(R"([{"id":1,"leader_id":"4"}])");
    QTest::newRow("page as a list") << "allOrdersPage3" << QByteArray("[]");
    QTest::newRow("page with a wrong total") << "allOrdersPage3" << QByteArray(R"({"list":[],"total":"41"})");
    QTest::newRow("detail as a list") << "detail" << QByteArray("[]");
    QTest::newRow("detail as a text") << "detail" << QByteArray(R"("31")");
    // The order is fine, but an object in place of the progress list must be refused, not taken
    // for an empty list.
    QTest::newRow("detail progress as an object") << "detail" << QByteArray(R"({"order":{"id":31},"progress":{}})");
}

void ExternalRepairServiceTest::wrongDataTypes()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, data);
    FakeServer server;
    Env env(server.origin());
    ExternalRepairService service(env.http());
    // The fallback answers whatever path is asked for, so the rows need no path. The data is
    // captured by copy and so belongs to the handler.
    server.setFallback([data](const FakeRequest&) { return FakeResponse::json(R"({"code":200,"data":)" + data + "}"); });
    QVERIFY(run(invokeRead(service, op)).formatError);
}

// The .moc file has to be included below because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object would be missing at link time.
VARDELO_TEST_MAIN(ExternalRepairServiceTest)
#include "external_repair_service_test.moc"
