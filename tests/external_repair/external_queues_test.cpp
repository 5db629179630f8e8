// The external order queues: the requester's and the shop's status lists (chips, cards, the
// starting chip), the shop's intake with its confirmed acceptance, and the approval queue with
// its rejection; what each sends and refreshes, and what the user reads when it fails.
#include "external_repair/external_page_helpers.h"
#include "pages/external_repair/external_order_cards.h"
#include "support/test_main.h"
#include "widgets/status_badge.h"
#include "widgets/status_chips.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/floating_add_button.h"
#include "widgets/ui/pill.h"

#include <QPlainTextEdit>

using namespace exttest;

namespace {

// Server paths, as opposed to the page routes, which read the same without /api. Tests register
// answers and count requests under the former and open pages by the latter.
const QString kMyApi = QStringLiteral("/api/external-repair/my-requests");
const QString kShopApi = QStringLiteral("/api/external-repair/shop-orders");
const QString kAcceptApi = QStringLiteral("/api/external-repair/pending-accept");
const QString kApprovalApi = QStringLiteral("/api/external-repair/pending-approval");

// Collects a page's cards of one type. A QueuePage lists its own cards; other pages must contain
// an ExternalCardList, which is asked instead. Cards of another type are skipped by the cast. The
// list is a snapshot, so call again after a refresh rather than keep the old pointers.
template<class Card>
QList<Card*> cardsOn(QWidget* page)
{
    QList<Card*> out;
    auto* queue = qobject_cast<QueuePage*>(page);
    const QList<QWidget*> cards = queue ? queue->cards() : page->findChild<ExternalCardList*>()->cards();
    for (QWidget* w : cards)
        if (auto* c = qobject_cast<Card*>(w))
            out << c;
    return out;
}

QString labelText(QWidget* card, const char* name)
{
    auto* label = card->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

QStringList chipLabels(const StatusChips* chips)
{
    QStringList out;
    for (const StatusChip& c : chips->chips())
        out << c.label;
    return out;
}

} // namespace

// One object serves the whole run and is itself the world, so tests use server, router and store
// directly. That makes init and cleanup necessary, unlike a world built inside each test. QObject
// has to stay the first base, as moc requires.
class ExternalQueuesTest : public QObject, exttest::ExternalPagesWorld {
    Q_OBJECT

    // Opens `path` and waits until its list has been read.
    QWidget* openList(const QString& path)
    {
        // Any state but Loading ends the wait, Error included, so a failed list also returns its
        // page and callers check the state themselves. A null result means there is no page, no
        // AsyncView in it, or that the reading did not finish.
        router->push(path);
        QWidget* page = router->currentPage();
        auto* view = page ? page->findChild<AsyncView*>() : nullptr;
        if (!view || !waitUntil([view] { return view->state() != AsyncView::State::Loading; }) || !settle())
            return nullptr;
        return page;
    }

private Q_SLOTS:
    // Qt Test calls these around each test function and each table row. Clearing the server drops
    // the answers and request counts of the row before, on which the exact counts below depend.
    // Tests call startAs themselves, because the role differs.
    void init() { clearServer(); }
    void cleanup() { stop(); }

    void statusCards_data();
    void statusCards();
    void chipsInOrderAndActiveIsSent();
    void aChipReadOnceShowsFromTheCache();
    void myRequestsStartsOnItsQueryChip_data();
    void myRequestsStartsOnItsQueryChip();
    void emptyAndFailedLists_data();
    void emptyAndFailedLists();
    void tapsOpenTheirPages();
    void approvalCardQuote_data();
    void approvalCardQuote();
    void acceptConfirmsThenRefreshes();
    void refusedAcceptanceKeepsTheOrder_data();
    void refusedAcceptanceKeepsTheOrder();
    void rejectAsksForAReason();
    void refusedRejection_data();
    void refusedRejection();
};

void ExternalQueuesTest::statusCards_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("apiPath");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("urgent");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<int>("pillColour"); // ColorRole
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("amount"); // "<none>": not shown

