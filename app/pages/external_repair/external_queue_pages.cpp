/*
 * Runs two work queues of external orders, one for taking an order and one for rejecting a quote.
 * Each page follows a provider that supplies its orders and builds a card per order; a button on
 * the card starts a coroutine that asks the user, calls the repair actions and reports in a snack
 * bar. Success invalidates the affected providers, and this happens before the check that the page
 * still exists, because the change is real even if the user has left.
 */
#include "pages/external_repair/external_queue_pages.h"

#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/external_repair/external_order_cards.h"
#include "providers/external_repair_provider.h"
#include "widgets/reject_reason_dialog.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/snack_bar.h"

#include <QPushButton>

namespace {

// The lists show the failure's own text.
QString extMessageAlone(const QString& message)
{
    return message;
}

} // namespace

// An id of 42 gives "/external-repair/detail/42".
QString externalOrderLocation(qint64 orderId)
{
    return QStringLiteral("/external-repair/detail/%1").arg(orderId);
}

// ---- pending acceptance ---------------------------------------------------------------------

ExternalPendingAcceptPage::ExternalPendingAcceptPage(const PageContext& ctx, QWidget* parent)
    : QueuePage(ctx, QStringLiteral("外修待接单"), new EmptyState(QStringLiteral("暂无待接单"), QStringLiteral("inbox")),
                parent)
{
    setObjectName(QStringLiteral("externalPendingAcceptPage"));
    follow<ExternalRepairOrder>(
        externalPendingAcceptProvider, [this](const ExternalRepairOrder& order) { return buildCard(order); },
        extMessageAlone);
}

// The vehicle's name goes between the corner brackets: "A1" gives 确认接单「A1」吗？ and, on a second
// line, the hint to submit a quote next.
QString ExternalPendingAcceptPage::confirmText(const QString& vehicleName)
{
    return QStringLiteral("确认接单「") + vehicleName + QStringLiteral("」吗？\n接单后请到\"我的外修工单\"里提交报价。");
}

QWidget* ExternalPendingAcceptPage::buildCard(const ExternalRepairOrder& order)
{
    auto* card = new ExternalAcceptCard(order);
    // The order is captured by value and copied again into the coroutine, so it stays valid when
    // the list rebuilds its cards during the wait.
    connect(card->acceptButton(), &QPushButton::clicked, this,
            [this, order, card] { spawn(this, accept(order, card)); });
    return card;
}

// Page and card can both vanish while this is suspended, so each is held by a QPointer and tested
// after a wait before it is used.
QCoro::Task<void> ExternalPendingAcceptPage::accept(ExternalRepairOrder order, QPointer<ExternalAcceptCard> card)
{
    QPointer<ExternalPendingAcceptPage> self(this);
    ConfirmOptions options;
    options.confirmText = QStringLiteral("确认接单");
    const std::optional<bool> ok = co_await confirmDialog(this, QStringLiteral("确认接单"), confirmText(order.vehicleName),
                                                          options);
    // A dialog closed without an answer gives no value and counts as a refusal, like false.
    if (!self || !ok || !*ok)
        co_return;
    // One acceptance at a time per card: a second tap would only be refused.
    if (card)
        card->acceptButton()->setEnabled(false);
    // Copied out of m_ctx while the page is known to exist; after the next wait, reading a member
    // could touch a destroyed page.
    Store* store = m_ctx.store;
    std::exception_ptr failure;
    try {
        co_await store->read(externalRepairActionsProvider).acceptOrder(order.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // Taken whether or not the page still shows.
        store->invalidate(externalPendingAcceptProvider);
        store->invalidate(externalShopOrdersProvider(std::nullopt));
    }
    if (!self)
        co_return;
    if (failure) {
        // Re-enabled after a failure alone, so the user can try again; a taken order keeps its
        // button off.
        if (card)
            card->acceptButton()->setEnabled(true);
        showSnackBar(this, errorText(failure));
        co_return;
    }
    showSnackBar(this, QStringLiteral("接单成功，请提交报价"));
}

// ---- pending approval -----------------------------------------------------------------------

ExternalPendingApprovalPage::ExternalPendingApprovalPage(const PageContext& ctx, QWidget* parent)
    : QueuePage(ctx, QStringLiteral("外修待审批"),
                new EmptyState(QStringLiteral("暂无待审批"), QStringLiteral("check_circle_outline")), parent)
{
    setObjectName(QStringLiteral("externalPendingApprovalPage"));
    follow<ExternalRepairOrder>(
        externalPendingApprovalProvider, [this](const ExternalRepairOrder& order) { return buildCard(order); },
        extMessageAlone);
}

QWidget* ExternalPendingApprovalPage::buildCard(const ExternalRepairOrder& order)
{
    // The callback holds the finished path and a guarded router pointer, so it needs neither the
    // order nor the page.
    const QString location = externalOrderLocation(order.id);
    QPointer<Router> router = m_ctx.router;
    auto* card = new ExternalApprovalCard(order, [router, location] {
        if (router)
            router->push(location);
    });
    connect(card->rejectButton(), &QPushButton::clicked, this, [this, order] { spawn(this, reject(order)); });
    return card;
}

// Follows the same pattern as accept(): no reason means nothing is sent, and a failure leaves the
// provider as it was.
QCoro::Task<void> ExternalPendingApprovalPage::reject(ExternalRepairOrder order)
{
    QPointer<ExternalPendingApprovalPage> self(this);
    const std::optional<QString> reason = co_await askRejectReason(this, QStringLiteral("驳回原因"), ConfirmLabel::White);
    if (!self || !reason)
        co_return;
    Store* store = m_ctx.store;
    std::exception_ptr failure;
    try {
        // The false turns this approval call into a rejection, with the reason as its text.
        co_await store->read(externalRepairActionsProvider).approveQuote(order.id, false, *reason);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        store->invalidate(externalPendingApprovalProvider); // rejected whether or not the page still shows
    if (!self)
        co_return;
    if (failure) {
        showSnackBar(this, errorText(failure));
        co_return;
    }
    showSnackBar(this, QStringLiteral("已驳回"));
}

#include "moc_external_queue_pages.cpp"
