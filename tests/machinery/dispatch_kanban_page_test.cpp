/*
 * Checks the dispatch board page from the parsing of its snapshot up to painted pixels, with a
 * fake server in place of the real one. DispatchBoardWorld registers default answers, pins the
 * clock and opens the page; a test that needs another snapshot, a held answer or a failure
 * replaces the kanban answer before the request that should get it. The page then runs its own
 * queries, and the tests wait for these to settle before reading widgets, since answers and layout
 * arrive through the event loop. The sorting and leave mark tests need neither server nor page and
 * call the parsing code directly.
 */
#include "support/test_main.h"

#include "widgets/ui/interface_timer.h"

#include "machinery/machinery_helpers.h"
#include "pages/machinery/dispatch_kanban_page.h"
#include "pages/machinery/kanban_analysis.h"
#include "pages/machinery/kanban_cards.h"
#include "pages/machinery/kanban_entries.h"
#include "pages/machinery/rating_overview_card.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/value_tween.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/field_wheel.h"
#include "widgets/ui/refresh_control.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTabBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

using namespace machinerytest;

namespace {

// The paths are bare: route() is applied wherever the server is addressed, while count() takes
// them as they stand. The first one has the same text as the page's own route in the router, but
// the two are used independently.
const char* kBoardKanbanPath = "/machinery/kanban";
const char* kBoardAnalysisPath = "/machinery/application-analysis";
const char* kBoardStatsPath = "/inspection/vehicle-work-stats";
const char* kBoardReportPath = "/inspection/work-hours-report";
const char* kBoardRankingPath = "/ratings/ranking";

// Splices its arguments into the text unchecked, so summary must be a JSON object and the three
// lists JSON arrays. The date goes between quotes without escaping and must hold no quote or
// backslash.
QByteArray boardKanbanJson(const QByteArray& summary, const QByteArray& vehicles = "[]", const QByteArray& drivers = "[]",
                      const QByteArray& pending = "[]", const QByteArray& date = "2025-03-05 星期三")
{
    return R"({"date":")" + date + R"(","summary":)" + summary + R"(,"vehicles":)" + vehicles + R"(,"drivers":)"
           + drivers + R"(,"pendingApplications":)" + pending + "}";
}

// The figures differ on purpose from the lists below: three vehicles are available here while four
// are listed as idle, and two are busy while one is listed. That shows whether a number on the
// page came from the summary or from a list.
const QByteArray kBoardSummary = R"({"totalVehicles":6,"availableVehicles":3,"busyVehicles":2,"repairingVehicles":1,
    "totalDrivers":7,"availableDrivers":3,"busyDrivers":1,"onLeaveDrivers":2,"pendingCount":1})";

// Shared by the busy vehicle and the busy driver, so both point to the same application.
const QByteArray kBoardTask = R"({"application_id":8,"application_no":"MA-8","work_location":"一号坑","work_purpose":"土方"})";

// Idle vehicles out of order, a status the board does not know, drivers absent and on leave.
const QByteArray kBoardVehicles = R"([
    {"id":1,"plate_number":"辽A5","vehicle_type":"挖掘机","current_status":"busy","current_task":)"
                             + kBoardTask + R"(},
    {"id":2,"plate_number":"辽B2","vehicle_type":"装载机","current_status":"available"},
    {"id":3,"plate_number":"辽A9","vehicle_type":"挖掘机","current_status":"available"},
    {"id":4,"plate_number":"辽A1","vehicle_type":"挖掘机","current_status":"available"},
    {"id":5,"plate_number":"Z-7","vehicle_type":"ZL50","current_status":"available"},
    {"id":6,"plate_number":"辽C3","vehicle_type":"吊车","current_status":"repairing"},
    {"id":7,"plate_number":"辽C4","vehicle_type":"吊车","current_status":"scrapped"}])";

// The idle drivers arrive as 赵刚, Amy, 李明, which is not their sorted order, and only one of the two
// drivers on leave has an attendance symbol.
const QByteArray kBoardDrivers = R"([
    {"id":1,"name":"王强","current_status":"busy","current_task":)"
                            + kBoardTask + R"(},
    {"id":2,"name":"赵刚","current_status":"available"},
    {"id":3,"name":"Amy","current_status":"available"},
    {"id":4,"name":"李明","current_status":"available"},
    {"id":5,"name":"周平","current_status":"on_leave","attendance_symbol":"☆"},
    {"id":6,"name":"孙伟","current_status":"on_leave"},
    {"id":7,"name":"吴迪","current_status":"absent"}])";

// One entry, in agreement with the pendingCount of kBoardSummary.
const QByteArray kBoardPending = R"([{"id":9,"application_no":"MA-9","vehicle_type":"挖掘机","status":"pending"}])";

// Built while the program starts, from the constants above. Objects in one source file are
// initialised from top to bottom, so this line must stay below them.
const QByteArray kBoardFull = boardKanbanJson(kBoardSummary, kBoardVehicles, kBoardDrivers, kBoardPending);

