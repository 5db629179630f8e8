// The workspace: the board's states and columns, the cards' lines and urgent and done looks, the
// category chips and the overview's count, the statistics and the month line through reloads and
// failures; and a matter's dialog: its record before and after the detail, the actions each role
// sees, what each action sends and leaves, one request at a time, and a dialog closed by hand.
#include "support/test_main.h"

#include "dispatch/dispatch_helpers.h"

#include "theme/app_palette.h"
#include "theme/color_constants.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/refresh_control.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace dispatchtest;

namespace {

// The workspace of `world`, its board shown.
DispatchWorkspacePage* openWorkspace(DispatchWorld& w)
{
    // A null return means the page did not open or its board never left Loading. An Error state
    // also ends the wait, so a caller that needs data must check for it. The helper returns null
    // instead of using QVERIFY, which can only return from a void function; each caller then
    // checks the pointer itself.
    auto* page = w.open<DispatchWorkspacePage>(QStringLiteral("/dispatch/workspace"));
    if (!page || !w.waitUntil([&] { return page->boardView()->state() != AsyncView::State::Loading; }))
        return nullptr;
    // The wait above covers the board only. The statistics come from a request of their own, so
    // tests that read them wait again for their row.
    w.settle();
    return page;
}

// Finds a card by the object name built from the matter's id, so matter 5 is "matterCard_5". Null
// means that no such card is drawn, and the tests use that as their check for absence. Look the
// card up again after a reload, because a new list replaces the cards.
Card* cardOf(QWidget* page, qint64 id)
{
    return page->findChild<Card*>(QStringLiteral("matterCard_%1").arg(id));
}

// Opens the matter's dialog from its card and waits for the detail (and the assignees).
DispatchWorkspaceDialog* openMatter(DispatchWorld& w, DispatchWorkspacePage* page, qint64 id)
{
    // The card must already be on the board, since the dialog is opened by a real click on it. A
    // matter that is not drawn gives null.
    Card* card = cardOf(page, id);
    if (!card)
        return nullptr;
    clickOn(card);
    auto* dialog = qobject_cast<DispatchWorkspaceDialog*>(w.topEntry());
    // The wait also ends when the detail request fails, so a dialog returned from here may still
    // show the card's record. If the top entry is of another type the cast gives null and the wait
    // is skipped.
    if (!dialog || !w.waitUntil([&] { return !dialog->isFetchingDetail(); }))
        return nullptr;
    w.settle();
    return dialog;
}

// The board holding matter 5 as `listed`, its detail answering `detail`; the matter's dialog
// opened from its card.
DispatchWorkspaceDialog* openServedMatter(DispatchWorld& w, const QByteArray& listed, const QByteArray& detail,
                                          DispatchWorkspacePage** shownPage = nullptr)
{
    // Both answers must be in place before the page opens, because opening it already asks for the
    // list. The `listed` and `detail` records are separate so that a test can make them disagree.
    w.server.on("GET", api("/dispatch/reports"), okJson("[" + listed + "]"));
    w.server.on("GET", api("/dispatch/reports/5"), okJson(detail));
    auto* page = openWorkspace(w);
    // Written before the null check, so the caller's pointer is set even when the page failed to
    // open.
    if (shownPage)
        *shownPage = page;
    return page ? openMatter(w, page, 5) : nullptr;
}

// Which parts of the action area a user sees.
QStringList shownActions(DispatchWorkspaceDialog* d)
{
    // The names come out in the fixed order claim, progress, assign, sendBack. Expected lists must
    // follow that order: {"assign", "claim"} would fail against {"claim", "assign"}.
    QStringList out;
    const std::pair<QWidget*, const char*> parts[] = {
        {d->claimButton(), "claim"}, {d->progressBox(), "progress"}, {d->assignRow(), "assign"}, {d->sendBackButton(), "sendBack"}};
    // isVisibleTo(d) asks whether a part would show once the dialog itself does, so the result
    // does not depend on the dialog's window being on screen.
    for (const auto& [w, name] : parts)
        if (w->isVisibleTo(d))
            out << QString::fromLatin1(name);
    return out;
}

} // namespace

// Each slot builds its own DispatchWorld, so no server answer, page or dialog passes from one test
// to the next. A slot ending in _data fills the rows for the slot of the same name, which then
// runs once per row.
class DispatchWorkspacePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boardStates();
    void cardLinesAndLooks();
    void categoryChipsAndTheOverviewCount();
    void statisticsAndMonthLine_data();
    void statisticsAndMonthLine();
    void reloadsKeepWhatIsShownAndFailuresHide();
    void refreshReloadsTheShownListOnly();
    void actionArea_data();
    void actionArea();
    void dialogShowsTheCardUntilTheDetailAnswers();
    void claimClosesAndReloadsBoardAndStatistics();
    void progressStaysOpenAndBlankSendsNothing();
    void assignWaitsForAChoice();
    void failedActionKeepsTheDialog();
    void oneRequestAtATime();
    void holdsEveryWayOutMidRequest_data();
    void holdsEveryWayOutMidRequest();
    void accessibleNames();
};

