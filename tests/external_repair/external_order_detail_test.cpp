/*
 * Checks what the external order detail page shows and offers for a given role, order status and
 * set of fields. A test builds a World signed in as a role, has its fake server answer with an
 * order, opens the page and reads back cards, labels and buttons by object name. Orders go through
 * serveAndOpen, except in the failure test, which registers the refusal and pushes the route
 * itself. Signatures and photos are decoded after the page has opened, so checks on them poll,
 * while texts and card order are compared at once. The World is local to a test, so its server and
 * store are not shared between tests or table rows.
 */
#include "support/test_main.h"
#include "support/tab_walk.h"

#include "external_repair/ext_detail_helpers.h"
#include "models/user.h"
#include "widgets/media_thumbnail.h"
#include "widgets/signature_pad.h"
#include "widgets/status_badge.h"
#include "widgets/ui/pill.h"

#include <algorithm>

using namespace extdetail;

namespace {

// A quote of 1234.5: parts 1000 with three items (one priced 1000, quantities 2 and 2.0 as
// written, one without quantity or price), labour none and work hours 50.
Json quotedOrder(qint64 id)
{
    // The third argument is the requester's id. As in barAndSigningCard, 99 stands for somebody
    // other than the signed-in user, so the requester's own buttons stay out of the tests that use
    // it.
    Json order = orderJson(id, "pending_approval", 99,
                           R"({"quote_amount":1234.5,"parts_cost":1000,"labor_cost":null,"hours_cost":50,
                               "estimated_days":3,"quote_detail":"更换液压泵","reject_reason":"价格偏高"})");
    // The list is stored as a JSON string inside the order, not as an array, so the page has to
    // parse it a second time. Being text, it also keeps 2 and 2.0 apart as two spellings of a
    // quantity.
    order["parts_list"] =
        R"([{"name":"液压泵","qty":2,"price":1000},{"name":"密封圈","qty":2.0,"price":12.5},{"name":"滤芯"}])";
    return order;
}

// Finds the row by its accessible name rather than its position and grabs what the picture box
// paints, so callers compare the decoded picture and not the data that was sent. The result is a
// null image when no row with that label holds a picture box.
QImage signatureShown(QWidget* card, const QString& label)
{
    for (QWidget* row : card->findChildren<QWidget*>(QStringLiteral("signatureRow")))
        if (row->accessibleName() == label)
            if (QWidget* box = row->findChild<QWidget*>(QStringLiteral("signatureImage")))
                return box->grab().toImage();
    return {};
}

} // namespace

// Qt Test fills a table from the slot ending in _data and then runs the slot of the same stem once
// per row. There is no init or cleanup here: a test's World is built inside the test and torn down
// when it goes out of scope.
class ExternalOrderDetailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void barAndSigningCard_data();
    void barAndSigningCard();
    void signedOutShowsNoBarAndNoPad();
    void infoCard();
    void cardsByCondition_data();
    void cardsByCondition();
    void quoteCardAmounts();
    void brokenPartsPhotoAndSignatureStayInPlace();
    void signatures();
    void timeline();
    void failureShowsTheMessageAlone();
    void savedSignatureLoadedOnce();
    void tabStopsAreControls();
};

