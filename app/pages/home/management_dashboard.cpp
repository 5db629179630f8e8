#include "pages/home/management_dashboard.h"

#include "pages/home/widgets/shortcut_cards.h"
#include "providers/admin_provider.h"
#include "state/store.h"
#include "utils/money.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

ManagementDashboard::ManagementDashboard(const PageContext& ctx, QWidget* parent)
    : HomeDashboard(ctx, parent), m_scroll(addScrollArea(QStringLiteral("managementDashboardScroll")))
{
}

bool ManagementDashboard::windowIsWide() const
{
    return window()->width() >= kWideFrom;
}

// Moves the resize filter to the window the dashboard stands in now. Both showEvent and render
// call it, since reparenting can change the window; the resizes of the new one would otherwise go
// unseen.
void ManagementDashboard::followWindow()
{
    QWidget* win = window();
    if (win == m_window)
        return;
    // m_window is a QPointer, so a window destroyed in the meantime reads as null here and is not
    // touched.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = win;
    if (win != this)
        win->installEventFilter(this);
}

void ManagementDashboard::showEvent(QShowEvent* event)
{
    HomeDashboard::showEvent(event);
    // Placed in its window only now: the layout may have been chosen by the wrong width.
    followWindow();
    // Covers the first show, which render() skipped while hidden, and a width that crossed 600
    // since the last build.
    if (!m_rendered || windowIsWide() != m_wide)
        render();
}

bool ManagementDashboard::eventFilter(QObject* watched, QEvent* event)
{
    // The window already has its new size when the filter sees this event. A resize from 700 to
    // 650 keeps the layout and builds nothing; one from 610 to 590 builds the narrow layout once.
    if (watched == m_window && event->type() == QEvent::Resize && m_rendered && windowIsWide() != m_wide)
        render();
    return HomeDashboard::eventFilter(watched, event);
}

