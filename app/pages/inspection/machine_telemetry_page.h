#pragma once
// "/inspection/machine-telemetry/:vehicleId?plate=&type=": one machine's latest telemetry,
// fetched again every 3 s while the page is shown (a tick is skipped while the previous fetch
// runs, so every answer reaches the screen however slowly it comes).
#include "app_export.h"
#include "navigation/router.h"
#include "models/inspection.h"

#include <QWidget>
#include <optional>

class AsyncView;
class FleetMapPanel;
class SilentAutoRefresh;

class APP_EXPORT MachineTelemetryPage : public QWidget {
    Q_OBJECT
public:
    explicit MachineTelemetryPage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* telemetryArea() const { return m_view; }
    SilentAutoRefresh* autoRefresh() const { return m_refresh; }
    // The map below the readings; null while the reading has no position.
    FleetMapPanel* mapPanel() const { return m_map; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* buildNoData() const;
    QWidget* buildReading(const MachineTelemetry& telemetry, bool live);
    void fitMap();

    PageContext m_ctx;
    qint64 m_vehicleId;
    QString m_plate;
    QString m_type;
    AsyncView* m_view;
    SilentAutoRefresh* m_refresh;
    FleetMapPanel* m_map = nullptr;
    // What the content shows now: the reading (none: no telemetry) and whether it was live.
    std::optional<std::pair<std::optional<MachineTelemetry>, bool>> m_shown;
};