    // Orders are stored in the table as JSON bytes and parsed again in the test, which also reads
    // the expected order number from them.
    const auto rec = [](const Json& o) { return QByteArray::fromStdString(o.dump()); };
    QTest::newRow("urgent awaiting a quote")
        << "/external-repair/shop-orders" << kShopApi
        << rec(order(1, "pending_quote", {{"is_urgent", 1}, {"dept_name", "选矿车间"}, {"user_name", "李工"}}))
        << true << "待报价" << int(ColorRole::Warning) << "选矿车间 李工" << "<none>";
    // Department and name are joined by a single space even when the department is absent, hence
    // the leading space.
    QTest::newRow("shop: who asked, one part absent")
        << "/external-repair/shop-orders" << kShopApi << rec(order(2, "repairing", {{"user_name", "李工"}})) << false
        << "维修中" << int(ColorRole::Info) << " 李工" << "<none>";
    // An amount of 0 is treated as no quote, so the label is absent rather than reading ¥0.00. The
    // requester's card names the shop where the shop's card names the person asking.
    QTest::newRow("quote 0 shows no amount")
        << "/external-repair/my-requests" << kMyApi
        << rec(order(3, "approved", {{"quote_amount", 0}, {"repair_shop_name", "演示修理厂一"}})) << false << "已通过"
        << int(ColorRole::Info) << "演示修理厂一" << "<none>";
    QTest::newRow("quote above 0 as money")
        << "/external-repair/my-requests" << kMyApi << rec(order(4, "completed", {{"quote_amount", 12345.5}}))
        << false << "待验收" << int(ColorRole::Warning) << "" << "¥12,345.50";
    // A status the app does not know is shown as its raw code in a neutral colour instead of being
    // hidden.
    QTest::newRow("unknown status as its code")
        << "/external-repair/my-requests" << kMyApi << rec(order(5, "on_hold")) << false << "on_hold"
        << int(ColorRole::Text2) << "" << "<none>";
}

void ExternalQueuesTest::statusCards()
{
    QFETCH(QString, path);
    QFETCH(QString, apiPath);
    QFETCH(QByteArray, record);
    QFETCH(bool, urgent);
    QFETCH(QString, pill);
    QFETCH(int, pillColour);
    QFETCH(QString, who);
    QFETCH(QString, amount);
    // Either role is picked from the page's path, so the table needs no column for it. The answer
    // must be registered before openList, because opening the page triggers the read.
    startAs(path.contains(u"shop") ? QStringLiteral("repair_shop") : QStringLiteral("external_repair"));
    server.on("GET", apiPath, FakeResponse::json(listAnswer({jr::parse(record)})));
    QWidget* page = openList(path);
    QVERIFY(page);
    const QList<ExternalStatusCard*> cards = cardsOn<ExternalStatusCard>(page);
    QCOMPARE(cards.size(), 1);
    ExternalStatusCard* card = cards.first();
    QCOMPARE(card->findChild<Pill*>(QStringLiteral("urgentTag")) != nullptr, urgent);
    auto* badge = card->findChild<StatusBadge*>(QStringLiteral("statusBadge"));
    QCOMPARE(badge->label(), pill);
    // The table carries the colour as an int; the cast turns it back into a ColorRole, which is
    // looked up the same way as for the badge.
    QCOMPARE(badge->color(), AppColors::color(ColorRole(pillColour)));
    QCOMPARE(labelText(card, "whoLine"), who);
    QCOMPARE(labelText(card, "quoteAmount"), amount);
    // A card is announced by its order number. order() pads the id to two digits, so id 1 gives
    // WB202612160001.
    QCOMPARE(card->accessibleName(), QString::fromStdString(jr::parse(record).at("order_no").get<std::string>()));
}

