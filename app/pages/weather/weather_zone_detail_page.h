#pragma once
// "/weather/zone/:zoneId/:zoneName": one zone of the cached dashboard at full size: its weather,
// each latest reading on a row of its own, and its warnings. It requests nothing of its own; the
// refresh button and F5 fetch the whole dashboard again. The name serves the title only (decoded
// once more, as the dashboard encodes it); the zone is found by its id.
#include "app_export.h"
#include "navigation/router.h"
#include "models/weather.h"

#include <QWidget>
#include <optional>

class AsyncView;
class QVBoxLayout;
class RefreshButton;
class Store;

class APP_EXPORT WeatherZoneDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit WeatherZoneDetailPage(const PageContext& ctx, QWidget* parent = nullptr);

    qint64 zoneId() const { return m_zoneId; }
    const QString& zoneName() const { return m_zoneName; }
    AsyncView* bodyView() const { return m_view; }
    RefreshButton* refreshButton() const { return m_refresh; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void showZone(const std::optional<WeatherDashboardZone>& zone);
    void showMissing();
    void showReadings(const WeatherDashboardZone& zone);
    QWidget* warningRow(const WeatherWarning& warning);

    Store& m_store;
    Router* m_router;
    qint64 m_zoneId;
    QString m_zoneName;
    RefreshButton* m_refresh;
    AsyncView* m_view;
    QWidget* m_content;
    QVBoxLayout* m_column;
    // What the column shows: the zone, or none for the missing-zone view.
    std::optional<std::optional<WeatherDashboardZone>> m_shown;
};
