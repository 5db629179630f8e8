#pragma once
// "/repair/my-orders": the orders the signed-in user reported, by status group, with a
// floating button to report a new fault.
#include "app_export.h"
#include "pages/repair/status_order_list_page.h"

class FloatingAddButton;
class QToolButton;

class APP_EXPORT MyOrdersPage : public StatusOrderListPage {
    Q_OBJECT
public:
    explicit MyOrdersPage(const PageContext& ctx, QWidget* parent = nullptr);
    QToolButton* reportButton() const;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    FloatingAddButton* m_report;
};
