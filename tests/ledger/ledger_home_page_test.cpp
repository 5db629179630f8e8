/*
 * Opens the ledger home page as a driver on a fixed day, over a fake server, and checks what it
 * draws and which requests it sends. Each test registers an answer before opening the page,
 * because opening already asks for the month, then waits in shows() until the view has the wanted
 * state and the fetch has ended. Tile figures are compared only after that. An answer held by a
 * gate lets a test look at the page while a request is open, and summaryGets() tells a month kept
 * in the cache from one read again.
 */
#include "ledger_page_world.h"

#include "pages/ledger/ledger_home_page.h"
#include "widgets/picker_chip.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/notice_box.h"

namespace {

const QString kHomeSummaryPath = QStringLiteral("/api/ledger/summary");

// Sub-pages are bare labels, so a card's push shows in the router's location without building
// another ledger page. The default day makes 2025-03 the month opened, which is the month
// homeSummary() carries.
struct HomePageWorld : LedgerTestWorld {
    explicit HomePageWorld(QDate today = QDate(2025, 3, 9))
        : LedgerTestWorld(QStringLiteral("driver"), today,
                          {RouteDef::page(QStringLiteral("/ledger"),
                                          [](const PageContext& ctx) -> QWidget* { return new LedgerHomePage(ctx); }),
                           RouteDef::page(QStringLiteral("/ledger/:sub"),
                                          [](const PageContext&) -> QWidget* { return new QLabel(QStringLiteral("sub")); })})
    {
    }
    // Counts one month only, so a result of 1 says nothing about requests for other months.
    int summaryGets(const QString& month) const { return count("GET", kHomeSummaryPath, QStringLiteral("month"), month); }
    // With a gate, the answer waits until the test opens it.
    void serve(const QString& month, const Json& summary, std::shared_ptr<FakeGate> gate = nullptr)
    {
        // The answer is tied to the month in the query, and serving the same month again replaces
        // it for later requests. A test keeps its own pointer to the gate, since this one is moved
        // away.
        server.on("GET", kHomeSummaryPath, FakeResponse::json(ledgerPageOk(summary)).heldBy(std::move(gate)),
                  {{"month", month}});
    }
    bool shows(LedgerHomePage* page, AsyncView::State state)
    {
        // The state alone is not enough: during a reload the view stays on Data while the fetch
        // runs. The month is read on every poll, so the check follows the page. With a closed gate
        // this cannot become true for Data.
        return server.waitFor([&] {
            return page->summary()->state() == state && !store->read(ledgerSummaryProvider(page->month())).isFetching();
        });
    }
};

Json homeSummary(const Json& changes = Json::object())
{
    // The figures agree with each other: 1200.5 + 300 + 800 = 2300.5, and 5000 - 2300.5 = 2699.5.
    // Changes replace single keys and recompute nothing, so a changed cost leaves the total and
    // the profit as they are.
    Json s{{"month", "2025-03"},       {"fuelCost", 1200.5},     {"partsCost", 300},
           {"repairCost", 800},        {"totalCost", 2300.5},    {"totalRevenue", 5000},
           {"totalProfit", 2699.5},    {"approvedLedgers", 4},   {"hasKpi", true}};
    // A null in the changes is stored as null; it does not remove the key.
    for (const auto& [key, value] : changes.items())
        s[key] = value;
    return s;
}

QStringList homeTileValues(LedgerHomePage* page)
{
    QStringList values;
    for (SummaryTile* t : page->tiles())
        values << t->value();
    return values;
}

} // namespace

class LedgerHomePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the slot ending in _data first, then the slot of the same name once per row, so
    // the two names must stay paired.
    void opensOnTheClockMonth_data();
    void opensOnTheClockMonth();
    void gridShowsTheMonthsFigures();
    void profitAndKpiFollowTheSummary_data();
    void profitAndKpiFollowTheSummary();
    void pickingMonthsReadsOnlyNewOnes();
    void reloadKeepsFiguresUntilTheAnswer();
    void failureShowsMessageWithoutRetry();
    void navigationCardsPushTheirPages();
};

void LedgerHomePageTest::opensOnTheClockMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("month");
    QTest::newRow("ninth of March") << QDate(2025, 3, 9) << QStringLiteral("2025-03");
    // One day further would already give 2026-01.
    QTest::newRow("new year's eve") << QDate(2025, 12, 31) << QStringLiteral("2025-12");
}

