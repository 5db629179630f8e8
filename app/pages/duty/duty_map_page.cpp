/*
 * Turns duty reports into map markers and shows them on a page of their own, or a text when none
 * has a position. The markers are worked out once, in the constructor, so the page does not follow
 * later reports.
 */
#include "pages/duty/duty_map_page.h"

#include "core/spawn.h"
#include "state/store.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/role_label.h"

#include <QLabel>
#include <QVBoxLayout>

DutyMapPage::DutyMapPage(const PageContext& ctx, QList<DutyReport> reports, bool summary, QWidget* parent)
    : QWidget(parent), m_summary(summary)
{
    setObjectName(QStringLiteral("dutyMapPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(summary ? QStringLiteral("报备位置汇总全览") : QStringLiteral("报备位置"), ctx.router, this));

    const QList<MapMarker> markers = markersFor(reports, summary);
    // Returns before a map is created, so m_map stays null here and m_empty stays null otherwise.
    if (markers.isEmpty()) {
        m_empty = roleLabel(QStringLiteral("暂无定位数据"), 14, "text2", this);
        m_empty->setObjectName(QStringLiteral("dutyMapEmpty"));
        m_empty->setAlignment(Qt::AlignCenter);
        column->addWidget(m_empty, 1);
        return;
    }
    auto* area = new QVBoxLayout;
    area->setContentsMargins(12, 12, 12, 12);
    m_map = new FleetMapPanel(FleetMapPanel::launcherOf(ctx.store->appContext()), FleetMapPanel::Mode::DutyReports, this);
    m_map->setObjectName(QStringLiteral("dutyMapPanel"));
    m_map->setMarkers(markers);
    area->addWidget(m_map, 1);
    column->addLayout(area, 1);
}

// An unknown status gets the last colour too, so a marker always has one.
QString DutyMapPage::markerColor(const QString& status)
{
    if (status == u"overtime")
        return QStringLiteral("#d4a017");
    if (status == u"working")
        return QStringLiteral("#c8a04a");
    return QStringLiteral("#5a9e5f");
}

QList<MapMarker> DutyMapPage::markersFor(const QList<DutyReport>& reports, bool summary)
{
    QList<DutyReport> kept;
    for (const DutyReport& r : reports) {
        if (!r.hasPosition())
            continue;
        if (!summary) {
            kept.append(r);
            continue;
        }
        auto same = std::find_if(kept.begin(), kept.end(), [&](const DutyReport& k) { return k.userId == r.userId; });
        // A later report replaces the earlier one in its slot, which keeps the order of persons.
        // Reports A 08:00, B 09:00, A 21:00 give A 21:00, B 09:00. The strict comparison keeps the
        // first of equal times.
        if (same == kept.end())
            kept.append(r);
        else if (r.reportedAt > same->reportedAt)
            *same = r;
    }
    QList<MapMarker> markers;
    // Dereferencing the coordinates relies on the hasPosition() filter above.
    for (const DutyReport& r : kept)
        markers.append(MapMarker{.lat = *r.latitude,
                                 .lng = *r.longitude,
                                 .label = r.userName.value_or(QString()) + QLatin1Char('(') + r.statusLabel()
                                          + QLatin1Char(')'),
                                 .color = markerColor(r.status)});
    return markers;
}

void openDutyMap(const PageContext& ctx, QList<DutyReport> reports, bool summary)
{
    if (!ctx.router)
        return;
    // The task is tied to the router, not to the calling page; without a router the call does
    // nothing.
    spawn(ctx.router, ctx.router->pushPageForResult(new DutyMapPage(ctx, std::move(reports), summary)));
}

#include "moc_duty_map_page.cpp"