// A world with two routes: the board itself and a blank page, which the tests use to cover the
// board or to replace it.
struct DispatchBoardWorld : RoutedMachineryWorld {
    DispatchBoardWorld(QSize size = QSize(1200, 1400))
        : RoutedMachineryWorld(
              QStringLiteral("tok"),
              {RouteDef::page(QStringLiteral("/machinery/kanban"),
                              [](const PageContext& ctx) -> QWidget* { return new DispatchKanbanPage(ctx); }),
               RouteDef::page(QStringLiteral("/other"), [](const PageContext&) -> QWidget* { return new QWidget; })},
              size, QStringLiteral("dispatcher"))
    {
        // Pinned to the day that the default snapshot names, before any page exists, so that the
        // result does not depend on the day of the run.
        Clock::setNow(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
        // These are only defaults. A test calls serveKanban() or failKanban() again to change the
        // answer for the requests that follow.
        serveKanban(kBoardFull);
        server.on("GET", route(kBoardAnalysisPath), FakeResponse::json(okEnvelope(R"({"totalCount":0})")));
        server.on("GET", route(kBoardStatsPath), FakeResponse::json(okEnvelope("[]")));
        server.on("GET", route(kBoardReportPath), FakeResponse::json(okEnvelope(R"({"summary":[]})")));
        server.on("GET", route(kBoardRankingPath),
                  FakeResponse::json(okEnvelope(R"([{"target_id":1,"target_name":"顺达","count":3}])")));
    }

    // With a gate, the answer waits until the test opens it.
    void serveKanban(const QByteArray& data, std::shared_ptr<FakeGate> gate = nullptr)
    {
        // The gate is shared: the response holds one reference and the test keeps another to open
        // it with. Without a gate the answer is not held.
        server.on("GET", route(kBoardKanbanPath), FakeResponse::json(okEnvelope(data)).heldBy(std::move(gate)));
    }
    void failKanban()
    {
        // Fails on both levels, with HTTP status 500 and an error code in the body. The message is
        // what the tests look for in the page's error text.
        server.on("GET", route(kBoardKanbanPath), FakeResponse::json(R"({"code":500,"msg":"看板服务维护中"})", 500));
    }

    // Returns null if the current page is not the board, if its progress display does not end or
    // if the queries do not settle, so callers check the pointer first. The type check must come
    // first in the condition, because the waiting lambda uses the page.
    DispatchKanbanPage* open()
    {
        router->push(QStringLiteral("/machinery/kanban"));
        auto* page = qobject_cast<DispatchKanbanPage*>(router->currentPage());
        if (!page || !waitUntil([page] { return !page->showsProgress(); }) || !settle(page))
            return nullptr;
        return page;
    }
    // Every query the board shows has answered.
    bool settle(DispatchKanbanPage* page)
    {
        // The snapshot query is looked at first. Without an analysis widget, as after a failed
        // load, nothing else is awaited; with one, the analysis and the rating card's ranking must
        // be done too, and a missing rating card keeps the wait going. The base class then settles
        // what remains.
        return waitUntil([this, page] {
            if (store->read(dispatchKanbanProvider).isFetching())
                return false;
            return !page->analysis() || (!page->analysis()->showsProgress() && page->ratingCard()
                                         && !page->ratingCard()->showsRankingProgress());
        }) && PageWorld::settle();
    }
    bool resizeBody(DispatchKanbanPage* page, int width)
    {
        // Only the router's width changes. The body gets its new width through the layout, so the
        // call waits until the page reports exactly that width and returns false if it never does.
        router->resize(width, router->height());
        return waitUntil([page, width] { return page->bodyWidth() == width; });
    }
    int analysisCount(const QString& period) const
    {
        // Month and year go to the same path and differ only in the period parameter, so a count
        // by path could not tell them apart.
        int n = 0;
        for (const FakeRequest& r : server.requests("GET", route(kBoardAnalysisPath)))
            n += r.queryValue("period") == period;
        return n;
    }
    // kanban, analysis of the month and of the year, the two work reports, the ranking.
    QList<int> queryCounts() const
    {
        return {count(kBoardKanbanPath), analysisCount("month"), analysisCount("year"), count(kBoardStatsPath),
                count(kBoardReportPath), count(kBoardRankingPath)};
    }
};

} // namespace

// Each slot with a partner ending in _data runs once per row of that table. The page tests build a
// world of their own, so requests and widgets do not carry over, but the active palette and the
// wheel guard belong to the whole process.
class DispatchKanbanPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As the program does at start.
    void initTestCase() { installFieldWheelGuard(); }
    void listsSortAndSkipUnknownStatuses();
    void leaveMark_data();
    void leaveMark();
    void bodyFollowsTheSnapshotQuery();
    void firstLoadFailingShowsNoDate();
    void countersAndDonuts_data();
    void countersAndDonuts();
    void sectionsOfOneSnapshot();
    void emptyBoardKeepsTheCounters();
    void placementFollowsTheBodyWidth_data();
    void placementFollowsTheBodyWidth();
    void refreshesByTimerActionAndEvent();
    void pulseRepaintsOnlyTheDots();
    void paletteChangeRecoloursInPlace();
    void wheelOverTheRatingTabsScrollsTheBoard();
};

