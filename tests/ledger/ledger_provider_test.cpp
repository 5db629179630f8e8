/*
 * Checks the ledger providers and actions directly on a store over a fake server, without any
 * widgets. Tests watch providers with a plain QObject as the watcher, wait in settled(), and count
 * requests to see what was shared, kept or read again. The references that watch() returns stay in
 * use across a reset, so tests compare their addresses and read later values through them. Actions
 * are run one after another and must leave the watched reads alone.
 */
#include "support/test_main.h"

#include "providers/ledger_provider.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// A fake server answering every ledger read, and a store over it with the ledger registered.
struct LedgerFixture : testsupport::StoreWorld {
    // The usual watcher. As a member it is destroyed before the base with the store, so its
    // watches end while the store still exists.
    QObject page;

    LedgerFixture()
    {
        // The answers differ in shape: these paths give a bare list, the summary an object, and
        // the thresholds and budget list an object with items. A trailing * covers the month or
        // year in the path.
        const QByteArray list = R"({"code":200,"data":[]})";
        for (const char* path : {"/api/ledger/monthly", "/api/ledger/annual", "/api/ledger/trend", "/api/ledger/kpi",
                                 "/api/ledger/budget/config", "/api/ledger/budget/baselines",
                                 "/api/ledger/budget/summary/*"})
            server.on("GET", path, FakeResponse::json(list));
        server.on("GET", "/api/ledger/summary", FakeResponse::json(R"({"code":200,"data":{"month":"2025-03"}})"));
        server.on("GET", "/api/ledger/thresholds", FakeResponse::json(R"({"code":200,"data":{"items":[]}})"));
        server.on("GET", "/api/ledger/budget/list/*", FakeResponse::json(R"({"code":200,"data":{"items":[]}})"));
        // Registering sends no request by itself; signInOrOutResetsAllTen() relies on this when it
        // counts ten after ten watches.
        registerLedgerFeature(store);
    }
    // The body runs before members and bases are destroyed, so open requests finish while the
    // server, the store and the watcher are still there.
    ~LedgerFixture() { testsupport::finishRequests(*env.ctx); }

    // Takes the path without /api and ignores the query, so requests for different months or
    // vehicles add up.
    int count(const QString& path) const { return server.count("GET", "/api" + path); }

    template<class... Q>
    bool settled(const Q&... states)
    {
        // Pass the references returned by watch(), since they are read anew on every poll.
        // settle() runs only if all fetches ended in time.
        return server.waitFor([&] { return (!states.isFetching() && ...); }) && settle();
    }
};


} // namespace

class LedgerProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filtersCompareByValue_data();
    void filtersCompareByValue();
    void equalFiltersShareOneRequest();
    void valueOutlivesItsLastWatcher();
    void signInOrOutResetsAllTen();
    void actionsForwardAndInvalidateNothing();
};

void LedgerProviderTest::filtersCompareByValue_data()
{
    // Vehicles as text: "" for all vehicles.
    QTest::addColumn<QString>("yearA");
    QTest::addColumn<QString>("vehicleA");
    QTest::addColumn<QString>("yearB");
    QTest::addColumn<QString>("vehicleB");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same year, all vehicles") << "2025" << "" << "2025" << "" << true;
    QTest::newRow("same year and vehicle") << "2025" << "7" << "2025" << "7" << true;
    QTest::newRow("all vehicles is not vehicle 7") << "2025" << "" << "2025" << "7" << false;
    // An empty optional and one holding 0 are different filters, and they lead to different
    // queries.
    QTest::newRow("all vehicles is not vehicle 0") << "2025" << "" << "2025" << "0" << false;
    QTest::newRow("another year") << "2025" << "7" << "2024" << "7" << false;
}

