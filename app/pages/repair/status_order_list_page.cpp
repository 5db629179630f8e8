#include "pages/repair/status_order_list_page.h"

#include "config/color_constants.h"
#include "state/store.h"
#include "widgets/repair/order_table.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/refresh_control.h"

#include <QPainter>
#include <QVBoxLayout>

StatusOrderListPage::StatusOrderListPage(const PageContext& ctx, Setup setup, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_setup(std::move(setup))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new AppBar(m_setup.title, m_ctx.router, this);
    m_refresh = new RefreshButton(this, [this] { refresh(); });
    m_refresh->setObjectName(QStringLiteral("orderListRefresh"));
    m_bar->addAction(m_refresh);
    column->addWidget(m_bar);

    m_chips = new OrderStatusChips(m_setup.chips, this);
    connect(m_chips, &OrderStatusChips::chipTapped, this, &StatusOrderListPage::select);
    column->addWidget(m_chips);

    m_table = new OrderTable({}, m_setup.tableRoleKey, m_ctx.router);
    m_list = new AsyncView(m_table, this);
    m_list->setObjectName(QStringLiteral("orderListArea"));
    // One failed fetch must not stick until something else refreshes the list.
    connect(m_list, &AsyncView::retryRequested, this, &StatusOrderListPage::refresh);
    column->addWidget(m_list, 1);

    watchSelected();
}

void StatusOrderListPage::select(StatusFilter value)
{
    if (value == m_selected)
        return;
    m_ctx.store->unwatch((*m_setup.family)(m_selected), this);
    m_selected = std::move(value);
    watchSelected();
}

void StatusOrderListPage::watchSelected()
{
    m_ctx.store->watch((*m_setup.family)(m_selected), this, [this] { render(); });
    render();
}

void StatusOrderListPage::refresh()
{
    m_ctx.store->invalidate((*m_setup.family)(m_selected));
    render(); // at once: a retry shows progress in place of the failure
}

void StatusOrderListPage::render()
{
    const auto& q = m_ctx.store->read((*m_setup.family)(m_selected));
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        // A retry after a failure shows progress rather than the old failure.
        m_list->showLoading();
    } else if (q.hasError()) {
        m_list->showError(AsyncView::prefixed(QStringLiteral("加载失败: "), q.errorMessage()));
    } else {
        // Rebuilt only for another answer, not for a reload that is still under way.
        const QList<RepairOrder>& orders = q.value();
        if (!m_tableFilled || !orders.isSharedWith(m_shown) || orders.size() != m_shown.size()) {
            m_shown = orders;
            m_table->setOrders(orders);
            m_tableFilled = true;
        }
        m_list->showData();
    }
}

void StatusOrderListPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_status_order_list_page.cpp"
