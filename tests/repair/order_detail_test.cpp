/*
 * Checks what the order detail page shows for an order and how it keeps up when data arrives late,
 * changes or fails. The usual path is to take a fixture order, patch it, serve it from the fake
 * server, open the page through a PageWorld and read the widgets by object name. The first half
 * goes through the cards and their texts in tables; the second half holds back or swaps server
 * answers to follow caching, retries, kept input, signatures and the rating button. Patches have
 * to be served before the page is opened or refreshed, since the page sees only what the server
 * answers.
 */
#include "support/test_main.h"

#include "providers/repair_rating_entry.h"
#include "repair/detail_helpers.h"
#include "widgets/signature_pad.h"
#include "widgets/status_badge.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace detailtest;

namespace {

// An order with nothing but an id and a status, enough for the approval rules, which are called
// without a page.
RepairOrder orderAt(const QString& status)
{
    Json j = Json::object();
    j["id"] = 1;
    j["status"] = jr::utf8(status);
    return RepairOrder::fromJson(j);
}

// The approval rules are tested by role alone; the id is just a fixed value.
User userOf(const QString& role)
{
    User u;
    u.id = 7;
    u.role = role;
    return u;
}

// The image a signature row shows, by the row's label.
QImage signatureShown(QWidget* card, const QString& label)
{
    // Gives a null image while the row or its image box is not there, which showsInk turns into
    // false. A caller can therefore poll until the signature has been decoded.
    for (QWidget* row : card->findChildren<QWidget*>(QStringLiteral("signatureRow")))
        if (row->accessibleName() == label)
            if (QWidget* box = row->findChild<QWidget*>(QStringLiteral("signatureImage")))
                return box->grab().toImage();
    return {};
}

// Most of the box is the signature's ink colour (scaled to fit, centred).
bool showsInk(const QImage& shown, const QColor& ink)
{
    if (shown.isNull())
        return false;
    // Compares the single pixel in the middle exactly, so the test signatures must cover the
    // centre of the box with one flat colour.
    return QColor(shown.pixel(shown.width() / 2, shown.height() / 2)) == ink;
}

} // namespace

// The tests find their widgets by object names such as infoCard or timelineHead, so a renamed
// widget in the page has to be renamed here too.
class OrderDetailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardsByStatusAndRole_data();
    void cardsByStatusAndRole();
    void approvalSignatureRules_data();
    void approvalSignatureRules();
    void infoCard_data();
    void infoCard();
    void quoteCard_data();
    void quoteCard();
    void inquiryBox_data();
    void inquiryBox();
    void signaturesDecodedFromBase64();
    void timelineOrderTimesAndDots();
    void openingFetchesAfreshKeepingTheCachedCopy();
    void errorShowsMessageAndRetryLoads();
    void inquiryInputsStartEmptyAndKeepTextAcrossRefreshes();
    void savedSignatureOfferedAndSignatureConfirmed();
    void savedSignatureArrivingLaterKeepsTheDrawing();
    void ratingEntry_data();
    void ratingEntry();
    void rendersThreeOrders();
};

void OrderDetailTest::cardsByStatusAndRole_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QColor>("badgeColor");
    QTest::addColumn<QString>("approvalTitle");

    // The object names of the cards. Each row lists them from top to bottom, and the comparison
    // covers the order as well as the set.
    const QString info = "infoCard", fault = "faultCard", quote = "quoteCard", sig = "signatureCard",
                  approval = "approvalSignatureCard", timeline = "timelineCard";
    const QColor orange("#e67e22"), red("#c0392b"), green("#27ae60"), light("#2ecc71"), blue("#2980b9");
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
    row("pending_dispatcher, driver") << "pending_dispatcher" << "driver" << QStringList{info, fault, timeline}
                                      << "待调度审批" << orange << "";
    row("pending_dispatcher, dispatcher") << "pending_dispatcher" << "dispatcher"
                                          << QStringList{info, fault, timeline} << "待调度审批" << orange << "";
    row("pending_accept, repair_shop") << "pending_accept" << "repair_shop" << QStringList{info, fault, timeline}
                                       << "待接单" << orange << "";
    row("pending_quote, repair_shop") << "pending_quote" << "repair_shop" << QStringList{info, fault, timeline}
                                      << "待报价" << orange << "";
    // The quote has appeared by now, but no signature card yet; the reviewer gets only the card to
    // sign in.
    row("pending_dispatcher_review, dispatcher")
        << "pending_dispatcher_review" << "dispatcher" << QStringList{info, fault, quote, approval, timeline}
        << "调度员审核报价" << orange << "调度员审核签字";
    row("pending_approval, leader") << "pending_approval" << "leader"
                                    << QStringList{info, fault, quote, sig, approval, timeline} << "待审批" << red
                                    << "科级审批签字";
    // Same status as the row above but another role: the division leader sees the earlier
    // signatures and gets no card to sign in at the section level.
    row("pending_approval, dept_leader") << "pending_approval" << "dept_leader"
                                         << QStringList{info, fault, quote, sig, timeline} << "待审批" << red << "";
    row("pending_dept_approval, dept_leader")
        << "pending_dept_approval" << "dept_leader" << QStringList{info, fault, quote, sig, approval, timeline}
        << "处室审批" << red << "处室领导签字";
    row("approved, repair_shop") << "approved" << "repair_shop" << QStringList{info, fault, quote, sig, timeline}
                                 << "已通过" << green << "";
    // A rejected order keeps its quote but shows no signatures.
    row("rejected, repair_shop") << "rejected" << "repair_shop" << QStringList{info, fault, quote, timeline}
                                 << "已驳回" << red << "";
    row("repairing, repair_shop") << "repairing" << "repair_shop" << QStringList{info, fault, quote, sig, timeline}
                                  << "维修中" << light << "";
    row("completed, driver") << "completed" << "driver" << QStringList{info, fault, quote, sig, timeline}
                             << "待验收" << blue << "";
    row("accepted, driver") << "accepted" << "driver" << QStringList{info, fault, quote, sig, timeline}
                            << "已完成" << green << "";
    row("cancelled, leader") << "cancelled" << "leader" << QStringList{info, fault, timeline} << "已取消"
                             << QColor("#e05555") << "";
    // An empty role stands for nobody signed in: the cards still show, while the test expects the
    // action bar to be hidden.
    row("approved, signed out") << "approved" << "" << QStringList{info, fault, quote, sig, timeline} << "已通过"
                                << green << "";
}

