/*
 * Shows how many markers the panel holds and hands them to a web map page in the browser on a
 * click. setMarkers() replaces the list and refreshes the count, while address() builds the link
 * from the current list each time it is asked. The button starts the coroutine openInBrowser(),
 * which waits for the launcher and shows a snack bar if nothing was opened. The launcher is a
 * plain pointer that the panel does not delete, so it has to stay valid while the button can be
 * clicked.
 */
#include "widgets/fleet_map_panel.h"

#include "settings/api_config.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

FleetMapPanel::FleetMapPanel(UrlLauncher* launcher, Mode mode, QWidget* parent)
    : Card(parent), m_launcher(launcher), m_mode(mode)
{
    setObjectName(QStringLiteral("fleetMapPanel"));
    QVBoxLayout* column = body();
    column->setSpacing(12);
    // This stretch and the one after the button share the spare height equally, which keeps the
    // group centred vertically.
    column->addStretch(1);
    IconView* icon = mode == Mode::DutyReports
                         ? new IconView(QStringLiteral("map_outlined"), 48, PaletteColor(ColorRole::Gold, 0.8), this)
                         : new IconView(QStringLiteral("public"), 64, PaletteColor(ColorRole::Gold, 0.6), this);
    icon->setObjectName(QStringLiteral("mapPanelIcon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);

    m_count = roleLabel(QString(), 16, "text", this, QFont::Bold);
    m_count->setObjectName(QStringLiteral("mapPanelCount"));
    m_count->setAlignment(Qt::AlignCenter);
    column->addWidget(m_count, 0, Qt::AlignHCenter);

    const QString openText = QStringLiteral("在浏览器中打开地图");
    m_open = new FilledActionButton(openText, ColorRole::Gold, 40, this);
    m_open->setObjectName(QStringLiteral("openMapButton"));
    m_open->setTextColor(ColorRole::Bg);
    m_open->setLeadingIcon(QStringLiteral("open_in_browser"));
    m_open->setFont(appFont(14, QFont::DemiBold));
    m_open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_open->setFixedWidth(QFontMetrics(m_open->font()).horizontalAdvance(openText) + 72);
    m_open->setAccessibleName(openText);
    connect(m_open, &QPushButton::clicked, this, [this] { spawn(this, openInBrowser()); });
    column->addWidget(m_open, 0, Qt::AlignHCenter);
    column->addStretch(1);

    setPanelHeight(std::nullopt);
    // Fills the count line from an empty list, so the panel reads "0 辆车在线" or "0 个报备位置" until
    // markers arrive.
    setMarkers({});
}

UrlLauncher* FleetMapPanel::launcherOf(const AppContext& app)
{
    if (const Platform* platform = app.platform(); platform && platform->urlLauncher)
        return platform->urlLauncher;
    return app.urlLauncher();
}

void FleetMapPanel::setMarkers(QList<MapMarker> markers)
{
    m_markers = std::move(markers);
    m_count->setText(countText());
    m_count->setAccessibleName(countText());
}

void FleetMapPanel::setPanelHeight(std::optional<int> height)
{
    if (height) {
        setFixedHeight(*height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // setFixedHeight() sets both the minimum and the maximum, so both must be reset before the
        // layout can choose the height again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
}

QString FleetMapPanel::countText() const
{
    const QString n = QString::number(m_markers.size());
    return m_mode == Mode::DutyReports ? n + QStringLiteral(" 个报备位置") : n + QStringLiteral(" 辆车在线");
}

QUrl FleetMapPanel::address() const
{
    return webMapAddress(ApiConfig::webMapUrl(), m_markers);
}

QCoro::Task<> FleetMapPanel::openInBrowser()
{
    // The panel may be destroyed while the launch is awaited; the guarded pointer turns null then,
    // and no member may be touched after the await without checking it.
    QPointer<FleetMapPanel> self(this);
    // Built before the await, so the page gets the markers as they were at the click.
    const QUrl url = address();
    bool opened = false;
    if (m_launcher) {
        try {
            opened = co_await m_launcher->launch(url);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[FleetMapPanel] 打开地图页面失败:" << e.what();
        }
    }
    // `opened` is still false without a launcher, after a launch that returned false and after a
    // caught exception, so these share one message.
    if (!opened && self)
        showSnackBar(self, QStringLiteral("无法打开浏览器"));
}

#include "moc_fleet_map_panel.cpp"