void ExternalQueuesTest::chipsInOrderAndActiveIsSent()
{
    startAs(QStringLiteral("repair_shop"));
    server.on("GET", kShopApi, FakeResponse::json(listAnswer({})));
    auto* page = qobject_cast<ExternalShopOrdersPage*>(openList(QStringLiteral("/external-repair/shop-orders")));
    QVERIFY(page);
    // The shop's chips include 进行中 and 待报价, while the requester's have 待接单 instead. The
    // requester's come from a static function, so that page need not be opened.
    QCOMPARE(chipLabels(page->chips()),
             (QStringList{"全部", "进行中", "待报价", "待审批", "已通过", "维修中", "待验收", "已完成", "已驳回"}));
    QStringList mine;
    for (const StatusChip& c : MyExternalRequestsPage::statusChips())
        mine << c.label;
    QCOMPARE(mine, (QStringList{"全部", "待接单", "待审批", "已通过", "维修中", "待验收", "已完成", "已驳回"}));
    QCOMPARE(page->chips()->chip(0)->accessibleName(), QStringLiteral("全部"));
    // 全部 must leave the status parameter out entirely, not send it empty.
    QCOMPARE(server.requests("GET", kShopApi).first().query.hasQueryItem(QStringLiteral("status")), false);

    // This chip stands for a filter, active, and not for a single order status. The value goes to
    // the server as it is.
    QTest::mouseClick(page->chips()->chip(QStringLiteral("进行中")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return server.count("GET", kShopApi) == 2; }));
    QCOMPARE(server.requests("GET", kShopApi).last().queryValue(QStringLiteral("status")), QStringLiteral("active"));
    QCOMPARE(page->selectedValue(), std::optional<QString>(QStringLiteral("active")));
}

void ExternalQueuesTest::aChipReadOnceShowsFromTheCache()
{
    startAs(QStringLiteral("external_repair"));
    // The handler echoes the requested status into the order, or repairing when none was asked
    // for. The badge therefore tells which of the two reads is on screen, although both return
    // order 1.
    server.onHandler("GET", kMyApi, [](const FakeRequest& r) {
        const QString status = r.queryValue(QStringLiteral("status"));
        return FakeResponse::json(
            listAnswer({order(1, status.isEmpty() ? "repairing" : status.toUtf8().constData())}));
    });
    auto* page = qobject_cast<MyExternalRequestsPage*>(openList(QStringLiteral("/external-repair/my-requests")));
    QVERIFY(page);
    QTest::mouseClick(page->chips()->chip(QStringLiteral("已驳回")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return server.count("GET", kMyApi) == 2; }));
    QTRY_COMPARE(cardsOn<ExternalStatusCard>(page).first()->findChild<StatusBadge*>()->label(), QStringLiteral("已驳回"));
    // Back to 全部: shown at once from the cache, nothing read again.
    QTest::mouseClick(page->chips()->chip(QStringLiteral("全部")), Qt::LeftButton);
    // Checked right after the click with no wait in between, so passing through Loading would be
    // caught here.
    QCOMPARE(page->listArea()->state(), AsyncView::State::Data);
    QTRY_COMPARE(cardsOn<ExternalStatusCard>(page).first()->findChild<StatusBadge*>()->label(), QStringLiteral("维修中"));
    // Settling gives an unwanted background read time to reach the server; without it the count of
    // 2 would prove little.
    settle();
    QCOMPARE(server.count("GET", kMyApi), 2);
}

void ExternalQueuesTest::myRequestsStartsOnItsQueryChip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("chip");   // empty: none selected
    QTest::addColumn<QString>("status"); // sent; empty: none
    QTest::newRow("banner") << "/external-repair/my-requests?status=completed" << "待验收" << "completed";
    QTest::newRow("anywhere else") << "/external-repair/my-requests" << "全部" << "";
    // pending_quote is a real status but not one of the requester's chips. It is still sent to the
    // server, and no chip is marked as selected.
    QTest::newRow("a value no chip has") << "/external-repair/my-requests?status=pending_quote" << "" << "pending_quote";
}

void ExternalQueuesTest::myRequestsStartsOnItsQueryChip()
{
    QFETCH(QString, path);
    QFETCH(QString, chip);
    QFETCH(QString, status);
    startAs(QStringLiteral("external_repair"));
    server.on("GET", kMyApi, FakeResponse::json(listAnswer({order(1, "completed")})));
    auto* page = qobject_cast<MyExternalRequestsPage*>(openList(path));
    QVERIFY(page);
    // The index is negative when no chip is selected, and it must be tested before it is used to
    // look up a label.
    const int index = page->chips()->selectedIndex();
    QCOMPARE(index >= 0 ? page->chips()->chips().at(index).label : QString(), chip);
    // Exactly one read: the page has to start with the filter from its path, not load the full
    // list first and then narrow it.
    QCOMPARE(server.count("GET", kMyApi), 1);
    const FakeRequest sent = server.requests("GET", kMyApi).first();
    // Checked apart from the value, because an empty value alone would not tell a missing
    // parameter from an empty one.
    QCOMPARE(sent.query.hasQueryItem(QStringLiteral("status")), !status.isEmpty());
    QCOMPARE(sent.queryValue(QStringLiteral("status")), status);
}

