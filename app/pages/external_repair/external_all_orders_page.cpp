/*
 * Keeps one page of orders on screen, chosen by m_key, which holds the status, the keyword and the
 * page number. The search field, the chips and the two pager buttons each copy m_key, change their
 * part of it and pass the copy to showKey(), which moves the store watch to the new key and
 * renders. render() reads the store's state for m_key and picks loading, error or cards; it also
 * runs when the watched entry notifies. Cards are rebuilt only when the answer differs from the
 * one remembered in m_shownKey and m_shownList.
 */
#include "pages/external_repair/external_all_orders_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "pages/external_repair/external_order_cards.h"
#include "pages/external_repair/external_queue_pages.h"
#include "state/store.h"
#include "widgets/search_row.h"
#include "widgets/status_chips.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QList<StatusChip> extAllOrdersChips()
{
    // A null value becomes nullopt, so tapping that chip clears the status in the key.
    const auto chip = [](const char16_t* label, const char* value) {
        return StatusChip{QString::fromUtf16(label),
                          value ? std::optional<QString>(QLatin1String(value)) : std::nullopt};
    };
    // The labels follow the workflow, not the status words: "completed" still waits for
    // acceptance, and only "accepted" reads as finished.
    return {chip(u"全部", nullptr),      chip(u"待接单", "pending_accept"), chip(u"待审批", "pending_approval"),
            chip(u"已通过", "approved"), chip(u"维修中", "repairing"),      chip(u"待验收", "completed"),
            chip(u"已完成", "accepted"), chip(u"已驳回", "rejected")};
}

} // namespace

qint64 ExternalAllOrdersPage::pageCount(qint64 total, qint64 pageSize)
{
    // An answered size of 0 would divide by zero.
    const qint64 size = pageSize < 1 ? kPageSize : pageSize;
    // No orders means 0 pages, which also keeps render() from enabling the next button.
    if (total <= 0)
        return 0;
    // Adding size - 1 rounds up: 41 orders at 20 give 60 / 20 = 3 pages, while 40 give 59 / 20 =
    // 2.
    return (total + size - 1) / size;
}

ExternalAllOrdersPage::ExternalAllOrdersPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("externalAllOrdersPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("全部外修工单"), m_ctx.router, this));

    auto* searchButton = new FilledActionButton(QString(), ColorRole::Gold, 36, this);
    searchButton->setLeadingIcon(QStringLiteral("search"));
    searchButton->setFixedWidth(36);
    searchButton->setObjectName(QStringLiteral("allOrdersSearchButton"));
    searchButton->setAccessibleName(QStringLiteral("搜索"));
    searchButton->setToolTip(QStringLiteral("搜索"));
    m_searchButton = searchButton;
    const SearchRow row = addSearchRow(this, column, 12, QStringLiteral("allOrdersSearch"),
                                       QStringLiteral("搜索单号/车辆名称/报修人"), QStringLiteral("搜索外修工单"),
                                       searchButton);
    m_search = row.field;
    connect(m_search, &QLineEdit::returnPressed, this, &ExternalAllOrdersPage::search);
    connect(m_searchButton, &QPushButton::clicked, this, &ExternalAllOrdersPage::search);

    m_chips = new StatusChips(extAllOrdersChips(), this, ChipOptions{ChipStyle::Accent});
    // A new status goes back to page 1, since the page number belonged to the former filter and
    // may lie past the end of the new one.
    connect(m_chips, &StatusChips::chipTapped, this, [this](std::optional<QString> value) {
        ExternalAllOrdersParams key = m_key;
        key.status = std::move(value);
        key.page = 1;
        showKey(key);
    });
    column->addWidget(m_chips);
    column->addSpacing(6);
    column->addWidget(externalFilterDivider(this));

    m_cards = new ExternalCardList(QStringLiteral("暂无外修工单"));
    m_pager = new QWidget;
    m_pager->setObjectName(QStringLiteral("allOrdersPager"));
    auto* pagerRow = new QHBoxLayout(m_pager);
    pagerRow->setContentsMargins(0, 4, 0, 4);
    pagerRow->addStretch(1);
    m_previous = new IconButton(QStringLiteral("chevron_left"), ColorRole::Text, QStringLiteral("上一页"), 36, m_pager);
    m_previous->setObjectName(QStringLiteral("allOrdersPrevious"));
    pagerRow->addWidget(m_previous);
    m_pageText = new QLabel(m_pager);
    m_pageText->setObjectName(QStringLiteral("allOrdersPageText"));
    m_pageText->setFont(appFont(14));
    m_pageText->setProperty("fg", QStringLiteral("text"));
    pagerRow->addSpacing(8);
    pagerRow->addWidget(m_pageText);
    pagerRow->addSpacing(8);
    m_next = new IconButton(QStringLiteral("chevron_right"), ColorRole::Text, QStringLiteral("下一页"), 36, m_pager);
    m_next->setObjectName(QStringLiteral("allOrdersNext"));
    pagerRow->addWidget(m_next);
    pagerRow->addStretch(1);
    // The pager was built without a parent because the list takes it over here and keeps it below
    // the cards.
    m_cards->setFooter(m_pager);
    connect(m_previous, &QToolButton::clicked, this, [this] {
        ExternalAllOrdersParams key = m_key;
        key.page = std::max<qint64>(1, key.page - 1);
        showKey(key);
    });
    // There is no upper bound here: render() disables this button on the last page, so the limit
    // rests on that.
    connect(m_next, &QToolButton::clicked, this, [this] {
        ExternalAllOrdersParams key = m_key;
        ++key.page;
        showKey(key);
    });

    m_view = new AsyncView(m_cards, this);
    m_view->setObjectName(QStringLiteral("allOrdersView"));
    column->addWidget(m_view, 1);

    // This first watch is on the default key; showKey() moves it from then on. The render() below
    // draws the state the store holds now, without waiting for a notification.
    if (m_ctx.store)
        m_ctx.store->watch(externalAllOrdersProvider(m_key), this, [this] { render(); });
    render();
}

