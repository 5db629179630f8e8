/*
 * Checks how repair records are read from JSON and how their codes turn into labels, colours and
 * permissions. JSON text goes through jr::parse into the fromJson() of an order, a progress entry
 * or a dispatcher queue entry, and quote parts are read straight from their text. Orders and
 * progress entries are strict: absent or null fields take defaults, while a wrong type throws
 * FormatError, except in photo fields. Queue entries instead take values by their text form.
 * Status codes then feed two separate colour schemes and the order's predicates. The tests share
 * no state and can run in any order.
 */
#include "support/test_main.h"

#include "theme/color_constants.h"
#include "core/app_error.h"
#include "models/repair_order.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

// Lets a ColorRole travel as a test data column in statusVocabulary_data(). It has to stand at
// global scope and before the first use of the type as a column.
Q_DECLARE_METATYPE(ColorRole)

namespace {
// Shortens the literals below. It parses whatever it is given and doesn't check that the result is
// an object.
Json obj(const char* text)
{
    return jr::parse(QByteArray(text));
}
} // namespace

class RepairOrderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyObjectGivesDefaults();
    void fullRecordKeepsEveryField();
    void urgentFlag_data();
    void urgentFlag();
    void wrongTypesFailTheRecord_data();
    void wrongTypesFailTheRecord();
    void photoList_data();
    void photoList();
    void progressEntry();
    void statusVocabulary_data();
    void statusVocabulary();
    void predicates_data();
    void predicates();
    void progressActionLabels();
    void dispatcherQueueEntry_data();
    void dispatcherQueueEntry();
    void quotePartsText_data();
    void quotePartsText();
};

// Two kinds of default: plain fields become 0, an empty text or false, while optional ones stay
// unset, so a missing quote can be told from a quote of zero.
void RepairOrderTest::emptyObjectGivesDefaults()
{
    const RepairOrder o = RepairOrder::fromJson(obj("{}"));
    QCOMPARE(o.id, qint64(0));
    QCOMPARE(o.orderNo, QString());
    QCOMPARE(o.status, QString());
    QVERIFY(!o.isUrgent);
    QVERIFY(!o.rejectReason && !o.plateNumber && !o.quoteAmount && !o.estimatedDays && !o.partsList
            && !o.createdAt && !o.updatedAt && !o.inquiryPrice);
    QVERIFY(o.faultImages.isEmpty() && o.damagePhotos.isEmpty() && o.newPhotos.isEmpty());
    // Nulls read like absent keys.
    const RepairOrder n = RepairOrder::fromJson(
        obj(R"({"id": null, "status": null, "quote_amount": null, "fault_images": null})"));
    // Compares whole records. The four nulls cover an integer, a text, an optional number and a
    // photo list.
    QCOMPARE(n, o);
    // The empty status is labelled as itself and coloured as unknown in both schemes.
    QCOMPARE(repairStatusLabel(o.status), QString());
    // The two schemes are separate functions with separate results: a fixed colour here, a palette
    // role on the next line.
    QCOMPARE(repairStatusHexColor(o.status), QColor("#999999"));
    QVERIFY(repairdetail::statusColor(o.status).isRole(ColorRole::Text2));
}

