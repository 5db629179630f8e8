#pragma once
// REST client of "/ledger": monthly and annual ledgers, the month's summary, trends, KPI
// scores and thresholds, repair budgets and their baselines, and the two CSV exports.
// Stateless: build one over the shared HttpClient wherever it is needed.
//
// Codes 200 and 202 are success; any other code fails with AppError carrying the server's
// msg or the operation's own text. A success whose data has the wrong shape, or one record
// that fails to read, fails the whole call. Transport failures pass through unchanged; no
// ledger write is ever kept in the offline queue, so a failed one fails at once.
#include "app_export.h"
#include "models/budget.h"
#include "models/ledger.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class HttpClient;

class APP_EXPORT LedgerService {
public:
    explicit LedgerService(HttpClient& client) : m_client(&client) {}

    // Months are "yyyy-MM", years "yyyy"; none leaves the parameter out.
    QCoro::Task<LedgerSummary> getSummary(std::optional<QString> month);
    QCoro::Task<QList<MonthlyLedger>> getMonthlyLedgers(QString yearMonth);
    QCoro::Task<GenerateLedgerResult> generateMonthlyLedger(QString yearMonth);
    // The server's CSV text unchanged. An answer that is a JSON object or an HTML page (a
    // refusal or an error page sent with a success status) fails instead of being saved.
    QCoro::Task<QString> exportMonthlyCsv(std::optional<QString> yearMonth);
    // An element that is no object fails the list.
    QCoro::Task<QList<AnnualLedgerRow>> getAnnualLedger(QString year);
    QCoro::Task<QString> exportAnnualCsv(QString year);
    // `vehicleId`: none for all vehicles.
    QCoro::Task<QList<VehicleTrend>> getVehicleTrend(std::optional<qint64> vehicleId, QString year);
    QCoro::Task<QList<KpiScore>> getKpiScores(std::optional<QString> yearMonth);
    // The server's msg, or the operation's own success text.
    QCoro::Task<QString> calculateKpi(QString yearMonth);
    QCoro::Task<ThresholdsResult> getThresholds();
    // Sends exactly the rows given.
    QCoro::Task<QString> saveThresholds(QList<KpiThreshold> thresholds);
    QCoro::Task<MonthlyBudgetSummary> getMonthlyBudget(QString yearMonth);
    QCoro::Task<QList<MonthlyBudget>> calculateBudget(QString yearMonth);
    QCoro::Task<QList<YearlyBudgetSummary>> getYearlyBudgetSummary(QString year);
    QCoro::Task<QList<BudgetBaseline>> getBaselines(std::optional<QString> baseYear);
    QCoro::Task<QList<BudgetVehicleConfig>> getBudgetConfigs();
    QCoro::Task<QString> saveBudgetConfigs(QList<BudgetVehicleConfig> configs);
    // Sends exactly the rows given.
    QCoro::Task<QString> importBaselines(QString baseYear, QList<BaselineEntry> records);

private:
    HttpClient* m_client;
};