void ExternalQueuesTest::emptyAndFailedLists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("apiPath");
    QTest::addColumn<QString>("empty");
    QTest::newRow("my requests") << "/external-repair/my-requests" << kMyApi << "暂无外修记录";
    QTest::newRow("shop orders") << "/external-repair/shop-orders" << kShopApi << "暂无外修工单";
    QTest::newRow("pending acceptance") << "/external-repair/pending-accept" << kAcceptApi << "暂无待接单";
    QTest::newRow("pending approval") << "/external-repair/pending-approval" << kApprovalApi << "暂无待审批";
}

void ExternalQueuesTest::emptyAndFailedLists()
{
    QFETCH(QString, path);
    QFETCH(QString, apiPath);
    QFETCH(QString, empty);
    startAs(QStringLiteral("admin"));
    // The first read gets an empty list and the second a refusal. The same row can then check both
    // looks of the page in order.
    server.onSequence("GET", apiPath,
                      {FakeResponse::json(listAnswer({})), FakeResponse::json(refusal(500, "列表暂不可用"))});
    QWidget* page = openList(path);
    QVERIFY(page);
    // Only empty states that are visible count, and exactly one must be, so a hidden one in the
    // page does no harm.
    QList<EmptyState*> shown;
    for (EmptyState* e : page->findChildren<EmptyState*>())
        if (e->isVisibleTo(page))
            shown << e;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->text(), empty);

    // A failed read shows the failure's own text in place of the list.
    router->pop();
    // A list once read is answered from the cache, so the second opening would show the empty list
    // again. All four are invalidated because the test does not know which one the current row
    // uses.
    store->invalidate(externalMyRequestsProvider);
    store->invalidate(externalShopOrdersProvider);
    store->invalidate(externalPendingAcceptProvider);
    store->invalidate(externalPendingApprovalProvider);
    page = openList(path);
    QVERIFY(page);
    auto* view = page->findChild<AsyncView*>();
    QVERIFY(waitUntil([&] { return view->state() == AsyncView::State::Error; }));
    QCOMPARE(view->errorText(), QStringLiteral("列表暂不可用"));
}

void ExternalQueuesTest::tapsOpenTheirPages()
{
    startAs(QStringLiteral("external_repair"));
    server.on("GET", kMyApi, FakeResponse::json(listAnswer({order(31, "repairing")})));
    server.on("GET", kApprovalApi, FakeResponse::json(listAnswer({order(32, "pending_approval")})));
    auto* mine = qobject_cast<MyExternalRequestsPage*>(openList(QStringLiteral("/external-repair/my-requests")));
    QVERIFY(mine);
    // The page below stays alive while another is on top of it, so mine can still be used after
    // the pop.
    QTest::mouseClick(cardsOn<ExternalStatusCard>(mine).first(), Qt::LeftButton);
    QTRY_COMPARE(router->location(), QStringLiteral("/external-repair/detail/31"));
    router->pop();
    QCOMPARE(mine->reportButton()->accessibleName(), QStringLiteral("发起报修"));
    QTest::mouseClick(mine->reportButton(), Qt::LeftButton);
    QTRY_COMPARE(router->location(), QStringLiteral("/external-repair/report"));
    router->pop();

    QWidget* approvals = openList(QStringLiteral("/external-repair/pending-approval"));
    QVERIFY(approvals);
    ExternalApprovalCard* card = cardsOn<ExternalApprovalCard>(approvals).first();
    // The approve button here does not approve: it opens the same detail page as a tap on the
    // card.
    QTest::mouseClick(card->approveButton(), Qt::LeftButton);
    QTRY_COMPARE(router->location(), QStringLiteral("/external-repair/detail/32"));
    router->pop();
    // Without a position mouseClick aims at the widget's centre. A point 20 pixels below the top
    // edge is given instead, so that the card itself takes the click.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
    QTRY_COMPARE(router->location(), QStringLiteral("/external-repair/detail/32"));
    // Nothing was sent: the approval is signed on the order's page.
    for (const FakeRequest& r : server.requests())
        QVERIFY2(r.method == "GET", r.path.toUtf8());
}