// Reads one fixture with the optional fields filled and compares field by field, so a key bound to
// the wrong member shows up by its value.
void RepairOrderTest::fullRecordKeepsEveryField()
{
    // Integers may arrive as reals and reals as integers; keys the client does not keep
    // (driver_id, total ...) are ignored.
    QFile file(testsupport::fixturePath("repair/order_full.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const RepairOrder o = RepairOrder::fromJson(jr::parse(file.readAll()));
    QCOMPARE(o.id, qint64(42));
    QCOMPARE(o.orderNo, QString("WX20240501001"));
    QCOMPARE(o.faultDescription, QString("刹车异响"));
    QVERIFY(o.isUrgent);
    QCOMPARE(o.rejectReason, std::optional<QString>("报价过高"));
    QCOMPARE(o.plateNumber, std::optional<QString>("蒙K12345"));
    QCOMPARE(o.vehicleType, std::optional<QString>("矿卡"));
    QCOMPARE(o.driverName, std::optional<QString>("张三"));
    QCOMPARE(o.driverPhone, std::optional<QString>("13800000000"));
    QCOMPARE(o.repairShopName, std::optional<QString>("一号修理厂"));
    QCOMPARE(o.deptName, std::optional<QString>("运输处"));
    QCOMPARE(o.quoteAmount, std::optional<double>(1500.0));
    QCOMPARE(o.partsCost, std::optional<double>(1000.5));
    QCOMPARE(o.laborCost, std::optional<double>(499.5));
    // A zero that was sent stays a value; it isn't turned into "unset".
    QCOMPARE(o.hoursCost, std::optional<double>(0.0));
    // The parts list stays JSON text; it parses back to the shop's lines.
    QVERIFY(o.partsList);
    // Parsed a second time because the field holds JSON as text. The conversion to UTF-8 comes
    // first since jr::parse takes bytes.
    const Json parts = jr::parse(o.partsList->toUtf8());
    QCOMPARE(parts.size(), size_t(1));
    QCOMPARE(jr::qstr(parts[0]["name"].get<std::string>()), QString("刹车片"));
    QCOMPARE(parts[0]["qty"].get<int>(), 2);
    QCOMPARE(parts[0]["price"].get<double>(), 500.25);
    QCOMPARE(o.quoteDetail, std::optional<QString>("更换刹车片"));
    QCOMPARE(o.estimatedDays, std::optional<qint64>(3));
    QCOMPARE(o.dispatcherSignature, std::optional<QString>("iVBORw0KGgo="));
    // Signatures are kept as the text received. Single letters pass through, so reading the record
    // neither decodes nor checks them.
    QCOMPARE(o.leaderSignature, std::optional<QString>("L"));
    QCOMPARE(o.deptSignature, std::optional<QString>("D"));
    QCOMPARE(o.inquiryPrice, std::optional<double>(1400.0));
    QCOMPARE(o.inquiryNotes, std::optional<QString>("市场价"));
    QCOMPARE(o.dispatcherReviewSignature, std::optional<QString>("R"));
    QCOMPARE(o.dispatcherReviewedAt, std::optional<QString>("2024-05-02 10:00:00"));
    QCOMPARE(o.faultImages, QStringList{"/uploads/a.jpg"});
    QCOMPARE(o.damagePhotos, QStringList{"b.jpg"});
    QCOMPARE(o.newPhotos, QStringList{});
    QCOMPARE(o.createdAt, std::optional<QString>("2024-05-01 08:30:00"));
    // Times stay as written: this one keeps its "T" and "Z", the others their space, with no
    // parsing or shift of zone.
    QCOMPARE(o.updatedAt, std::optional<QString>("2024-05-02T10:00:00Z"));
}

void RepairOrderTest::urgentFlag_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("urgent");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("1.0") << "1.0" << true;
    QTest::newRow("0") << "0" << false;
    // The flag is a comparison with 1, not a test for non-zero, so 2 is not urgent.
    QTest::newRow("2") << "2" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("absent") << "" << false;
}

void RepairOrderTest::urgentFlag()
{
    QFETCH(QString, value);
    QFETCH(bool, urgent);
    // The value is pasted in without quotes, so "1.0" becomes {"is_urgent": 1.0}, a real number.
    // With quotes it would be a text, which fails the record. The row without a value leaves the
    // key out altogether.
    const QByteArray text = value.isEmpty() ? QByteArray("{}") : ("{\"is_urgent\": " + value.toUtf8() + "}");
    QCOMPARE(RepairOrder::fromJson(jr::parse(text)).isUrgent, urgent);
}

// Each object has a single field of the wrong type and nothing else. Absent fields are accepted,
// so the failure can come from that field alone.
void RepairOrderTest::wrongTypesFailTheRecord_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("id as text") << QByteArray(R"({"id": "42"})");
    QTest::newRow("status as number") << QByteArray(R"({"status": 3})");
    QTest::newRow("order_no as number") << QByteArray(R"({"order_no": 20240501})");
    QTest::newRow("is_urgent as text") << QByteArray(R"({"is_urgent": "1"})");
    // A JSON true is not taken for 1, although the field ends up as a bool.
    QTest::newRow("is_urgent as bool") << QByteArray(R"({"is_urgent": true})");
    QTest::newRow("quote_amount as text") << QByteArray(R"({"quote_amount": "1500"})");
    QTest::newRow("estimated_days as text") << QByteArray(R"({"estimated_days": "3"})");
    // The parts list has to arrive as a text that contains JSON; the same list sent as a real
    // array is refused.
    QTest::newRow("parts_list as array") << QByteArray(R"({"parts_list": [{"name": "x"}]})");
    QTest::newRow("plate_number as number") << QByteArray(R"({"plate_number": 12345})");
    QTest::newRow("created_at as number") << QByteArray(R"({"created_at": 1714550000})");
    QTest::newRow("not an object") << QByteArray(R"([1, 2])");
}

