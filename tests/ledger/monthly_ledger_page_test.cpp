/*
 * Runs the monthly ledger page inside a test application, with a fake server for its answers and a
 * fake saver for its exports. A test registers the JSON it needs, opens the page through its
 * route, clicks or presses keys, and waits on a condition before comparing. The waits matter
 * because the list, the budget and the year's figures arrive by separate requests, in no fixed
 * order. Many tests also count requests, to prove what is reloaded and what is left alone. Two
 * tests check the formatting rules directly, without opening a page.
 */
#include "ledger_page_world.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "pages/ledger/monthly_ledger_page.h"
#include "pages/ledger/monthly_ledger_rules.h"
#include "pages/ledger/trend_view.h"
#include "providers/auth_provider.h"
#include "providers/ledger_provider.h"
#include "services/file_saver.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/snacks.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace ledgerrules;

namespace {

// The numbers are picked to show rounding in the cells: 4321.06 km becomes 4321.1, 180.25 h
// becomes 180.3 and 35.125 becomes 35.13. The plate number carries the id, so a card's title tells
// which row it came from. A null type is sent as JSON null. The row says 2025-03 even when a test
// serves it for another month.
Json ledgerRow(qint64 id, qint64 vehicle, const char* status, const char* type, double totalCost, double profit = 100)
{
    return Json{{"id", id},
                {"vehicle_id", vehicle},
                {"year_month", "2025-03"},
                {"fuel_cost", 12345.6},
                {"repair_cost", -20},
                {"parts_cost", 0},
                {"work_days", 21},
                {"total_hours", 180.25},
                {"mileage", 4321.06},
                {"hourly_fuel_consumption", 12.5},
                {"km_fuel_consumption", 35.125},
                {"total_cost", totalCost},
                {"revenue", 20000},
                {"profit", profit},
                {"status", status},
                {"plate_number", "蒙K·" + std::to_string(id)},
                {"vehicle_type", type ? Json(type) : Json(nullptr)}};
}

// Each pair is a vehicle and its budget. Pairs are kept in order and duplicates are not merged, so
// a test can send the same vehicle twice. The actual amount is fixed at 1.0, unlike the costs most
// tests use, and the totals stay 0 whatever the items add up to.
Json budgetOf(std::initializer_list<std::pair<qint64, double>> items)
{
    Json list = Json::array();
    for (const auto& [vehicle, amount] : items)
        list.push_back({{"vehicle_id", vehicle}, {"year_month", "2025-03"}, {"budget_amount", amount},
                        {"actual_amount", 1.0}});
    return {{"year_month", "2025-03"}, {"total_budget", 0}, {"total_actual", 0}, {"items", list}};
}

// Adds to the shared ledger world what this page needs: its route, a file saver that records what
// it is given, and default answers. The usual order is to construct it, register answers, call
// open() and then wait.
struct LedgerPageWorld : LedgerTestWorld {
    // Borrowed: the application's file saver takes ownership in the constructor, so this must not
    // be deleted here.
    FakeFileSaverIO* saver = nullptr;
    // Null until open() runs. monthlyShows() and card() dereference it unchecked, so open the page
    // before calling them.
    MonthlyLedgerPage* page = nullptr;

    explicit LedgerPageWorld(const QString& role = QStringLiteral("admin"))
        : LedgerTestWorld(role, QDate(2025, 3, 15),
                          {RouteDef::page(QStringLiteral("/ledger/monthly"),
                                          [](const PageContext& ctx) -> QWidget* { return new MonthlyLedgerPage(ctx); })})
    {
        // The raw pointer is taken before the move, because io is empty afterwards.
        auto io = std::make_unique<FakeFileSaverIO>();
        saver = io.get();
        app->fileSaver().init(std::move(io));
        // An empty March and an empty budget let a test open the page without registering
        // anything. A test with its own March data registers it again before open(), and the later
        // answer is the one the page gets.
        serveMonth("2025-03", Json::array());
        serveBudget("2025-03", budgetOf({}));
    }

    void serveMonth(const QString& month, const Json& rows)
    {
        // The answer is tied to the month in the query, so two months can have different lists in
        // the same test.
        server.on("GET", QStringLiteral("/api/ledger/monthly"), FakeResponse::json(ledgerPageOk(rows)),
                  {{"year_month", month}});
    }
    // With a gate, the answer waits until the test opens it.
    void serveBudget(const QString& month, const Json& summary, std::shared_ptr<FakeGate> gate = nullptr)
    {
        // The month is part of the path here and not a query value, which is why tests count
        // budget requests by the full path.
        server.on("GET", QStringLiteral("/api/ledger/budget/list/") + month,
                  FakeResponse::json(ledgerPageOk(summary)).heldBy(std::move(gate)));
    }
    void serveYear(const QString& year, const Json& rows)
    {
        server.on("GET", QStringLiteral("/api/ledger/annual"), FakeResponse::json(ledgerPageOk(rows)), {{"year", year}});
    }

