/*
 * Checks the KPI ranking in two layers: the scoring rules as plain functions, then the page that
 * shows them against a fake server. A page test registers the answers for a month, opens the page,
 * waits until the load has ended and compares cards, messages or request counts. The month is a
 * query parameter here, so both the answers and the counts are told apart by it. Recalculating is
 * followed through to the reloads it causes, and its failure, a closed page and the user's role
 * are covered as well.
 */
#include "ledger_page_world.h"

#include "pages/ledger/kpi_ranking_page.h"
#include "pages/ledger/kpi_rules.h"
#include "pages/ledger/ledger_page_parts.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"

#include <QPushButton>
#include <cmath>
#include <limits>

using namespace kpirules;

namespace {

struct KpiPageWorld : LedgerTestWorld {
    explicit KpiPageWorld(const QString& role = QStringLiteral("admin"))
        : LedgerTestWorld(role, QDate(2025, 3, 9),
                          {RouteDef::page(QStringLiteral("/ledger/kpi"),
                                          [](const PageContext& ctx) -> QWidget* { return new KpiRankingPage(ctx); })})
    {
    }
    // All months share one path, so the count is narrowed by the query and ignores loads of other
    // months.
    int kpiGets(const QString& month) const
    {
        return count("GET", QStringLiteral("/api/ledger/kpi"), QStringLiteral("year_month"), month);
    }
};

// Ids are derived from the rank to keep rows distinct: rank 4 gives id 41 and vehicle 104. The
// measures are the same in every row; only score, points, reward and penalty vary.
Json kpiScoreRow(qint64 rank, double total, double points, double reward = 0, double penalty = 0)
{
    // Several measures sit on a level bound on purpose of the row check: 30 and 60 are still
    // inside, while 60.004 is just past 60 although it prints as 60.00.
    return Json{{"id", rank * 10 + 1},
                {"vehicle_id", rank + 100},
                {"year_month", "2025-03"},
                {"fuel_cost_per_unit", 30},
                {"repair_rate", 60},
                {"utilization_rate", 70},
                {"unit_cost", 60.004},
                {"availability_rate", 90},
                {"safety_score", 99.5},
                {"total_score", total},
                {"rank", rank},
                {"plate_number", "蒙K·" + std::to_string(rank)},
                {"vehicle_type", "矿用卡车"},
                {"model", "XY-90"},
                {"total_points", points},
                {"total_reward", reward},
                {"total_penalty", penalty}};
}

// The query is part of the match, so several months can be served side by side on one path.
void serveKpiMonth(KpiPageWorld& w, const QString& month, const Json& rows)
{
    w.server.on("GET", QStringLiteral("/api/ledger/kpi"), FakeResponse::json(ledgerPageOk(rows)), {{"year_month", month}});
}

// A reload may leave the state unchanged, so the end of the fetch is awaited too. The month is
// read anew on each poll.
bool kpiShows(KpiPageWorld& w, KpiRankingPage* page, AsyncView::State state)
{
    return w.server.waitFor([&] {
        return page->body()->state() == state && !w.store->read(kpiScoresProvider(page->month())).isFetching();
    });
}

// A missing label reads as an empty string, so comparing it with a real text fails instead of
// crashing.
QString kpiLabelText(QWidget* w, const char* name)
{
    auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

} // namespace

class KpiRankingPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gradeFollowsTheUnroundedScore_data();
    void gradeFollowsTheUnroundedScore();
    void levelBoundsAreSharedByDirection_data();
    void levelBoundsAreSharedByDirection();
    void pointsTexts();
    void cardsShowRankGradeRowsAndPoints();
    void listStates_data();
    void listStates();
    void opensOnTodaysMonthAndPicksAnother();
    void refreshReloadsTheShownMonth();
    void recalculateReloadsScoresAndSummaries();
    void failedRecalculationReloadsNothing();
    void recalculationIsOfferedOnlyToLedgerManagers_data();
    void recalculationIsOfferedOnlyToLedgerManagers();
};