void OrderDetailTest::cardsByStatusAndRole()
{
    QFETCH(QString, status);
    QFETCH(QString, role);
    QFETCH(QStringList, cards);
    QFETCH(QString, badge);
    QFETCH(QColor, badgeColor);
    QFETCH(QString, approvalTitle);

    PageWorld world(role);
    OrderDetailPage* page = world.open(fixtureId(status));
    QVERIFY(page);
    // Makes sure the page shows data before its cards are counted, so a failed load is reported as
    // such and not as a wrong list of cards.
    QCOMPARE(page->view()->state(), AsyncView::State::Data);
    QStringList shown = PageWorld::cards(page);
    shown.removeAll(QString()); // the closing stretch
    QCOMPARE(shown, cards);

    auto* statusBadge = page->findChild<StatusBadge*>(QStringLiteral("statusBadge"));
    QCOMPARE(statusBadge->label(), badge);
    QCOMPARE(statusBadge->color(), badgeColor);
    QCOMPARE(statusBadge->color().alpha(), 255);
    if (!approvalTitle.isEmpty())
        QCOMPARE(PageWorld::card(page, "approvalSignatureCard")->accessibleName(), approvalTitle);
    // The bar of actions is there exactly for a signed-in user.
    QCOMPARE(page->findChild<QWidget*>(QStringLiteral("actionBar"))->isVisibleTo(page), !role.isEmpty());
    // No ratings entry is set in these worlds, so even the driver of an accepted order must get no
    // rating button.
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("ratingButton")));
}

void OrderDetailTest::approvalSignatureRules_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("title"); // empty: no card

    QTest::newRow("dispatcher reviews") << "dispatcher" << "pending_dispatcher_review" << "调度员审核签字";
    QTest::newRow("dispatcher, first approval") << "dispatcher" << "pending_dispatcher" << "";
    QTest::newRow("dispatcher, section level") << "dispatcher" << "pending_approval" << "";
    QTest::newRow("leader, section level") << "leader" << "pending_approval" << "科级审批签字";
    QTest::newRow("leader, division level") << "leader" << "pending_dept_approval" << "";
    QTest::newRow("admin, section level") << "admin" << "pending_approval" << "科级审批签字";
    QTest::newRow("admin, division level") << "admin" << "pending_dept_approval" << "";
    // The title depends on the role as well as the status: at pending_approval a leader or admin
    // signs as 科级审批签字, while an ops user signs as 处室领导签字.
    QTest::newRow("ops, section level") << "ops" << "pending_approval" << "处室领导签字";
    QTest::newRow("ops, division level") << "ops" << "pending_dept_approval" << "处室领导签字";
    QTest::newRow("dept_leader, division level") << "dept_leader" << "pending_dept_approval" << "处室领导签字";
    QTest::newRow("dept_leader, section level") << "dept_leader" << "pending_approval" << "";
    QTest::newRow("driver") << "driver" << "pending_approval" << "";
    QTest::newRow("repair_shop") << "repair_shop" << "pending_dept_approval" << "";
}

void OrderDetailTest::approvalSignatureRules()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QString, title);
    const User user = userOf(role);
    const RepairOrder order = orderAt(status);
    // Calls the rules directly, without a page. The title is compared only where a card is
    // expected, so the rows say nothing about it elsewhere.
    QCOMPARE(orderdetail::needsApprovalSignature(user, order), !title.isEmpty());
    if (!title.isEmpty())
        QCOMPARE(orderdetail::approvalTitle(user, order), title);
}

void OrderDetailTest::infoCard_data()
{
    QTest::addColumn<QByteArray>("patch"); // merged into the pending_accept order
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("shop"); // empty: no row
    QTest::addColumn<QStringList>("dept");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<bool>("urgent");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QColor>("badgeColor");

    // The untouched fixture, as the base the other rows differ from. Vehicle and driver are each a
    // pair of values joined by two spaces.
    QTest::newRow("complete") << QByteArray("{}") << "蒙K12345  矿卡" << "张三  13800000000"
                              << QStringList{"一号修理厂"} << QStringList{"运输处"}
                              << QStringList{"2024-05-01 08:30"} << false << "待接单" << QColor("#e67e22");
    // With one half of a pair gone the two spaces stay, giving "蒙K12345  " and "  13800000000". An
    // is_urgent of 1.0 counts as urgent just like 1.
    QTest::newRow("pairs with gaps, urgent")
        << QByteArray(R"({"vehicle_type":null,"driver_name":null,"is_urgent":1.0})") << "蒙K12345  "
        << "  13800000000" << QStringList{"一号修理厂"} << QStringList{"运输处"} << QStringList{"2024-05-01 08:30"}
        << true << "待接单" << QColor("#e67e22");
    // An empty shop name still gets a row with empty text, while null removes the key and with it
    // the row. An is_urgent of 2 is not urgent; the tag does not appear for every value above
    // zero.
    QTest::newRow("empty shop shows, null dept and time hide")
        << QByteArray(R"({"repair_shop_name":"","dept_name":null,"created_at":null,"is_urgent":2})")
        << "蒙K12345  矿卡" << "张三  13800000000" << QStringList{""} << QStringList{} << QStringList{} << false
        << "待接单" << QColor("#e67e22");
    // The creation time is cut to minutes with no change of zone, so 23:30:00Z stays 23:30 on the
    // same day. A status the page does not know is shown as its code on a grey badge.
    QTest::newRow("time as written, unknown status")
        << QByteArray(R"({"created_at":"2024-05-01T23:30:00Z","status":"on_hold","repair_shop_name":null})")
        << "蒙K12345  矿卡" << "张三  13800000000" << QStringList{} << QStringList{"运输处"}
        << QStringList{"2024-05-01 23:30"} << false << "on_hold" << QColor(0x99, 0x99, 0x99);
}