void LedgerHomePageTest::opensOnTheClockMonth()
{
    QFETCH(QDate, today);
    QFETCH(QString, month);
    HomePageWorld w(today);
    // The answer says 2025-03 even in the December row; the expected month comes from the clock
    // and is checked before waiting for the answer.
    w.serve(month, homeSummary());
    auto* page = w.open<LedgerHomePage>(QStringLiteral("/ledger"));
    QCOMPARE(page->appBar()->title(), QStringLiteral("单车核算"));
    QCOMPARE(page->month(), month);
    QCOMPARE(page->monthChip()->text(), month);
    QVERIFY(w.shows(page, AsyncView::State::Data));
    QCOMPARE(w.summaryGets(month), 1);
}

void LedgerHomePageTest::gridShowsTheMonthsFigures()
{
    HomePageWorld w;
    // The third decimal tests the rounding: 1234567.891 becomes 1234567.89, while the whole number
    // 5000 gains two zeros.
    w.serve("2025-03", homeSummary({{"totalCost", 1234567.891}, {"fuelCost", -5}}));
    auto* page = w.open<LedgerHomePage>(QStringLiteral("/ledger"));
    QVERIFY(w.shows(page, AsyncView::State::Data));
    // No thousands separators; a minus stays after the sign; only the profit is signed.
    QCOMPARE(homeTileValues(page),
             QStringList({QStringLiteral("¥-5.00"), QStringLiteral("¥800.00"), QStringLiteral("¥300.00"),
                          QStringLiteral("¥1234567.89"), QStringLiteral("¥5000.00"), QStringLiteral("+¥2699.50"),
                          QStringLiteral("4"), QStringLiteral("已计算")}));
    QStringList labels;
    for (SummaryTile* t : page->tiles())
        labels << t->label();
    QCOMPARE(labels, QStringList({QStringLiteral("燃油成本"), QStringLiteral("维修费用"), QStringLiteral("配件费用"),
                                  QStringLiteral("总成本"), QStringLiteral("总收入"), QStringLiteral("盈亏"),
                                  QStringLiteral("已审批清单"), QStringLiteral("KPI状态")}));
    // Tiles are addressed by position, in the order the labels above pin down. Inserting a tile
    // shifts these indexes and also 5 (profit), 6 (approved ledgers) and 7 (KPI) in the other
    // tests.
    QCOMPARE(page->tiles()[3]->valueColor(), AppColors::active().color(ColorRole::Danger));
    QCOMPARE(page->tiles()[4]->valueColor(), AppColors::active().color(ColorRole::Gold));
    w.snapshot(QStringLiteral("ledger_home_with_kpi"));
}

void LedgerHomePageTest::profitAndKpiFollowTheSummary_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("profit");
    QTest::addColumn<ColorRole>("profitRole");
    QTest::addColumn<QString>("profitIcon");
    QTest::addColumn<bool>("hasKpi");
    // Zero counts as a gain, with a plus sign and the success colour, and the number 1 counts as a
    // computed KPI.
    QTest::newRow("zero profit, kpi 1") << QByteArray(R"({"totalProfit":0,"hasKpi":1})") << QStringLiteral("+¥0.00")
                                        << ColorRole::Success << QStringLiteral("check_circle") << true;
    // The null marks a key that the test removes before serving the summary.
    QTest::newRow("loss, kpi absent") << QByteArray(R"({"totalProfit":-12.5,"hasKpi":null})") << QStringLiteral("-¥12.50")
                                      << ColorRole::Danger << QStringLiteral("trending_down") << false;
    QTest::newRow("kpi false") << QByteArray(R"({"hasKpi":false})") << QStringLiteral("+¥2699.50") << ColorRole::Success
                               << QStringLiteral("check_circle") << false;
    // The text "true" is not taken for the boolean.
    QTest::newRow("kpi as text") << QByteArray(R"({"hasKpi":"true"})") << QStringLiteral("+¥2699.50") << ColorRole::Success
                                 << QStringLiteral("check_circle") << false;
}

