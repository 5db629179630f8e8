/*
 * Checks the driver's task page: grouping by day, the text of cards and history rows, when
 * refreshing is available, and the early end of a task from its tag to the closing message. Apart
 * from groupByDay, which calls a static function directly, the tests run in a TasksWorld, which
 * fixes the clock, answers both lists and routes the page. Answers are registered before the page
 * opens, and a FakeGate holds one back where a test must look while a request is still open. Cards
 * are widgets but history rows are model items, so the two are read and clicked in different ways.
 * Requests still running would blur a count, so tests wait for both lists to settle before
 * comparing totals that must be exact in their meaning.
 */
#include "support/test_main.h"
#include "support/wait.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "pages/machinery/driver_tasks_page.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/refresh_control.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTabBar>

using namespace machinerytest;
using namespace std::chrono_literals;

namespace {

// A task of id `id`; `extra` (JSON members) adds or replaces fields.
Json driverTask(qint64 id, const QByteArray& extra = "{}")
{
    Json t = Json{{"id", id},
                  {"application_no", jr::utf8(QStringLiteral("JX-%1").arg(id))},
                  {"status", "assigned"},
                  {"urgency", "normal"},
                  {"scheduled_start", "2025-03-01 08:00"},
                  {"scheduled_end", "2025-03-01 18:00"},
                  {"work_location", "北采场"},
                  {"applicant_name", "李四"},
                  {"applicant_phone", "139"},
                  {"assigned_plate", "蒙K1234"}};
    // Merges member by member: `{"status":"in_progress"}` changes the status and leaves the other
    // nine defaults alone. A null is stored as null and does not remove the field, which is how a
    // test gets a task without a plate.
    const Json changes = jr::parse(extra);
    for (const auto& [key, value] : changes.items())
        t[key] = value;
    return t;
}

// Starts from an array so that no tasks are sent as [] and not as null. The result already has its
// success envelope and goes straight to serveCurrent() or serveHistory().
QByteArray taskList(const QList<Json>& tasks)
{
    Json list = Json::array();
    for (const Json& t : tasks)
        list.push_back(t);
    return okEnvelope(QByteArray::fromStdString(list.dump()));
}

// A driver signed in, the page and a stand-in for the detail routed. "Now" is Saturday
// 2025-03-01 10:00 local time.
struct TasksWorld : RoutedMachineryWorld {
    TasksWorld()
        : RoutedMachineryWorld(QStringLiteral("tok"),
                               {RouteDef::page(QStringLiteral("/machinery/driver-tasks"),
                                               [](const PageContext& ctx) -> QWidget* { return new DriverTasksPage(ctx); }),
                                RouteDef::page(QStringLiteral("/machinery/detail/:id"),
                                               [](const PageContext&) -> QWidget* { return new QLabel("detail"); })},
                               QSize(560, 1400), QStringLiteral("driver"))
    {
        // Set before a page exists, so the day groups are worked out against this date from the
        // first load on.
        Clock::setNow(QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        // Both lists are answered from the start because the page loads both on opening; a test
        // replaces only the one it cares about.
        serveCurrent(taskList({}));
        serveHistory(taskList({}));
    }
    // With a gate, the answer waits until the test opens it.
    void serveCurrent(const QByteArray& body, std::shared_ptr<FakeGate> gate = nullptr)
    {
        server.on("GET", route("/machinery/driver-tasks"), FakeResponse::json(body).heldBy(std::move(gate)));
    }
    void serveHistory(const QByteArray& body)
    {
        server.on("GET", route("/machinery/driver-history"), FakeResponse::json(body));
    }
    // Waits for both lists, also the one on the hidden tab. Do not call it while a gate holds a
    // list back, since the wait could not succeed; refreshOnlyOverAList pushes the route itself
    // for that reason. Null means a wrong page or a load that did not settle.
    DriverTasksPage* open()
    {
        router->push(QStringLiteral("/machinery/driver-tasks"));
        auto* page = qobject_cast<DriverTasksPage*>(router->currentPage());
        if (!page || !waitUntil([&] {
                return page->currentArea()->state() != AsyncView::State::Loading
                       && page->historyArea()->state() != AsyncView::State::Loading;
            }) || !settle())
            return nullptr;
        return page;
    }
    bool bothSettled() { return settled(store->read(driverTasksProvider), store->read(driverHistoryProvider)); }
    int posts(const QString& path) const { return server.count("POST", route(path)); }

    // The current tab top to bottom: "# label n 单" for a heading, the card's text for a card.
    static QStringList currentTab(DriverTasksPage* page)
    {
        QStringList out;
        QWidget* column = page->findChild<QWidget*>(QStringLiteral("currentTasksScroll"));
        QList<QWidget*> items;
        for (QWidget* w : column->findChildren<QWidget*>())
            if ((w->objectName() == u"dayHeader" || w->objectName() == u"taskCard") && w->isVisibleTo(page))
                items << w;
        // findChildren() does not promise screen order, so the widgets are sorted by position. y()
        // is relative to the parent, so this relies on headings and cards sitting in the same
        // column.
        std::sort(items.begin(), items.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        for (QWidget* w : items)
            out << (w->objectName() == u"dayHeader" ? "# " + w->accessibleName() : w->accessibleName());
        return out;
    }
    // Visible cards from top to bottom, so index 0 is the uppermost one whatever order the widgets
    // were created in.
    static QList<Card*> cards(DriverTasksPage* page)
    {
        QList<Card*> out;
        for (Card* c : page->findChildren<Card*>(QStringLiteral("taskCard")))
            if (c->isVisibleTo(page))
                out << c;
        std::sort(out.begin(), out.end(), [](Card* a, Card* b) { return a->y() < b->y(); });
        return out;
    }
    // The rows have no widgets of their own, so their text is taken from the model's accessible
    // role.
    static QStringList historyRows(DriverTasksPage* page)
    {
        QStringList out;
        QAbstractItemModel* m = page->historyList()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data(Qt::AccessibleTextRole).toString();
        return out;
    }
};

// Flattens the groups into one string, such as "今天:1,3 | 明天:2", so that a single comparison covers
// labels, group order and task order.
QString groupsText(const QList<DriverTasksPage::DayGroup>& groups)
{
    QStringList out;
    for (const DriverTasksPage::DayGroup& g : groups) {
        QStringList ids;
        for (const MachineryApplication& t : g.tasks)
            ids << QString::number(t.id);
        out << g.label + ':' + ids.join(',');
    }
    return out.join(" | ");
}

} // namespace

class DriverTasksPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupByDay_data();
    void groupByDay();
    void cardsShowTheTask_data();
    void cardsShowTheTask();
    void groupsOnTheCurrentTab();
    void tabsEmptyAndFailedStates();
    void refreshOnlyOverAList();
    void finish_data();
    void finish();
    void whileFinishingTagsOpenTheDetail();
    void cardAndHistoryRowOpenTheDetail();
    void snapshots();
};

void DriverTasksPageTest::groupByDay_data()
{
    QTest::addColumn<QStringList>("starts"); // task i+1 starts at starts[i]
    QTest::addColumn<QString>("expected");
    // Seen from 2025-03-01, task 5 is today, 4 yesterday, 3 tomorrow, 1 another day, and 2 has no
    // start. Those three named days come first in that order, then the other dates, and the
    // undated group last.
    QTest::newRow("five groups in order")
        << QStringList{"2025-03-06 08:00", "", "2025-03-02 09:00", "2025-02-28 07:00", "2025-03-01 13:00"}
        << "今天:5 | 昨天:4 | 明天:3 | 3月6日:1 | 日期待定:2";
    // Tasks are not sorted by hour within a day: task 1 at 15:00 stays ahead of task 3 at 07:00.
    QTest::newRow("same day keeps the server's order")
        << QStringList{"2025-03-01 15:00", "2025-03-02 08:00", "2025-03-01 07:00"} << "今天:1,3 | 明天:2";
    // Spaces around a date are ignored, so task 3 counts as today. "03-05" lacks the year and
    // "2025/03/01 08:00" uses slashes, so both land in the undated group.
    QTest::newRow("a bare date is dated; shorter and unreadable starts are not")
        << QStringList{"2025-03-05", "03-05", " 2025-03-01 ", "2025/03/01 08:00"} << "今天:3 | 3月5日:1 | 日期待定:2,4";
    QTest::newRow("past days before future ones, no today")
        << QStringList{"2025-03-10 08:00", "2025-02-20 08:00", "2025-12-31 08:00"}
        << "2月20日:2 | 3月10日:1 | 12月31日:3";
    // The label carries no year, so both tasks share one group. Inside it the full date decides:
    // task 2 of 2025 precedes task 1 of 2026, although the server sent it second.
    QTest::newRow("one label over two years: the earlier year first")
        << QStringList{"2026-03-05 08:00", "2025-03-05 08:00"} << "3月5日:2,1";
    QTest::newRow("nothing") << QStringList{} << "";
}

// Needs no world: groupByDay() gets the tasks and the current time as arguments. Ids count from 1,
// so an id in the expected text points to starts[id - 1].
void DriverTasksPageTest::groupByDay()
{
    QFETCH(QStringList, starts);
    QFETCH(QString, expected);
    QList<MachineryApplication> tasks;
    for (int i = 0; i < starts.size(); ++i) {
        MachineryApplication t;
        t.id = i + 1;
        t.scheduledStart = starts[i];
        tasks << t;
    }
    // Late in the evening: the day, not the hour, decides.
    QCOMPARE(groupsText(DriverTasksPage::groupByDay(tasks, QDateTime(QDate(2025, 3, 1), QTime(23, 59)))), expected);
}

void DriverTasksPageTest::cardsShowTheTask_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("current"); // the card on the current tab
    QTest::addColumn<QString>("history"); // the row on the history tab
    // Whether the finish tag is offered: yes for assigned and in_progress, no for completed,
    // early_completed and cancelled.
    QTest::addColumn<bool>("tag");
    // The two texts differ only in the day that the history puts first: 03-01 here. A card leaves
    // it out, as its group heading gives the day. A plain assigned status adds no text, while
    // urgent adds 加急.
    QTest::newRow("assigned, urgent")
        << QByteArray(R"({"urgency":"urgent","assigned_vehicle_type":"挖掘机"})")
        << "08:00~18:00，加急，蒙K1234 挖掘机，北采场，李四  139"
        << "03-01 08:00~18:00，加急，蒙K1234 挖掘机，北采场，李四  139" << true;
    // The end shows its time only, so 2025-03-02 06:00 reads 06:00 with no hint of the next day.
    // Emergency adds no text, unlike urgent.
    QTest::newRow("overnight, running, emergency has no chip")
        << QByteArray(R"({"status":"in_progress","urgency":"emergency","scheduled_start":"2025-03-01 22:00",
                         "scheduled_end":"2025-03-02 06:00"})")
        << "22:00~06:00，用车中，蒙K1234，北采场，李四  139" << "03-01 22:00~06:00，用车中，蒙K1234，北采场，李四  139"
        << true;
    // With no time in the start, its month and day stand in the time's place, so the history reads
    // 03-05 twice: once as the day, once as the start. The short end "6:00" is shown as it is.
    QTest::newRow("bare date and a short end; no plate")
        << QByteArray(R"({"scheduled_start":"2025-03-05","scheduled_end":"6:00","assigned_plate":null})")
        << "03-05~6:00，未指派，北采场，李四  139" << "03-05 03-05~6:00，未指派，北采场，李四  139" << true;
    // A cost is enough for the cost line; the missing hours then read 0.00h.
    QTest::newRow("completed with cost, without hours")
        << QByteArray(R"({"status":"completed","total_cost":1200})")
        << "08:00~18:00，已完成，蒙K1234，北采场，李四  139，¥1200.00 · 0.00h"
        << "03-01 08:00~18:00，已完成，蒙K1234，北采场，李四  139，¥1200.00 · 0.00h" << false;
    // Hours alone do not bring up the cost line, so the 2.5 appears nowhere. early_completed reads
    // the same as completed.
    QTest::newRow("completed without cost: no cost line")
        << QByteArray(R"({"status":"early_completed","working_hours":2.5})")
        << "08:00~18:00，已完成，蒙K1234，北采场，李四  139" << "03-01 08:00~18:00，已完成，蒙K1234，北采场，李四  139"
        << false;
    // A cost shows only on a finished task, so the 10 is left out. The spaces around the start are
    // dropped before its day and time are taken.
    QTest::newRow("cancelled with cost: neither chip nor cost")
        << QByteArray(R"({"status":"cancelled","total_cost":10,"scheduled_start":" 2025-03-01 08:00 "})")
        << "08:00~18:00，蒙K1234，北采场，李四  139" << "03-01 08:00~18:00，蒙K1234，北采场，李四  139" << false;
}

