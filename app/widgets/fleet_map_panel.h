#pragma once
// The map panel of the fleet and duty screens. The desktop client draws no map: the panel is a
// card that counts the points and opens the browser's fleet map page with them (see
// utils/map_marker.h), so it looks the same with or without a network.
#include "app_export.h"
#include "utils/map_marker.h"
#include "widgets/ui/card.h"

#include <QCoro/QCoroTask>
#include <optional>

class AppContext;
class FilledActionButton;
class IconView;
class QLabel;
class UrlLauncher;

class APP_EXPORT FleetMapPanel : public Card {
    Q_OBJECT
public:
    // Vehicles: a globe and "<n> 辆车在线"; duty reports: a map and "<n> 个报备位置".
    enum class Mode { Vehicles, DutyReports };

    // `launcher` opens the browser; without one the button reports that it cannot.
    explicit FleetMapPanel(UrlLauncher* launcher, Mode mode = Mode::Vehicles, QWidget* parent = nullptr);
    // The host's URL launcher: the platform's, else the one the context was given.
    static UrlLauncher* launcherOf(const AppContext& app);

    void setMarkers(QList<MapMarker> markers);
    const QList<MapMarker>& markers() const { return m_markers; }
    // A fixed height; none (the default) takes the height the parent's layout gives.
    void setPanelHeight(std::optional<int> height);
    Mode mode() const { return m_mode; }

    QString countText() const;
    FilledActionButton* openButton() const { return m_open; }
    // What the button opens now: the configured web map page with the markers.
    QUrl address() const;

private:
    QCoro::Task<> openInBrowser();

    UrlLauncher* m_launcher;
    Mode m_mode;
    QList<MapMarker> m_markers;
    QLabel* m_count;
    FilledActionButton* m_open;
};