// Takes one page through empty, partly filled, failed and loaded again. Between the steps the
// server's answer for the same path is replaced and a refresh fetches it, so the order of the
// steps matters.
void DispatchWorkspacePageTest::boardStates()
{
    DispatchWorld w;
    auto* page = openWorkspace(w);
    QVERIFY(page);
    // No matters: the empty line and no columns.
    QVERIFY(page->emptyBoard()->isVisible());
    QVERIFY(shownTexts(page->emptyBoard()).contains(QStringLiteral("暂无调度事项")));
    // With an empty board column() gives null. The next step relies on that: the column's
    // appearance tells that the new list is drawn.
    QVERIFY(!page->column(QStringLiteral("pending")));

    // Matters in one status only: the other two columns say "暂无".
    w.server.on("GET", api("/dispatch/reports"), okJson("[" + matter(1, "pending") + "," + matter(2, "pending") + "]"));
    page->refreshButton()->trigger();
    QVERIFY(w.waitUntil([&] { return page->column(QStringLiteral("pending")); }));
    QVERIFY(!page->emptyBoard()->isVisible());
    QCOMPARE(page->column(QStringLiteral("pending"))->findChildren<Card*>().size(), 2);
    // These two columns exist although no matter is in them; a single matter anywhere is enough
    // for all three to be built.
    for (const char* status : {"processing", "done"}) {
        QWidget* column = page->column(QString::fromLatin1(status));
        QVERIFY(column->findChildren<Card*>().isEmpty());
        QVERIFY(column->findChild<QWidget*>(QStringLiteral("columnEmpty"))->isVisible());
    }
    QVERIFY(shownTexts(page->column(QStringLiteral("pending"))).contains(QStringLiteral("待处理")));
    QCOMPARE(page->column(QStringLiteral("pending"))->width(), DispatchWorkspacePage::kColumnWidth);
    // The boxes are 70 pixels shorter than the board.
    QCOMPARE(page->column(QStringLiteral("pending"))->findChild<QWidget*>(QStringLiteral("columnBox"))->height(),
             page->boardView()->height() - DispatchWorkspacePage::kBoxAllowance);

    // A failure: the message alone after "加载失败: ", the chips still there.
    w.server.on("GET", api("/dispatch/reports"), FakeResponse::json(R"({"code":500,"msg":"数据库繁忙"})"));
    page->refreshButton()->trigger();
    // The board passes from Data to Error here, and from Error back to Data below, so each wait
    // sees a real change and cannot be satisfied by the state before the refresh.
    QVERIFY(w.waitUntil([&] { return page->boardView()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->boardView()->errorText(), QString("加载失败: 数据库繁忙"));
    QVERIFY(page->chip(QStringLiteral("hazard"))->isVisible());
    // The refresh icon loads it again.
    w.server.on("GET", api("/dispatch/reports"), okJson("[" + matter(1, "done") + "]"));
    page->refreshButton()->trigger();
    QVERIFY(w.waitUntil([&] { return page->boardView()->state() == AsyncView::State::Data; }));
    QVERIFY(cardOf(page, 1));
}

// Four matters cover the cases: 1 is urgent with no follower, 2 is urgent and followed up, 3 is
// urgent but done, 4 is plainly done. The photos are given as a string that itself holds a JSON
// array, and matter 1's two paths must come out as the count 2.
void DispatchWorkspacePageTest::cardLinesAndLooks()
{
    DispatchWorld w;
    w.server.on("GET", api("/dispatch/reports"),
                okJson("[" + matter(1, "pending", R"(,"urgency":"urgent","location":"北坡","photos":"[\"/a.jpg\",\"/b.jpg\"]")")
                       + "," + matter(2, "processing", R"(,"urgency":"urgent","assignee_id":3,"assignee_name":"李四","progress_count":2)")
                       + "," + matter(3, "done", R"(,"urgency":"urgent","assignee_name":"王五")") + "," + matter(4, "done") + "]"));
    auto* page = openWorkspace(w);
    QVERIFY(page);
    // The expected colours are derived from the active palette, so these checks follow the theme
    // instead of fixed values.
    const AppPalette& pal = AppColors::active();
    QColor halfDanger = pal.color(ColorRole::Danger);
    halfDanger.setAlphaF(0.5);
    QColor halfSurface = pal.surface();
    halfSurface.setAlphaF(0.5);

    // Urgent and not done: the danger border; done: half the surface and the title struck through.
    for (qint64 id : {1, 2}) {
        const BoxDecoration d = cardOf(page, id)->decoration();
        QCOMPARE(d.border->color, halfDanger);
        QCOMPARE(*d.color, pal.surface());
        QVERIFY(!cardOf(page, id)->findChild<ElidedLabel*>(QStringLiteral("cardTitle"))->font().strikeOut());
    }
    // Matter 3 is urgent and matter 4 is not, yet both must look the same: being done overrides
    // the urgent border.
    for (qint64 id : {3, 4}) {
        const BoxDecoration d = cardOf(page, id)->decoration();
        QCOMPARE(d.border->color, pal.border());
        QCOMPARE(*d.color, halfSurface);
        auto* title = cardOf(page, id)->findChild<ElidedLabel*>(QStringLiteral("cardTitle"));
        QVERIFY(title->font().strikeOut());
        QCOMPARE(title->property("fg").toString(), AppPalette::roleName(ColorRole::Text2));
    }

    // Line 2: the reporter and the location; line 3: the photos' count; line 4: who follows it up.
    const QStringList first = shownTexts(cardOf(page, 1));
    // The reporter's name comes from matter() itself, as this test sets only the location.
    QVERIFY(first.contains(QStringLiteral("张三 · 北坡")));
    QVERIFY(first.contains(QStringLiteral("2")));
    QVERIFY(first.contains(QStringLiteral("待指派")));
    // Matter 1 has no progress_count, so the progress mark is left out entirely instead of reading
    // "进度+0".
    QVERIFY(!cardOf(page, 1)->findChild<QWidget*>(QStringLiteral("cardProgress")));
    QVERIFY(shownTexts(cardOf(page, 2)).contains(QStringLiteral("进度+2")));
    QVERIFY(cardOf(page, 2)->findChild<QWidget*>(QStringLiteral("cardAssignee")));
    QVERIFY(!cardOf(page, 2)->findChild<QWidget*>(QStringLiteral("cardPhotos")));
    // Matter 2 has no location, so the reporter stands alone, without the " · " separator.
    QVERIFY(shownTexts(cardOf(page, 2)).contains(QStringLiteral("张三")));
    // Done without a follower: no "待指派".
    QVERIFY(!cardOf(page, 4)->findChild<QWidget*>(QStringLiteral("cardUnassigned")));
    // Matter 3 carries an assignee_name but no assignee_id in this test's fields; the name is
    // enough for the follower to be shown.
    QVERIFY(cardOf(page, 3)->findChild<QWidget*>(QStringLiteral("cardAssignee")));
    // Each card in the column of its status.
    QVERIFY(page->column(QStringLiteral("processing"))->isAncestorOf(cardOf(page, 2)));
    QVERIFY(page->column(QStringLiteral("done"))->isAncestorOf(cardOf(page, 4)));
    w.snapshot(QStringLiteral("dispatch_workspace_cards"));
}

void DispatchWorkspacePageTest::categoryChipsAndTheOverviewCount()
{
    DispatchWorld w;
    // The answer for a request without a category: three matters, one of them with the status
    // "archived", which has no column.
    w.server.on("GET", api("/dispatch/reports"),
                okJson("[" + matter(1, "pending", R"(,"category":"hazard")") + "," + matter(2, "archived", R"(,"category":"drill")")
                       + "," + matter(3, "processing") + "]"));
    // The last argument limits this answer to requests whose query has category=hazard. Other
    // requests for the same path still get the three matters above.
    w.server.on("GET", api("/dispatch/reports"), okJson("[" + matter(1, "pending", R"(,"category":"hazard")") + "]"),
                {{"category", "hazard"}});
    auto* page = openWorkspace(w);
    QVERIFY(page);
    // The overview is the chip without a category, so it is looked up with std::nullopt.
    auto* overview = page->chip(std::nullopt);
    // A matter of a status outside the table counts, but is in no column.
    QCOMPARE(overview->accessibleName(), QString("总览 3"));
    QVERIFY(!cardOf(page, 2));
    // Three matters are listed and the archived one is not drawn, which leaves 2 cards. The name
    // pattern keeps other Card widgets on the page out of the count.
    QCOMPARE(page->findChildren<Card*>(QRegularExpression("^matterCard_")).size(), 2);
    // On the overview every card carries its category.
    QVERIFY(cardOf(page, 1)->findChild<QWidget*>(QStringLiteral("categoryChip")));
    QVERIFY(cardOf(page, 3)->findChild<QWidget*>(QStringLiteral("categoryChip")));

    clickOn(page->chip(QStringLiteral("hazard")));
    // Data alone would not do, since the overview's list may still be on the board in that state.
    // Card 3 is not in the hazard list, so its absence shows that the filtered list has taken
    // over.
    QVERIFY(w.waitUntil([&] { return page->boardView()->state() == AsyncView::State::Data && !cardOf(page, 3); }));
    QCOMPARE(page->category(), std::optional<QString>("hazard"));
    QVERIFY(page->chip(QStringLiteral("hazard"))->isChecked());
    QVERIFY(!overview->isChecked());
    // The number follows the list now shown and is not a lasting total: it falls from 3 to 1 with
    // the filter on.
    QCOMPARE(overview->accessibleName(), QString("总览 1"));
    // With a category chosen, its cards no longer repeat it.
    QVERIFY(!cardOf(page, 1)->findChild<QWidget*>(QStringLiteral("categoryChip")));
    QCOMPARE(w.server.requests("GET", api("/dispatch/reports")).last().queryValue("category"), QString("hazard"));
    // The category chips carry no number.
    QCOMPARE(page->chip(QStringLiteral("hazard"))->accessibleName(), QString("隐患"));

    // Back to the overview: its cached list at once, without a request.
    const int asked = w.gets("/dispatch/reports");
    // The request count was taken before this click, so an unchanged count after settling shows
    // that card 3 came back from the cached list.
    clickOn(overview);
    w.settle();
    QVERIFY(cardOf(page, 3));
    QCOMPARE(w.gets("/dispatch/reports"), asked);
}

void DispatchWorkspacePageTest::statisticsAndMonthLine_data()
{
    // Each row gives the raw JSON of the answer's data, the three figures' accessible names in
    // order, and the month line's whole text.
    QTest::addColumn<QByteArray>("stats");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QString>("month"); // empty: no line
    QTest::newRow("empty object") << QByteArray("{}") << QStringList{"今日接报 0", "处理中 0", "今日闭环 0"} << "";
    // Data that is null is treated like an empty object: three zeros and no error.
    QTest::newRow("null data") << QByteArray("null") << QStringList{"今日接报 0", "处理中 0", "今日闭环 0"} << "";
    // The figures are printed as they were sent: the number 5 as "5", the string "2" without its
    // quotes, and 1.5 without rounding. An empty month list gives no month line.
    QTest::newRow("values in their JSON text form")
        << QByteArray(R"({"today_total":5,"processing":"2","today_done":1.5,"month_by_category":[]})")
        << QStringList{"今日接报 5", "处理中 2", "今日闭环 1.5"} << "";
    // A key that is null and a key that is missing, here today_done, both read as 0.
    QTest::newRow("null keys") << QByteArray(R"({"today_total":null,"processing":3})")
                               << QStringList{"今日接报 0", "处理中 3", "今日闭环 0"} << "";
    // Three forms of name in one line: "hazard" has a label and reads "隐患", "drill" has none here
    // and is shown as its raw code, and the entry without a category has an empty name. That empty
    // name is why two spaces stand before the last 2.
    QTest::newRow("the month") << QByteArray(R"({"month_by_category":[{"category":"hazard","c":3},{"category":"drill","c":1},{"c":2}]})")
                               << QStringList{"今日接报 0", "处理中 0", "今日闭环 0"} << "本月：隐患 3 · drill 1 ·  2";
}

void DispatchWorkspacePageTest::statisticsAndMonthLine()
{
    QFETCH(QByteArray, stats);
    QFETCH(QStringList, chips);
    QFETCH(QString, month);
    DispatchWorld w;
    w.server.on("GET", api("/dispatch/stats"), okJson(stats));
    auto* page = openWorkspace(w);
    QVERIFY(page);
    // The statistics answer separately from the list, so the page can be ready while this row is
    // still hidden.
    QVERIFY(w.waitUntil([&] { return page->statsRow()->isVisible(); }));
    QStringList shown;
    // Read in the same order as the expected "chips" column; the two lists are compared whole.
    for (const char* name : {"statToday", "statProcessing", "statDone"})
        shown << page->statsRow()->findChild<QWidget*>(QString::fromLatin1(name))->accessibleName();
    QCOMPARE(shown, chips);
    // The line is hidden, not shown empty, when there is nothing to list for the month.
    QCOMPARE(page->monthLine()->isVisible(), !month.isEmpty());
    if (!month.isEmpty())
        QCOMPARE(page->monthLine()->accessibleName(), month);
}

// Loads a board and figures, then starts a second load that is held back, to see what stays on
// screen during it and what each outcome leaves.
void DispatchWorkspacePageTest::reloadsKeepWhatIsShownAndFailuresHide()
{
    DispatchWorld w;
    w.server.on("GET", api("/dispatch/reports"), okJson("[" + matter(1, "pending") + "]"));
    w.server.on("GET", api("/dispatch/stats"), okJson(R"({"today_total":4,"month_by_category":[{"category":"hazard","c":3}]})"));
    auto* page = openWorkspace(w);
    QVERIFY(page);
    // The month line must be visible first, or the later check that it stays would prove nothing.
    QVERIFY(w.waitUntil([&] { return page->monthLine()->isVisible(); }));

    // While both reload, the old board and figures stay.
    auto gate = FakeGate::create();
    // One gate holds both answers, so both requests remain under way until it opens. The list will
    // succeed and the statistics will fail.
    w.server.on("GET", api("/dispatch/reports"), okJson("[" + matter(2, "pending") + "]").heldBy(gate));
    w.server.on("GET", api("/dispatch/stats"), FakeResponse::json(R"({"code":500,"msg":"统计失败"})").heldBy(gate));
    // The realtime event starts both reloads, unlike the refresh button, which asks for the list
    // only.
    QVERIFY(w.store->hooks().dispatchRealtime("dispatch_updated", Json::object(), *w.store));
    // Makes sure the reload has begun; without this the checks below could run on the page before
    // anything was asked.
    QVERIFY(w.waitUntil([&] { return w.store->read(dispatchStatsProvider).isReloading(); }));
    w.settle();
    QVERIFY(cardOf(page, 1));
    QVERIFY(page->statsRow()->isVisible());
    QVERIFY(page->monthLine()->isVisible());

    // The new list replaces the board; a failed statistics reload hides both rows.
    gate->open();
    // The two answers are handled independently, so the wait covers both results: the new card
    // drawn and the figures gone.
    QVERIFY(w.waitUntil([&] { return cardOf(page, 2) && !page->statsRow()->isVisible(); }));
    QVERIFY(!page->monthLine()->isVisible());
    QVERIFY(!cardOf(page, 1));
}

void DispatchWorkspacePageTest::refreshReloadsTheShownListOnly()
{
    DispatchWorld w;
    w.server.on("GET", api("/dispatch/stats"), okJson(R"({"today_total":4})"));
    auto* page = openWorkspace(w);
    QVERIFY(page);
    clickOn(page->chip(QStringLiteral("dispute")));
    // The chip starts a load of its own. It must be over before the counts below are taken, or its
    // request could be mistaken for the refresh's.
    QVERIFY(w.waitUntil([&] { return !w.store->read(dispatchReportsProvider(QStringLiteral("dispute"))).isFetching(); }));
    w.settle();
    // Counts the requests for this path whatever their category. One more after the click, with
    // "dispute" as the last one's category, shows that the overview's list was not asked for as
    // well.
    const int overview = w.server.requests("GET", api("/dispatch/reports")).size();
    const int stats = w.gets("/dispatch/stats");
    clickOn(page->refreshButton());
    QVERIFY(w.waitUntil([&] { return w.gets("/dispatch/reports") == overview + 1; }));
    w.settle();
    QCOMPARE(w.server.requests("GET", api("/dispatch/reports")).last().queryValue("category"), QString("dispute"));
    // The statistics keep their values and are not asked for.
    QCOMPARE(w.gets("/dispatch/stats"), stats);
    QVERIFY(page->statsRow()->isVisible());
    QCOMPARE(page->statsRow()->findChild<QWidget*>(QStringLiteral("statToday"))->accessibleName(), QString("今日接报 4"));
}

// The rows fit four rules. Claim needs a pending matter and either admin or ops, or a dispatcher
// when it is unassigned or already his. Progress needs "processing", and sending back needs
// "done", with admin, ops or the follower himself. Assigning is open to admin, ops, leader and
// dept_leader on a matter that is not done. A new role or status should get rows for each rule it
// touches.
void DispatchWorkspacePageTest::actionArea_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("assignee"); // "", "self" (id 7) or "other" (id 9)
    QTest::addColumn<QStringList>("shown");

    const QStringList none;
    QTest::newRow("dispatcher, pending, nobody") << "dispatcher" << "pending" << QByteArray() << QStringList{"claim"};
    QTest::newRow("dispatcher, pending, his") << "dispatcher" << "pending" << QByteArray("self") << QStringList{"claim"};
    // A dispatcher may not take over a pending matter that somebody else already holds; admin and
    // ops may, as their rows below show.
    QTest::newRow("dispatcher, pending, another's") << "dispatcher" << "pending" << QByteArray("other") << none;
    QTest::newRow("dispatcher, processing, his") << "dispatcher" << "processing" << QByteArray("self") << QStringList{"progress"};
    QTest::newRow("dispatcher, processing, another's") << "dispatcher" << "processing" << QByteArray("other") << none;
    QTest::newRow("dispatcher, done, his") << "dispatcher" << "done" << QByteArray("self") << QStringList{"sendBack"};
    QTest::newRow("admin, pending, another's") << "admin" << "pending" << QByteArray("other") << QStringList{"claim", "assign"};
    QTest::newRow("ops, pending, another's") << "ops" << "pending" << QByteArray("other") << QStringList{"claim", "assign"};
    QTest::newRow("admin, processing, another's") << "admin" << "processing" << QByteArray("other") << QStringList{"progress", "assign"};
    QTest::newRow("ops, done, nobody") << "ops" << "done" << QByteArray() << QStringList{"sendBack"};
    // The actions tied to a status disappear with an unknown one, but assigning stays, because
    // only "done" rules it out.
    QTest::newRow("admin, unknown status") << "admin" << "archived" << QByteArray("other") << QStringList{"assign"};
    QTest::newRow("leader, pending, nobody") << "leader" << "pending" << QByteArray() << QStringList{"assign"};
    // Being the assignee does not let a leader claim; compare the dispatcher's row, where it does.
    QTest::newRow("leader, pending, his") << "leader" << "pending" << QByteArray("self") << QStringList{"assign"};
    QTest::newRow("dept_leader, pending, nobody") << "dept_leader" << "pending" << QByteArray() << QStringList{"assign"};
    QTest::newRow("leader, processing, his") << "leader" << "processing" << QByteArray("self") << QStringList{"progress", "assign"};
    QTest::newRow("leader, processing, another's") << "leader" << "processing" << QByteArray("other") << QStringList{"assign"};
    QTest::newRow("leader, done, his") << "leader" << "done" << QByteArray("self") << QStringList{"sendBack"};
    // Neither assigning nor sending back is left: the matter is done and somebody else's.
    QTest::newRow("dept_leader, done, another's") << "dept_leader" << "done" << QByteArray("other") << none;
    QTest::newRow("driver, processing, another's") << "driver" << "processing" << QByteArray("other") << none;
    QTest::newRow("driver, processing, his") << "driver" << "processing" << QByteArray("self") << QStringList{"progress"};
    QTest::newRow("driver, pending, nobody") << "driver" << "pending" << QByteArray() << none;
    QTest::newRow("safety officer, done, his") << "safety_officer" << "done" << QByteArray("self") << QStringList{"sendBack"};
}

void DispatchWorkspacePageTest::actionArea()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(QByteArray, assignee);
    QFETCH(QStringList, shown);
    // The signed-in user has id 7, so an assignee_id of 7 is "self" and 9 is "other".
    DispatchWorld w(role, 7);
    // Builds the extra fields for matter(): "other" gives ,"assignee_id":9,"assignee_name":"某人".
    // The leading comma belongs there because the text is added after fields already written. An
    // empty assignee adds nothing, which leaves the matter unassigned.
    const QByteArray who = assignee.isEmpty() ? QByteArray()
                                              : R"(,"assignee_id":)" + QByteArray(assignee == "self" ? "7" : "9")
                                                    + R"(,"assignee_name":"某人")";
    const QByteArray record = matter(5, status.toUtf8(), who);
    // The card says pending; the actions follow the fetched record's status.
    auto* dialog = openServedMatter(w, matter(5, "pending"), record);
    QVERIFY(dialog);
    // Compared as a whole list, so an action too many fails the row just as a missing one does.
    QCOMPARE(shownActions(dialog), shown);
    // Assignees are asked for only by those who assign.
    QCOMPARE(w.gets("/dispatch/assignees"), role == u"admin" || role == u"ops" || role == u"leader" || role == u"dept_leader" ? 1 : 0);
    // When no action is allowed the whole area goes, not just the parts in it.
    QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("actionArea"))->isVisibleTo(dialog), !shown.isEmpty());
}