void DriverTasksPageTest::cardsShowTheTask()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, current);
    QFETCH(QString, history);
    QFETCH(bool, tag);
    TasksWorld w;
    // The same task goes to both lists, so one table row checks the card and the history row side
    // by side.
    w.serveCurrent(taskList({driverTask(5, extra)}));
    w.serveHistory(taskList({driverTask(5, extra)}));
    DriverTasksPage* page = w.open();
    QVERIFY(page);
    const QList<Card*> cards = TasksWorld::cards(page);
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards[0]->accessibleName(), current);
    auto* finishTag = cards[0]->findChild<QAbstractButton*>(QStringLiteral("finishTag"));
    QCOMPARE(finishTag != nullptr, tag);
    if (finishTag)
        QCOMPARE(finishTag->accessibleName(), QString("提前结束"));
    QCOMPARE(TasksWorld::historyRows(page), QStringList{history});
    // The history paints its tag instead of holding a button, so an empty rectangle is the sign
    // that there is none.
    QCOMPARE(page->historyList()->tagRect(0).isEmpty(), !tag);
}

void DriverTasksPageTest::groupsOnTheCurrentTab()
{
    TasksWorld w;
    w.serveCurrent(taskList({driverTask(1, R"({"scheduled_start":"2025-03-06 08:00"})"),
                             driverTask(2, R"({"scheduled_start":"2025-03-01 15:00","scheduled_end":"2025-03-01 16:00"})"),
                             driverTask(3, R"({"scheduled_start":"2025-02-28 07:00","scheduled_end":"2025-02-28 09:00"})"),
                             driverTask(4, R"({"scheduled_start":"","scheduled_end":""})"),
                             driverTask(5, R"({"scheduled_start":"2025-03-01 07:00","scheduled_end":"2025-03-01 09:00"})")}));
    DriverTasksPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QString("派车任务"));
    QCOMPARE(page->tabs()->count(), 2);
    QCOMPARE(page->tabs()->tabText(0), QString("当前任务"));
    QCOMPARE(page->tabs()->tabText(1), QString("历史任务"));
    QCOMPARE(page->tabs()->currentIndex(), 0);
    const QString card = "，蒙K1234，北采场，李四  139";
    // Under today, 15:00 stays above 07:00 because the server's order is kept. Task 4 has neither
    // start nor end, which leaves a bare "~" as its time. Each heading counts the tasks of its own
    // group.
    QCOMPARE(TasksWorld::currentTab(page),
             (QStringList{"# 今天 2 单", "15:00~16:00" + card, "07:00~09:00" + card, "# 昨天 1 单", "07:00~09:00" + card,
                          "# 3月6日 1 单", "08:00~18:00" + card, "# 日期待定 1 单", "~" + card}));
}

