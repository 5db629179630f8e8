// The bar at the foot of the order detail page: what each role may do with the order in its
// present state, the dialogs and checks before a change, and what is refreshed after it.
#include "pages/repair/order_detail_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/admin_provider.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "widgets/reject_reason_dialog.h"
#include "widgets/signature_pad.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// A button of the bar: filled in a colour with a white label, or outlined (label and outline
// in the colour; without one the label in text and the outline in border).
class ActionButton : public QPushButton {
public:
    // A missing colour is kept as nullopt and settled when painting: gold for a filled button, the
    // text and border colours for an outlined one.
    ActionButton(const QString& label, std::optional<PaletteColor> color, bool outlined, QWidget* parent = nullptr)
        : QPushButton(label, parent), m_color(std::move(color)), m_outlined(outlined)
    {
        setObjectName(QStringLiteral("actionButton"));
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFont(appFont(14, QFont::DemiBold));
        // Buttons share the width of the bar, while the height stays at the size hint.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Adds 12 pixels on each side of the text: a label 56 wide and 20 high gives 80 by 44.
        return {fontMetrics().horizontalAdvance(text()) + 24, fontMetrics().height() + 24};
    }
    // The width may shrink to 48, below what the label needs, so several buttons fit a narrow bar.
    // The height does not shrink.
    QSize minimumSizeHint() const override { return {48, sizeHint().height()}; }

protected:
    // Paints the whole button without the style, so the disabled, pressed and focused looks all
    // have to be drawn here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so fill, outline and label fade together.
        if (!isEnabled())
            p.setOpacity(0.45);
        // Half a pixel inwards puts the 1-pixel outline on pixel centres and inside the widget: a
        // width of 100 is drawn from 0.5 to 99.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor color = m_color ? m_color->resolve() : AppColors::gold();
        QColor label = Qt::white;
        // While pressed, the outlined form gets a tint of alpha 30 out of 255, about 12%. Without
        // a colour of its own that tint is gold, though outline and label are not.
        if (m_outlined) {
            p.setPen(QPen(m_color ? color : AppColors::border(), 1));
            p.setBrush(isDown() ? QColor(color.red(), color.green(), color.blue(), 30) : QColor(Qt::transparent));
            label = m_color ? color : AppColors::text();
        } else {
            p.setPen(Qt::NoPen);
            // darker(115) divides the brightness by 1.15, so a pressed button is about 13% darker.
            p.setBrush(isDown() ? color.darker(115) : color);
        }
        p.drawRoundedRect(box, 8, 8);
        p.setPen(label);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            p.setPen(QPen(AppColors::text2(), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 6, 6);
        }
    }

private:
    std::optional<PaletteColor> m_color;
    bool m_outlined;
};

} // namespace

