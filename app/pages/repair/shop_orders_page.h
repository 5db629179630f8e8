#pragma once
// "/repair/shop-orders": the signed-in repair shop's orders, by status group.
#include "app_export.h"
#include "pages/repair/status_order_list_page.h"

class APP_EXPORT ShopOrdersPage : public StatusOrderListPage {
    Q_OBJECT
public:
    explicit ShopOrdersPage(const PageContext& ctx, QWidget* parent = nullptr);
};