void ExternalQueuesTest::approvalCardQuote_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("days"); // "<none>": not shown
    QTest::addColumn<QString>("costs");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("shop");

    // Here the quote line is always present and reads ¥0.00 without a quote, unlike on the status
    // cards, which leave the amount out. Department and name are joined by two spaces, so with
    // both missing the text is just those two.
    QTest::newRow("no quote") << QByteArray("{}") << "报价：¥0.00" << "<none>" << "<none>" << "  " << "";
    QTest::newRow("quote 0") << QByteArray(R"({"quote_amount":0,"estimated_days":3})") << "报价：¥0.00" << "3天"
                             << "<none>" << "  " << "";
    // Once there is a cost to show, all three parts are written, with the absent ones as 0.00.
    QTest::newRow("parts only: the other two as 0.00")
        << QByteArray(R"({"quote_amount":1200,"parts_cost":1200,"dept_name":"选矿车间","user_name":"李工","repair_shop_name":"一厂"})")
        << "报价：¥1200.00" << "<none>" << "配件¥1200.00  工时¥0.00  台班¥0.00" << "选矿车间  李工" << "一厂";
    // This card writes amounts without thousands separators, 12345.60, where the status cards
    // would write 12,345.60.
    QTest::newRow("no separators")
        << QByteArray(R"({"quote_amount":12345.6,"parts_cost":0,"labor_cost":0,"hours_cost":80.5})")
        << "报价：¥12345.60" << "<none>" << "配件¥0.00  工时¥0.00  台班¥80.50" << "  " << "";
}

void ExternalQueuesTest::approvalCardQuote()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, quote);
    QFETCH(QString, days);
    QFETCH(QString, costs);
    QFETCH(QString, who);
    QFETCH(QString, shop);
    startAs(QStringLiteral("leader"));
    // The row's fields are merged over a bare order, so what a row does not name is truly absent
    // from the JSON and not null.
    server.on("GET", kApprovalApi, FakeResponse::json(listAnswer({order(7, "pending_approval", jr::parse(extra))})));
    QWidget* page = openList(QStringLiteral("/external-repair/pending-approval"));
    QVERIFY(page);
    ExternalApprovalCard* card = cardsOn<ExternalApprovalCard>(page).first();
    QCOMPARE(labelText(card, "quoteText"), quote);
    QCOMPARE(labelText(card, "estimatedDays"), days);
    QCOMPARE(labelText(card, "costLine"), costs);
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("whoLine"))->text(), who);
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("shopName"))->text(), shop);
    QCOMPARE(card->approveButton()->accessibleName(), QStringLiteral("审批通过"));
    QCOMPARE(card->rejectButton()->accessibleName(), QStringLiteral("驳回"));
}