void DispatchWorkspacePageTest::dialogShowsTheCardUntilTheDetailAnswers()
{
    DispatchWorld w(QStringLiteral("dispatcher"), 7);
    // The card's record and the detail below differ in description, status and follower, so each
    // check can tell which of the two the dialog is showing.
    w.server.on("GET", api("/dispatch/reports"),
                okJson("[" + matter(5, "pending", R"(,"category":"hazard","description":"卡片描述","location":"北坡")") + "]"));
    auto gate = FakeGate::create();
    w.server.on("GET", api("/dispatch/reports/5"),
                okJson(matter(5, "processing", R"(,"category":"hazard","description":"最新描述","assignee_id":7,"assignee_name":"测试用户",)"
                                               R"("photos":"[\"/uploads/a.jpg\",\"/uploads/b.jpg\"]")"))
                    .heldBy(gate));
    auto* page = openWorkspace(w);
    QVERIFY(page);
    // The click is made here and not through openMatter(), which waits for the detail that the
    // gate is still holding.
    clickOn(cardOf(page, 5));
    auto* dialog = qobject_cast<DispatchWorkspaceDialog*>(w.topEntry());
    QVERIFY(dialog);
    // The request has reached the server but has no answer yet, so the checks that follow see the
    // dialog in between.
    QVERIFY(w.waitUntil([&] { return w.gets("/dispatch/reports/5") == 1; }));
    QStringList texts = shownTexts(dialog);
    QVERIFY(texts.contains(QStringLiteral("卡片描述")));
    QVERIFY(texts.contains(QStringLiteral("上报：张三 · 2024-03-05 · 北坡")));
    QVERIFY(texts.contains(QStringLiteral("暂无进度记录")));
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("detailSpinner"))->isVisibleTo(dialog));
    // Taken from the card's record: pending and unassigned, which a dispatcher may claim.
    QCOMPARE(shownActions(dialog), QStringList{"claim"});
    QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("categoryChip"))->accessibleName(), QString("隐患"));

    gate->open();
    QVERIFY(w.waitUntil([&] { return !dialog->isFetchingDetail(); }));
    w.settle();
    // The texts are collected again, since the earlier list is a copy from before the answer.
    texts = shownTexts(dialog);
    QVERIFY(texts.contains(QStringLiteral("最新描述")));
    QVERIFY(texts.contains(QStringLiteral("跟进：测试用户")));
    const QList<MediaThumbnail*> photos = dialog->findChildren<MediaThumbnail*>();
    QCOMPARE(photos.size(), 2);
    QCOMPARE(photos[0]->path(), QString("/uploads/a.jpg"));
    QCOMPARE(photos[0]->width(), 72);
    // The detail says processing with follower 7, the user himself, so "claim" gives way to
    // "progress".
    QCOMPARE(shownActions(dialog), QStringList{"progress"});
    QVERIFY(!w.currentSnack());

    // A failed detail keeps the card's record, without a message.
    dialog->dismiss();
    // The old dialog must be gone before the matter is opened again, or topEntry() could return it
    // in place of the new one.
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    w.server.on("GET", api("/dispatch/reports/5"), FakeResponse::json(R"({"code":500,"msg":"详情失败"})"));
    auto* again = openMatter(w, page, 5);
    QVERIFY(again);
    QVERIFY(shownTexts(again).contains(QStringLiteral("卡片描述")));
    // The spinner is removed after a failure too; the dialog does not look as if it were still
    // loading.
    QVERIFY(!again->findChild<QWidget*>(QStringLiteral("detailSpinner")));
    // Back to the card's own status, as nothing from the earlier, successful detail is carried
    // over.
    QCOMPARE(shownActions(again), QStringList{"claim"});
    QVERIFY(!w.currentSnack());
}

