/*
 * Presents hazards as cards in three tabs that are fed by only two store queries: the first and
 * last tab read the same unfiltered list, and the closed tab asks for its own by status. A store
 * change runs render(), which hands each tab's query state to its ListQueryView; loaded data then
 * reaches show(), which filters it, keeps it in m_shown and gives the card list its rows. Painting
 * and tapping go back to m_shown by row number, so the card rows and that list must stay in the
 * same order. Showing the page again or refreshing only invalidates queries, and new data arrives
 * by the same path.
 */
#include "pages/hazard/hazard_list_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "providers/hazard_provider.h"
#include "state/store.h"
#include "widgets/card_list.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/floating_add_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/tab_row.h"

#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kCardHeight = 128;
constexpr int kPillPx = 11;

// Indexed by tab, so the order must match the Tab enum. The tab's AsyncView gets the same name
// with "View" appended.
const char* const kListNames[] = {"hazardListOpen", "hazardListClosed", "hazardListAll"};

QString tabLabel(int tab)
{
    static const QStringList labels{QStringLiteral("处理中"), QStringLiteral("已闭环"), QStringLiteral("全部")};
    return labels.value(tab);
}

QString emptyText(int tab)
{
    return tab == HazardListPage::Open ? QStringLiteral("暂无处理中的隐患") : QStringLiteral("暂无隐患记录");
}

QString locationText(const Hazard& h)
{
    return h.location.isEmpty() ? QStringLiteral("未指定地点") : h.location;
}

// Measures with the same font it paints with, so text too long for the box ends in an ellipsis at
// the box's edge instead of running into its neighbour.
void drawLine(QPainter& p, const QRect& box, const QString& text, int px, const QColor& color, int weight = QFont::Normal,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    const QFont font = appFont(px, weight);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, int(align), QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

HazardListPage::HazardListPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("hazardListPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("隐患管理"), m_ctx.router, this);
    auto* refreshButton = new RefreshButton(this, [this] { refresh(); });
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    bar->addAction(refreshButton);
    outer->addWidget(bar);

    // Added in enum order: the tab row's index is used directly as the Tab value, as the stack
    // index and as the index into the per-tab arrays.
    m_tabs = new TabRow({tabLabel(Open), tabLabel(Closed), tabLabel(All)}, this);
    m_tabs->setObjectName(QStringLiteral("hazardTabs"));
    for (int tab = 0; tab < kTabCount; ++tab)
        m_tabs->tab(tab)->setObjectName(QStringLiteral("hazardTab_%1").arg(tab));
    outer->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    for (int tab = 0; tab < kTabCount; ++tab) {
        auto* list = new CardList(QString::fromLatin1(kListNames[tab]), tabLabel(tab));
        list->setCardHeight(kCardHeight);
        list->setEmptyText(emptyText(tab));
        // Reads m_shown at paint time rather than keeping a copy. The bounds check matters because
        // show() replaces m_shown before the list gets its new rows, so a row number from the
        // longer old list may no longer exist.
        list->setPaintCard([this, tab](QPainter& p, const QRect& content, int row) {
            if (row < m_shown[tab].size())
                paintCard(p, content, m_shown[tab][row]);
        });
        connect(list, &CardList::opened, this, [this, tab](int row) {
            if (row < m_shown[tab].size() && m_ctx.router)
                m_ctx.router->push(QStringLiteral("/hazard/detail/%1").arg(m_shown[tab][row].id));
        });
        auto* view = new AsyncView(list, m_pages);
        view->setObjectName(QString::fromLatin1(kListNames[tab]) + QStringLiteral("View"));
        connect(view, &AsyncView::retryRequested, this, [this, tab] { m_store.invalidate(hazardListProvider(statusOf(tab))); });
        m_pages->addWidget(view);
        m_views[tab] = view;
        m_lists[tab] = list;
        // The query view's data callback carries the tab number, because two tabs receive the same
        // unfiltered list and show() has to know which of them it is filling.
        m_queries[tab] = std::make_shared<ListQueryView<Hazard>>(
            view, [](const QString&) { return QStringLiteral("加载失败"); },
            [this, tab](const QList<Hazard>& hazards) { show(tab, hazards); });
    }
    connect(m_tabs, &TabRow::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    m_add = new FloatingAddButton(this);
    m_add->setObjectName(QStringLiteral("hazardAddButton"));
    m_add->setAccessibleName(QStringLiteral("上报隐患"));
    m_add->setToolTip(QStringLiteral("上报隐患"));
    connect(m_add, &QToolButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/hazard/report"));
    });

    // Two watches cover three tabs, since statusOf(All) gives the same key as statusOf(Open).
    m_store.watch(hazardListProvider(statusOf(Open)), this, [this] { render(); });
    m_store.watch(hazardListProvider(statusOf(Closed)), this, [this] { render(); });
    // Fills the tabs from what the store holds now, without depending on a later change to trigger
    // it.
    render();
}

std::optional<QString> HazardListPage::statusOf(int tab)
{
    // An empty optional means no status filter. Giving Open and All the same key lets them share
    // one query; excluding closed hazards from Open is left to show().
    return tab == Closed ? std::optional<QString>(QStringLiteral("verified")) : std::nullopt;
}

void HazardListPage::refresh()
{
    // On the open or the full tab this renews both, as they share a query; on the closed tab the
    // unfiltered list is left alone.
    m_store.invalidate(hazardListProvider(statusOf(m_tabs->currentIndex())));
}

void HazardListPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (e->spontaneous())
        return; // the window came back, not the page
    // Shown again (back from a hazard, or opened anew on what an earlier visit read): the
    // hazards may have moved meanwhile. A list still on its first read is left to it.
    for (const std::optional<QString>& status : {statusOf(Open), statusOf(Closed)}) {
        const auto& q = m_store.read(hazardListProvider(status));
        // A refetch already under way is left to finish too, rather than being invalidated again.
        if (!q.isLoading() && !q.isFetching())
            m_store.invalidate(hazardListProvider(status));
    }
}