void RepairOrderTest::wrongTypesFailTheRecord()
{
    QFETCH(QByteArray, json);
    // Parsed outside the macro, so an error from the parser can't be mistaken for the record's
    // refusal.
    const Json j = jr::parse(json);
    QVERIFY_THROWS_EXCEPTION(FormatError, RepairOrder::fromJson(j));
}

// The rows are JSON source. A real array gives its elements; a JSON text is searched for a
// bracketed list, which is split at commas.
void RepairOrderTest::photoList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("array of texts") << QByteArray(R"(["/u/a.jpg", "http://h/b.png"])")
                                    << QStringList{"/u/a.jpg", "http://h/b.png"};
    // A number inside the array is kept as its text and doesn't fail the list.
    QTest::newRow("array with a number") << QByteArray(R"([1, "a.jpg"])") << QStringList{"1", "a.jpg"};
    // After the C++ and JSON escapes the text reads ["a.jpg", 'b.jpg' ,]. Both kinds of quote and
    // the spaces are stripped, and the empty piece after the last comma is dropped.
    QTest::newRow("bracketed text, mixed quotes") << QByteArray("\"[\\\"a.jpg\\\", 'b.jpg' ,]\"")
                                                  << QStringList{"a.jpg", "b.jpg"};
    QTest::newRow("empty brackets") << QByteArray(R"("[]")") << QStringList{};
    // Without brackets a text holds no photos, not even when it looks like a single file name.
    QTest::newRow("bare name") << QByteArray(R"("a.jpg")") << QStringList{};
    QTest::newRow("comma text without brackets") << QByteArray(R"("a.jpg,b.jpg")") << QStringList{};
    QTest::newRow("text around brackets") << QByteArray(R"("x [a.jpg, b.jpg] y")")
                                          << QStringList{"a.jpg", "b.jpg"};
    // The list runs from the first "[" to the last "]", which leaves a.jpg] [b.jpg inside. That
    // has no comma, so it is one entry.
    QTest::newRow("greedy to the last bracket") << QByteArray(R"("[a.jpg] [b.jpg]")")
                                                << QStringList{"a.jpg] [b.jpg"};
    // The \n sits in a raw string, so it is the JSON escape that becomes a line break. Brackets
    // are found on a later line as long as both are on the same one.
    QTest::newRow("brackets on the second line only") << QByteArray(R"("x\n[a.jpg]")") << QStringList{"a.jpg"};
    // The opening and closing brackets are on different lines, so nothing matches and the list is
    // empty.
    QTest::newRow("brackets across lines") << QByteArray(R"("[a.jpg,\nb.jpg]")") << QStringList{};
    QTest::newRow("empty text") << QByteArray(R"("")") << QStringList{};
    QTest::newRow("null") << QByteArray("null") << QStringList{};
    // A value of the wrong type gives an empty list here, where the other fields fail the whole
    // record.
    QTest::newRow("number") << QByteArray("5") << QStringList{};
    QTest::newRow("object") << QByteArray(R"({"a": "b.jpg"})") << QStringList{};
    QTest::newRow("local reference kept") << QByteArray(R"(["local://abc.jpg"])") << QStringList{"local://abc.jpg"};
}

// Tests the shared reader first and then the same value through both records, so a field that used
// a rule of its own would be noticed.
void RepairOrderTest::photoList()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);
    const Json value = jr::parse(json);
    QCOMPARE(jr::photoList(value), expected);
    // Every photo field of both records reads by the same rule.
    Json order = Json::object();
    order["fault_images"] = value;
    order["damage_photos"] = value;
    order["new_photos"] = value;
    const RepairOrder o = RepairOrder::fromJson(order);
    QCOMPARE(o.faultImages, expected);
    QCOMPARE(o.damagePhotos, expected);
    QCOMPARE(o.newPhotos, expected);
    Json entry = Json::object();
    // A progress entry keeps its photos under a different key from the three on the order.
    entry["images"] = value;
    QCOMPARE(RepairProgress::fromJson(entry).images, expected);
}

