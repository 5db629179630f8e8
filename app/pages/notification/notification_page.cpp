/*
 * Shows the provider's notification list as one of four stacked views (loading, error, empty,
 * list) and turns taps, buttons and swipes into coroutines that call the server actions. The
 * constructor builds the views and watches the list provider; render() then picks the view from
 * the provider's state. After an action the coroutines invalidate the provider, and its next
 * result comes back through render(). They are static and hold the page by QPointer, so one can
 * finish its work on the store after the page is closed; the store itself has to outlive them.
 */
#include "pages/notification/notification_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "pages/notification/notification_list.h"
#include "providers/notification_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Both members point at string literals, which live for the whole run, so the rows own nothing and
// must not be filled from temporary strings.
struct NotifRouteRow {
    QList<const char16_t*> types;
    const char16_t* route; // "%1" takes the order id
};

// Built on the first call and shared from then on. routeFor() takes the first row that lists the
// type, so a type belongs in one row.
const QList<NotifRouteRow>& notifRouteRows()
{
    static const QList<NotifRouteRow> rows = {
        {{u"new_order", u"order_accepted", u"repair_completed", u"quote_pending", u"quote_approved",
          u"quote_rejected", u"urgent"},
         u"/repair/detail/%1"},
        {{u"new_external_order"}, u"/external-repair/detail/%1"},
        {{u"machinery_dispatch", u"machinery_assigned", u"new_machinery"}, u"/machinery/detail/%1"},
        // The list of those waiting; the id is not used, but a notification without one opens nothing.
        {{u"assessment_pending"}, u"/safety/assessment/pending"},
        {{u"assessment_approved", u"assessment_rejected", u"assessment_issued"}, u"/safety/assessment/detail/%1"},
    };
    return rows;
}

void showNotifOutcome(QWidget* page, const QString& text, ColorRole background)
{
    SnackBarOptions options;
    options.background = PaletteColor(background);
    options.textColor = PaletteColor(Qt::white);
    showSnackBar(page, text, options);
}

} // namespace

