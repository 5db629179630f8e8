/*
 * Turns one external repair order, read from the store, into a column of cards and a button bar
 * that both depend on the viewer. A change of the order's detail or of the sign-in calls render(),
 * which picks the loading, error or data view; for data, renderData() compares a fresh snapshot
 * with m_shown and rebuilds the body when they differ. The two functions in externalorder decide
 * from user and order alone, without widgets, who signs and which steps are offered.
 */
#include "pages/external_repair/external_order_detail_page.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "widgets/repair/order_detail_parts.h"
#include "widgets/repair/quote_card.h"
#include "providers/auth_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/repair_provider.h"
#include "services/repair_service.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/media_thumbnail.h"
#include "widgets/signature_pad.h"
#include "widgets/status_badge.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/scroll_column.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kLogTag = QStringLiteral("[ExternalOrder]");

// An absent value and an empty string both count as no text, but a single space counts as text.
bool hasText(const std::optional<QString>& value) { return value && !value->isEmpty(); }


} // namespace

namespace externalorder {

// The first match wins, so the order of the tests is part of the result. A requester who is also a
// leader gets 报修人审批签字 at pending approval, because the test on the user's id comes before the one
// on the role.
std::optional<QString> signingTitle(const User& user, const ExternalRepairOrder& order)
{
    if (user.isDispatcher() && order.isPendingDispatcherReview())
        return QStringLiteral("调度员审核签字");
    // Ends the search for a dispatcher at this status, so no role tested further down can still
    // yield a title.
    if (user.isDispatcher() && order.isPendingDispatcher())
        return std::nullopt;
    if (user.id == order.userId && order.isPendingApproval())
        return QStringLiteral("报修人审批签字");
    if ((user.isLeader() || user.isAdmin()) && order.isPendingApproval())
        return user.isOps() ? QStringLiteral("处室领导签字") : QStringLiteral("科级审批签字");
    if ((user.isDeptLeader() || user.isOps()) && order.isPendingDeptApproval())
        return QStringLiteral("处室领导签字");
    return std::nullopt;
}

// The tests are independent and append, so a user with several roles gets several groups. A leader
// who filed the order sees at pending approval 通过报价 and 驳回 as requester, then 审批通过 and 驳回 as
// leader, and both pairs lead to the same Approve and Reject steps.
QList<BarButton> barButtons(const User& user, const ExternalRepairOrder& order)
{
    const QString tick = QStringLiteral("check"), cross = QStringLiteral("close");
    const bool requester = user.id == order.userId;
    const bool sectionLevel = user.isLeader() || user.isAdmin();
    QList<BarButton> out;
    // Appends to out by reference. The reject half keeps one label and tone, so the pairs differ
    // just in the approve text and the two steps.
    const auto approvePair = [&](const QString& approve, Step approveStep, Step rejectStep) {
        out << BarButton{approve, approveStep, Tone::Green, tick}
            << BarButton{QStringLiteral("驳回"), rejectStep, Tone::Danger, cross};
    };
    if (requester && order.isCompleted())
        out << BarButton{QStringLiteral("确认验收"), Step::AcceptWork, Tone::Green, QStringLiteral("check_circle")};
    if (requester && order.isPendingApproval())
        approvePair(QStringLiteral("通过报价"), Step::Approve, Step::Reject);
    if (user.isRepairShop() && order.isPendingAccept())
        out << BarButton{QStringLiteral("接单"), Step::AcceptOrder, Tone::Gold, {}};
    if (user.isRepairShop() && order.canQuote())
        out << BarButton{order.isRejected() ? QStringLiteral("重新报价") : QStringLiteral("报价"), Step::Quote,
                         Tone::Gold, {}};
    if (user.isRepairShop() && order.canUpdateProgress())
        out << BarButton{QStringLiteral("更新进度"), Step::Progress, Tone::Gold, {}}
            << BarButton{QStringLiteral("完工"), Step::Complete, Tone::Green, tick};
    // A reject reason already on the order withholds the pair even while the status is still
    // pending dispatcher.
    if (user.isDispatcher() && order.isPendingDispatcher() && !hasText(order.rejectReason))
        approvePair(QStringLiteral("审批通过"), Step::DispatcherApprove, Step::DispatcherReject);
    if (user.isDispatcher() && order.isPendingDispatcherReview())
        approvePair(QStringLiteral("审核通过"), Step::DispatcherPassQuote, Step::DispatcherRejectQuote);
    if (sectionLevel && order.isPendingApproval())
        approvePair(QStringLiteral("审批通过"), Step::Approve, Step::Reject);
    if ((user.isDeptLeader() || user.isOps()) && order.isPendingDeptApproval())
        approvePair(QStringLiteral("审批通过"), Step::Approve, Step::Reject);
    // Tied to no single status: it is ruled out by two statuses and by an order that is already
    // urgent, so it can follow an approval pair as the last button.
    if (sectionLevel && !order.isUrgent && order.status != QLatin1String(RepairStatus::Accepted)
        && order.status != QLatin1String(RepairStatus::Cancelled))
        out << BarButton{QStringLiteral("标记加急"), Step::MarkUrgent, Tone::DangerOutline,
                         QStringLiteral("priority_high")};
    return out;
}

} // namespace externalorder

