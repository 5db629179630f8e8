/*
 * Drives the applicant's application list and cost statistics pages against a fake server,
 * checking what they show, where their buttons lead and which requests they send. Each test slot
 * builds its own PagesWorld, which signs a user in, fixes the clock and serves a fixture list, so
 * nothing carries over between tests. A test first sets the answers it needs, then opens a page
 * through openList or openCost, which wait for the first load, and only then clicks. Results are
 * read from three places: the widgets found by object name, the noted snack bars, and the server's
 * request counts, which tell whether an action really posted or reloaded.
 */
#include "support/test_main.h"
#include "support/wait.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "theme/app_theme.h"
#include "navigation/router.h"
#include "core/clock.h"
#include "pages/machinery/cost_stats_page.h"
#include "pages/machinery/my_applications_page.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

using namespace machinerytest;

namespace {

// An unreadable fixture ends the whole run through qFatal, so a missing file can't pass for an
// empty list.
QByteArray machineryPageFixture(const QString& name)
{
    QFile f(testsupport::fixturePath(QStringLiteral("machinery/") + name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return f.readAll();
}

// The label carries the text it is given, here the route's id, so opening "/machinery/detail/12"
// shows "detail 12" without needing the real detail page or its data.
QWidget* machineryStubPage(const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(QStringLiteral("stubPage"));
    return l;
}

// An applicant signed in, the two pages routed, a stand-in for the detail page, snack bars
// noted. "Now" is Saturday 2025-03-01 10:00 local time.
struct PagesWorld : RoutedMachineryWorld {
    // The base has already started the app and shown the router at its empty start page when this
    // body runs, so the clock and the fixture are in place before a list page opens. The fixture
    // takes the place of the one-item list that MachineryWorld serves on the same path.
    PagesWorld()
        : RoutedMachineryWorld(
              QStringLiteral("tok"),
              {RouteDef::page(QStringLiteral("/machinery/my-applications"),
                              [](const PageContext& ctx) -> QWidget* { return new MyApplicationsPage(ctx); }),
               RouteDef::page(QStringLiteral("/machinery/cost-stats"),
                              [](const PageContext& ctx) -> QWidget* { return new CostStatsPage(ctx); }),
               RouteDef::page(QStringLiteral("/machinery/detail/:id"),
                              [](const PageContext& ctx) {
                                  return machineryStubPage(QStringLiteral("detail ") + ctx.param(QStringLiteral("id")));
                              })},
              QSize(560, 1400))
    {
        // The tests' expectations about running and coming spans hang on this moment: changing it
        // shifts the minutes left and which uses count as begun. The base's destructor resets the
        // clock.
        Clock::setNow(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        serveApplications(machineryPageFixture("my_applications.json"));
    }

    // With a gate, the answer waits until the test opens it.
    void serveApplications(const QByteArray& list, std::shared_ptr<FakeGate> gate = nullptr)
    {
        // `list` is the bare JSON array; the envelope is added here. Calling this again changes
        // the answer for later requests, which is how a test prepares a reload.
        server.on("GET", route("/machinery/my-applications"), FakeResponse::json(okEnvelope(list)).heldBy(std::move(gate)));
    }

    // Returns null when another page is on top, loading never ends or the world doesn't settle, so
    // callers check the result before using it. An error state also counts as loaded; a test that
    // cares has to look at the state itself.
    MyApplicationsPage* openList()
    {
        router->push(QStringLiteral("/machinery/my-applications"));
        auto* page = qobject_cast<MyApplicationsPage*>(router->currentPage());
        if (!page || !waitUntil([&] { return page->listArea()->state() != AsyncView::State::Loading; }) || !settle())
            return nullptr;
        return page;
    }
    // Works as openList does, but waits on the statistics area. The cost answer must be set before
    // this call, as the page's first load uses it.
    CostStatsPage* openCost()
    {
        router->push(QStringLiteral("/machinery/cost-stats"));
        auto* page = qobject_cast<CostStatsPage*>(router->currentPage());
        if (!page || !waitUntil([&] { return page->statsArea()->state() != AsyncView::State::Loading; }) || !settle())
            return nullptr;
        return page;
    }

    // Card names have the form "MA-RUN 用车中". Matching the number together with the space after it
    // keeps a number from matching a longer one that begins the same way, such as "MA-1" and
    // "MA-10". Null when no card fits.
    static Card* card(QWidget* page, const QString& number)
    {
        for (Card* c : page->findChildren<Card*>(QStringLiteral("applicationCard")))
            if (c->accessibleName().startsWith(number + ' '))
                return c;
        return nullptr;
    }
    // Keeps the order in which the page holds its cards, so comparing the result checks the order
    // as well as the contents. Hidden cards are left out. From "MA-REJ 部门已驳回" the first section,
    // "MA-REJ", is taken.
    static QStringList cardNumbers(QWidget* page)
    {
        QStringList out;
        for (Card* c : page->findChildren<Card*>(QStringLiteral("applicationCard")))
            if (c->isVisibleTo(page))
                out << c->accessibleName().section(' ', 0, 0);
        return out;
    }
    // Matches the button's full text, so "取消" would not find "确认取消". Null when there is none.
    static QPushButton* dialogButton(OverlayEntry* d, const QString& text)
    {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Takes the path without its "/api" prefix, which route() adds.
    int posts(const QString& path) const { return server.count("POST", route(path)); }
};

} // namespace

// The _data slots feed the slot of the same name, which then runs once per row. As the class is
// defined in a source file, its moc output has to be included after it, at the end.
class MachineryPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardsFollowTheApplicationState_data();
    void cardsFollowTheApplicationState();
    void cardOpensDetailAndBarOpensCosts();
    void aheadOfStartWarnsInTheDialog();
    void cancelFlow_data();
    void cancelFlow();
    void earlyEndFlow_data();
    void earlyEndFlow();
    void emptyListAndFailure();
    void refreshKeepsTheListUntilTheReload();
    void costStatistics();
    void costStatisticsWithoutRecentItemsOrWhenFailed();
    void snapshots();
};

// One row for each of the seven cards in the fixture. Text and colour have separate columns
// because they don't go together one to one: the running span reads "用车中" but wears the colour of
// "assigned", while the card without a plate has the same text in the colour of "in_progress".
void MachineryPagesTest::cardsFollowTheApplicationState_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("status"); // the pill's text
    QTest::addColumn<QString>("colourOf"); // the status code its colour belongs to
    QTest::addColumn<QString>("button"); // earlyEndButton, cancelButton or none
    QTest::addColumn<bool>("vehicleLine");
    QTest::addColumn<QString>("createdAt"); // empty: no time line
    QTest::newRow("department rejected") << "MA-REJ" << "部门已驳回" << "pending" << "cancelButton" << false
                                         << "2025-02-28 09:20";
    QTest::newRow("awaiting department") << "MA-WAIT" << "待部门审批" << "pending" << "cancelButton" << false
                                         << "2025-02-28 14:00";
    QTest::newRow("running span") << "MA-RUN" << "用车中" << "assigned" << "earlyEndButton" << true
                                  << "2025-02-27 10:00";
    QTest::newRow("span ahead") << "MA-AHEAD" << "已指派" << "assigned" << "earlyEndButton" << true
                                << "2025-02-27 11:00";
    QTest::newRow("active without plate") << "MA-NOPLATE" << "用车中" << "in_progress" << "earlyEndButton" << false
                                          << "2025-02-26 11:00";
    QTest::newRow("completed") << "MA-DONE" << "已完成" << "completed" << "none" << false << "2025-02-19 11:00";
    QTest::newRow("cancelled, no created_at") << "MA-CXL" << "已取消" << "cancelled" << "none" << false << "";
}

// Opens the list afresh for each row and checks one card of it, after making sure the whole list
// is there in the right order.
void MachineryPagesTest::cardsFollowTheApplicationState()
{
    QFETCH(QString, number);
    QFETCH(QString, status);
    QFETCH(QString, colourOf);
    QFETCH(QString, button);
    QFETCH(bool, vehicleLine);
    QFETCH(QString, createdAt);
    PagesWorld w;
    MyApplicationsPage* page = w.openList();
    QVERIFY(page);
    // In the server's order.
    QCOMPARE(PagesWorld::cardNumbers(page),
             (QStringList{"MA-REJ", "MA-RUN", "MA-AHEAD", "MA-NOPLATE", "MA-DONE", "MA-CXL", "MA-WAIT"}));
    // A renamed status would still find the card, since the lookup uses the number alone; the full
    // name is compared separately below.
    Card* card = PagesWorld::card(page, number);
    QVERIFY(card);
    QCOMPARE(card->accessibleName(), number + ' ' + status);
    auto* pill = card->findChild<Pill*>(QStringLiteral("cardStatus"));
    QCOMPARE(pill->text(), status);
    QCOMPARE(pill->color().resolve(), machineryStatusColor(colourOf).resolve());
    QCOMPARE(pill->fillOpacity(), 0.15);

    auto* earlyEnd = card->findChild<QPushButton*>(QStringLiteral("earlyEndButton"));
    auto* cancel = card->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    // Both buttons are checked against the one expected name, so a card showing both fails, and
    // "none" demands that neither exists.
    QCOMPARE(earlyEnd != nullptr, button == "earlyEndButton");
    QCOMPARE(cancel != nullptr, button == "cancelButton");
    if (earlyEnd)
        QCOMPARE(earlyEnd->accessibleName(), QString("提前结束"));
    if (cancel)
        QCOMPARE(cancel->accessibleName(), QString("取消申请"));
    QCOMPARE(card->findChild<QWidget*>(QStringLiteral("cardVehicle")) != nullptr, vehicleLine);
    auto* created = card->findChild<QLabel*>(QStringLiteral("cardCreatedAt"));
    // A missing label reads as an empty string, which is what the row without created_at expects.
    QCOMPARE(created ? created->text() : QString(), createdAt);
}

// Follows both ways out of the list: a card to its detail page, the bar's button to the costs.
void MachineryPagesTest::cardOpensDetailAndBarOpensCosts()
{
    PagesWorld w;
    MyApplicationsPage* page = w.openList();
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("我的申请"));
    QCOMPARE(page->costButton()->toolTip(), QString("费用统计"));
    QCOMPARE(page->costButton()->accessibleName(), QString("费用统计"));
    Card* card = PagesWorld::card(page, "MA-RUN");
    // The click goes 12 pixels below the card's top edge, not to its centre, which is where
    // mouseClick would aim by default.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 12));
    // 12 is the id behind MA-RUN in the fixture; the card shows the number, but the route takes
    // the id.
    QTRY_COMPARE(w.router->location(), QString("/machinery/detail/12"));
    w.router->pop();
    // The very same page object must come back after the pop. This also keeps `page` valid for the
    // click that follows.
    QTRY_COMPARE(w.router->currentPage(), static_cast<QWidget*>(page));
    QTest::mouseClick(page->costButton(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<CostStatsPage*>(w.router->currentPage()));
}

// Opens the early end dialog for a use that hasn't begun and for one that has, and compares
// whether the dialog warns. Neither is confirmed.
void MachineryPagesTest::aheadOfStartWarnsInTheDialog()
{
    PagesWorld w;
    MyApplicationsPage* page = w.openList();
    QVERIFY(page);
    QTest::mouseClick(PagesWorld::card(page, "MA-AHEAD")->findChild<QPushButton*>("earlyEndButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    auto* dialog = qobject_cast<EarlyEndConfirmDialog*>(w.dialog());
    QVERIFY(dialog);
    // The clock stands still at 10:00, so the value is exact: 30 minutes left means a start at
    // 10:30.
    QCOMPARE(dialog->minutesLeft(), std::optional<qint64>(30));
    QVERIFY(dialog->notStartedBox());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!w.dialog());
    // 13 is MA-AHEAD's id. Backing out of the dialog must not reach the server.
    QCOMPARE(w.posts("/machinery/early-end/13"), 0);

    // A running use has begun: no warning.
    QTest::mouseClick(PagesWorld::card(page, "MA-RUN")->findChild<QPushButton*>("earlyEndButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    QVERIFY(!qobject_cast<EarlyEndConfirmDialog*>(w.dialog())->notStartedBox());
    QVERIFY(w.dialog()->findChildren<QLabel*>().size() > 0);
    // The line is looked for among all labels of the dialog, so its place in the layout may change
    // but its wording may not.
    bool vehicleShown = false;
    for (QLabel* l : w.dialog()->findChildren<QLabel*>())
        vehicleShown = vehicleShown || l->text() == u"车辆：蒙K1234 装载机 ZL50";
    QVERIFY(vehicleShown);
    // This second dialog was never answered, so it is closed here, before the world goes.
    OverlayHost::of(w.window.get())->clear();
}

// `accepted` picks the server's answer and matters only for the "confirm" rows, as the others
// never post. An empty `snack` means that no snack bar may appear.
void MachineryPagesTest::cancelFlow_data()
{
    QTest::addColumn<QString>("answer"); // back, outside, escape, confirm
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("snack");
    QTest::newRow("返回") << "back" << true << "";
    QTest::newRow("click outside does nothing") << "outside" << true << "";
    QTest::newRow("confirmed") << "confirm" << true << "已取消";
    QTest::newRow("refused") << "confirm" << false << "只能取消待派车的申请";
}

// Takes the cancel dialog of MA-WAIT through the row's answer, then checks the three effects
// together: the number of posts, the snack bars and whether the list was loaded again.
void MachineryPagesTest::cancelFlow()
{
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, snack);
    PagesWorld w;
    // 17 is MA-WAIT's id. A refusal comes as code 400 in the JSON body, with the message the user
    // should see.
    w.server.on("POST", w.route("/machinery/cancel/17"),
                accepted ? FakeResponse::json(R"({"code":200,"msg":"申请已取消，调度已通知"})")
                         : FakeResponse::json(R"({"code":400,"msg":"只能取消待派车的申请"})"));
    MyApplicationsPage* page = w.openList();
    QVERIFY(page);
    // Taken after the first load has settled, so that any load counted beyond it comes from the
    // dialog.
    const int listLoads = w.count("/machinery/my-applications");
    QTest::mouseClick(PagesWorld::card(page, "MA-WAIT")->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    OverlayEntry* dialog = w.dialog();
    QCOMPARE(dialog->title(), QString("确认取消"));
    bool textShown = false;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        textShown = textShown || l->text() == u"确认取消申请 \"MA-WAIT\" 吗？";
    QVERIFY(textShown);

    if (answer == "back") {
        QTest::mouseClick(PagesWorld::dialogButton(dialog, "返回"), Qt::LeftButton);
        QTRY_VERIFY(!w.dialog());
    } else if (answer == "outside") {
        // A point near the entry's top left corner lies outside the dialog's own box. Pending
        // events are run afterwards, so a close that was merely queued would show up in the next
        // check.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(0);
        QCOMPARE(w.dialog(), dialog); // still open
        // As the click leaves the dialog open, the test has to remove it itself.
        OverlayHost::of(w.window.get())->clear();
        QTRY_VERIFY(!w.dialog());
    } else {
        QTest::mouseClick(PagesWorld::dialogButton(dialog, "确认取消"), Qt::LeftButton);
        // The snack bar comes once the server has answered, which makes it the sign that the
        // request is over. By then the dialog must be gone, after a refusal too.
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
        QVERIFY(!w.dialog());
    }
    QCOMPARE(w.posts("/machinery/cancel/17"), answer == "confirm" ? 1 : 0);
    // Comparing the whole list also catches a second snack bar. On success the text is the page's
    // own "已取消", not the server's longer message; on a refusal the server's message is shown as it
    // is.
    QCOMPARE(w.snacks, snack.isEmpty() ? QStringList() : QStringList{snack});
    // Only a success refreshes the list.
    const bool refreshed = answer == "confirm" && accepted;
    // Waits out a reload that may be under way before counting, so that an unwanted one is noticed
    // as well as a wanted one.
    QVERIFY(w.settled(w.store->read(myMachineryApplicationsProvider)));
    QCOMPARE(w.count("/machinery/my-applications"), listLoads + (refreshed ? 1 : 0));
}

// In the last row the dialog is turned down, so `accepted` has no effect there.
void MachineryPagesTest::earlyEndFlow_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("snack");
    QTest::newRow("confirmed") << true << true << "用车已结束";
    QTest::newRow("refused") << true << false << "该申请当前不在用车中";
    QTest::newRow("not confirmed") << false << true << "";
}

// The same checks as for cancelling, on the early end of MA-NOPLATE, whose id is 14. The dialog
// has its own type here, so its buttons are reached directly and not by their text.
void MachineryPagesTest::earlyEndFlow()
{
    QFETCH(bool, confirm);
    QFETCH(bool, accepted);
    QFETCH(QString, snack);
    PagesWorld w;
    w.server.on("POST", w.route("/machinery/early-end/14"),
                accepted ? FakeResponse::json(R"({"code":200,"msg":"ok","data":{"working_hours":3,"total_cost":900}})")
                         : FakeResponse::json(R"({"code":400,"msg":"该申请当前不在用车中"})"));
    MyApplicationsPage* page = w.openList();
    QVERIFY(page);
    const int listLoads = w.count("/machinery/my-applications");
    QTest::mouseClick(PagesWorld::card(page, "MA-NOPLATE")->findChild<QPushButton*>("earlyEndButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    auto* dialog = qobject_cast<EarlyEndConfirmDialog*>(w.dialog());
    QVERIFY(dialog);
    QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
    // Only a confirmed dialog leads to a snack bar; waiting for one in the other row would run
    // into the timeout.
    if (confirm)
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QTRY_VERIFY(!w.dialog());
    QCOMPARE(w.posts("/machinery/early-end/14"), confirm ? 1 : 0);
    QCOMPARE(w.snacks, snack.isEmpty() ? QStringList() : QStringList{snack});
    QVERIFY(w.settled(w.store->read(myMachineryApplicationsProvider)));
    // Just the confirmed and accepted row adds a load: a refusal and a dialog turned down both
    // leave the count as it was.
    QCOMPARE(w.count("/machinery/my-applications"), listLoads + (confirm && accepted ? 1 : 0));
}

// First an empty list, then a failed reload on the same open page.
void MachineryPagesTest::emptyListAndFailure()
{
    PagesWorld w;
    // Must come before openList, or the page would load the seven cards of the fixture.
    w.serveApplications("[]");
    MyApplicationsPage* page = w.openList();
    QVERIFY(page);
    auto* empty = page->findChild<QLabel*>(QStringLiteral("applicationsEmpty"));
    QVERIFY(empty->isVisibleTo(page));
    QCOMPARE(empty->text(), QString("暂无申请记录"));
    QVERIFY(!page->refreshButton()->isVisibleTo(page));
    // The button is hidden but can still be triggered, so the guard against refreshing an empty
    // list has to sit in the action itself. The count staying at 1 shows that no request went out.
    page->refreshButton()->trigger(); // F5 runs the same: nothing over an empty list
    QVERIFY(!w.store->read(myMachineryApplicationsProvider).isFetching());
    QCOMPARE(w.count("/machinery/my-applications"), 1);

    // A failure: its text alone, no retry; the bar still opens the costs.
    w.server.on("GET", w.route("/machinery/my-applications"), FakeResponse::json(R"({"code":500,"msg":"服务器开小差了"})"));
    // The failing answer is set first, because the invalidated provider loads again for the open
    // page and would otherwise get the empty list once more.
    w.store->invalidate(myMachineryApplicationsProvider);
    QVERIFY(w.waitUntil([&] { return page->listArea()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->listArea()->errorText(), QString("服务器开小差了"));
    QVERIFY(!page->listArea()->retryButton()->isVisibleTo(page->listArea()));
    QTest::mouseClick(page->costButton(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<CostStatsPage*>(w.router->currentPage()));
}

// Holds the reload's answer back to look at the page between request and answer, a moment that
// would otherwise pass too quickly to check.
void MachineryPagesTest::refreshKeepsTheListUntilTheReload()
{
    PagesWorld w;
    MyApplicationsPage* page = w.openList();
    QVERIFY(page);
    QVERIFY(page->refreshButton()->isVisibleTo(page));
    const auto reload = FakeGate::create();
    // The gate must be in place before the click. The count then reaches 2 when the request
    // arrives, while the answer is still held.
    w.serveApplications(R"([{"id":30,"application_no":"MA-NEW","status":"pending"}])", reload);
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/my-applications") == 2; }));
    // The refresh mark is gone at once and the old list stays until the answer.
    QCOMPARE(page->listArea()->state(), AsyncView::State::Data);
    // Seven cards are the fixture's full list; a page that cleared itself on refresh would show
    // none here.
    QCOMPARE(PagesWorld::cardNumbers(page).size(), 7);
    reload->open();
    // The new list replaces the old one as a whole and isn't added to it.
    QVERIFY(w.waitUntil([&] { return PagesWorld::cardNumbers(page) == QStringList{"MA-NEW"}; }));
}

// Checks the texts made from known figures. Money gets two decimals and no thousands separators,
// so 1234567.8 becomes "¥1234567.80", while counts stay plain, as in "1200".
void MachineryPagesTest::costStatistics()
{
    PagesWorld w;
    w.server.on("GET", w.route("/machinery/my-cost-stats"), FakeResponse::json(okEnvelope(R"({
        "thisMonth": {"totalCount": 12, "activeCount": 2, "completedCount": 9, "totalCost": 1234.5, "totalHours": 10.25},
        "allTime": {"totalCount": 1200, "totalCost": 1234567.8},
        "recentItems": [{"application_no": "MA-DONE", "scheduled_start": "2025-02-20 08:00", "scheduled_end": "2025-02-20 12:00",
                         "working_hours": 4, "total_cost": 1200},
                        {"application_no": "MA-OLD", "scheduled_start": "2025-02-01 08:00", "scheduled_end": "2025-02-01 09:30",
                         "working_hours": 1.5, "total_cost": 34.5}]})")));
    CostStatsPage* page = w.openCost();
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("费用统计"));
    // Unlike the list, this page offers no refresh button.
    QVERIFY(!page->findChild<RefreshButton*>());
    QStringList sections;
    for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("costSection")))
        sections << l->text();
    QCOMPARE(sections, (QStringList{"本月统计", "历史汇总", "最近费用明细"}));
    QStringList tiles;
    for (QWidget* t : page->findChildren<QWidget*>(QStringLiteral("costTile")))
        tiles << t->accessibleName();
    // Holds the order of the tiles too. The "已派车" tile takes its 2 from activeCount.
    QCOMPARE(tiles, (QStringList{"总申请 12", "已派车 2", "已完成 9", "总费用 ¥1234.50", "总工时 10.25h"}));
    QStringList history;
    for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("historyValue")))
        history << l->text();
    QCOMPARE(history, (QStringList{"1200", "¥1234567.80"}));
    QStringList recent;
    for (QWidget* c : page->findChildren<QWidget*>(QStringLiteral("recentCostItem")))
        recent << c->accessibleName() + ' ' + c->findChild<QLabel*>("recentCost")->text() + ' '
                      + c->findChild<QLabel*>("recentHours")->text();
    // Hours in the recent items have two decimals as well: 4 gives "4.00h" and 1.5 gives "1.50h".
    QCOMPARE(recent, (QStringList{"MA-DONE ¥1200.00 4.00h", "MA-OLD ¥34.50 1.50h"}));

    // Narrow: the tiles wrap onto further rows, all of one width.
    w.window->resize(340, 900);
    w.router->resize(w.window->size());
    // Counts the different y positions as rows and gathers the different widths: more than one row
    // shows that the tiles wrapped, and a single width that none was stretched to fill its row. It
    // is tried repeatedly, since the layout may follow the resize with a delay.
    const auto wrapped = [&] {
        const QList<QWidget*> all = page->findChildren<QWidget*>(QStringLiteral("costTile"));
        QSet<int> rows;
        QSet<int> widths;
        for (QWidget* t : all) {
            rows << t->y();
            widths << t->width();
        }
        return rows.size() > 1 && widths.size() == 1;
    };
    QTRY_VERIFY(wrapped());
}

// Covers an empty list of recent items, and then a failed reload of the open page.
void MachineryPagesTest::costStatisticsWithoutRecentItemsOrWhenFailed()
{
    PagesWorld w;
    w.server.on("GET", w.route("/machinery/my-cost-stats"),
                FakeResponse::json(okEnvelope(R"({"thisMonth":{"totalCost":1234.5},"recentItems":[]})")));
    CostStatsPage* page = w.openCost();
    QVERIFY(page);
    // Two sections in place of three: with no recent items their heading goes too. The answer has
    // no allTime either, and that doesn't lower the count.
    QCOMPARE(page->findChildren<QLabel*>(QStringLiteral("costSection")).size(), 2);
    QVERIFY(page->findChildren<QWidget*>(QStringLiteral("recentCostItem")).isEmpty());

    w.server.on("GET", w.route("/machinery/my-cost-stats"), FakeResponse::json(R"({"code":500,"msg":"统计失败"})"));
    // Makes the open page load again, now with the failing answer set just before. The error text
    // is the server's message, and no retry is offered.
    w.store->invalidate(machineryCostStatsProvider);
    QVERIFY(w.waitUntil([&] { return page->statsArea()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->statsArea()->errorText(), QString("统计失败"));
    QVERIFY(!page->statsArea()->retryButton()->isVisibleTo(page->statsArea()));
}

// Saves a picture of each page for people to look at. The pictures aren't compared with anything;
// the test fails only when a page doesn't open or a file can't be written.
void MachineryPagesTest::snapshots()
{
    PagesWorld w;
    // Replaces the base's scant cost answer, so that the picture shows filled tiles and a recent
    // item.
    w.server.on("GET", w.route("/machinery/my-cost-stats"), FakeResponse::json(okEnvelope(R"({
        "thisMonth": {"totalCount": 3, "activeCount": 1, "completedCount": 2, "totalCost": 1234.5, "totalHours": 6.5},
        "allTime": {"totalCount": 20, "totalCost": 18000},
        "recentItems": [{"application_no": "MA-DONE", "scheduled_start": "2025-02-20 08:00", "scheduled_end": "2025-02-20 12:00",
                         "working_hours": 4, "total_cost": 1200}]})")));
    QVERIFY(w.openList());
    const QString dir = testsupport::outputDir();
    QVERIFY(w.router->grab().save(QDir(dir).filePath("machinery_my_applications.png")));
    // The cost page is pushed on top of the list, so the list's picture has to be taken before
    // this.
    QVERIFY(w.openCost());
    QVERIFY(w.router->grab().save(QDir(dir).filePath("machinery_cost_stats.png")));
}

VARDELO_TEST_MAIN(MachineryPagesTest)
#include "machinery_pages_test.moc"
