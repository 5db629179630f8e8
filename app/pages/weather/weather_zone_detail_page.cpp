/*
 * Shows one zone's weather, readings and warnings, all taken from the dashboard data instead of a
 * request for the zone alone. render() looks the route's zone id up among the dashboard's zones
 * and hands the result, found or not, to showZone(), which rebuilds the column when it differs
 * from the one last shown. A missing zone is therefore a normal result with its own notice,
 * separate from a failed fetch or an absent dashboard. Tapping a warning opens its detail page.
 */
#include "pages/weather/weather_zone_detail_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "navigation/location.h"
#include "pages/weather/weather_parts.h"
#include "providers/weather_provider.h"
#include "state/store.h"
#include "utils/weather_icon_helper.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The rows of the readings, in this order; other reading types have none.
struct ZoneReadingRow {
    // label and unit can hold non-ASCII text and are read with fromUtf8(); type and icon are plain
    // ASCII and read with fromLatin1().
    const char* label;
    // The key passed to getReading(), so it must be spelled as in the data. It also becomes part
    // of the row's object name.
    const char* type;
    // Digits after the point. The visibility row ignores this and unit, since
    // weatherVisibilityText() makes its whole text.
    int decimals;
    const char* unit; // with its leading blank where it has one
    const char* icon;
};

// The table is built on the first call and kept, so the returned reference stays valid. A further
// reading needs only a line here, unless its text needs special treatment as visibility does.
const QList<ZoneReadingRow>& zoneReadingRows()
{
    static const QList<ZoneReadingRow> rows{
        {"温度", "temperature", 1, "°C", "thermostat"},
        {"湿度", "humidity", 0, "%", "water_drop"},
        {"风速", "wind_speed", 1, " km/h", "air"},
        {"降雨", "rainfall", 1, " mm/h", "water_drop"},
        {"降雪", "snowfall", 1, " mm/h", "ac_unit"},
        {"气压", "pressure", 0, " hPa", "speed"},
        {"能见度", "visibility", 0, "", "visibility"},
        {"云量", "cloud_cover", 0, "%", "cloud"},
    };
    return rows;
}

} // namespace

// The zone is found by zoneId; zoneName from the route supplies the title, which can therefore
// stand there before any data has arrived.
WeatherZoneDetailPage::WeatherZoneDetailPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_store(*ctx.store), m_router(ctx.router), m_zoneId(ctx.intParam(QStringLiteral("zoneId"))),
      m_zoneName(ctx.param(QStringLiteral("zoneName")))
{
    setObjectName(QStringLiteral("weatherZoneDetailPage"));
    // A refresh invalidates the whole dashboard, as that is where the zone comes from.
    const PageHead head = addPageHead(this, m_zoneName + QStringLiteral(" 天气详情"), ctx.router,
                                      [this] { m_store.invalidate(weatherDashboardProvider); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("zoneRefresh"));

    const ScrollColumn scroll = pageScrollColumn(QStringLiteral("zoneDetailScroll"), 0, QMargins(14, 14, 14, 14));
    m_content = scroll.scroll->widget();
    m_column = scroll.column;
    m_view = new AsyncView(scroll.scroll, this);
    m_view->setObjectName(QStringLiteral("zoneDetailBody"));
    head.column->addWidget(m_view, 1);

    // Comes after the frame is built, because render() uses the view and the column.
    m_store.watch(weatherDashboardProvider, this, [this] { render(); });
    render();
}

void WeatherZoneDetailPage::render()
{
    const auto& q = m_store.read(weatherDashboardProvider);
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        // Makes the next data rebuild the column, whatever it showed before the failure.
        m_shown.reset();
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
        return;
    }
    // No dashboard at all. A dashboard that lacks this zone is handled further down as data.
    if (!q.value()) {
        m_shown.reset();
        m_view->showError(QStringLiteral("暂无数据"), false, ColorRole::Text2);
        return;
    }
    // Stays empty when no zone has the id, and is passed on like that; otherwise it holds a copy
    // of the first match.
    std::optional<WeatherDashboardZone> zone;
    for (const WeatherDashboardZone& z : q.value()->zones)
        if (z.zone.id == m_zoneId) {
            zone = z;
            break;
        }
    // Compares this zone only. If a refresh changes zone 7 while zone 3 is open, the column stays
    // as it is.
    if (!m_shown || *m_shown != zone)
        showZone(zone);
    m_view->showData();
}

void WeatherZoneDetailPage::showZone(const std::optional<WeatherDashboardZone>& zone)
{
    m_shown = zone;
    clearColumn(m_column);
    // The notice brings its own stretches and none of the sections below apply, so the method ends
    // here.
    if (!zone) {
        showMissing();
        return;
    }
    // Header: the zone's weather and its temperature.
    auto* icon = new IconView(WeatherIconHelper::fromWeatherType(zone->weatherType()), 48, ColorRole::Gold, m_content);
    icon->setObjectName(QStringLiteral("zoneHeaderIcon"));
    m_column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* temp = roleLabel(weatherHeadlineTemperature(*zone), 48, "gold", m_content, QFont::Light);
    temp->setObjectName(QStringLiteral("zoneHeaderTemperature"));
    temp->setAlignment(Qt::AlignCenter);
    m_column->addWidget(temp);
    // The gaps are added by hand because they differ: 16 here, 24 before the warnings and 6 before
    // each row.
    m_column->addSpacing(16);

    showReadings(*zone);

    m_column->addSpacing(24);
    m_column->addWidget(roleLabel(QStringLiteral("预警记录"), 15, "gold", m_content, QFont::Bold));
    if (zone->warnings.isEmpty()) {
        auto* none = roleLabel(QStringLiteral("无预警"), 14, "success", m_content);
        none->setObjectName(QStringLiteral("zoneNoWarning"));
        m_column->addSpacing(6);
        m_column->addWidget(none);
    }
    // Does nothing for an empty list, so the notice above and the rows exclude each other.
    for (const WeatherWarning& w : zone->warnings) {
        m_column->addSpacing(6);
        m_column->addWidget(warningRow(w));
    }
    m_column->addStretch(1);
    orderTabByLayout(m_content);
}