// Adds the buttons that fit the user's role and the order's state. The checks are not exclusive: a
// user or a state that matches several gets the buttons of each, in this order. It removes
// nothing, so calling it on a filled row would add the buttons twice.
void OrderDetailPage::buildActionBar(const RepairOrder& order, const User& user)
{
    const qint64 id = order.id;
    // Each button starts disabled if a change is running, so a bar rebuilt meanwhile offers no
    // second one. show() makes it visible at once, also when the bar is already on screen.
    const auto button = [this](const QString& label, std::optional<PaletteColor> color, bool outlined,
                               std::function<void()> onPress) {
        auto* b = new ActionButton(label, std::move(color), outlined, actionBar());
        b->setEnabled(!busy());
        connect(b, &QPushButton::clicked, this, std::move(onPress));
        m_actionRow->addWidget(b, 1);
        b->show();
    };
    // Returns a click handler with its own copy of the address, since the parameter is gone by the
    // time of the click.
    const auto go = [this](QString location) {
        return [this, location] {
            if (m_ctx.router)
                m_ctx.router->push(location);
        };
    };
    const PaletteColor success(ColorRole::Success), danger(ColorRole::Danger);
    const QString role = user.role;

    if (user.isDriver() && order.isCompleted())
        button(QStringLiteral("试车验收"), success, false, go(QStringLiteral("/repair/trial-accept/%1").arg(id)));
    if (user.isRepairShop()) {
        if (order.isPendingAccept())
            button(QStringLiteral("确认接单"), std::nullopt, false, [this] { spawn(this, doAccept()); });
        if (order.canQuote()) {
            // A rejected order is quoted again at the same address with a mark: order 7 gives
            // "/repair/submit-quote/7?reQuote=1".
            QString location = QStringLiteral("/repair/submit-quote/%1").arg(id);
            if (order.isRejected())
                location += QStringLiteral("?reQuote=1");
            button(QStringLiteral("提交报价"), std::nullopt, false, go(location));
        }
        if (order.canUpdateProgress())
            button(QStringLiteral("更新进度"), std::nullopt, true, go(QStringLiteral("/repair/update-progress/%1").arg(id)));
        // Opens the same route as the progress button; only complete=1 sets the finishing step
        // apart.
        if (order.isRepairing())
            button(QStringLiteral("完工"), success, false, go(QStringLiteral("/repair/update-progress/%1?complete=1").arg(id)));
    }
    if (user.isDispatcher()) {
        if (order.isPendingDispatcher()) {
            // The reason splits this state in two. Without one the order is new to the dispatcher;
            // with one it was sent back, and the choice is to approve it again or pass the
            // rejection on to the shop. A missing reason counts as an empty one.
            const QString reason = order.rejectReason.value_or(QString());
            if (reason.isEmpty()) {
                button(QStringLiteral("审批通过"), success, false, [this] { spawn(this, doDispatcherApprove()); });
                button(QStringLiteral("驳回"), danger, false, [this] { spawn(this, doDispatcherRejectSimple()); });
            } else {
                // Runs the same handler as the first approval; only the label differs.
                button(QStringLiteral("复核通过"), success, false, [this] { spawn(this, doDispatcherApprove()); });
                button(QStringLiteral("驳回至修理厂"), danger, false,
                       [this, reason] { spawn(this, doDispatcherRejectReview(reason)); });
            }
        }
        if (order.isPendingDispatcherReview()) {
            button(QStringLiteral("审核通过"), success, false, [this] { spawn(this, doDispatcherReviewQuote()); });
            button(QStringLiteral("驳回"), danger, false, [this] { spawn(this, doDispatcherRejectQuote()); });
        }
    }
    // Leaders and admins share the section-level decisions and the urgent mark.
    const bool sectionLevel = user.isLeader() || user.isAdmin();
    if (sectionLevel && order.isPendingApproval()) {
        button(QStringLiteral("审批通过"), success, false, [this] { spawn(this, doLeaderApprove()); });
        button(QStringLiteral("驳回"), danger, false, [this] { spawn(this, doLeaderReject()); });
    }
    if ((user.isDeptLeader() || user.isOps()) && order.isPendingDeptApproval()) {
        button(QStringLiteral("审批通过"), success, false, [this] { spawn(this, doDeptApprove()); });
        button(QStringLiteral("驳回至科级"), danger, false, [this] { spawn(this, doDeptReject()); });
    }
    // Offered beside the other buttons until the order is urgent, accepted or cancelled.
    if (sectionLevel && !order.isUrgent && order.status != QLatin1String(RepairStatus::Accepted)
        && order.status != QLatin1String(RepairStatus::Cancelled))
        button(QStringLiteral("标记加急"), danger, true, [this] { spawn(this, doMarkUrgent()); });
}

// ---- running a change ----------------------------------------------------------------------

OrderDetailPage::Outcome OrderDetailPage::outcome(QString success, std::optional<PaletteColor> successColor,
                                                  std::optional<PaletteColor> failureColor, Refresh refresh,
                                                  bool signedChange)
{
    // Bundles what runChange() needs to report a change and refresh after it. The callback holds
    // this page, so it must not run once the page is gone. signedChange is true only for the three
    // handlers that send a signature.
    return Outcome(std::move(success), successColor, failureColor, [this, refresh] { invalidateAfter(refresh); },
                   signedChange);
}

