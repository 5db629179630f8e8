/*
 * Opens the budget page on a fake server, clicks through it and checks what it shows and which
 * requests it sends. Each test that opens the page first registers the server's answers, then
 * opens it through the world's router, acts, and waits for a condition before comparing. The
 * overview and the content fetch the same month separately, so the GET counts tell which of them
 * asked. Failing calculations, late answers and roles without write access are played through the
 * same path. The fill-width test needs no page and calls the bar's static function directly.
 */
#include "budget_page_world.h"

#include "widgets/picker_chip.h"
#include "widgets/status_badge.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"

#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>

namespace {

// Waits for visibility, state and the end of the fetch together, because the state alone does not
// tell whether a newer list is still on its way. The month is read anew on each poll, so a change
// of month while waiting is followed. The result has to be checked by the caller.
bool budgetContentShows(BudgetTestWorld& w, BudgetPage* page, AsyncView::State state)
{
    return w.server.waitFor([&] {
        return page->content()->isVisibleTo(page) && page->content()->state() == state
            && !w.store->read(monthlyBudgetProvider(page->month())).isFetching();
    });
}

// A missing label gives a null string, which compares equal to an empty one. The check of the base
// line relies on this to mean "no such label".
QString budgetRowText(QWidget* row, const char* name)
{
    auto* l = row->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

// The colour is checked by the role name kept in the "fg" property, not by pixels. A missing label
// or property reads as an empty string.
QString budgetRowRole(QWidget* row, const char* name)
{
    auto* l = row->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->property("fg").toString() : QString();
}

// No picker may be open beforehand, or the first wait would pass on the old one. A failing QVERIFY
// returns from this helper only, so the calling test runs on although it is already marked as
// failed.
void pickBudgetDay(BudgetTestWorld& w, BudgetPage* page, QDate day)
{
    page->monthChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    w.picker()->calendar()->setSelectedDate(day);
    QTest::mouseClick(w.picker()->confirmButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.picker() == nullptr; }));
}

} // namespace

class BudgetPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs slots by name: the one ending in _data fills the table, then its partner runs
    // once for each row.
    void fillWidthIsAbsoluteAndClamped_data();
    void fillWidthIsAbsoluteAndClamped();
    void opensOnCurrentMonthWithPlaceholderAndOverview();
    void overviewShowsOnlyItsLatestRequest();
    void calculationShowsTheFreshListUntilAnotherMonthIsPicked();
    void failedCalculationStillShowsTheMonth_data();
    void failedCalculationStillShowsTheMonth();
    void vehicleRowsFollowTheVariance();
    void importedMonthIsShownAtOnce();
    void writesAreOfferedOnlyToLedgerManagers_data();
    void writesAreOfferedOnlyToLedgerManagers();
};

// A full budget is 200 wide and the bar ends at 300: 1200 of 1000 gives 1.2 × 200 = 240, and 1500
// of 1000 reaches the end exactly.
void BudgetPageTest::fillWidthIsAbsoluteAndClamped_data()
{
    QTest::addColumn<double>("actual");
    QTest::addColumn<double>("budget");
    QTest::addColumn<double>("fill");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("120 %") << 1200.0 << 1000.0 << 240.0;
    QTest::newRow("50 %") << 500.0 << 1000.0 << 100.0;
    QTest::newRow("150 % fills 300") << 1500.0 << 1000.0 << 300.0;
    // Unclamped this would be 9 × 200 = 1800.
    QTest::newRow("beyond 150 %") << 9000.0 << 1000.0 << 300.0;
    // With a budget of zero or less there is no usable ratio, so the bar stays empty even though
    // money was spent.
    QTest::newRow("budget 0") << 500.0 << 0.0 << 0.0;
    QTest::newRow("budget negative") << 500.0 << -10.0 << 0.0;
    QTest::newRow("actual negative") << -100.0 << 1000.0 << 0.0;
    // NaN fails every ordered comparison, so a clamp built from comparisons alone can let it
    // through. Both operands are tried.
    QTest::newRow("actual not a number") << nan << 1000.0 << 0.0;
    QTest::newRow("budget not a number") << 100.0 << nan << 0.0;
}