void LedgerProviderTest::filtersCompareByValue()
{
    QFETCH(QString, yearA);
    QFETCH(QString, vehicleA);
    QFETCH(QString, yearB);
    QFETCH(QString, vehicleB);
    QFETCH(bool, equal);
    // "" gives no vehicle, "7" gives 7 and "0" gives 0. Text that is not a number would also
    // become 0, so rows must hold digits or nothing.
    auto vehicle = [](const QString& v) { return v.isEmpty() ? std::nullopt : std::optional<qint64>(v.toLongLong()); };
    const TrendFilter a{yearA, vehicle(vehicleA)};
    const TrendFilter b{yearB, vehicle(vehicleB)};
    // Equal filters must hash alike, or a lookup by hash would miss them. Different hashes for
    // different filters are more than a hash has to promise; the check holds for these fixed rows.
    QCOMPARE(a == b, equal);
    if (equal)
        QCOMPARE(qHash(a), qHash(b));
    else
        QVERIFY(qHash(a) != qHash(b));
    // MonthlyFilter is built from a month alone, so the vehicle columns play no part: the vehicle
    // 7 and vehicle 0 rows are equal here though their trend filters differ.
    QCOMPARE(MonthlyFilter{yearA + "-03"} == MonthlyFilter{yearB + "-03"}, yearA == yearB);
    QCOMPARE(qHash(MonthlyFilter{yearA + "-03"}) == qHash(MonthlyFilter{yearB + "-03"}), yearA == yearB);
}

void LedgerProviderTest::equalFiltersShareOneRequest()
{
    LedgerFixture f;
    QObject other;
    const auto& m1 = f.store.watch(monthlyLedgersProvider(MonthlyFilter{QString("2025-03")}), &f.page, [] {});
    // Equal text in a separate buffer, so a match has to come from the value and not from shared
    // string data.
    const QString month = QString("2025-") + "03"; // built anew
    const auto& m2 = f.store.watch(monthlyLedgersProvider(MonthlyFilter{month}), &other, [] {});
    const auto& all = f.store.watch(vehicleTrendProvider(TrendFilter{QString("2025"), std::nullopt}), &f.page, [] {});
    const auto& v7 = f.store.watch(vehicleTrendProvider(TrendFilter{QString("2025"), 7}), &f.page, [] {});
    const auto& v7again = f.store.watch(vehicleTrendProvider(TrendFilter{QString("20") + "25", 7}), &other, [] {});
    const auto& v0 = f.store.watch(vehicleTrendProvider(TrendFilter{QString("2025"), 0}), &f.page, [] {});
    QVERIFY(f.settled(m1, m2, all, v7, v7again, v0));
    // One address means one state: both watchers look at the same query, although the filter was
    // built twice.
    QCOMPARE(&m1, &m2);
    QCOMPARE(&v7, &v7again);
    QVERIFY(&all != &v7 && &all != &v0);
    QCOMPARE(f.count("/ledger/monthly"), 1);
    const QList<FakeRequest> trends = f.server.requests("GET", "/api/ledger/trend");
    QStringList queries;
    for (const FakeRequest& r : trends)
        queries << r.query.toString(QUrl::FullyDecoded);
    // Sorted because the order of arrival does not matter here. Five trend watches end in three
    // requests: no vehicle leaves vehicle_id out, 0 is sent as 0, and the two watches on 7 share
    // one.
    queries.sort();
    QCOMPARE(queries, (QStringList{"year=2025", "year=2025&vehicle_id=0", "year=2025&vehicle_id=7"}));

    // The text-or-null keys: none and a month are two queries.
    const auto& kpiAny = f.store.watch(kpiScoresProvider(std::nullopt), &f.page, [] {});
    const auto& kpiMonth = f.store.watch(kpiScoresProvider(QString("2025-03")), &f.page, [] {});
    const auto& kpiMonthAgain = f.store.watch(kpiScoresProvider(QString("2025-03")), &other, [] {});
    QVERIFY(f.settled(kpiAny, kpiMonth));
    QCOMPARE(&kpiMonth, &kpiMonthAgain);
    // One request without a month and one for 2025-03; the repeated month adds none.
    QCOMPARE(f.count("/ledger/kpi"), 2);
}

