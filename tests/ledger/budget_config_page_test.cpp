/*
 * Tests the page on which the yearly increase rate of each vehicle type is stepped and saved.
 * openBudgetConfig serves a list, opens the page and waits for its data; rateButton then finds the
 * steppers and shownRates reads the result. Rates travel as fractions and are shown as
 * percentages, so 0.05 appears as 5.0%. Beyond the stepping itself, the tests follow an edited
 * rate through a save that closes the page, a refused save that keeps it and a reload of the list,
 * and check that a role without editing rights sends nothing.
 */
#include "budget_page_world.h"

#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"

#include <QPushButton>

namespace {

const QString kBudgetConfigPath = QStringLiteral("/api/ledger/budget/config");

// Takes a list of pairs, not a map, because the tests depend on the order in which types are
// received, shown and sent.
Json budgetConfigs(const QList<QPair<QString, double>>& rates)
{
    Json out = Json::array();
    for (const auto& [type, rate] : rates)
        out.push_back(Json{{"vehicle_type", jr::utf8(type)}, {"annual_increase_rate", rate}});
    return out;
}

// The reply must be in place before the page opens, as opening it starts the load. Returns null if
// the data never arrives, so callers have to verify the pointer; QVERIFY cannot do it here, since
// it leaves the function with a plain return.
BudgetConfigPage* openBudgetConfig(BudgetTestWorld& w, const Json& configs)
{
    w.server.on("GET", kBudgetConfigPath, FakeResponse::json(ledgerPageOk(configs)));
    auto* page = w.open<BudgetConfigPage>(QStringLiteral("/ledger/budget/config"));
    if (!w.server.waitFor([&] { return page->body()->state() == AsyncView::State::Data; }))
        return nullptr;
    return page;
}

// The stepper button named for screen readers, e.g. "装载机 增加".
IconButton* rateButton(BudgetConfigPage* page, const QString& name)
{
    // Falls through to null when no button has the name, which the read-only test uses to prove
    // that the steppers are absent.
    for (IconButton* b : page->findChildren<IconButton*>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

// Collects the rate labels in child order, which the tests expect to match the order of the served
// list.
QStringList shownRates(BudgetConfigPage* page)
{
    QStringList out;
    for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("budgetRateValue")))
        out << l->text();
    return out;
}

} // namespace

class BudgetConfigPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsAreClampedHalfPercents_data();
    void stepsAreClampedHalfPercents();
    void saveSendsEveryLoadedTypeAndCloses();
    void failedSaveKeepsTheChangedRates();
    void loadFailureShowsTheMessage();
    void readersSeeRatesWithoutControls();
};

void BudgetConfigPageTest::stepsAreClampedHalfPercents_data()
{
    QTest::addColumn<double>("loaded");
    QTest::addColumn<int>("steps"); // plus when positive, minus when negative
    QTest::addColumn<QString>("shown");
    QTest::newRow("5 %") << 0.05 << 0 << QStringLiteral("5.0%");
    // One step is 0.005, so 0.05 becomes 0.055.
    QTest::newRow("one plus") << 0.05 << 1 << QStringLiteral("5.5%");
    QTest::newRow("ten plus") << 0.05 << 10 << QStringLiteral("10.0%");
    QTest::newRow("one minus") << 0.05 << -1 << QStringLiteral("4.5%");
    QTest::newRow("plus at 100 %") << 1.0 << 1 << QStringLiteral("100.0%");
    QTest::newRow("minus at 0 %") << 0.0 << -1 << QStringLiteral("0.0%");
    // The steps give 99.5%, then 100.0%, and the third has no effect.
    QTest::newRow("up to the top") << 0.99 << 3 << QStringLiteral("100.0%");
    // A full step would give -0.002. The rate stops at 0 instead of the click being ignored, which
    // would leave 0.3%.
    QTest::newRow("down to the floor") << 0.003 << -1 << QStringLiteral("0.0%");
}