// Swaps in freshly built content. The scroll value and the name of the focused card have to be
// read before takeWidget, since both go with the old content.
void ManagementDashboard::render()
{
    // Built once placed in its window, whose width decides the layout.
    if (!isVisible() && !m_rendered)
        return;
    followWindow();
    // Set before buildLayout, so isWide() already answers for the layout being built.
    m_wide = windowIsWide();
    m_rendered = true;
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setObjectName(m_wide ? QStringLiteral("pcLayout") : QStringLiteral("mobileLayout"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    // The cards' boxes 12 from the edges; their shadows take the rest.
    const QMargins room = dashShadowRoom();
    // If a shadow takes 5 on one side, the margin there is 7 and the box still stands 12 from the
    // edge; a shadow above 12 gives 0.
    column->setContentsMargins(std::max(0, 12 - room.left()), std::max(0, 12 - room.top()),
                               std::max(0, 12 - room.right()), std::max(0, 12 - room.bottom()));
    column->setSpacing(6);
    buildLayout(column, m_wide);
    // A keyboard user keeps the focus on the card of that name across the rebuild.
    QString focused;
    if (QWidget* f = QApplication::focusWidget(); f && m_scroll->widget() && m_scroll->widget()->isAncestorOf(f))
        focused = f->accessibleName();
    if (QWidget* old = m_scroll->takeWidget()) {
        // Hidden at once but deleted from the event loop, so a card whose own signal led to this
        // rebuild outlives its handler.
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
    content->show();
    // The first button with the name wins. If the rebuilt layout has none, the focus is not
    // restored.
    if (!focused.isEmpty())
        for (QAbstractButton* b : content->findChildren<QAbstractButton*>())
            if (b->accessibleName() == focused) {
                b->setFocus(Qt::OtherFocusReason);
                break;
            }
    // The scroll bar's range follows the new content only once it is laid out; a value set now
    // could be cut to the old or an empty range.
    if (scrolled > 0) {
        QPointer<QScrollArea> scroll(m_scroll);
        QTimer::singleShot(0, m_scroll, [scroll, scrolled] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
    orderTabByLayout(this);
}

// Maps a figure to its value, label, icon, colour and route. An empty route leaves the tap action
// empty; NormalVehicles is the one figure built that way.
StatValueItem* ManagementDashboard::figureCell(Figure figure, const AdminDashboard& summary)
{
    auto cell = [this](const QString& value, const QString& label, const char* icon, std::optional<PaletteColor> color,
                       const QString& route) {
        TapAction tap;
        if (!route.isEmpty())
            tap = [this, route] { push(route); };
        return new StatValueItem(value, label, QString::fromLatin1(icon), color, tap);
    };
    const QString allOrders = QStringLiteral("/repair/all-orders");
    switch (figure) {
    case Figure::TotalVehicles:
        return cell(QString::number(summary.totalVehicles), QStringLiteral("总车辆"), "directions_car", std::nullopt,
                    QStringLiteral("/vehicle-archive/list"));
    case Figure::NormalVehicles:
        return cell(QString::number(summary.normalVehicles), QStringLiteral("正常车辆"), "check_circle",
                    PaletteColor(ColorRole::Success), QString());
    case Figure::Repairing:
        return cell(QString::number(summary.repairingCount), QStringLiteral("维修中"), "build_circle",
                    PaletteColor(summary.repairingCount >= 1 ? ColorRole::Danger : ColorRole::Text), allOrders);
    case Figure::MonthCount:
        return cell(QString::number(summary.monthCount), QStringLiteral("本月报修"), "build", std::nullopt, allOrders);
    case Figure::MonthlyCost:
        return cell(Money::yuanShort(summary.monthlyCost), QStringLiteral("本月费用"), "monetization_on",
                    PaletteColor(ColorRole::Danger), QStringLiteral("/ledger"));
    }
    return nullptr;
}

// An empty `failure` means still loading and gives the spinner, so a failed query needs a message
// that is not empty to be shown as failed.
void ManagementDashboard::addQueryPlaceholder(QVBoxLayout* column, const QString& failure)
{
    QWidget* shown;
    if (failure.isEmpty()) {
        shown = new BusyIndicator(32);
        shown->setObjectName(QStringLiteral("dashboardBusy"));
        shown->setAccessibleName(QStringLiteral("加载中"));
    } else {
        auto* text = new DashText(failure, 14, QFont::Normal, ColorRole::Danger);
        text->setObjectName(QStringLiteral("dashboardFailure"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        text->setAccessibleName(failure);
        shown = text;
    }
    column->addStretch(1);
    // The text takes the full column width, which its word wrap needs; the spinner keeps its own
    // size. The equal stretches above and below centre either one.
    column->addWidget(shown, 0, failure.isEmpty() ? Qt::AlignHCenter : Qt::Alignment());
    column->addStretch(1);
}

const AdminDashboard* ManagementDashboard::summaryOrPlaceholder(QVBoxLayout* column)
{
    if (!m_ctx.store)
        return nullptr;
    const QueryState<AdminDashboard>& query = m_ctx.store->read(adminDashboardProvider);
    if (!query.hasValue())
        addQueryPlaceholder(column, query.hasError() ? query.errorMessage() : QString());
    return query.valueOrNull();
}

std::function<std::optional<int>(int)> ManagementDashboard::summaryBadges(const AdminDashboard& summary, int maintTotal)
{
    // Captures the summary by value, so the function stays usable after the caller's reference is
    // gone. An unknown badge number gives no count.
    return [summary, maintTotal](int badge) -> std::optional<int> {
        switch (badge) {
        case MaintenanceBadge: return dashCount(maintTotal);
        case PartsLowStockBadge: return dashCount(summary.partsLowStock);
        case HazardOverdueBadge: return dashCount(summary.hazardOverdue);
        default: return std::nullopt;
        }
    };
}

QWidget* ManagementDashboard::wideShortcuts(const QList<DashShortcut>& items)
{
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("wideShortcuts"));
    // The cards keep room for their shadows and badge; the boxes stand 10 apart.
    const QMargins room = dashWiderOf(dashShadowRoom(), QMargins(0, kDashBadgeReach, kDashBadgeReach, 0));
    // The flow's gap is what remains of 10 after the room of two neighbours. With 3 on the left
    // and 5 on the right it is 2; with 10 or more together it is 0.
    auto* flow = new FlowLayout(host, std::max(0, 10 - room.left() - room.right()),
                                std::max(0, 10 - room.top() - room.bottom()));
    flow->setContentsMargins(0, 0, 0, 0);
    for (const DashShortcut& item : items) {
        const QString route = item.route;
        flow->addWidget(new FeatureCardWide(item.icon, item.title, item.subtitle, [this, route] { push(route); },
                                            PaletteColor(ColorRole::Gold), item.count, host));
    }
    return host;
}

QWidget* ManagementDashboard::shortcutRow(const QList<DashShortcut>& items)
{
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("shortcutRow"));
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const DashShortcut& item : items) {
        const QString route = item.route;
        auto* card = new FeatureCard(item.icon, item.title, item.subtitle, [this, route] { push(route); }, item.count,
                                     host);
        // Ignoring the width hint lets the equal stretch alone set the widths, so a long title
        // doesn't widen its card at its neighbours' cost.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(card, 1);
    }
    return host;
}

// Uses the icon, title and route only; a subtitle or count in the table is not passed on to a slim
// entry.
QWidget* ManagementDashboard::slimEntry(const DashShortcut& item)
{
    const QString route = item.route;
    return new SlimEntryRow(item.icon, item.title, [this, route] { push(route); });
}

DashShortcut ManagementDashboard::shortcutOf(const DashShortcutEntry& e, bool wide,
                                             const std::function<std::optional<int>(int badge)>& countOf)
{
    const char16_t* subtitle = !wide && e.mobileSubtitle ? e.mobileSubtitle : e.subtitle;
    // countOf is called only for a badge other than 0, so a table without badges may come with an
    // empty function.
    return DashShortcut{QString::fromLatin1(e.icon), QString::fromUtf16(e.title), QString::fromUtf16(subtitle),
                        QString::fromLatin1(e.route), e.badge ? countOf(e.badge) : std::nullopt};
}

void ManagementDashboard::addShortcuts(QVBoxLayout* column, bool wide, const QList<DashShortcutEntry>& entries,
                                       const std::function<std::optional<int>(int badge)>& countOf)
{
    if (wide) {
        QList<DashShortcut> all;
        for (const DashShortcutEntry& e : entries)
            all << shortcutOf(e, wide, countOf);
        column->addWidget(wideShortcuts(all));
        return;
    }
    // Sorted in a copy, since the table's own order is the wide one. The sort is stable: entries
    // with the same slot keep their table order.
    QList<DashShortcutEntry> placed = entries;
    std::stable_sort(placed.begin(), placed.end(),
                     [](const DashShortcutEntry& a, const DashShortcutEntry& b) { return a.mobileSlot < b.mobileSlot; });
    QList<DashShortcut> row;
    int rowNo = 0;
    auto flush = [&] {
        if (!row.isEmpty())
            column->addWidget(shortcutRow(row));
        row.clear();
    };
    // Slots 11, 12, 21 and 101 give a row of two cards, a row of one, then a slim entry. The
    // column digit only orders the cards; a gap in it leaves no empty place.
    for (const DashShortcutEntry& e : placed) {
        if (e.mobileSlot >= 100) {
            // The collected row goes into the column first, or the slim entry would land above it.
            flush();
            column->addWidget(slimEntry(shortcutOf(e, wide, countOf)));
            continue;
        }
        if (e.mobileSlot / 10 != rowNo) {
            flush();
            rowNo = e.mobileSlot / 10;
        }
        row << shortcutOf(e, wide, countOf);
    }
    // The last row has no following entry to push it out.
    flush();
}

#include "moc_management_dashboard.cpp"