void ExternalOrderDetailTest::barAndSigningCard_data()
{
    // The expected buttons are a list, and QCOMPARE on lists minds order and repeats, so a row
    // fixes the bar's order and not just its contents.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("requester");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("signing"); // the signing card's title; empty: no card

    const QByteArray plain = "{}";
    const QByteArray urgent = R"({"is_urgent":1})";
    const QStringList none;
    // These are shared by several roles. The urgent variant adds its button last, and rows that
    // patch is_urgent to 1 expect the list without it, because an order already urgent cannot be
    // marked again.
    const QStringList approve{"审批通过", "驳回"};
    const QStringList approveUrgent{"审批通过", "驳回", "标记加急"};
    struct Row {
        const char* role;
        const char* status;
        bool requester;
        QByteArray patch;
        QStringList buttons;
        const char* signing;
    };
    // Roles and requester status add up: a leader who also filed the order gets the requester's
    // two buttons followed by the leader's three, with 驳回 in both groups. There is still one
    // signing card, and the requester's title wins. Rows expecting no buttons matter as much as
    // the others, since they pin the statuses at which a role must not act.
    const QList<Row> rows{
        // The requester.
        {"external_repair", "completed", true, plain, {"确认验收"}, ""},
        {"external_repair", "pending_approval", true, plain, {"通过报价", "驳回"}, "报修人审批签字"},
        {"external_repair", "pending_approval", false, plain, none, ""},
        {"external_repair", "pending_dept_approval", true, plain, none, ""},
        {"applicant", "completed", false, plain, none, ""},
        // The shop.
        {"repair_shop", "pending_accept", false, plain, {"接单"}, ""},
        {"repair_shop", "pending_quote", false, plain, {"报价"}, ""},
        {"repair_shop", "rejected", false, plain, {"重新报价"}, ""},
        {"repair_shop", "approved", false, plain, {"更新进度", "完工"}, ""},
        {"repair_shop", "repairing", false, plain, {"更新进度", "完工"}, ""},
        {"repair_shop", "completed", false, plain, none, ""},
        // The dispatcher.
        {"dispatcher", "pending_dispatcher", false, plain, approve, ""},
        {"dispatcher", "pending_dispatcher", false, R"({"reject_reason":""})", approve, ""},
        {"dispatcher", "pending_dispatcher", false, R"({"reject_reason":"信息不全"})", none, ""},
        {"dispatcher", "pending_dispatcher_review", false, plain, {"审核通过", "驳回"}, "调度员审核签字"},
        {"dispatcher", "pending_approval", false, plain, none, ""},
        // Section and division level, and urgency.
        {"leader", "pending_approval", false, plain, approveUrgent, "科级审批签字"},
        {"leader", "pending_approval", true, plain, {"通过报价", "驳回", "审批通过", "驳回", "标记加急"}, "报修人审批签字"},
        {"leader", "pending_approval", false, urgent, approve, "科级审批签字"},
        {"leader", "completed", false, plain, {"标记加急"}, ""},
        {"leader", "completed", false, urgent, none, ""},
        {"leader", "accepted", false, plain, none, ""},
        {"leader", "cancelled", false, plain, none, ""},
        {"leader", "pending_dept_approval", false, plain, {"标记加急"}, ""},
        {"admin", "pending_approval", false, plain, approveUrgent, "科级审批签字"},
        {"admin", "pending_dept_approval", false, plain, {"标记加急"}, ""},
        {"ops", "pending_approval", false, plain, approveUrgent, "处室领导签字"},
        {"ops", "pending_dept_approval", false, plain, approveUrgent, "处室领导签字"},
        {"ops", "accepted", false, plain, none, ""},
        {"dept_leader", "pending_dept_approval", false, plain, approve, "处室领导签字"},
        {"dept_leader", "pending_approval", false, plain, none, ""},
        {"dept_leader", "repairing", false, plain, none, ""},
        {"safety_officer", "pending_approval", false, plain, none, ""},
    };
    // The row name carries the patch as well as role and status, because some rows differ in
    // nothing else: the dispatcher at pending_dispatcher appears with no reject reason, an empty
    // one and a filled one. Titles are Chinese and need fromUtf8, while roles and statuses are
    // plain ASCII.
    for (const Row& r : rows)
        QTest::addRow("%s at %s%s %s", r.role, r.status, r.requester ? ", requester" : "", r.patch.constData())
            << QString::fromLatin1(r.role) << QString::fromLatin1(r.status) << r.requester << r.patch << r.buttons
            << QString::fromUtf8(r.signing);
}

