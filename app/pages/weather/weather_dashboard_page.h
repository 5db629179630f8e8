#pragma once
// "/weather" (矿区天气预警): how many warnings are in force, one card per monitored zone with
// its latest readings and warnings, and the first three warnings in force. Everything comes
// from the cached dashboard; the refresh button and F5 fetch it again, the old content staying
// until the new one arrives. Administrators also reach the zone and threshold pages.
#include "app_export.h"
#include "navigation/router.h"
#include "models/weather.h"

#include <QWidget>
#include <optional>

class AsyncView;
class IconButton;
class QVBoxLayout;
class RefreshButton;
class Store;

class APP_EXPORT WeatherDashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit WeatherDashboardPage(const PageContext& ctx, QWidget* parent = nullptr);

    AsyncView* bodyView() const { return m_view; }
    RefreshButton* refreshButton() const { return m_refresh; }
    IconButton* zonesButton() const { return m_zones; }
    IconButton* thresholdsButton() const { return m_thresholds; }
    IconButton* warningsButton() const { return m_warnings; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void renderAdminButtons();
    void showDashboard(const WeatherDashboard& dashboard);
    QWidget* summaryBar(const WeatherSummary& summary);
    QWidget* zoneCard(const WeatherDashboardZone& zone);
    QWidget* warningTag(const WeatherWarning& warning, QWidget* parent);
    QWidget* warningsSection(const QList<WeatherWarning>& warnings);
    QWidget* warningRow(const WeatherWarning& warning, QWidget* parent);

    Store& m_store;
    Router* m_router;
    RefreshButton* m_refresh;
    IconButton* m_zones;
    IconButton* m_thresholds;
    IconButton* m_warnings;
    AsyncView* m_view;
    QWidget* m_content;
    QVBoxLayout* m_column;
    std::optional<WeatherDashboard> m_shown;
};