    MonthlyLedgerPage* open()
    {
        page = LedgerTestWorld::open<MonthlyLedgerPage>(QStringLiteral("/ledger/monthly"));
        return page;
    }
    // Counts GET requests only, optionally just those with the given query value. Tests that look
    // at a POST ask the server for its requests directly.
    int count(const QString& path, const QString& key = {}, const QString& value = {}) const
    {
        return LedgerTestWorld::count("GET", path, key, value);
    }
    bool monthlyShows(AsyncView::State state)
    {
        // The state alone is not enough: the body can show data while a newer fetch is still
        // running. Waiting for both keeps a later comparison from reading the old list. The month
        // is read again on each check, so the wait follows a change of month.
        return server.waitFor([&] {
            return page->monthlyBody()->state() == state
                && !store->read(monthlyLedgersProvider(MonthlyFilter{page->month()})).isFetching();
        });
    }
    // Can be null for a card that has not been built, since the list builds cards as they come
    // into view.
    QWidget* card(int i) const { return page->monthlyList()->card(i); }
    // A missing label gives an empty string, so a comparison fails with a readable message where a
    // null pointer would crash. The widget itself must not be null.
    static QString labelText(QWidget* w, const char* name)
    {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }
};

} // namespace

// Qt Test runs each slot once for every row its matching _data slot adds, and once if it has none.
// The class is declared in a source file, so the moc output has to be included at the end of that
// same file.
class MonthlyLedgerPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellsFollowTheVehicleKind_data();
    void cellsFollowTheVehicleKind();
    void annualRowsFillAbsentValues();
    void cardsShowStatusFrameProfitAndBudget();
    void budgetLineComparesTheLedgersOwnCost_data();
    void budgetLineComparesTheLedgersOwnCost();
    void longListBuildsCardsAsTheyScrollIntoView();
    void listStates_data();
    void listStates();
    void refreshReloadsOnlyTheList();
    void newMonthReloadsListAndBudgetAndIgnoresTheLateOne();
    void pickersOpenOnTheirDays();
    void yearIsSharedByAnnualAndTrend();
    void watchesOnlyTheViewOnScreen();
    void generatePostsAndReloadsTheList();
    void generateIsOfferedOnlyToLedgerManagers_data();
    void generateIsOfferedOnlyToLedgerManagers();
    void exportsSaveTheBodyUnchanged();
    void exportFailuresSayWhy_data();
    void exportFailuresSayWhy();
    void lateResultsOfAClosedPageChangeNothing();
};

// The vehicle type decides the first cell and the consumption cell. The 随车吊 gets mileage and
// litres per 100 km; the 矿用卡车, and a row without a type, get hours and litres per hour. All rows
// use the same ledger numbers, so only the choice differs.
void MonthlyLedgerPageTest::cellsFollowTheVehicleKind_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected"); // caption=value of the eight cells
    // These four cells are the same for both kinds. A negative cost keeps its sign after the
    // currency mark, so -20 reads ¥-20.00.
    const QString money = QStringLiteral("燃油=¥12345.60|维修=¥-20.00|配件=¥0.00|出勤=21天");
    QTest::newRow("km vehicle") << QStringLiteral("随车吊")
                                << (QStringLiteral("公里=4321.1km|") + money
                                    + QStringLiteral("|油耗=35.13L/100km|成本=¥1000.00|收入=¥20000.00"))
                                      .split(u'|');
    QTest::newRow("hours vehicle") << QStringLiteral("矿用卡车")
                                   << (QStringLiteral("工时=180.3h|") + money
                                       + QStringLiteral("|油耗=12.50L/h|成本=¥1000.00|收入=¥20000.00"))
                                         .split(u'|');
    // The empty string is turned into a null type by the test body, which then expects the hours
    // layout.
    QTest::newRow("no type") << QString()
                             << (QStringLiteral("工时=180.3h|") + money
                                 + QStringLiteral("|油耗=12.50L/h|成本=¥1000.00|收入=¥20000.00"))
                                   .split(u'|');
}

void MonthlyLedgerPageTest::cellsFollowTheVehicleKind()
{
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    // Holds the characters that c_str() points to while ledgerRow() copies them into the JSON.
    const std::string t = type.toStdString();
    const MonthlyLedger ledger = MonthlyLedger::fromJson(ledgerRow(1, 1, "draft", type.isEmpty() ? nullptr : t.c_str(), 1000));
    QStringList shown;
    const QList<LedgerCell> cells = monthlyCells(ledger);
    for (const LedgerCell& c : cells)
        shown << c.caption + u'=' + c.value;
    QCOMPARE(shown, expected);
    // Positions 6 and 7 are the cost and revenue cells, as in the expected lists above. The
    // colours are checked by index, so a new cell placed before them moves these numbers too.
    QCOMPARE(cells[6].color, ColorRole::Danger);
    QCOMPARE(cells[7].color, ColorRole::Gold);
}

