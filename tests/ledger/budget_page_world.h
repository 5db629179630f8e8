/*
 * Wires the three budget pages into a test world and wraps the server's list and calculate paths,
 * so tests register answers and count requests by month alone. The builders below produce the JSON
 * those answers carry; a test may change the result before serving it.
 */
#pragma once
// The budget page with its two pages behind it, against the fake server, and the budget
// answers the tests build.
#include "ledger_page_world.h"

#include "pages/ledger/budget_config_page.h"
#include "pages/ledger/budget_import_page.h"
#include "pages/ledger/budget_page.h"

struct BudgetTestWorld : LedgerTestWorld {
    // The fixed date makes 2025-03 the month the budget page opens on.
    explicit BudgetTestWorld(const QString& role = QStringLiteral("admin"))
        : LedgerTestWorld(role, QDate(2025, 3, 9),
                          {RouteDef::page(QStringLiteral("/ledger/budget"),
                                          [](const PageContext& ctx) -> QWidget* { return new BudgetPage(ctx); }),
                           RouteDef::page(QStringLiteral("/ledger/budget/config"),
                                          [](const PageContext& ctx) -> QWidget* { return new BudgetConfigPage(ctx); }),
                           RouteDef::page(QStringLiteral("/ledger/budget/import"),
                                          [](const PageContext& ctx) -> QWidget* { return new BudgetImportPage(ctx); })})
    {
    }
    static QString listPath(const QString& month) { return QStringLiteral("/api/ledger/budget/list/") + month; }
    static QString calculatePath(const QString& month)
    {
        return QStringLiteral("/api/ledger/budget/calculate/") + month;
    }
    // Counts requests from anywhere, so the overview, the content and a test's own watch all add
    // to it.
    int listGets(const QString& month) const { return count("GET", listPath(month)); }
    int calculations(const QString& month) const { return count("POST", calculatePath(month)); }
    // With a gate, the answer waits until the test opens it.
    void serveList(const QString& month, const Json& summary, std::shared_ptr<FakeGate> gate = nullptr)
    {
        server.on("GET", listPath(month), FakeResponse::json(ledgerPageOk(summary)).heldBy(std::move(gate)));
    }
    void serveCalculation(const QString& month, const QByteArray& answer)
    {
        server.on("POST", calculatePath(month), FakeResponse::json(answer));
    }
};

// The variance is passed in and not worked out, so callers must keep it equal to actual minus
// budget themselves. The month inside stays 2025-03 whatever path serves it.
inline Json budgetItem(qint64 vehicleId, double budget, double actual, double variance)
{
    return Json{{"vehicle_id", vehicleId},
                {"year_month", "2025-03"},
                {"budget_amount", budget},
                {"actual_amount", actual},
                {"variance", variance},
                {"plate_number", "KT-" + std::to_string(vehicleId)},
                {"vehicle_type", "矿用卡车"}};
}

// Totals are independent of the items. With the defaults the variance is 13,000 − 12,000 = 1,000,
// which is over budget.
inline Json budgetMonth(const Json& items, double budget = 12000, double actual = 13000)
{
    return Json{{"year_month", "2025-03"},
                {"total_budget", budget},
                {"total_actual", actual},
                {"total_variance", actual - budget},
                {"items", items}};
}