void DispatchWorkspacePageTest::claimClosesAndReloadsBoardAndStatistics()
{
    DispatchWorld w(QStringLiteral("dispatcher"), 7);
    DispatchWorkspacePage* page = nullptr;
    auto* dialog = openServedMatter(w, matter(5, "pending"), matter(5, "pending"), &page);
    QVERIFY(dialog);
    // Counted after the dialog is open, so the loads made on the way there are not taken for the
    // claim's refresh.
    const int lists = w.gets("/dispatch/reports");
    const int stats = w.gets("/dispatch/stats");
    // Replaced before the click, because the reload follows as soon as the claim succeeds and must
    // already find the matter in its new status.
    w.server.on("GET", api("/dispatch/reports"), okJson("[" + matter(5, "processing", R"(,"assignee_name":"测试用户")") + "]"));
    clickOn(dialog->claimButton());
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    // Only the status is sent; the body names no assignee. If nothing was posted, value(0) gives
    // an empty default and the comparison fails instead of reading past the list.
    QCOMPARE(DispatchWorld::bodyOf(w.posts("/dispatch/reports/5/status").value(0)), jr::parse(R"({"status":"processing"})"));
    QVERIFY(w.waitUntil([&] { return w.gets("/dispatch/reports") == lists + 1 && w.gets("/dispatch/stats") == stats + 1; }));
    // The column is tested first because it may be null. A card that is missing for a moment is
    // harmless: isAncestorOf() gives false for null and the wait goes on.
    QVERIFY(w.waitUntil([&] { return page->column(QStringLiteral("processing")) && page->column(QStringLiteral("processing"))->isAncestorOf(cardOf(page, 5)); }));
    QCOMPARE(w.router->location(), QString("/dispatch/workspace"));
}