void MonthlyLedgerPageTest::annualRowsFillAbsentValues()
{
    // A bare row: zeros without decimals, an hours vehicle, an empty title and +¥0.00.
    const AnnualLedgerRow bare = AnnualLedgerRow::fromJson(Json::object());
    QStringList shown;
    for (const LedgerCell& c : annualCells(bare))
        shown << c.caption + u'=' + c.value;
    QCOMPARE(shown, QStringLiteral("工时=0h|燃油=¥0|维修=¥0|配件=¥0|出勤=0天|油耗=0L/h|成本=¥0|收入=¥0").split(u'|'));
    QCOMPARE(annualTitle(bare), QStringLiteral(" ()"));
    QCOMPARE(annualBadge(bare), QStringLiteral("0/0 月已生成"));
    QCOMPARE(annualProfitText(bare), QStringLiteral("年度盈亏 +¥0.00"));

    // A full km row, numbers as sent (decimals as text too), a loss.
    const AnnualLedgerRow row = AnnualLedgerRow::fromJson(
        Json{{"plate_number", "蒙K·C202"}, {"vehicle_type", "随车吊"}, {"month_count", 12}, {"approved_count", 3},
             {"mileage", "5120.46"}, {"fuel_cost", 1234.5}, {"repair_cost", 0}, {"work_days", 240},
             {"km_fuel_consumption", 31.256}, {"total_cost", 99999.999}, {"revenue", 12}, {"profit", -1234.5}});
    // Whether a value was sent decides the decimals, not whether it is zero: repair_cost sent as 0
    // reads ¥0.00, while the absent parts_cost reads ¥0. Rounding can carry over, as 99999.999
    // becomes ¥100000.00, and the mileage sent as the text "5120.46" becomes 5120.5.
    shown.clear();
    for (const LedgerCell& c : annualCells(row))
        shown << c.caption + u'=' + c.value;
    QCOMPARE(shown, QStringLiteral("公里=5120.5km|燃油=¥1234.50|维修=¥0.00|配件=¥0|出勤=240天|油耗=31.26L/100km|"
                                   "成本=¥100000.00|收入=¥12.00")
                        .split(u'|'));
    QCOMPARE(annualTitle(row), QStringLiteral("蒙K·C202 (随车吊)"));
    QCOMPARE(annualBadge(row), QStringLiteral("3/12 月已生成"));
    // On the profit line the sign comes before the currency mark, unlike in the cells, and a loss
    // is shown as -¥1234.50.
    QCOMPARE(annualProfitText(row), QStringLiteral("年度盈亏 -¥1234.50"));
}

void MonthlyLedgerPageTest::cardsShowStatusFrameProfitAndBudget()
{
    LedgerPageWorld w;
    // One row for each case of the status badge. "returned" has no label of its own, so the card
    // shows the word as sent, in the secondary text colour. The profits cover zero, a loss and a
    // gain.
    Json rows = Json::array({ledgerRow(1, 11, "draft", "矿用卡车", 100, 0), ledgerRow(2, 12, "submitted", nullptr, 100, -5),
                             ledgerRow(3, 13, "approved", "随车吊", 12345.6), ledgerRow(4, 14, "returned", nullptr, 1)});
    w.serveMonth("2025-03", rows);
    w.serveBudget("2025-03", budgetOf({{13, 10000}, {13, 12000}})); // the later item wins
    w.open();
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    // The list and the budget are separate requests, so a ready list says nothing about the
    // budget. Without this wait the budget line of the third card could still be empty when it is
    // compared.
    QVERIFY(w.server.waitFor([&] { return w.page->budgetOf(13).has_value(); }));
    QCOMPARE(w.page->monthlyList()->count(), 4);

    struct Expect { const char* label; ColorRole color; const char* profit; };
    const Expect expect[] = {{"草稿", ColorRole::Text2, "盈亏 +¥0.00"},
                             {"待审批", ColorRole::Warning, "盈亏 -¥5.00"},
                             {"已审批", ColorRole::Success, "盈亏 +¥100.00"},
                             {"returned", ColorRole::Text2, "盈亏 +¥100.00"}};
    for (int i = 0; i < 4; ++i) {
        QWidget* card = w.card(i);
        QVERIFY(card);
        // Cards in the order received.
        QVERIFY(LedgerPageWorld::labelText(card, "ledgerCardTitle").startsWith(QStringLiteral("蒙K·%1").arg(i + 1)));
        auto* badge = card->findChild<Pill*>(QStringLiteral("ledgerStatus"));
        QCOMPARE(badge->text(), QString::fromUtf8(expect[i].label));
        // The badge holds a colour that still has to be resolved, so both sides are compared as
        // the active theme's actual colours.
        QCOMPARE(badge->color().resolve(), AppColors::active().color(expect[i].color));
        QCOMPARE(LedgerPageWorld::labelText(card, "ledgerProfit"), QString::fromUtf8(expect[i].profit));
        QVERIFY(card->accessibleName().contains(QString::fromUtf8(expect[i].label)));
        // A draft has the plain border; others their status colour at 30 %.
        QColor frame = AppColors::active().color(i == 0 ? ColorRole::Border : expect[i].color);
        if (i != 0)
            frame.setAlphaF(0.3);
        // The cast relies on the list building its items as Card widgets, whose decoration carries
        // the border.
        QCOMPARE(static_cast<Card*>(card)->decoration().border->color, frame);
    }
    // A profit of exactly zero counts as a gain: the first card has 0 and takes the success
    // colour, to match its plus sign. The second has -5 and takes the danger colour.
    QCOMPARE(w.card(0)->findChild<QLabel*>(QStringLiteral("ledgerProfit"))->property("fg").toString(),
             QStringLiteral("success"));
    QCOMPARE(w.card(1)->findChild<QLabel*>(QStringLiteral("ledgerProfit"))->property("fg").toString(),
             QStringLiteral("danger"));
    // The same amount, plain in the table and grouped on the budget line.
    QVERIFY(w.card(2)->findChild<QWidget*>(QStringLiteral("ledgerTable"))->findChildren<QLabel*>().size() > 0);
    // Every cell value of the card is collected, so the check does not depend on where the cost
    // cell stands in the table.
    QStringList values;
    for (QLabel* l : w.card(2)->findChildren<QLabel*>(QStringLiteral("ledgerCellValue")))
        values << l->text();
    QVERIFY(values.contains(QStringLiteral("¥12345.60")));
    QCOMPARE(LedgerPageWorld::labelText(w.card(2), "ledgerActualAmount"), QStringLiteral("实际 ¥12,345.60"));
    QCOMPARE(LedgerPageWorld::labelText(w.card(2), "ledgerBudgetAmount"), QStringLiteral("预算 ¥12,000.00"));
    // Only vehicle 13 has a budget item. The card of vehicle 11 must say that there is none and
    // not show a budget of zero.
    QCOMPARE(w.card(0)->findChild<QWidget*>(QStringLiteral("ledgerBudgetLine"))->accessibleName(),
             QStringLiteral("暂无预算数据"));
    w.snapshot(QStringLiteral("monthly_ledger_cards"));
}