void DriverTasksPageTest::tabsEmptyAndFailedStates()
{
    TasksWorld w;
    // Replaces only the history answer; the current list stays empty. One tab can thus fail
    // without turning the other into an error.
    w.server.on("GET", w.route("/machinery/driver-history"), FakeResponse::json(R"({"code":500,"msg":"获取历史失败"})"));
    DriverTasksPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->currentArea()->state(), AsyncView::State::Data);
    // An empty list is still the Data state: a label takes the place of the cards, and the silent
    // refresh stays hidden.
    QVERIFY(page->currentEmpty()->isVisibleTo(page));
    QCOMPARE(page->currentEmpty()->text(), QString("暂无任务"));
    QVERIFY(!page->currentAutoRefresh()->isVisibleTo(page));
    page->tabs()->setCurrentIndex(1);
    // No wait is needed after the switch: the history was loaded together with the page, and
    // open() waited for it.
    QCOMPARE(page->historyArea()->state(), AsyncView::State::Error);
    QCOMPARE(page->historyArea()->errorText(), QString("获取历史失败"));
    QVERIFY(!page->historyArea()->retryButton()->isVisibleTo(page->historyArea()));

    // The history now answers empty, the current list fails.
    w.serveHistory(taskList({}));
    w.server.on("GET", w.route("/machinery/driver-tasks"), FakeResponse::json(R"({"code":500,"msg":"服务器忙"})"));
    // The page watches both providers, so invalidating them is enough to fetch again, including
    // the list whose tab is behind.
    w.store->invalidate(driverTasksProvider);
    w.store->invalidate(driverHistoryProvider);
    // The empty list loaded earlier does not mask the failure: a failed reload replaces it with
    // the error.
    QVERIFY(w.waitUntil([&] { return page->currentArea()->state() == AsyncView::State::Error; }));
    QVERIFY(w.waitUntil([&] { return page->historyArea()->state() == AsyncView::State::Data; }));
    QCOMPARE(page->currentArea()->errorText(), QString("服务器忙"));
    QVERIFY(page->historyEmpty()->isVisible());
    QCOMPARE(page->historyEmpty()->text(), QString("暂无历史任务"));
    QVERIFY(!page->historyAutoRefresh()->isVisibleTo(page));
}