// Marks as outdated the cached values a change may have altered. The order itself and the
// dashboard go after every change, the lists by kind: DispatcherRejection touches no list, while
// AcceptOrUrgent reaches all six. A new kind of Refresh has to be added to the conditions below,
// or its lists keep their old content.
void OrderDetailPage::invalidateAfter(Refresh refresh)
{
    Store& store = *m_store;
    store.invalidate(orderDetailProvider(m_orderId));
    const bool accept = refresh == Refresh::AcceptOrUrgent;
    const bool decision = refresh == Refresh::Decision;
    // The dispatcher's approval moves the order on to the shops' accept queue.
    if (accept || refresh == Refresh::DispatcherApproval)
        store.invalidate(pendingAcceptProvider);
    // This is the section-level queue: a reviewed quote enters it, and a decision there or at
    // division level can take an order out of it or bring one back.
    if (accept || decision || refresh == Refresh::DispatcherReview || refresh == Refresh::DispatcherQuoteRejection)
        store.invalidate(pendingApprovalProvider);
    if (accept || decision)
        store.invalidate(pendingDeptApprovalProvider);
    if (accept)
        store.invalidate(myOrdersProvider(std::nullopt));
    if (accept || decision || refresh == Refresh::DispatcherReturn || refresh == Refresh::DispatcherQuoteRejection)
        store.invalidate(shopOrdersProvider(std::nullopt));
    // Named without a key, so every cached page under every filter is dropped.
    if (accept || decision)
        store.invalidate(allOrdersProvider);
    store.invalidate(adminDashboardProvider);
}

// ---- dialogs -------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> OrderDetailPage::askDecisionReason(QString title)
{
    // The title is taken by value, so it lives in the coroutine frame as long as the dialog is
    // open. A nullopt answer goes to the caller unchanged.
    std::optional<QString> reason = co_await askRejectReason(this, title);
    co_return reason;
}

QCoro::Task<std::optional<QString>> OrderDetailPage::askDispatcherReason(QString title, QString initial, QString confirm)
{
    // The dispatcher's reasons go as typed, blank included.
    return askReason(this, std::move(title), QStringLiteral("请填写驳回原因"), std::move(initial), std::move(confirm),
                     false);
}

// ---- the handlers --------------------------------------------------------------------------

QCoro::Task<void> OrderDetailPage::doAccept()
{
    // Accepting asks for neither a reason nor a signature and goes straight to runChange().
    RepairActions& actions = m_store->read(repairActionsProvider);
    co_await runChange(actions.acceptRepairOrder(m_orderId), outcome(QStringLiteral("接单成功"), {}, {}, Refresh::AcceptOrUrgent));
}

QCoro::Task<void> OrderDetailPage::doMarkUrgent()
{
    RepairActions& actions = m_store->read(repairActionsProvider);
    // Urgency shows wherever the order is listed, so it shares the widest refresh with accepting.
    co_await runChange(actions.markUrgent(m_orderId), outcome(QStringLiteral("已标记加急"), {}, {}, Refresh::AcceptOrUrgent));
}

QCoro::Task<void> OrderDetailPage::doDispatcherApprove()
{
    // The service is held by value in the coroutine frame, so it lasts until runChange() is done.
    // The RepairActions used elsewhere are only a reference into the store.
    RepairService service = m_store->read(repairServiceProvider);
    co_await runChange(service.dispatcherApprove(m_orderId),
                       outcome(QStringLiteral("审批通过"), PaletteColor(ColorRole::Success), {}, Refresh::DispatcherApproval));
}

QCoro::Task<void> OrderDetailPage::doDispatcherRejectSimple()
{
    // The page can be closed while the dialog waits. The pointer is tested first after the wait,
    // before m_store or m_orderId is read.
    QPointer<OrderDetailPage> self(this);
    const std::optional<QString> reason =
        co_await askDispatcherReason(QStringLiteral("驳回原因"), {}, QStringLiteral("确认驳回"));
    // Stops when the page is gone, the dialog gave no answer or the text is empty. Blanks alone
    // are not empty: "  " is sent as typed.
    if (!self || !reason || reason->isEmpty())
        co_return;
    RepairService service = m_store->read(repairServiceProvider);
    co_await runChange(service.dispatcherReject(m_orderId, *reason),
                       outcome(QStringLiteral("已驳回"), PaletteColor(ColorRole::Warning), {}, Refresh::DispatcherRejection));
}

QCoro::Task<void> OrderDetailPage::doDispatcherRejectReview(QString currentReason)
{
    QPointer<OrderDetailPage> self(this);
    // The dialog opens with the reason the order came back with, so confirming it unedited hands
    // the same words on to the shop.
    const std::optional<QString> reason = co_await askDispatcherReason(QStringLiteral("驳回复核原因"), currentReason,
                                                                       QStringLiteral("确认驳回至修理厂"));
    if (!self || !reason || reason->isEmpty())
        co_return;
    RepairService service = m_store->read(repairServiceProvider);
    co_await runChange(service.dispatcherRejectReview(m_orderId, *reason),
                       outcome(QStringLiteral("已驳回至修理厂"), PaletteColor(ColorRole::Warning), {}, Refresh::DispatcherReturn));
}

