/*
 * Keeps one repair order on screen in step with the store. The constructor watches the order, the
 * sign-in state and the rating entry, and a change in them leads to render(), which picks loading,
 * error or data. For data, renderData() gathers what the body depends on into one snapshot and
 * rebuilds the cards and the action bar when it differs from the last. The two inquiry inputs and
 * the signature pad outlive these rebuilds, so they are parked before the old cards are cleared.
 * Rating runs as a coroutine that works on its own copies once the sheet has closed.
 */
#include "pages/repair/order_detail_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "widgets/repair/quote_card.h"
#include "providers/auth_provider.h"
#include "providers/repair_provider.h"
#include "providers/repair_rating_entry.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/media_thumbnail.h"
#include "widgets/rating_sheet.h"
#include "widgets/signature_pad.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/scroll_column.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orderdetail {

bool needsApprovalSignature(const User& user, const RepairOrder& order)
{
    // The dispatcher role is settled first and returns either way, so a dispatcher who also holds
    // another role is asked to sign at the dispatcher's review and at no other stage.
    if (user.isDispatcher())
        return order.isPendingDispatcherReview();
    // Returns on a match only. A user who is both admin and ops still falls through to the
    // department check below.
    if ((user.isLeader() || user.isAdmin()) && order.isPendingApproval())
        return true;
    return (user.isDeptLeader() || user.isOps()) && order.isPendingDeptApproval();
}

// Picks the wording alone and does not test whether a signature is due; renderData() asks
// needsApprovalSignature() first. Leaders and admins get the last title.
QString approvalTitle(const User& user, const RepairOrder& order)
{
    if (user.isDispatcher() && order.isPendingDispatcherReview())
        return QStringLiteral("调度员审核签字");
    if (user.isDeptLeader() || user.isOps())
        return QStringLiteral("处室领导签字");
    return QStringLiteral("科级审批签字");
}

} // namespace orderdetail

// Static because the constructor passes the result to the base class before this object's own
// members exist.
OrderDetailPage::Look OrderDetailPage::look()
{
    Look look;
    look.title = QStringLiteral("工单详情");
    look.logTag = QStringLiteral("[RepairOrder]");
    return look;
}

OrderDetailPage::OrderDetailPage(const PageContext& ctx, QWidget* parent)
    : OrderDetailFrame(ctx, look(), parent)
{
    setObjectName(QStringLiteral("orderDetailPage"));
    // Everything below dereferences the store, so a page without one stops here instead of
    // crashing at the first watch.
    if (!m_store)
        throw std::logic_error("OrderDetailPage needs a store");
    connect(view(), &AsyncView::retryRequested, this, [this] { m_store->invalidate(orderDetailProvider(m_orderId)); });

    // Created once here and not with the quote card, so that text typed so far survives when the
    // cards are rebuilt.
    m_inquiryPrice = new QLineEdit;
    m_inquiryPrice->setObjectName(QStringLiteral("inquiryPriceInput"));
    m_inquiryPrice->setPlaceholderText(QStringLiteral("市场询价后的参考价格"));
    m_inquiryPrice->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_inquiryPrice->setAccessibleName(QStringLiteral("问询市场价格 (元)"));
    keepAcrossRebuilds(m_inquiryPrice);
    m_inquiryNotes = new QPlainTextEdit;
    m_inquiryNotes->setObjectName(QStringLiteral("inquiryNotesInput"));
    m_inquiryNotes->setPlaceholderText(QStringLiteral("询价情况说明"));
    m_inquiryNotes->setAccessibleName(QStringLiteral("问询备注"));
    // Tab moves on to the next widget instead of inserting a tab character into the notes.
    m_inquiryNotes->setTabChangesFocus(true);
    // Two text lines at one and a half times the font size, plus 22 pixels. With a pixel size of
    // 14 this is 14 * 2 * 3 / 2 + 22 = 64. Multiplying before dividing keeps the integer
    // arithmetic from rounding early.
    m_inquiryNotes->setFixedHeight(appFont(14).pixelSize() * 2 * 3 / 2 + 22);
    keepAcrossRebuilds(m_inquiryNotes);

    const auto rerender = [this] { render(); };
    m_store->watch(orderDetailProvider(m_orderId), this, rerender);
    m_store->watch(authProvider, this, rerender);
    m_store->watch(repairRatingEntryProvider, this, rerender);
    // Every opening shows the order as it is now; a cached copy stays until the answer
    // arrives. A first load already fetches afresh.
    if (!m_store->read(orderDetailProvider(m_orderId)).isLoading())
        m_store->invalidate(orderDetailProvider(m_orderId));
    // The watches are in place by now; this call draws the state the store already holds, without
    // waiting for a change.
    render();
    loadSavedSignature(m_store->read(repairActionsProvider).savedSignature());
}

