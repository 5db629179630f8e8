/*
 * Feeds hand-written JSON to the external repair models and checks what comes out: which keys are
 * kept, which are only type-checked, and what absent or null ones become. Payloads pass through
 * parsed() and then the model's fromJson; the rule tables also use fieldOf() to compare one field
 * as text. Orders, progress entries, pages and details are strict, so a wrongly typed value in a
 * checked key throws FormatError for the whole record. Photos and shops are lenient and degrade to
 * empty or missing values instead. The tests share no state, so they can run in any order or
 * alone.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/external_repair.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Takes bytes so that the QByteArray columns of the data tables can be handed on unchanged.
Json parsed(const QByteArray& text)
{
    return jr::parse(text);
}

// One field of an order as text, so that one table covers every rule: lists joined by "|",
// none as "-".
QString fieldOf(const ExternalRepairOrder& o, const QString& field)
{
    // Goes through QVariant so that one lambda serves integers, reals and texts: 500.0 becomes
    // "500" and a text stays itself. An empty optional gives "-", which keeps it apart from an
    // empty text.
    auto opt = [](const auto& v) { return v ? QVariant(*v).toString() : QStringLiteral("-"); };
    if (field == u"isUrgent")
        return o.isUrgent ? QStringLiteral("true") : QStringLiteral("false");
    // An empty list joins to "", so the photo rows that expect no pictures have "" and not "-".
    if (field == u"faultImages")
        return o.faultImages.join(u'|');
    if (field == u"estimatedDays")
        return opt(o.estimatedDays);
    if (field == u"partsList")
        return opt(o.partsList);
    if (field == u"quoteAmount")
        return opt(o.quoteAmount);
    if (field == u"id")
        return QString::number(o.id);
    // A misspelt field name in a table row ends the run here instead of being compared as if it
    // were a value. qFatal does not return, so no return statement has to follow.
    qFatal("unknown field");
}

} // namespace

// Qt Test runs the private slots by itself. A slot with a matching _data slot runs once for each
// row of that table, and the names must keep the _data suffix for the pairing to work.
class ExternalRepairModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullRecord();
    void fieldRules_data();
    void fieldRules();
    void statusTests_data();
    void statusTests();
    void progressEntry();
    void listPage();
    void detail();
    void shops_data();
    void shops();
    void shopListShape();
};

// Uses a value different from the default for nearly every kept field, so that a key read under a
// wrong name shows up as a missing value.
void ExternalRepairModelTest::fullRecord()
{
    // Every kept key, and every checked one beside them.
    const ExternalRepairOrder o = ExternalRepairOrder::fromJson(parsed(R"({
        "id": 31, "order_no": "WW202405010001", "user_id": 10, "vehicle_name": "日立210 自编号：W23",
        "fault_description": "液压泵异响", "status": "pending_approval", "reject_reason": "报价过高",
        "is_urgent": 1, "quote_amount": 3200, "parts_cost": 2000.5, "labor_cost": 1199.5, "hours_cost": 0,
        "parts_list": "[{\"name\":\"液压泵\",\"qty\":1,\"price\":2000.5}]", "quote_detail": "更换液压泵",
        "estimated_days": 3, "dispatcher_signature": "RA==", "leader_signature": "TA==", "dept_signature": "RA==",
        "repair_shop_name": "演示修理厂一", "dept_name": "选矿一厂", "user_name": "外部报修人",
        "fault_images": "['/uploads/a.jpg', \"/uploads/b.jpg\"]", "created_at": "2024-05-01 08:30:00",
        "department_id": 2, "repair_shop_id": 1, "leader_id": 4, "inquiry_price": 3100.0,
        "approved_at": "2024-05-01 09:00:00", "inquiry_notes": "", "dispatcher_review_signature": "Ug==",
        "department_name": "选矿一厂", "updated_at": "2024-05-02 10:00:00", "cost_center": "2566100100 某厂"})"));
    QCOMPARE(o.id, qint64(31));
    QCOMPARE(o.orderNo, QStringLiteral("WW202405010001"));
    QCOMPARE(o.userId, qint64(10));
    QCOMPARE(o.vehicleName, QStringLiteral("日立210 自编号：W23"));
    QCOMPARE(o.faultDescription, QStringLiteral("液压泵异响"));
    QCOMPARE(o.status, QStringLiteral("pending_approval"));
    QCOMPARE(o.rejectReason, std::optional<QString>(QStringLiteral("报价过高")));
    // The payload carries the number 1, not a JSON boolean.
    QVERIFY(o.isUrgent);
    // The optional doubles are compared for exact equality. That works because 3200, 2000.5 and
    // 1199.5 all have an exact binary form; a value such as 0.1 would be a poorer choice here.
    QCOMPARE(o.quoteAmount, std::optional<double>(3200));
    QCOMPARE(o.partsCost, std::optional<double>(2000.5));
    QCOMPARE(o.laborCost, std::optional<double>(1199.5));
    // A cost of 0 is a value that was sent and must not be taken for none.
    QCOMPARE(o.hoursCost, std::optional<double>(0));
    // Parsing the record removes one level of escaping only. What remains is still JSON text, with
    // its inner quotes intact, and not a parsed list.
    QCOMPARE(o.partsList, std::optional<QString>(QStringLiteral(R"([{"name":"液压泵","qty":1,"price":2000.5}])")));
    QCOMPARE(o.quoteDetail, std::optional<QString>(QStringLiteral("更换液压泵")));
    QCOMPARE(o.estimatedDays, std::optional<qint64>(3));
    QCOMPARE(o.dispatcherSignature, std::optional<QString>(QStringLiteral("RA==")));
    QCOMPARE(o.leaderSignature, std::optional<QString>(QStringLiteral("TA==")));
    QCOMPARE(o.deptSignature, std::optional<QString>(QStringLiteral("RA==")));
    QCOMPARE(o.repairShopName, std::optional<QString>(QStringLiteral("演示修理厂一")));
    QCOMPARE(o.deptName, std::optional<QString>(QStringLiteral("选矿一厂")));
    QCOMPARE(o.userName, std::optional<QString>(QStringLiteral("外部报修人")));
    // The source text quotes one path with single and the other with double quotes; both kinds are
    // stripped.
    QCOMPARE(o.faultImages, (QStringList{"/uploads/a.jpg", "/uploads/b.jpg"}));
    QCOMPARE(o.createdAt, std::optional<QString>(QStringLiteral("2024-05-01 08:30:00")));

    // Absent and null keys take the defaults alike.
    const ExternalRepairOrder empty = ExternalRepairOrder::fromJson(parsed("{}"));
    // Compares against a default-constructed order, so a default that differs between fromJson and
    // the struct itself fails here.
    QCOMPARE(empty, ExternalRepairOrder{});
    QCOMPARE(ExternalRepairOrder::fromJson(parsed(
                 R"({"id":null,"order_no":null,"is_urgent":null,"quote_amount":null,"fault_images":null,"department_id":null})")),
             empty);
}

// Each row gives a small record, the one field to look at and its expected text in the form
// fieldOf() returns.
void ExternalRepairModelTest::fieldRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected"); // "FAIL": the whole record fails
    // The JSON stays raw UTF-8 bytes for the parser, while the field name and the expected text
    // become QString for comparing.
    auto row = [](const char* name, const char* json, const char* field, const char* expected) {
        QTest::newRow(name) << QByteArray(json) << QString::fromUtf8(field) << QString::fromUtf8(expected);
    };
    // The flag arrives as a number: only 1 is urgent.
    row("urgent 1", R"({"is_urgent": 1})", "isUrgent", "true");
    row("urgent 0", R"({"is_urgent": 0})", "isUrgent", "false");
    row("urgent 2", R"({"is_urgent": 2})", "isUrgent", "false");
    row("urgent absent", R"({})", "isUrgent", "false");
    row("urgent null", R"({"is_urgent": null})", "isUrgent", "false");
    // A JSON true is not taken as the number 1. It fails the record, where the number 2 merely
    // reads as not urgent.
    row("urgent JSON true", R"({"is_urgent": true})", "isUrgent", "FAIL");
    row("urgent as text", R"({"is_urgent": "1"})", "isUrgent", "FAIL");
    // Photos: an array as it is; a text only by its bracketed part.
    row("photos array", R"({"fault_images": ["/uploads/a.jpg", "/uploads/b.jpg"]})", "faultImages",
        "/uploads/a.jpg|/uploads/b.jpg");
    // Inside the brackets the three commas make four pieces. Two hold paths, which lose their
    // blanks and quotes, and the two blank pieces are dropped, so "/uploads/a.jpg" and
    // "/uploads/b.jpg" remain.
    row("photos bracketed text", R"({"fault_images": "[ \"/uploads/a.jpg\" ,  '/uploads/b.jpg' , , ]"})", "faultImages",
        "/uploads/a.jpg|/uploads/b.jpg");
    // Without brackets the text counts as no photos, even though it is a usable path.
    row("photos one path without brackets", R"({"fault_images": "/uploads/a.jpg"})", "faultImages", "");
    row("photos empty text", R"({"fault_images": ""})", "faultImages", "");
    row("photos null", R"({"fault_images": null})", "faultImages", "");
    // Photos are the exception to the strict typing: a number or an object gives an empty list and
    // the rest of the record is still read.
    row("photos a number", R"({"fault_images": 7})", "faultImages", "");
    row("photos an object", R"({"fault_images": {"a": 1}})", "faultImages", "");
    // Written without a raw string, so "\\n" reaches the parser as the JSON escape for a line
    // break. The result must stop at the first closing bracket: a match running on to the last one
    // would take in b.jpg as well.
    row("photos brackets on the first line only", "{\"fault_images\": \"[a.jpg]\\n[b.jpg]\"}", "faultImages", "a.jpg");
    // Days: a real is cut to its integer part.
    row("days 3.7", R"({"estimated_days": 3.7})", "estimatedDays", "3");
    // Absent is none and not 0, so a missing estimate can be told from an estimate of no days.
    row("days absent", R"({})", "estimatedDays", "-");
    row("days as text", R"({"estimated_days": "3"})", "estimatedDays", "FAIL");
    // The parts list stays the server's text; an array is the wrong type.
    row("parts text", R"({"parts_list": "[]"})", "partsList", "[]");
    row("parts array", R"({"parts_list": [{"name": "滤芯"}]})", "partsList", "FAIL");
    row("amount integer", R"({"quote_amount": 500})", "quoteAmount", "500");
    row("amount as text", R"({"quote_amount": "500"})", "quoteAmount", "FAIL");
    // A real without a fraction is accepted where an integer is expected.
    row("id real", R"({"id": 42.0})", "id", "42");
    // A wrongly typed value fails the record in a kept key and in one only checked.
    row("text field a number", R"({"id": 1, "vehicle_name": 5})", "id", "FAIL");
    // From here on the wrong value sits in a key the order does not keep. The id is valid in each
    // row, so a failure can only come from the type check on the other key.
    row("checked number a text", R"({"id": 1, "inquiry_price": "3100"})", "id", "FAIL");
    row("checked id a text", R"({"id": 1, "department_id": "2"})", "id", "FAIL");
    row("checked text a number", R"({"id": 1, "department_name": 3})", "id", "FAIL");
    row("checked time a number", R"({"id": 1, "updated_at": 20240501})", "id", "FAIL");
    // The counterpart to the rows above: a key the reader does not know may hold a value of
    // another type without harm.
    row("unknown key any type", R"({"id": 1, "cost_center": 5})", "id", "1");
}

// One body serves both kinds of row. Those marked "FAIL" must throw, and they return before the
// comparison, which would otherwise take the marker for a field value.
void ExternalRepairModelTest::fieldRules()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const Json value = parsed(json);
    if (expected == u"FAIL") {
        QVERIFY_THROWS_EXCEPTION(FormatError, ExternalRepairOrder::fromJson(value));
        // The read of a page that holds it fails with it.
        const Json page = {{"list", Json::array({parsed(R"({"id": 9})"), value})}};
        // The first entry is valid, so the exception has to come from the second. One bad order
        // therefore costs the whole page; it is not skipped.
        QVERIFY_THROWS_EXCEPTION(FormatError, ExternalOrderListResult::fromJson(page));
        return;
    }
    QCOMPARE(fieldOf(ExternalRepairOrder::fromJson(value), field), expected);
}

// A quote can be given while it is pending and again after a rejection. Progress can be reported
// from approval until completion.
void ExternalRepairModelTest::statusTests_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("pendingQuote");
    QTest::addColumn<bool>("canQuote");
    QTest::addColumn<bool>("canUpdateProgress");
    QTest::newRow("pending quote") << "pending_quote" << true << true << false;
    QTest::newRow("rejected") << "rejected" << false << true << false;
    QTest::newRow("approved") << "approved" << false << false << true;
    QTest::newRow("repairing") << "repairing" << false << false << true;
    QTest::newRow("completed") << "completed" << false << false << false;
    // A status code the model does not know permits nothing.
    QTest::newRow("unknown") << "paused" << false << false << false;
}

// Only the status is set and the other fields keep their defaults, so the answers depend on the
// status alone.
void ExternalRepairModelTest::statusTests()
{
    QFETCH(QString, status);
    QFETCH(bool, pendingQuote);
    QFETCH(bool, canQuote);
    QFETCH(bool, canUpdateProgress);
    ExternalRepairOrder o;
    o.status = status;
    QCOMPARE(o.isPendingQuote(), pendingQuote);
    QCOMPARE(o.canQuote(), canQuote);
    QCOMPARE(o.canUpdateProgress(), canUpdateProgress);
    // Each test is its one code.
    const QList<std::pair<const char*, bool (ExternalRepairOrder::*)() const>> tests{
        {"pending_dispatcher", &ExternalRepairOrder::isPendingDispatcher},
        {"pending_dispatcher_review", &ExternalRepairOrder::isPendingDispatcherReview},
        {"pending_accept", &ExternalRepairOrder::isPendingAccept},
        {"pending_quote", &ExternalRepairOrder::isPendingQuote},
        {"pending_approval", &ExternalRepairOrder::isPendingApproval},
        {"pending_dept_approval", &ExternalRepairOrder::isPendingDeptApproval},
        {"approved", &ExternalRepairOrder::isApproved},
        {"rejected", &ExternalRepairOrder::isRejected},
        {"repairing", &ExternalRepairOrder::isRepairing},
        {"completed", &ExternalRepairOrder::isCompleted},
    };
    // Runs all ten tests against the row's status. With "approved" only isApproved may be true and
    // the other nine false; with "paused" all ten must be false.
    for (const auto& [code, test] : tests)
        QCOMPARE((o.*test)(), status == QLatin1String(code));
}

void ExternalRepairModelTest::progressEntry()
{
    const ExternalRepairProgress p = ExternalRepairProgress::fromJson(parsed(
        R"({"id": 3, "order_id": 31, "user_id": 2, "action": "quote_submitted", "content": "报价 3200 元",
            "user_name": "演示修理厂", "created_at": "2024-05-01 09:00:00", "images": "[x.jpg]"})"));
    QCOMPARE(p.id, qint64(3));
    // The label is a display text looked up from the action code; the code itself stays in action.
    QCOMPARE(p.actionLabel(), QStringLiteral("提交报价"));
    QCOMPARE(p.content, std::optional<QString>(QStringLiteral("报价 3200 元")));
    QCOMPARE(p.userName, std::optional<QString>(QStringLiteral("演示修理厂")));
    QCOMPARE(p.createdAt, std::optional<QString>(QStringLiteral("2024-05-01 09:00:00")));

    // A code without a label is shown as itself; absent texts are none.
    const ExternalRepairProgress other = ExternalRepairProgress::fromJson(parsed(R"({"action": "moved_bay"})"));
    QCOMPARE(other.actionLabel(), QStringLiteral("moved_bay"));
    QVERIFY(!other.content && !other.userName && !other.createdAt);
    // Checks only that these seven codes have a label of their own, by requiring it to differ from
    // the code. The wording can change without breaking the test, and a failure prints the code
    // concerned.
    for (const char* code : {"accepted_order", "progress_update", "completed", "accepted", "approved", "rejected", "urgent"})
        QVERIFY2(ExternalRepairProgress{.action = QString::fromLatin1(code)}.actionLabel() != QLatin1String(code), code);

    // Its checked numbers fail it too; its photos never do.
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalRepairProgress::fromJson(parsed(R"({"order_id": "31"})")));
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalRepairProgress::fromJson(parsed(R"({"user_id": true})")));
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalRepairProgress::fromJson(parsed(R"({"content": 5})")));
    // The result equals a default entry, so the unusable photos neither throw nor leave a trace.
    QCOMPARE(ExternalRepairProgress::fromJson(parsed(R"({"images": 5})")), ExternalRepairProgress{});
}

// Covers the paging defaults, a page with its own values, and the shapes that are refused.
void ExternalRepairModelTest::listPage()
{
    // Without paging fields: page 1 of 20, no orders in all.
    const ExternalOrderListResult bare = ExternalOrderListResult::fromJson(parsed(R"({"list": [{"id": 1}, {"id": 2}]})"));
    QCOMPARE(bare.list.size(), 2);
    QCOMPARE(bare.list[1].id, qint64(2));
    // The total comes from its own key and is not counted from the list: two orders without
    // "total" still give 0.
    QCOMPARE(bare.total, qint64(0));
    QCOMPARE(bare.page, qint64(1));
    QCOMPARE(bare.pageSize, qint64(20));

    const ExternalOrderListResult full =
        ExternalOrderListResult::fromJson(parsed(R"({"list": [], "total": 41, "page": 3, "pageSize": 10})"));
    // The paging values are taken as sent, even beside an empty list. Nothing is checked against
    // the number of orders.
    QCOMPARE(full.total, qint64(41));
    QCOMPARE(full.page, qint64(3));
    QCOMPARE(full.pageSize, qint64(10));
    QCOMPARE(ExternalOrderListResult::fromJson(parsed("{}")).list.size(), 0);

    // A missing list is an empty one, but a list of the wrong shape throws, as do an entry that is
    // no object, a total given as text and an array at the top level.
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalOrderListResult::fromJson(parsed(R"({"list": {"id": 1}})")));
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalOrderListResult::fromJson(parsed(R"({"list": [5]})")));
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalOrderListResult::fromJson(parsed(R"({"total": "41"})")));
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalOrderListResult::fromJson(parsed("[]")));
}

// The detail reads one order and its progress entries by the same rules as the separate records.
void ExternalRepairModelTest::detail()
{
    const ExternalOrderDetailResult d = ExternalOrderDetailResult::fromJson(parsed(
        R"({"order": {"id": 31, "status": "repairing"},
            "progress": [{"id": 1, "action": "accepted_order"}, {"id": 2, "action": "progress_update"}]})"));
    QCOMPARE(d.order.id, qint64(31));
    QCOMPARE(d.progress.size(), 2);
    QCOMPARE(d.progress[1].action, QStringLiteral("progress_update"));

    // No order is an order of defaults; no progress none.
    const ExternalOrderDetailResult bare = ExternalOrderDetailResult::fromJson(parsed(R"({"order": null})"));
    QCOMPARE(bare, ExternalOrderDetailResult{});

    // Null counts as absent, while a present order of another type is an error.
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalOrderDetailResult::fromJson(parsed(R"({"order": [1]})")));
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalOrderDetailResult::fromJson(parsed(R"({"progress": {"id": 1}})")));
    // One progress entry with a bad order_id fails the whole detail, just as a bad order fails a
    // page.
    QVERIFY_THROWS_EXCEPTION(FormatError,
                             ExternalOrderDetailResult::fromJson(parsed(R"({"progress": [{"id": 1, "order_id": "x"}]})")));
}

// Unlike orders, shops have no failing row: what cannot be used becomes a missing id or an empty
// name.
void ExternalRepairModelTest::shops_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("shown"); // "<id>:<name>", "-" for no id
    QTest::newRow("plain") << QByteArray(R"({"id": 3, "name": "华通汽修"})") << "3:华通汽修";
    // A numeric name is turned into text, not dropped.
    QTest::newRow("number as name") << QByteArray(R"({"id": 4, "name": 208})") << "4:208";
    QTest::newRow("no name") << QByteArray(R"({"id": 5, "name": null})") << "5:";
    QTest::newRow("id a text") << QByteArray(R"({"id": "6", "name": "文本"})") << "-:文本";
    // A fraction makes the id none. It is not cut to 6, as estimated_days would be, since 6 could
    // belong to another shop.
    QTest::newRow("id a fraction") << QByteArray(R"({"id": 6.5, "name": "小数"})") << "-:小数";
    // This is 2^64 - 1, above the qint64 maximum of 9223372036854775807. A plain cast would turn
    // it into -1, so the range has to be checked before converting.
    QTest::newRow("id out of range") << QByteArray(R"({"id": 18446744073709551615, "name": "溢出"})") << "-:溢出";
    QTest::newRow("no object") << QByteArray("7") << "-:";
}

void ExternalRepairModelTest::shops()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, shown);
    const ExternalShop shop = ExternalShop::fromJson(parsed(json));
    // The conditional is parenthesised because + binds tighter than ?: and would otherwise attach
    // the name to the "-" branch only.
    QCOMPARE((shop.id ? QString::number(*shop.id) : QStringLiteral("-")) + u':' + shop.name, shown);
}

// A shop the reader cannot use stays in the list; only a list that is none is refused.
void ExternalRepairModelTest::shopListShape()
{
    const QList<ExternalShop> shops = ExternalShop::listFromJson(parsed(R"([{"id": 1, "name": "甲"}, "x", {"name": "乙"}])"));
    QCOMPARE(shops.size(), 3);
    QCOMPARE(shops[0], (ExternalShop{1, QStringLiteral("甲")}));
    // The text "x" and the object without an id both keep their places, so positions in the result
    // match the positions in the payload.
    QVERIFY(!shops[1].id && !shops[2].id);
    // Null means no shops, whereas an object in place of the list is refused.
    QVERIFY(ExternalShop::listFromJson(parsed("null")).isEmpty());
    QVERIFY_THROWS_EXCEPTION(FormatError, ExternalShop::listFromJson(parsed(R"({"id": 1})")));
}

// The class declares Q_OBJECT inside a .cpp file, so the generated .moc has to be included after
// the class for its meta-object code to be built.
VARDELO_TEST_MAIN(ExternalRepairModelTest)
#include "external_repair_model_test.moc"
