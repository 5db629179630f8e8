/*
 * Sets up the shared status list with myOrdersProvider and keeps a floating button over it that
 * opens the report page.
 */
#include "pages/repair/my_orders_page.h"

#include "widgets/repair/order_status_chips.h"
#include "widgets/ui/floating_add_button.h"

MyOrdersPage::MyOrdersPage(const PageContext& ctx, QWidget* parent)
    : StatusOrderListPage(ctx, {QStringLiteral("我的报修"), &myOrdersProvider, ownOrderStatusChips(), QStringLiteral("driver")},
                          parent)
{
    setObjectName(QStringLiteral("myOrdersPage"));
    m_report = new FloatingAddButton(this);
    m_report->setObjectName(QStringLiteral("reportFaultButton"));
    m_report->setAccessibleName(QStringLiteral("故障报修"));
    m_report->setToolTip(QStringLiteral("故障报修"));
    connect(m_report, &QToolButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/repair/report"));
    });
    // The button is in no layout, so it is raised above the widgets the base class made.
    m_report->raise();
}

QToolButton* MyOrdersPage::reportButton() const
{
    return m_report;
}

void MyOrdersPage::resizeEvent(QResizeEvent* e)
{
    // No layout moves the button, so it is placed again after each resize.
    StatusOrderListPage::resizeEvent(e);
    m_report->place();
}

#include "moc_my_orders_page.cpp"
