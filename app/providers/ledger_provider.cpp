/*
 * Fetches the cost ledger, KPI and budget figures for the pages and forwards the ledger writes.
 * Each query copies the one LedgerService, awaits a single request and returns the answer, which
 * the store caches; the keyed queries keep one entry per key. Two small filter structs serve as
 * such keys, and their qHash overloads have to stay in step with their operator==. The actions use
 * the same service but touch no cached value, so a write becomes visible only once a page
 * invalidates the queries it affects.
 */
#include "providers/ledger_provider.h"

#include "services/app_context.h"
#include "state/store.h"

#include <QHash>

// Mixes in the same fields that operator== compares, so equal keys hash alike. For the year
// "2024", no vehicle feeds ("2024", false, 0) and vehicle 0 feeds ("2024", true, 0); without
// has_value() the two would feed identical values.
size_t qHash(const TrendFilter& key, size_t seed)
{
    // A null vehicle hashes apart from vehicle 0.
    return qHashMulti(seed, key.year, key.vehicleId.has_value(), key.vehicleId.value_or(0));
}

size_t qHash(const MonthlyFilter& key, size_t seed)
{
    // The month is the only field, so its own hash is enough. A field added to MonthlyFilter
    // should be mixed in here as well.
    return qHash(key.yearMonth, seed);
}

const ObjectDef<LedgerService> ledgerServiceProvider{"ledgerServiceProvider", [](Deps& deps) {
    return std::make_unique<LedgerService>(deps.appContext().http());
}};

namespace {

// A copy: the query may outlive the provider's instance.
LedgerService ledgerServiceOf(Deps& deps)
{
    return deps.read(ledgerServiceProvider);
}

} // namespace

// The optional itself is the key: none and "2024-05" are separate entries, even when the server
// answers both with the same month.
const QueryFamilyDef<std::optional<QString>, LedgerSummary> ledgerSummaryProvider{
    "ledgerSummaryProvider", [](Deps& deps, std::optional<QString> month) -> QCoro::Task<LedgerSummary> {
        LedgerService service = ledgerServiceOf(deps);
        // The coroutine owns its copy of the key, so moving from it leaves the cached key intact.
        co_return co_await service.getSummary(std::move(month));
    }};

const QueryFamilyDef<MonthlyFilter, QList<MonthlyLedger>> monthlyLedgersProvider{
    "monthlyLedgersProvider", [](Deps& deps, MonthlyFilter filter) -> QCoro::Task<QList<MonthlyLedger>> {
        LedgerService service = ledgerServiceOf(deps);
        co_return co_await service.getMonthlyLedgers(filter.yearMonth);
    }};

const QueryFamilyDef<QString, QList<AnnualLedgerRow>> annualLedgerProvider{
    "annualLedgerProvider", [](Deps& deps, QString year) -> QCoro::Task<QList<AnnualLedgerRow>> {
        LedgerService service = ledgerServiceOf(deps);
        co_return co_await service.getAnnualLedger(std::move(year));
    }};

const QueryFamilyDef<TrendFilter, QList<VehicleTrend>> vehicleTrendProvider{
    "vehicleTrendProvider", [](Deps& deps, TrendFilter filter) -> QCoro::Task<QList<VehicleTrend>> {
        LedgerService service = ledgerServiceOf(deps);
        // The service takes the vehicle first and the year second, the reverse of the order in
        // TrendFilter.
        co_return co_await service.getVehicleTrend(filter.vehicleId, filter.year);
    }};

const QueryFamilyDef<std::optional<QString>, QList<KpiScore>> kpiScoresProvider{
    "kpiScoresProvider", [](Deps& deps, std::optional<QString> yearMonth) -> QCoro::Task<QList<KpiScore>> {
        LedgerService service = ledgerServiceOf(deps);
        co_return co_await service.getKpiScores(std::move(yearMonth));
    }};

