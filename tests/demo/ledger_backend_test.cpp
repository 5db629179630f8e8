// The demo backend's cost ledger driven through the program's own service: every answer parses
// into the records, the writes change what the reads give, and the roles that may not manage
// the ledger are refused.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "demo_server/demo_ledger.h"
#include "services/ledger_service.h"
#include "utils/json_read.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace {

// Each test builds its own environment and signs in before its first call, so ledgers, limits or
// budgets written by one test or data row are not carried into the next.
struct LedgerDemoEnv : DemoBackendEnv {
    // Hides the base method of the same name and turns its string into a yes or no. The base call
    // has to stay qualified, because a bare signIn would find this method again.
    bool signIn(const QString& role) { return !DemoBackendEnv::signIn(role).isEmpty(); }

    // Runs the task to its end and unwraps the value. A failure is only logged and comes back as a
    // default T, so it shows up through the caller's check: an expected size of 3, for example,
    // meets an empty list.
    template<class T>
    T read(QCoro::Task<T> task)
    {
        auto out = testsupport::outcomeOf(std::move(task));
        if (out.error)
            qWarning().noquote() << "demo ledger call failed:" << errorText(out.error);
        return out.value.value_or(T());
    }
    // The counterpart of read for calls that should fail: it gives the error text, or an empty
    // string when the call succeeded. Comparing with the exact message therefore also proves that
    // the call was refused.
    template<class T>
    QString refusal(QCoro::Task<T> task)
    {
        auto out = testsupport::outcomeOf(std::move(task));
        return out.error ? errorText(out.error) : QString();
    }
    // Looks straight into the backend's state, past the service, to confirm what a write did or
    // did not leave there.
    DemoLedger& ledger() { return backend->feature<DemoLedger>(); }
};

} // namespace

// Qt Test runs a slot once for each row of its _data partner; the other slots run once.
class LedgerDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsParseForEveryLedgerRole_data();
    void readsParseForEveryLedgerRole();
    void generateAndCalculateKpi();
    void currentMonthHasARankingWithPoints();
    void savedThresholdsAndRatesReadBack();
    void importThenCalculateFillsTheBudgetMonth();
    void exportsAreCsv();
    void otherRolesMayNotChange_data();
    void otherRolesMayNotChange();
};

void LedgerDemoBackendTest::readsParseForEveryLedgerRole_data()
{
    // The column name must match the one QFETCH asks for in the test itself.
    QTest::addColumn<QString>("role");
    for (const char* role : {"admin", "leader", "dispatcher", "ops", "dept_leader", "driver"})
        QTest::newRow(role) << QString(role);
}

void LedgerDemoBackendTest::readsParseForEveryLedgerRole()
{
    QFETCH(QString, role);
    LedgerDemoEnv env;
    QVERIFY(env.signIn(role));
    LedgerService s(env.http());
    const QString thisMonth = DemoLedger::monthBack(0);
    const QString year = thisMonth.left(4);

    // The three months before this one must together show all three statuses. A set drops repeats,
    // so neither the number of ledgers nor their order matters here.
    QSet<QString> statuses;
    for (int back = 1; back <= 3; ++back)
        for (const MonthlyLedger& l : env.read(s.getMonthlyLedgers(DemoLedger::monthBack(back)))) {
            statuses << l.status;
            QVERIFY(!l.vehicleDisplay().contains("未知"));
        }
    QCOMPARE(statuses, (QSet<QString>{"draft", "submitted", "approved"}));

    const LedgerSummary summary = env.read(s.getSummary(DemoLedger::monthBack(2)));
    QVERIFY(summary.hasKpi);
    QVERIFY(summary.totalCost > 0 && summary.approvedLedgers >= 1);

    const QList<VehicleTrend> trends = env.read(s.getVehicleTrend(std::nullopt, year));
    QCOMPARE(trends.size(), 4); // the three vehicles and a leased truck crane in kilometres
    int rising = 0;
    for (const VehicleTrend& t : trends) {
        QCOMPARE(t.data.size(), 12);
        QVERIFY(!t.data.first().repairCostChange && t.data.last().repairCostChange);
        // The flag counts as 1 when set, so the sum is the number of vehicles with a rising alert.
        rising += t.alerts.hasRisingAlert;
    }
    QCOMPARE(rising, 1);
    const auto crane = std::find_if(trends.begin(), trends.end(), [](const VehicleTrend& t) { return t.vehicleType == "随车吊"; });
    // The iterator is dereferenced below, so the test has to stop here if no such vehicle was
    // found.
    QVERIFY(crane != trends.end());
    QCOMPARE(crane->plateNumber, QString("演B·00104"));
    QCOMPARE(crane->data[0].kmFuelConsumption, 32.5);
    QCOMPARE(crane->data[4].totalCost, 0.0); // a month standing still between busy ones
    QCOMPARE(env.read(s.getVehicleTrend(2, year)).size(), 1);

    const QList<KpiScore> scores = env.read(s.getKpiScores(DemoLedger::monthBack(2)));
    QCOMPARE(scores.size(), 3);
    QCOMPARE(scores.first().rankDisplay(), QString("🥇"));
    // Penalties and rewards are summed over all the scores, since a single vehicle may have
    // neither.
    int lines = 0;
    for (const KpiScore& k : scores)
        lines += k.penalties.size() + k.rewards.size();
    QVERIFY(lines > 0);

    const ThresholdsResult thresholds = env.read(s.getThresholds());
    QCOMPARE(thresholds.items.size(), 6);
    // value(0) yields a default entry if there are no groups, so the comparison fails instead of
    // reading out of range.
    QCOMPARE(thresholds.grouped.value(0).first, QString("__all__"));
    QCOMPARE(env.read(s.getBudgetConfigs()).size(), 5);
    QCOMPARE(env.read(s.getBaselines(std::nullopt)).size(), 3);
    QCOMPARE(env.read(s.getMonthlyBudget(thisMonth)).items.size(), 3);
    QVERIFY(!env.read(s.getYearlyBudgetSummary(year)).isEmpty());
    QVERIFY(!env.read(s.getAnnualLedger(year)).isEmpty());
}

