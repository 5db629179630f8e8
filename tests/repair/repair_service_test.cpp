/*
 * Checks the repair service against a fake server: the exact request each operation sends, and how
 * it turns answers into values, refusals or format errors. Most tests are tables whose rows give
 * an answer or an operation name; a helper maps the name to a service call and run() drives the
 * returned task to its end. The "code" inside the JSON body decides the outcome, with 200 and 202
 * as success. On a refusal the server's msg is the error text, and the operation's own fallback
 * text is used when msg is missing or empty. Bodies are compared in canonical form, so layout does
 * not matter.
 */
#include "support/test_main.h"

#include "repair/repair_helpers.h"
#include "services/repair_service.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// Lets an operation that yields text stand in the same table as those that yield nothing. The text
// is discarded, but an error thrown by the task still passes through the co_await to the caller.
QCoro::Task<void> dropValue(QCoro::Task<QString> task)
{
    co_await task;
}

// The tasks hold the service: it must outlive them.
QCoro::Task<void> invokeChange(RepairService& service, const QString& op)
{
    // Each name here must match a row of changes_data. Several names can lead to one method, each
    // with arguments that take a different path through it.
    if (op == "acceptRepairOrder")
        return service.acceptRepairOrder(11);
    // The numbers agree with each other: 2 brake parts at 500.25 make the parts cost 1000.5, and
    // with 499.5 for labor the quote is 1500. The hours cost is left unset and must be sent as
    // 0.0.
    if (op == "submitQuote")
        return service.submitQuote(11, RepairQuote{.quoteAmount = 1500, .partsCost = 1000.5, .laborCost = 499.5,
                                                     .partsList = {{"刹车片", 2, 500.25}, {"螺栓", 4, 0}},
                                                     .quoteDetail = "更换刹车片", .estimatedDays = 3,
                                                     .damagePhotos = {"/uploads/d1.jpg", "/uploads/d2.jpg"}});
    // A default quote shows that unset fields are still sent, as zeros, empty text and empty
    // lists. It uses order 12 so that its path differs from the filled quote.
    if (op == "submitQuoteEmpty")
        return service.submitQuote(12, RepairQuote{});
    if (op == "dispatcherApprove")
        return service.dispatcherApprove(11);
    if (op == "dispatcherReject")
        return service.dispatcherReject(11, "车辆信息有误");
    if (op == "dispatcherRejectReview")
        return service.dispatcherRejectReview(11, "请重新报价");
    // The price is text as typed, with spaces around it. It has to arrive as the number 1380.5.
    if (op == "dispatcherReviewQuote")
        return service.dispatcherReviewQuote(11, "SIG", " 1380.5 ", "询价三家");
    if (op == "dispatcherReviewQuoteNoPrice")
        return service.dispatcherReviewQuote(11, "SIG", "", "");
    // Text that is no number does not stop the call; the price is sent as 0.0, just as for an
    // empty field.
    if (op == "dispatcherReviewQuoteBadPrice")
        return service.dispatcherReviewQuote(11, "SIG", "约一千", "");
    if (op == "dispatcherRejectQuote")
        return service.dispatcherRejectQuote(11, "价格过高");
    if (op == "approveQuote")
        return service.approveQuote(11, true, std::nullopt, QString("SIG"));
    if (op == "approveQuoteNoSignature")
        return service.approveQuote(11, true);
    // A signature is passed although the quote is rejected. The expected body has only the reason,
    // so the signature must be left out.
    if (op == "approveQuoteReject")
        return service.approveQuote(11, false, QString("预算不足"), QString("SIG"));
    // Without a reason the key is still sent, with empty text, unlike a missing signature on
    // approval, whose key is dropped.
    if (op == "approveQuoteRejectNoReason")
        return service.approveQuote(11, false);
    if (op == "deptApproveQuote")
        return service.deptApproveQuote(11, true, std::nullopt, QString("SIG"));
    if (op == "deptApproveQuoteReject")
        return service.deptApproveQuote(11, false, QString("退回科级"));
    if (op == "markUrgent")
        return service.markUrgent(11);
    if (op == "updateProgress")
        return service.updateProgress(11, "已拆检", {"/uploads/p.jpg"});
    if (op == "completeOrder")
        return service.completeOrder(11, "维修完成", {"/uploads/n.jpg"});
    // Not the same as acceptRepairOrder above: this one goes to /repair/accept with a content
    // text, that one to /repair/accept-order with no body.
    if (op == "acceptOrder")
        return service.acceptOrder(11, "试车正常");
    if (op == "dispatcherApproveExternal")
        return service.dispatcherApproveExternal(21);
    if (op == "dispatcherRejectExternal")
        return service.dispatcherRejectExternal(21, "不予受理");
    if (op == "dispatcherReviewQuoteExternal")
        return service.dispatcherReviewQuoteExternal(21, "SIG");
    if (op == "dispatcherRejectQuoteExternal")
        return service.dispatcherRejectQuoteExternal(21, "价格过高");
    // The only operation here that returns a value, the order number, which has to be dropped to
    // fit the common return type. The value itself is checked in reportFaultResults.
    if (op == "reportFault")
        return dropValue(service.reportFault(9, "刹车异响", {"/uploads/a.jpg"}, 3));
    // Ends the program, so a row whose name has no branch is noticed at once. It does not return,
    // so no return value is needed after it.
    qFatal("unknown operation");
}

} // namespace