void ExternalQueuesTest::acceptConfirmsThenRefreshes()
{
    startAs(QStringLiteral("repair_shop"));
    // The second answer lacks order 5, which is what the server would send once it has been
    // accepted. The card count at the end thus depends on the page reading again, not on it
    // dropping the card by itself.
    server.onSequence("GET", kAcceptApi,
                      {FakeResponse::json(listAnswer({order(5, "pending_accept", {{"vehicle_name", "小松PC200"},
                                                                                  {"created_at", "2026-12-15 17:30:00"}}),
                                                      order(6, "pending_accept")})),
                       FakeResponse::json(listAnswer({order(6, "pending_accept")}))});
    server.on("GET", kShopApi, FakeResponse::json(listAnswer({})));
    server.on("POST", QStringLiteral("/api/external-repair/accept-order/5"), FakeResponse::json(R"({"code":200,"msg":"ok"})"));
    // The shop's list under 全部, as its page would hold it.
    QObject shopList;
    // Something has to watch the shop's list for it to be read here, since that page is not open.
    // The empty callback is enough: the test only counts requests. shopList is the owner the watch
    // is tied to.
    store->watch(externalShopOrdersProvider(std::nullopt), &shopList, [] {});
    QVERIFY(waitUntil([&] { return server.count("GET", kShopApi) == 1; }));

    QWidget* page = openList(QStringLiteral("/external-repair/pending-accept"));
    QVERIFY(page);
    ExternalAcceptCard* card = cardsOn<ExternalAcceptCard>(page).first();
    // Reported 17:30 UTC on the 15th: the 16th here.
    QCOMPARE(labelText(card, "reportedOn"), QStringLiteral("2026-12-16"));

    // Cancelled: nothing sent.
    QTest::mouseClick(card->acceptButton(), Qt::LeftButton);
    QTRY_VERIFY(dialogButton(*this, QStringLiteral("取消")));
    auto* dialog = qobject_cast<ModalDialog*>(topEntry());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("确认接单"));
    QVERIFY(dialog->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively));
    bool textFound = false;
    // The labels in the dialog are searched by text. The whole message must match, with the
    // vehicle's name filled in and the line break in its place.
    for (QLabel* l : dialog->findChildren<QLabel*>())
        textFound = textFound || l->text() == QStringLiteral("确认接单「小松PC200」吗？\n接单后请到\"我的外修工单\"里提交报价。");
    QVERIFY(textFound);
    QTest::mouseClick(dialogButton(*this, QStringLiteral("取消")), Qt::LeftButton);
    // The dialog has to be gone before the button is clicked again; otherwise the next lookup
    // could find the one still closing.
    QTRY_VERIFY(!topEntry());
    QCOMPARE(server.count("POST", QStringLiteral("/api/external-repair/accept-order/5")), 0);

    QTest::mouseClick(card->acceptButton(), Qt::LeftButton);
    QTRY_VERIFY(dialogButton(*this, QStringLiteral("确认接单")));
    QTest::mouseClick(dialogButton(*this, QStringLiteral("确认接单")), Qt::LeftButton);
    QVERIFY(snackReads(QStringLiteral("接单成功，请提交报价")));
    QCOMPARE(server.count("POST", QStringLiteral("/api/external-repair/accept-order/5")), 1);
    // The order leaves the intake and shows among the shop's orders.
    QVERIFY(waitUntil([&] { return server.count("GET", kAcceptApi) == 2 && server.count("GET", kShopApi) == 2; }));
    QTRY_COMPARE(cardsOn<ExternalAcceptCard>(page).size(), 1);
}

void ExternalQueuesTest::refusedAcceptanceKeepsTheOrder_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("snack");
    QTest::newRow("the server's message") << refusal(400, "工单已被其他修理厂接单") << "工单已被其他修理厂接单";
    // With no msg in the answer, the app's own wording for this action is shown instead.
    QTest::newRow("no message") << refusal(400) << "接单失败";
}

void ExternalQueuesTest::refusedAcceptanceKeepsTheOrder()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, snack);
    startAs(QStringLiteral("repair_shop"));
    server.on("GET", kAcceptApi, FakeResponse::json(listAnswer({order(5, "pending_accept")})));
    // The HTTP status is an error as well as the code in the body, and the message still has to be
    // taken from the body.
    server.on("POST", QStringLiteral("/api/external-repair/accept-order/5"), FakeResponse::json(answer, 400));
    QWidget* page = openList(QStringLiteral("/external-repair/pending-accept"));
    QVERIFY(page);
    ExternalAcceptCard* card = cardsOn<ExternalAcceptCard>(page).first();
    QTest::mouseClick(card->acceptButton(), Qt::LeftButton);
    QTRY_VERIFY(dialogButton(*this, QStringLiteral("确认接单")));
    QTest::mouseClick(dialogButton(*this, QStringLiteral("确认接单")), Qt::LeftButton);
    QVERIFY(snackReads(snack));
    // A refusal must not cause a refresh. Settling first lets a stray read show up in the count,
    // which has to stay at 1.
    settle();
    QCOMPARE(server.count("GET", kAcceptApi), 1);
    QCOMPARE(cardsOn<ExternalAcceptCard>(page).size(), 1);
    // The button has to work again, so that the user can retry on the same card without leaving
    // the page.
    QVERIFY(card->acceptButton()->isEnabled());
}