// The budget is 1000.00 in every row. Only a cost above it counts as over: an equal cost is within
// budget, and 1000.01 is the smallest step beyond it.
void MonthlyLedgerPageTest::budgetLineComparesTheLedgersOwnCost_data()
{
    QTest::addColumn<double>("cost");
    QTest::addColumn<bool>("over");
    QTest::newRow("equal") << 1000.00 << false;
    QTest::newRow("a fen above") << 1000.01 << true;
    QTest::newRow("below") << 999.99 << false;
}

void MonthlyLedgerPageTest::budgetLineComparesTheLedgersOwnCost()
{
    QFETCH(double, cost);
    QFETCH(bool, over);
    LedgerPageWorld w;
    w.serveMonth("2025-03", Json::array({ledgerRow(1, 11, "approved", nullptr, cost)}));
    // The list's actual amount says the opposite; it is not used.
    Json budget = budgetOf({{11, 1000.00}});
    // For a cost of 1000.01 the list claims 1.0, well within budget; for 999.99 it claims 5000,
    // far over. A page that read this field would get every row of the test wrong.
    budget["items"][0]["actual_amount"] = over ? 1.0 : 5000.0;
    w.serveBudget("2025-03", budget);
    w.open();
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    // The amount label is waited for by itself because the budget can arrive after the list. The
    // card is tested for null first, as the condition may run before it is built.
    QVERIFY(w.server.waitFor([&] { return w.card(0) && w.card(0)->findChild<QLabel*>(QStringLiteral("ledgerActualAmount")); }));
    auto* actual = w.card(0)->findChild<QLabel*>(QStringLiteral("ledgerActualAmount"));
    QCOMPARE(actual->property("fg").toString(), over ? QStringLiteral("danger") : QStringLiteral("success"));
    QCOMPARE(actual->font().weight(), over ? QFont::Bold : QFont::Normal);
    // The extra mark must be absent, not merely hidden, when the cost is within budget.
    QCOMPARE(w.card(0)->findChild<QLabel*>(QStringLiteral("ledgerOverBudget")) != nullptr, over);
}

void MonthlyLedgerPageTest::longListBuildsCardsAsTheyScrollIntoView()
{
    LedgerPageWorld w;
    Json rows = Json::array();
    for (int i = 0; i < 300; ++i)
        rows.push_back(ledgerRow(i + 1, i + 1, "approved", nullptr, 10));
    w.serveMonth("2025-03", rows);
    w.open();
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    LazyCardList* list = w.page->monthlyList();
    QCOMPARE(list->count(), 300);
    // At least the first few cards must exist at once, but fewer than 60 of the 300, which proves
    // that the rest wait for scrolling. The message prints the number built if the limit is
    // passed.
    QVERIFY(list->builtCount() >= 3);
    QVERIFY2(list->builtCount() < 60, qPrintable(QString::number(list->builtCount())));
    QScrollBar* bar = list->scrollArea()->verticalScrollBar();
    // Building cards can change the height of the content, so one jump to the bottom may not reach
    // the end. The loop jumps again until every card is built and the bar rests at its maximum,
    // handling events in between so the list can build. The limit of 1000 rounds turns a list that
    // stops growing into a failed comparison instead of an endless loop.
    for (int i = 0; i < 1000 && (list->builtCount() < 300 || bar->value() < bar->maximum()); ++i) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    QCOMPARE(list->builtCount(), 300);
    // The last card is the last ledger, in the order received.
    QVERIFY(LedgerPageWorld::labelText(list->card(299), "ledgerCardTitle").startsWith(QStringLiteral("蒙K·300")));
}