void OrderDetailTest::infoCard()
{
    QFETCH(QByteArray, patch);
    QFETCH(QString, vehicle);
    QFETCH(QString, driver);
    QFETCH(QStringList, shop);
    QFETCH(QStringList, dept);
    QFETCH(QStringList, created);
    QFETCH(bool, urgent);
    QFETCH(QString, badge);
    QFETCH(QColor, badgeColor);

    PageWorld world(QStringLiteral("driver"));
    Json detail = fixtureDetail(QStringLiteral("pending_accept"));
    detail["order"].merge_patch(jr::parse(patch));
    // Set after the patch, so the order always sits at the id it is served under, whatever the
    // patch contains.
    detail["order"]["id"] = 500;
    world.serve(500, detail);
    OrderDetailPage* page = world.open(500);
    QVERIFY(page);
    QWidget* card = PageWorld::card(page, "infoCard");
    QCOMPARE(textOf(card, "orderNo"), QString("工单号：WX202405010002"));
    QCOMPARE(textOf(card, "infoVehicle"), vehicle);
    QCOMPARE(textOf(card, "infoDriver"), driver);
    // Comparing lists keeps two cases apart: an empty list means there is no row, and a list with
    // one empty string means a row without text.
    QCOMPARE(textsOf(card, "infoShop"), shop);
    QCOMPARE(textsOf(card, "infoDept"), dept);
    QCOMPARE(textsOf(card, "infoCreated"), created);
    QCOMPARE(card->findChild<QWidget*>(QStringLiteral("urgentTag")) != nullptr, urgent);
    auto* statusBadge = card->findChild<StatusBadge*>(QStringLiteral("statusBadge"));
    QCOMPARE(statusBadge->label(), badge);
    QCOMPARE(statusBadge->color(), badgeColor);
}

void OrderDetailTest::quoteCard_data()
{
    QTest::addColumn<QByteArray>("patch"); // merged into the rejected order (quoted, reason set)
    QTest::addColumn<QStringList>("expected"); // object name = text, "-name" absent

    // The total is written without separators, ¥1234.50, while part prices have them, ¥1,000.00.
    // Repeated names such as partName list the rows in order.
    QTest::newRow("full quote")
        << QByteArray("{}")
        << QStringList{"quoteAmount=¥1234.50", "partsCost=配件费用：¥1070.00", "partName=刹车片", "partName=制动盘",
                       "partAmount=×2  ¥35.00", "partAmount=×1  ¥1,000.00", "labourCost=人工工时费：¥164.50",
                       "estimatedDays=预估天数：3 天", "quoteDetail=报价说明：更换前轮刹车片及制动盘",
                       "rejectReason=驳回原因：报价偏高，请重新核价"};
    // parts_list is a JSON text inside the JSON, hence the double escaping. The second part has
    // only a quantity: its name shows empty and its price as ¥0.00. A quantity keeps its fraction
    // only if it has one, so 1.5 gives ×1.5 and 3 gives ×3.
    QTest::newRow("part price with separators, whole amount")
        << QByteArray("{\"quote_amount\":1234.5,\"parts_list\":\"[{\\\"name\\\":\\\"总成\\\",\\\"qty\\\":1.5,\\\"price\\\":1234.5},{\\\"qty\\\":3}]\"}")
        << QStringList{"quoteAmount=¥1234.50", "partName=总成", "partAmount=×1.5  ¥1,234.50", "partName=",
                       "partAmount=×3  ¥0.00"};
    // A zero total is still a quote, but a zero parts cost hides its line and the part rows too,
    // although the patch leaves parts_list in place. With labor_cost null, the hours_cost of 80 is
    // shown instead.
    QTest::newRow("zero amount still shows; no parts cost hides the parts")
        << QByteArray(R"({"quote_amount":0,"parts_cost":0,"labor_cost":null,"hours_cost":80,"estimated_days":null,"quote_detail":"","reject_reason":""})")
        << QStringList{"quoteAmount=¥0.00", "-partsCost", "-partName", "labourCost=人工工时费：¥80.00",
                       "-estimatedDays", "-quoteDetail", "-rejectReason"};
    // A list that cannot be parsed drops the part rows only; the cost line and the rest of the
    // quote must survive it.
    QTest::newRow("parts list not JSON")
        << QByteArray(R"({"parts_list":"刹车片x2"})")
        << QStringList{"partsCost=配件费用：¥1070.00", "-partName", "labourCost=人工工时费：¥164.50",
                       "rejectReason=驳回原因：报价偏高，请重新核价"};
    // Valid JSON but numbers instead of objects, so again no part rows. With both labour fields at
    // 0 the labour line goes as well.
    QTest::newRow("parts list not of objects")
        << QByteArray(R"({"parts_list":"[1,2]","labor_cost":0,"hours_cost":0})")
        << QStringList{"partsCost=配件费用：¥1070.00", "-partName", "-labourCost"};
}

