#pragma once
// The positions of duty reports on the browser's map: one report from a person's history, or
// in summary mode the latest position of every person. Has no path: a page pushes it with
// openDutyMap().
#include "app_export.h"
#include "navigation/router.h"
#include "models/duty.h"
#include "utils/map_marker.h"

#include <QList>
#include <QWidget>

class FleetMapPanel;
class QLabel;

class APP_EXPORT DutyMapPage : public QWidget {
    Q_OBJECT
public:
    DutyMapPage(const PageContext& ctx, QList<DutyReport> reports, bool summary, QWidget* parent = nullptr);

    // The reports with a position, in order; in summary mode one per person (the one with the
    // latest "reported_at" text, the first of equal ones), persons in the order of their first
    // positioned report. One marker each: "<userName>(<statusLabel>)" in the status colour.
    static QList<MapMarker> markersFor(const QList<DutyReport>& reports, bool summary);
    // "#d4a017" overtime, "#c8a04a" working, "#5a9e5f" any other status.
    static QString markerColor(const QString& status);

    bool isSummary() const { return m_summary; }
    // None while "暂无定位数据" stands in place of the map.
    FleetMapPanel* mapPanel() const { return m_map; }
    QLabel* emptyText() const { return m_empty; }

private:
    bool m_summary;
    FleetMapPanel* m_map = nullptr;
    QLabel* m_empty = nullptr;
};

// Pushes a DutyMapPage above the current page of `ctx`'s router.
APP_EXPORT void openDutyMap(const PageContext& ctx, QList<DutyReport> reports, bool summary);