void MonthlyLedgerPageTest::listStates_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown"); // "empty", "error: <text>"
    QTest::newRow("empty month") << ledgerPageOk(Json::array()) << QStringLiteral("empty");
    // Null data is treated as a month without ledgers, not as an error.
    QTest::newRow("null data") << ledgerPageOk(nullptr) << QStringLiteral("empty");
    QTest::newRow("server message") << QByteArray(R"({"code":500,"msg":"数据库忙"})") << QStringLiteral("error: 数据库忙");
    // Without a message from the server the page falls back on its own text.
    QTest::newRow("no message") << QByteArray(R"({"code":500})") << QStringLiteral("error: 获取月度清单失败");
}

void MonthlyLedgerPageTest::listStates()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    LedgerPageWorld w;
    w.server.on("GET", QStringLiteral("/api/ledger/monthly"), FakeResponse::json(answer), {{"year_month", "2025-03"}});
    w.open();
    // An empty month is a successful load, so the body is in the data state and shows a hint to
    // generate the list. The rest of the test is only for errors.
    if (shown == u"empty") {
        QVERIFY(w.monthlyShows(AsyncView::State::Data));
        QVERIFY(w.page->monthlyEmpty()->isVisible());
        QCOMPARE(w.page->monthlyEmpty()->text(), QStringLiteral("暂无核算清单，请先生成"));
        return;
    }
    // In the expected text "error: " takes seven characters, which mid(7) drops to leave the bare
    // message.
    QVERIFY(w.monthlyShows(AsyncView::State::Error));
    // The message alone, and no refresh offered on an error.
    QCOMPARE(w.page->monthlyBody()->errorText(), shown.mid(7));
    QVERIFY(!w.page->monthlyBody()->retryButton()->isVisible());
    QVERIFY(!w.page->monthlyRefresh()->isEnabled());
    // The count is taken before the key press and compared once the application is quiet, so a
    // request that starts a little late would still be noticed.
    const int before = w.count(QStringLiteral("/api/ledger/monthly"));
    QTest::keyClick(w.page, Qt::Key_F5);
    QVERIFY(testsupport::quiet(*w.app));
    QCOMPARE(w.count(QStringLiteral("/api/ledger/monthly")), before);
}

void MonthlyLedgerPageTest::refreshReloadsOnlyTheList()
{
    LedgerPageWorld w;
    w.serveMonth("2025-03", Json::array({ledgerRow(1, 11, "draft", nullptr, 1)}));
    w.open();
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    // The budget's first request must have been sent before anything is refreshed. The final count
    // of 1 then means that neither refresh asked for it again.
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/budget/list/2025-03")) == 1; }));
    QTest::keyClick(w.page, Qt::Key_F5); // the page's only F5 in this view
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/monthly")) == 2; }));
    w.page->monthlyRefresh()->click();
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/monthly")) == 3; }));
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    QCOMPARE(w.count(QStringLiteral("/api/ledger/budget/list/2025-03")), 1);
}

void MonthlyLedgerPageTest::newMonthReloadsListAndBudgetAndIgnoresTheLateOne()
{
    LedgerPageWorld w;
    w.serveMonth("2025-03", Json::array({ledgerRow(1, 11, "draft", nullptr, 1)}));
    w.serveMonth("2025-04", Json::array({ledgerRow(2, 11, "draft", nullptr, 1)}));
    // The gate holds back March's budget, so that it can be released after April's and arrive out
    // of order.
    const auto march = FakeGate::create();
    w.serveBudget("2025-03", budgetOf({{11, 5000}}), march); // answers after the month changed
    w.serveBudget("2025-04", budgetOf({{11, 1000}}));
    w.open();
    // March's request has to be on its way before the month changes, or there would be no late
    // answer to ignore.
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/budget/list/2025-03")) == 1; }));

    // The picker opens on today, not on the chosen month, in its own range.
    w.page->monthChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    DatePickerDialog* picker = w.picker();
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 3, 15));
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2024, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 3, 15));
    QVERIFY(LedgerPageWorld::showsText(picker, QStringLiteral("选择月份")));
    // Only the month of the chosen day is kept: 30 April 2025 becomes "2025-04".
    picker->calendar()->setSelectedDate(QDate(2025, 4, 30));
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.page->month() == u"2025-04"; }));
    QCOMPARE(w.page->monthChip()->text(), QStringLiteral("2025-04"));
    QVERIFY(!w.page->budgetOf(11)); // cleared until this month's figures come

    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/monthly"), "year_month", "2025-04") == 1; }));
    QVERIFY(w.server.waitFor([&] { return w.page->budgetOf(11).has_value(); }));
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    // April's figures are already in place when March's answer is let go. If the page took
    // whichever answer came last, vehicle 11 would change from 1000 to 5000.
    march->open();
    testsupport::finishRequests(*w.app); // the late answer for March arrives
    QVERIFY(testsupport::quiet(*w.app));
    QCOMPARE(w.page->budgetOf(11)->budget, 1000.0);
    QCOMPARE(LedgerPageWorld::labelText(w.card(0), "ledgerBudgetAmount"), QStringLiteral("预算 ¥1,000.00"));

    // Again: the picker starts on today whatever month is chosen; cancelling changes nothing.
    w.page->monthChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    QCOMPARE(w.picker()->calendar()->selectedDate(), QDate(2025, 3, 15));
    QTest::mouseClick(w.picker()->cancelButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.picker() == nullptr; }));
    QCOMPARE(w.page->month(), QStringLiteral("2025-04"));
}