void BudgetConfigPageTest::stepsAreClampedHalfPercents()
{
    QFETCH(double, loaded);
    QFETCH(int, steps);
    QFETCH(QString, shown);
    BudgetTestWorld w;
    BudgetConfigPage* page = openBudgetConfig(w, budgetConfigs({{QStringLiteral("装载机"), loaded}}));
    QVERIFY(page);
    QCOMPARE(page->appBar()->title(), QStringLiteral("车型增幅配置"));
    IconButton* plus = rateButton(page, QStringLiteral("装载机 增加"));
    IconButton* minus = rateButton(page, QStringLiteral("装载机 减少"));
    QVERIFY(plus && minus);
    QCOMPARE(plus->toolTip(), QStringLiteral("装载机 增加"));
    // With zero steps nothing is clicked, and the row checks how the loaded rate is displayed.
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::mouseClick(steps > 0 ? plus : minus, Qt::LeftButton);
    QCOMPARE(shownRates(page), QStringList{shown});
}

void BudgetConfigPageTest::saveSendsEveryLoadedTypeAndCloses()
{
    BudgetTestWorld w;
    // More types than the window shows: every one goes out, in the order received.
    QList<QPair<QString, double>> rates;
    // Type i gets the rate i percent, from 0 to 0.13, so a value sent under the wrong type would
    // show up below.
    for (int i = 0; i < 14; ++i)
        rates.append({QStringLiteral("车型%1").arg(i), 0.01 * i});
    Json configs = budgetConfigs(rates);
    configs[1].erase("annual_increase_rate"); // the default 5 %
    BudgetConfigPage* page = openBudgetConfig(w, configs);
    QVERIFY(page);
    QTest::mouseClick(rateButton(page, QStringLiteral("车型0 增加")), Qt::LeftButton);
    QTest::mouseClick(rateButton(page, QStringLiteral("车型2 减少")), Qt::LeftButton);

    FakeResponse slow = FakeResponse::json(ledgerPageOk(nullptr, QStringLiteral("已保存14个车型")));
    // Keeps the save in flight until the gate opens, so that the busy text and the disabled button
    // can be checked before the reply ends that state.
    const auto held = FakeGate::create();
    w.server.on("PUT", kBudgetConfigPath, slow.heldBy(held));
    QCOMPARE(page->saveButton()->text(), QStringLiteral("保存"));
    page->saveButton()->click();
    QCOMPARE(page->saveButton()->text(), QStringLiteral("保存中..."));
    QVERIFY(!page->saveButton()->isEnabled());
    held->open();
    // Leaving the page may delete it, so from here on the pointer is compared but not used.
    QVERIFY(w.server.waitFor([&] { return w.router->currentPage() != page; }));
    QCOMPARE(w.snacks, QStringList{QStringLiteral("配置已保存")});

    const QList<FakeRequest> puts = w.server.requests("PUT", kBudgetConfigPath);
    QCOMPARE(puts.size(), 1);
    const Json sent = jr::parse(puts[0].body).at("configs");
    QCOMPARE(int(sent.size()), 14);
    QStringList types;
    for (const Json& c : sent)
        types << QString::fromStdString(c.at("vehicle_type").get<std::string>());
    QCOMPARE(types.first(), QStringLiteral("车型0"));
    QCOMPARE(types.last(), QStringLiteral("车型13"));
    // The edited values are 0 + 0.005 here and 0.02 - 0.005 = 0.015 for type 2. QCOMPARE compares
    // doubles with a small relative tolerance, so rounding in 0.01 * i does no harm.
    QCOMPARE(sent[0].at("annual_increase_rate").get<double>(), 0.005);
    // Received without a rate and never touched, this type is still sent, with the default written
    // out.
    QCOMPARE(sent[1].at("annual_increase_rate").get<double>(), 0.05);
    QCOMPARE(sent[2].at("annual_increase_rate").get<double>(), 0.015);
    QCOMPARE(sent[13].at("annual_increase_rate").get<double>(), 0.13);
    // The configs are read again for whoever shows them next.
    QVERIFY(w.server.waitFor([&] { return w.count("GET", kBudgetConfigPath) == 2; }));
}