void DispatchKanbanPageTest::listsSortAndSkipUnknownStatuses()
{
    // Goes through the same parsing as a server answer, without a page, so a failure here points
    // to the sorting or grouping and not to the widgets.
    const KanbanLists l = KanbanLists::of(DispatchKanban::fromJson(jr::parse(kBoardFull)));
    QStringList plates;
    for (const KanbanVehicle& v : l.idleVehicles)
        plates << v.plateNumber;
    // By type in code units (Latin before CJK, 挖 U+6316 before 装 U+88C5), then by plate.
    QCOMPARE(plates, (QStringList{"Z-7", "辽A1", "辽A9", "辽B2"}));
    QStringList names;
    for (const KanbanDriver& d : l.idleDrivers)
        names << d.name;
    QCOMPARE(names, (QStringList{"Amy", "李明", "赵刚"})); // 李 U+674E, 赵 U+8D75
    QCOMPARE(l.busyVehicles.size(), 1);
    QCOMPARE(l.repairingVehicles.size(), 1); // "scrapped" stands nowhere
    QCOMPARE(l.busyDrivers.size(), 1);
    QStringList leave;
    for (const KanbanDriver& d : l.leaveDrivers)
        leave << d.name;
    QCOMPARE(leave, (QStringList{"周平", "孙伟"})); // as sent; the absent driver stands nowhere
    QCOMPARE(l.pending.size(), 1);
    QVERIFY(!l.isEmpty());
    // A default snapshot has no entries in any list, which is the condition for the empty board.
    QVERIFY(KanbanLists::of(DispatchKanban{}).isEmpty());
}

// A symbol that was sent is shown as it is. A missing key and a JSON null both fall back to a
// wording chosen by the status, and a status that the code does not know ends as 空闲.
void DispatchKanbanPageTest::leaveMark_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<QString>("mark");
    QTest::newRow("symbol") << QByteArray(R"({"current_status":"on_leave","attendance_symbol":"☆"})") << "☆";
    QTest::newRow("empty symbol") << QByteArray(R"({"current_status":"on_leave","attendance_symbol":""})") << "";
    QTest::newRow("no symbol") << QByteArray(R"({"current_status":"on_leave"})") << "请假";
    QTest::newRow("null symbol") << QByteArray(R"({"current_status":"on_leave","attendance_symbol":null})") << "请假";
    QTest::newRow("absent") << QByteArray(R"({"current_status":"absent"})") << "未签到";
    QTest::newRow("busy") << QByteArray(R"({"current_status":"busy"})") << "忙碌";
    QTest::newRow("unknown") << QByteArray(R"({"current_status":"resting"})") << "空闲";
}

void DispatchKanbanPageTest::leaveMark()
{
    QFETCH(QByteArray, driver);
    QFETCH(QString, mark);
    QCOMPARE(kanbanLeaveMark(KanbanDriver::fromJson(jr::parse(driver))), mark);
}

void DispatchKanbanPageTest::bodyFollowsTheSnapshotQuery()
{
    DispatchBoardWorld w;
    // Holding the answer keeps the page in its loading state for as long as the checks need. The
    // gate has to be in place before the push, which starts the request. open() is no use here,
    // because it waits for the progress display to end.
    const auto first = FakeGate::create();
    w.serveKanban(kBoardFull, first);
    w.router->push(QStringLiteral("/machinery/kanban"));
    auto* page = qobject_cast<DispatchKanbanPage*>(w.router->currentPage());
    QVERIFY(page);
    QVERIFY(page->showsProgress());
    QCOMPARE(page->dateLine(), QString()); // nothing loaded yet
    first->open();
    QVERIFY(w.waitUntil([page] { return page->showsBoard(); }));
    QVERIFY(w.settle(page));
    QCOMPARE(page->dateLine(), QString("2025-03-05 星期三")); // as sent

    // The card's choices, then a refresh that fails: error text, the date kept, the card gone.
    RatingOverviewCard* card = page->ratingCard();
    // Quarter, the second tab and the third shift chip all differ from a new card's state, so the
    // later checks can tell a kept card from a rebuilt one.
    card->periodChips()->chip(1)->click();
    card->tabs()->setCurrentIndex(1);
    card->shiftChips()->chip(2)->click();
    QVERIFY(w.settle(page));
    // The second gate holds the reload open, so that the checks after the wait surely run while
    // the old snapshot is still shown.
    const auto reload = FakeGate::create();
    w.serveKanban(kBoardFull, reload);
    page->refreshButton()->click();
    // The click alone does not prove that the query has started; waiting for the reloading state
    // makes the next two checks mean something.
    QVERIFY(w.waitUntil([&w] { return w.store->read(dispatchKanbanProvider).isReloading(); }));
    QVERIFY(page->showsBoard()); // the previous snapshot stays during the reload
    QCOMPARE(page->ratingCard(), card);
    reload->open();
    QVERIFY(w.settle(page));
    QCOMPARE(card->shift(), QString("重机二班")); // the board's refresh keeps the card's state
    QCOMPARE(card->period(), QString("quarter"));

    w.failKanban();
    page->refreshButton()->click();
    QVERIFY(w.waitUntil([page] { return !page->errorText().isEmpty(); }));
    QVERIFY(page->errorText().contains("看板服务维护中"));
    // The user sees the server's message without the prefix of the exception's text form.
    QVERIFY(!page->errorText().startsWith("Exception"));
    QCOMPARE(page->dateLine(), QString("2025-03-05 星期三"));
    QCOMPARE(page->ratingCard(), nullptr);

    // Another date shows that the board comes from this answer and not from the snapshot kept
    // before the failure.
    w.serveKanban(boardKanbanJson(kBoardSummary, "[]", "[]", "[]", "2025-03-06 星期四"));
    // The key goes to the window and not to the page, so this also checks that the shortcut works
    // from there.
    QTest::keyClick(w.window.get(), Qt::Key_F5);
    QVERIFY(w.waitUntil([page] { return page->showsBoard(); }));
    QVERIFY(w.settle(page));
    QCOMPARE(page->dateLine(), QString("2025-03-06 星期四"));
    // The failure removed the earlier card, so its pointer must not be used again. The new card
    // starts with its defaults, because the choices live in the card and are lost with it.
    card = page->ratingCard();
    QVERIFY(card);
    QCOMPARE(card->period(), QString("month"));
    QCOMPARE(card->shift(), QString("全部"));
    QCOMPARE(card->tabs()->currentIndex(), 0);
}