// Qt Test pairs each test with the slot of the same name ending in _data and runs the test once
// for each row found there. Slots without such a partner run once. Each run creates its own server
// and client environment.
class RepairServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changes_data();
    void changes();
    void reportFaultResults_data();
    void reportFaultResults();
    void reportQueuedWhileUnreachable();
    void lists_data();
    void lists();
    void listShapeFailures_data();
    void listShapeFailures();
    void allOrdersQueryAndPage();
    void orderDetail();
    void orderDetailFailures_data();
    void orderDetailFailures();
    void pendingDispatcherKeepsPlainObjects();
    void savedSignature_data();
    void savedSignature();
};

void RepairServiceTest::changes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fallback");
    // The row name doubles as the operation name given to invokeChange, so the two cannot drift
    // apart. An empty body means the request must carry none.
    auto row = [](const char* name, const char* path, const char* body, const char* fallback) {
        QTest::newRow(name) << QString(name) << QString(path) << QByteArray(body) << QString(fallback);
    };
    row("reportFault", "/repair/report",
        R"({"vehicle_id":9,"fault_description":"刹车异响","fault_images":["/uploads/a.jpg"],"repair_shop_id":3})",
        "报修失败");
    row("acceptRepairOrder", "/repair/accept-order/11", "", "接单失败");
    // The parts keep their order and each sends name, qty and price. A price given as 0 is sent as
    // 0.0 and not left out.
    row("submitQuote", "/repair/submit-quote/11",
        R"({"quote_amount":1500.0,"parts_cost":1000.5,"labor_cost":499.5,"hours_cost":0.0,
            "parts_list":[{"name":"刹车片","qty":2,"price":500.25},{"name":"螺栓","qty":4,"price":0.0}],
            "quote_detail":"更换刹车片","estimated_days":3,"damage_photos":["/uploads/d1.jpg","/uploads/d2.jpg"]})",
        "提交报价失败");
    row("submitQuoteEmpty", "/repair/submit-quote/12",
        R"({"quote_amount":0.0,"parts_cost":0.0,"labor_cost":0.0,"hours_cost":0.0,"parts_list":[],
            "quote_detail":"","estimated_days":0,"damage_photos":[]})",
        "提交报价失败");
    row("dispatcherApprove", "/repair/dispatcher-approve/11", R"({"approved":true})", "审批失败");
    // Shares its path with dispatcherApprove; only the body says which decision was taken. The
    // fallback text differs too, so it belongs to the operation and not to the path.
    row("dispatcherReject", "/repair/dispatcher-approve/11", R"({"approved":false,"reject_reason":"车辆信息有误"})",
        "驳回失败");
    // Same path and body layout as dispatcherReject, but with its own fallback text. Merging the
    // two methods would change what the user reads.
    row("dispatcherRejectReview", "/repair/dispatcher-approve/11",
        R"({"approved":false,"reject_reason":"请重新报价"})", "操作失败");
    row("dispatcherReviewQuote", "/repair/dispatcher-review-quote/11",
        R"({"approved":true,"signature":"SIG","inquiry_price":1380.5,"inquiry_notes":"询价三家"})", "审核失败");
    row("dispatcherReviewQuoteNoPrice", "/repair/dispatcher-review-quote/11",
        R"({"approved":true,"signature":"SIG","inquiry_price":0.0,"inquiry_notes":""})", "审核失败");
    // Expects the same body as the row without a price: unreadable input and no input both become
    // 0.0.
    row("dispatcherReviewQuoteBadPrice", "/repair/dispatcher-review-quote/11",
        R"({"approved":true,"signature":"SIG","inquiry_price":0.0,"inquiry_notes":""})", "审核失败");
    row("dispatcherRejectQuote", "/repair/dispatcher-review-quote/11",
        R"({"approved":false,"reject_reason":"价格过高"})", "驳回失败");
    row("approveQuote", "/repair/approve/11", R"({"approved":true,"signature":"SIG"})", "审批操作失败");
    // With no signature the key is absent, not null and not empty.
    row("approveQuoteNoSignature", "/repair/approve/11", R"({"approved":true})", "审批操作失败");
    row("approveQuoteReject", "/repair/approve/11", R"({"approved":false,"reject_reason":"预算不足"})",
        "审批操作失败");
    row("approveQuoteRejectNoReason", "/repair/approve/11", R"({"approved":false,"reject_reason":""})",
        "审批操作失败");
    row("deptApproveQuote", "/repair/dept-approve/11", R"({"approved":true,"signature":"SIG"})", "审批操作失败");
    row("deptApproveQuoteReject", "/repair/dept-approve/11", R"({"approved":false,"reject_reason":"退回科级"})",
        "审批操作失败");
    row("markUrgent", "/repair/urgent/11", "", "操作失败");
    row("updateProgress", "/repair/update-progress/11", R"({"content":"已拆检","images":["/uploads/p.jpg"]})",
        "更新进度失败");
    row("completeOrder", "/repair/complete/11", R"({"content":"维修完成","new_photos":["/uploads/n.jpg"]})",
        "操作失败");
    row("acceptOrder", "/repair/accept/11", R"({"content":"试车正常"})", "验收失败");
    // The external operations use the same bodies under another base path. Order 21 instead of 11
    // keeps them apart.
    row("dispatcherApproveExternal", "/external-repair/dispatcher-approve/21", R"({"approved":true})", "审批失败");
    row("dispatcherRejectExternal", "/external-repair/dispatcher-approve/21",
        R"({"approved":false,"reject_reason":"不予受理"})", "驳回失败");
    // The external review takes no price or notes, yet both keys are sent with 0.0 and empty text.
    row("dispatcherReviewQuoteExternal", "/external-repair/dispatcher-review-quote/21",
        R"({"approved":true,"signature":"SIG","inquiry_price":0.0,"inquiry_notes":""})", "审核失败");
    row("dispatcherRejectQuoteExternal", "/external-repair/dispatcher-review-quote/21",
        R"({"approved":false,"reject_reason":"价格过高"})", "驳回失败");
}