void MonthlyLedgerPageTest::pickersOpenOnTheirDays()
{
    LedgerPageWorld w;
    w.serveYear("2025", Json::array());
    w.serveYear("2024", Json::array());
    w.open();
    // The view chips are monthly, annual and trend, at 0, 1 and 2.
    w.page->viewChips()->chip(1)->click();
    QCOMPARE(w.page->appBar()->title(), QStringLiteral("年度单车核算汇总"));
    w.page->yearChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    QVERIFY(LedgerPageWorld::showsText(w.picker(), QStringLiteral("选择年份")));
    // Unlike the month picker, which starts on today, this one starts on the first day of the year
    // in use.
    QCOMPARE(w.picker()->calendar()->selectedDate(), QDate(2025, 1, 1));
    // Only the year counts, so 9 August 2024 gives "2024".
    w.picker()->calendar()->setSelectedDate(QDate(2024, 8, 9));
    QTest::mouseClick(w.picker()->confirmButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.page->year() == u"2024"; }));
    QCOMPARE(w.page->yearLabel()->text(), QStringLiteral("2024年"));
    QVERIFY(w.server.waitFor([&] { return w.page->annualEmpty()->isVisible(); }));
    QCOMPARE(w.page->annualEmpty()->text(), QStringLiteral("暂无 2024 年核算数据"));
    // It reopens on 1 January of the chosen year.
    w.page->yearChip()->click();
    QVERIFY(w.server.waitFor([&] { return w.picker() != nullptr; }));
    QCOMPARE(w.picker()->calendar()->selectedDate(), QDate(2024, 1, 1));
    QTest::mouseClick(w.picker()->cancelButton(), Qt::LeftButton);
    QVERIFY(w.server.waitFor([&] { return w.picker() == nullptr; }));
}

void MonthlyLedgerPageTest::yearIsSharedByAnnualAndTrend()
{
    LedgerPageWorld w;
    w.server.on("GET", QStringLiteral("/api/ledger/trend"), FakeResponse::json(ledgerPageOk(Json::array())));
    const Json full{{"plate_number", "蒙K·C202"}, {"vehicle_type", "随车吊"}, {"month_count", 12}, {"approved_count", 3},
                    {"mileage", 5120.46}, {"fuel_cost", 1234.5}, {"work_days", 240}, {"km_fuel_consumption", 31.2},
                    {"total_cost", 99999.99}, {"revenue", 12}, {"profit", -1234.5}};
    // The first row has nothing but a plate and a type, so its card has to fill in every figure
    // itself; the second is nearly complete.
    w.serveYear("2024", Json::array({Json{{"plate_number", "蒙K·A101"}, {"vehicle_type", "矿用卡车"}}, full}));
    w.open();
    w.page->viewChips()->chip(2)->click();
    QCOMPARE(w.page->appBar()->title(), QStringLiteral("月度趋势对比"));
    QVERIFY(w.page->trendView());
    // There is one year chip, and the trend view takes it in while it is shown. The chip must stay
    // in the same window and become a descendant of that view.
    QCOMPARE(w.page->yearChip()->window(), w.window.get());
    QVERIFY(w.page->trendView()->isAncestorOf(w.page->yearChip()));
    w.page->setYear(QStringLiteral("2024"));
    QCOMPARE(w.page->trendView()->year(), QStringLiteral("2024"));
    // F5 in the trend view is the view's own and fires.
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/trend"), "year", "2024") == 1; }));
    // The first load is left to finish, so that the second request can only come from the key
    // press.
    QVERIFY(w.server.waitFor([&] { return !w.store->read(vehicleTrendProvider(TrendFilter{"2024", std::nullopt})).isFetching(); }));
    QTest::keyClick(w.page, Qt::Key_F5);
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/trend"), "year", "2024") == 2; }));

    w.page->viewChips()->chip(1)->click();
    // The trend view is gone once another view is chosen, but the year chip must outlive it and be
    // visible again, still showing the year set there.
    QVERIFY(!w.page->trendView());
    QVERIFY(w.page->yearChip()->isVisible());
    QCOMPARE(w.page->yearChip()->text(), QStringLiteral("2024"));
    QVERIFY(w.server.waitFor([&] { return w.page->annualList()->card(0) != nullptr; }));
    QCOMPARE(LedgerPageWorld::labelText(w.page->annualList()->card(0), "annualCardTitle"), QStringLiteral("蒙K·A101 (矿用卡车)"));
    QCOMPARE(LedgerPageWorld::labelText(w.page->annualList()->card(0), "annualProfit"), QStringLiteral("年度盈亏 +¥0.00"));
    w.snapshot(QStringLiteral("annual_ledger_cards"));
}

