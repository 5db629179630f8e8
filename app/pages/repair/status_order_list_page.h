#pragma once
// What the own-orders and shop-orders pages share: the status list page over the order table
// of the member of the page's query family that the selected chip names.
#include "app_export.h"
#include "providers/repair_provider.h"
#include "widgets/status_list_page.h"

class OrderTable;

using OrderListFamily = QueryFamilyDef<StatusFilter, QList<RepairOrder>>;

class APP_EXPORT StatusOrderListPage : public StatusListPage {
    Q_OBJECT
public:
    struct Setup {
        QString title;
        const OrderListFamily* family;
        QList<StatusChip> chips;
        QString tableRoleKey;
    };
    StatusOrderListPage(const PageContext& ctx, Setup setup, QWidget* parent = nullptr);

    OrderTable* table() const { return m_table; }

private:
    StatusOrderListPage(const PageContext& ctx, const Setup& setup, OrderTable* table, QWidget* parent);

    OrderTable* m_table;
};
