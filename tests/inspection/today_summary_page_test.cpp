/*
 * Shows the today-summary page against a fake server and checks its count tiles, its list of
 * vehicles not yet inspected and its error state. Each test builds a TodayPageWorld with one fixed
 * answer, waits for settled, and then reads the widgets by label or object name. Nothing may be
 * read before settled returns true, since the tiles and rows come from the answer. The world also
 * takes the page down before the things it uses.
 */
#include "support/wait.h"
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "pages/inspection/today_summary_page.h"
#include "providers/inspection_provider.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/async_view.h"

#include <QLabel>
#include <QPushButton>

using namespace repairtest;

namespace {

const QString kTodayPath = QStringLiteral("/api/inspection/today-summary");

// The order of the members matters: env needs the server's address and store needs the context of
// env. Members are destroyed in reverse, so the page goes before all of them.
struct TodayPageWorld {
    FakeServer server;
    Env env{server.origin()};
    Store store{env.ctx.get()};
    std::unique_ptr<TodaySummaryPage> page;

    explicit TodayPageWorld(const FakeResponse& answer)
    {
        // The answer is in place before the page exists, so its first request already finds it.
        server.on("GET", kTodayPath, answer);
        registerInspectionFeature(store);
        PageContext ctx;
        ctx.store = &store;
        page = std::make_unique<TodaySummaryPage>(ctx);
        page->resize(420, 800);
        page->show();
    }
    ~TodayPageWorld()
    {
        // The page goes first, then its open requests are finished while the context and the
        // server are still alive.
        page.reset();
        testsupport::finishRequests(*env.ctx);
    }
    bool settled()
    {
        // Leaving the loading state may mean data or an error, so a test must still check which it
        // got. If the wait runs out, the second step is skipped and the result is false.
        return server.waitFor([this] { return page->summaryArea()->state() != AsyncView::State::Loading; }) && testsupport::settle(server, *env.ctx);
    }
    SummaryTile* tile(const QString& label) const
    {
        for (SummaryTile* t : page->findChildren<SummaryTile*>())
            if (t->label() == label)
                return t;
        // No such tile: a test checks for null before using the result, or takes null as proof
        // that no tiles were built.
        return nullptr;
    }
    // Collects the labels by object name whether visible or not, so an empty or hidden label would
    // show up in the comparison.
    QStringList texts(const QString& objectName) const
    {
        QStringList out;
        for (QLabel* l : page->findChildren<QLabel*>(objectName))
            out << l->text();
        return out;
    }
};

} // namespace

class TodaySummaryPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this once before the other tests, so the theme is set before any colour is
    // compared.
    void initTestCase() { applyAppTheme(); }
    void pendingCountColour_data();
    void pendingCountColour();
    void rowsShowOnlyWhatIsPresent();
    void countsAndListAreIndependent();
    void serverErrorShowsItsMessage();
};

void TodaySummaryPageTest::pendingCountColour_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("warning");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("many") << 5 << true;
}

// Builds a fresh page for each row and checks the tile of the open inspections: success colour at
// 0, warning colour from 1 on.
void TodaySummaryPageTest::pendingCountColour()
{
    QFETCH(int, pending);
    QFETCH(bool, warning);
    // The counts add up to the 9 vehicles: 5 pending means 4 inspected. The list stays empty in
    // each row, so the tile can only take its number from the count.
    const QByteArray body = QStringLiteral(R"({"code":200,"data":{"totalVehicles":9,"inspectedCount":%1,"uninspectedCount":%2,"uninspected":[]}})")
                                .arg(9 - pending)
                                .arg(pending)
                                .toUtf8();
    TodayPageWorld w(FakeResponse::json(body));
    QVERIFY(w.settled());
    SummaryTile* tile = w.tile(QStringLiteral("未点检"));
    QVERIFY(tile);
    QCOMPARE(tile->value(), QString::number(pending));
    QCOMPARE(tile->valueColor(), warning ? AppColors::warning() : AppColors::success());
    QCOMPARE(w.tile(QStringLiteral("总车辆"))->value(), QString("9"));
    QCOMPARE(w.tile(QStringLiteral("已点检"))->valueColor(), AppColors::success());
}

void TodaySummaryPageTest::rowsShowOnlyWhatIsPresent()
{
    TodayPageWorld w(FakeResponse::json(R"({"code":200,"data":{"totalVehicles":3,"inspectedCount":1,"uninspectedCount":2,
        "uninspected":[{"id":4,"plate_number":"蒙K4004","vehicle_type":"装载机","driver_name":"李师傅"},
                       {"id":2,"plate_number":"蒙K2002"}]}})"));
    QVERIFY(w.settled());
    QCOMPARE(w.texts("uninspectedPlate"), (QStringList{"蒙K4004", "蒙K2002"})); // the server's order
    // The second vehicle has no type and no driver, so two rows yield one text each. A blank label
    // made for the missing value would appear here as an extra entry.
    QCOMPARE(w.texts("uninspectedType"), QStringList{"装载机"});
    QCOMPARE(w.texts("uninspectedDriver"), QStringList{"李师傅"});
    QVERIFY(w.page->findChild<QLabel*>("uninspectedHeading"));
    QVERIFY(!w.page->findChild<QWidget*>("allInspected"));
    QStringList spoken;
    // The spoken name joins the parts that are present with blanks; the second row is its plate
    // alone, without trailing blanks.
    for (QWidget* row : w.page->findChildren<QWidget*>("uninspectedRow"))
        spoken << row->accessibleName();
    QCOMPARE(spoken, (QStringList{"蒙K4004 装载机 李师傅", "蒙K2002"}));
}

// The answer contradicts itself: two vehicles open, but none listed. The tile follows the count
// and the lower part follows the list, so the page shows 2 together with the message that all are
// done.
void TodaySummaryPageTest::countsAndListAreIndependent()
{
    TodayPageWorld w(FakeResponse::json(
        R"({"code":200,"data":{"totalVehicles":5,"inspectedCount":3,"uninspectedCount":2,"uninspected":[]}})"));
    QVERIFY(w.settled());
    QCOMPARE(w.tile(QStringLiteral("未点检"))->value(), QString("2"));
    QWidget* done = w.page->findChild<QWidget*>("allInspected");
    QVERIFY(done);
    QCOMPARE(done->accessibleName(), QString("全部车辆已完成点检！"));
    QVERIFY(!w.page->findChild<QLabel*>("uninspectedHeading"));
    // Also fails when the picture cannot be written to the output folder.
    QVERIFY(w.page->grab().save(testsupport::outputDir() + QStringLiteral("/today_summary_all_inspected.png")));
}

// The body carries a code of 500 and a message but no data. The page must show that message
// without additions and build no tiles.
void TodaySummaryPageTest::serverErrorShowsItsMessage()
{
    TodayPageWorld w(FakeResponse::json(R"({"code":500,"msg":"统计服务暂不可用"})"));
    QVERIFY(w.settled());
    QCOMPARE(w.page->summaryArea()->state(), AsyncView::State::Error);
    QCOMPARE(w.page->summaryArea()->errorText(), QString("统计服务暂不可用")); // the message alone
    QVERIFY(!w.page->summaryArea()->retryButton()->isVisibleTo(w.page.get())); // nothing to act on
    QVERIFY(!w.tile(QStringLiteral("总车辆")));
}

VARDELO_TEST_MAIN(TodaySummaryPageTest)
#include "today_summary_page_test.moc"
