#include "pages/repair/pending_accept_page.h"

#include "core/app_error.h"
#include "core/spawn.h"
#include "widgets/repair/compact_order_card.h"
#include "providers/repair_provider.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/gradient_button.h"
#include "widgets/ui/snack_bar.h"

namespace {

const QString kAccept = QStringLiteral("接单");
const QString kAccepting = QStringLiteral("接单中…");

} // namespace

PendingAcceptPage::PendingAcceptPage(const PageContext& ctx, QWidget* parent)
    : QueuePage(ctx, QStringLiteral("待接工单"), new EmptyState(QStringLiteral("暂无待接工单"), QStringLiteral("inbox")),
                parent)
{
    setObjectName(QStringLiteral("pendingAcceptPage"));
    follow<RepairOrder>(pendingAcceptProvider, [this](const RepairOrder& order) { return buildCard(order); });
}

QPushButton* PendingAcceptPage::acceptButton(qint64 orderId) const { return m_buttons.value(orderId).data(); }

QWidget* PendingAcceptPage::buildCard(const RepairOrder& order)
{
    auto* label = new GradientButton(kAccept);
    label->setObjectName(QStringLiteral("acceptButton"));
    label->setFontPixelSize(12);
    label->setRadius(6);
    label->setCursor(Qt::PointingHandCursor);
    label->setAccessibleName(kAccept);
    // A button, not a painted tag: even while it waits (disabled) it keeps its clicks, so a
    // click on it never reaches the card, which would open the order.
    const qint64 id = order.id;
    m_buttons.insert(id, label);
    auto* card = new CompactOrderCard(order, label, m_ctx.router);
    connect(label, &QPushButton::clicked, this, [this, id, card] { accept(id, card); });
    showAccepting(id, m_accepting.contains(id));
    return card;
}

void PendingAcceptPage::accept(qint64 orderId, QWidget* row)
{
    if (m_accepting.contains(orderId))
        return;
    m_accepting.insert(orderId);
    showAccepting(orderId, true);
    spawn(this, runAccept(orderId, row));
}

QCoro::Task<void> PendingAcceptPage::runAccept(qint64 orderId, QPointer<QWidget> row)
{
    QPointer<PendingAcceptPage> self(this);
    Store* store = m_ctx.store;
    std::exception_ptr failure;
    try {
        co_await store->read(repairActionsProvider).acceptRepairOrder(orderId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_accepting.remove(orderId);
    // The queue was rebuilt meanwhile: the answer is not this list's to tell or refresh.
    if (!isShown(row)) {
        showAccepting(orderId, false);
        co_return;
    }
    if (failure) {
        showAccepting(orderId, false);
        showSnackBar(this, errorText(failure));
        co_return;
    }
    showSnackBar(this, QStringLiteral("接单成功"));
    // The label stays disabled until the new answer rebuilds the cards.
    store->invalidate(pendingAcceptProvider);
}

void PendingAcceptPage::showAccepting(qint64 orderId, bool running)
{
    QPushButton* label = m_buttons.value(orderId).data();
    if (!label)
        return;
    label->setEnabled(!running);
    label->setText(running ? kAccepting : kAccept);
}

#include "moc_pending_accept_page.cpp"
