#pragma once
// What the monthly and annual ledger cards show, worked out apart from the widgets: captions,
// values and their colours, status labels, the budget comparison and the annual texts.
#include "app_export.h"
#include "theme/app_palette.h"
#include "models/ledger.h"

#include <QList>
#include <QString>
#include <optional>

namespace ledgerrules {

struct LedgerCell {
    QString caption;
    QString value;
    ColorRole color = ColorRole::Text;
};

// "¥" and two decimals without separators; a negative keeps its minus after the sign.
APP_EXPORT QString plainYuan(double value);

// The two-row table of a card, row by row, four cells each.
APP_EXPORT QList<LedgerCell> monthlyCells(const MonthlyLedger& ledger);
APP_EXPORT QList<LedgerCell> annualCells(const AnnualLedgerRow& row);

// 草稿 / 待审批 / 已审批, or the status text itself.
APP_EXPORT QString statusLabel(const QString& status);
APP_EXPORT ColorRole statusColor(const MonthlyLedger& ledger);

// Only a cost strictly above the budget is over it.
inline bool isOverBudget(double cost, double budget) { return cost > budget; }

// "plate (type)", the months badge ("3/12 月已生成") and "年度盈亏 +¥0.00".
APP_EXPORT QString annualTitle(const AnnualLedgerRow& row);
APP_EXPORT QString annualBadge(const AnnualLedgerRow& row);
APP_EXPORT double annualProfit(const AnnualLedgerRow& row);
APP_EXPORT QString annualProfitText(const AnnualLedgerRow& row);

} // namespace ledgerrules