void LedgerProviderTest::valueOutlivesItsLastWatcher()
{
    LedgerFixture f;
    {
        // Leaving the block destroys this watcher and ends both watches. The values must have
        // arrived before that, hence the wait inside.
        QObject gone;
        const auto& t = f.store.watch(thresholdsProvider, &gone, [] {});
        const auto& s = f.store.watch(ledgerSummaryProvider(QString("2025-03")), &gone, [] {});
        QVERIFY(f.settled(t, s));
    }
    // Gives the store time to drop the unwatched values if it were going to. The reads below must
    // then find them without a second request.
    QVERIFY(f.settle());
    QVERIFY(f.store.read(thresholdsProvider).hasValue());
    QCOMPARE(f.store.read(ledgerSummaryProvider(QString("2025-03"))).value().month, QString("2025-03"));
    QCOMPARE(f.count("/ledger/thresholds"), 1);
    QCOMPARE(f.count("/ledger/summary"), 1);
}

void LedgerProviderTest::signInOrOutResetsAllTen()
{
    LedgerFixture f;
    // The names are compared as an ordered list, so adding, removing or reordering a user-scoped
    // provider changes this expectation.
    QCOMPARE(f.store.hooks().userScopedNames(),
             (QStringList{"ledgerSummaryProvider", "monthlyLedgersProvider", "annualLedgerProvider",
                          "vehicleTrendProvider", "kpiScoresProvider", "thresholdsProvider", "budgetConfigsProvider",
                          "budgetBaselinesProvider", "monthlyBudgetProvider", "yearlyBudgetSummaryProvider"}));
    QVERIFY(f.store.hooks().realtimeEvents().isEmpty());

    // All ten queries stay watched throughout, so the reset makes each of them load again and the
    // request count can prove it.
    const auto& q1 = f.store.watch(ledgerSummaryProvider(std::nullopt), &f.page, [] {});
    const auto& q2 = f.store.watch(monthlyLedgersProvider(MonthlyFilter{QString("2025-03")}), &f.page, [] {});
    const auto& q3 = f.store.watch(annualLedgerProvider(QString("2025")), &f.page, [] {});
    const auto& q4 = f.store.watch(vehicleTrendProvider(TrendFilter{QString("2025"), 7}), &f.page, [] {});
    const auto& q5 = f.store.watch(kpiScoresProvider(std::nullopt), &f.page, [] {});
    const auto& q6 = f.store.watch(thresholdsProvider, &f.page, [] {});
    const auto& q7 = f.store.watch(budgetConfigsProvider, &f.page, [] {});
    const auto& q8 = f.store.watch(budgetBaselinesProvider(std::nullopt), &f.page, [] {});
    const auto& q9 = f.store.watch(monthlyBudgetProvider(QString("2025-03")), &f.page, [] {});
    const auto& q10 = f.store.watch(yearlyBudgetSummaryProvider(QString("2025")), &f.page, [] {});
    // Not among the names above: the address is kept here to show at the end that the reset leaves
    // the actions object in place.
    LedgerActions* actions = &f.store.read(ledgerActionsProvider);
    QVERIFY(f.settled(q1, q2, q3, q4, q5, q6, q7, q8, q9, q10));
    const int before = f.server.requests().size();
    QCOMPARE(before, 10);

    // The next user's answers differ: nothing of the previous user's stays.
    f.server.on("GET", "/api/ledger/summary", FakeResponse::json(R"({"code":200,"data":{"month":"2025-04"}})"));
    // Ten requests become twenty, one more per query. q1 is the reference from before the reset,
    // and it now shows the new month.
    f.store.hooks().resetUserScoped(f.store);
    QVERIFY(f.settled(q1, q2, q3, q4, q5, q6, q7, q8, q9, q10));
    QCOMPARE(f.server.requests().size(), before + 10);
    QCOMPARE(q1.value().month, QString("2025-04"));
    QCOMPARE(&f.store.read(ledgerActionsProvider), actions);
}