// One full entry, one empty and two with a wrong type. The sample also carries order_id, user_id
// and user_role, which are not looked at afterwards.
void RepairOrderTest::progressEntry()
{
    const RepairProgress p = RepairProgress::fromJson(obj(R"({"id": 5, "order_id": 42, "user_id": 3,
        "user_role": "repair_shop", "action": "progress_update", "content": "已拆检",
        "created_at": "2024-05-02 02:00:00", "user_name": "李四", "images": "['x.jpg']"})"));
    QCOMPARE(p.id, qint64(5));
    QCOMPARE(p.action, QString("progress_update"));
    QCOMPARE(p.content, QString("已拆检"));
    QCOMPARE(p.createdAt, std::optional<QString>("2024-05-02 02:00:00"));
    QCOMPARE(p.userName, std::optional<QString>("李四"));
    // The photos came as a text with single quotes, so this goes through the bracketed form of the
    // photo rule.
    QCOMPARE(p.images, QStringList{"x.jpg"});
    const RepairProgress empty = RepairProgress::fromJson(obj("{}"));
    QCOMPARE(empty.id, qint64(0));
    QCOMPARE(empty.action, QString());
    QVERIFY(!empty.createdAt && !empty.userName && empty.images.isEmpty());
    QVERIFY_THROWS_EXCEPTION(FormatError, RepairProgress::fromJson(obj(R"({"content": 5})")));
    QVERIFY_THROWS_EXCEPTION(FormatError, RepairProgress::fromJson(obj(R"({"id": "5"})")));
}