// Grades change at 90 and 70, both bounds included. The text rounds to one decimal but the grade
// does not: 89.96 prints as 90.0 and is still 良.
void KpiRankingPageTest::gradeFollowsTheUnroundedScore_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    // These are literal colours and not palette roles, so the grades do not change with the theme.
    const QColor green(0x5A, 0x9E, 0x5F), amber(0xD4, 0xA0, 0x17), red(0xE0, 0x55, 0x55);
    QTest::newRow("90") << 90.0 << QStringLiteral("90.0分 优") << green;
    QTest::newRow("89.96 rounds up, grade does not") << 89.96 << QStringLiteral("90.0分 良") << amber;
    QTest::newRow("70") << 70.0 << QStringLiteral("70.0分 良") << amber;
    QTest::newRow("69.9") << 69.9 << QStringLiteral("69.9分 差") << red;
    // The empty text marks the row whose printed score is not compared, only its grade and colour.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString() << red;
}

void KpiRankingPageTest::gradeFollowsTheUnroundedScore()
{
    QFETCH(double, score);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    // NaN reaches neither bound and falls to the lowest grade.
    if (!text.isEmpty())
        QCOMPARE(gradeText(score), text);
    else
        QCOMPARE(gradeOf(score).label, QStringLiteral("差"));
    QCOMPARE(gradeOf(score).color, color);
}

// Where low is good, values up to 30 are Success and up to 60 Warning. Where high is good, 90 and
// 70 are the lower ends. The bounds themselves belong to the better level in both directions.
void KpiRankingPageTest::levelBoundsAreSharedByDirection_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("higherIsBetter");
    QTest::addColumn<ColorRole>("level");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("low 30") << 30.0 << false << ColorRole::Success;
    QTest::newRow("low 30.01") << 30.01 << false << ColorRole::Warning;
    QTest::newRow("low 60") << 60.0 << false << ColorRole::Warning;
    QTest::newRow("low 60.01") << 60.01 << false << ColorRole::Danger;
    // There is no lower limit: a negative cost still counts as good.
    QTest::newRow("low negative") << -5.0 << false << ColorRole::Success;
    QTest::newRow("high 90") << 90.0 << true << ColorRole::Success;
    QTest::newRow("high 70") << 70.0 << true << ColorRole::Warning;
    QTest::newRow("high 69.99") << 69.99 << true << ColorRole::Danger;
    // NaN must end up at the worst level in both directions, and not pass as good because a
    // comparison failed.
    QTest::newRow("low nan") << nan << false << ColorRole::Danger;
    QTest::newRow("high nan") << nan << true << ColorRole::Danger;
}

void KpiRankingPageTest::levelBoundsAreSharedByDirection()
{
    QFETCH(double, value);
    QFETCH(bool, higherIsBetter);
    QFETCH(ColorRole, level);
    QCOMPARE(levelOf(value, higherIsBetter), level);
}

void KpiRankingPageTest::pointsTexts()
{
    // A negative number brings its own sign, while a positive one gets a plus added.
    QCOMPARE(pointsText(-5), QStringLiteral("-5 分"));
    QCOMPARE(pointsText(12), QStringLiteral("+12 分"));
    QCOMPARE(pointsDetail(10, 0), QStringLiteral("达标+10"));
    // The penalty comes in as a positive number and is printed with a minus. A part that is 0 is
    // left out along with its label.
    QCOMPARE(pointsDetail(0, 3), QStringLiteral("不达标-3"));
    QCOMPARE(pointsDetail(15, 3), QStringLiteral("达标+15 不达标-3"));
    QVERIFY(!showsPoints(0));
    // Rank 0 counts as podium like rank 3, so the rule has no lower bound at 1.
    QVERIFY(!isPodium(4) && isPodium(3) && isPodium(0));
}

