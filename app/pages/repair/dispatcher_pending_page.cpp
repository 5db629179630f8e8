/*
 * Shows the dispatcher's waiting orders as one card per queue entry. The constructor gives the
 * base page its title and empty state, and hands buildCard() to follow() together with
 * dispatcherPendingProvider. A card takes its tag, colour and button from kindOf(), and its button
 * leads through handleTap() to the address from detailLocation(). The three static helpers depend
 * on the entry alone.
 */
#include "pages/repair/dispatcher_pending_page.h"

#include "theme/app_theme.h"
#include "models/repair_order.h"
#include "providers/repair_provider.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/pill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

DispatcherPendingPage::DispatcherPendingPage(const PageContext& ctx, QWidget* parent)
    : QueuePage(ctx, QStringLiteral("维修审批"), new EmptyState(QStringLiteral("暂无待审批工单"), QString()), parent)
{
    setObjectName(QStringLiteral("dispatcherPendingPage"));
    follow<DispatcherQueueEntry>(dispatcherPendingProvider,
                                 [this](const DispatcherQueueEntry& entry) { return buildCard(entry); });
}

// The order of the tests matters: the status comes first, so a quote awaiting review keeps its
// quote tag even when it carries a rejection reason.
DispatcherPendingPage::Kind DispatcherPendingPage::kindOf(const DispatcherQueueEntry& entry)
{
    if (entry.status == QLatin1String(RepairStatus::PendingDispatcherReview))
        return {QStringLiteral("审核报价"), ColorRole::Gold, true, QStringLiteral("报价详情")};
    // In any other status, a reason marks an entry that was sent back. Without one the entry falls
    // through to the plain waiting kind, whatever its status.
    if (!entry.rejectReason.isEmpty())
        return {QStringLiteral("科级驳回"), ColorRole::Danger, false, QStringLiteral("复核驳回")};
    return {QStringLiteral("待审批"), ColorRole::Warning, false, QStringLiteral("报修详情")};
}

QString DispatcherPendingPage::detailLocation(const DispatcherQueueEntry& entry)
{
    // Internal and external orders have separate detail routes: external id 7 gives
    // "/external-repair/detail/7", internal id 7 "/repair/detail/7".
    return entry.isExternal() ? QStringLiteral("/external-repair/detail/%1").arg(entry.id)
                             : QStringLiteral("/repair/detail/%1").arg(entry.id);
}

QString DispatcherPendingPage::amountText(const DispatcherQueueEntry& entry)
{
    // Plain notation without thousands separators: 1250.5 becomes "1250.50".
    return QString::number(entry.quoteAmount, 'f', 2);
}

// The card is returned without a parent, so the caller has to place it; the labels and the button
// belong to the card.
QWidget* DispatcherPendingPage::buildCard(const DispatcherQueueEntry& entry)
{
    const Kind kind = kindOf(entry);
    auto* card = new Card(Card::Style{.padding = 14});
    card->setObjectName(QStringLiteral("dispatcherCard"));
    // "-" replaces only a missing plate, as in the visible label; an empty one stays empty.
    card->setAccessibleName(entry.plateNumber.value_or(QStringLiteral("-")) + QLatin1Char(' ') + kind.tag);
    QVBoxLayout* body = card->body();
    body->setSpacing(6);

    auto* first = new QHBoxLayout;
    auto* plate = new QLabel(entry.plateNumber.value_or(QStringLiteral("-")), card);
    plate->setObjectName(QStringLiteral("entryPlate"));
    plate->setFont(appFont(15, QFont::DemiBold));
    plate->setProperty("fg", QStringLiteral("text"));
    first->addWidget(plate, 1);
    auto* tag = new Pill(kind.tag, PaletteColor(kind.color), Pill::Kind::Tinted, card);
    tag->setObjectName(QStringLiteral("entryTag"));
    tag->setFontPixelSize(11);
    tag->setRadius(4);
    first->addWidget(tag, 0, Qt::AlignVCenter);
    body->addLayout(first);

    auto* fault = new ElidedLabel(entry.faultDescription.value_or(QStringLiteral("-")), 2, card);
    fault->setObjectName(QStringLiteral("entryFault"));
    fault->setFont(appFont(13));
    fault->setProperty("fg", QStringLiteral("text2"));
    body->addWidget(fault);

    if (kind.showsAmount) {
        auto* amount = new QLabel(QStringLiteral("报价金额：¥") + amountText(entry), card);
        amount->setObjectName(QStringLiteral("entryAmount"));
        amount->setFont(appFont(14, QFont::DemiBold));
        amount->setProperty("fg", QStringLiteral("warning"));
        body->addWidget(amount);
    }
    // Independent of the kind: a quote under review that also has a reason shows both the amount
    // and this line.
    if (const QString reason = entry.rejectReason; !reason.isEmpty()) {
        auto* line = new ElidedLabel(QStringLiteral("驳回原因：") + reason, 1, card);
        line->setObjectName(QStringLiteral("entryReason"));
        line->setFont(appFont(12));
        line->setProperty("fg", QStringLiteral("warning"));
        body->addWidget(line);
    }

    auto* last = new QHBoxLayout;
    last->addStretch(1);
    auto* open = new QPushButton(kind.button, card);
    open->setObjectName(QStringLiteral("entryButton"));
    // The same role colours the tag and the button, so both follow kindOf().
    open->setProperty("fill", AppPalette::roleName(kind.color));
    open->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 16px; font-size: 13px; }"));
    open->setCursor(Qt::PointingHandCursor);
    open->setAccessibleName(kind.button);
    // The entry is captured by value, because the reference passed in may be gone when the click
    // comes.
    connect(open, &QPushButton::clicked, this, [this, entry] { handleTap(entry); });
    last->addWidget(open);
    body->addLayout(last);
    return card;
}

void DispatcherPendingPage::handleTap(const DispatcherQueueEntry& entry)
{
    // Without a router a tap does nothing.
    if (m_ctx.router)
        m_ctx.router->push(detailLocation(entry));
}

#include "moc_dispatcher_pending_page.cpp"