void DispatchWorkspacePageTest::progressStaysOpenAndBlankSendsNothing()
{
    DispatchWorld w(QStringLiteral("leader"), 7);
    const QByteArray record = matter(5, "processing", R"(,"assignee_id":7,"assignee_name":"测试用户",)"
                                                      R"("progress":[{"id":1,"content":"已到场","name":"测试用户","created_at":"2024-03-05 09:00:00"}])");
    DispatchWorkspacePage* page = nullptr;
    // The listed record has no progress lines, so the one line counted further down can only come
    // from the detail.
    auto* dialog = openServedMatter(w, matter(5, "processing", R"(,"assignee_id":7)"), record, &page);
    QVERIFY(dialog);

    // Blanks only: nothing is sent, nothing is said.
    dialog->progressField()->setText(QStringLiteral("   "));
    clickOn(dialog->submitProgressButton());
    w.settle();
    // Counted after settling, so a request sent with some delay would still be noticed.
    QCOMPARE(w.posts("/dispatch/reports/5/progress").size(), 0);
    QVERIFY(!w.currentSnack());
    QVERIFY(!dialog->isBusy());

    const int lists = w.gets("/dispatch/reports");
    // The spaces around the text must not reach the server; the body checked below holds the
    // trimmed text.
    dialog->progressField()->setText(QStringLiteral("  已联系地测科  "));
    clickOn(dialog->submitProgressButton());
    // The field is emptied only after a success, and is kept after a failure, so an empty field
    // marks the end of the request.
    QVERIFY(w.waitUntil([&] { return dialog->progressField()->text().isEmpty(); }));
    QCOMPARE(DispatchWorld::bodyOf(w.posts("/dispatch/reports/5/progress").value(0)), jr::parse(R"({"content":"已联系地测科"})"));
    // The dialog stays open with the lines it read when it opened; the board reloads.
    QCOMPARE(w.topEntry(), dialog);
    QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("progressLine")).size(), 1);
    QVERIFY(dialog->submitProgressButton()->isEnabled());
    QVERIFY(w.waitUntil([&] { return w.gets("/dispatch/reports") == lists + 1; }));
    // Still the one request made on opening. The detail is not read again after a progress, which
    // is why the line just sent is not among those shown.
    QCOMPARE(w.gets("/dispatch/reports/5"), 1);
}