void KpiRankingPageTest::cardsShowRankGradeRowsAndPoints()
{
    KpiPageWorld w;
    // Taking the field out altogether, not emptying it, tests a vehicle whose model is not known.
    Json noModel = kpiScoreRow(4, 69.9, 0);
    noModel.erase("model");
    // The ranks arrive as 1, 4, 2, 0, so a page that sorted them would fail the comparison by
    // index below.
    serveKpiMonth(w, "2025-03",
                  Json::array({kpiScoreRow(1, 89.96, 12, 15, 3), noModel,
                               // Points of 0 hide the section whatever the reward says.
                               kpiScoreRow(2, 90, 0, 10, 0), kpiScoreRow(0, 70, -5, 0, 5)}));
    auto* page = w.open<KpiRankingPage>(QStringLiteral("/ledger/kpi"));
    QVERIFY(kpiShows(w, page, AsyncView::State::Data));
    QCOMPARE(page->list()->count(), 4);

    // A null points text stands for a card without that section. Its role and detail are then
    // never looked at.
    struct Expect {
        const char* rank;
        const char* vehicle;
        const char* grade;
        bool podium;
        const char* points; // none: no points section
        ColorRole pointsRole;
        const char* detail;
    };
    // Rank 0 gets the podium frame but no medal, only its number. The first and third cards both
    // print 90.0 yet differ in grade, since 89.96 is below the bound.
    const Expect expect[] = {
        {"🥇", "蒙K·1 (矿用卡车)", "90.0分 良", true, "+12 分", ColorRole::Success, "达标+15 不达标-3"},
        {"4", "蒙K·4 (矿用卡车)", "69.9分 差", false, nullptr, ColorRole::Danger, nullptr},
        {"🥈", "蒙K·2 (矿用卡车)", "90.0分 优", true, nullptr, ColorRole::Danger, nullptr},
        {"0", "蒙K·0 (矿用卡车)", "70.0分 良", true, "-5 分", ColorRole::Danger, "不达标-5"},
    };
    for (int i = 0; i < 4; ++i) {
        // The cast must succeed before the border can be read, because only a Card has the
        // decoration checked here.
        auto* card = qobject_cast<Card*>(page->list()->card(i));
        QVERIFY(card);
        const Expect& e = expect[i];
        // In the order received.
        QCOMPARE(kpiLabelText(card, "kpiRank"), QString::fromUtf8(e.rank));
        QCOMPARE(kpiLabelText(card, "kpiVehicle"), QString::fromUtf8(e.vehicle));
        QCOMPARE(card->findChild<Pill*>(QStringLiteral("kpiGrade"))->text(), QString::fromUtf8(e.grade));
        QColor frame = AppColors::active().color(e.podium ? ColorRole::Gold : ColorRole::Border);
        // The podium frame is gold at 40 % opacity, while the ordinary border keeps the palette's
        // own alpha.
        if (e.podium)
            frame.setAlphaF(0.4);
        QCOMPARE(card->decoration().border->color, frame);
        QWidget* points = card->findChild<QWidget*>(QStringLiteral("kpiPoints"));
        QCOMPARE(points != nullptr, e.points != nullptr);
        // Without the section there is nothing more to compare, and going on would use a null
        // pointer.
        if (!points)
            continue;
        auto* value = points->findChild<QLabel*>(QStringLiteral("kpiPointsValue"));
        QCOMPARE(value->text(), QString::fromUtf8(e.points));
        QCOMPARE(value->property("fg").toString(), AppPalette::roleName(e.pointsRole));
        QCOMPARE(points->findChild<ElidedLabel*>(QStringLiteral("kpiPointsDetail"))->text(), QString::fromUtf8(e.detail));
    }
    // The label for the model is created only when there is one, so the second card must not have
    // it at all.
    QVERIFY(page->list()->card(0)->findChild<QLabel*>(QStringLiteral("kpiModel")));
    QVERIFY(!page->list()->card(1)->findChild<QLabel*>(QStringLiteral("kpiModel")));
    // The grade's colour is fixed: the badge of 差 is red in any palette.
    QCOMPARE(page->list()->card(1)->findChild<Pill*>(QStringLiteral("kpiGrade"))->color().resolve(), QColor(0xE0, 0x55, 0x55));

    // The six rows: this page's labels, formats and levels at the shared bounds.
    QStringList rows;
    // Name, printed value and level are joined into one string, so a single comparison also covers
    // the number and order of the rows.
    for (QWidget* row : page->list()->card(0)->findChildren<QWidget*>(QStringLiteral("kpiRow")))
        rows << row->accessibleName() + u'=' + row->findChild<QLabel*>(QStringLiteral("kpiValue"))->property("fg").toString();
    // 60.004 prints as ¥60.00 but is danger, so the level comes from the unrounded value. 99.5
    // prints as 100.
    QCOMPARE(rows, QStringList({QStringLiteral("设备完好率 90.0%=success"), QStringLiteral("出勤率 70.0%=warning"),
                                QStringLiteral("每台班油费 30.0 元/天=success"), QStringLiteral("维修费用比 60.0%=warning"),
                                QStringLiteral("每小时成本 ¥60.00/h=danger"), QStringLiteral("安全表现 100 分=success")}));
    w.snapshot(QStringLiteral("kpi_ranking_cards"));
}