void ExternalQueuesTest::rejectAsksForAReason()
{
    startAs(QStringLiteral("external_repair"));
    // Order 8 is the first card and the one rejected; the second answer leaves only order 9, so
    // the shrunken list shows that the queue was read again.
    server.onSequence("GET", kApprovalApi,
                      {FakeResponse::json(listAnswer({order(8, "pending_approval"), order(9, "pending_approval")})),
                       FakeResponse::json(listAnswer({order(9, "pending_approval")}))});
    const QString post = QStringLiteral("/api/external-repair/approve/8");
    server.on("POST", post, FakeResponse::json(R"({"code":200,"msg":"ok"})"));
    QWidget* page = openList(QStringLiteral("/external-repair/pending-approval"));
    QVERIFY(page);
    QTest::mouseClick(cardsOn<ExternalApprovalCard>(page).first()->rejectButton(), Qt::LeftButton);
    QTRY_VERIFY(dialogButton(*this, QStringLiteral("确认驳回")));
    QCOMPARE(qobject_cast<ModalDialog*>(topEntry())->title(), QStringLiteral("驳回原因"));
    auto* field = topEntry()->findChild<QPlainTextEdit*>();
    QCOMPARE(field->placeholderText(), QStringLiteral("请填写驳回原因..."));
    // The focus arrives some time after the dialog does, and keyClicks below should go to a field
    // that is ready to take them.
    QTRY_VERIFY(field->hasFocus());

    // Blanks only: refused in the dialog, which stays.
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::mouseClick(dialogButton(*this, QStringLiteral("确认驳回")), Qt::LeftButton);
    QVERIFY(snackReads(QStringLiteral("请填写驳回原因")));
    QVERIFY(dialogButton(*this, QStringLiteral("确认驳回")));
    QCOMPARE(server.count("POST", post), 0);

    // setPlainText replaces the blanks typed before. The spaces around the reason must be trimmed,
    // as the request body below shows.
    field->setPlainText(QStringLiteral("  报价偏高  "));
    QTest::mouseClick(dialogButton(*this, QStringLiteral("确认驳回")), Qt::LeftButton);
    QVERIFY(snackReads(QStringLiteral("已驳回")));
    QCOMPARE(server.count("POST", post), 1);
    // The body is compared as text, so the key order and the compact form are part of the check,
    // along with approved being false.
    QCOMPARE(QString::fromUtf8(server.requests("POST", post).first().body),
             QStringLiteral(R"({"approved":false,"reject_reason":"报价偏高"})"));
    QVERIFY(waitUntil([&] { return server.count("GET", kApprovalApi) == 2; }));
    QTRY_COMPARE(cardsOn<ExternalApprovalCard>(page).size(), 1);
}

void ExternalQueuesTest::refusedRejection_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("snack");
    // The code in the body differs from the HTTP status of 400 used in the test; the user sees the
    // message, not either number.
    QTest::newRow("the server's message") << refusal(403, "无权操作此工单") << "无权操作此工单";
    QTest::newRow("no message") << refusal(400) << "操作失败";
}

void ExternalQueuesTest::refusedRejection()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, snack);
    startAs(QStringLiteral("leader"));
    server.on("GET", kApprovalApi, FakeResponse::json(listAnswer({order(8, "pending_approval")})));
    server.on("POST", QStringLiteral("/api/external-repair/approve/8"), FakeResponse::json(answer, 400));
    QWidget* page = openList(QStringLiteral("/external-repair/pending-approval"));
    QVERIFY(page);
    QTest::mouseClick(cardsOn<ExternalApprovalCard>(page).first()->rejectButton(), Qt::LeftButton);
    QTRY_VERIFY(dialogButton(*this, QStringLiteral("确认驳回")));
    // The reason must not be blank, or the dialog would keep it and no request would reach the
    // server to be refused.
    topEntry()->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("不同意"));
    QTest::mouseClick(dialogButton(*this, QStringLiteral("确认驳回")), Qt::LeftButton);
    QVERIFY(snackReads(snack));
    // As with a refused acceptance, the queue is not read again and the order stays in it.
    // Settling gives a stray read the chance to be counted.
    settle();
    QCOMPARE(server.count("GET", kApprovalApi), 1);
    QCOMPARE(cardsOn<ExternalApprovalCard>(page).size(), 1);
}

// The test class is declared in this .cpp, so its moc output has to be included after it, as the
// next line does.
VARDELO_TEST_MAIN(ExternalQueuesTest)
#include "external_queues_test.moc"