void DriverTasksPageTest::refreshOnlyOverAList()
{
    TasksWorld w;
    // Holding the first list back leaves time to shorten the interval before the refresh first
    // becomes visible.
    const auto list = FakeGate::create();
    w.serveCurrent(taskList({driverTask(1)}), list);
    w.router->push(QStringLiteral("/machinery/driver-tasks"));
    auto* page = qobject_cast<DriverTasksPage*>(w.router->currentPage());
    QVERIFY(page);
    // The page's own interval is checked here, before the test replaces it with 40 ms to keep the
    // wait short.
    QCOMPARE(page->currentAutoRefresh()->interval(), std::chrono::milliseconds(20s));
    QCOMPARE(page->historyAutoRefresh()->interval(), std::chrono::milliseconds(20s));
    page->currentAutoRefresh()->setInterval(40ms); // before the list first shows
    list->open();
    QVERIFY(w.waitUntil([&] { return page->currentAutoRefresh()->isVisible(); }));
    QVERIFY(page->refreshButton()->isVisibleTo(page));
    // The silent refresh fetches both lists.
    const int current = w.count("/machinery/driver-tasks");
    const int history = w.count("/machinery/driver-history");
    // Two more requests for each list show that the beat repeats. The comparison is >= because
    // several beats may pass between two checks.
    QVERIFY(w.waitUntil([&] {
        return w.count("/machinery/driver-tasks") >= current + 2 && w.count("/machinery/driver-history") >= history + 2;
    }));
    // Over the empty history: no refresh button, F5 does nothing, and no beat.
    page->tabs()->setCurrentIndex(1);
    QVERIFY(page->historyEmpty()->isVisible());
    QVERIFY(!page->refreshButton()->isVisibleTo(page));
    QVERIFY(!page->currentAutoRefresh()->isVisible());
    // Lets the last beat's requests end; otherwise the isFetching() checks below would see those
    // and not the effect of trigger().
    QVERIFY(w.bothSettled());
    // Triggered although hidden: the call itself must do nothing while the tab in front has no
    // rows.
    page->refreshButton()->trigger();
    QVERIFY(!w.store->read(driverHistoryProvider).isFetching());
    QVERIFY(!w.store->read(driverTasksProvider).isFetching());
    // Back over the list: the button (and F5) refetch both.
    page->tabs()->setCurrentIndex(0);
    QVERIFY(page->refreshButton()->isVisibleTo(page));
    // Counts the history while the current tab is in front, which shows that one trigger reloads
    // both lists.
    const int before = w.count("/machinery/driver-history");
    page->refreshButton()->trigger();
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/driver-history") > before; }));
    page->tabs()->setCurrentIndex(1); // no more beats
    QVERIFY(w.bothSettled());
}