void KpiRankingPageTest::listStates_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error"); // empty: the empty view
    QTest::newRow("no records") << ledgerPageOk(Json::array()) << QString();
    QTest::newRow("server message") << QByteArray(R"({"code":500,"msg":"数据库忙"})") << QStringLiteral("数据库忙");
    // Without a message from the server the page falls back to its own text.
    QTest::newRow("no message") << QByteArray(R"({"code":500})") << QStringLiteral("获取KPI失败");
}

void KpiRankingPageTest::listStates()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    KpiPageWorld w;
    // No query is given, so the answer does not depend on the month asked for.
    w.server.on("GET", QStringLiteral("/api/ledger/kpi"), FakeResponse::json(answer));
    auto* page = w.open<KpiRankingPage>(QStringLiteral("/ledger/kpi"));
    if (error.isEmpty()) {
        QVERIFY(kpiShows(w, page, AsyncView::State::Data));
        QVERIFY(page->emptyState()->isVisible());
        QCOMPARE(page->emptyState()->text(), QStringLiteral("暂无KPI数据"));
        bool hint = false;
        // The text must be on a visible label; a hidden one holding the hint does not count.
        for (QLabel* l : page->emptyState()->findChildren<QLabel*>())
            hint = hint || (l->isVisible() && l->text() == u"请先生成月度清单，再点右上角「重新计算」");
        QVERIFY(hint);
        QCOMPARE(page->list()->count(), 0);
        // What follows concerns errors only, and an empty list is not one.
        return;
    }
    QVERIFY(kpiShows(w, page, AsyncView::State::Error));
    // The message alone, and no refresh on the error view.
    QCOMPARE(page->body()->errorText(), error);
    QVERIFY(!page->body()->retryButton()->isVisible());
    QVERIFY(!page->refreshButton()->isEnabled());
    // The key must be as dead as the disabled button, so the count stays at the one request from
    // opening.
    QTest::keyClick(page, Qt::Key_F5);
    w.settle();
    QCOMPARE(w.kpiGets(QStringLiteral("2025-03")), 1);
}

void KpiRankingPageTest::opensOnTodaysMonthAndPicksAnother()
{
    KpiPageWorld w;
    serveKpiMonth(w, "2025-03", Json::array());
    serveKpiMonth(w, "2025-05", Json::array({kpiScoreRow(1, 95, 0)}));
    auto* page = w.open<KpiRankingPage>(QStringLiteral("/ledger/kpi"));
    QCOMPARE(page->appBar()->title(), QStringLiteral("KPI考核排名"));
    QCOMPARE(page->monthChip()->text(), QStringLiteral("2025-03"));
    QVERIFY(w.server.waitFor([&] { return w.kpiGets(QStringLiteral("2025-03")) == 1; }));

    page->monthChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    DatePickerDialog* picker = w.picker();
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 3, 9));
    // The earliest day is the start of 2024. The last is one year after the world's today.
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2024, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 3, 9));
    QVERIFY(LedgerTestWorld::showsText(picker, QStringLiteral("选择月份")));
    // Only the month of the chosen day matters: 20 May becomes 2025-05.
    picker->calendar()->setSelectedDate(QDate(2025, 5, 20));
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return page->month() == u"2025-05"; }));
    QCOMPARE(page->monthChip()->text(), QStringLiteral("2025-05"));
    QVERIFY(kpiShows(w, page, AsyncView::State::Data));
    QCOMPARE(page->list()->count(), 1);

    // It opens on today again, not on the chosen month; cancelling keeps the month.
    page->monthChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    QCOMPARE(w.picker()->calendar()->selectedDate(), QDate(2025, 3, 9));
    QTest::mouseClick(w.picker()->cancelButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.picker() == nullptr; }));
    QCOMPARE(page->month(), QStringLiteral("2025-05"));
    // The month left behind is no longer watched.
    w.store->invalidate(kpiScoresProvider(QStringLiteral("2025-03")));
    w.settle();
    QCOMPARE(w.kpiGets(QStringLiteral("2025-03")), 1);
}