void RepairServiceTest::changes()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, fallback);
    FakeServer server;
    Env env(server.origin());
    // The service works through the environment's client, so it is declared after it and destroyed
    // before it. One service serves the five calls of this test.
    RepairService service(env.http());

    // Success: exactly this request, once.
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":200,"data":{"order_no":"N1"}})"));
    // The answer carries an order number for each operation. Those that return nothing must simply
    // ignore it.
    auto ok = run(invokeChange(service, op));
    QVERIFY2(!ok.error, qPrintable(ok.error.value_or(QString())));
    const auto sent = server.requests("POST", "/api" + path);
    QCOMPARE(sent.size(), 1);
    // Only the presence of the key is checked, as its value is not known beforehand.
    QVERIFY(!sent[0].header("Idempotency-Key").isEmpty());
    // The expected bodies are spread over several lines in the table, so raw bytes could not be
    // compared.
    QCOMPARE(canonical(sent[0].body), canonical(body));
    // For an operation without arguments no byte may be sent, not even an empty object.
    if (body.isEmpty())
        QVERIFY(sent[0].body.isEmpty());

    // 202 is success as well.
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":202})"));
    QVERIFY(!run(invokeChange(service, op)).error);

    // Refusals: the server's msg, or the operation's own text.
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":400,"msg":"状态已变更"})"));
    QCOMPARE(run(invokeChange(service, op)).error, std::optional<QString>("状态已变更"));
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":500})"));
    QCOMPARE(run(invokeChange(service, op)).error, std::optional<QString>(fallback));
    // The HTTP status is 403 as well and msg is present but empty. An empty msg counts as missing,
    // so the fallback applies.
    server.on("POST", "/api" + path, FakeResponse::json(R"({"code":403,"msg":""})", 403));
    QCOMPARE(run(invokeChange(service, op)).error, std::optional<QString>(fallback));
    // Nothing is sent twice.
    QCOMPARE(server.count("POST", "/api" + path), 5);
}

