// The ledger pages, for each role that opens them.
#include "shot.h"

// Lists the screenshots of the ledger pages as role, route and optional click, palette or size. A
// nested pass gives six roles the same six views, 36 shots in all, and single entries then add the
// budget pages and the variants needed for one role only. The backend parameter is unnamed because
// nothing here depends on the demo data.
QList<Shot> ledgerShots(const DemoBackend&)
{
    QList<Shot> shots;
    for (const char* role : {"driver", "dispatcher", "leader", "dept_leader", "admin", "ops"}) {
        shots << Shot{.role = role, .route = "/ledger"};
        shots << Shot{.role = role, .route = "/ledger/monthly"};
        // The annual and trend views have no route of their own here: they are reached by a click
        // on the monthly page.
        shots << Shot{.role = role, .route = "/ledger/monthly", .click = "annualChip"};
        shots << Shot{.role = role, .route = "/ledger/monthly", .click = "trendChip"};
        shots << Shot{.role = role, .route = "/ledger/kpi"};
        shots << Shot{.role = role, .route = "/ledger/thresholds"};
    }
    // Ledger managers calculate budgets and reach the rates and the import; readers see the budget.
    for (const char* role : {"admin", "driver"})
        shots << Shot{.role = role, .route = "/ledger/budget"};
    shots << Shot{.role = "admin", .route = "/ledger/budget", .click = "budgetCalculate"};
    shots << Shot{.role = "admin", .route = "/ledger/budget/config"};
    shots << Shot{.role = "admin", .route = "/ledger/budget/import"};
    shots << Shot{.role = "admin", .route = "/ledger/monthly", .palette = "light"};
    // Palette and narrow width are varied for one role only, so the role loop above does not
    // multiply them.
    shots << Shot{.role = "admin", .route = "/ledger/monthly", .size = QSize(420, 800)};
    shots << Shot{.role = "admin", .route = "/ledger/thresholds", .click = "thresholdEdit"};
    shots << Shot{.role = "admin", .route = "/ledger/kpi", .palette = "light"};
    shots << Shot{.role = "admin", .route = "/ledger/kpi", .size = QSize(420, 800)};
    return shots;
}