void ExternalOrderDetailTest::barAndSigningCard()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(bool, requester);
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, buttons);
    QFETCH(QString, signing);

    // The page's bar and card, and the rules behind them.
    World world(role);
    // Only the requester id ties the order to the signed-in user: kMe makes the user its
    // requester, 99 makes it somebody else's. The patch then adds or replaces fields.
    const Json order = orderJson(5, status, requester ? kMe : 99, patch);
    ExternalOrderDetailPage* page = world.serveAndOpen(order);
    QVERIFY(page);
    // This holds for rows without buttons too: for a signed-in user the bar stays visible even
    // when it is empty. Only its labels tell the cases apart.
    QVERIFY(page->actionBar()->isVisibleTo(page));
    QCOMPARE(World::barLabels(page), buttons);
    QWidget* card = World::card(page, "approvalSignatureCard");
    // A missing card is compared as an empty title. QString treats null and empty as equal, so the
    // "" in the table matches the QString() used when there is no card.
    QCOMPARE(card ? card->accessibleName() : QString(), signing);
    if (card) {
        QVERIFY(card->findChild<SignaturePad*>());
        // The signing card must sit directly above the timeline. If the timeline were missing, its
        // index would be -1, which no found card's index plus one can equal, so the check fails
        // then too.
        QCOMPARE(World::cards(page).indexOf("approvalSignatureCard") + 1, World::cards(page).indexOf("timelineCard"));
    }
    // Every button is named for assistive technology and takes an equal share of the bar.
    QList<int> widths;
    for (const QString& label : buttons) {
        QPushButton* b = World::barButton(page, label);
        QCOMPARE(b->accessibleName(), label);
        widths << b->width();
    }
    // With no buttons, max_element and min_element would return the end iterator, which must not
    // be dereferenced. As an example of the tolerance, 400 pixels over three buttons gives 134,
    // 133 and 133.
    if (!widths.isEmpty()) // a pixel apart where the width does not divide evenly
        QVERIFY2(*std::max_element(widths.begin(), widths.end()) - *std::min_element(widths.begin(), widths.end()) <= 1,
                 qPrintable(QString::number(widths.size())));
}

void ExternalOrderDetailTest::signedOutShowsNoBarAndNoPad()
{
    // The braces matter: with QString() in parentheses this line would declare a function named
    // world instead of an object.
    World world(QString{});
    // At this status a requester, a leader, an admin or ops would get buttons and a signing card,
    // so their absence below comes from nobody being signed in.
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_approval"));
    QVERIFY(page);
    QVERIFY(!page->actionBar()->isVisibleTo(page));
    QCOMPARE(World::cards(page), (QStringList{"infoCard", "faultCard", "timelineCard"}));
}

void ExternalOrderDetailTest::infoCard()
{
    World world(QStringLiteral("leader"));
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(
        5, "repairing", 99,
        R"({"is_urgent":1,"repair_shop_name":"演示修理厂一","dept_name":"示例选矿车间","user_name":"张三",
            "created_at":"2024-05-01 02:30:00"})"));
    QVERIFY(page);
    QWidget* card = World::card(page, "infoCard");
    QCOMPARE(textOf(card, "orderNo"), QString("单号：WB202405010001"));
    QCOMPARE(card->findChild<Pill*>(QStringLiteral("urgentTag"))->text(), QString("加急维修"));
    QCOMPARE(textOf(card, "infoVehicle"), QString("日立210 自编号：W23"));
    QCOMPARE(textOf(card, "infoDept"), QString("示例选矿车间"));
    QCOMPARE(textOf(card, "infoRequester"), QString("张三"));
    QCOMPARE(textOf(card, "infoShop"), QString("演示修理厂一"));
    // Server times are UTC, shown in Beijing time.
    QCOMPARE(textOf(card, "infoCreated"), QString("2024-05-01 10:30"));
    auto* badge = card->findChild<StatusBadge*>(QStringLiteral("statusBadge"));
    QCOMPARE(badge->label(), QString("维修中"));
    // The expected colour comes from the shared status table, so this checks that the badge uses
    // that table, not which colour the table holds.
    QCOMPARE(badge->color(), externalOrderStatusColor(QStringLiteral("repairing")).resolve());

    // Without a shop there is no shop row; absent names and time read empty; an unknown status
    // shows its code; not urgent, no chip.
    page = world.serveAndOpen(orderJson(6, "on_hold"));
    QVERIFY(page);
    card = World::card(page, "infoCard");
    // textsOf gives a list, so an empty one means there is no such label at all. The department
    // and time below are compared as empty text instead, since those stay blank.
    QVERIFY(textsOf(card, "infoShop").isEmpty());
    QCOMPARE(textOf(card, "infoDept"), QString());
    QCOMPARE(textOf(card, "infoCreated"), QString());
    QVERIFY(!card->findChild<Pill*>(QStringLiteral("urgentTag")));
    QCOMPARE(card->findChild<StatusBadge*>(QStringLiteral("statusBadge"))->label(), QString("on_hold"));
}