// The error column has three meanings: empty for success, "format" for an answer of the wrong
// type, and otherwise the exact error text. The order number counts only on success.
void RepairServiceTest::reportFaultResults_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QString>("error");
    QTest::newRow("200 with number") << QByteArray(R"({"code":200,"data":{"order_no":"WX001","id":5}})") << "WX001" << "";
    // A missing order number is not an error; the report went through and the result is empty
    // text.
    QTest::newRow("200 without number") << QByteArray(R"({"code":200,"data":{"id":5}})") << "" << "";
    // With 202 the number is ignored even when the answer has one, so the caller gets empty text
    // instead of "WX002".
    QTest::newRow("202") << QByteArray(R"({"code":202,"data":{"order_no":"WX002"}})") << "" << "";
    QTest::newRow("202 queued") << QByteArray(R"({"code":202,"msg":"已离线保存，联网后自动补传","data":{"queued":true}})")
                                << "" << "";
    // Code 200 alone is not enough here. Without a data object the report fails, and even a msg of
    // "ok" becomes the error text.
    QTest::newRow("200 without data") << QByteArray(R"({"code":200,"msg":"ok"})") << "" << "ok";
    QTest::newRow("200 without data or msg") << QByteArray(R"({"code":200})") << "" << "报修失败";
    // A list in place of the object is treated like missing data and gives the fallback, not a
    // format error.
    QTest::newRow("200 with a list") << QByteArray(R"({"code":200,"data":[]})") << "" << "报修失败";
    // Here data is an object but the number has the wrong type, which is a format error and not a
    // refusal.
    QTest::newRow("number not text") << QByteArray(R"({"code":200,"data":{"order_no":17}})") << "" << "format";
    QTest::newRow("refused") << QByteArray(R"({"code":422,"msg":"该车辆已有未完成工单"})") << ""
                             << "该车辆已有未完成工单";
}

void RepairServiceTest::reportFaultResults()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, orderNo);
    QFETCH(QString, error);
    FakeServer server;
    Env env(server.origin());
    server.on("POST", "/api/repair/report", FakeResponse::json(answer));
    // The temporary service lives until the end of the full expression. run() finishes the task
    // within it, so the service outlasts its task.
    auto out = run(RepairService(env.http()).reportFault(9, "刹车异响", {}, std::nullopt));
    if (error.isEmpty()) {
        QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
        QCOMPARE(*out.value, orderNo);
    } else if (error == "format") {
        QVERIFY(out.formatError);
    } else {
        QCOMPARE(out.error, std::optional<QString>(error));
    }
    // Without a shop no shop key is sent.
    QCOMPARE(canonical(server.requests("POST", "/api/repair/report").value(0).body),
             canonical(R"({"vehicle_id":9,"fault_description":"刹车异响","fault_images":[]})"));
}