void LedgerDemoBackendTest::generateAndCalculateKpi()
{
    LedgerDemoEnv env;
    QVERIFY(env.signIn("admin"));
    LedgerService s(env.http());
    // The ledger holds this month and the eleven before it: the month before those is empty.
    const QString month = DemoLedger::monthBack(12);
    QVERIFY(env.read(s.getMonthlyLedgers(month)).isEmpty());
    // Scores are worked out from the month's ledgers, so asking for them before generating is
    // refused with a hint to generate first.
    QVERIFY(env.refusal(s.calculateKpi(month)).contains("请先生成"));

    const GenerateLedgerResult made = env.read(s.generateMonthlyLedger(month));
    QCOMPARE(made.data.size(), 3);
    QCOMPARE(made.msg, QString("已生成3条台账"));
    const QList<MonthlyLedger> ledgers = env.read(s.getMonthlyLedgers(month));
    QCOMPARE(ledgers.size(), 3);
    for (const MonthlyLedger& l : ledgers)
        QVERIFY(l.isDraft() && l.totalCost > 0);
    // Generating the same month a second time creates no further ledgers.
    QVERIFY(env.read(s.generateMonthlyLedger(month)).data.isEmpty());

    QCOMPARE(env.read(s.calculateKpi(month)), QString("已计算3辆车的KPI"));
    QStringList ranks;
    for (const KpiScore& k : env.read(s.getKpiScores(month)))
        ranks << k.rankDisplay();
    QCOMPARE(ranks, (QStringList{"🥇", "🥈", "🥉"}));
    QVERIFY(env.read(s.getSummary(month)).hasKpi);
}

void LedgerDemoBackendTest::currentMonthHasARankingWithPoints()
{
    LedgerDemoEnv env;
    QVERIFY(env.signIn("driver"));
    LedgerService s(env.http());
    // The month the ranking opens on: four vehicles, three on the podium, points either way.
    const QList<KpiScore> scores = env.read(s.getKpiScores(DemoLedger::monthBack(0)));
    QCOMPARE(scores.size(), 4);
    QStringList ranks, points;
    for (const KpiScore& k : scores) {
        ranks << k.rankDisplay();
        points << QString::number(k.totalPoints);
        QVERIFY(!k.vehicleDisplay().contains("未知"));
        // Points are reward minus penalty. The third vehicle's 0 with a reward above 0 thus means
        // a penalty of the same size.
        QCOMPARE(k.totalPoints, k.totalReward - k.totalPenalty);
    }
    // The first three places show medals and later ones their plain number.
    QCOMPARE(ranks, (QStringList{"🥇", "🥈", "🥉", "4"}));
    QCOMPARE(points, (QStringList{"7", "4", "0", "-10"}));
    QCOMPARE(scores[2].plateNumber, std::optional<QString>("演B·00104")); // the leased crane
    QVERIFY(scores[2].totalReward > 0); // points of 0 despite a reward
}

void LedgerDemoBackendTest::savedThresholdsAndRatesReadBack()
{
    LedgerDemoEnv env;
    QVERIFY(env.signIn("dept_leader"));
    LedgerService s(env.http());
    QList<KpiThreshold> rows = env.read(s.getThresholds()).items;
    QVERIFY(!rows.isEmpty());
    rows[0].upperLimit = 450;
    // Only the changed row is sent; the limit is then read back through a fresh request, not from
    // the local copy.
    QVERIFY(!env.read(s.saveThresholds({rows[0]})).isEmpty());
    QCOMPARE(env.read(s.getThresholds()).items.first().upperLimit, 450.0);

    QList<BudgetVehicleConfig> configs = env.read(s.getBudgetConfigs());
    // Zero is a valid rate and must come back as 0, not be taken for a missing value. The 1.5
    // tried further down is refused.
    configs[1].annualIncreaseRate = 0;
    QVERIFY(!env.read(s.saveBudgetConfigs(configs)).isEmpty());
    QCOMPARE(env.read(s.getBudgetConfigs()).at(1).annualIncreaseRate, 0.0);
    configs[1].annualIncreaseRate = 1.5;
    QVERIFY(!env.refusal(s.saveBudgetConfigs(configs)).isEmpty());
}