void DispatchWorkspacePageTest::assignWaitsForAChoice()
{
    DispatchWorld w(QStringLiteral("admin"), 7);
    DispatchWorkspacePage* page = nullptr;
    auto* dialog = openServedMatter(w, matter(5, "pending"), matter(5, "pending"), &page);
    QVERIFY(dialog);
    // The assignees arrive by a request of their own, so the dialog can be open before the box is
    // filled.
    QVERIFY(w.waitUntil([&] { return dialog->assigneeBox()->count() == 2; }));
    // Nothing is chosen in advance: index -1 leaves the hint showing and the button disabled, so
    // nobody is assigned by a hasty press.
    QCOMPARE(dialog->assigneeBox()->currentIndex(), -1);
    QCOMPARE(dialog->assigneeBox()->placeholderText(), QString("选择调度员"));
    QVERIFY(!dialog->assignButton()->isEnabled());
    QCOMPARE(dialog->assigneeBox()->itemText(1), QString("领导乙"));

    // Setting the index in code does not emit activated(), which Qt sends only for a choice by the
    // user. The next line emits it by hand to stand for that choice.
    dialog->assigneeBox()->setCurrentIndex(1);
    Q_EMIT dialog->assigneeBox()->activated(1);
    QVERIFY(dialog->assignButton()->isEnabled());
    clickOn(dialog->assignButton());
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    // The body carries the person's id, 4, and not the row 1 that was chosen.
    QCOMPARE(DispatchWorld::bodyOf(w.posts("/dispatch/reports/5/assign").value(0)), jr::parse(R"({"assignee_id":4})"));

    // When the list cannot be had, the choice holds only its hint.
    w.server.on("GET", api("/dispatch/assignees"), FakeResponse::json(R"({"code":500,"msg":"获取失败"})"));
    auto* again = openMatter(w, page, 5);
    QVERIFY(again);
    // A second request shows that each opening asks for the assignees anew, so the failing answer
    // is the one in use here.
    QVERIFY(w.waitUntil([&] { return w.gets("/dispatch/assignees") == 2; }));
    w.settle();
    QCOMPARE(again->assigneeBox()->count(), 0);
    QCOMPARE(again->assigneeBox()->placeholderText(), QString("选择调度员"));
    QVERIFY(!again->assignButton()->isEnabled());
    QVERIFY(!w.currentSnack());
}

