#pragma once
// The frame of a monthly staff report page: under the page's app bar the filter row, a divider,
// and the view of the report filling the rest; and the pieces of the report's list.
#include "app_export.h"
#include "widgets/ui/scroll_column.h"

#include <QString>

class AppBar;
class AsyncView;
class MonthStaffFilterBar;
class QLabel;
class QWidget;
class Store;

struct MonthStaffReportFrame {
    MonthStaffFilterBar* filters;
    AsyncView* view; // "reportView"
};
// Lays `page` out as its column: `bar`, the filters named `filtersName`, the view; the tab
// order then follows the layout.
APP_EXPORT MonthStaffReportFrame buildMonthStaffReportFrame(QWidget* page, AppBar* bar, Store& store,
                                                            const QString& filtersName);

// The report's list ("reportScroll"): cards 8 apart within 12 of the edges, scrolled only up
// and down.
APP_EXPORT ScrollColumn monthStaffReportList();
// `text` centred in place of an empty report ("reportEmpty").
APP_EXPORT QLabel* monthStaffReportEmpty(const QString& text);
