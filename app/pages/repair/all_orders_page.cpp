/*
 * Shows a filtered table of repair orders that grows page by page. The search field and the chips
 * set the filter and call reload(), as the refresh button does, while the footer button calls
 * loadMore(); both end in loadData(), which fetches through the store and replaces or extends the
 * table. m_generation numbers the loads, so an answer that arrives after a newer load began is
 * dropped. redraw() derives the count line and the footer from the paging members and the table,
 * and has to run after they change.
 */
#include "pages/repair/all_orders_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "widgets/repair/order_status_chips.h"
#include "widgets/repair/order_table.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTableMinimumWidth = 970;

} // namespace

AllOrdersPage::AllOrdersPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("allOrdersPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new AppBar(QStringLiteral("全部工单"), m_ctx.router, this);
    m_refresh = new RefreshButton(this, [this] { reload(); });
    m_refresh->setObjectName(QStringLiteral("allOrdersRefresh"));
    m_refresh->setToolTip(QStringLiteral("刷新"));
    m_bar->addAction(m_refresh);
    column->addWidget(m_bar);

    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 0);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("allOrdersSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索工单号/车牌/驾驶员..."));
    m_search->setAccessibleName(QStringLiteral("搜索工单"));
    enableClearButton(m_search);
    addFieldPicture(m_search, AppIcons::icon(QStringLiteral("search"), 18, AppColors::text2()));
    // The keyword changes only on Return, so typing alone sends nothing. Blank text becomes
    // nullopt and so shares its cache key with the unsearched list: " A12 " searches for "A12", "
    // " for nothing.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_search->text().trimmed();
        m_keyword = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        reload();
    });
    searchLayout->addWidget(m_search);
    column->addWidget(searchRow);

    m_chips = new StatusChips(ownOrderStatusChips(), this);
    // The status is stored before reload(), because loadData() builds its key from the members.
    connect(m_chips, &StatusChips::chipTapped, this, [this](std::optional<QString> value) {
        m_status = std::move(value);
        reload();
    });
    column->addWidget(m_chips);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("allOrdersCount"));
    m_count->setFont(appFont(12));
    m_count->setProperty("fg", QStringLiteral("text2"));
    m_count->setContentsMargins(16, 0, 16, 6);
    column->addWidget(m_count);

    m_table = new OrderTable({}, QStringLiteral("admin"), m_ctx.router, this);
    m_table->setMinimumTableWidth(kTableMinimumWidth);
    column->addWidget(m_table, 1);

    m_footer = new QWidget(this);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(16, 6, 16, 10);
    m_more = new QPushButton(m_footer);
    m_more->setObjectName(QStringLiteral("allOrdersLoadMore"));
    m_more->setProperty("variant", QStringLiteral("text"));
    m_more->setCursor(Qt::PointingHandCursor);
    connect(m_more, &QPushButton::clicked, this, &AllOrdersPage::loadMore);
    footer->addWidget(m_more, 0, Qt::AlignHCenter);
    m_end = new QLabel(m_footer);
    m_end->setObjectName(QStringLiteral("allOrdersEnd"));
    m_end->setFont(appFont(12));
    m_end->setProperty("fg", QStringLiteral("text2"));
    m_end->setAlignment(Qt::AlignCenter);
    footer->addWidget(m_end);
    column->addWidget(m_footer);

    // With nothing loaded and a total of 0, this hides the count line and the footer until the
    // first answer.
    redraw();
    // The first page once the page is on screen.
    QTimer::singleShot(0, this, [this] { spawn(this, loadData(false)); });
}

void AllOrdersPage::reload() { spawn(this, loadData(true)); }

void AllOrdersPage::loadMore() { spawn(this, loadData(false)); }

// The table's model is the only record of how many orders are loaded, so no second counter can
// drift from it.
int AllOrdersPage::loadedCount() const { return m_table->model()->rowCount(); }

QCoro::Task<void> AllOrdersPage::loadData(bool refresh)
{
    // Clearing m_loading lets a refresh overtake a load still waiting. The table is emptied before
    // the request, so rows of the old filter never stand under the new one.
    if (refresh) {
        m_nextPage = 1;
        m_total = 0;
        m_loading = false;
        m_hasMore = true;
        m_table->setOrders({});
        redraw();
        // Every cached page of every filter: a later page or a filter visited before must not
        // come back from before the refresh.
        m_ctx.store->invalidate(allOrdersProvider);
    }
    // A refresh passes in any state; loading more stops when a load is running or the last page is
    // shown.
    if (!(m_hasMore || refresh) || (m_loading && !refresh))
        co_return;
    m_loading = true;
    // If load 4 is waiting and a refresh takes number 5, load 4 finds 4 != 5 when it resumes. It
    // then leaves without touching m_loading, which by now belongs to load 5.
    const quint64 generation = ++m_generation;
    redraw();

    // Turns null if the page is destroyed during the wait, so it is tested before any member is
    // used again.
    QPointer<AllOrdersPage> self(this);
    Store* store = m_ctx.store;
    // A copy of the filter as it is now; a chip tapped during the wait does not alter this
    // request.
    const AllOrdersParams key{m_status, m_keyword, m_nextPage};
    // A page that failed is asked for again rather than failing from the cache for good.
    if (const auto& cached = store->read(allOrdersProvider(key)); cached.hasError() && !cached.isFetching())
        store->invalidate(allOrdersProvider(key));
    // The result and the failure are both kept until the check below, so a superseded load shows
    // neither its orders nor its error.
    std::optional<RepairOrderListResult> answer;
    std::exception_ptr failure;
    try {
        answer = co_await store->load(allOrdersProvider(key));
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone, or superseded by a refresh or a newer load: the answer belongs to another list.
    if (!self || generation != m_generation)
        co_return;
    if (answer) {
        if (refresh)
            m_table->setOrders(answer->list);
        else
            m_table->appendOrders(answer->list);
        m_total = answer->total;
        // Paging follows the answer: page 2 of 20 with a total of 45 gives 40 < 45, so there is
        // more; page 3 gives 60 and ends the list.
        m_nextPage = answer->page + 1;
        m_hasMore = answer->page * answer->pageSize < answer->total;
    } else {
        // m_nextPage and m_hasMore stay as they were, so the next loadMore() asks for the same
        // page again.
        showSnackBar(this, prefixedFailure(QStringLiteral("加载失败: "), errorText(failure)));
    }
    m_loading = false;
    redraw();
}

void AllOrdersPage::redraw()
{
    const int loaded = loadedCount();
    m_count->setVisible(m_total > 0);
    m_count->setText(QStringLiteral("共 %1 条 · 已加载 %2 条").arg(m_total).arg(loaded));
    m_footer->setVisible(loaded > 0);
    // The button and the end line share one flag, so exactly one of them is set visible.
    m_more->setVisible(m_hasMore);
    m_more->setEnabled(!m_loading);
    m_more->setText(m_loading ? QStringLiteral("加载中...") : QStringLiteral("加载更多（共 %1 条）").arg(m_total));
    // The text changes while loading, so the spoken name has to be set again with it.
    m_more->setAccessibleName(m_more->text());
    m_end->setVisible(!m_hasMore);
    m_end->setText(QStringLiteral("已显示全部 %1 条").arg(m_total));
}

void AllOrdersPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_all_orders_page.cpp"