void LedgerDemoBackendTest::importThenCalculateFillsTheBudgetMonth()
{
    LedgerDemoEnv env;
    QVERIFY(env.signIn("leader"));
    LedgerService s(env.http());
    const QString month = DemoLedger::monthBack(0);
    // The base year is the one before the budget month's: a month in 2025 gives 2024.
    const QString baseYear = QString::number(month.left(4).toInt() - 1);
    // The stored month has one vehicle over, one under and one even.
    const MonthlyBudgetSummary before = env.read(s.getMonthlyBudget(month));
    QCOMPARE(before.items.size(), 3);
    QVERIFY(before.items[0].variance > 0 && before.items[1].variance < 0 && before.items[2].variance == 0);
    // The second plate belongs to no vehicle, so the import counts one entry as taken and one as
    // skipped.
    const QList<BaselineEntry> records{{QStringLiteral("演A·00003"), 18000}, {QStringLiteral("无此车"), 1}};
    QCOMPARE(env.read(s.importBaselines(baseYear, records)), QString("导入1条，跳过1条"));
    // Importing stores the baseline but leaves the month's existing items alone. The last vehicle
    // keeps its old total until calculateBudget runs, then shows the imported 18000.
    QCOMPARE(env.read(s.getMonthlyBudget(month)).items.last().totalAnnualCost, 6640.78); // until calculated
    const QList<MonthlyBudget> items = env.read(s.calculateBudget(month));
    QCOMPARE(items.size(), 3);
    // Calculating replaces the month's items: there were three before and there are still three,
    // not six.
    QCOMPARE(env.ledger().budgetItemCount(month), 3);
    const MonthlyBudgetSummary after = env.read(s.getMonthlyBudget(month));
    QCOMPARE(after.items.size(), 3);
    QCOMPARE(after.items.last().vehicleDisplay(), QString("演A·00003 (挖掘机)"));
    QCOMPARE(after.items.last().baseYear, std::optional<QString>(baseYear));
    QCOMPARE(after.items.last().totalAnnualCost, 18000.0);
}

void LedgerDemoBackendTest::exportsAreCsv()
{
    LedgerDemoEnv env;
    QVERIFY(env.signIn("admin"));
    LedgerService s(env.http());
    const QString month = DemoLedger::monthBack(1);
    const QString monthly = env.read(s.exportMonthlyCsv(month));
    QVERIFY2(monthly.startsWith("车牌号,车型,月份"), qPrintable(monthly));
    // One header line and three vehicles, each line ended by a newline, make 4. The export without
    // a month has 1 + 3 × 12 = 37.
    QCOMPARE(monthly.count('\n'), 4);
    const QString all = env.read(s.exportMonthlyCsv(std::nullopt));
    QCOMPARE(all.count('\n'), 37); // three vehicles through twelve months
    // The year is taken from last month, so in January the previous year is exported.
    const QString annual = env.read(s.exportAnnualCsv(month.left(4)));
    QVERIFY2(annual.startsWith("车牌号,车型,月份数"), qPrintable(annual));
}

void LedgerDemoBackendTest::otherRolesMayNotChange_data()
{
    QTest::addColumn<QString>("role");
    // The driver and the dispatcher can read the ledger, as the read test shows, but may not
    // change it.
    for (const char* role : {"driver", "dispatcher", "safety_officer", "repair_shop"})
        QTest::newRow(role) << QString(role);
}

void LedgerDemoBackendTest::otherRolesMayNotChange()
{
    QFETCH(QString, role);
    LedgerDemoEnv env;
    QVERIFY(env.signIn(role));
    LedgerService s(env.http());
    const QString month = DemoLedger::monthBack(12); // no ledgers yet
    const QString refused = QStringLiteral("无权限操作单车核算");
    QCOMPARE(env.refusal(s.generateMonthlyLedger(month)), refused);
    // An admin asking this for an empty month is told to generate ledgers first. Getting the role
    // message here shows that the role is checked before the month's data.
    QCOMPARE(env.refusal(s.calculateKpi(month)), refused);
    QCOMPARE(env.refusal(s.saveThresholds({})), refused);
    QCOMPARE(env.refusal(s.calculateBudget(month)), refused);
    QCOMPARE(env.refusal(s.saveBudgetConfigs({})), refused);
    QCOMPARE(env.refusal(s.importBaselines("2024", {})), refused);
    // The refused generation must not have left any ledgers behind.
    QVERIFY(env.ledger().ledgerIds(month).isEmpty());
}

VARDELO_TEST_MAIN(LedgerDemoBackendTest)
#include "ledger_backend_test.moc"
