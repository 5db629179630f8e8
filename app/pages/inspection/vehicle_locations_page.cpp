/*
 * Draws the cached vehicle positions as map markers with a line of engine counts, or puts a
 * failure or empty page in the map's place. The refresh timer invalidates the provider, the
 * store's watch calls render(), and render() picks the page from the query state and hands changed
 * positions to showPositions(). Loading is shown by the AsyncView itself, but a failure is a page
 * of the inner stack, shown while the AsyncView is in its data state. That failure page must stay
 * at index 0, which render() and errorText() both rely on.
 */
#include "pages/inspection/vehicle_locations_page.h"

#include "theme/color_constants.h"
#include "services/app_context.h"
#include "pages/inspection/telemetry_rules.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/role_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

using namespace std::chrono_literals;

namespace {

// The footer's bar on the surface colour.
class LocationsFooter : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppColors::surface());
    }
};

} // namespace

VehicleLocationsPage::VehicleLocationsPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("vehicleLocationsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("车辆位置全览"), m_ctx.router, this));

    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("locationsPages"));

    // A failed load (in practice the network: the server's own failures answer no positions).
    auto* failure = new QWidget;
    failure->setObjectName(QStringLiteral("locationsFailure"));
    auto* fc = new QVBoxLayout(failure);
    fc->setContentsMargins(24, 24, 24, 24);
    fc->setSpacing(8);
    fc->addStretch(1);
    fc->addWidget(new IconView(QStringLiteral("error_outline"), 48, ColorRole::Danger, failure), 0, Qt::AlignHCenter);
    fc->addWidget(roleLabel(QStringLiteral("加载失败"), 15, "text2", failure), 0, Qt::AlignHCenter);
    m_error = roleLabel(QString(), 12, "danger", failure);
    m_error->setObjectName(QStringLiteral("locationsError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fc->addWidget(m_error);
    auto* retry = new QPushButton(QStringLiteral("重试"), failure);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setAccessibleName(QStringLiteral("重试"));
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, [this] { m_ctx.store->invalidate(vehiclePositionsProvider); });
    fc->addWidget(retry, 0, Qt::AlignHCenter);
    fc->addStretch(1);
    m_pages->addWidget(failure);

    // This page and the map are selected by pointer, so their order in the stack is free.
    m_empty = new EmptyState(QStringLiteral("暂无车辆位置数据"), QStringLiteral("sensors_off"));
    m_empty->setObjectName(QStringLiteral("locationsEmpty"));
    m_empty->setHint(QStringLiteral("等待遥测设备上报GPS坐标"));
    m_pages->addWidget(m_empty);

    m_mapView = new QWidget;
    m_mapView->setObjectName(QStringLiteral("locationsMap"));
    auto* mapColumn = new QVBoxLayout(m_mapView);
    mapColumn->setContentsMargins(12, 12, 12, 0);
    mapColumn->setSpacing(12);
    m_map = new FleetMapPanel(FleetMapPanel::launcherOf(m_ctx.store->appContext()), FleetMapPanel::Mode::Vehicles, m_mapView);
    mapColumn->addWidget(m_map, 1);
    auto* footer = new LocationsFooter(m_mapView);
    footer->setObjectName(QStringLiteral("locationsFooter"));
    auto* fr = new QHBoxLayout(footer);
    fr->setContentsMargins(16, 10, 16, 10);
    fr->setSpacing(6);
    fr->addWidget(new IconView(QStringLiteral("circle"), 8, ColorRole::Success, footer));
    m_running = roleLabel(QString(), 13, "text", footer);
    m_running->setObjectName(QStringLiteral("runningCount"));
    fr->addWidget(m_running);
    fr->addWidget(new IconView(QStringLiteral("circle"), 8, ColorRole::Gold, footer));
    m_idle = roleLabel(QString(), 13, "text2", footer);
    m_idle->setObjectName(QStringLiteral("idleCount"));
    fr->addWidget(m_idle);
    fr->addStretch(1);
    m_total = roleLabel(QString(), 13, "text2", footer);
    m_total->setObjectName(QStringLiteral("totalCount"));
    fr->addWidget(m_total);
    mapColumn->addWidget(footer);
    m_pages->addWidget(m_mapView);

    m_view = new AsyncView(m_pages, this);
    m_view->setObjectName(QStringLiteral("positionsArea"));
    // One request at a time: a tick while the last fetch still runs would only replace it.
    m_refresh = new SilentAutoRefresh(m_view, 3s, *m_ctx.store, [](Store& store) {
        if (!store.read(vehiclePositionsProvider).isFetching())
            store.invalidate(vehiclePositionsProvider);
    });
    m_refresh->setObjectName(QStringLiteral("positionsRefresh"));
    column->addWidget(m_refresh, 1);

    // The widgets render() touches exist by now. The direct call draws the state the store already
    // holds instead of waiting for the next change.
    m_ctx.store->watch(vehiclePositionsProvider, this, [this] { render(); });
    render();
}

// The stack keeps its current page while the AsyncView shows loading, so the page alone would not
// tell whether the empty view is visible.
bool VehicleLocationsPage::isShowingEmpty() const
{
    return m_view->state() == AsyncView::State::Data && m_pages->currentWidget() == m_empty;
}

// The label keeps its text after a later load succeeds, so the page index decides whether it still
// applies. Before the first result the stack also stands on page 0, but the label is still blank
// then.
QString VehicleLocationsPage::errorText() const
{
    return m_pages->currentIndex() == 0 ? m_error->text() : QString();
}

// m_shown holds the last list drawn. An equal list skips showPositions(), so a refresh that
// changed nothing does not rebuild the markers.
void VehicleLocationsPage::render()
{
    const auto& q = m_ctx.store->read(vehiclePositionsProvider);
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        // Needed to leave the failure page again: if the next load brought the same positions as
        // before the failure, the comparison below would find them equal and page 0 would stay in
        // front.
        m_shown.reset();
        m_error->setText(q.errorMessage());
        m_pages->setCurrentIndex(0);
    } else if (!m_shown || *m_shown != q.value()) {
        m_shown = q.value();
        showPositions(q.value());
    }
    m_view->showData();
}

// An empty list returns early, leaving the old markers and counts behind the empty page until the
// next non-empty list overwrites them.
void VehicleLocationsPage::showPositions(const QList<VehiclePosition>& positions)
{
    if (positions.isEmpty()) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    // Positions without a marker are left off the map but still go into the counts. With 5
    // positions of which 2 give no marker, the map receives 3 markers while engineCounts() gets
    // all 5.
    QList<MapMarker> markers;
    for (const VehiclePosition& p : positions)
        if (const std::optional<MapMarker> marker = positionMarker(p))
            markers.append(*marker);
    m_map->setMarkers(markers);
    const EngineCounts counts = engineCounts(positions);
    m_running->setText(QStringLiteral("在线: %1 台  ").arg(counts.running));
    m_idle->setText(QStringLiteral("待机: %1 台").arg(counts.idle));
    m_total->setText(QStringLiteral("共 %1 台设备").arg(counts.total));
    m_pages->setCurrentWidget(m_mapView);
}

void VehicleLocationsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_vehicle_locations_page.cpp"