void RepairServiceTest::reportQueuedWhileUnreachable()
{
    FakeServer server;
    Env env(server.origin());
    QueueSink sink;
    // From here on the client can hand a request it could not deliver to the sink instead of
    // failing.
    env.http().setOfflineSink(&sink);
    server.on("POST", "/api/repair/report", FakeResponse::drop());
    server.on("POST", "/api/repair/urgent/5", FakeResponse::drop());
    auto out = run(RepairService(env.http()).reportFault(9, "刹车异响", {}, 3));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    // A queued report counts as success with an empty order number, the same result as a 202 from
    // the server.
    QCOMPARE(*out.value, QString());
    QCOMPARE(sink.queued, 1);
    // Any other change fails with the client's transport text.
    auto urgent = run(RepairService(env.http()).markUrgent(5));
    QVERIFY(urgent.error);
    // Still 1: the undelivered urgent request was not put in the queue, so only the report may
    // wait for the network.
    QCOMPARE(sink.queued, 1);
}

// The op column holds a kind and, after a colon, an optional status. "my" asks without a filter,
// "my:repairing" with one.
void RepairServiceTest::lists_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("status"); // the query's "status", "-" when absent
    QTest::addColumn<QString>("fallback");
    QTest::newRow("my orders") << "my" << "/repair/my-orders" << "-" << "获取工单列表失败";
    QTest::newRow("my orders by status") << "my:repairing" << "/repair/my-orders" << "repairing" << "获取工单列表失败";
    QTest::newRow("shop orders") << "shop" << "/repair/shop-orders" << "-" << "获取工单列表失败";
    // Several statuses travel as one value joined by a comma, not as repeated query items.
    QTest::newRow("shop orders by statuses") << "shop:approved,repairing" << "/repair/shop-orders"
                                             << "approved,repairing" << "获取工单列表失败";
    QTest::newRow("pending accept") << "accept" << "/repair/pending-accept" << "-" << "获取待接单列表失败";
    QTest::newRow("pending approval") << "approval" << "/repair/pending-approval" << "-" << "获取待审批列表失败";
    QTest::newRow("pending dept approval") << "dept" << "/repair/pending-dept-approval" << "-" << "获取列表失败";
}

namespace {
QCoro::Task<QList<RepairOrder>> invokeList(RepairService service, QString op)
{
    const QString kind = op.section(':', 0, 0);
    // "shop:approved,repairing" splits into the kind "shop" and the status "approved,repairing".
    // Without a colon the status is null, which is not the same as empty text.
    const std::optional<QString> status = op.contains(':') ? std::optional(op.section(':', 1)) : std::nullopt;
    if (kind == "my")
        return service.getMyOrders(status);
    if (kind == "shop")
        return service.getShopOrders(status);
    if (kind == "accept")
        return service.getPendingAccept();
    if (kind == "approval")
        return service.getPendingApproval();
    // Reached by the "dept" row alone. A new kind needs its own branch above, or it would end up
    // here unnoticed.
    return service.getPendingDeptApproval();
}
} // namespace