// Called in the constructor's initialiser list, before the base object exists, so it has to be
// static and may not use members.
ExternalOrderDetailPage::Look ExternalOrderDetailPage::look()
{
    Look look;
    look.title = QStringLiteral("外修详情");
    look.cardSpacing = 10;
    look.buttonSpacing = 8;
    look.ruledBar = true;
    look.namedPad = true;
    look.logTag = kLogTag;
    look.preloadFailureLevel = QtDebugMsg;
    look.failureText = [](std::exception_ptr e) { return errorText(e); };
    return look;
}

ExternalOrderDetailPage::ExternalOrderDetailPage(const PageContext& ctx, QWidget* parent)
    : OrderDetailFrame(ctx, look(), parent)
{
    setObjectName(QStringLiteral("externalOrderDetailPage"));
    // The watches and render() dereference m_store, so construction has to stop here without one.
    if (!m_store)
        throw std::logic_error("ExternalOrderDetailPage needs a store");

    const auto rerender = [this] { render(); };
    m_store->watch(externalOrderDetailProvider(m_orderId), this, rerender);
    m_store->watch(authProvider, this, rerender);
    // Draws the present state at once instead of waiting for the first change.
    render();
    // The saved signature is part of Shown, so a render after it has arrived finds a difference
    // and rebuilds.
    loadSavedSignature(m_store->read(repairActionsProvider).savedSignature());
}

ExternalOrderDetailPage::~ExternalOrderDetailPage() = default;

MediaServices ExternalOrderDetailPage::media() const { return mediaServicesOf(*m_store); }

// Loading leaves m_shown alone: if a reload brings equal data, renderData() returns at once and
// showData() reveals the body built before.
void ExternalOrderDetailPage::render()
{
    const QueryState<ExternalOrderDetailResult>& query = m_store->read(externalOrderDetailProvider(m_orderId));
    if (query.isLoading()) {
        view()->showLoading();
        return;
    }
    if (query.hasError()) {
        // Without this reset, data equal to that shown before the failure would not be drawn anew.
        m_shown.reset();
        view()->showError(errorText(query.errorMessage()), false, ColorRole::Danger);
        return;
    }
    renderData(query.value());
    view()->showData();
}