void ExternalOrderDetailTest::cardsByCondition_data()
{
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("reason"); // the reason box's text, wherever it stands

    // The names are in the order the cards stand on the page, top to bottom, and the expected
    // lists follow it.
    const QString info = "infoCard", fault = "faultCard", quote = "quoteCard", sig = "signatureCard",
                  timeline = "timelineCard", rejected = "rejectReasonCard";
    QTest::newRow("nothing yet") << QByteArray("{}") << QStringList{info, fault, timeline} << "";
    // A quote amount of 0 counts as no quote, and parts or labour costs do not bring up the quote
    // card on their own.
    QTest::newRow("quote of 0 with parts and labour")
        << QByteArray(R"({"quote_amount":0,"parts_cost":100,"labor_cost":50})") << QStringList{info, fault, timeline}
        << "";
    // Turned down before any quote: the reason still shows, in a card of its own.
    QTest::newRow("rejected before a quote")
        << QByteArray(R"({"status":"cancelled","reject_reason":"非本单位车辆"})")
        << QStringList{info, fault, rejected, timeline} << "驳回原因：非本单位车辆";
    // An empty reason is the same as none: neither the separate card nor the reason box appears.
    QTest::newRow("empty reason, no quote") << QByteArray(R"({"reject_reason":""})")
                                            << QStringList{info, fault, timeline} << "";
    // With a quote present the reason moves into the quote card, so rejectReasonCard must be
    // missing from the list while the text stays the same.
    QTest::newRow("rejected quote: the reason in the quote card")
        << QByteArray(R"({"status":"rejected","quote_amount":800,"reject_reason":"价格偏高"})")
        << QStringList{info, fault, quote, timeline} << "驳回原因：价格偏高";
    QTest::newRow("an empty signature is none")
        << QByteArray(R"({"quote_amount":800,"dispatcher_signature":""})") << QStringList{info, fault, quote, timeline}
        << "";
}

void ExternalOrderDetailTest::cardsByCondition()
{
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, cards);
    QFETCH(QString, reason);

    World world(QStringLiteral("repair_shop"));
    // The status given here is only a default; rows whose patch carries a status of their own
    // replace it. The shop has nothing to sign, so no signing card gets into the lists.
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_dispatcher", 99, patch));
    QVERIFY(page);
    QCOMPARE(World::cards(page), cards);
    // The search covers the whole page and compares the full list, so a reason shown both in the
    // quote card and in a card of its own would fail as two entries.
    QCOMPARE(textsOf(page, "rejectReason"), reason.isEmpty() ? QStringList{} : QStringList{reason});
}

void ExternalOrderDetailTest::quoteCardAmounts()
{
    World world(QStringLiteral("leader"));
    ExternalOrderDetailPage* page = world.serveAndOpen(quotedOrder(5));
    QVERIFY(page);
    QWidget* card = World::card(page, "quoteCard");
    QCOMPARE(card->accessibleName(), QString("报价信息"));
    QCOMPARE(textOf(card, "quoteAmount"), QString("¥1234.50"));
    QCOMPARE(textOf(card, "partsCost"), QString("配件费用：¥1000.00"));
    // Quantities as the server wrote them (0 when absent); only item prices carry separators.
    QCOMPARE(textsOf(card, "partName"), (QStringList{"液压泵", "密封圈", "滤芯"}));
    // The amount is the item's own price and is not multiplied: two at 1000 read ¥1,000.00. The
    // third item lacks both fields and falls back to 0 for each.
    QCOMPARE(textsOf(card, "partAmount"), (QStringList{"×2  ¥1,000.00", "×2.0  ¥12.50", "×0  ¥0.00"}));
    // Labour is null here, yet the line appears with the 50 of the work hours alone. A null part
    // does not hide the line while the other has an amount.
    QCOMPARE(textOf(card, "labourCost"), QString("人工工时费：¥50.00"));
    QCOMPARE(textOf(card, "estimatedDays"), QString("预估天数：3 天"));
    QCOMPARE(textOf(card, "quoteDetail"), QString("说明：更换液压泵"));
    QCOMPARE(textOf(card, "rejectReason"), QString("驳回原因：价格偏高"));
    QCOMPARE(World::cards(page).count("rejectReasonCard"), 0);

    // Labour and work hours both none, or both 0: no labour line; no parts cost, no parts.
    for (bool zeros : {false, true}) {
        // The first round leaves the cost fields out and the second sets them to 0; both must look
        // the same.
        Json order = orderJson(6, "pending_approval", 99, R"({"quote_amount":800})");
        if (zeros) {
            // merge_patch adds or overwrites just these keys and leaves the quote of 800 in place.
            // A null value would remove a key instead of setting it.
            order.merge_patch(jr::parse(R"({"labor_cost":0,"hours_cost":0,"parts_cost":0})"));
            // The list does hold an item, but with a parts cost of 0 neither the cost line nor the
            // item may show.
            order["parts_list"] = R"([{"name":"x","qty":1,"price":1}])";
        }
        page = world.serveAndOpen(order);
        QVERIFY(page);
        card = World::card(page, "quoteCard");
        QCOMPARE(textOf(card, "quoteAmount"), QString("¥800.00"));
        QVERIFY(textsOf(card, "labourCost").isEmpty());
        QVERIFY(textsOf(card, "partsCost").isEmpty());
        QVERIFY(textsOf(card, "partName").isEmpty());
        QVERIFY(textsOf(card, "estimatedDays").isEmpty());
        // Both rounds open order 6, so the first page is closed before the next is pushed.
        world.router->pop();
    }
}