void DispatchWorkspacePageTest::failedActionKeepsTheDialog()
{
    DispatchWorld w(QStringLiteral("admin"), 7);
    // The wildcard makes every action under this path fail, whether it assigns, records progress
    // or changes the status. The message starts with "Exception: ", which must not appear in what
    // the user reads.
    w.server.on("POST", api("/dispatch/*"), FakeResponse::json(R"({"code":400,"msg":"Exception: 事项已变更"})"));
    DispatchWorkspacePage* page = nullptr;
    auto* dialog = openServedMatter(w, matter(5, "processing"), matter(5, "processing"), &page);
    QVERIFY(dialog);
    QVERIFY(w.waitUntil([&] { return dialog->assigneeBox()->count() == 2; }));
    // Taken before any action; the end of the test compares against them to show that a failure
    // reloads nothing.
    const int lists = w.gets("/dispatch/reports");
    const int stats = w.gets("/dispatch/stats");

    // The choice and the text are both filled in before the first failure, so that one failed
    // action is seen to leave the other's input alone as well.
    dialog->assigneeBox()->setCurrentIndex(0);
    Q_EMIT dialog->assigneeBox()->activated(0);
    dialog->progressField()->setText(QStringLiteral("已到场"));
    clickOn(dialog->assignButton());
    QVERIFY(w.snackReads(QStringLiteral("事项已变更")));
    QCOMPARE(w.topEntry(), dialog);
    QCOMPARE(dialog->assigneeBox()->currentIndex(), 0);
    QCOMPARE(dialog->progressField()->text(), QString("已到场"));
    QVERIFY(dialog->assignButton()->isEnabled());
    // Without a msg, the call's own text; the field is kept after a failed progress too.
    w.server.on("POST", api("/dispatch/*"), FakeResponse::json(R"({"code":500})"));
    clickOn(dialog->submitProgressButton());
    QVERIFY(w.snackReads(QStringLiteral("更新失败")));
    QCOMPARE(dialog->progressField()->text(), QString("已到场"));
    // Each kind of action has its own fallback text: "更新失败" for progress, "操作失败" for a change of
    // status.
    clickOn(dialog->closeMatterButton());
    QVERIFY(w.snackReads(QStringLiteral("操作失败")));
    QCOMPARE(w.topEntry(), dialog);
    // Nothing was refreshed.
    w.settle();
    QCOMPARE(w.gets("/dispatch/reports"), lists);
    QCOMPARE(w.gets("/dispatch/stats"), stats);
}

void DispatchWorkspacePageTest::oneRequestAtATime()
{
    DispatchWorld w(QStringLiteral("admin"), 7);
    auto gate = FakeGate::create();
    w.server.on("POST", api("/dispatch/*"), FakeResponse::json(R"({"code":200,"msg":"ok"})").heldBy(gate));
    DispatchWorkspacePage* page = nullptr;
    auto* dialog = openServedMatter(w, matter(5, "processing"), matter(5, "processing"), &page);
    QVERIFY(dialog);
    QVERIFY(w.waitUntil([&] { return dialog->assigneeBox()->count() == 2; }));
    // The choice is needed for the check below: without it the assign button would be disabled
    // anyway and would prove nothing about the running request.
    dialog->assigneeBox()->setCurrentIndex(0);
    Q_EMIT dialog->assigneeBox()->activated(0);

    // A double click on "提交进度" records the line once; every action waits meanwhile.
    dialog->progressField()->setText(QStringLiteral("已到场"));
    clickOn(dialog->submitProgressButton());
    clickOn(dialog->submitProgressButton());
    // The keyboard is a second way to press the button and must be held off like the mouse.
    QTest::keyClick(dialog->submitProgressButton(), Qt::Key_Space);
    QVERIFY(w.waitUntil([&] { return w.posts("/dispatch/reports/5/progress").size() == 1; }));
    QVERIFY(dialog->isBusy());
    for (QPushButton* b : {dialog->submitProgressButton(), dialog->closeMatterButton(), dialog->assignButton()})
        QVERIFY(!b->isEnabled());
    // Both presses come while the progress is still held. They must be dropped, not kept for
    // later; the zero counts after the gate opens show it.
    clickOn(dialog->closeMatterButton());
    clickOn(dialog->assignButton());
    gate->open();
    QVERIFY(w.waitUntil([&] { return !dialog->isBusy(); }));
    // Gives a wrongly queued request time to reach the server before the counts are read.
    w.settle();
    QCOMPARE(w.submissions("/dispatch/reports/5/progress"), 1);
    QCOMPARE(w.posts("/dispatch/reports/5/status").size(), 0);
    QCOMPARE(w.posts("/dispatch/reports/5/assign").size(), 0);
    // Open again, the buttons take presses again.
    QVERIFY(dialog->submitProgressButton()->isEnabled());
    QVERIFY(dialog->closeMatterButton()->isEnabled());
    QVERIFY(dialog->assignButton()->isEnabled());
    // The same rule for an action that closes the dialog: two presses, one status request.
    clickOn(dialog->closeMatterButton());
    clickOn(dialog->closeMatterButton());
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    w.settle();
    QCOMPARE(w.submissions("/dispatch/reports/5/status"), 1);
}