void BudgetPageTest::fillWidthIsAbsoluteAndClamped()
{
    QFETCH(double, actual);
    QFETCH(double, budget);
    QFETCH(double, fill);
    // QCOMPARE on doubles allows a tiny relative error, which absorbs rounding in 1.2 × 200.
    // Against an expected 0 there is no such slack.
    QCOMPARE(BudgetRatioBar::fillWidth(actual, budget), fill);
}

void BudgetPageTest::opensOnCurrentMonthWithPlaceholderAndOverview()
{
    BudgetTestWorld w;
    // The single item does not add up to the month's totals of 12,000 and 13,000, so the texts
    // below can only come from the totals.
    w.serveList("2025-03", budgetMonth(Json::array({budgetItem(1, 1000, 1200, 200)})));
    auto* page = w.open<BudgetPage>(QStringLiteral("/ledger/budget"));
    QCOMPARE(page->appBar()->title(), QStringLiteral("维修预算管理"));
    QCOMPARE(page->monthChip()->text(), QStringLiteral("2025-03"));
    QVERIFY(page->placeholder()->isVisible());
    QVERIFY(!page->content()->isVisible());
    QVERIFY(LedgerTestWorld::showsText(page->placeholder(), QStringLiteral("选择月份后点击\"计算预算\"")));
    QCOMPARE(page->configButton()->toolTip(), QStringLiteral("增幅配置"));
    QCOMPARE(page->importButton()->toolTip(), QStringLiteral("导入基准数据"));
    QCOMPARE(page->importButton()->accessibleName(), QStringLiteral("导入基准数据"));

    // The overview asks for itself; the content's query is not read behind the placeholder.
    QVERIFY(w.server.waitFor([&] { return page->overviewActual()->isVisible(); }));
    QCOMPARE(page->overviewBudget()->text(), QStringLiteral("本月总预算 ¥12,000.00"));
    QCOMPARE(page->overviewActual()->text(), QStringLiteral("总实际 ¥13,000.00"));
    // 13,000 spent against 12,000 planned is over, which turns the amount to the danger role and
    // shows the extra marker.
    QCOMPARE(page->overviewActual()->property("fg").toString(), QStringLiteral("danger"));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("budgetOverviewOver"))->isVisible());
    // Settling first gives an unwanted second request the chance to appear before the count is
    // taken.
    w.settle();
    QCOMPARE(w.listGets(QStringLiteral("2025-03")), 1);

    // The month picker starts in 2020.
    page->monthChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    QVERIFY(LedgerTestWorld::showsText(w.picker(), QStringLiteral("选择预算月份")));
    // The picker stands on the world's fixed today, and its last day is the same date one year
    // later.
    QCOMPARE(w.picker()->calendar()->selectedDate(), QDate(2025, 3, 9));
    QCOMPARE(w.picker()->calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(w.picker()->calendar()->maximumDate(), QDate(2026, 3, 9));
    // Cancelling must leave the month alone and send nothing, hence the unchanged count below.
    QTest::mouseClick(w.picker()->cancelButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.picker() == nullptr; }));
    w.settle();
    QCOMPARE(w.listGets(QStringLiteral("2025-03")), 1);
}