void RepairServiceTest::lists()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QString, status);
    QFETCH(QString, fallback);
    FakeServer server;
    Env env(server.origin());
    // The second id is written as 2.0 and must be read as the integer 2. The fields left out of
    // both orders show that an order need not be complete.
    server.on("GET", "/api" + path,
              FakeResponse::json(R"({"code":200,"data":[{"id":1,"status":"repairing"},{"id":2.0,"order_no":"B"}]})"));
    auto out = run(invokeList(RepairService(env.http()), op));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(out.value->size(), 2);
    QCOMPARE(out.value->at(0).status, QString("repairing"));
    QCOMPARE(out.value->at(1).id, qint64(2));
    const FakeRequest req = server.requests("GET", "/api" + path).value(0);
    // Without a status the query must be empty altogether, which also rules out an empty
    // "status=".
    if (status == "-")
        QVERIFY2(req.query.isEmpty(), req.target.constData());
    else
        QCOMPARE(req.query.toString(QUrl::FullyDecoded), "status=" + status);

    // Null data and, below, a 202 with no data at all both mean an empty list. Neither is an
    // error, unlike a report without data.
    server.on("GET", "/api" + path, FakeResponse::json(R"({"code":200,"data":null})"));
    out = run(invokeList(RepairService(env.http()), op));
    QVERIFY(out.value && out.value->isEmpty());
    server.on("GET", "/api" + path, FakeResponse::json(R"({"code":202})"));
    out = run(invokeList(RepairService(env.http()), op));
    QVERIFY(out.value && out.value->isEmpty());

    server.on("GET", "/api" + path, FakeResponse::json(R"({"code":401,"msg":"无权查看"})"));
    QCOMPARE(run(invokeList(RepairService(env.http()), op)).error, std::optional<QString>("无权查看"));
    // Code 1 stands for an unexpected code: whatever is neither 200 nor 202 is a refusal, and
    // without msg the list's own text is used.
    server.on("GET", "/api" + path, FakeResponse::json(R"({"code":1})"));
    QCOMPARE(run(invokeList(RepairService(env.http()), op)).error, std::optional<QString>(fallback));
}

void RepairServiceTest::listShapeFailures_data()
{
    QTest::addColumn<QByteArray>("answer");
    // One bad element fails the whole list; the good order before it is not returned on its own.
    QTest::newRow("element not an object") << QByteArray(R"({"code":200,"data":[{"id":1}, 5]})");
    // Data of the wrong kind is a format error, whereas null data gives an empty list.
    QTest::newRow("data an object") << QByteArray(R"({"code":200,"data":{"list":[]}})");
    QTest::newRow("wrongly typed field") << QByteArray(R"({"code":200,"data":[{"id":1},{"id":"2"}]})");
}

void RepairServiceTest::listShapeFailures()
{
    QFETCH(QByteArray, answer);
    FakeServer server;
    Env env(server.origin());
    server.on("GET", "/api/repair/my-orders", FakeResponse::json(answer));
    // Uses one list operation for the three rows, since what is tested is the shape of the answer
    // and not the path.
    QVERIFY(run(RepairService(env.http()).getMyOrders(std::nullopt)).formatError);
}