void MonthlyLedgerPageTest::watchesOnlyTheViewOnScreen()
{
    LedgerPageWorld w;
    w.serveYear("2025", Json::array());
    w.open();
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    w.page->viewChips()->chip(1)->click();
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/annual")) == 1; }));
    // The month's list is no longer watched: invalidating it fetches nothing.
    w.store->invalidate(monthlyLedgersProvider(MonthlyFilter{QStringLiteral("2025-03")}));
    // A request that should not happen cannot be waited for, so the test waits until the
    // application is quiet and then checks that the count is still 1.
    QVERIFY(testsupport::quiet(*w.app));
    QCOMPARE(w.count(QStringLiteral("/api/ledger/monthly")), 1);
    // Back in the monthly view: fetched again, the year's list is left alone.
    w.page->viewChips()->chip(0)->click();
    // March was invalidated while it was off screen. Coming back watches it again, and that brings
    // the second request.
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/monthly")) == 2; }));
    w.store->invalidate(annualLedgerProvider(QStringLiteral("2025")));
    QVERIFY(testsupport::quiet(*w.app));
    QCOMPARE(w.count(QStringLiteral("/api/ledger/annual")), 1);
}

void MonthlyLedgerPageTest::generatePostsAndReloadsTheList()
{
    LedgerPageWorld w;
    w.server.on("POST", QStringLiteral("/api/ledger/monthly/generate"),
                FakeResponse::json(ledgerPageOk(Json::array(), QStringLiteral("已生成3条台账"))));
    w.open();
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    // The first budget request is waited for, so that the later count of 1 shows that generating
    // did not ask for it again.
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/budget/list/2025-03")) == 1; }));
    QVERIFY(w.page->generateButton()->isVisible());
    QCOMPARE(w.page->generateButton()->accessibleName(), QStringLiteral("生成"));
    w.page->generateButton()->click();
    // The success text is the message the server sent, passed on as it is.
    QVERIFY(w.server.waitFor([&] { return w.snacks.contains(QStringLiteral("已生成3条台账")); }));
    const QList<FakeRequest> posts = w.server.requests("POST", QStringLiteral("/api/ledger/monthly/generate"));
    QCOMPARE(posts.size(), 1);
    // The body holds the month and nothing else; an extra field would fail this comparison.
    QCOMPARE(jr::parse(posts[0].body), Json({{"year_month", "2025-03"}}));
    QVERIFY(w.server.waitFor([&] { return w.count(QStringLiteral("/api/ledger/monthly")) == 2; }));
    QCOMPARE(w.count(QStringLiteral("/api/ledger/budget/list/2025-03")), 1);

    // A refusal shows the server's message and reloads nothing.
    w.server.on("POST", QStringLiteral("/api/ledger/monthly/generate"),
                FakeResponse::json(R"({"code":403,"msg":"无权生成台账"})"));
    w.page->generateButton()->click();
    // The success message may still be on screen, which leaves the refusal waiting in the queue.
    // Each check brings the queued one forward, so the test need not wait for the first to time
    // out.
    QVERIFY(w.server.waitFor([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.contains(QStringLiteral("无权生成台账"));
    }));
    QCOMPARE(w.count(QStringLiteral("/api/ledger/monthly")), 2);
}

void MonthlyLedgerPageTest::generateIsOfferedOnlyToLedgerManagers_data()
{
    // Supplies the role and offered columns that the test body fetches.
    ledgerWriterRoles();
}

void MonthlyLedgerPageTest::generateIsOfferedOnlyToLedgerManagers()
{
    QFETCH(QString, role);
    QFETCH(bool, offered);
    LedgerPageWorld w(role);
    w.open();
    QVERIFY(w.monthlyShows(AsyncView::State::Data));
    QCOMPARE(w.page->generateButton()->isVisible(), offered);
    QVERIFY(w.page->monthlyExportButton()->isVisible()); // exports stay open to all
    // Called directly and not through the button, which is hidden for some roles. Those roles must
    // be stopped by the method as well, so no request may leave even when the button is bypassed.
    w.page->startGenerate();
    const auto generated = [&] { return !w.server.requests("POST", QStringLiteral("/api/ledger/monthly/generate")).isEmpty(); };
    if (offered) {
        // Under load the request can take longer than any fixed pause: wait for it.
        QVERIFY(w.server.waitFor(generated));
    } else {
        QVERIFY(testsupport::quiet(*w.app));
        QVERIFY(!generated());
    }
}