// The fixed colour and the palette role have to be listed separately because neither follows from
// the other: #27ae60 goes with Info for "approved" but Success for "accepted", and #c0392b with
// Warning for "pending_approval" but Danger for "rejected".
void RepairOrderTest::statusVocabulary_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<ColorRole>("role");
    QTest::newRow("pending_dispatcher") << "pending_dispatcher" << "待调度审批" << "#e67e22" << ColorRole::Warning;
    QTest::newRow("pending_dispatcher_review") << "pending_dispatcher_review" << "调度员审核报价" << "#e67e22"
                                               << ColorRole::Warning;
    QTest::newRow("pending_accept") << "pending_accept" << "待接单" << "#e67e22" << ColorRole::Warning;
    QTest::newRow("pending_quote") << "pending_quote" << "待报价" << "#e67e22" << ColorRole::Warning;
    QTest::newRow("pending_approval") << "pending_approval" << "待审批" << "#c0392b" << ColorRole::Warning;
    QTest::newRow("pending_dept_approval") << "pending_dept_approval" << "处室审批" << "#c0392b"
                                           << ColorRole::Warning;
    QTest::newRow("approved") << "approved" << "已通过" << "#27ae60" << ColorRole::Info;
    QTest::newRow("rejected") << "rejected" << "已驳回" << "#c0392b" << ColorRole::Danger;
    QTest::newRow("repairing") << "repairing" << "维修中" << "#2ecc71" << ColorRole::Info;
    QTest::newRow("completed") << "completed" << "待验收" << "#2980b9" << ColorRole::Success;
    QTest::newRow("accepted") << "accepted" << "已完成" << "#27ae60" << ColorRole::Success;
    QTest::newRow("cancelled") << "cancelled" << "已取消" << "#e05555" << ColorRole::Danger;
    // A code that isn't known is shown as it came, in the neutral colour of each scheme.
    QTest::newRow("unknown") << "on_hold" << "on_hold" << "#999999" << ColorRole::Text2;
    // The prefix alone doesn't make a waiting status; codes are matched whole.
    QTest::newRow("other pending_ code") << "pending_payment" << "pending_payment" << "#999999" << ColorRole::Text2;
    // Matching is case-sensitive, so "Approved" counts as unknown.
    QTest::newRow("case differs") << "Approved" << "Approved" << "#999999" << ColorRole::Text2;
}

void RepairOrderTest::statusVocabulary()
{
    QFETCH(QString, code);
    QFETCH(QString, label);
    QFETCH(QString, hex);
    QFETCH(ColorRole, role);
    QCOMPARE(repairStatusLabel(code), label);
    const QColor c = repairStatusHexColor(code);
    QCOMPARE(c, QColor(hex));
    // Fully opaque, checked on its own so that a failure names the alpha value.
    QCOMPARE(c.alpha(), 255);
    // Asks which role the colour stands for, which a comparison of plain colours couldn't tell if
    // two roles shared one. The role's name is printed on failure.
    QVERIFY2(repairdetail::statusColor(code).isRole(role), qPrintable(AppPalette::roleName(role)));
    // The palette colour is read from the palette active at the call.
    QCOMPARE(repairdetail::statusColor(code).resolve(), AppColors::color(role));
}

void RepairOrderTest::predicates_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("canQuote");
    QTest::addColumn<bool>("canUpdateProgress");
    QTest::addColumn<QString>("predicate"); // the one single-status predicate that holds
    QTest::newRow("pending_dispatcher") << "pending_dispatcher" << false << false << "isPendingDispatcher";
    QTest::newRow("pending_dispatcher_review") << "pending_dispatcher_review" << false << false
                                               << "isPendingDispatcherReview";
    QTest::newRow("pending_accept") << "pending_accept" << false << false << "isPendingAccept";
    // Quoting is open in two states, this one and "rejected", so a turned-down quote can be
    // followed by another.
    QTest::newRow("pending_quote") << "pending_quote" << true << false << "isPendingQuote";
    QTest::newRow("pending_approval") << "pending_approval" << false << false << "isPendingApproval";
    QTest::newRow("pending_dept_approval") << "pending_dept_approval" << false << false << "isPendingDeptApproval";
    // Progress can be reported from approval on, not just once the status is "repairing";
    // "completed" closes it again.
    QTest::newRow("approved") << "approved" << false << true << "isApproved";
    QTest::newRow("rejected") << "rejected" << true << false << "isRejected";
    QTest::newRow("repairing") << "repairing" << false << true << "isRepairing";
    QTest::newRow("completed") << "completed" << false << false << "isCompleted";
    // No single-status predicate exists for "accepted" or "cancelled", so all ten must be false in
    // these two rows.
    QTest::newRow("accepted") << "accepted" << false << false << "";
    QTest::newRow("cancelled") << "cancelled" << false << false << "";
}