void RepairServiceTest::allOrdersQueryAndPage()
{
    FakeServer server;
    Env env(server.origin());
    // The answer leaves out total, page and pageSize, so the result has to fill them in.
    server.on("GET", "/api/repair/all-orders",
              FakeResponse::json(R"({"code":200,"data":{"list":[{"id":1},{"id":2},{"id":3}]}})"));
    RepairService service(env.http());

    // Without total, page and pageSize: the list's length, the asked page and 20.
    auto out = run(service.getAllOrders(QString(""), 3, QString("")));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(out.value->list.size(), 3);
    QCOMPARE(out.value->total, qint64(3));
    QCOMPARE(out.value->page, qint64(3));
    QCOMPARE(out.value->pageSize, qint64(20));
    // An empty keyword is not sent; an empty status is.
    FakeRequest req = server.requests().last();
    // The raw target is compared, which also settles the order of the items: page, pageSize, then
    // status.
    QCOMPARE(req.target, QByteArray("/api/repair/all-orders?page=3&pageSize=20&status="));

    // The keyword has a space and a non-Latin character, so it must survive encoding and decoding.
    // A null status, unlike an empty one, is not sent.
    out = run(service.getAllOrders(QString("蒙K 12"), 1, std::nullopt));
    req = server.requests().last();
    QCOMPARE(req.queryValue("keyword"), QString("蒙K 12"));
    QVERIFY(!req.query.hasQueryItem("status"));
    QCOMPARE(req.queryValue("pageSize"), QString("20"));

    out = run(service.getAllOrders(std::nullopt, 2, QString("approved,repairing")));
    req = server.requests().last();
    QCOMPARE(req.queryValue("status"), QString("approved,repairing"));
    QVERIFY(!req.query.hasQueryItem("keyword"));

    server.on("GET", "/api/repair/all-orders",
              FakeResponse::json(R"({"code":200,"data":{"list":[{"id":1}],"total":57,"page":2,"pageSize":10}})"));
    // The server's figures win over the assumed ones: total is 57 although the list has one entry,
    // and pageSize is 10 although 20 was asked for.
    out = run(service.getAllOrders(std::nullopt, 2, std::nullopt));
    QCOMPARE(out.value->total, qint64(57));
    QCOMPARE(out.value->page, qint64(2));
    QCOMPARE(out.value->pageSize, qint64(10));

    // A total given as text is not converted but rejected. Only an absent total falls back to the
    // length of the list.
    server.on("GET", "/api/repair/all-orders", FakeResponse::json(R"({"code":200,"data":{"total":"57"}})"));
    QVERIFY(run(service.getAllOrders(std::nullopt, 1, std::nullopt)).formatError);
    server.on("GET", "/api/repair/all-orders", FakeResponse::json(R"({"code":500})"));
    QCOMPARE(run(service.getAllOrders(std::nullopt, 1, std::nullopt)).error,
             std::optional<QString>("获取工单列表失败"));
}

void RepairServiceTest::orderDetail()
{
    FakeServer server;
    Env env(server.origin());
    // The order's fault images arrive as text holding a list in single quotes, which is not valid
    // JSON by itself, while the progress images are a real array. Both must end up as plain string
    // lists.
    server.on("GET", "/api/repair/detail/42", FakeResponse::json(R"({"code":200,"data":{
        "order":{"id":42,"status":"completed","fault_images":"['a.jpg']"},
        "progress":[{"id":1,"action":"accepted_order"},{"id":2,"action":"completed","images":["n.jpg"]}]}})"));
    auto out = run(RepairService(env.http()).getOrderDetail(42));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(out.value->order.id, qint64(42));
    QCOMPARE(out.value->order.faultImages, QStringList{"a.jpg"});
    QCOMPARE(out.value->progress.size(), 2);
    QCOMPARE(out.value->progress[1].images, QStringList{"n.jpg"});

    // A 202 with an order is decoded like a 200, and a missing progress list becomes an empty one.
    server.on("GET", "/api/repair/detail/43", FakeResponse::json(R"({"code":202,"data":{"order":{"id":43}}})"));
    out = run(RepairService(env.http()).getOrderDetail(43));
    QVERIFY(out.value && out.value->progress.isEmpty());
}

void RepairServiceTest::orderDetailFailures_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    // A successful code without data is still a failure, with msg as the error text. The next row
    // has no msg either and gets the fallback.
    QTest::newRow("200 without data") << QByteArray(R"({"code":200,"msg":"工单不存在"})") << "工单不存在";
    QTest::newRow("200 without data or msg") << QByteArray(R"({"code":200})") << "获取工单详情失败";
    QTest::newRow("refused") << QByteArray(R"({"code":404})") << "获取工单详情失败";
    // Data is present but has no order in it, so this is a format error and not the "no data"
    // failure of the first row.
    QTest::newRow("no order") << QByteArray(R"({"code":200,"data":{"progress":[]}})") << "format";
    // The progress entry's id is text. A single bad entry fails the whole detail and not just the
    // history.
    QTest::newRow("progress entry wrong") << QByteArray(R"({"code":200,"data":{"order":{},"progress":[{"id":"x"}]}})")
                                          << "format";
    QTest::newRow("order wrongly typed") << QByteArray(R"({"code":200,"data":{"order":{"quote_amount":"1"}}})")
                                         << "format";
}