void ExternalAllOrdersPage::search()
{
    ExternalAllOrdersParams key = m_key;
    const QString text = m_search->text();
    // Exactly as typed, blanks included; an empty field is no keyword.
    key.keyword = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    key.page = 1;
    showKey(key);
}

void ExternalAllOrdersPage::showKey(const ExternalAllOrdersParams& key)
{
    // An unchanged key keeps its watch and its cards, so pressing Enter again on the same text
    // does nothing.
    if (key == m_key)
        return;
    if (m_ctx.store) {
        // The old watch must be dropped while m_key still names it. Assigning the key first would
        // leave the former page watched, and its changes would go on calling render().
        m_ctx.store->unwatch(externalAllOrdersProvider(m_key), this);
        m_key = key;
        m_ctx.store->watch(externalAllOrdersProvider(m_key), this, [this] { render(); });
    } else {
        m_key = key;
    }
    render();
}

void ExternalAllOrdersPage::render()
{
    if (!m_ctx.store)
        return;
    const QueryState<ExternalOrderListResult>& q = m_ctx.store->read(externalAllOrdersProvider(m_key));
    // A retry after a failure shows as loading, so the old error does not stay up while the new
    // answer is on its way.
    if (q.isLoading() || (q.hasError() && q.isReloading())) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(q.errorMessage(), false);
        return;
    }
    const ExternalOrderListResult& result = q.value();
    // isSharedWith() compares buffers, not contents: the same stored answer keeps its cards, and
    // an equal list in a new buffer rebuilds them. Holding m_shownList keeps the old buffer alive,
    // so its address cannot be reused for another answer.
    if (m_shownKey != m_key || !result.list.isSharedWith(m_shownList) || result.list.size() != m_shownList.size()) {
        m_shownKey = m_key;
        m_shownList = result.list;
        QList<QWidget*> cards;
        // The tap handler holds a guarded router and its own copy of the location, so it needs
        // neither this page nor the order in the store's list.
        QPointer<Router> router = m_ctx.router;
        for (const ExternalRepairOrder& order : result.list) {
            const QString location = externalOrderLocation(order.id);
            cards << new ExternalOrderCard(order, [router, location] {
                if (router)
                    router->push(location);
            });
        }
        m_cards->setCards(cards);
    }
    // This is the same fallback as in pageCount(), so the pager's visibility and the page total
    // agree. With 20 orders at 20 a page it stays hidden; with 21 it appears.
    const qint64 size = result.pageSize < 1 ? kPageSize : result.pageSize;
    const qint64 pages = pageCount(result.total, result.pageSize);
    m_pager->setVisible(!result.list.isEmpty() && result.total > size);
    // The text shows the page the server answered with, while the buttons below go by the page
    // asked for.
    m_pageText->setText(QStringLiteral("%1 / %2").arg(result.page).arg(pages));
    m_pager->setAccessibleName(m_pageText->text());
    m_previous->setEnabled(m_key.page > 1);
    m_next->setEnabled(m_key.page < pages);
    m_view->showData();
}

void ExternalAllOrdersPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_external_all_orders_page.cpp"