void HazardListPage::render()
{
    for (int tab = 0; tab < kTabCount; ++tab)
        m_queries[tab]->render(m_store.read(hazardListProvider(statusOf(tab))));
}

// Turns one query result into a tab's rows. Only the open tab filters: from five hazards of which
// two are "verified" it keeps three, so row 2 means m_shown[Open][2], not the third record of the
// query.
void HazardListPage::show(int tab, const QList<Hazard>& hazards)
{
    QList<Hazard> shown;
    for (const Hazard& h : hazards)
        if (tab != Open || h.status != u"verified")
            shown << h;
    // Must come before setRows(), so that a card painted or opened for a new row finds its hazard
    // here.
    m_shown[tab] = shown;
    QStringList spoken;
    for (const Hazard& h : shown)
        spoken << spokenText(h);
    m_lists[tab]->setRows(spoken);
}

QString HazardListPage::spokenText(const Hazard& h)
{
    QStringList parts{h.hazardNo, h.severity, h.statusLabel(), locationText(h), h.description};
    QString people = h.reporterName.value_or(QString());
    // Without a reporter the text starts with the arrow, which still marks the name as the
    // responsible person's.
    if (h.responsibleName && !h.responsibleName->isEmpty())
        people += QStringLiteral(" → ") + *h.responsibleName;
    parts << people;
    if (!h.deadline.isEmpty())
        parts << h.deadline;
    // Null and empty QStrings compare equal, so this drops each missing field and no doubled
    // separators are read out.
    parts.removeAll(QString());
    return parts.join(QStringLiteral("，"));
}

void HazardListPage::paintCard(QPainter& p, const QRect& content, const Hazard& h)
{
    // Four text lines with three gaps of 6 pixels: a content height of 110 gives (110 - 18) / 4 =
    // 23 per line. The division rounds down, leaving up to three spare pixels at the bottom.
    const int lineH = (content.height() - 3 * 6) / 4;
    QRect line(content.left(), content.top(), content.width(), lineH);

    // 1. Number, severity, and the status at the right end.
    const int statusWidth = Pill::tintedWidth(h.statusLabel(), kPillPx);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: with left 0, width 300
    // and a pill 50 wide, the pill starts at 250 and ends at 299.
    Pill::paintTinted(p, line.right() - statusWidth + 1, line.center().y(), h.statusLabel(), hazardStatusColor(h.status),
                      kPillPx);
    const QFont numberFont = appFont(15, QFont::DemiBold);
    const int severityWidth = Pill::tintedWidth(h.severity, kPillPx);
    // The pills keep their full width and the number takes what is left, less two gaps of 8. With
    // a width of 300 and pills of 50 and 40 that is 194; on a very narrow card it stops at 0.
    const int numberRoom = std::max(0, line.width() - statusWidth - severityWidth - 16);
    // A pixel or two over the measured width, or the whole number would be cut by rounding.
    const int numberWidth = std::min(numberRoom, QFontMetrics(numberFont).horizontalAdvance(h.hazardNo) + 2);
    drawLine(p, QRect(line.left(), line.top(), numberWidth, lineH), h.hazardNo, 15, AppColors::text(), QFont::DemiBold);
    // The gap is dropped along with the number, so a severity pill standing alone starts at the
    // left edge.
    Pill::paintTinted(p, line.left() + numberWidth + (numberWidth > 0 ? 8 : 0), line.center().y(), h.severity,
                      hazardSeverityColor(h.severity), kPillPx);

    // 2. The location.
    line.translate(0, lineH + 6);
    // Half of the 15-pixel icon lies above the line's centre; the text after it starts at 19,
    // leaving a gap of 4.
    AppIcons::paint(p, QRectF(line.left(), line.center().y() - 7.5, 15, 15), QStringLiteral("location_on"), AppColors::text2());
    drawLine(p, line.adjusted(19, 0, 0, 0), locationText(h), 13, AppColors::text2());

    // 3. The description, one line.
    line.translate(0, lineH + 6);
    drawLine(p, line, h.description, 14, AppColors::text());

    // 4. Reporter → responsible person, the deadline at the right end.
    line.translate(0, lineH + 6);
    // The right limit for the names. A deadline moves it left by its own width plus a gap of 12,
    // so it is laid out first and long names are elided before reaching it.
    int right = line.right();
    if (!h.deadline.isEmpty()) {
        const QFont small = appFont(12);
        const int w = QFontMetrics(small).horizontalAdvance(h.deadline) + 2;
        drawLine(p, QRect(right - w + 1, line.top(), w, lineH), h.deadline, 12, AppColors::text2());
        right -= w + 12;
    }
    const QString reporter = h.reporterName.value_or(QString());
    const QFont small = appFont(12);
    // The reporter is served first and the responsible person gets the remainder, which may be
    // nothing.
    const int reporterWidth = std::min(QFontMetrics(small).horizontalAdvance(reporter) + 2, std::max(0, right - line.left()));
    drawLine(p, QRect(line.left(), line.top(), reporterWidth, lineH), reporter, 12, AppColors::text2());
    if (h.responsibleName && !h.responsibleName->isEmpty()) {
        const int left = line.left() + reporterWidth;
        drawLine(p, QRect(left, line.top(), std::max(0, right - left), lineH), QStringLiteral(" → ") + *h.responsibleName,
                 12, AppColors::gold());
    }
}

void HazardListPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The add button floats over the page outside the layout, so it has to be positioned again
    // after each resize.
    m_add->place();
}

#include "moc_hazard_list_page.cpp"