void RepairServiceTest::orderDetailFailures()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    FakeServer server;
    Env env(server.origin());
    server.on("GET", "/api/repair/detail/7", FakeResponse::json(answer));
    auto out = run(RepairService(env.http()).getOrderDetail(7));
    // A format error fills the error too, so this holds for each row. The branch below then tells
    // the two kinds apart.
    QVERIFY(out.error);
    if (error == "format")
        QVERIFY(out.formatError);
    else
        QCOMPARE(*out.error, error);
}

void RepairServiceTest::pendingDispatcherKeepsPlainObjects()
{
    FakeServer server;
    Env env(server.origin());
    // The second entry has an amount given as text, which the typed order lists would reject. Here
    // it must not spoil the rest of the list.
    server.on("GET", "/api/repair/pending-dispatcher", FakeResponse::json(
        R"({"code":200,"data":[{"id":1,"status":"pending_dispatcher"},{"id":2,"source":"external","quote_amount":"x"}]})"));
    RepairService service(env.http());
    auto out = run(service.getPendingDispatcherOrders());
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(out.value->size(), 2);
    // The id is kept as text, so the number 1 in the answer is read as "1".
    QCOMPARE(out.value->at(0).id, QString("1"));
    QCOMPARE(out.value->at(0).status, QString("pending_dispatcher"));
    // The first entry names no source and counts as not external.
    QVERIFY(!out.value->at(0).isExternal());
    QCOMPARE(out.value->at(1).source, QString("external"));
    QVERIFY(out.value->at(1).isExternal());
    QCOMPARE(out.value->at(1).quoteAmount, 0.0); // not decoded as an order, whose amount must be a number

    // Lenient about fields but not about elements: an entry that is no object is still a format
    // error.
    server.on("GET", "/api/repair/pending-dispatcher", FakeResponse::json(R"({"code":200,"data":[1]})"));
    QVERIFY(run(service.getPendingDispatcherOrders()).formatError);
    server.on("GET", "/api/repair/pending-dispatcher", FakeResponse::json(R"({"code":500})"));
    QCOMPARE(run(service.getPendingDispatcherOrders()).error, std::optional<QString>("获取待审批工单失败"));
}

// Each way of not getting a signature leads to the same result, no signature, so a caller can
// treat it as optional.
void RepairServiceTest::savedSignature_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("signature"); // "-" for none
    QTest::newRow("saved") << QByteArray(R"({"code":200,"data":{"signature":"iVBOR"}})") << "iVBOR";
    QTest::newRow("none saved") << QByteArray(R"({"code":200,"data":{"signature":null}})") << "-";
    QTest::newRow("data not an object") << QByteArray(R"({"code":200,"data":"iVBOR"})") << "-";
    // The refused answer does contain a signature, which must not be used because the code is 500.
    QTest::newRow("refused") << QByteArray(R"({"code":500,"data":{"signature":"iVBOR"}})") << "-";
    // A number is treated as no signature. Elsewhere in these tests a wrongly typed field is a
    // format error.
    QTest::newRow("signature not text") << QByteArray(R"({"code":200,"data":{"signature":5}})") << "-";
    // The empty answer is a mark for the test, which then replies with plain text and HTTP status
    // 502 instead of JSON.
    QTest::newRow("transport failure") << QByteArray() << "-";
}

void RepairServiceTest::savedSignature()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, signature);
    FakeServer server;
    Env env(server.origin());
    server.on("GET", "/api/repair/dispatcher-signature",
              answer.isEmpty() ? FakeResponse::text("bad gateway", 502) : FakeResponse::json(answer));
    auto out = run(RepairService(env.http()).getSavedSignature());
    // No row may end in an error, not even the refused one or the failed transport.
    QVERIFY(!out.error);
    QCOMPARE(*out.value, signature == "-" ? std::nullopt : std::optional<QString>(signature));
}

// The table slots are found by name through the meta-object, so the moc output of this class must
// be built in with it.
VARDELO_TEST_MAIN(RepairServiceTest)
#include "repair_service_test.moc"
