/*
 * Builds both status-filtered order lists on one shared base. Each subclass hands over a title, an
 * empty text, its chips and a requester flag, and from that flag the base picks the provider to
 * follow and whose view the cards take. Whenever orders arrive, a fresh set of cards is made and
 * handed to the card list, and a press on a card pushes the location of its order on the router.
 * The requester's page also carries a floating button, which has to be placed again after each
 * resize.
 */
#include "pages/external_repair/external_status_pages.h"

#include "pages/external_repair/external_order_cards.h"
#include "pages/external_repair/external_queue_pages.h"
#include "providers/external_repair_provider.h"
#include "widgets/ui/floating_add_button.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// A null `value` gives a chip without a status (std::nullopt), as for "全部"; "approved" gives a
// chip that holds that string.
StatusChip extStatusChip(const char16_t* label, const char* value)
{
    return {QString::fromUtf16(label), value ? std::optional<QString>(QLatin1String(value)) : std::nullopt};
}

} // namespace

// Creates the card list before delegating: the base class needs it as an argument and is
// initialised before m_cards, so the member could not supply it.
ExternalStatusListPage::ExternalStatusListPage(const PageContext& ctx, const Setup& setup, QWidget* parent)
    : ExternalStatusListPage(ctx, setup, new ExternalCardList(setup.emptyText), parent)
{
}

ExternalStatusListPage::ExternalStatusListPage(const PageContext& ctx, const Setup& setup, ExternalCardList* cards,
                                               QWidget* parent)
    : StatusListPage(ctx, setup.title, setup.chips, cards, parent, ChipOptions{ChipStyle::Accent}), m_cards(cards)
{
    // The rule under the chips.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        column->insertWidget(column->indexOf(chips()) + 1, externalFilterDivider(this));
    // One flag sets both the cards' view and the data source, so the two cannot disagree.
    const auto who = setup.requester ? ExternalStatusCard::Who::Requester : ExternalStatusCard::Who::Shop;
    const auto& family = setup.requester ? externalMyRequestsProvider : externalShopOrdersProvider;
    if (setup.requester)
        startOn(ctx.queryParam(QStringLiteral("status")));
    follow<ExternalRepairOrder>(
        family,
        [this, who](const QList<ExternalRepairOrder>& orders) {
            QList<QWidget*> shown;
            QPointer<Router> router = m_ctx.router;
            for (const ExternalRepairOrder& order : orders) {
                const QString location = externalOrderLocation(order.id);
                // The callback copies the location and holds the router weakly: `order` ends with
                // the loop, and a press after the router is gone does nothing.
                shown << new ExternalStatusCard(order, who, [router, location] {
                    if (router)
                        router->push(location);
                });
            }
            m_cards->setCards(shown);
        },
        [](const QString& message) { return message; });
}

QList<StatusChip> MyExternalRequestsPage::statusChips()
{
    // The keys do not read like their labels: "completed" means the repair waits for acceptance,
    // and "accepted" means all is finished.
    return {extStatusChip(u"全部", nullptr),          extStatusChip(u"待接单", "pending_accept"), extStatusChip(u"待审批", "pending_approval"),
            extStatusChip(u"已通过", "approved"),      extStatusChip(u"维修中", "repairing"),      extStatusChip(u"待验收", "completed"),
            extStatusChip(u"已完成", "accepted"),      extStatusChip(u"已驳回", "rejected")};
}

QList<StatusChip> ExternalShopOrdersPage::statusChips()
{
    return {extStatusChip(u"全部", nullptr),         extStatusChip(u"进行中", "active"),   extStatusChip(u"待报价", "pending_quote"),
            extStatusChip(u"待审批", "pending_approval"), extStatusChip(u"已通过", "approved"), extStatusChip(u"维修中", "repairing"),
            extStatusChip(u"待验收", "completed"),     extStatusChip(u"已完成", "accepted"), extStatusChip(u"已驳回", "rejected")};
}

MyExternalRequestsPage::MyExternalRequestsPage(const PageContext& ctx, QWidget* parent)
    : ExternalStatusListPage(ctx, {QStringLiteral("我的外修单"), QStringLiteral("暂无外修记录"), statusChips(), true}, parent)
{
    setObjectName(QStringLiteral("myExternalRequestsPage"));
    m_report = new FloatingAddButton(this);
    m_report->setObjectName(QStringLiteral("externalReportButton"));
    m_report->setAccessibleName(QStringLiteral("发起报修"));
    m_report->setToolTip(QStringLiteral("发起报修"));
    connect(m_report, &QToolButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/external-repair/report"));
    });
    // The button lies over the list, so it has to be the topmost sibling.
    m_report->raise();
}

void MyExternalRequestsPage::resizeEvent(QResizeEvent* e)
{
    ExternalStatusListPage::resizeEvent(e);
    m_report->place();
}

ExternalShopOrdersPage::ExternalShopOrdersPage(const PageContext& ctx, QWidget* parent)
    : ExternalStatusListPage(ctx, {QStringLiteral("我的外修工单"), QStringLiteral("暂无外修工单"), statusChips(), false},
                             parent)
{
    setObjectName(QStringLiteral("externalShopOrdersPage"));
}

#include "moc_external_status_pages.cpp"