void RepairOrderTest::predicates()
{
    QFETCH(QString, status);
    QFETCH(bool, canQuote);
    QFETCH(bool, canUpdateProgress);
    QFETCH(QString, predicate);
    RepairOrder o;
    // Status is the one field set, so the answers can't depend on anything else in the record.
    o.status = status;
    QCOMPARE(o.canQuote(), canQuote);
    QCOMPARE(o.canUpdateProgress(), canUpdateProgress);
    const QList<std::pair<QString, bool>> all{
        {"isPendingDispatcher", o.isPendingDispatcher()},
        {"isPendingDispatcherReview", o.isPendingDispatcherReview()},
        {"isPendingAccept", o.isPendingAccept()},
        {"isPendingQuote", o.isPendingQuote()},
        {"isPendingApproval", o.isPendingApproval()},
        {"isPendingDeptApproval", o.isPendingDeptApproval()},
        {"isApproved", o.isApproved()},
        {"isRejected", o.isRejected()},
        {"isRepairing", o.isRepairing()},
        {"isCompleted", o.isCompleted()},
    };
    // One comparison checks both sides: the named predicate must hold and the other nine must not.
    // For "rejected", isRejected has to be true, and isApproved true would fail with its name
    // printed.
    for (const auto& [name, holds] : all)
        QVERIFY2(holds == (name == predicate), qPrintable(name));
}

// Actions have a vocabulary of their own, although some codes look like statuses: "completed" is
// "维修完成" here and "待验收" as a status, and "accepted" is "验收通过" against "已完成".
void RepairOrderTest::progressActionLabels()
{
    QCOMPARE(repairProgressActionLabel("accepted_order"), QString("修理厂接单"));
    QCOMPARE(repairProgressActionLabel("quote_submitted"), QString("提交报价"));
    QCOMPARE(repairProgressActionLabel("approved"), QString("审批通过"));
    QCOMPARE(repairProgressActionLabel("rejected"), QString("驳回"));
    QCOMPARE(repairProgressActionLabel("progress_update"), QString("进度更新"));
    QCOMPARE(repairProgressActionLabel("completed"), QString("维修完成"));
    QCOMPARE(repairProgressActionLabel("accepted"), QString("验收通过"));
    QCOMPARE(repairProgressActionLabel("urgent"), QString("标记加急"));
    // As with statuses, an unknown action is shown as its code.
    QCOMPARE(repairProgressActionLabel("reassigned"), QString("reassigned"));
}

void RepairOrderTest::dispatcherQueueEntry_data()
{
    QTest::addColumn<QByteArray>("json");
    // The first four parts are plain texts, empty when absent. Plate and fault are optional and
    // show "~" when unset, so "||||~|~|0" is an entry with nothing in it.
    QTest::addColumn<QString>("read"); // id|source|status|reason|plate|fault|amount, "fail"
    // The numeric id 7 is read as a text, and the missing source and reason leave their places
    // between the bars empty.
    QTest::newRow("internal review") << QByteArray(R"({"id":7,"status":"pending_dispatcher_review","quote_amount":1234.5,
        "plate_number":"蒙K1","fault_description":"漏油"})")
                                     << "7||pending_dispatcher_review||蒙K1|漏油|1234.5";
    // Any value through its text form, null as absent; an amount that is no finite number is 0.
    QTest::newRow("external as texts") << QByteArray(R"({"id":"8","source":"external","reject_reason":"价高",
        "quote_amount":"88.8","plate_number":null})")
                                       << "8|external||价高|~|~|88.8";
    // 1e400 is beyond the range of a double (about 1.8e308), so it counts as not finite and
    // becomes 0.
    QTest::newRow("amount beyond range") << QByteArray(R"({"quote_amount":"1e400"})") << "||||~|~|0";
    QTest::newRow("amount not a number") << QByteArray(R"({"quote_amount":"abc"})") << "||||~|~|0";
    // Loose reading ends at the record itself: something that isn't an object still fails.
    QTest::newRow("not an object") << QByteArray("[7]") << "fail";
}

