/*
 * Creates the order table first, so that the delegated constructor can both hand it to the base
 * page and keep it in m_table, then passes it the orders that follow() delivers.
 */
#include "pages/repair/status_order_list_page.h"

#include "widgets/repair/order_table.h"

StatusOrderListPage::StatusOrderListPage(const PageContext& ctx, Setup setup, QWidget* parent)
    : StatusOrderListPage(ctx, setup, new OrderTable({}, setup.tableRoleKey, ctx.router), parent)
{
}

StatusOrderListPage::StatusOrderListPage(const PageContext& ctx, const Setup& setup, OrderTable* table,
                                         QWidget* parent)
    : StatusListPage(ctx, setup.title, setup.chips, table, parent), m_table(table)
{
    follow<RepairOrder>(*setup.family, [table](const QList<RepairOrder>& orders) { table->setOrders(orders); });
}

#include "moc_status_order_list_page.cpp"