void KpiRankingPageTest::refreshReloadsTheShownMonth()
{
    KpiPageWorld w;
    serveKpiMonth(w, "2025-03", Json::array({kpiScoreRow(1, 95, 0)}));
    auto* page = w.open<KpiRankingPage>(QStringLiteral("/ledger/kpi"));
    QVERIFY(kpiShows(w, page, AsyncView::State::Data));
    QTest::keyClick(page, Qt::Key_F5);
    QVERIFY(w.server.waitFor([&] { return w.kpiGets(QStringLiteral("2025-03")) == 2; }));
    // The first reload has to end before the button is pressed, so the third request belongs to
    // the button alone.
    QVERIFY(kpiShows(w, page, AsyncView::State::Data));
    page->refreshButton()->click();
    QVERIFY(w.server.waitFor([&] { return w.kpiGets(QStringLiteral("2025-03")) == 3; }));
}

void KpiRankingPageTest::recalculateReloadsScoresAndSummaries()
{
    KpiPageWorld w;
    serveKpiMonth(w, "2025-03", Json::array());
    const Json summary{{"month", "2025-03"}, {"hasKpi", 0}};
    // Registered without a query, so one answer serves both members watched below.
    w.server.on("GET", QStringLiteral("/api/ledger/summary"), FakeResponse::json(ledgerPageOk(summary)));
    w.server.on("POST", QStringLiteral("/api/ledger/kpi/calculate"),
                FakeResponse::json(ledgerPageOk(nullptr, QStringLiteral("已计算4辆车的KPI"))));
    // Two members of the summary family, as the ledger home page would hold them.
    QObject home;
    w.store->watch(ledgerSummaryProvider(std::nullopt), &home, [] {});
    w.store->watch(ledgerSummaryProvider(QStringLiteral("2025-02")), &home, [] {});
    QVERIFY(w.server.waitFor([&] { return w.count("GET", QStringLiteral("/api/ledger/summary")) == 2; }));

    auto* page = w.open<KpiRankingPage>(QStringLiteral("/ledger/kpi"));
    QVERIFY(kpiShows(w, page, AsyncView::State::Data));
    QVERIFY(page->recalculateButton()->isVisible());
    QCOMPARE(page->recalculateButton()->text(), QStringLiteral("重新计算"));
    page->recalculateButton()->click();
    QVERIFY(w.server.waitFor([&] { return w.snacks.contains(QStringLiteral("已计算4辆车的KPI")); }));
    const QList<FakeRequest> posts = w.server.requests("POST", QStringLiteral("/api/ledger/kpi/calculate"));
    QCOMPARE(posts.size(), 1);
    // The month is sent in the body, and nothing else is.
    QCOMPARE(jr::parse(posts[0].body), Json({{"year_month", "2025-03"}}));
    QVERIFY(w.server.waitFor([&] { return w.kpiGets(QStringLiteral("2025-03")) == 2; }));
    // Both summaries are loaded again, not just that of the shown month: 2 + 2 = 4.
    QVERIFY(w.server.waitFor([&] { return w.count("GET", QStringLiteral("/api/ledger/summary")) == 4; }));

    // No busy state: each press sends its own request.
    page->recalculateButton()->click();
    page->recalculateButton()->click();
    // One earlier press and two more without a wait between them make 3.
    QVERIFY(w.server.waitFor([&] { return w.count("POST", QStringLiteral("/api/ledger/kpi/calculate")) == 3; }));
}

