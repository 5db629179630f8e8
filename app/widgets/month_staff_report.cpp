/*
 * Builds the widgets a monthly staff report page is made of: the page's column, its scrolling list
 * and its text for an empty report. The frame it returns holds plain pointers to children of the
 * page, which stay valid only as long as the page does.
 */
#include "widgets/month_staff_report.h"

#include "widgets/month_staff_filter_bar.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

MonthStaffReportFrame buildMonthStaffReportFrame(QWidget* page, AppBar* bar, Store& store, const QString& filtersName)
{
    // This becomes the layout of the page, so the page must not have one yet. Adding the bar makes
    // it a child of the page too.
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    MonthStaffReportFrame frame;
    frame.filters = new MonthStaffFilterBar(store, page);
    frame.filters->setObjectName(filtersName);
    column->addWidget(frame.filters);
    auto* divider = new QFrame(page);
    divider->setFixedHeight(1);
    divider->setProperty("bg", QStringLiteral("border"));
    divider->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(divider);
    frame.view = new AsyncView(nullptr, page);
    frame.view->setObjectName(QStringLiteral("reportView"));
    column->addWidget(frame.view, 1);
    // Runs last because the order is taken from the layout, which has to be complete by then.
    orderTabByLayout(page);
    return frame;
}

ScrollColumn monthStaffReportList()
{
    const ScrollColumn list = pageScrollColumn(QStringLiteral("reportScroll"), 8, QMargins(12, 12, 12, 12));
    list.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QLabel* monthStaffReportEmpty(const QString& text)
{
    auto* empty = roleLabel(text, 14, "text2", nullptr);
    empty->setObjectName(QStringLiteral("reportEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    return empty;
}