void ExternalOrderDetailTest::brokenPartsPhotoAndSignatureStayInPlace()
{
    World world(QStringLiteral("leader"));
    // The download itself succeeds and claims to be a JPEG; it is the decoding that fails, which
    // is the case the broken-image tile is for.
    world.server.on("GET", QStringLiteral("/uploads/broken.jpg"), FakeResponse::bytes("not an image", "image/jpeg"));
    const QString good = signaturePng(Qt::blue);
    // Three fields are unusable at once: parts text that is not JSON, a photo that does not decode
    // and a signature that is not base64. None of them may take the page or its neighbours down.
    Json order = orderJson(
        5, "pending_approval", 99,
        R"({"quote_amount":900,"parts_cost":500,"parts_list":"[不是 JSON","labor_cost":400,
            "fault_images":["/uploads/broken.jpg"],"leader_signature":"不是*base64"})");
    order["dispatcher_signature"] = jr::utf8(good);
    ExternalOrderDetailPage* page = world.serveAndOpen(order);
    QVERIFY(page);
    // The signature card is there because signature fields are filled in, whether or not they
    // decode. The signing card joins it because a leader signs at pending_approval.
    QCOMPARE(World::cards(page), (QStringList{"infoCard", "faultCard", "quoteCard", "signatureCard",
                                              "approvalSignatureCard", "timelineCard"}));
    // The parts text gives no lines; the rest of the quote stands.
    QWidget* quote = World::card(page, "quoteCard");
    QCOMPARE(textOf(quote, "partsCost"), QString("配件费用：¥500.00"));
    QVERIFY(textsOf(quote, "partName").isEmpty());
    QCOMPARE(textOf(quote, "labourCost"), QString("人工工时费：¥400.00"));
    // The broken signature drops its own row (once the worker has tried it).
    const auto rowLabels = [page] {
        // The rows are looked up afresh on each call, because the polling below has to notice a
        // row that goes away. A list taken once would keep a pointer to it.
        QStringList out;
        for (QWidget* row : World::card(page, "signatureCard")->findChildren<QWidget*>(QStringLiteral("signatureRow")))
            out << row->accessibleName();
        return out;
    };
    QTRY_COMPARE(rowLabels(), QStringList{"调度员审批"});
    // The photo that does not decode shows the broken-image tile, 80 square.
    auto* tile = World::card(page, "faultCard")->findChild<MediaThumbnail*>();
    QVERIFY(tile);
    // The tile reaches this state only after the download and the decoding attempt, hence the wait
    // before its size and name are checked.
    QVERIFY(world.waitUntil([&] { return tile->content() == MediaThumbnail::Content::BrokenImage; }));
    QCOMPARE(tile->size(), QSize(80, 80));
    QVERIFY(!tile->accessibleName().isEmpty());
}