// A refusal shows the server's message and leaves the ranking as it was. The second half lets a
// successful answer arrive after the page has closed.
void KpiRankingPageTest::failedRecalculationReloadsNothing()
{
    KpiPageWorld w;
    serveKpiMonth(w, "2025-03", Json::array({kpiScoreRow(1, 95, 0)}));
    w.server.on("POST", QStringLiteral("/api/ledger/kpi/calculate"),
                FakeResponse::json(R"({"code":400,"msg":"该月没有台账，请先生成月度台账"})"));
    auto* page = w.open<KpiRankingPage>(QStringLiteral("/ledger/kpi"));
    QVERIFY(kpiShows(w, page, AsyncView::State::Data));
    page->recalculateButton()->click();
    QVERIFY(w.server.waitFor([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{QStringLiteral("该月没有台账，请先生成月度台账")});
    w.settle();
    // The count is still the one from opening, so the failure caused no reload.
    QCOMPARE(w.kpiGets(QStringLiteral("2025-03")), 1);
    QCOMPARE(page->list()->count(), 1);

    // An answer for a page already closed shows nothing.
    FakeResponse slow = FakeResponse::json(ledgerPageOk(nullptr, QStringLiteral("计算完成")));
    const auto held = FakeGate::create();
    // From here on the answer is a success, held at the gate until the page is gone.
    w.server.on("POST", QStringLiteral("/api/ledger/kpi/calculate"), slow.heldBy(held));
    page->recalculateButton()->click();
    // The request must have reached the server before the page closes, otherwise there would be no
    // late answer to test.
    QVERIFY(w.server.waitFor([&] { return w.count("POST", QStringLiteral("/api/ledger/kpi/calculate")) == 2; }));
    // The page pointer must not be used after this.
    w.router->pop();
    held->open();
    testsupport::finishRequests(*w.app);
    w.settle();
    // The one message left is that of the earlier failure. The late success added none.
    QCOMPARE(w.snacks.size(), 1);
}

void KpiRankingPageTest::recalculationIsOfferedOnlyToLedgerManagers_data()
{
    ledgerWriterRoles();
}

void KpiRankingPageTest::recalculationIsOfferedOnlyToLedgerManagers()
{
    QFETCH(QString, role);
    QFETCH(bool, offered);
    KpiPageWorld w(role);
    serveKpiMonth(w, "2025-03", Json::array({kpiScoreRow(1, 95, 3, 3)}));
    w.server.on("POST", QStringLiteral("/api/ledger/kpi/calculate"), FakeResponse::json(ledgerPageOk(nullptr)));
    auto* page = w.open<KpiRankingPage>(QStringLiteral("/ledger/kpi"));
    // Loading is checked for each role before the button, since reading does not depend on the
    // right to recalculate.
    QVERIFY(kpiShows(w, page, AsyncView::State::Data));
    QCOMPARE(page->recalculateButton()->isVisible(), offered);
    QVERIFY(page->list()->card(0)); // the ranking itself is open to every ledger role
    // Goes past the button, which may be hidden, to check that the action itself refuses roles
    // without the right.
    page->startRecalculate();
    // Only an allowed role has a request to wait for. For the others, settling gives a wrong one
    // time to show up.
    if (offered)
        QVERIFY(w.server.waitFor([&] { return w.count("POST", QStringLiteral("/api/ledger/kpi/calculate")) == 1; }));
    w.settle();
    QCOMPARE(w.count("POST", QStringLiteral("/api/ledger/kpi/calculate")), offered ? 1 : 0);
}

// As the Q_OBJECT class lives in this .cpp, the moc output below must follow its declaration.
VARDELO_TEST_MAIN(KpiRankingPageTest)
#include "kpi_ranking_page_test.moc"
