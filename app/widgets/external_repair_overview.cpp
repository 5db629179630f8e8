/*
 * Turns a list of repair orders into a scrolling page of counts, action buttons and recent rows.
 * render() hands the query's state to the ListQueryView, which calls showOrders() with the orders;
 * that empties the column and builds it anew, so no widget is updated in place. The counts are
 * worked out once per build and decide which colours, taps and banners appear. Taps end in push(),
 * which passes a location to the callback given at construction.
 */
#include "widgets/external_repair_overview.h"

#include "theme/app_styles.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "utils/money.h"
#include "widgets/list_query_view.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/pill.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int overviewKRecentRows = 5;

const QString overviewKApprovalRoute = QStringLiteral("/external-repair/pending-approval");
const QString overviewKMyRequestsRoute = QStringLiteral("/external-repair/my-requests");

// Room for the card's shadow, added to each button's own padding so that the contents keep their
// distance from the card's edge and not from the widget's.
QMargins overviewShadowRoom()
{
    return AppStyles::card().shadowExtent();
}

// A full-width button on a card: the icon on its colour at 12 % in a rounded square, the title
// in bold over a small grey subtitle, and a chevron.
class overviewQuickButton : public DashCardButton {
public:
    overviewQuickButton(const QString& icon, const QString& title, const QString& subtitle, ColorRole color, TapAction onTap,
                QWidget* parent = nullptr)
        : DashCardButton(std::move(onTap), parent)
    {
        // The visible texts belong to child widgets, so the button is given them again for screen
        // readers.
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCardStyle({}, PaletteColor(ColorRole::Border));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(overviewShadowRoom() + QMargins(14, 12, 14, 12));
        row->setSpacing(12);
        auto* tile = new DashFill(PaletteColor(color, 0.12), 10, this);
        tile->setFixedSize(42, 42);
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new IconView(icon, 22, color, tile), 0, Qt::AlignCenter);
        row->addWidget(tile, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* titleText = new DashText(title, 15, QFont::Bold, ColorRole::Text, this);
        titleText->setObjectName(QStringLiteral("quickTitle"));
        texts->addWidget(titleText);
        auto* sub = new DashText(subtitle, 12, QFont::Normal, ColorRole::Text2, this);
        sub->setElide(true);
        texts->addWidget(sub);
        // The only stretch in the row: the texts take the spare width, which keeps the chevron at
        // the right edge.
        row->addLayout(texts, 1);
        row->addWidget(new IconView(QStringLiteral("chevron_right"), 20, ColorRole::Text2, this), 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
};

// One of the latest requests: vehicle over order number, the quote, the status pill.
class overviewRecentRow : public DashCardButton {
public:
    overviewRecentRow(const ExternalRepairOrder& order, TapAction onTap, QWidget* parent = nullptr)
        : DashCardButton(std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("extRecentRow"));
        const QString status = repairStatusLabel(order.status);
        setAccessibleName(order.vehicleName);
        setAccessibleDescription(order.orderNo + QLatin1Char(' ') + status);
        setCardStyle({}, PaletteColor(ColorRole::Border));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(overviewShadowRoom() + QMargins(14, 10, 14, 10));
        row->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* vehicle = new DashText(order.vehicleName, 14, QFont::Bold, ColorRole::Text, this);
        vehicle->setObjectName(QStringLiteral("recentVehicle"));
        vehicle->setElide(true);
        texts->addWidget(vehicle);
        auto* number = new DashText(order.orderNo, 12, QFont::Normal, ColorRole::Text2, this);
        number->setObjectName(QStringLiteral("recentOrderNo"));
        texts->addWidget(number);
        row->addLayout(texts, 1);
        // A missing quote counts as 0, so neither an order without a quote nor one quoted at zero
        // shows an amount.
        if (order.quoteAmount.value_or(0) > 0) {
            auto* amount = new DashText(Money::yuan(order.quoteAmount), 14, QFont::Bold, ColorRole::Gold, this);
            amount->setObjectName(QStringLiteral("recentAmount"));
            row->addWidget(amount, 0, Qt::AlignVCenter);
        }
        auto* pill = new Pill(status, ExternalRepairOverview::recentStatusColor(order.status), Pill::Kind::Tinted, this);
        pill->setObjectName(QStringLiteral("recentStatus"));
        pill->setFontPixelSize(11);
        pill->setBorderOpacity(0);
        row->addWidget(pill, 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
};

} // namespace

// The counts overlap and need not add up to `all`. Orders with pending_approval, repairing,
// completed and rejected give all 4, inProgress 2, toApprove 1 and toAccept 1: the first is
// counted both as in progress and as waiting for approval, the last only in `all`. A code that no
// comparison names is likewise counted only in `all`.
ExternalRepairCounts ExternalRepairCounts::of(const QList<ExternalRepairOrder>& orders)
{
    ExternalRepairCounts counts;
    counts.all = int(orders.size());
    for (const ExternalRepairOrder& order : orders) {
        const QString& s = order.status;
        if (s == u"pending_accept" || s == u"pending_approval" || s == u"approved" || s == u"repairing")
            ++counts.inProgress;
        if (s == u"pending_approval")
            ++counts.toApprove;
        if (s == u"completed")
            ++counts.toAccept;
    }
    return counts;
}

// Codes not named here, such as repairing or one that is unknown, fall through to grey, so a new
// status needs a line only if it should stand out.
PaletteColor ExternalRepairOverview::recentStatusColor(const QString& code)
{
    if (code == u"pending_approval")
        return ColorRole::Warning;
    if (code == u"completed" || code == u"accepted")
        return ColorRole::Success;
    if (code == u"rejected")
        return ColorRole::Danger;
    return ColorRole::Text2;
}

ExternalRepairOverview::ExternalRepairOverview(std::function<void(const QString& location)> push, QWidget* parent)
    : QWidget(parent), m_push(std::move(push))
{
    setObjectName(QStringLiteral("externalRepairOverview"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("extOverviewScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width. With the horizontal bar off, a text too wide
    // for it could not be scrolled to, which is why long names in the rows are elided.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(6);
    m_scroll->setWidget(inner);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which switches the widget's background filling on; set
    // earlier, it would be undone and the inner widget would cover what lies behind the page.
    inner->setAutoFillBackground(false);

    m_view = new AsyncView(m_scroll, this);
    m_view->setObjectName(QStringLiteral("extOverviewView"));
    outer->addWidget(m_view);

    // The failure's own text, without a retry: the order event or a refresh reads it again.
    m_query = std::make_unique<ListQueryView<ExternalRepairOrder>>(
        m_view, [](const QString& message) { return message; },
        [this](const QList<ExternalRepairOrder>& orders) { showOrders(orders); }, false);
}

// Defined here because the header only declares ListQueryView, and destroying the unique_ptr needs
// the complete type.
ExternalRepairOverview::~ExternalRepairOverview() = default;

void ExternalRepairOverview::render(const QueryState<QList<ExternalRepairOrder>>& requests)
{
    m_query->render(requests);
}

void ExternalRepairOverview::showOrders(const QList<ExternalRepairOrder>& orders)
{
    // Empties the column from the front until takeAt() returns null. Deleting a layout item does
    // not delete its widget, so widgets are dealt with separately; spacings and the closing
    // stretch have none and go with their item.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The deletion waits for the event loop, since a click on one of these widgets may
            // still be running. Until then they remain children of the inner widget, so they are
            // hidden at once to keep them from showing among the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const ExternalRepairCounts counts = ExternalRepairCounts::of(orders);
    // Makes a tap action without running it. The location is captured by value because the action
    // outlives this call.
    const auto pushTo = [this](const QString& location) { return [this, location] { push(location); }; };

    auto* stats = new QWidget;
    stats->setObjectName(QStringLiteral("extStats"));
    auto* statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(0);
    const auto stat = [&](const char* name, int count, const QString& label, const QString& icon, PaletteColor color,
                          TapAction onTap) {
        auto* item = new StatValueItem(QString::number(count), label, icon, color, std::move(onTap));
        item->setObjectName(QLatin1String(name));
        item->setValuePixelSize(20);
        item->setIconPixelSize(22);
        // Each count sits in a StatsRow of its own with the same stretch, so the four share the
        // width evenly.
        statsRow->addWidget(new StatsRow({item}), 1);
    };
    const PaletteColor idle = ColorRole::Text2;
    stat("extStatInProgress", counts.inProgress, QStringLiteral("进行中"), QStringLiteral("autorenew"), ColorRole::Info,
         {});
    // Colour and tap go together: with 2 quotes waiting the number is in the warning colour and
    // opens the approval list, with 0 it is grey and has an empty action.
    stat("extStatToApprove", counts.toApprove, QStringLiteral("待审批"), QStringLiteral("pending_actions"),
         counts.toApprove > 0 ? PaletteColor(ColorRole::Warning) : idle,
         counts.toApprove > 0 ? pushTo(overviewKApprovalRoute) : TapAction());
    // Only the colour follows the count here; the way to the orders is the banner further down, so
    // this number gets no action.
    stat("extStatToAccept", counts.toAccept, QStringLiteral("待验收"), QStringLiteral("fact_check"),
         counts.toAccept > 0 ? PaletteColor(ColorRole::Success) : idle, {});
    stat("extStatAll", counts.all, QStringLiteral("全部"), QStringLiteral("list_alt"), ColorRole::Text, {});
    m_column->addWidget(stats);
    m_column->addSpacing(6);

    const auto quick = [&](const char* name, const QString& icon, const QString& title, const QString& subtitle,
                           ColorRole color, const QString& route) {
        auto* button = new overviewQuickButton(icon, title, subtitle, color, pushTo(route));
        button->setObjectName(QLatin1String(name));
        m_column->addWidget(button);
    };
    quick("extQuickReport", QStringLiteral("add_circle_outline"), QStringLiteral("发起报修"),
          QStringLiteral("提交新的外部车辆维修申请"), ColorRole::Gold, QStringLiteral("/external-repair/report"));
    quick("extQuickMyRequests", QStringLiteral("list_alt"), QStringLiteral("我的外修单"),
          QStringLiteral("查看全部报修记录"), ColorRole::Info, overviewKMyRequestsRoute);
    // Banners exist only while something waits. Two orders in pending_approval give "待审批报价 (2)";
    // with none, the column goes straight on to the next part.
    if (counts.toApprove > 0)
        quick("extBannerApprove", QStringLiteral("pending_actions"),
              QStringLiteral("待审批报价 (%1)").arg(counts.toApprove), QStringLiteral("修理厂已报价，请确认"),
              ColorRole::Warning, overviewKApprovalRoute);
    // Opens the same list as the "我的外修单" button, with the completed status passed along in the
    // location's query.
    if (counts.toAccept > 0)
        quick("extBannerAccept", QStringLiteral("fact_check"), QStringLiteral("待验收 (%1)").arg(counts.toAccept),
              QStringLiteral("维修完成，请验收确认"), ColorRole::Success,
              overviewKMyRequestsRoute + QStringLiteral("?status=completed"));

    // Without orders the heading is left out too, and the page ends after the two everyday
    // buttons.
    if (!orders.isEmpty()) {
        m_column->addSpacing(10);
        auto* heading = new DashText(QStringLiteral("最近报修"), 15, QFont::Bold, ColorRole::Text);
        heading->setObjectName(QStringLiteral("extRecentHeading"));
        heading->setContentsMargins(4, 0, 0, 2);
        m_column->addWidget(heading);
        // Takes orders from the front in the order they were handed in; nothing here sorts them,
        // so the caller's order decides which count as the latest. mid() copes with short lists: 3
        // orders give 3 rows, 12 give 5.
        for (const ExternalRepairOrder& order : orders.mid(0, overviewKRecentRows))
            m_column->addWidget(
                new overviewRecentRow(order, pushTo(QStringLiteral("/external-repair/detail/%1").arg(order.id))));
    }
    // Takes up the spare height so that a short page stays at the top. It is a layout item like
    // the others, so the next build removes it and must add it again.
    m_column->addStretch(1);
}

void ExternalRepairOverview::push(const QString& location)
{
    // Calling an empty std::function throws, so without a callback a tap does nothing.
    if (m_push)
        m_push(location);
}

#include "moc_external_repair_overview.cpp"