void OrderDetailTest::quoteCard()
{
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, expected);

    PageWorld world(QStringLiteral("repair_shop"));
    Json detail = fixtureDetail(QStringLiteral("rejected"));
    detail["order"].merge_patch(jr::parse(patch));
    detail["order"]["id"] = 501;
    world.serve(501, detail);
    OrderDetailPage* page = world.open(501);
    QVERIFY(page);
    QWidget* card = PageWorld::card(page, "quoteCard");
    QVERIFY(card);
    // Gathers the expected texts by object name, because a name may occur several times. Each list
    // is compared with all the widgets of that name, so an extra row fails too.
    QHash<QString, QStringList> wanted;
    for (const QString& e : expected) {
        if (e.startsWith('-')) {
            QVERIFY2(textsOf(card, e.mid(1)).isEmpty(), qPrintable(e));
            continue;
        }
        // Splits at the first equals sign. "partName=" therefore asks for a widget with empty
        // text, which is not the same as "-partName", where no such widget may exist.
        const qsizetype eq = e.indexOf('=');
        wanted[e.left(eq)] << e.mid(eq + 1);
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        QCOMPARE(textsOf(card, it.key()), it.value());
    QCOMPARE(card->findChildren<QWidget*>(QStringLiteral("photoThumbnail")).size(), 1); // the damaged part
}

void OrderDetailTest::inquiryBox_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status"); // a fixture order
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("form"); // none, edit, read
    QTest::addColumn<QStringList>("rows");

    // Each row is the caption and the value joined, in the order the box shows them.
    const QStringList full{"问询市场价格：¥1180.00", "问询备注：询价三家，均价1180元", "审核签字：✓ 已签署 (2024-05-02 10:00:00)"};
    QTest::newRow("dispatcher reviewing edits") << "dispatcher" << "pending_dispatcher_review" << QByteArray("{}")
                                                << "edit" << QStringList{};
    // Past the review the dispatcher loses the box altogether; it does not turn into the read-only
    // form the approvers get.
    QTest::newRow("dispatcher later sees nothing") << "dispatcher" << "pending_approval" << QByteArray("{}") << "none"
                                                   << QStringList{};
    QTest::newRow("leader reads") << "leader" << "pending_approval" << QByteArray("{}") << "read" << full;
    QTest::newRow("dept_leader reads") << "dept_leader" << "pending_dept_approval" << QByteArray("{}") << "read"
                                       << full;
    QTest::newRow("admin reads") << "admin" << "pending_approval" << QByteArray("{}") << "read" << full;
    QTest::newRow("ops reads") << "ops" << "pending_dept_approval" << QByteArray("{}") << "read" << full;
    // A price of 0 is shown as "-". The notes alone are enough to keep the box, and the signature
    // row goes with the signature.
    QTest::newRow("leader, price 0, notes only")
        << "leader" << "pending_approval"
        << QByteArray(R"({"inquiry_price":0,"dispatcher_review_signature":null,"dispatcher_reviewed_at":null})") << "read"
        << QStringList{"问询市场价格：-", "问询备注：询价三家，均价1180元"};
    // The signature alone keeps the box here. Without a time its brackets stay empty, and the
    // empty notes give no row.
    QTest::newRow("leader, review signature without time")
        << "leader" << "pending_approval"
        << QByteArray(R"({"inquiry_price":null,"inquiry_notes":"","dispatcher_reviewed_at":null})") << "read"
        << QStringList{"问询市场价格：-", "审核签字：✓ 已签署 ()"};
    // Price 0, empty notes and an empty signature all count as nothing recorded, so there is no
    // box, although a time is still in the order.
    QTest::newRow("leader, nothing recorded")
        << "leader" << "pending_approval"
        << QByteArray(R"({"inquiry_price":0,"inquiry_notes":"","dispatcher_review_signature":""})") << "none"
        << QStringList{};
    // The approvers read the inquiry only while the order waits for approval; once it is approved
    // the box is gone for the leader.
    QTest::newRow("leader after approval") << "leader" << "approved" << QByteArray("{}") << "none" << QStringList{};
    QTest::newRow("repair shop") << "repair_shop" << "pending_approval" << QByteArray("{}") << "none"
                                 << QStringList{};
    QTest::newRow("driver") << "driver" << "pending_dept_approval" << QByteArray("{}") << "none" << QStringList{};
}

void OrderDetailTest::inquiryBox()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QByteArray, patch);
    QFETCH(QString, form);
    QFETCH(QStringList, rows);

    PageWorld world(role);
    Json detail = fixtureDetail(status);
    detail["order"].merge_patch(jr::parse(patch));
    world.serve(detail["order"]["id"].get<qint64>(), detail);
    OrderDetailPage* page = world.open(detail["order"]["id"].get<qint64>());
    QVERIFY(page);
    QWidget* box = PageWorld::card(page, "quoteCard")->findChild<QWidget*>(QStringLiteral("inquiryBox"));
    QCOMPARE(box != nullptr, form != "none");
    if (!box)
        return;
    // The page owns the two inputs and has them even when the box does not show them, so the test
    // asks whether they sit inside the box and not just whether they exist.
    const bool editing = page->inquiryPriceInput()->isVisibleTo(box) && box->isAncestorOf(page->inquiryPriceInput());
    QCOMPARE(editing, form == "edit");
    QCOMPARE(box->isAncestorOf(page->inquiryNotesInput()), form == "edit");
    if (form == "edit") {
        // Never filled from the order, although it carries an inquiry.
        QCOMPARE(page->inquiryPriceInput()->text(), QString());
        QCOMPARE(page->inquiryNotesInput()->toPlainText(), QString());
        QCOMPARE(page->inquiryPriceInput()->placeholderText(), QString("市场询价后的参考价格"));
        QCOMPARE(page->inquiryNotesInput()->placeholderText(), QString("询价情况说明"));
        return;
    }
    QStringList shown;
    for (QLabel* value : box->findChildren<QLabel*>(QStringLiteral("inquiryValue"))) {
        // The caption is the first label in the value's row, so this relies on the caption being
        // created before the value.
        auto* label = value->parentWidget()->findChildren<QLabel*>().first();
        shown << label->text() + value->text();
    }
    QCOMPARE(shown, rows);
}