void LedgerProviderTest::actionsForwardAndInvalidateNothing()
{
    LedgerFixture f;
    f.server.on("POST", "/api/ledger/monthly/generate",
                FakeResponse::json(R"({"code":200,"msg":"已生成1条","data":[{"id":8}]})"));
    // Answers without a msg make the action use its own text: "计算完成" for this success and "导入失败"
    // for the refused import.
    f.server.on("POST", "/api/ledger/kpi/calculate", FakeResponse::json(R"({"code":200})"));
    f.server.on("PUT", "/api/ledger/thresholds/save", FakeResponse::json(R"({"code":200,"msg":"已保存"})"));
    f.server.on("POST", "/api/ledger/budget/calculate/2025-03",
                FakeResponse::json(R"({"code":200,"data":[{"vehicle_id":3,"variance":12}]})"));
    // Here the server's msg becomes the error text.
    f.server.on("PUT", "/api/ledger/budget/config", FakeResponse::json(R"({"code":400,"msg":"增长率超出范围"})"));
    f.server.on("POST", "/api/ledger/budget/import", FakeResponse::json(R"({"code":403})", 403));
    const auto& monthly = f.store.watch(monthlyLedgersProvider(MonthlyFilter{QString("2025-03")}), &f.page, [] {});
    const auto& kpi = f.store.watch(kpiScoresProvider(QString("2025-03")), &f.page, [] {});
    const auto& thresholds = f.store.watch(thresholdsProvider, &f.page, [] {});
    const auto& budget = f.store.watch(monthlyBudgetProvider(QString("2025-03")), &f.page, [] {});
    const auto& configs = f.store.watch(budgetConfigsProvider, &f.page, [] {});
    QVERIFY(f.settled(monthly, kpi, thresholds, budget, configs));
    // The five watched reads, taken as the base for counting what the actions add.
    const int reads = f.server.requests().size();

    LedgerActions& actions = f.store.read(ledgerActionsProvider);
    int changes = 0;
    // Connected before the first action, so a change signalled by any of the six would be counted.
    QObject::connect(&actions, &Actions::changed, &f.page, [&] { ++changes; });

    auto generated = run(actions.generateMonthlyLedger("2025-03"));
    QVERIFY(generated.value);
    QCOMPARE(generated.value->msg, QString("已生成1条"));
    QCOMPARE(generated.value->data.size(), 1);
    QCOMPARE(run(actions.calculateKpi("2025-03")).value, std::optional<QString>("计算完成"));
    QCOMPARE(run(actions.saveThresholds({})).value, std::optional<QString>("已保存"));
    auto budgets = run(actions.calculateBudget("2025-03"));
    QVERIFY(budgets.value && budgets.value->size() == 1);
    // A variance of 12 is shown with a plus sign and two decimals.
    QCOMPARE(budgets.value->first().varianceDisplay(), QString("+¥12.00"));
    QCOMPARE(run(actions.saveBudgetConfigs({})).error, std::optional<QString>("增长率超出范围"));
    QCOMPARE(run(actions.importBaselines("2024", {})).error, std::optional<QString>("导入失败"));

    // A reload set off by an action would start only now or later, so the counts below have to
    // wait for it.
    QVERIFY(f.settle());
    // Done, even though the last two actions returned errors: a failure goes to the caller in the
    // result and does not stay in the state.
    QVERIFY(actions.state().isDone());
    QCOMPARE(changes, 0);
    // One request per action, 5 + 6 = 11. The calls with empty arguments were sent too, and no
    // watched read was repeated.
    QCOMPARE(f.server.requests().size(), reads + 6);
    QVERIFY(!monthly.isFetching() && !kpi.isFetching() && !thresholds.isFetching() && !budget.isFetching()
            && !configs.isFetching());
}

VARDELO_TEST_MAIN(LedgerProviderTest)
#include "ledger_provider_test.moc"