void BudgetConfigPageTest::failedSaveKeepsTheChangedRates()
{
    BudgetTestWorld w;
    BudgetConfigPage* page =
        openBudgetConfig(w, budgetConfigs({{QStringLiteral("矿用卡车"), 0.05}, {QStringLiteral("挖掘机"), 0.03}}));
    QVERIFY(page);
    QTest::mouseClick(rateButton(page, QStringLiteral("挖掘机 增加")), Qt::LeftButton);
    // The refusal is carried by the code in the body, and its message is expected in the snack bar
    // unchanged.
    w.server.on("PUT", kBudgetConfigPath, FakeResponse::json(R"({"code":400,"msg":"增长率须在0到100%之间"})"));
    page->saveButton()->click();
    QVERIFY(w.server.waitFor([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{QStringLiteral("增长率须在0到100%之间")});
    QCOMPARE(w.router->currentPage(), page);
    QCOMPARE(shownRates(page), QStringList({QStringLiteral("5.0%"), QStringLiteral("3.5%")}));
    // The button has to come back after the failure, or the kept changes could not be sent again.
    QVERIFY(page->saveButton()->isEnabled());
    QCOMPARE(page->saveButton()->text(), QStringLiteral("保存"));
    // Nothing was invalidated: the list is not read again.
    w.settle();
    // Counted after settling, so that a second read still under way would be seen.
    QCOMPARE(w.count("GET", kBudgetConfigPath), 1);
    w.snapshot(QStringLiteral("budget_rates"));

    // The changed rate survives a reload of the list; a type new to the list joins it.
    w.server.on("GET", kBudgetConfigPath,
                FakeResponse::json(ledgerPageOk(budgetConfigs(
                    {{QStringLiteral("矿用卡车"), 0.05}, {QStringLiteral("挖掘机"), 0.03}, {QStringLiteral("推土机"), 0.07}}))));
    // The new list still has 0.03 for the edited type, so 3.5% afterwards can only be the local
    // change. The third row tells the wait below that the new list has arrived.
    w.store->invalidate(budgetConfigsProvider);
    QVERIFY(w.server.waitFor([&] { return shownRates(page).size() == 3; }));
    QCOMPARE(shownRates(page), QStringList({QStringLiteral("5.0%"), QStringLiteral("3.5%"), QStringLiteral("7.0%")}));
    QCOMPARE(page->rate(QStringLiteral("挖掘机")), 0.035);
}

// Opens the page itself, because openBudgetConfig waits for data and would return null here. The
// shown text is a fixed prefix followed by the server's message.
void BudgetConfigPageTest::loadFailureShowsTheMessage()
{
    BudgetTestWorld w;
    w.server.on("GET", kBudgetConfigPath, FakeResponse::json(R"({"code":500,"msg":"配置表损坏"})"));
    auto* page = w.open<BudgetConfigPage>(QStringLiteral("/ledger/budget/config"));
    QVERIFY(w.server.waitFor([&] { return page->body()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->body()->errorText(), QStringLiteral("加载失败: 配置表损坏"));
    QVERIFY(!page->body()->retryButton()->isVisible());
}

void BudgetConfigPageTest::readersSeeRatesWithoutControls()
{
    BudgetTestWorld w(QStringLiteral("driver"));
    BudgetConfigPage* page = openBudgetConfig(w, budgetConfigs({{QStringLiteral("矿用卡车"), 0.05}}));
    QVERIFY(page);
    QCOMPARE(shownRates(page), QStringList{QStringLiteral("5.0%")});
    QVERIFY(!page->saveButton()->isVisible());
    QVERIFY(!rateButton(page, QStringLiteral("矿用卡车 增加")));
    // Called directly because the button is hidden: the page must refuse by itself, not merely
    // rely on the missing control. Settling afterwards gives a wrongly sent request time to be
    // counted.
    page->startSave();
    w.settle();
    QCOMPARE(w.count("PUT", kBudgetConfigPath), 0);
}

VARDELO_TEST_MAIN(BudgetConfigPageTest)
#include "budget_config_page_test.moc"