void OrderDetailTest::signaturesDecodedFromBase64()
{
    PageWorld world(QStringLiteral("repair_shop"));
    OrderDetailPage* page = world.open(fixtureId("approved"));
    QVERIFY(page);
    QWidget* card = PageWorld::card(page, "signatureCard");
    QCOMPARE(card->accessibleName(), QString("审批签字"));
    QStringList labels;
    for (QWidget* row : card->findChildren<QWidget*>(QStringLiteral("signatureRow")))
        labels << row->accessibleName();
    // One row per signature, in the order of the approval steps.
    QCOMPARE(labels, (QStringList{"调度员审批", "科级审批", "处室审批"}));
    // Decoded on a worker: shown once it is done.
    QTRY_VERIFY(showsInk(signatureShown(card, "调度员审批"), kDispatcherInk));
    QTRY_VERIFY(showsInk(signatureShown(card, "科级审批"), kLeaderInk));
    QTRY_VERIFY(showsInk(signatureShown(card, "处室审批"), kDeptInk));
    QCOMPARE(card->findChild<QWidget*>(QStringLiteral("signatureImage"))->height(), 110);

    // Text that is not base64 drops its own row only; an empty one is no signature.
    Json detail = fixtureDetail("approved");
    detail["order"]["leader_signature"] = "不是*base64";
    detail["order"]["dept_signature"] = "";
    // A new id makes this a first load; under the old one the page could show the cached order
    // first.
    detail["order"]["id"] = 600;
    world.serve(600, detail);
    page = world.open(600);
    QVERIFY(page);
    card = PageWorld::card(page, "signatureCard");
    // Looks the rows up again on each call, because QTRY_COMPARE repeats it until the row with the
    // unreadable text has been dropped.
    const auto rowLabels = [&card] {
        QStringList out;
        for (QWidget* row : card->findChildren<QWidget*>(QStringLiteral("signatureRow")))
            out << row->accessibleName();
        return out;
    };
    QTRY_COMPARE(rowLabels(), QStringList{"调度员审批"});

    // Only empty texts: no card at all.
    detail["order"]["dispatcher_signature"] = "";
    // dept_signature is still empty from the step above, so the order now carries two empty
    // signatures and one null.
    detail["order"]["leader_signature"] = nullptr;
    detail["order"]["id"] = 601;
    world.serve(601, detail);
    page = world.open(601);
    QVERIFY(page);
    QVERIFY(!PageWorld::card(page, "signatureCard"));
}

void OrderDetailTest::timelineOrderTimesAndDots()
{
    PageWorld world(QStringLiteral("driver"));
    OrderDetailPage* page = world.open(fixtureId("repairing"));
    QVERIFY(page);
    // Beijing time is eight hours ahead of UTC, so the head 2024-05-03 09:15 stands for 01:15 UTC
    // on the same day.
    QWidget* card = PageWorld::card(page, "timelineCard");
    QCOMPARE(card->accessibleName(), QString("维修进度"));
    // In the order received; zone-less server times are UTC, shown in Beijing time.
    QCOMPARE(textsOf(card, "timelineHead"), (QStringList{"进度更新  2024-05-03 09:15", "审批通过  2024-05-02 12:00"}));
    QCOMPARE(textsOf(card, "timelineContent"), (QStringList{"已拆下旧刹车片", "处室审批通过"}));
    QCOMPARE(textsOf(card, "timelineUser"), (QStringList{"— 一号修理厂", "— 赵处长"}));
    QCOMPARE(card->findChildren<QWidget*>(QStringLiteral("photoThumbnail")).size(), 1);

    // Three entries: the first dot gold, the others text2, two joining lines; an unknown
    // action as its code; no user name no line, an empty one "— " alone.
    Json detail = fixtureDetail("accepted");
    // One entry loses its user_name altogether and the next gets an empty one, so three entries
    // must give just two user lines.
    detail["progress"][1].erase("user_name");
    detail["progress"][2]["user_name"] = "";
    detail["progress"][2]["action"] = "inspected";
    world.serve(fixtureId("accepted"), detail);
    page = world.open(fixtureId("accepted"));
    QVERIFY(page);
    // The shift can also change the date: 2024-05-05 00:45 in Beijing is 16:45 UTC on the day
    // before.
    card = PageWorld::card(page, "timelineCard");
    QCOMPARE(textsOf(card, "timelineHead"),
             (QStringList{"验收通过  2024-05-05 00:45", "维修完成  2024-05-04 17:00", "inspected  2024-05-03 09:15"}));
    QCOMPARE(textsOf(card, "timelineUser"), (QStringList{"— 张三", "— "}));
    QList<QWidget*> rails = card->findChildren<QWidget*>(QStringLiteral("timelineRail"));
    QCOMPARE(rails.size(), 3);
    QList<bool> lines;
    // A line joins an entry to the one below it, so the last rail is the only one without.
    for (QWidget* rail : rails)
        lines << rail->property("hasLine").toBool();
    QCOMPARE(lines, (QList<bool>{true, true, false}));
    // Samples the middle of the rail 10 pixels from its top, where the dot is drawn, to read the
    // colour of the dot.
    const auto dotAt = [](QWidget* rail) { return QColor(rail->grab().toImage().pixel(rail->width() / 2, 10)); };
    QCOMPARE(dotAt(rails[0]), AppColors::gold());
    QCOMPARE(dotAt(rails[1]), AppColors::text2());
    QCOMPARE(dotAt(rails[2]), AppColors::text2());

    // One entry: gold and no line. None: "暂无进度记录".
    page = world.open(fixtureId("pending_accept"));
    QVERIFY(page);
    rails = PageWorld::card(page, "timelineCard")->findChildren<QWidget*>(QStringLiteral("timelineRail"));
    QCOMPARE(rails.size(), 1);
    QVERIFY(!rails[0]->property("hasLine").toBool());
    QCOMPARE(dotAt(rails[0]), AppColors::gold());
    page = world.open(fixtureId("pending_dispatcher"));
    QVERIFY(page);
    QCOMPARE(textOf(PageWorld::card(page, "timelineCard"), "timelineEmpty"), QString("暂无进度记录"));
}