void RepairOrderTest::dispatcherQueueEntry()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, read);
    QString got;
    try {
        const DispatcherQueueEntry e = DispatcherQueueEntry::fromJson(jr::parse(json));
        // QString::number() prints six significant digits by default, enough for 1234.5. A longer
        // sample amount would come out rounded or with an exponent.
        got = QStringList{e.id, e.source, e.status, e.rejectReason, e.plateNumber.value_or("~"),
                          e.faultDescription.value_or("~"), QString::number(e.quoteAmount)}
                  .join('|');
        QCOMPARE(e.isExternal(), e.source == "external");
    } catch (const AppError&) {
        // Turns the failure into a value, so that rows which fail and rows which read can share
        // one comparison.
        got = "fail";
    }
    QCOMPARE(got, read);
}

void RepairOrderTest::quotePartsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("card");  // QuotePartRow lines "name×qty@price", or "fail"
    QTest::addColumn<QString>("form");  // QuotePartEntry lines "name|qty|price", then "!" when cut short, or "fail"
    // The card reads the price as a number, so 1200.0 prints as 1200, while the form keeps the
    // digits as sent, "1200.0". Both take a quantity given as a number or as a text.
    QTest::newRow("figures in their forms")
        << R"([{"name":"滤芯","qty":2,"price":35.5},{"name":"机油","qty":"3","price":1200.0}])"
        << "滤芯×2@35.5,机油×3@1200" << "滤芯|2|35.5,机油|3|1200.0";
    // The card fills gaps with 0, the form leaves them empty, hence "×0@0" against "||".
    QTest::newRow("absent and null") << R"([{"qty":null}])" << "×0@0" << "||";
    // The form keeps the lines before a bad one; the card shows none of them.
    QTest::newRow("a bad element") << R"([{"name":"滤芯","qty":1,"price":2},5,{"name":"x"}])" << "fail"
                                   << "滤芯|1|2!";
    // The card takes the number 7 as a name. The form counts it as a bad line, so it keeps the
    // first and reports the fault.
    QTest::newRow("a name that is no text") << R"([{"name":"滤芯"},{"name":7,"qty":1}])" << "滤芯×0@0,7×1@0"
                                            << "滤芯||!";
    // When the text as a whole is no list there are no earlier lines to keep, so the form fails
    // like the card.
    QTest::newRow("not a list") << R"({"name":"滤芯"})" << "fail" << "fail";
    QTest::newRow("not JSON") << "滤芯x2" << "fail" << "fail";
}

// Reads the same text with both readers, the strict one of the card and the lenient one of the
// form. Each has its own try block, so a failure of the first doesn't hide the result of the
// second.
void RepairOrderTest::quotePartsText()
{
    QFETCH(QString, text);
    QFETCH(QString, card);
    QFETCH(QString, form);
    QString cardRead;
    try {
        QStringList lines;
        for (const QuotePartRow& r : QuotePartRow::listFromText(text))
            lines << r.name + u'×' + r.qty + '@' + QString::number(r.price);
        cardRead = lines.join(',');
    } catch (const AppError&) {
        cardRead = "fail";
    }
    QCOMPARE(cardRead, card);
    QString formRead;
    try {
        // Set by the reader when it stops at a bad line; the lines before it are still returned.
        std::optional<QString> fault;
        QStringList lines;
        for (const QuotePartEntry& e : QuotePartEntry::listFromText(text, &fault))
            lines << e.name + '|' + e.qty + '|' + e.price;
        // For a list whose second element is 5 this gives "滤芯|1|2!": the first line, then the
        // mark, and nothing of the third element although that one is an object.
        formRead = lines.join(',') + (fault ? "!" : "");
    } catch (const AppError&) {
        formRead = "fail";
    }
    QCOMPARE(formRead, form);
}

VARDELO_TEST_MAIN(RepairOrderTest)
#include "repair_order_test.moc"