OrderDetailPage::~OrderDetailPage() = default;

MediaServices OrderDetailPage::media() const { return mediaServicesOf(*m_store); }

// Called for each data render, before the snapshot is compared, so its answer counts as a change.
// No user, a user who is not a driver, or an entry without watchOwed all give false.
bool OrderDetailPage::ratingOwed(const std::optional<User>& user)
{
    if (!user || !user->isDriver())
        return false;
    const std::optional<RepairRatingEntry>& entry = m_store->read(repairRatingEntryProvider);
    if (!entry || !entry->watchOwed)
        return false;
    // Passing render() as the callback lets the rating button follow the owed list.
    const QList<OwedRating> owed = entry->watchOwed(*m_store, this, [this] { render(); });
    return std::any_of(owed.begin(), owed.end(), [this](const OwedRating& r) {
        // Both parts must match: an entry of another type may carry the same number as this order.
        return r.bizType == u"repair" && r.bizId == m_orderId;
    });
}

void OrderDetailPage::render()
{
    const QueryState<OrderDetailResult>& query = m_store->read(orderDetailProvider(m_orderId));
    if (query.isLoading()) {
        view()->showLoading();
        return;
    }
    if (query.hasError()) {
        // Forgetting the snapshot makes the next successful answer rebuild the body, even if it
        // equals what was shown before the error.
        m_shown.reset();
        view()->showError(prefixedFailure(QStringLiteral("加载失败: "), query.errorMessage()));
        return;
    }
    renderData(query.value());
    // Needed even when renderData() found nothing to change, since the view may still be showing
    // the loading state.
    view()->showData();
}

void OrderDetailPage::renderData(const OrderDetailResult& detail)
{
    const std::optional<User> user = signedInUser();
    // Anything the cards or the action bar depend on has to be part of this snapshot; otherwise a
    // change in it would be taken for no change and the old cards would stay.
    Shown now{detail, user, savedSignature(), currentSignature(), ratingOwed(user)};
    if (m_shown && *m_shown == now)
        return;
    m_shown = now;
    const RepairOrder& order = detail.order;

    // The inputs and the pad move into the new cards; whoever was typing keeps the focus.
    QWidget* focused = QApplication::focusWidget();
    // Noted before parking, because moving an input out of its card can cost it the focus.
    const bool refocus = focused && (focused == m_inquiryPrice || focused == m_inquiryNotes);
    // Must come before the clearing, so that the kept widgets are out of the old cards when those
    // go.
    parkKeptWidgets();
    clearColumn(m_body);

    // Shown now rather than on the layout's next turn, so the focus can return at once.
    const auto add = [this](QWidget* card) {
        m_body->addWidget(card);
        card->show();
    };
    add(buildInfoCard(order));
    add(buildFaultCard(order.faultDescription, order.faultImages, media(), 60));
    if (order.quoteAmount)
        add(buildQuoteCard(order, user, {m_inquiryPrice, m_inquiryNotes}, media(), nullptr));
    const QList<SignatureShown> signatures = approvalSignaturesShown(order);
    if (anySignature(signatures))
        add(buildSignaturesCard(signatures, 110, QStringLiteral("[RepairOrder]")));
    // The user is optional, so its presence is tested before it is dereferenced; signed out, there
    // is no signing card.
    if (user && orderdetail::needsApprovalSignature(*user, order))
        add(signingCard(orderdetail::approvalTitle(*user, order)));
    QList<TimelineEntry> timeline;
    for (const RepairProgress& entry : detail.progress)
        timeline << TimelineEntry{repairProgressActionLabel(entry.action),
                                  TimeFmt::displayUtc(entry.createdAt.value_or(QString())), entry.content,
                                  entry.userName, entry.images};
    add(buildProgressTimeline(timeline, media()));
    if (now.ratingOwed)
        add(buildRepairRatingEntry());
    m_body->addStretch(1);

    clearColumn(m_actionRow);
    actionBar()->setVisible(user.has_value());
    if (user)
        buildActionBar(order, *user);

    // The new body may have no place for the input, for example when the order no longer has a
    // quote. Focus then stays where it is.
    if (refocus && focused->isVisibleTo(this))
        focused->setFocus(Qt::OtherFocusReason);
    // Emitted after a real rebuild; the early return for an unchanged snapshot skips it.
    Q_EMIT rendered();
}