void LedgerHomePageTest::profitAndKpiFollowTheSummary()
{
    QFETCH(QByteArray, changes);
    QFETCH(QString, profit);
    QFETCH(ColorRole, profitRole);
    QFETCH(QString, profitIcon);
    QFETCH(bool, hasKpi);
    HomePageWorld w;
    Json summary = homeSummary(jr::parse(changes));
    // homeSummary() can only set keys, so the absent case is made here by erasing the one marked
    // null.
    if (summary["hasKpi"].is_null())
        summary.erase("hasKpi");
    w.serve("2025-03", summary);
    auto* page = w.open<LedgerHomePage>(QStringLiteral("/ledger"));
    QVERIFY(w.shows(page, AsyncView::State::Data));
    SummaryTile* profitTile = page->tiles()[5];
    QCOMPARE(profitTile->value(), profit);
    QCOMPARE(profitTile->valueColor(), AppColors::active().color(profitRole));
    QCOMPARE(profitTile->icon(), profitIcon);
    SummaryTile* kpi = page->tiles()[7];
    QCOMPARE(kpi->value(), hasKpi ? QStringLiteral("已计算") : QStringLiteral("未计算"));
    QCOMPARE(kpi->valueColor(), AppColors::active().color(hasKpi ? ColorRole::Success : ColorRole::Warning));
    // The text below is compared in the hidden case too, so the box must exist whether or not the
    // KPI is computed; only its visibility changes.
    QCOMPARE(page->kpiWarning()->isVisible(), !hasKpi);
    QCOMPARE(static_cast<NoticeBox*>(page->kpiWarning())->text(),
             QStringLiteral("KPI尚未计算，请先生成月度核算清单并审批通过后，在KPI排名页面点击\"重新计算\""));
    // Only the loss row meets both conditions, so the snapshot is taken once.
    if (!hasKpi && profitRole == ColorRole::Danger)
        w.snapshot(QStringLiteral("ledger_home_without_kpi"));
}

void LedgerHomePageTest::pickingMonthsReadsOnlyNewOnes()
{
    HomePageWorld w;
    w.serve("2025-03", homeSummary());
    // Holding back the May answer keeps the page in its loading state long enough to check it. The
    // count of 9 against March's 4 shows which month the tiles belong to.
    const auto may = FakeGate::create();
    w.serve("2025-05", homeSummary({{"month", "2025-05"}, {"approvedLedgers", 9}}), may);
    auto* page = w.open<LedgerHomePage>(QStringLiteral("/ledger"));
    QVERIFY(w.shows(page, AsyncView::State::Data));

    // The check macros leave with a plain return on failure, so this lambda must return void; that
    // return ends the pick, not the test.
    auto pick = [&](QDate day) {
        page->monthChip()->click();
        QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
        DatePickerDialog* picker = w.picker();
        QVERIFY(LedgerTestWorld::showsText(picker, QStringLiteral("选择核算月份")));
        // Opens on today whatever month is shown.
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 3, 9));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2024, 1, 1));
        // One year after today, 9 March 2025. The days picked below lie inside the range.
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 3, 9));
        picker->calendar()->setSelectedDate(day);
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        // picker() looks at the top overlay entry, so the next pick must not start while this
        // dialog is still there.
        QVERIFY(w.server.waitFor([&] { return w.picker() == nullptr; }));
    };
    // Another day of the month on screen asks nothing.
    pick(QDate(2025, 3, 28));
    QCOMPARE(page->month(), QStringLiteral("2025-03"));
    // A new month shows progress, not the old figures.
    pick(QDate(2025, 5, 1));
    QCOMPARE(page->month(), QStringLiteral("2025-05"));
    QCOMPARE(page->monthChip()->text(), QStringLiteral("2025-05"));
    QCOMPARE(page->summary()->state(), AsyncView::State::Loading);
    may->open();
    QVERIFY(w.shows(page, AsyncView::State::Data));
    QCOMPARE(page->tiles()[6]->value(), QStringLiteral("9"));
    // Back to a month already read: from the cache at once.
    pick(QDate(2025, 3, 1));
    // Compared without a wait: a loading state in between would fail here.
    QCOMPARE(page->summary()->state(), AsyncView::State::Data);
    QCOMPARE(page->tiles()[6]->value(), QStringLiteral("4"));
    // Gives a late request time to reach the server before counting. March was on screen at the
    // start, after picking the 28th and again now, yet was read once.
    w.settle();
    QCOMPARE(w.summaryGets(QStringLiteral("2025-03")), 1);
    QCOMPARE(w.summaryGets(QStringLiteral("2025-05")), 1);

    // Cancelling keeps the month.
    page->monthChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    QTest::mouseClick(w.picker()->cancelButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.picker() == nullptr; }));
    QCOMPARE(page->month(), QStringLiteral("2025-03"));
}