// Three months get three kinds of answer: March is held back, April fails and May succeeds. The
// totals of March and May differ, so a late March answer that got through would change the text.
void BudgetPageTest::overviewShowsOnlyItsLatestRequest()
{
    BudgetTestWorld w;
    // The test keeps its own pointer to the gate, since it has to open it after the answer has
    // been registered.
    const auto first = FakeGate::create();
    w.serveList("2025-03", budgetMonth(Json::array(), 500, 400), first);
    w.server.on("GET", BudgetTestWorld::listPath(QStringLiteral("2025-04")),
                FakeResponse::json(R"({"code":500,"msg":"无数据"})"));
    w.serveList("2025-05", budgetMonth(Json::array(), 800, 800));
    auto* page = w.open<BudgetPage>(QStringLiteral("/ledger/budget"));
    auto* none = page->findChild<QLabel*>(QStringLiteral("budgetOverviewNone"));
    // March is still unanswered here, so waiting shows the same text as having no data.
    QVERIFY(none->isVisible());
    QCOMPARE(none->text(), QStringLiteral("暂无预算数据，请先导入基准数据"));

    // A failure reads like no data.
    pickBudgetDay(w, page, QDate(2025, 4, 2));
    // The request has to be seen first. Otherwise the next wait could pass before the fetch had
    // even begun.
    QVERIFY(w.server.waitFor([&] { return w.listGets(QStringLiteral("2025-04")) == 1; }));
    // The first month's answer is still held: wait for this one's alone.
    QVERIFY(w.server.waitFor(
        [&] { return !w.store->read(monthlyBudgetProvider(QStringLiteral("2025-04"))).isFetching(); }));
    // Lets updates already queued for the page run, so the label is checked after the failure has
    // reached it.
    QCoreApplication::processEvents();
    QVERIFY(none->isVisible());

    // The slow first answer comes last and is not shown.
    pickBudgetDay(w, page, QDate(2025, 5, 2));
    QVERIFY(w.server.waitFor([&] { return page->overviewActual()->isVisible(); }));
    QCOMPARE(page->overviewBudget()->text(), QStringLiteral("本月总预算 ¥800.00"));
    // The held answer must really be delivered before the second comparison, or that comparison
    // would prove nothing.
    first->open();
    testsupport::finishRequests(*w.app);
    w.settle();
    QCOMPARE(page->overviewBudget()->text(), QStringLiteral("本月总预算 ¥800.00"));
    // Even is not over.
    QCOMPARE(page->overviewActual()->property("fg").toString(), QStringLiteral("success"));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("budgetOverviewOver"))->isVisible());
}

void BudgetPageTest::calculationShowsTheFreshListUntilAnotherMonthIsPicked()
{
    BudgetTestWorld w;
    w.serveList("2025-03", budgetMonth(Json::array({budgetItem(1, 1000, 1200, 200)})));
    w.serveCalculation("2025-03", ledgerPageOk(Json::array(), QStringLiteral("已计算1辆车的预算")));
    auto* page = w.open<BudgetPage>(QStringLiteral("/ledger/budget"));
    // Waiting for the overview's own request fixes the starting count at 1, on which the later
    // total of 3 is built.
    QVERIFY(w.server.waitFor([&] { return w.listGets(QStringLiteral("2025-03")) == 1; }));

    page->calculateButton()->click();
    QVERIFY(budgetContentShows(w, page, AsyncView::State::Data));
    QVERIFY(!page->placeholder()->isVisible());
    const QList<FakeRequest> posts = w.server.requests("POST", BudgetTestWorld::calculatePath(QStringLiteral("2025-03")));
    QCOMPARE(posts.size(), 1);
    // The month travels in the path, so the POST carries no body.
    QVERIFY(posts[0].body.isEmpty());
    QCOMPARE(page->vehicleRows().size(), 1);
    QVERIFY(w.snacks.isEmpty()); // a calculation that worked says nothing
    // The overview is asked again.
    QVERIFY(w.server.waitFor([&] { return w.listGets(QStringLiteral("2025-03")) == 3; }));

    // Another day of the same month hides the content again.
    pickBudgetDay(w, page, QDate(2025, 3, 20));
    QVERIFY(page->placeholder()->isVisible());
    QVERIFY(!page->content()->isVisible());

    // The server's list changed meanwhile: calculating shows the new list, not the cached one.
    w.serveList("2025-03", budgetMonth(Json::array({budgetItem(1, 1000, 1200, 200), budgetItem(2, 1000, 500, -500)})));
    // The list served now has two items while the earlier one had one, so the row count tells a
    // fresh list from a cached one.
    page->calculateButton()->click();
    // The second POST is awaited before the content, so the check cannot be met by what the first
    // calculation left behind.
    QVERIFY(w.server.waitFor([&] { return w.calculations(QStringLiteral("2025-03")) == 2; }));
    QVERIFY(budgetContentShows(w, page, AsyncView::State::Data));
    QCOMPARE(page->vehicleRows().size(), 2);

    // Always enabled: each press sends its own request.
    page->calculateButton()->click();
    page->calculateButton()->click();
    // Two calculations came before and two clicks follow each other without a wait: 2 + 2 = 4. A
    // button that ignored clicks while busy would stop at 3.
    QVERIFY(w.server.waitFor([&] { return w.calculations(QStringLiteral("2025-03")) == 4; }));
}