// Expects the empty column that showZone() has just cleared. The stretches at the start and the
// end centre the notice and its button vertically.
void WeatherZoneDetailPage::showMissing()
{
    m_column->addStretch(1);
    m_column->addWidget(new IconView(QStringLiteral("place"), 48, ColorRole::Text2, m_content), 0, Qt::AlignHCenter);
    auto* text = roleLabel(QStringLiteral("区域不存在或已删除"), 14, "text2", m_content);
    text->setObjectName(QStringLiteral("zoneMissing"));
    text->setAlignment(Qt::AlignCenter);
    m_column->addSpacing(8);
    m_column->addWidget(text);
    m_column->addSpacing(8);
    auto* back = new QPushButton(AppIcons::icon(QStringLiteral("arrow_back"), 16, AppColors::gold()),
                                 QStringLiteral("返回"), m_content);
    back->setObjectName(QStringLiteral("zoneBackButton"));
    back->setProperty("variant", QStringLiteral("text"));
    back->setProperty("fg", QStringLiteral("gold"));
    back->setAccessibleName(QStringLiteral("返回"));
    connect(back, &QPushButton::clicked, this, [this] { m_router->pop(); });
    m_column->addWidget(back, 0, Qt::AlignHCenter);
    m_column->addStretch(1);
}

// Walks the fixed table rather than the data, so the rows keep their order however the readings
// arrive.
void WeatherZoneDetailPage::showReadings(const WeatherDashboardZone& zone)
{
    if (zone.latestData.isEmpty()) {
        auto* none = roleLabel(QStringLiteral("暂无实时数据"), 14, "text2", m_content);
        none->setObjectName(QStringLiteral("zoneNoData"));
        none->setAlignment(Qt::AlignCenter);
        m_column->addWidget(none);
        return;
    }
    for (const ZoneReadingRow& r : zoneReadingRows()) {
        const QString type = QString::fromLatin1(r.type);
        // A reading without a value gets no row, so it can't be mistaken for a measured 0.
        const std::optional<double> v = zone.getReading(type);
        if (!v)
            continue;
        const QString label = QString::fromUtf8(r.label);
        // The unit is joined on directly, since its blank is part of the table: 21.5 degrees read
        // "21.5°C", a wind of 12.5 reads "12.5 km/h".
        const QString value = type == u"visibility" ? weatherVisibilityText(*v, true)
                                                    : weatherFixed(*v, r.decimals) + QString::fromUtf8(r.unit);
        auto* row = new QWidget(m_content);
        row->setObjectName(QStringLiteral("reading_") + type);
        row->setAccessibleName(label + QLatin1Char(' ') + value);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(8);
        line->addWidget(new IconView(QString::fromLatin1(r.icon), 18, ColorRole::Text2, row));
        auto* name = roleLabel(label, 14, "text2", row);
        // The fixed width lines up the values, as each row has its own layout.
        name->setFixedWidth(60);
        line->addWidget(name);
        auto* shown = roleLabel(value, 15, "text", row, QFont::Medium);
        shown->setObjectName(QStringLiteral("readingValue"));
        line->addWidget(shown, 1);
        m_column->addWidget(row);
    }
}

// Returns a row owned by m_content for the caller to place. Fill and border are the level colour
// at 8 % and 20 %, so the text on it stays readable.
QWidget* WeatherZoneDetailPage::warningRow(const WeatherWarning& warning)
{
    const QColor level = weatherLevelPaletteColor(warning.level).resolve();
    WeatherBoxLook look;
    look.fill = PaletteColor(level, 0.08);
    look.border = PaletteColor(level, 0.2);
    look.borderWidth = 1;
    look.radius = 6;
    const QString location = weatherWarningLocation(warning.id);
    // The location is captured by value, because the warning reference need not live until the
    // tap.
    auto* row = new WeatherTapBox(look, [this, location] { m_router->push(location); }, m_content);
    row->setObjectName(QStringLiteral("zoneWarningRow"));
    const QString type = WeatherWords::typeLabel(warning.weatherType);
    row->setAccessibleName(type + QLatin1Char(' ') + WeatherWords::levelLabel(warning.level));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 8, 10);
    line->setSpacing(10);
    line->addWidget(new IconView(WeatherIconHelper::fromWeatherType(warning.weatherType), 18, PaletteColor(level), row));
    // The stretch goes to the type, which pushes the badge and the arrow to the right edge.
    line->addWidget(roleLabel(type, 14, "text", row), 1);
    line->addWidget(weatherLevelBadge(warning.level, 10, 0.15, 3, row));
    line->addWidget(new IconView(QStringLiteral("chevron_right"), 16, ColorRole::Text2, row));
    return row;
}

// Paints the theme background, read anew each time.
void WeatherZoneDetailPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_weather_zone_detail_page.cpp"
