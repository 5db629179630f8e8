#pragma once
// "/inspection/vehicle-locations": the last position of every machine that reports one, on
// one map panel, with how many engines run and idle. Fetched again every 3 s while shown (a
// tick is skipped while the previous fetch runs).
#include "app_export.h"
#include "navigation/router.h"
#include "models/inspection.h"

#include <QWidget>
#include <optional>

class AsyncView;
class EmptyState;
class FleetMapPanel;
class QLabel;
class QStackedWidget;
class SilentAutoRefresh;

class APP_EXPORT VehicleLocationsPage : public QWidget {
    Q_OBJECT
public:
    explicit VehicleLocationsPage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* positionsArea() const { return m_view; }
    SilentAutoRefresh* autoRefresh() const { return m_refresh; }
    FleetMapPanel* mapPanel() const { return m_map; }
    // True while the empty view stands in place of the map.
    bool isShowingEmpty() const;
    // The failure view's error text; empty while it is not shown.
    QString errorText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showPositions(const QList<VehiclePosition>& positions);

    PageContext m_ctx;
    AsyncView* m_view;
    SilentAutoRefresh* m_refresh;
    QStackedWidget* m_pages; // the empty view, or the map with its footer
    EmptyState* m_empty;
    QWidget* m_mapView;
    FleetMapPanel* m_map;
    QLabel* m_error;
    QLabel* m_running;
    QLabel* m_idle;
    QLabel* m_total;
    std::optional<QList<VehiclePosition>> m_shown;
};