NotificationPage::NotificationPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("notificationPage"));
    const PageHead head = addPageHead(this, QStringLiteral("消息通知"), m_ctx.router, [this] { refresh(); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("notificationRefresh"));
    m_readAll = new QPushButton(QStringLiteral("全部已读"));
    m_readAll->setObjectName(QStringLiteral("notificationReadAll"));
    m_readAll->setProperty("variant", "text");
    m_readAll->setCursor(Qt::PointingHandCursor);
    // The coroutine gets the page and the store as arguments instead of capturing them, since a
    // lambda's captures do not live on in a coroutine's frame.
    connect(m_readAll, &QPushButton::clicked, this,
            [this] { spawn(this, markAllReadSteps(this, m_ctx.store)); });
    head.bar->addAction(m_readAll);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    head.column->addWidget(body, 1);

    m_loading = new QWidget(body);
    m_loading->setObjectName(QStringLiteral("notificationLoading"));
    auto* loadingCol = new QVBoxLayout(m_loading);
    loadingCol->addStretch(1);
    loadingCol->addWidget(new BusyIndicator(32, m_loading), 0, Qt::AlignHCenter);
    loadingCol->addStretch(1);
    m_stack->addWidget(m_loading);

    m_error = new QWidget(body);
    m_error->setObjectName(QStringLiteral("notificationError"));
    auto* errorCol = new QVBoxLayout(m_error);
    errorCol->setContentsMargins(24, 24, 24, 24);
    errorCol->addStretch(1);
    errorCol->addWidget(new IconView(QStringLiteral("error_outline"), 48, ColorRole::Danger, m_error), 0,
                        Qt::AlignHCenter);
    errorCol->addSpacing(12);
    m_errorText = new QLabel(m_error);
    m_errorText->setObjectName(QStringLiteral("notificationErrorText"));
    m_errorText->setFont(appFont(14));
    m_errorText->setProperty("fg", QStringLiteral("text2"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorCol->addWidget(m_errorText);
    errorCol->addStretch(1);
    m_stack->addWidget(m_error);

    m_empty = new EmptyState(QStringLiteral("暂无通知"), QStringLiteral("mail_outline"), body);
    m_empty->setObjectName(QStringLiteral("notificationEmpty"));
    m_empty->setHint(QStringLiteral("新的报修、审批、进度消息将显示在这里"));
    m_stack->addWidget(m_empty);

    m_list = new NotificationListView(body);
    m_stack->addWidget(m_list);
    connect(m_list, &NotificationListView::tapped, this,
            [this](const NotificationItem& item) { spawn(this, tapSteps(this, m_ctx.store, item)); });
    connect(m_list, &NotificationListView::markReadClicked, this,
            [this](const NotificationItem& item) { spawn(this, markReadSteps(this, m_ctx.store, item.id)); });
    connect(m_list, &NotificationListView::deleteClicked, this,
            [this](const NotificationItem& item) { spawn(this, deleteSteps(this, m_ctx.store, item.id)); });
    // A row already read sends nothing. markReadSteps() lowers the unread count by one on each
    // success, so marking the same row twice would count it twice.
    connect(m_list, &NotificationListView::swipedRight, this, [this](const NotificationItem& item) {
        if (!item.isRead)
            spawn(this, markReadSteps(this, m_ctx.store, item.id));
    });
    // The row stays held open while the dialog asks, and confirmDeleteSteps() either removes it or
    // puts it back.
    connect(m_list, &NotificationListView::swipedLeft, this,
            [this](const NotificationItem& item) { spawn(this, confirmDeleteSteps(this, m_ctx.store, item)); });

    // The watch covers later changes; the render() below shows the state there is now. Both it and
    // updateForm() use m_list, so they come after all the views are built.
    if (m_ctx.store)
        m_ctx.store->watch(notificationListProvider, this, [this] { render(); });
    updateForm();
    render();
}

// An empty result means the tap opens nothing: no order id, or a type that is in no row. The type
// has to match exactly, case included.
std::optional<QString> NotificationPage::routeFor(const NotificationItem& item)
{
    if (!item.orderId)
        return std::nullopt;
    for (const NotifRouteRow& row : notifRouteRows())
        for (const char16_t* type : row.types)
            if (item.type == QStringView(type)) {
                const QString route = QString::fromUtf16(row.route);
                // Type "urgent" with order id 42 gives "/repair/detail/42". A route without "%1"
                // is returned as it stands, because arg() warns when it finds no place to fill.
                return route.contains(u"%1") ? route.arg(*item.orderId) : route;
            }
    return std::nullopt;
}

void NotificationPage::render()
{
    if (!m_ctx.store) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    const QueryState<NotificationListResult>& q = m_ctx.store->read(notificationListProvider);
    // The error is looked at before the value, so a state that has both shows the error.
    // Forgetting m_shown here and in the loading branch makes the next value fill the model again,
    // even if it equals the last one.
    if (q.hasError()) {
        m_shown.reset();
        m_errorText->setText(q.errorMessage());
        m_stack->setCurrentWidget(m_error);
    } else if (q.hasValue()) {
        const NotificationListResult& result = q.value();
        // An equal result leaves the model alone. The comparison is with the last provider result,
        // not with the model's rows: removeItem() in confirmDeleteSteps() changes the rows without
        // touching m_shown.
        if (!m_shown || !(*m_shown == result)) {
            m_shown = result;
            m_list->notificationModel()->setItems(result.list);
        }
        // The cast gives both arms of the conditional one type; the two widget classes do not
        // convert to each other.
        m_stack->setCurrentWidget(result.list.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
    } else {
        m_shown.reset();
        m_stack->setCurrentWidget(m_loading);
    }
    // Asked only now, because showsItems() looks at the view that was just made current.
    const bool items = showsItems();
    m_readAll->setVisible(items);
    m_refresh->setVisible(items);
}

// The row count is checked too, since removeItem() can empty the model while the list is still the
// current view.
bool NotificationPage::showsItems() const
{
    return m_stack->currentWidget() == m_list && m_list->notificationModel()->rowCount() > 0;
}

void NotificationPage::refresh()
{
    // The pull sits on the list: nothing to pull over the error, the empty view or the first load.
    if (!m_ctx.store || !showsItems())
        return;
    m_ctx.store->invalidate(notificationListProvider);
    m_ctx.store->read(unreadCountProvider).fetch();
}

void NotificationPage::updateForm()
{
    // The window's width decides, not the page's: a page 400 wide in a window of 700 gets the wide
    // form. At 599 tiles are swiped, at 600 they carry buttons.
    m_list->setWide(window()->width() >= kWideFrom);
}

void NotificationPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    updateForm();
}

// The page may have been put into another window since the constructor ran, so the form is worked
// out again when it is shown.
void NotificationPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    updateForm();
}

// The actions answer with an error text, or with nothing on success, so the result is true when
// there is no text. The list and the count are updated even if the page has gone meanwhile; only
// the snack bar needs it.
QCoro::Task<bool> NotificationPage::markReadSteps(QPointer<NotificationPage> self, Store* store, qint64 id)
{
    if (!store)
        co_return false;
    const std::optional<QString> failure = co_await store->read(notificationActionsProvider).markRead(id);
    store->invalidate(notificationListProvider);
    if (!failure)
        store->read(unreadCountProvider).decrement();
    else if (self)
        showNotifOutcome(self, *failure, ColorRole::Danger);
    co_return !failure;
}

QCoro::Task<bool> NotificationPage::deleteSteps(QPointer<NotificationPage> self, Store* store, qint64 id)
{
    if (!store)
        co_return false;
    const std::optional<QString> failure = co_await store->read(notificationActionsProvider).deleteNotification(id);
    store->invalidate(notificationListProvider);
    if (failure) {
        if (self)
            showNotifOutcome(self, *failure, ColorRole::Danger);
        co_return false;
    }
    // Only the id is known here, not whether the notification was unread, so the count is fetched
    // again instead of being lowered by one.
    store->read(unreadCountProvider).fetch();
    if (self)
        showNotifOutcome(self, QStringLiteral("已删除"), ColorRole::Success);
    co_return true;
}

QCoro::Task<> NotificationPage::markAllReadSteps(QPointer<NotificationPage> self, Store* store)
{
    if (!store)
        co_return;
    const std::optional<QString> failure = co_await store->read(notificationActionsProvider).markAllRead();
    store->invalidate(notificationListProvider);
    if (failure) {
        if (self)
            showNotifOutcome(self, *failure, ColorRole::Danger);
        co_return;
    }
    store->read(unreadCountProvider).clear();
    if (self)
        showNotifOutcome(self, QStringLiteral("全部已读"), ColorRole::Success);
}

// The item is taken by value: the signal hands over a reference, and the model's rows may be
// replaced while the coroutine waits. The push comes after the answer to the marking, and a row
// already read goes straight to it.
QCoro::Task<> NotificationPage::tapSteps(QPointer<NotificationPage> self, Store* store, NotificationItem item)
{
    if (!item.isRead) {
        // Whatever the answer, the record still opens.
        const bool marked = co_await markReadSteps(self, store, item.id);
        Q_UNUSED(marked);
    }
    if (!self || !self->m_ctx.router)
        co_return;
    if (const std::optional<QString> route = routeFor(item))
        self->m_ctx.router->push(*route);
}

// The item is a copy here too, as the dialog can stay open for long. While the page lives, each
// way out settles the held row: "no" and a failed delete spring it back, a success removes it.
QCoro::Task<> NotificationPage::confirmDeleteSteps(QPointer<NotificationPage> self, Store* store, NotificationItem item)
{
    if (!self)
        co_return;
    ConfirmOptions options;
    options.confirmText = QStringLiteral("删除");
    options.danger = true;
    const QString text = QStringLiteral("确定删除「%1」吗？").arg(item.title);
    const std::optional<bool> yes = co_await confirmDialog(self, QStringLiteral("删除通知"), text, options);
    if (!self)
        co_return;
    // A dialog that ends without an answer counts as "no".
    if (!yes.value_or(false)) {
        self->m_list->springBack(item.id);
        co_return;
    }
    const bool deleted = co_await deleteSteps(self, store, item.id);
    if (!self)
        co_return;
    // deleteSteps() has already invalidated the list; taking the row out here closes the gap
    // without waiting for the new result.
    if (deleted)
        self->m_list->notificationModel()->removeItem(item.id);
    else
        self->m_list->springBack(item.id);
}

#include "moc_notification_page.cpp"