// Unlike a failed refresh, a failed first load has no earlier snapshot, so there is no date to
// keep and no analysis is built.
void DispatchKanbanPageTest::firstLoadFailingShowsNoDate()
{
    DispatchBoardWorld w;
    w.failKanban();
    w.router->push(QStringLiteral("/machinery/kanban"));
    auto* page = qobject_cast<DispatchKanbanPage*>(w.router->currentPage());
    QVERIFY(page);
    QVERIFY(w.waitUntil([page] { return !page->errorText().isEmpty(); }));
    QCOMPARE(page->dateLine(), QString());
    QVERIFY(!page->showsBoard());
    QCOMPARE(page->analysis(), nullptr);
}

void DispatchKanbanPageTest::countersAndDonuts_data()
{
    QTest::addColumn<QByteArray>("summary");
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<QStringList>("values"); // value and unit of the four counters
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<QStringList>("rings"); // centre texts of both donuts

    // The values read available/total, repairing/total and busy drivers/total, then the pending
    // count. The rings show busy against total: 2 of 6 is 33.3, shown as 33%, and 1 of 7 is 14.3,
    // shown as 14%.
    QTest::newRow("one pending") << kBoardSummary << kBoardPending
                                 << QStringList{"3/6", "1/6", "1/7", "1单"} << true
                                 << QStringList{"33%", "共 6", "14%", "共 7"};
    // Keys left out count as zero, hence 0/2 for the available vehicles. The pending counter shows
    // 3 although the list is empty, because it takes its number from the summary.
    QTest::newRow("three pending, none listed")
        << QByteArray(R"({"totalVehicles":2,"busyVehicles":1,"totalDrivers":2,"busyDrivers":2,"pendingCount":3})")
        << QByteArray("[]") << QStringList{"0/2", "0/2", "2/2", "3单"} << true << QStringList{"50%", "共 2", "100%", "共 2"};
    // A total of zero gives 0% and 暂无数据 in place of a division. The driver ring has a total of 1
    // and no busy key, so it shows 0% but keeps its total.
    QTest::newRow("no vehicles, nothing pending")
        << QByteArray(R"({"totalVehicles":0,"busyVehicles":0,"totalDrivers":1,"pendingCount":0})") << QByteArray("[]")
        << QStringList{"0/0", "0/0", "0/1", "0单"} << false << QStringList{"0%", "暂无数据", "0%", "共 1"};
    // The percentage relates the busy count to the server's total, not to the slices' sum.
    QTest::newRow("slices short of the total")
        << QByteArray(R"({"totalVehicles":4,"busyVehicles":1,"availableVehicles":1,"totalDrivers":10000,"busyDrivers":2500})")
        << QByteArray("[]") << QStringList{"1/4", "0/4", "2500/10000", "0单"} << false
        << QStringList{"25%", "共 4", "25%", "共 10000"};
}

void DispatchKanbanPageTest::countersAndDonuts()
{
    QFETCH(QByteArray, summary);
    QFETCH(QByteArray, pending);
    QFETCH(QStringList, values);
    QFETCH(bool, highlighted);
    QFETCH(QStringList, rings);
    DispatchBoardWorld w;
    // The vehicle and driver lists stay empty, so the counters and rings can only get their
    // numbers from the summary.
    w.serveKanban(boardKanbanJson(summary, "[]", "[]", pending));
    DispatchKanbanPage* page = w.open();
    QVERIFY(page);
    const QList<KanbanStatCard*> cards = page->statCards();
    QCOMPARE(cards.size(), 4);
    QStringList shown, labels;
    // The accessible name and description carry the label and the value with its unit, so the test
    // need not read painted text.
    for (KanbanStatCard* c : cards) {
        shown << c->accessibleDescription();
        labels << c->accessibleName();
    }
    QCOMPARE(labels, (QStringList{"可用车辆", "在修车辆", "人员出车", "待指派"}));
    QCOMPARE(shown, values);
    QCOMPARE(cards[3]->hasPulseDot(), highlighted);
    // The colour is the same in every row, also with nothing pending; only the pulse dot depends
    // on the count.
    QCOMPARE(cards[3]->effectiveColor().isRole(ColorRole::Danger), true);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!cards[i]->hasPulseDot());
    const QList<KanbanDonutCard*> donuts = page->donutCards();
    QCOMPARE((QStringList{donuts[0]->chart()->primaryText(), donuts[0]->chart()->secondaryText(),
                          donuts[1]->chart()->primaryText(), donuts[1]->chart()->secondaryText()}),
             rings);
    // The section depends on the list and not on the count: with three pending but none listed, it
    // is absent.
    QCOMPARE(page->sectionWidget("待指派申请") != nullptr, pending != "[]");
}

