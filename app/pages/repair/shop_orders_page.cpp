/*
 * Supplies the title, query family, status chips and table role key that turn the shared status
 * order list into the repair shop's page.
 */
#include "pages/repair/shop_orders_page.h"

#include "widgets/repair/order_status_chips.h"

ShopOrdersPage::ShopOrdersPage(const PageContext& ctx, QWidget* parent)
    : StatusOrderListPage(ctx,
                          {QStringLiteral("我的工单"), &shopOrdersProvider, shopOrderStatusChips(),
                           QStringLiteral("repair_shop")},
                          parent)
{
    setObjectName(QStringLiteral("shopOrdersPage"));
}

#include "moc_shop_orders_page.cpp"