void OrderDetailTest::openingFetchesAfreshKeepingTheCachedCopy()
{
    PageWorld world(QStringLiteral("driver"));
    const qint64 id = fixtureId("completed");
    OrderDetailPage* page = world.open(id);
    QVERIFY(page);
    QCOMPARE(world.detailRequests(id), 1); // a first load is fetched once
    // Closing the page leaves the loaded order in the store, which is what the second opening has
    // to show first.
    world.router->pop();

    // The server now answers slowly with a newer order; the cached one shows meanwhile.
    Json newer = fixtureDetail("accepted");
    newer["order"]["id"] = id;
    const auto slow = FakeGate::create();
    // While the gate is closed the new answer cannot arrive, so a badge reading 待验收 can come only
    // from the cached copy.
    world.server.on("GET", QStringLiteral("/api/repair/detail/%1").arg(id), FakeResponse::json(envelope(newer)).heldBy(slow));
    // Pushed directly, so the page can be examined while its request is still held back.
    world.router->push(QStringLiteral("/repair/detail/%1").arg(id));
    page = qobject_cast<OrderDetailPage*>(world.router->currentPage());
    QVERIFY(page);
    QCOMPARE(page->view()->state(), AsyncView::State::Data);
    QCOMPARE(page->findChild<StatusBadge*>(QStringLiteral("statusBadge"))->label(), QString("待验收"));
    QVERIFY(world.waitUntil([&] { return world.detailRequests(id) == 2; }));
    slow->open();
    QVERIFY(world.settle(page));
    // The badge is looked up on each poll, since new data may replace the widget and leave an
    // older pointer useless.
    QVERIFY(world.waitUntil([&] {
        auto* badge = page->findChild<StatusBadge*>(QStringLiteral("statusBadge"));
        return badge && badge->isVisibleTo(page) && badge->label() == u"已完成";
    }));
    // Still two requests: opening over a cached order fetches it again once and no more.
    QCOMPARE(world.detailRequests(id), 2);
}

void OrderDetailTest::errorShowsMessageAndRetryLoads()
{
    PageWorld world(QStringLiteral("dispatcher"));
    // The HTTP status is 200 and the failure stands only in the body's code, so the page must go
    // by the body and show its msg after the 加载失败 prefix.
    world.server.on("GET", QStringLiteral("/api/repair/detail/900"),
                    FakeResponse::json(R"({"code":404,"msg":"工单不存在"})", 200));
    OrderDetailPage* page = world.open(900);
    QVERIFY(page);
    QCOMPARE(page->view()->state(), AsyncView::State::Error);
    QCOMPARE(page->view()->errorText(), QString("加载失败: 工单不存在"));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("actionBar"))->isVisibleTo(page));

    Json detail = fixtureDetail("pending_dispatcher");
    detail["order"]["id"] = 900;
    // From here on the same path answers with a proper order, so the retry button alone decides
    // whether the page recovers.
    world.serve(900, detail);
    QCOMPARE(page->view()->retryButton()->text(), QString("重试"));
    page->view()->retryButton()->click();
    QVERIFY(world.waitUntil([&] { return page->view()->state() == AsyncView::State::Data; }));
    QCOMPARE(textOf(page, "orderNo"), QString("工单号：WX202405010001"));
    // Hidden during the error, the bar must come back together with the order.
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("actionBar"))->isVisibleTo(page));
}