const QueryDef<ThresholdsResult> thresholdsProvider{
    "thresholdsProvider", [](Deps& deps) -> QCoro::Task<ThresholdsResult> {
        LedgerService service = ledgerServiceOf(deps);
        co_return co_await service.getThresholds();
    }};

const QueryDef<QList<BudgetVehicleConfig>> budgetConfigsProvider{
    "budgetConfigsProvider", [](Deps& deps) -> QCoro::Task<QList<BudgetVehicleConfig>> {
        LedgerService service = ledgerServiceOf(deps);
        co_return co_await service.getBudgetConfigs();
    }};

const QueryFamilyDef<std::optional<QString>, QList<BudgetBaseline>> budgetBaselinesProvider{
    "budgetBaselinesProvider",
    [](Deps& deps, std::optional<QString> baseYear) -> QCoro::Task<QList<BudgetBaseline>> {
        LedgerService service = ledgerServiceOf(deps);
        co_return co_await service.getBaselines(std::move(baseYear));
    }};

const QueryFamilyDef<QString, MonthlyBudgetSummary> monthlyBudgetProvider{
    "monthlyBudgetProvider", [](Deps& deps, QString yearMonth) -> QCoro::Task<MonthlyBudgetSummary> {
        LedgerService service = ledgerServiceOf(deps);
        co_return co_await service.getMonthlyBudget(std::move(yearMonth));
    }};

const QueryFamilyDef<QString, QList<YearlyBudgetSummary>> yearlyBudgetSummaryProvider{
    "yearlyBudgetSummaryProvider", [](Deps& deps, QString year) -> QCoro::Task<QList<YearlyBudgetSummary>> {
        LedgerService service = ledgerServiceOf(deps);
        co_return co_await service.getYearlyBudgetSummary(std::move(year));
    }};

// Not a coroutine, and neither are the other five writes: the caller gets the service's own task,
// so nothing runs here after the request and an error surfaces where the caller awaits.
QCoro::Task<GenerateLedgerResult> LedgerActions::generateMonthlyLedger(QString yearMonth)
{
    return m_service.generateMonthlyLedger(std::move(yearMonth));
}

QCoro::Task<QString> LedgerActions::calculateKpi(QString yearMonth)
{
    return m_service.calculateKpi(std::move(yearMonth));
}

QCoro::Task<QString> LedgerActions::saveThresholds(QList<KpiThreshold> thresholds)
{
    return m_service.saveThresholds(std::move(thresholds));
}

// Answers with the calculated budgets rather than a text. They are not put into
// monthlyBudgetProvider, so a page showing that month has to invalidate it.
QCoro::Task<QList<MonthlyBudget>> LedgerActions::calculateBudget(QString yearMonth)
{
    return m_service.calculateBudget(std::move(yearMonth));
}

QCoro::Task<QString> LedgerActions::saveBudgetConfigs(QList<BudgetVehicleConfig> configs)
{
    return m_service.saveBudgetConfigs(std::move(configs));
}

QCoro::Task<QString> LedgerActions::importBaselines(QString baseYear, QList<BaselineEntry> records)
{
    return m_service.importBaselines(std::move(baseYear), std::move(records));
}

const ObjectDef<LedgerActions> ledgerActionsProvider{"ledgerActionsProvider", [](Deps& deps) {
    return std::make_unique<LedgerActions>(ledgerServiceOf(deps));
}};

void registerLedgerFeature(Store& store)
{
    // A query added above must be listed here too; otherwise it would keep the previous user's
    // figures after a change of user.
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(ledgerSummaryProvider);
    hooks.addUserScoped(monthlyLedgersProvider);
    hooks.addUserScoped(annualLedgerProvider);
    hooks.addUserScoped(vehicleTrendProvider);
    hooks.addUserScoped(kpiScoresProvider);
    hooks.addUserScoped(thresholdsProvider);
    hooks.addUserScoped(budgetConfigsProvider);
    hooks.addUserScoped(budgetBaselinesProvider);
    hooks.addUserScoped(monthlyBudgetProvider);
    hooks.addUserScoped(yearlyBudgetSummaryProvider);
}