void MonthlyLedgerPageTest::exportsSaveTheBodyUnchanged()
{
    LedgerPageWorld w;
    // Holds Chinese text and a cell that starts with an equals sign. The saved bytes must match
    // exactly, so neither re-encoding nor escaping may take place on the way.
    const QByteArray csv = "车牌号,成本\n蒙K·A101,=1+1\n";
    w.server.on("GET", QStringLiteral("/api/ledger/monthly/export"), FakeResponse::text(csv), {{"year_month", "2025-03"}});
    w.server.on("GET", QStringLiteral("/api/ledger/annual/export"), FakeResponse::text(csv), {{"year", "2025"}});
    w.serveYear("2025", Json::array());
    w.open();
    w.page->monthlyExportButton()->click();
    QVERIFY(w.server.waitFor([&] { return w.snacks.contains(QStringLiteral("导出成功")); }));
    QCOMPARE(w.saver->fileName, QStringLiteral("单车核算月度清单_2025-03.csv"));
    QCOMPARE(w.saver->bytes, csv); // UTF-8, no byte-order mark
    w.page->viewChips()->chip(1)->click();
    w.page->annualExportButton()->click();
    // The success message is already recorded from the monthly export, so it cannot show that the
    // second one is done. The new file name can.
    QVERIFY(w.server.waitFor([&] { return w.saver->fileName == u"单车核算年度汇总_2025.csv"; }));
    QCOMPARE(w.saver->bytes, csv);
}

void MonthlyLedgerPageTest::exportFailuresSayWhy_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("writeFails");
    QTest::addColumn<QString>("snack");
    // The HTTP status is 200, but the body is a JSON envelope with an error code and not a table.
    // It must be reported as a failure and its message given the prefix.
    QTest::newRow("envelope answered 200")
        << 200 << QByteArray(R"({"code":500,"msg":"本月无数据"})") << false << QStringLiteral("导出失败: 本月无数据");
    // The message already starts with the prefix, so it is shown as sent and not prefixed twice.
    QTest::newRow("envelope repeating the prefix")
        << 200 << QByteArray(R"({"code":400,"msg":"导出失败：月份格式错误"})") << false
        << QStringLiteral("导出失败：月份格式错误");
    // The download is fine here; the failure comes from the saver.
    QTest::newRow("failed write") << 200 << QByteArray("a,b\n") << true << QStringLiteral("导出失败: 文件保存失败");
    // The body is not an envelope and gives no message, so the text reports the status code
    // instead.
    QTest::newRow("error status") << 500 << QByteArray("oops") << false << QStringLiteral("导出失败: 服务器响应异常(500)");
}

void MonthlyLedgerPageTest::exportFailuresSayWhy()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, writeFails);
    QFETCH(QString, snack);
    LedgerPageWorld w;
    w.saver->fail = writeFails;
    w.server.on("GET", QStringLiteral("/api/ledger/monthly/export"), FakeResponse::text(body, status));
    w.open();
    w.page->monthlyExportButton()->click();
    QVERIFY(w.server.waitFor([&] { return !w.snacks.filter(QStringLiteral("导出")).isEmpty(); }));
    // Comparing the whole filtered list also proves that one export gives one message: a success
    // or a second failure text beside it would make the lists differ.
    QCOMPARE(w.snacks.filter(QStringLiteral("导出")), QStringList{snack});
}

void MonthlyLedgerPageTest::lateResultsOfAClosedPageChangeNothing()
{
    LedgerPageWorld w;
    FakeResponse slow = FakeResponse::json(ledgerPageOk(Json::array(), QStringLiteral("已生成1条台账")));
    // One gate holds both answers, so generating and exporting are both still open when the page
    // closes.
    const auto held = FakeGate::create();
    w.server.on("POST", QStringLiteral("/api/ledger/monthly/generate"), slow.heldBy(held));
    const FakeResponse slowCsv = FakeResponse::text("a\n");
    w.server.on("GET", QStringLiteral("/api/ledger/monthly/export"), slowCsv.heldBy(held));
    w.open();
    w.page->generateButton()->click();
    w.page->monthlyExportButton()->click();
    // The page may be closed only after the POST has reached the server, otherwise there might be
    // no answer left to come late.
    QVERIFY(w.server.waitFor([&] { return w.server.requests("POST", QStringLiteral("/api/ledger/monthly/generate")).size() == 1; }));
    w.router->pop();
    QVERIFY(w.server.waitFor([&] { return !w.router->currentPage()->inherits("MonthlyLedgerPage"); }));
    // Released only once the page is no longer the current one. Both answers are successes that an
    // open page would announce and save.
    held->open();
    testsupport::finishRequests(*w.app);
    QVERIFY(testsupport::quiet(*w.app));
    // Neither the message nor the file may appear. An empty file name shows that the saver was not
    // given the late export.
    QVERIFY(w.snacks.isEmpty());
    QVERIFY(w.saver->fileName.isEmpty());
}

VARDELO_TEST_MAIN(MonthlyLedgerPageTest)
#include "monthly_ledger_page_test.moc"
