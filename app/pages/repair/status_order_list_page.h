#pragma once
// What the own-orders and shop-orders pages share: an app bar with refresh (and F5), the
// status chips, and the order table of the member of the page's query family that the
// selected chip names. Switching back to a chip shows its cached list at once.
#include "app_export.h"
#include "config/router.h"
#include "providers/repair_provider.h"
#include "widgets/repair/order_status_chips.h"

#include <QWidget>

class AppBar;
class AsyncView;
class OrderTable;
class RefreshButton;

using OrderListFamily = QueryFamilyDef<StatusFilter, QList<RepairOrder>>;

class APP_EXPORT StatusOrderListPage : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString title;
        const OrderListFamily* family;
        QList<StatusChip> chips;
        QString tableRoleKey;
    };
    StatusOrderListPage(const PageContext& ctx, Setup setup, QWidget* parent = nullptr);

    StatusFilter selectedValue() const { return m_selected; }
    // Fetches the shown list again; the list stays on screen until the new one arrives.
    void refresh();

    AppBar* appBar() const { return m_bar; }
    OrderStatusChips* chips() const { return m_chips; }
    AsyncView* listArea() const { return m_list; }
    OrderTable* table() const { return m_table; }
    RefreshButton* refreshButton() const { return m_refresh; }

protected:
    void paintEvent(QPaintEvent*) override;

    PageContext m_ctx;

private:
    void select(StatusFilter value);
    void watchSelected();
    void render();

    Setup m_setup;
    StatusFilter m_selected;
    AppBar* m_bar;
    RefreshButton* m_refresh;
    OrderStatusChips* m_chips;
    AsyncView* m_list;
    OrderTable* m_table;
    QList<RepairOrder> m_shown;
    bool m_tableFilled = false;
};