void ExternalOrderDetailPage::renderData(const ExternalOrderDetailResult& detail)
{
    const std::optional<User> user = signedInUser();
    Shown now{detail, user, savedSignature(), currentSignature()};
    // Leaves the widgets in place when nothing shown has changed; rendered() is not emitted on
    // this path either.
    if (m_shown && *m_shown == now)
        return;
    m_shown = now;
    const ExternalRepairOrder& order = detail.order;

    // Has to come before clearColumn(), so that the widgets meant to survive a rebuild are out of
    // the column when it is emptied.
    parkKeptWidgets();
    clearColumn(m_body);
    // A child added to a parent that is already visible stays hidden in Qt until it is shown,
    // hence the explicit show().
    const auto add = [this](QWidget* card) {
        m_body->addWidget(card);
        card->show();
    };
    add(buildInfoCard(order));
    add(buildFaultCard(order.faultDescription, order.faultImages, media(), 80));
    // A missing amount and 0 both mean not quoted. This also decides where a reject reason goes,
    // so it appears once: with 300 it sits inside the quote card, with 0 it gets a card of its
    // own.
    const bool quoted = order.quoteAmount.value_or(0) > 0;
    if (quoted) {
        add(buildQuoteCard(order));
    } else if (hasText(order.rejectReason)) {
        // A request turned down before any quote still tells its requester why.
        auto* card = new Card;
        card->setObjectName(QStringLiteral("rejectReasonCard"));
        card->setAccessibleName(QStringLiteral("驳回原因"));
        card->body()->addWidget(buildRejectReasonBox(*order.rejectReason, card));
        add(card);
    }
    const QList<SignatureShown> signatures = approvalSignaturesShown(order);
    if (anySignature(signatures))
        add(buildSignaturesCard(signatures, 80, kLogTag));
    if (user) {
        if (const std::optional<QString> title = externalorder::signingTitle(*user, order))
            add(signingCard(*title));
    }
    QList<TimelineEntry> timeline;
    for (const ExternalRepairProgress& entry : detail.progress)
        timeline << TimelineEntry{entry.actionLabel(), TimeFmt::displayUtc(entry.createdAt.value_or(QString())),
                                  entry.content.value_or(QString()), entry.userName, {}};
    add(buildProgressTimeline(timeline, media()));
    m_body->addStretch(1);

    // The row is emptied before the user is tested, so signing out leaves no buttons of the former
    // user behind the hidden bar.
    clearColumn(m_actionRow);
    actionBar()->setVisible(user.has_value());
    if (user)
        buildActionBar(order, *user);
    Q_EMIT rendered();
}

// Missing department, requester or time still produce a row with an empty value, while the repair
// shop's row is left out until the order has a shop.
QWidget* ExternalOrderDetailPage::buildInfoCard(const ExternalRepairOrder& order)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("infoCard"));
    card->setAccessibleName(QStringLiteral("工单信息"));
    QVBoxLayout* body = card->body();

    auto* header = new QHBoxLayout;
    auto* number = detailLabel(QStringLiteral("单号：") + order.orderNo, 14, "text2", card);
    number->setObjectName(QStringLiteral("orderNo"));
    // The stretch of 1 gives the number the spare width and pushes the urgent tag to the right
    // edge.
    header->addWidget(number, 1);
    if (order.isUrgent) {
        auto* urgent = new Pill(QStringLiteral("加急维修"), ColorRole::Danger, Pill::Kind::Tinted, card);
        urgent->setObjectName(QStringLiteral("urgentTag"));
        urgent->setRadius(4);
        header->addWidget(urgent, 0, Qt::AlignVCenter);
    }
    body->addLayout(header);

    const auto row = [&](const char* icon, const QString& label, const QString& value, const char* name) {
        body->addWidget(detailInfoRow(QString::fromLatin1(icon), ColorRole::Gold, label, value, name, card));
    };
    row("directions_car", QStringLiteral("车辆"), order.vehicleName, "infoVehicle");
    row("business", QStringLiteral("部门"), order.deptName.value_or(QString()), "infoDept");
    row("person", QStringLiteral("报修人"), order.userName.value_or(QString()), "infoRequester");
    if (order.repairShopName)
        row("build", QStringLiteral("修理厂"), *order.repairShopName, "infoShop");
    row("access_time", QStringLiteral("报修时间"),
        order.createdAt ? TimeFmt::displayUtc(*order.createdAt) : QString(), "infoCreated");

    auto* status = new QHBoxLayout;
    auto* badge = new StatusBadge(repairStatusLabel(order.status), externalOrderStatusColor(order.status), card);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setAccessibleName(badge->label());
    status->addWidget(badge);
    // Takes up the rest of the line, so the badge keeps its own width at the left.
    status->addStretch(1);
    body->addLayout(status);
    return card;
}

// Reached from renderData() for an amount above 0. The shared builder lays out the quote according
// to the look, and the reject reason is appended below it.
QWidget* ExternalOrderDetailPage::buildQuoteCard(const ExternalRepairOrder& order)
{
    QuoteCardLook look;
    look.amountPx = 20;
    look.partDot = ColorRole::Gold;
    look.detailPrefix = QStringLiteral("说明：");
    look.wrapEveryLine = true;
    look.tryEmptyPartsList = true;
    look.logTag = kLogTag;
    Card* card = buildQuoteLines(order, look);
    if (hasText(order.rejectReason))
        card->body()->addWidget(buildRejectReasonBox(*order.rejectReason, card));
    return card;
}

#include "moc_external_order_detail_page.cpp"