void ExternalOrderDetailTest::signatures()
{
    World world(QStringLiteral("repair_shop"));
    // Three clearly different colours, so that a signature drawn in another's row fails the
    // comparison.
    const QColor dispatcher(0x20, 0x40, 0xC0), leader(0xC0, 0x20, 0x20), dept(0x20, 0x90, 0x30);
    Json order = orderJson(5, "approved", 99, R"({"quote_amount":900})");
    order["dispatcher_signature"] = jr::utf8(signaturePng(dispatcher));
    order["leader_signature"] = jr::utf8(signaturePng(leader));
    order["dept_signature"] = jr::utf8(signaturePng(dept));
    ExternalOrderDetailPage* page = world.serveAndOpen(order);
    QVERIFY(page);
    QWidget* card = World::card(page, "signatureCard");
    QCOMPARE(card->accessibleName(), QString("审批签字"));
    // One pixel from the middle is enough to tell the pictures apart.
    const auto centre = [](const QImage& shown) { return QColor(shown.pixel(shown.width() / 2, shown.height() / 2)); };
    // Decoded on a worker: shown once it is done.
    QTRY_COMPARE(centre(signatureShown(card, "调度员审批")), dispatcher);
    QTRY_COMPARE(centre(signatureShown(card, "科级审批")), leader);
    QTRY_COMPARE(centre(signatureShown(card, "处室审批")), dept);
    QStringList labels;
    for (QWidget* row : card->findChildren<QWidget*>(QStringLiteral("signatureRow")))
        labels << row->accessibleName();
    // findChildren visits siblings in the order of the parent's child list, so this also pins the
    // approval order: dispatcher, section, division.
    QCOMPARE(labels, (QStringList{"调度员审批", "科级审批", "处室审批"}));
    QCOMPARE(card->findChild<QWidget*>(QStringLiteral("signatureImage"))->height(), 80);
}

void ExternalOrderDetailTest::timeline()
{
    World world(QStringLiteral("repair_shop"));
    // Entries come newest first and are shown in that order. Between them they cover an action
    // without a label, empty content, a missing user and an empty user name.
    const Json progress = jr::parse(R"([
        {"id":3,"action":"completed","content":"维修完成","user_name":"修理厂","created_at":"2024-05-04 09:00:00"},
        {"id":2,"action":"inspected","content":"","created_at":"2024-05-03 01:15:00"},
        {"id":1,"action":"accepted_order","content":"已接单","user_name":"","created_at":"2024-05-02 16:30:00"}])");
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "completed"), progress);
    QVERIFY(page);
    QWidget* card = World::card(page, "timelineCard");
    QCOMPARE(card->accessibleName(), QString("维修进度"));
    // Known actions get a label, and inspected, which has none, shows its code. Times move eight
    // hours ahead, which can change the date: 16:30 on the 2nd becomes 00:30 on the 3rd.
    QCOMPARE(textsOf(card, "timelineHead"),
             (QStringList{"维修完成  2024-05-04 17:00", "inspected  2024-05-03 09:15", "修理厂接单  2024-05-03 00:30"}));
    // Two texts for three entries: empty content produces no label.
    QCOMPARE(textsOf(card, "timelineContent"), (QStringList{"维修完成", "已接单"}));
    // A missing user_name gives no label, but an empty one still gives the dash with nothing after
    // it. That is why the list ends in "— ".
    QCOMPARE(textsOf(card, "timelineUser"), (QStringList{"— 修理厂", "— "}));
    QList<QWidget*> rails = card->findChildren<QWidget*>(QStringLiteral("timelineRail"));
    QCOMPARE(rails.size(), 3);
    QList<bool> lines;
    for (QWidget* rail : rails)
        lines << rail->property("hasLine").toBool();
    // The line joins an entry to the one beneath it, so the last entry has none.
    QCOMPARE(lines, (QList<bool>{true, true, false}));
    // Reads the painted colour at the middle of the rail, 10 pixels down, where the dot is drawn.
    // The first entry's dot is gold and the others are grey text colour.
    const auto dotAt = [](QWidget* rail) { return QColor(rail->grab().toImage().pixel(rail->width() / 2, 10)); };
    QCOMPARE(dotAt(rails[0]), AppColors::gold());
    QCOMPARE(dotAt(rails[1]), AppColors::text2());
    QCOMPARE(dotAt(rails[2]), AppColors::text2());

    page = world.serveAndOpen(orderJson(6, "pending_accept"));
    QVERIFY(page);
    QCOMPARE(textOf(World::card(page, "timelineCard"), "timelineEmpty"), QString("暂无进度记录"));
}