void OrderDetailTest::inquiryInputsStartEmptyAndKeepTextAcrossRefreshes()
{
    PageWorld world(QStringLiteral("dispatcher"));
    const qint64 id = fixtureId("pending_dispatcher_review");
    OrderDetailPage* page = world.open(id);
    QVERIFY(page);
    QLineEdit* price = page->inquiryPriceInput();
    price->setFocus();
    QTest::keyClicks(price, "1200.5");
    page->inquiryNotesInput()->insertPlainText("三家均价");
    // Brings the focus back to the price before the refresh, because the test ends by checking
    // that it is still there.
    price->setFocus();

    // A refresh with a changed order rebuilds the cards; the inputs and the focus stay.
    Json changed = fixtureDetail("pending_dispatcher_review");
    // A visible difference in the card gives the test something to wait for; without it there
    // would be no sign that the refresh had reached the page.
    changed["order"]["quote_detail"] = "改为只换刹车片";
    world.serve(id, changed);
    world.store->invalidate(orderDetailProvider(id));
    QVERIFY(world.waitUntil([&] { return textOf(page, "quoteDetail") == u"报价说明：改为只换刹车片"; }));
    // The very same widget must sit in the rebuilt card. A new input holding the same text would
    // still lose the focus and the cursor.
    QCOMPARE(page->inquiryPriceInput(), price);
    QVERIFY(PageWorld::card(page, "quoteCard")->isAncestorOf(price));
    QCOMPARE(price->text(), QString("1200.5"));
    QCOMPARE(page->inquiryNotesInput()->toPlainText(), QString("三家均价"));
    QVERIFY(price->hasFocus());

    // A new opening starts empty again.
    world.router->pop();
    // The typed text belongs to the page and not to the order, so a second page for the same id
    // must not bring it back.
    page = world.open(id);
    QVERIFY(page);
    QCOMPARE(page->inquiryPriceInput()->text(), QString());
    QCOMPARE(page->inquiryNotesInput()->toPlainText(), QString());
}

void OrderDetailTest::savedSignatureOfferedAndSignatureConfirmed()
{
    const QString saved = signaturePng(Qt::darkMagenta);
    PageWorld world(QStringLiteral("leader"), saved);
    OrderDetailPage* page = world.open(fixtureId("pending_approval"));
    QVERIFY(page);
    QVERIFY(world.waitUntil([&] { return page->savedSignature() == saved; }));
    // Two waits, because the page receives the saved signature first and the pad shows it
    // afterwards.
    QVERIFY(world.waitUntil([&] { return page->signaturePad() && page->signaturePad()->showsSaved(); }));
    QWidget* card = PageWorld::card(page, "approvalSignatureCard");
    QVERIFY(card->isAncestorOf(page->signaturePad()));
    QVERIFY(!card->findChild<QWidget*>(QStringLiteral("signatureConfirmed")));
    // An offered signature is not yet a given one: approvalSignature stays empty until the pad
    // reports that the user has saved.
    QVERIFY(!page->approvalSignature());

    const QString drawn = signaturePng(Qt::black, {90, 60});
    Q_EMIT page->signaturePad()->saved(drawn);
    QCOMPARE(page->approvalSignature(), drawn);
    // Looked up again, since confirming may rebuild the card. The pad must be inside it
    // afterwards, so that the user can sign anew.
    card = PageWorld::card(page, "approvalSignatureCard");
    QVERIFY(card->findChild<QWidget*>(QStringLiteral("signatureConfirmed")));
    QCOMPARE(textsOf(card->findChild<QWidget*>(QStringLiteral("signatureConfirmed")), QString()), QStringList{"签名已确认"});
    QVERIFY(card->isAncestorOf(page->signaturePad()));

    // No saved signature (or a failed fetch): the pad offers nothing to reuse.
    PageWorld plain(QStringLiteral("leader"));
    plain.server.on("GET", QStringLiteral("/api/repair/dispatcher-signature"),
                    FakeResponse::json(R"({"code":500,"msg":"签名服务不可用"})"));
    page = plain.open(fixtureId("pending_approval"));
    QVERIFY(page);
    QVERIFY(page->signaturePad());
    QVERIFY(!page->signaturePad()->showsSaved());
    QVERIFY(!page->signaturePad()->findChild<QWidget*>(QStringLiteral("reuseButton")));
}

void OrderDetailTest::savedSignatureArrivingLaterKeepsTheDrawing()
{
    const QString saved = signaturePng(Qt::darkMagenta);
    PageWorld world(QStringLiteral("leader"));
    Json signature = Json::object();
    signature["signature"] = jr::utf8(saved);
    const auto later = FakeGate::create();
    // The saved signature is held back, so the user can start drawing before it is known.
    world.server.on("GET", QStringLiteral("/api/repair/dispatcher-signature"),
                    FakeResponse::json(envelope(signature)).heldBy(later));
    OrderDetailPage* page = world.open(fixtureId("pending_approval"));
    QVERIFY(page);
    SignaturePad* pad = page->signaturePad();
    QVERIFY(pad);
    auto* surface = pad->findChild<QWidget*>(QStringLiteral("signatureSurface"));
    QVERIFY(surface && surface->isVisible());
    // Five points within one press and release, which the pad must store as a single stroke.
    const QList<QPoint> stroke = {{20, 40}, {40, 20}, {60, 50}, {80, 20}, {100, 50}};
    QTest::mousePress(surface, Qt::LeftButton, {}, stroke.first());
    for (const QPoint& p : stroke)
        QTest::mouseMove(surface, p);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, stroke.last());
    // Guards the order this test depends on: had the signature arrived already, the rest would
    // prove nothing about a late one.
    QVERIFY2(!page->savedSignature(), "the saved signature came before the drawing");
    later->open();

    // The same pad offers it; the strokes drawn meanwhile stay on screen.
    QVERIFY(world.waitUntil([&] { return page->savedSignature() == saved; }));
    // A replaced pad would have lost the strokes, so the pointer itself is compared.
    QCOMPARE(page->signaturePad(), pad);
    QCOMPARE(pad->controller()->strokes().size(), 1);
    // On a pad with strokes the late signature is only offered through the reuse button. On an
    // untouched pad, as in the test above, it is shown straight away.
    QVERIFY(!pad->showsSaved());
    QVERIFY(surface->isVisible());
    QVERIFY(pad->findChild<QWidget*>(QStringLiteral("reuseButton"))->isVisible());
}

