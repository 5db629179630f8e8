#pragma once
// Cached queries of the cost ledger and the ledger actions. The queries keep their value
// while no page watches them, until a page invalidates them or the user changes (sign-in and
// sign-out reset all ten). The actions forward to LedgerService and invalidate nothing: the
// page that ran one refreshes the queries it shows. No timers, no realtime events.
#include "app_export.h"
#include "models/budget.h"
#include "models/ledger.h"
#include "services/ledger_service.h"
#include "state/action_state.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

class Store;

// Key of vehicleTrendProvider; a null vehicle means all vehicles, not vehicle 0.
struct APP_EXPORT TrendFilter {
    QString year;
    std::optional<qint64> vehicleId;

    bool operator==(const TrendFilter&) const = default;
};
APP_EXPORT size_t qHash(const TrendFilter& key, size_t seed = 0);

// Key of monthlyLedgersProvider.
struct APP_EXPORT MonthlyFilter {
    QString yearMonth; // "yyyy-MM"

    bool operator==(const MonthlyFilter&) const = default;
};
APP_EXPORT size_t qHash(const MonthlyFilter& key, size_t seed = 0);

// The service over the shared client; the queries and actions read it once.
extern APP_EXPORT const ObjectDef<LedgerService> ledgerServiceProvider;

// Keyed by month; none for the server's current month.
extern APP_EXPORT const QueryFamilyDef<std::optional<QString>, LedgerSummary> ledgerSummaryProvider;
extern APP_EXPORT const QueryFamilyDef<MonthlyFilter, QList<MonthlyLedger>> monthlyLedgersProvider;
// Keyed by year; one row per vehicle.
extern APP_EXPORT const QueryFamilyDef<QString, QList<AnnualLedgerRow>> annualLedgerProvider;
extern APP_EXPORT const QueryFamilyDef<TrendFilter, QList<VehicleTrend>> vehicleTrendProvider;
// Keyed by month; none for the server's choice.
extern APP_EXPORT const QueryFamilyDef<std::optional<QString>, QList<KpiScore>> kpiScoresProvider;
extern APP_EXPORT const QueryDef<ThresholdsResult> thresholdsProvider;
extern APP_EXPORT const QueryDef<QList<BudgetVehicleConfig>> budgetConfigsProvider;
// Keyed by base year; none for all.
extern APP_EXPORT const QueryFamilyDef<std::optional<QString>, QList<BudgetBaseline>> budgetBaselinesProvider;
extern APP_EXPORT const QueryFamilyDef<QString, MonthlyBudgetSummary> monthlyBudgetProvider;
extern APP_EXPORT const QueryFamilyDef<QString, QList<YearlyBudgetSummary>> yearlyBudgetSummaryProvider;

// The six ledger writes. Each returns the service's result unchanged and lets a failure pass
// through; the state stays done (the pages keep their own busy flags).
class APP_EXPORT LedgerActions : public Actions {
public:
    explicit LedgerActions(LedgerService service) : m_service(service) {}

    QCoro::Task<GenerateLedgerResult> generateMonthlyLedger(QString yearMonth);
    QCoro::Task<QString> calculateKpi(QString yearMonth);
    QCoro::Task<QString> saveThresholds(QList<KpiThreshold> thresholds);
    QCoro::Task<QList<MonthlyBudget>> calculateBudget(QString yearMonth);
    QCoro::Task<QString> saveBudgetConfigs(QList<BudgetVehicleConfig> configs);
    QCoro::Task<QString> importBaselines(QString baseYear, QList<BaselineEntry> records);

private:
    LedgerService m_service;
};

extern APP_EXPORT const ObjectDef<LedgerActions> ledgerActionsProvider;

// Start-up registration of the ledger: its ten queries are user-scoped.
APP_EXPORT void registerLedgerFeature(Store& store);