void DispatchKanbanPageTest::sectionsOfOneSnapshot()
{
    DispatchBoardWorld w;
    DispatchKanbanPage* page = w.open();
    QVERIFY(page);
    QVERIFY(!page->showsEmptyBoard());
    // The idle sections are collapsible, while leave and repairing are plain blocks. A cast to the
    // wrong type gives null, so the check after it also confirms the kind of section.
    auto* idle = qobject_cast<KanbanCollapsibleSection*>(page->sectionWidget("空闲车辆"));
    QVERIFY(idle);
    // Four is the length of the list; the summary says that three are available.
    QCOMPARE(idle->block()->countText(), QString("4"));
    QStringList subtitles;
    for (QWidget* e : idle->entries())
        subtitles << static_cast<KanbanIdleRow*>(e)->accessibleName();
    QCOMPARE(subtitles.size(), 4);
    // The first and last rows are enough to show that the section keeps the sorted order.
    QVERIFY(subtitles[0].contains("Z-7"));
    QVERIFY(subtitles[3].contains("辽B2"));
    auto* leave = qobject_cast<KanbanSectionBlock*>(page->sectionWidget("请假"));
    QVERIFY(leave);
    QCOMPARE(leave->countText(), QString("2"));
    QStringList leaveTexts;
    for (QWidget* row : leave->entryWidgets())
        for (PaintedText* text : row->findChildren<PaintedText*>())
            leaveTexts << text->text();
    // The name is followed by the leave mark in full-width brackets. 周平 was sent with a symbol,
    // while 孙伟 has none and gets the wording for the status.
    QCOMPARE(leaveTexts, (QStringList{"周平（☆）", "孙伟（请假）"}));
    auto* repairing = qobject_cast<KanbanSectionBlock*>(page->sectionWidget("维修车辆"));
    QVERIFY(repairing);
    QCOMPARE(repairing->countText(), QString("1"));
    auto* idleDrivers = qobject_cast<KanbanCollapsibleSection*>(page->sectionWidget("空闲驾驶员"));
    QCOMPARE(idleDrivers->block()->countText(), QString("3")); // the absent driver counts nowhere
}

void DispatchKanbanPageTest::emptyBoardKeepsTheCounters()
{
    DispatchBoardWorld w;
    // Only the lists are empty. The summary still reports two busy vehicles, so this also shows
    // that the empty state is decided by the lists.
    w.serveKanban(boardKanbanJson(kBoardSummary));
    DispatchKanbanPage* page = w.open();
    QVERIFY(page);
    QVERIFY(page->showsEmptyBoard());
    // At this width there are three columns, and they remain as empty lists.
    QCOMPARE(page->sectionColumns(), (QList<QStringList>{{}, {}, {}}));
    auto* empty = page->findChild<QWidget*>("kanbanEmptyBoard");
    QVERIFY(empty && empty->isVisible());
    QStringList texts;
    for (QLabel* l : empty->findChildren<QLabel*>())
        texts << l->text();
    QCOMPARE(texts, (QStringList{"今日暂无调度任务", "车辆和驾驶员均处于空闲状态"}));
    QCOMPARE(page->statCards()[0]->accessibleDescription(), QString("3/6"));
    // The legend comes from the driver figures of the summary: 1 busy, 3 available and 2 on leave.
    // The seventh driver appears in none of the slices.
    QCOMPARE(page->donutCards()[1]->legendTexts(), (QStringList{"出车中 1", "待命 3", "请假 2"}));

    // A snapshot with work again replaces the empty board.
    w.serveKanban(kBoardFull);
    page->refreshButton()->click();
    QVERIFY(w.waitUntil([page] { return !page->showsEmptyBoard(); }));
    QCOMPARE(page->sectionColumns()[2], QStringList{"待指派申请"});
}