void ExternalOrderDetailTest::failureShowsTheMessageAlone()
{
    World world(QStringLiteral("dispatcher"));
    // The refusal sits in the body's code field. Its message has an "Exception: " prefix, which
    // must be gone from the text checked below.
    world.server.on("GET", QStringLiteral("/api/external-repair/detail/5"),
                    FakeResponse::json(R"({"code":404,"msg":"Exception: 工单不存在"})"));
    world.router->push(QStringLiteral("/external-repair/detail/5"));
    auto* page = qobject_cast<ExternalOrderDetailPage*>(world.router->currentPage());
    QVERIFY(page);
    QVERIFY(world.waitUntil([&] { return page->view()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->view()->errorText(), QString("工单不存在"));
    QVERIFY(!page->view()->retryButton()->isVisibleTo(page));
    // The dispatcher is signed in, and an opened order shows that role a bar. After a failed read
    // it stays hidden, as there is no order to act on.
    QVERIFY(!page->actionBar()->isVisibleTo(page));
    auto* message = page->view()->findChild<QLabel*>();
    QVERIFY(message);
}

void ExternalOrderDetailTest::savedSignatureLoadedOnce()
{
    const QString saved = signaturePng(Qt::darkGreen);
    {
        World world(QStringLiteral("leader"), saved);
        ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_approval"));
        QVERIFY(page);
        // Two waits, because there are two steps: the page first receives the stored signature,
        // and the pad shows it some time later.
        QVERIFY(world.waitUntil([&] { return page->savedSignature() == saved; }));
        QVERIFY(world.waitUntil([&] { return page->signaturePad()->showsSaved(); }));
        QCOMPARE(world.server.count("GET", QStringLiteral("/api/repair/dispatcher-signature")), 1);
        // A new detail does not read it again.
        world.store->invalidate(externalOrderDetailProvider(5));
        QVERIFY(world.settle(page));
        QCOMPARE(world.server.count("GET", QStringLiteral("/api/repair/dispatcher-signature")), 1);
        // The pad displaying a saved signature does not by itself count as a signature for this
        // order.
        QVERIFY(!page->currentSignature());
    }
    {
        // It cannot be had: no history, and the pad still draws.
        World world(QStringLiteral("leader"));
        world.server.on("GET", QStringLiteral("/api/repair/dispatcher-signature"),
                        FakeResponse::json(R"({"code":500,"msg":"err"})"));
        ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_approval"));
        QVERIFY(page);
        // The checks that follow are all negative and would pass before the answer came. Waiting
        // for the request and then settling makes sure the failure has been handled first.
        QVERIFY(world.waitUntil(
            [&] { return world.server.count("GET", QStringLiteral("/api/repair/dispatcher-signature")) == 1; }));
        world.settle();
        QVERIFY(!page->savedSignature());
        QVERIFY(!page->signaturePad()->showsSaved());
        QCOMPARE(page->signaturePad()->accessibleName(), QString("科级审批签字"));
    }
}

// Tab walks the detail's controls, the signing pad's among them, and never stops on the page's
// frame or its scrolling column.
void ExternalOrderDetailTest::tabStopsAreControls()
{
    // This role and status give both a signing card and two bar buttons, so the walk has controls
    // of each kind to pass.
    World world(QStringLiteral("dispatcher"));
    ExternalOrderDetailPage* page = world.serveAndOpen(orderJson(5, "pending_dispatcher_review"));
    QVERIFY(page);
    // Tab moves the focus only inside the active window, so the walk must not start before the
    // window is active.
    QApplication::setActiveWindow(world.window.get());
    QVERIFY(QTest::qWaitForWindowActive(world.window.get()));
    const QList<QWidget*> stops = testsupport::tabWalk(world.window.get());
    QVERIFY(stops.contains(page->signaturePad()->findChild<QWidget*>(QStringLiteral("signatureSurface"))));
    for (QWidget* stop : stops)
        QVERIFY2(!testsupport::isFrameStop(stop), qPrintable(testsupport::describeWidget(stop)));
}

// The class has Q_OBJECT and lives in a .cpp, so the moc output has to be included below it;
// without that the link fails on its meta-object.
VARDELO_TEST_MAIN(ExternalOrderDetailTest)
#include "external_order_detail_test.moc"