void DriverTasksPageTest::finish_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("snack");
    QTest::newRow("settled") << true << QByteArray(R"({"code":200,"msg":"ok","data":{"working_hours":2.5,"total_cost":750}})")
                             << "已结束：2.50h，费用 ¥750.00";
    // Success does not depend on the figures: the task still counts as ended, and a dash replaces
    // each missing value.
    QTest::newRow("answered without figures") << true << QByteArray(R"({"code":200,"msg":"ok","data":{}})")
                                              << "已结束：-h，费用 ¥-";
    QTest::newRow("refused") << true << QByteArray(R"({"code":400,"msg":"该申请当前不在用车中"})") << "该申请当前不在用车中";
    // The empty answer means that no POST reply is registered and no message is expected.
    QTest::newRow("not confirmed") << false << QByteArray() << "";
}

void DriverTasksPageTest::finish()
{
    QFETCH(bool, confirm);
    QFETCH(QByteArray, answer);
    QFETCH(QString, snack);
    TasksWorld w;
    w.serveCurrent(taskList({driverTask(8, R"({"status":"in_progress"})")}));
    // Keeps the POST unanswered until the test has seen finishingId() hold 8; without the gate the
    // mark could be gone before it is checked.
    const auto ended = FakeGate::create();
    if (!answer.isEmpty())
        w.server.on("POST", w.route("/machinery/early-end/8"), FakeResponse::json(answer).heldBy(ended));
    DriverTasksPage* page = w.open();
    QVERIFY(page);
    QAbstractButton* tag = TasksWorld::cards(page).value(0)->findChild<QAbstractButton*>(QStringLiteral("finishTag"));
    QVERIFY(tag);
    // The opening requests must be over before the counts are taken, or they could pass for the
    // reload after the finish.
    QVERIFY(w.bothSettled());
    const int current = w.count("/machinery/driver-tasks");
    const int history = w.count("/machinery/driver-history");
    QTest::mouseClick(tag, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    auto* dialog = qobject_cast<EarlyEndConfirmDialog*>(w.dialog());
    QVERIFY(dialog);
    QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
    if (confirm) {
        // The gate opens only after this check, so the order here matters.
        QVERIFY(w.waitUntil([&] { return page->finishingId() == std::optional<qint64>(8); }));
        ended->open();
        QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    }
    // Serves both paths: after a cancel there is no message to wait for, only the dialog closing.
    QTRY_VERIFY(!w.dialog());
    QVERIFY(!page->finishingId());
    QCOMPARE(w.posts("/machinery/early-end/8"), confirm ? 1 : 0);
    QCOMPARE(w.snacks, snack.isEmpty() ? QStringList() : QStringList{snack});
    // Both lists are asked again after a success only (by the actions and by the page).
    const bool settled = snack.startsWith("已结束");
    QVERIFY(w.bothSettled());
    // Asks for "more than before" and not for an exact number, since two places request the
    // reload. After a refusal or a cancel both counts must be unchanged.
    QCOMPARE(w.count("/machinery/driver-tasks") > current, settled);
    QCOMPARE(w.count("/machinery/driver-history") > history, settled);
}

void DriverTasksPageTest::whileFinishingTagsOpenTheDetail()
{
    TasksWorld w;
    // Both tasks start today and so share a group in the server's order: cards[0] is task 8 and
    // cards[1] is task 9.
    w.serveCurrent(taskList({driverTask(8, R"({"status":"in_progress"})"), driverTask(9)}));
    const auto ended = FakeGate::create();
    w.server.on("POST", w.route("/machinery/early-end/8"),
                FakeResponse::json(R"({"code":200,"msg":"ok","data":{"working_hours":1,"total_cost":300}})").heldBy(ended));
    DriverTasksPage* page = w.open();
    QVERIFY(page);
    const QList<Card*> cards = TasksWorld::cards(page);
    QCOMPARE(cards.size(), 2);
    QTest::mouseClick(cards[0]->findChild<QAbstractButton*>(QStringLiteral("finishTag")), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    QTest::mouseClick(qobject_cast<EarlyEndConfirmDialog*>(w.dialog())->confirmButton(), Qt::LeftButton);
    // From here until the gate opens, the finish of task 8 is under way.
    QVERIFY(w.waitUntil([&] { return w.posts("/machinery/early-end/8") == 1; }));
    QCOMPARE(page->finishingId(), std::optional<qint64>(8));
    // The other task's tag now acts as its card: it opens the detail, no dialog.
    QTest::mouseClick(cards[1]->findChild<QAbstractButton*>(QStringLiteral("finishTag")), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.router->location() == QString("/machinery/detail/9"); }));
    QVERIFY(!w.dialog());
    // Opened only now, with the detail in front, so that the answer reaches a page that is
    // covered.
    ended->open();
    // The page is covered, not gone: the finish still ends and clears its mark.
    QVERIFY(w.waitUntil([&] { return !page->finishingId(); }));
    QCOMPARE(w.snacks, QStringList{"已结束：1.00h，费用 ¥300.00"});
    // The tap on task 9 must have led to the detail alone, without ending that task as well.
    QCOMPARE(w.posts("/machinery/early-end/9"), 0);
    QVERIFY(w.bothSettled());
}