// The rows sit on both sides of the two limits. Below 640 everything stands in one column with the
// pending section first; from 640 to 959 there are two columns with the pending section below
// them; from 960 it has the third column to itself.
void DispatchKanbanPageTest::placementFollowsTheBodyWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<QList<QStringList>>("columns");
    QTest::addColumn<QStringList>("below");
    QTest::addColumn<bool>("wide"); // stats in one row, donuts side by side

    const QStringList vehicles{"忙碌车辆", "空闲车辆", "维修车辆"};
    const QStringList drivers{"忙碌驾驶员", "空闲驾驶员", "请假"};
    QTest::newRow("639") << 639 << kBoardPending << QList<QStringList>{QStringList{"待指派申请"} + vehicles + drivers}
                         << QStringList{} << false;
    QTest::newRow("640") << 640 << kBoardPending << QList<QStringList>{vehicles, drivers} << QStringList{"待指派申请"} << true;
    QTest::newRow("959") << 959 << kBoardPending << QList<QStringList>{vehicles, drivers} << QStringList{"待指派申请"} << true;
    QTest::newRow("960") << 960 << kBoardPending << QList<QStringList>{vehicles, drivers, {"待指派申请"}} << QStringList{}
                         << true;
    // The third column stays even when nothing is pending, so the other two keep their width.
    QTest::newRow("960 without pending")
        << 960 << QByteArray("[]") << QList<QStringList>{vehicles, drivers, {}} << QStringList{} << true;
}

void DispatchKanbanPageTest::placementFollowsTheBodyWidth()
{
    QFETCH(int, width);
    QFETCH(QByteArray, pending);
    QFETCH(QList<QStringList>, columns);
    QFETCH(QStringList, below);
    QFETCH(bool, wide);
    // Opens at a width of 1000, in the three-column placement. The rows at 960 therefore keep the
    // placement, and those at 639, 640 and 959 change it.
    DispatchBoardWorld w(QSize(1000, 1400));
    w.serveKanban(boardKanbanJson(kBoardSummary, kBoardVehicles, kBoardDrivers, pending));
    DispatchKanbanPage* page = w.open();
    QVERIFY(page);
    // Expand one section: a placement that changes starts the sections anew.
    auto* busy = qobject_cast<KanbanCollapsibleSection*>(page->sectionWidget("空闲车辆"));
    busy->setExpanded(true);
    QVERIFY(w.resizeBody(page, width));
    QCOMPARE(page->sectionColumns(), columns);
    QCOMPARE(page->sectionsBelow(), below);
    QCOMPARE(page->statsInOneRow(), wide);
    QCOMPARE(page->donutsSideBySide(), wide);
    QCOMPARE(page->analysis()->isTwoColumns(), width >= 960);
    // Looked up again, because a changed placement builds new sections and the earlier pointer
    // would no longer be valid.
    auto* idle = qobject_cast<KanbanCollapsibleSection*>(page->sectionWidget("空闲车辆"));
    // From 1000 to 960 the placement is the same and the section stays expanded; at the smaller
    // widths a new, collapsed one has taken its place.
    QCOMPARE(idle->isExpanded(), width >= 960);
    if (width >= 960) {
        // Equal thirds, also with the third column empty.
        QWidget* v = page->sectionWidget("忙碌车辆");
        QWidget* d = page->sectionWidget("忙碌驾驶员");
        // Three equal columns rarely divide the width evenly, so one pixel of difference is
        // accepted.
        QVERIFY(w.waitUntil([&] { return v->width() > 0 && qAbs(v->width() - d->width()) <= 1; }));
        // Three times one column comes close to the whole width; the allowance of 30 leaves room
        // for the gaps between the columns.
        QVERIFY(qAbs(v->width() * 3 - page->findChild<QWidget*>("kanbanSections")->width()) <= 30);
    }
    if (!wide) {
        // Two by two, each cell 1.5 times as wide as high.
        const QList<KanbanStatCard*> cards = page->statCards();
        // The third card lying below the first shows that the layout has moved to two rows; before
        // that the sizes would still be the old ones.
        QVERIFY(w.waitUntil([&] { return cards[2]->y() > cards[0]->y(); }));
        QCOMPARE(cards[1]->y(), cards[0]->y());
        // For example, a cell 300 wide should be 200 high, with two pixels of tolerance in the
        // width.
        QVERIFY(qAbs(cards[0]->width() - cards[0]->height() * 1.5) <= 2);
    }
}