void BudgetPageTest::failedCalculationStillShowsTheMonth_data()
{
    QTest::addColumn<bool>("withItems");
    QTest::newRow("items") << true;
    QTest::newRow("no items") << false;
}

// The calculation's failure is reported, but the stored month is loaded and shown all the same. An
// empty month also counts as Data, with a label in place of the rows, not as a state of its own.
void BudgetPageTest::failedCalculationStillShowsTheMonth()
{
    QFETCH(bool, withItems);
    BudgetTestWorld w;
    w.serveList("2025-03", budgetMonth(withItems ? Json::array({budgetItem(1, 1000, 1000, 0)}) : Json::array()));
    w.serveCalculation("2025-03", R"({"code":400,"msg":"没有可用的基准数据"})");
    auto* page = w.open<BudgetPage>(QStringLiteral("/ledger/budget"));
    page->calculateButton()->click();
    QVERIFY(w.server.waitFor([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{QStringLiteral("没有可用的基准数据")});
    QVERIFY(budgetContentShows(w, page, AsyncView::State::Data));
    QCOMPARE(page->vehicleRows().size(), withItems ? 1 : 0);
    auto* empty = page->content()->findChild<QLabel*>(QStringLiteral("budgetEmpty"));
    // The label exists only for the empty month, so its presence is the exact opposite of having
    // items.
    QCOMPARE(empty != nullptr, !withItems);
    if (empty)
        QCOMPARE(empty->text(), QStringLiteral("暂无预算数据，请先导入基准数据"));
    QVERIFY(LedgerTestWorld::showsText(page->content(), QStringLiteral("车辆明细")));
}

void BudgetPageTest::vehicleRowsFollowTheVariance()
{
    BudgetTestWorld w;
    // Nothing was planned for this vehicle, yet 300 was spent: the bar stays empty although the
    // row counts as over budget.
    Json based = budgetItem(4, 0, 300, 300);
    based["base_monthly"] = 3000;
    based["vehicle_age"] = 6;
    // The rate is a fraction and is shown as a percentage: 0.055 becomes 5.5%.
    based["annual_increase_rate"] = 0.055;
    Json bare = budgetItem(5, 1000, 1000, 0);
    bare["variance"] = nullptr; // read as 0
    // Having a base cost is enough to show the base line. Age and rate are left out here and read
    // as 0年 and 0.0%.
    bare["base_monthly"] = 2500.5;
    // The rows add up to 4,000 planned and 4,000 spent, while the month says 3,000 for both. The
    // tiles must show the month's own figures.
    Json month = budgetMonth(Json::array({budgetItem(1, 1000, 1200, 200), budgetItem(2, 1000, 500, -500),
                                          budgetItem(3, 1000, 1000, 0), based}),
                             3000, 3000);
    // Adding an item leaves the totals as they are. Only the vehicle count goes from 4 to 5.
    month["items"].push_back(bare);
    w.serveList("2025-03", month);
    w.serveCalculation("2025-03", ledgerPageOk(Json::array()));
    auto* page = w.open<BudgetPage>(QStringLiteral("/ledger/budget"));
    page->calculateButton()->click();
    QVERIFY(budgetContentShows(w, page, AsyncView::State::Data));

    QStringList stats;
    for (SummaryTile* t : page->content()->findChildren<SummaryTile*>(QStringLiteral("budgetStat")))
        stats << t->label() + u'=' + t->value();
    QCOMPARE(stats, QStringList({QStringLiteral("月总预算=¥3,000.00"), QStringLiteral("月总实际=¥3,000.00"),
                                 QStringLiteral("差异=+¥0.00"), QStringLiteral("统计车辆=5 辆")}));

    // One line of expectations for each row, in the order served. The variance role also decides
    // whether the bar must report being over.
    struct Expect {
        const char* badge;
        ColorRole badgeRole;
        double fill;
        const char* variance;
        const char* varianceRole;
        const char* actualRole;
        const char* base; // none: no base line
    };
    // The fills follow actual / budget × 200: 240, 100, 200, 0 for the zero budget, and 200. An
    // even row keeps a neutral badge, but its variance still has the success role.
    const Expect expect[] = {
        {"超预算", ColorRole::Danger, 240, "+¥200.00", "danger", "danger", nullptr},
        {"节余", ColorRole::Success, 100, "-¥500.00", "success", "text", nullptr},
        {"持平", ColorRole::Text2, 200, "+¥0.00", "success", "text", nullptr},
        {"超预算", ColorRole::Danger, 0, "+¥300.00", "danger", "danger", "基准月费 ¥3,000.00 | 车龄 6年 | 增幅 5.5%"},
        {"持平", ColorRole::Text2, 200, "+¥0.00", "success", "text", "基准月费 ¥2,500.50 | 车龄 0年 | 增幅 0.0%"},
    };
    const QList<QWidget*> rows = page->vehicleRows();
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Expect& e = expect[i];
        QWidget* row = rows[i];
        // Vehicle ids run from 1 to 5 in the order served, so the plate number also proves that
        // the page keeps that order.
        QCOMPARE(budgetRowText(row, "budgetVehicle"), QStringLiteral("KT-%1 (矿用卡车)").arg(i + 1));
        auto* badge = row->findChild<StatusBadge*>(QStringLiteral("budgetBadge"));
        QCOMPARE(badge->label(), QString::fromUtf8(e.badge));
        QCOMPARE(badge->color(), AppColors::active().color(e.badgeRole));
        auto* bar = row->findChild<BudgetRatioBar*>();
        QCOMPARE(bar->fillWidth(), e.fill);
        // Being over is separate from the fill: the fourth row is over with a width of 0.
        QCOMPARE(bar->over(), QString::fromLatin1(e.varianceRole) == u"danger");
        QCOMPARE(budgetRowText(row, "budgetVariance"), QString::fromUtf8(e.variance));
        QCOMPARE(budgetRowRole(row, "budgetVariance"), QString::fromLatin1(e.varianceRole));
        QCOMPARE(budgetRowRole(row, "budgetActual"), QString::fromLatin1(e.actualRole));
        QCOMPARE(budgetRowText(row, "budgetBase"), e.base ? QString::fromUtf8(e.base) : QString());
    }
    QCOMPARE(budgetRowText(rows[0], "budgetAmount"), QStringLiteral("预算: ¥1,000.00"));
    QCOMPARE(budgetRowText(rows[0], "budgetActual"), QStringLiteral("实际: ¥1,200.00"));
    w.snapshot(QStringLiteral("budget_over_under_even"));
}

void BudgetPageTest::importedMonthIsShownAtOnce()
{
    BudgetTestWorld w;
    w.serveList("2025-03", budgetMonth(Json::array({budgetItem(1, 1000, 1200, 200)})));
    w.serveList("2025-05", budgetMonth(Json::array()));
    w.server.on("POST", QStringLiteral("/api/ledger/budget/import"), FakeResponse::json(ledgerPageOk(nullptr)));
    // The import succeeds and only the calculation after it fails, so the final message has to
    // tell both.
    w.serveCalculation("2025-03", R"({"code":500,"msg":"计算服务忙"})");
    auto* page = w.open<BudgetPage>(QStringLiteral("/ledger/budget"));
    // The month was read before, so a stale copy sits in the cache.
    QObject earlier;
    // Watching starts the fetch. Once the value has arrived the watch is dropped, so nobody keeps
    // March up to date while the page is on May.
    w.store->watch(monthlyBudgetProvider(QStringLiteral("2025-03")), &earlier, [] {});
    QVERIFY(w.server.waitFor([&] { return w.store->read(monthlyBudgetProvider(QStringLiteral("2025-03"))).hasValue(); }));
    w.store->unwatch(monthlyBudgetProvider(QStringLiteral("2025-03")), &earlier);
    // The page has to leave March first, or its return to March after the import could not be
    // seen.
    pickBudgetDay(w, page, QDate(2025, 5, 1));

    // Back without a result changes nothing.
    page->importButton()->click();
    QVERIFY(w.server.waitFor([&] { return qobject_cast<BudgetImportPage*>(w.router->currentPage()); }));
    w.router->pop();
    QVERIFY(w.server.waitFor([&] { return w.router->currentPage() == page; }));
    w.settle();
    QCOMPARE(page->month(), QStringLiteral("2025-05"));
    QVERIFY(page->placeholder()->isVisible());

    // The new list has two items against one in the cached copy, so two rows at the end prove a
    // new fetch.
    w.serveList("2025-03", budgetMonth(Json::array({budgetItem(1, 1000, 1200, 200), budgetItem(2, 1000, 900, -100)})));
    // March has been read several times by now, so the count is compared with this value and not
    // with a fixed number.
    const int before = w.listGets(QStringLiteral("2025-03"));
    page->importButton()->click();
    QVERIFY(w.server.waitFor([&] { return qobject_cast<BudgetImportPage*>(w.router->currentPage()); }));
    // The test sets no month on the import form. It works on 2025-03 although the budget page
    // stood on May, and that month comes back as the result.
    auto* import = qobject_cast<BudgetImportPage*>(w.router->currentPage());
    import->plateInput(0)->setText(QStringLiteral("KT-1"));
    import->totalInput(0)->setText(QStringLiteral("36000"));
    import->importButton()->click();
    // The calculation failed, yet the page closes with the month and the budget page shows it.
    QVERIFY(w.server.waitFor([&] { return w.router->currentPage() == page; }));
    QCOMPARE(w.snacks, QStringList{QStringLiteral("导入完成（2025-03 预算计算失败：计算服务忙，可到预算页手动点「计算预算」）")});
    // Being the current page again does not yet prove that the result was taken over, so the month
    // is awaited separately.
    QVERIFY(w.server.waitFor([&] { return page->month() == u"2025-03"; }));
    QCOMPARE(page->monthChip()->text(), QStringLiteral("2025-03"));
    QVERIFY(budgetContentShows(w, page, AsyncView::State::Data));
    QCOMPARE(page->vehicleRows().size(), 2);
    // Fetched anew: once for the content and once for the overview.
    QVERIFY(w.server.waitFor([&] { return w.listGets(QStringLiteral("2025-03")) == before + 2; }));
}

void BudgetPageTest::writesAreOfferedOnlyToLedgerManagers_data()
{
    // The shared table supplies the role and offered columns that the test fetches.
    ledgerWriterRoles();
}

void BudgetPageTest::writesAreOfferedOnlyToLedgerManagers()
{
    QFETCH(QString, role);
    QFETCH(bool, offered);
    BudgetTestWorld w(role);
    w.serveList("2025-03", budgetMonth(Json::array({budgetItem(1, 1000, 1200, 200)})));
    w.serveList("2025-04", budgetMonth(Json::array()));
    w.serveCalculation("2025-03", ledgerPageOk(Json::array()));
    auto* page = w.open<BudgetPage>(QStringLiteral("/ledger/budget"));
    QCOMPARE(page->calculateButton()->isVisible(), offered);
    QCOMPARE(page->configButton()->isVisible(), offered);
    QCOMPARE(page->importButton()->isVisible(), offered);
    // Readers see the stored budget at once, also after picking a month.
    QCOMPARE(page->placeholder()->isVisible(), offered);
    if (!offered) {
        QVERIFY(budgetContentShows(w, page, AsyncView::State::Data));
        QCOMPARE(page->vehicleRows().size(), 1);
        // April is served without items, and a reader must still get the content view there, not
        // the placeholder.
        pickBudgetDay(w, page, QDate(2025, 4, 1));
        QVERIFY(budgetContentShows(w, page, AsyncView::State::Data));
        QVERIFY(!page->placeholder()->isVisible());
        if (role == u"driver")
            w.snapshot(QStringLiteral("budget_driver"));
    }
    // Calls the action directly, since a hidden button alone would not show that the action itself
    // checks the role.
    page->startCalculate();
    w.settle();
    QCOMPARE(w.calculations(QStringLiteral("2025-03")), offered ? 1 : 0);
}

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included here, after the
// declaration.
VARDELO_TEST_MAIN(BudgetPageTest)
#include "budget_page_test.moc"