void OrderDetailTest::ratingEntry_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("bizType");
    // Added to the order's id: 0 means that the owed rating is for this order, 1 that it is for
    // another.
    QTest::addColumn<int>("bizIdOffset");
    QTest::addColumn<bool>("shown");

    QTest::newRow("driver owes this order") << "driver" << "repair" << 0 << true;
    QTest::newRow("driver owes another order") << "driver" << "repair" << 1 << false;
    // The id alone is not enough, as a dispatch may have the same number; the type has to match
    // too.
    QTest::newRow("a dispatch with the same id") << "driver" << "dispatch_driver" << 0 << false;
    QTest::newRow("not a driver") << "leader" << "repair" << 0 << false;
}

void OrderDetailTest::ratingEntry()
{
    QFETCH(QString, role);
    QFETCH(QString, bizType);
    QFETCH(int, bizIdOffset);
    QFETCH(bool, shown);

    PageWorld world(role);
    const qint64 id = fixtureId("accepted");
    // A stand-in for the ratings feature: the owed list arrives after the page is open.
    QList<OwedRating> owed;
    // Keeps the callback the page hands over, so the test itself can announce that the owed list
    // has changed.
    std::function<void()> notify;
    int sheets = 0, invalidations = 0;
    qint64 sheetFor = 0;
    RepairRatingEntry entry;
    entry.watchOwed = [&](Store&, QObject*, std::function<void()> changed) {
        notify = std::move(changed);
        return owed;
    };
    // Ends at once, as if the user had closed the sheet straight away, and notes which order it
    // was opened for.
    entry.openSheet = [&](QWidget*, qint64 orderId) -> QCoro::Task<void> {
        ++sheets;
        sheetFor = orderId;
        co_return;
    };
    // Empties the list and tells the page, the way a rating that has been given would drop out of
    // it.
    entry.invalidateOwed = [&](Store&) {
        ++invalidations;
        owed.clear();
        notify();
    };
    // Set before the page opens, so the page finds the entry when it first looks for it.
    world.store->set(repairRatingEntryProvider, std::optional<RepairRatingEntry>(entry));

    OrderDetailPage* page = world.open(id);
    QVERIFY(page);
    QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("ratingButton")));
    owed = {{bizType, id + bizIdOffset}};
    // The callback is empty when the page did not ask for the owed list, as may be so for a role
    // that is not a driver.
    if (notify)
        notify();
    QApplication::processEvents();
    auto* button = page->findChild<QPushButton*>(QStringLiteral("ratingButton"));
    // No button and a hidden one count as the same, since either way the user is offered nothing.
    QCOMPARE(button != nullptr && button->isVisibleTo(page), shown);
    if (!shown)
        return;
    QCOMPARE(button->text(), QString("评价本次维修"));
    // The button comes directly after the timeline card, which the two indexes in the list of
    // cards show.
    QCOMPARE(PageWorld::cards(page).indexOf("ratingButton"), PageWorld::cards(page).indexOf("timelineCard") + 1);
    // Counted just before the click, so the wait below asks for exactly one new fetch of the
    // order, whatever opening the page has cost.
    const int before = world.detailRequests(id);
    button->click();
    QVERIFY(world.waitUntil([&] { return world.detailRequests(id) == before + 1; }));
    QVERIFY(world.settle(page));
    QCOMPARE(sheets, 1);
    QCOMPARE(sheetFor, id);
    QCOMPARE(invalidations, 1);
    // The list is empty by now, so the button has to go; removing it and hiding it are both
    // accepted.
    QVERIFY(world.waitUntil([&] {
        auto* b = page->findChild<QPushButton*>(QStringLiteral("ratingButton"));
        return !b || !b->isVisibleTo(page);
    }));
}

void OrderDetailTest::rendersThreeOrders()
{
    // Three stages with different cards: an order without a quote, one waiting for a signature,
    // and a finished one.
    for (const auto& [status, role] : {std::pair{"pending_quote", "repair_shop"}, std::pair{"pending_approval", "leader"},
                                       std::pair{"accepted", "driver"}}) {
        PageWorld world(QString::fromLatin1(role), signaturePng(Qt::darkBlue));
        // Any photo path gets the same generated 120 by 90 picture. signaturePng returns base64
        // text, so it is turned back into bytes first.
        world.server.on("GET", QStringLiteral("/uploads/*"),
                        FakeResponse::bytes(QByteArray::fromBase64(signaturePng(QColor(0x8a, 0x6d, 0x3b), {120, 90}).toLatin1()),
                                            "image/png"));
        OrderDetailPage* page = world.open(fixtureId(QString::fromLatin1(status)));
        QVERIFY(page);
        // The saved signature is part of the picture, so nothing is grabbed before it has arrived.
        QVERIFY(world.waitUntil([&] { return page->savedSignature().has_value(); }));
        QApplication::processEvents();
        QWidget* content = page->findChild<QScrollArea*>(QStringLiteral("detailScroll"))->widget();
        const QString base = testsupport::outputDir() + QStringLiteral("/order_detail_%1").arg(QString::fromLatin1(status));
        QVERIFY(world.window->grab().save(base + QStringLiteral("_window.png")));
        // Stretches the scrolled content to its full height, so the second picture includes what
        // lies below the window's edge. It comes after the window picture because it upsets the
        // layout.
        content->resize(content->width(), content->sizeHint().height());
        // Only the writing of the files is checked. The pictures are for looking at, and no pixel
        // in them is compared.
        QVERIFY(content->grab().save(base + QStringLiteral("_body.png")));
    }
}

VARDELO_TEST_MAIN(OrderDetailTest)
#include "order_detail_test.moc"