void DispatchKanbanPageTest::refreshesByTimerActionAndEvent()
{
    DispatchBoardWorld w;
    DispatchKanbanPage* page = w.open();
    QVERIFY(page);
    QTimer* timer = page->autoRefreshTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 30000);
    // Leaves five seconds for a slow opening and still shows that the timer counts from about the
    // time the page opened.
    QVERIFY(timer->remainingTime() > 25000); // the first tick comes 30 s after opening
    // In the order of queryCounts(): one request each, except for the year, because the analysis
    // starts with the month.
    QCOMPARE(w.queryCounts(), (QList<int>{1, 1, 0, 1, 1, 1}));

    // The refresh action, F5 and the realtime event: the snapshot only.
    page->refreshButton()->click();
    // Each trigger waits for its own request before the next one fires, so one that did nothing
    // could not hide behind another.
    QVERIFY(w.waitUntil([&w] { return w.count(kBoardKanbanPath) == 2; }));
    QTest::keyClick(w.window.get(), Qt::Key_F5);
    QVERIFY(w.waitUntil([&w] { return w.count(kBoardKanbanPath) == 3; }));
    // The return value shows that a handler was registered for the event; the count after it shows
    // that the handler reloaded the snapshot.
    QVERIFY(w.store->hooks().dispatchRealtime("machinery_updated", jr::parse("{}"), *w.store));
    QVERIFY(w.waitUntil([&w] { return w.count(kBoardKanbanPath) == 4; }));
    QVERIFY(w.settle(page));
    QCOMPARE(w.queryCounts(), (QList<int>{4, 1, 0, 1, 1, 1}));

    // The analysis's chips choose the period the board keeps; a tick refreshes that period's
    // analysis, both work reports and the snapshot, not the ranking.
    page->analysis()->chips()->chip(2)->click();
    // The board and the analysis widget must agree on the period, because the next tick reloads
    // the period that the board holds.
    QCOMPARE(page->analysisPeriod(), QString("year"));
    QCOMPARE(page->analysis()->period(), QString("year"));
    QVERIFY(w.waitUntil([&w] { return w.analysisCount("year") == 1; }));
    QVERIFY(w.settle(page));
    // One tick at a time, however slow the machine: a second tick before the counts are read
    // would refresh everything again.
    timer->setSingleShot(true);
    page->setAutoRefreshInterval(50);
    QVERIFY(w.waitUntil([&w] { return w.count(kBoardKanbanPath) == 5; }));
    timer->stop();
    QVERIFY(w.waitUntil([&w] { return w.count(kBoardStatsPath) == 2 && w.count(kBoardReportPath) == 2; }));
    QVERIFY(w.settle(page));
    // The year stands at 2, once for the chip and once for the tick. The month stays at 1 because
    // it is no longer chosen, and the ranking stays at 1 because a tick leaves it out.
    QCOMPARE(w.queryCounts(), (QList<int>{5, 1, 2, 2, 2, 1}));

    // Covered by another page, the timer still runs; it ends with the page, as does the pulse.
    QPointer<QTimer> timerGuard(timer);
    QPointer<QVariantAnimation> pulse(page->pulse());
    auto* pulseFrames = page->findChild<InterfaceTimer*>(QStringLiteral("animationFrames"));
    QVERIFY(pulseFrames && pulseFrames->isTicking());
    // push() puts the blank page on top and leaves the board alive below, while go() further down
    // drops the board.
    w.router->push(QStringLiteral("/other"));
    timer->start(50);
    QVERIFY(w.waitUntil([&w] { return w.count(kBoardKanbanPath) == 6; }));
    timer->stop();
    w.router->go(QStringLiteral("/other"));
    QVERIFY(w.waitUntil([&] {
        // Objects given to deleteLater() may wait for an outer event loop to get control back, so
        // the pending deletions are delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !timerGuard && !pulse;
    }));
}

void DispatchKanbanPageTest::pulseRepaintsOnlyTheDots()
{
    DispatchBoardWorld w;
    // A pending count of 3 gives the fourth counter its pulse dot, although the pending list is
    // empty.
    w.serveKanban(boardKanbanJson(R"({"totalVehicles":2,"totalDrivers":2,"pendingCount":3})", kBoardVehicles, kBoardDrivers));
    DispatchKanbanPage* page = w.open();
    QVERIFY(page);
    QVariantAnimation* pulse = page->pulse();
    // With the frame timer stopped, the animation moves only when the test sets its time, so no
    // other frame mixes with the recorded ones.
    page->findChild<InterfaceTimer*>(QStringLiteral("animationFrames"))->stop();
    // Let the donuts' own animation and any pending layout finish first.
    QVERIFY(w.waitUntil([page] {
        for (KanbanDonutCard* d : page->donutCards())
            if (d->chart()->tween()->isRunning())
                return false;
        return true;
    }));
    QCoreApplication::processEvents();
    // The dots the pulse drives: the title's and the pending counter's.
    pulse->setCurrentTime(700);
    // The dots that follow the pulse are found by their value, which must equal the animation's
    // value right after it was set.
    const double t = pulse->currentValue().toDouble();
    QList<KanbanPulseDot*> dots;
    for (KanbanPulseDot* d : page->pulseDots())
        if (qFuzzyCompare(d->value(), t))
            dots << d;
    QCOMPARE(dots.size(), 2);
    // Paints the step made above before recording starts, so that it does not count as part of the
    // recorded frames.
    QCoreApplication::processEvents();

    // Installed on the application, the filter sees paint events for all widgets, wherever they
    // are in the window. It only takes notes and returns false, so that painting goes on as usual.
    struct PaintRecorder : QObject {
        QWidget* top;
        QList<QRect> rects; // in the window's coordinates
        explicit PaintRecorder(QWidget* t) : top(t) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // The filter also gets events for objects that are not widgets, for which the cast
            // below would be invalid.
            if (e->type() == QEvent::Paint && o->isWidgetType()) {
                auto* wdg = static_cast<QWidget*>(o);
                // The event's rectangle is in the widget's own coordinates; mapping its corner to
                // the window makes areas of different widgets comparable.
                const QRect r = static_cast<QPaintEvent*>(e)->rect();
                rects << QRect(wdg->mapTo(top, r.topLeft()), r.size());
            }
            return false;
        }
    } recorder(w.window.get());
    QRegion dotArea;
    for (KanbanPulseDot* d : dots)
        dotArea += QRect(d->mapTo(w.window.get(), QPoint(0, 0)), d->size());
    qApp->installEventFilter(&recorder);
    // The event loop runs after each step so that it gets painted by itself; without this, Qt
    // could merge the updates into one paint.
    for (int t : {300, 900, 1500, 1900}) {
        pulse->setCurrentTime(t);
        QCoreApplication::processEvents();
    }
    // Removed before the checks, so that later painting adds nothing to the list.
    qApp->removeEventFilter(&recorder);
    // With an empty list the loop below would pass without having checked anything.
    QVERIFY(!recorder.rects.isEmpty());
    for (const QRect& r : std::as_const(recorder.rects))
        QVERIFY2(dotArea.contains(r) || (dotArea & r) == QRegion(r),
                 qPrintable(QStringLiteral("painted outside the dots: %1,%2 %3x%4")
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())));
    QCOMPARE(dots[0]->value(), dots[1]->value());
}