void DriverTasksPageTest::cardAndHistoryRowOpenTheDetail()
{
    TasksWorld w;
    w.serveCurrent(taskList({driverTask(3)}));
    w.serveHistory(taskList({driverTask(11, R"({"status":"completed"})"), driverTask(12, R"({"status":"completed"})")}));
    DriverTasksPage* page = w.open();
    QVERIFY(page);
    Card* card = TasksWorld::cards(page).value(0);
    // Aims near the lower left corner. Task 3 is assigned, so its card has a finish tag, and a
    // click on that would open the dialog instead of the detail.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() - 20));
    QVERIFY(w.waitUntil([&] { return w.router->location() == QString("/machinery/detail/3"); }));
    w.router->pop();
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));

    page->tabs()->setCurrentIndex(1);
    DriverHistoryView* list = page->historyList();
    QVERIFY(list->isVisible());
    QCOMPARE(list->model()->rowCount(), 2);
    // The view draws its cards itself, so the click goes to the viewport at the place cardRect()
    // gives. Row 1 is task 12; opening 11 would mean that the row was mixed up.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(1).center());
    QVERIFY(w.waitUntil([&] { return w.router->location() == QString("/machinery/detail/12"); }));
    QVERIFY(w.bothSettled());
}

// Compares no images: it fails only if the page does not open or a picture cannot be saved. The
// data mixes a running urgent task, one lasting several days, an undated one, and finished ones
// with and without a cost.
void DriverTasksPageTest::snapshots()
{
    TasksWorld w;
    w.serveCurrent(taskList({driverTask(1, R"({"status":"in_progress","urgency":"urgent","assigned_vehicle_type":"挖掘机",
                                              "assigned_vehicle_model":"PC200","scheduled_start":"2025-03-01 07:30",
                                              "scheduled_end":"2025-03-01 22:00"})"),
                             driverTask(2, R"({"scheduled_start":"2025-03-02 08:00","scheduled_end":"2025-03-06 18:00",
                                              "work_location":"南排土场"})"),
                             driverTask(3, R"({"scheduled_start":"","scheduled_end":""})")}));
    w.serveHistory(taskList({driverTask(4, R"({"status":"completed","total_cost":2400,"working_hours":8,
                                              "scheduled_start":"2025-02-19 08:00","scheduled_end":"2025-02-19 16:00"})"),
                             driverTask(5, R"({"status":"early_completed","scheduled_start":"2025-02-24 09:00"})")}));
    DriverTasksPage* page = w.open();
    QVERIFY(page);
    const QString dir = testsupport::outputDir();
    // Grabs the router, so the picture holds whatever it shows around the page too. Each tab gets
    // its own file name, so the second picture does not overwrite the first.
    QVERIFY(w.router->grab().save(QDir(dir).filePath("machinery_driver_tasks.png")));
    page->tabs()->setCurrentIndex(1);
    QVERIFY(w.router->grab().save(QDir(dir).filePath("machinery_driver_history.png")));
}

VARDELO_TEST_MAIN(DriverTasksPageTest)
#include "driver_tasks_page_test.moc"