void LedgerHomePageTest::reloadKeepsFiguresUntilTheAnswer()
{
    HomePageWorld w;
    w.serve("2025-03", homeSummary({{"hasKpi", 0}}));
    auto* page = w.open<LedgerHomePage>(QStringLiteral("/ledger"));
    QVERIFY(w.shows(page, AsyncView::State::Data));
    QVERIFY(page->kpiWarning()->isVisible());

    // A recalculation elsewhere invalidates the summaries; the figures stay while it reloads.
    const auto reload = FakeGate::create();
    // Must be in place before the invalidation, which makes the watched month load again.
    w.serve("2025-03", homeSummary({{"hasKpi", 1}, {"totalProfit", -1}}), reload);
    w.store->invalidate(ledgerSummaryProvider);
    // The second request proves that the reload has begun, while its closed gate keeps the old
    // figures on screen for the next two checks.
    QVERIFY(w.server.waitFor([&] { return w.summaryGets(QStringLiteral("2025-03")) == 2; }));
    QCOMPARE(page->summary()->state(), AsyncView::State::Data);
    QCOMPARE(page->tiles()[7]->value(), QStringLiteral("未计算"));
    reload->open();
    // The view is on Data before and after the answer, so the wait looks for the new tile text
    // instead.
    QVERIFY(w.server.waitFor([&] { return page->tiles()[7]->value() == u"已计算"; }));
    QCOMPARE(page->tiles()[5]->value(), QStringLiteral("-¥1.00"));
    QVERIFY(!page->kpiWarning()->isVisible());
}

void LedgerHomePageTest::failureShowsMessageWithoutRetry()
{
    HomePageWorld w;
    // Registered without a month, so it answers whichever month the page asks for. The msg in the
    // body ends up behind the page's own prefix.
    w.server.on("GET", kHomeSummaryPath, FakeResponse::json(R"({"code":500,"msg":"汇总服务不可用"})"));
    auto* page = w.open<LedgerHomePage>(QStringLiteral("/ledger"));
    QVERIFY(w.shows(page, AsyncView::State::Error));
    QCOMPARE(page->summary()->errorText(), QStringLiteral("加载失败: 汇总服务不可用"));
    QVERIFY(!page->summary()->retryButton()->isVisible());
    // Without a summary nothing is known about the KPI, so the warning stays hidden, unlike for a
    // summary that lacks hasKpi.
    QVERIFY(!page->kpiWarning()->isVisible());
    // The month bar stays usable.
    QVERIFY(page->monthChip()->isEnabled());

    w.server.on("GET", kHomeSummaryPath, FakeResponse::json(R"({"code":500})"));
    w.store->invalidate(ledgerSummaryProvider);
    // Without a msg the page falls back to its own text. The state is Error both before and after,
    // so only the text shows that the second answer has arrived.
    QVERIFY(w.server.waitFor([&] { return page->summary()->errorText() == u"加载失败: 获取汇总失败"; }));
}

void LedgerHomePageTest::navigationCardsPushTheirPages()
{
    HomePageWorld w;
    w.serve("2025-03", homeSummary());
    auto* page = w.open<LedgerHomePage>(QStringLiteral("/ledger"));
    QVERIFY(w.shows(page, AsyncView::State::Data));
    // Cards are matched to paths and names by position, so their order among the page's children
    // matters.
    const QList<QWidget*> cards = page->findChildren<QWidget*>(QStringLiteral("ledgerNavCard"));
    QCOMPARE(cards.size(), 4);
    const QStringList paths = {QStringLiteral("/ledger/monthly"), QStringLiteral("/ledger/budget"),
                               QStringLiteral("/ledger/kpi"), QStringLiteral("/ledger/thresholds")};
    const QStringList names = {QStringLiteral("月度清单"), QStringLiteral("维修预算"), QStringLiteral("KPI排名"),
                               QStringLiteral("阈值配置")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(cards[i]->accessibleName(), names[i]);
        // Cards 1 and 3 are opened by mouse, 0 and 2 by focus and Return, so both ways are
        // covered.
        if (i % 2)
            QTest::mouseClick(cards[i], Qt::LeftButton);
        else {
            cards[i]->setFocus();
            QTest::keyClick(cards[i], Qt::Key_Return);
        }
        QVERIFY(w.server.waitFor([&] { return w.router->location() == paths[i]; }));
        // Back keeps the month and reads nothing again.
        w.router->pop();
        // The same page object must come back, not a new one, and it has to be on top before the
        // next card is used.
        QVERIFY(w.server.waitFor([&] { return w.router->currentPage() == page; }));
    }
    QCOMPARE(page->month(), QStringLiteral("2025-03"));
    w.settle();
    QCOMPARE(w.summaryGets(QStringLiteral("2025-03")), 1);
}

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class.
VARDELO_TEST_MAIN(LedgerHomePageTest)
#include "ledger_home_page_test.moc"