void DispatchKanbanPageTest::paletteChangeRecoloursInPlace()
{
    DispatchBoardWorld w(QSize(800, 1000));
    w.serveKanban(boardKanbanJson(kBoardSummary));
    DispatchKanbanPage* page = w.open();
    QVERIFY(page);
    QWidget* body = page->findChild<QWidget*>("kanbanBody");
    QVERIFY(body);
    // Grabs the body afresh at each call and samples a point near its lower left corner, to read
    // the background there.
    const auto bottomColour = [body] {
        const QImage shot = body->grab().toImage();
        return shot.pixelColor(2, shot.height() - 2);
    };
    // Three steps per channel are accepted, since a gradient sampled just above the bottom edge
    // need not have reached its end colour exactly.
    const auto near = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
    };
    // Choosing the palette and applying the theme are separate steps; the colours are read only
    // after both.
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
    QVERIFY(near(bottomColour(), AppColors::bg()));
    const QColor darkTop = body->grab().toImage().pixelColor(2, 1);
    QVERIFY(!near(darkTop, AppColors::bg())); // a gradient on a dark palette

    RatingOverviewCard* card = page->ratingCard();
    // The loop does not stop at the first match, so the last light palette in the list is used.
    const AppPalette* light = nullptr;
    for (const AppPalette& p : AppPalette::all())
        if (p.isLight())
            light = &p;
    QVERIFY(light);
    AppColors::setActive(*light);
    applyAppTheme();
    // An exact comparison is possible here, because a light palette paints one flat colour without
    // a gradient.
    QCOMPARE(bottomColour(), light->color(ColorRole::Bg));
    QCOMPARE(body->grab().toImage().pixelColor(2, 1), light->color(ColorRole::Bg)); // flat
    QCOMPARE(page->ratingCard(), card); // recoloured, not rebuilt
    // The active palette is shared by the whole process, so the test leaves dark gold set for the
    // one that runs after it.
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
}

// The wheel over the rating card's tabs, which nobody chose, scrolls the board and leaves the
// tab as it was.
void DispatchKanbanPageTest::wheelOverTheRatingTabsScrollsTheBoard()
{
    // A window only 600 high makes the board taller than its view, so there is something to
    // scroll.
    DispatchBoardWorld w(QSize(1200, 600));
    DispatchKanbanPage* page = w.open();
    QVERIFY(page);
    auto* tabs = page->ratingCard()->findChild<QTabBar*>(QStringLiteral("ratingTabs"));
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("kanbanScroll"));
    QVERIFY(tabs && scroll);
    scroll->ensureWidgetVisible(tabs, 0, 0);
    // Goes back up a little after the tabs were brought into view, so that room to scroll down
    // remains even if they stood at the very end.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() - 40);
    QTRY_VERIFY(tabs->isVisible());
    // The guard installed in initTestCase() is about fields without focus, so the tabs must not
    // have it when the wheel turns.
    QVERIFY(!tabs->hasFocus());
    const int tab = tabs->currentIndex();
    const int scrolled = scroll->verticalScrollBar()->value();
    // At the end of the range the value could not grow, and the last check would fail for a reason
    // that has nothing to do with the tabs.
    QVERIFY(scrolled < scroll->verticalScrollBar()->maximum());
    // One notch down over the tab bar, as the window system delivers it.
    const QPointF at(tabs->width() / 2.0, tabs->height() / 2.0);
    // Wheel angles come in eighths of a degree: 120 is one notch of 15 degrees, and the minus sign
    // means down.
    QWheelEvent event(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Qt marks events from the window system as spontaneous and may handle the wheel differently
    // for them, for example when it gives focus. The mark must be set after the event is built and
    // before it is delivered.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Calls notify() directly, because sendEvent() would clear the spontaneous mark again.
    qApp->notify(tabs, &event);
    QCOMPARE(tabs->currentIndex(), tab);
    QVERIFY2(scroll->verticalScrollBar()->value() > scrolled, qPrintable(QString::number(scroll->verticalScrollBar()->value())));
}

// The test class is declared in this source file, so its generated moc code has to be included
// here too, after the class.
VARDELO_TEST_MAIN(DispatchKanbanPageTest)
#include "dispatch_kanban_page_test.moc"