void DispatchWorkspacePageTest::holdsEveryWayOutMidRequest_data()
{
    QTest::addColumn<bool>("succeeds");
    // The ways out are tried in the same manner in both rows; only the held answer differs, and
    // with it what the dialog does afterwards.
    QTest::newRow("then succeeds") << true;
    QTest::newRow("then fails") << false;
}

void DispatchWorkspacePageTest::holdsEveryWayOutMidRequest()
{
    QFETCH(bool, succeeds);
    DispatchWorld w(QStringLiteral("dispatcher"), 7);
    auto gate = FakeGate::create();
    w.server.on("POST", api("/dispatch/*"),
                FakeResponse::json(succeeds ? R"({"code":200,"msg":"ok"})" : R"({"code":400,"msg":"已被他人领取"})").heldBy(gate));
    DispatchWorkspacePage* page = nullptr;
    auto* dialog = openServedMatter(w, matter(5, "pending"), matter(5, "pending"), &page);
    QVERIFY(dialog);
    // A claim that succeeds destroys the dialog, and a QPointer then turns null by itself. After
    // the gate opens, the plain pointers `dialog` and `close` may be used only in the branch where
    // the claim failed.
    QPointer<OverlayEntry> entry(dialog);
    clickOn(dialog->claimButton());
    // Only once the POST has arrived is the dialog surely in the middle of its request.
    QVERIFY(w.waitUntil([&] { return w.posts("/dispatch/reports/5/status").size() == 1; }));
    // The claim runs: the kit knows it by itself, and every way out leaves the dialog open.
    QVERIFY(dialog->isBusy());
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The router must refuse as well: pop() returns false, and the page underneath stays where it
    // is.
    QVERIFY(!w.router->pop());
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(dialog->cancelButton(), close);
    QVERIFY(!close->isEnabled());
    // click() on a disabled button does nothing in Qt, so this adds the programmatic press to the
    // ways tried.
    close->click();
    // Lets a close that was merely queued take effect, so the check below would catch it.
    QCoreApplication::processEvents();
    QVERIFY(entry && !entry->isClosed());
    QCOMPARE(w.topEntry(), entry.data());
    w.dropSnacks();
    const int stats = w.gets("/dispatch/stats");
    gate->open();
    if (succeeds) {
        // The claim closes the dialog and refreshes what it changed.
        QVERIFY(w.waitUntil([&] { return !entry; }));
        QVERIFY(w.waitUntil([&] { return w.gets("/dispatch/stats") == stats + 1; }));
    } else {
        // The refusal is told in the dialog, which stays for another try.
        QVERIFY(w.waitUntil([&] { return w.snackReads(QStringLiteral("已被他人领取")); }));
        // All three matter: the dialog still exists, it was not closed, and it is free to send
        // again.
        QVERIFY(entry && !entry->isClosed() && !entry->isBusy());
        QVERIFY(close->isEnabled());
        QVERIFY(dialog->claimButton()->isEnabled());
    }
    // True for both outcomes: no attempt to leave was remembered and carried out on the page once
    // the request ended.
    QCOMPARE(w.router->currentPage(), page);
}

void DispatchWorkspacePageTest::accessibleNames()
{
    DispatchWorld w(QStringLiteral("admin"), 7);
    w.server.on("GET", api("/dispatch/reports"), okJson("[" + matter(5, "done") + "," + matter(6, "pending") + "]"));
    w.server.on("GET", api("/dispatch/reports/5"), okJson(matter(5, "done")));
    auto* page = openWorkspace(w);
    QVERIFY(page);
    QCOMPARE(page->chip(std::nullopt)->accessibleName(), QString("总览 2"));
    // Reads the state through the accessibility interface, as a screen reader would, and not from
    // the widget's own isChecked().
    QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(page->chip(std::nullopt));
    QVERIFY(chip->state().checked);
    // A card's accessible name joins the title with the label of its status, so the column it
    // stands in need not be seen.
    QCOMPARE(cardOf(page, 5)->accessibleName(), QString("事项5 已完成"));
    QCOMPARE(cardOf(page, 6)->accessibleName(), QString("事项6 待处理"));
    auto* dialog = openMatter(w, page, 5);
    QVERIFY(dialog);
    QCOMPARE(dialog->sendBackButton()->accessibleName(), QString("退回待处理"));
    QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("closeButton"))->text(), QString("关闭"));
    QCOMPARE(dialog->title(), QString("事项5"));
    // The action sends the matter back and closes.
    clickOn(dialog->sendBackButton());
    QVERIFY(w.waitUntil([&] { return !w.topEntry(); }));
    // Sending back uses the same path as the claim, with "pending" as the new status. Matter 5 has
    // no assignee set here, and the admin may send it back all the same.
    QCOMPARE(DispatchWorld::bodyOf(w.posts("/dispatch/reports/5/status").value(0)), jr::parse(R"({"status":"pending"})"));
}

// The .moc include below must stay after the class: with Q_OBJECT used in a .cpp file, the
// generated code needs the full class definition above it.
VARDELO_TEST_MAIN(DispatchWorkspacePageTest)
#include "dispatch_workspace_page_test.moc"