QWidget* OrderDetailPage::buildInfoCard(const RepairOrder& order)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("infoCard"));
    card->setAccessibleName(QStringLiteral("工单信息"));
    QVBoxLayout* body = card->body();

    auto* header = new QHBoxLayout;
    auto* number = detailLabel(QStringLiteral("工单号：") + order.orderNo, 16, "text", card, QFont::DemiBold);
    number->setObjectName(QStringLiteral("orderNo"));
    header->addWidget(number, 1);
    if (order.isUrgent) {
        auto* urgent = new Pill(QStringLiteral("加急维修"), ColorRole::Danger, Pill::Kind::Tinted, card);
        urgent->setObjectName(QStringLiteral("urgentTag"));
        urgent->setRadius(4);
        header->addWidget(urgent, 0, Qt::AlignVCenter);
    }
    body->addLayout(header);

    // A missing half becomes an empty string and the two spaces stay: "A1" and "van" give "A1
    // van", "A1" alone gives "A1" followed by two spaces.
    const auto pair = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        return a.value_or(QString()) + QStringLiteral("  ") + b.value_or(QString());
    };
    body->addWidget(detailInfoRow(QStringLiteral("directions_car"), ColorRole::Text2, QStringLiteral("车辆"),
                            pair(order.plateNumber, order.vehicleType), "infoVehicle", card));
    body->addWidget(detailInfoRow(QStringLiteral("person"), ColorRole::Text2, QStringLiteral("驾驶员"),
                            pair(order.driverName, order.driverPhone), "infoDriver", card));
    // Shop, department and report time get a row only when present, unlike vehicle and driver
    // above.
    if (order.repairShopName)
        body->addWidget(detailInfoRow(QStringLiteral("build"), ColorRole::Text2, QStringLiteral("修理厂"), *order.repairShopName, "infoShop", card));
    if (order.deptName)
        body->addWidget(detailInfoRow(QStringLiteral("business"), ColorRole::Text2, QStringLiteral("所属部门"), *order.deptName, "infoDept", card));
    if (order.createdAt)
        body->addWidget(detailInfoRow(QStringLiteral("access_time"), ColorRole::Text2, QStringLiteral("报修时间"),
                                TimeFmt::display(*order.createdAt), "infoCreated", card));

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(new IconView(QStringLiteral("flag"), 16, ColorRole::Text2, card));
    status->addWidget(detailLabel(QStringLiteral("状态："), 14, "text2", card));
    auto* badge = new StatusBadge(repairStatusLabel(order.status), repairStatusHexColor(order.status), card);
    badge->setObjectName(QStringLiteral("statusBadge"));
    status->addWidget(badge);
    status->addStretch(1);
    body->addLayout(status);
    return card;
}

QWidget* OrderDetailPage::buildRepairRatingEntry()
{
    auto* button = new QPushButton(QStringLiteral("评价本次维修"));
    button->setObjectName(QStringLiteral("ratingButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(14, QFont::DemiBold));
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; padding: 12px; border-radius: 8px; }"));
    connect(button, &QPushButton::clicked, this, [this] { spawn(this, openRatingSheet()); });
    return button;
}

QCoro::Task<void> OrderDetailPage::openRatingSheet()
{
    Store* store = m_store;
    // A raw pointer cannot tell that the store was destroyed during the wait; this one turns null.
    const QPointer<Store> storeAlive(store);
    const qint64 id = m_orderId;
    // Copied, not referenced, because the entry is used again after the wait, when the provider's
    // value may have changed.
    const std::optional<RepairRatingEntry> entry = store->read(repairRatingEntryProvider);
    if (!entry)
        co_return;
    try {
        // An entry that brings its own sheet takes precedence over the built-in one.
        if (entry->openSheet)
            co_await entry->openSheet(this, id);
        else
            co_await showRatingSheet(this, store, id, QStringLiteral("repair"));
    } catch (...) {
        // Logged and not rethrown, so a failed sheet still reaches the refresh below.
        qWarning().noquote() << "[RepairOrder] 打开评价失败: " + errorText(std::current_exception());
    }
    // However the sheet closed (also when the program ends, after the store has gone): a rated
    // order loses its button.
    if (!storeAlive)
        co_return;
    if (entry->invalidateOwed)
        entry->invalidateOwed(*store);
    store->invalidate(orderDetailProvider(id));
}

#include "moc_order_detail_page.cpp"