QCoro::Task<void> OrderDetailPage::doDispatcherReviewQuote()
{
    // Without a signature the user sees this message and nothing is sent. Nothing is awaited
    // before this point, so the page needs no QPointer here.
    const std::optional<QString> signature = signatureOrWarn(QStringLiteral("请先签字确认"));
    if (!signature)
        co_return;
    RepairService service = m_store->read(repairServiceProvider);
    // Price and notes go as trimmed text. The price is not parsed, and a field left blank is sent
    // as an empty string.
    co_await runChange(service.dispatcherReviewQuote(m_orderId, *signature, m_inquiryPrice->text().trimmed(),
                                                     m_inquiryNotes->toPlainText().trimmed()),
                       outcome(QStringLiteral("审核通过，已流转至科级审批"), PaletteColor(ColorRole::Success), {},
                        Refresh::DispatcherReview, true));
}

QCoro::Task<void> OrderDetailPage::doDispatcherRejectQuote()
{
    QPointer<OrderDetailPage> self(this);
    const std::optional<QString> reason =
        co_await askDispatcherReason(QStringLiteral("驳回报价原因"), {}, QStringLiteral("确认驳回报价"));
    if (!self || !reason || reason->isEmpty())
        co_return;
    RepairService service = m_store->read(repairServiceProvider);
    // The order returns to the shop, so this kind refreshes the shop's list as well as the
    // section-level queue.
    co_await runChange(service.dispatcherRejectQuote(m_orderId, *reason),
                       outcome(QStringLiteral("已驳回至修理厂"), PaletteColor(ColorRole::Warning), {},
                        Refresh::DispatcherQuoteRejection));
}

QCoro::Task<void> OrderDetailPage::doLeaderApprove()
{
    const std::optional<QString> signature = signatureOrWarn(QStringLiteral("请先签字"));
    if (!signature)
        co_return;
    RepairActions& actions = m_store->read(repairActionsProvider);
    // An approval carries the signature and no reason; the rejection below carries a reason and no
    // signature.
    co_await runChange(actions.approveQuote(m_orderId, true, std::nullopt, *signature),
                       outcome(QStringLiteral("审批通过"), PaletteColor(ColorRole::Success), PaletteColor(ColorRole::Danger),
                        Refresh::Decision, true));
}

QCoro::Task<void> OrderDetailPage::doLeaderReject()
{
    QPointer<OrderDetailPage> self(this);
    const std::optional<QString> reason = co_await askDecisionReason(QStringLiteral("驳回原因"));
    // No answer from the dialog leaves the order as it is.
    if (!self || !reason)
        co_return;
    RepairActions& actions = m_store->read(repairActionsProvider);
    co_await runChange(actions.approveQuote(m_orderId, false, *reason),
                       outcome(QStringLiteral("已驳回"), {}, PaletteColor(ColorRole::Danger), Refresh::Decision));
}

QCoro::Task<void> OrderDetailPage::doDeptApprove()
{
    const std::optional<QString> signature = signatureOrWarn(QStringLiteral("请先签字"));
    if (!signature)
        co_return;
    RepairActions& actions = m_store->read(repairActionsProvider);
    // The same steps as doLeaderApprove(), sent through the division-level call.
    co_await runChange(actions.deptApproveQuote(m_orderId, true, std::nullopt, *signature),
                       outcome(QStringLiteral("审批通过"), PaletteColor(ColorRole::Success), PaletteColor(ColorRole::Danger),
                        Refresh::Decision, true));
}

QCoro::Task<void> OrderDetailPage::doDeptReject()
{
    QPointer<OrderDetailPage> self(this);
    const std::optional<QString> reason = co_await askDecisionReason(QStringLiteral("驳回原因（退回科级复核）"));
    if (!self || !reason)
        co_return;
    RepairActions& actions = m_store->read(repairActionsProvider);
    // Decision refreshes both approval queues: the division's, which the order leaves, and the
    // section's, to which it returns.
    co_await runChange(actions.deptApproveQuote(m_orderId, false, *reason),
                       outcome(QStringLiteral("已驳回至科级复核"), {}, PaletteColor(ColorRole::Danger), Refresh::Decision));
}
