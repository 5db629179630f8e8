/*
 * Shows the mine's weather as a scrolling column: a bar counting active warnings, a tappable card
 * per zone, and a short list of warnings. Two store watches drive it: the signed-in user decides
 * whether the administration buttons show, and the dashboard query decides between spinner,
 * message and content. render() compares the query's value with m_shown, the value the widgets
 * were built from, and calls showDashboard() to rebuild the column when they differ. The builders
 * below it return finished widgets, and a tap on a card, tag or row pushes a location on the
 * router.
 */
#include "pages/weather/weather_dashboard_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "pages/weather/weather_parts.h"
#include "providers/auth_provider.h"
#include "providers/weather_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "utils/weather_icon_helper.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/weather_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The readings a zone card shows as chips, in this order.
struct DashboardChip {
    // The key given to getReading(); it also ends the chip's object name, as in "chip_humidity".
    const char* type;
    const char* icon;
    // Digits after the decimal point. Neither this nor the unit is used for visibility, whose text
    // comes from weatherVisibilityText().
    int decimals;
    const char* unit;
    // None passes no colour to the chip.
    std::optional<QColor> color;
};

// Built on the first call and kept, so drawing many cards reuses one table. Its order is the order
// of the chips on a card.
const QList<DashboardChip>& dashboardChips()
{
    static const QList<DashboardChip> chips{
        {"humidity", "water_drop", 0, "%", QColor(0x5B, 0x9B, 0xD5)},
        {"wind_speed", "air", 1, "km/h", QColor(0x90, 0xB8, 0xD0)},
        {"rainfall", "umbrella", 0, "mm/h", std::nullopt},
        {"snowfall", "ac_unit", 0, "mm/h", std::nullopt},
        {"pressure", "speed", 0, "hPa", std::nullopt},
        {"visibility", "visibility", 0, "", std::nullopt},
        {"cloud_cover", "cloud", 0, "%", std::nullopt},
    };
    return chips;
}

} // namespace

// The page keeps the store by reference and the router by pointer, so both must outlive it. The
// refresh action just invalidates the provider; what follows reaches the page through the watch on
// it.
WeatherDashboardPage::WeatherDashboardPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_store(*ctx.store), m_router(ctx.router)
{
    setObjectName(QStringLiteral("weatherDashboardPage"));
    const PageHead head = addPageHead(this, QStringLiteral("矿区天气预警"), ctx.router,
                                      [this] { m_store.invalidate(weatherDashboardProvider); });
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("weatherRefresh"));
    m_zones = new IconButton(QStringLiteral("place"), ColorRole::Gold, QStringLiteral("区域管理"));
    m_zones->setObjectName(QStringLiteral("weatherZonesButton"));
    connect(m_zones, &QAbstractButton::clicked, this, [this] { m_router->push(QStringLiteral("/weather/zones")); });
    head.bar->addAction(m_zones);
    m_thresholds = new IconButton(QStringLiteral("tune"), ColorRole::Gold, QStringLiteral("阈值配置"));
    m_thresholds->setObjectName(QStringLiteral("weatherThresholdsButton"));
    connect(m_thresholds, &QAbstractButton::clicked, this,
            [this] { m_router->push(QStringLiteral("/weather/thresholds")); });
    head.bar->addAction(m_thresholds);
    m_warnings = new IconButton(QStringLiteral("list"), ColorRole::Text2, QStringLiteral("预警记录"));
    m_warnings->setObjectName(QStringLiteral("weatherWarningsButton"));
    connect(m_warnings, &QAbstractButton::clicked, this, [this] { m_router->push(QStringLiteral("/weather/warnings")); });
    head.bar->addAction(m_warnings);

    // The column always scrolls, short or long.
    const ScrollColumn scroll = pageScrollColumn(QStringLiteral("weatherDashboardScroll"), 0, QMargins(12, 12, 12, 12));
    // m_content is the parent of the widgets built later, and m_column is the layout that
    // showDashboard() empties and refills.
    m_content = scroll.scroll->widget();
    m_column = scroll.column;
    m_view = new AsyncView(scroll.scroll, this);
    m_view->setObjectName(QStringLiteral("weatherDashboardBody"));
    head.column->addWidget(m_view, 1);

    m_store.watch(authProvider, this, [this] { renderAdminButtons(); });
    m_store.watch(weatherDashboardProvider, this, [this] { render(); });
    // Draw the state as it stands now, without waiting for a watch to fire.
    renderAdminButtons();
    render();
}

// With nobody signed in, admin is false and both buttons are hidden. The warnings button is left
// alone, so it shows for other users too.
void WeatherDashboardPage::renderAdminButtons()
{
    const std::optional<User>& user = m_store.read(authProvider).state().user;
    const bool admin = user && user->isAdmin();
    m_zones->setVisible(admin);
    m_thresholds->setVisible(admin);
}

// The order of the tests matters: loading wins over an error, and an error over a missing value,
// so the value is read in the last branch, where it is known to exist.
void WeatherDashboardPage::render()
{
    const auto& q = m_store.read(weatherDashboardProvider);
    // m_shown is kept while loading. If the reload brings an equal value, the widgets already
    // built are shown again.
    if (q.isLoading()) {
        m_view->showLoading();
    } else if (q.hasError()) {
        // Forgetting the shown value makes the next successful load rebuild the column, even if it
        // equals the one from before the error.
        m_shown.reset();
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()), false);
    } else if (!q.value()) {
        // A query that ended without an error but has no value gets a message of its own, in the
        // secondary colour.
        m_shown.reset();
        m_view->showError(QStringLiteral("暂无天气数据"), false, ColorRole::Text2);
    } else {
        // An equal value keeps the present widgets, and with them any keyboard focus in the
        // column. showData() runs either way, because the view may still be on its spinner.
        if (!m_shown || *m_shown != *q.value())
            showDashboard(*q.value());
        m_view->showData();
    }
}

// Rebuilds the whole column from one value: summary, zone cards, warnings. Nothing is patched in
// place, so pointers to earlier cards must not be kept across a call.
void WeatherDashboardPage::showDashboard(const WeatherDashboard& dashboard)
{
    m_shown = dashboard;
    clearColumn(m_column);
    // With no active warning the bar and the gap below it are both left out, so the first card
    // starts at the top margin.
    if (dashboard.summary.totalActive >= 1) {
        m_column->addWidget(summaryBar(dashboard.summary));
        m_column->addSpacing(12);
    }
    // The gap goes before each card but the first: three cards get two gaps of 10.
    for (qsizetype i = 0; i < dashboard.zones.size(); ++i) {
        if (i > 0)
            m_column->addSpacing(10);
        m_column->addWidget(zoneCard(dashboard.zones[i]));
    }
    if (dashboard.zones.isEmpty()) {
        auto* none = roleLabel(QStringLiteral("暂无矿区区域"), 14, "text2", m_content);
        none->setObjectName(QStringLiteral("noZones"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(40, 40, 40, 40);
        m_column->addWidget(none);
    }
    m_column->addSpacing(8);
    m_column->addWidget(warningsSection(dashboard.activeWarnings));
    // Takes up the spare height, so a short column stays at the top instead of spreading its cards
    // out.
    m_column->addStretch(1);
    // Runs after the last widget is in the column, as it sets the keyboard order from the finished
    // layout.
    orderTabByLayout(m_content);
}

// The badges cover red and orange alone, so their sum may be lower than the total shown beside
// them.
QWidget* WeatherDashboardPage::summaryBar(const WeatherSummary& summary)
{
    WeatherBoxLook look;
    look.fill = ColorRole::Surface;
    look.border = PaletteColor(ColorRole::Danger, 0.3);
    look.borderWidth = 1;
    look.radius = 10;
    auto* bar = new WeatherBox(look, m_content);
    bar->setObjectName(QStringLiteral("weatherSummary"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    row->addWidget(new IconView(QStringLiteral("warning"), 22, ColorRole::Danger, bar));
    const QString total = QString::number(summary.totalActive) + QStringLiteral("个活跃预警");
    auto* totalLabel = roleLabel(total, 15, "danger", bar, QFont::Bold);
    totalLabel->setObjectName(QStringLiteral("summaryTotal"));
    row->addWidget(totalLabel);
    row->addStretch(1);
    // Collects the visible texts for the accessible name. With 3 active, 1 red and 2 orange it
    // reads "3个活跃预警 红 1 橙 2"; a count of 0 adds neither a badge nor a word.
    QStringList spoken{total};
    // Takes `spoken` by reference, which is fine because the lambda is called only inside this
    // function.
    const auto badge = [bar, row, &spoken](const QString& text, ColorRole color, const char* name) {
        auto* pill = new Pill(text, color, Pill::Kind::Tinted, bar);
        pill->setObjectName(QString::fromLatin1(name));
        pill->setFontPixelSize(11);
        pill->setFillOpacity(0.2);
        pill->setBorderOpacity(0);
        pill->setRadius(3);
        row->addWidget(pill);
        spoken << text;
    };
    if (summary.redCount > 0)
        badge(QStringLiteral("红 ") + QString::number(summary.redCount), ColorRole::Danger, "summaryRed");
    if (summary.orangeCount > 0)
        badge(QStringLiteral("橙 ") + QString::number(summary.orangeCount), ColorRole::Warning, "summaryOrange");
    bar->setAccessibleName(spoken.join(QLatin1Char(' ')));
    return bar;
}

// From top to bottom: name and altitude, the readings or a note that there are none, then the
// warning tags or a "no warning" badge. The last two choices are independent, so a zone without
// readings can still show warnings.
QWidget* WeatherDashboardPage::zoneCard(const WeatherDashboardZone& zone)
{
    WeatherBoxLook look;
    look.fill = ColorRole::Surface;
    look.radius = 12;
    // A red warning is tested first and wins over the count: with hasRedWarning the border is 2 px
    // in the danger colour, with one or more other warnings 1 px in the warning colour, else 1 px
    // in the plain border colour.
    look.borderWidth = zone.hasRedWarning ? 2 : 1;
    look.border = zone.hasRedWarning           ? PaletteColor(ColorRole::Danger)
                  : zone.warningCount >= 1 ? PaletteColor(ColorRole::Warning)
                                           : PaletteColor(ColorRole::Border);
    // Worked out now and captured by value, because the card outlives the reference to the zone.
    const QString location = weatherZoneLocation(zone.zone.id, zone.zone.zoneName);
    auto* card = new WeatherTapBox(look, [this, location] { m_router->push(location); }, m_content);
    card->setObjectName(QStringLiteral("zoneCard"));
    card->setAccessibleName(zone.zone.zoneName);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new IconView(QStringLiteral("landscape"), 20, ColorRole::Gold, card), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = roleLabel(zone.zone.zoneName, 15, "text", card, QFont::Bold);
    name->setObjectName(QStringLiteral("zoneName"));
    names->addWidget(name);
    // A missing altitude and an empty one are treated alike: no label, and no blank line under the
    // name.
    const QString altitude = zone.zone.altitude.value_or(QString());
    if (!altitude.isEmpty()) {
        auto* alt = roleLabel(altitude, 10, "text2", card);
        alt->setObjectName(QStringLiteral("zoneAltitude"));
        names->addWidget(alt);
    }
    header->addLayout(names, 1);
    column->addLayout(header);
    column->addSpacing(10);

    // Tests the whole set of readings. A zone with some but not others takes this branch and
    // simply has fewer chips.
    if (!zone.latestData.isEmpty()) {
        auto* readings = new QHBoxLayout;
        readings->setSpacing(10);
        auto* icon = new IconView(WeatherIconHelper::fromWeatherType(zone.weatherType()), 36, ColorRole::Gold, card);
        icon->setObjectName(QStringLiteral("zoneWeatherIcon"));
        readings->addWidget(icon, 0, Qt::AlignVCenter);
        auto* temp = roleLabel(weatherHeadlineTemperature(zone), 28, "gold", card, QFont::Bold);
        temp->setObjectName(QStringLiteral("zoneTemperature"));
        readings->addWidget(temp, 0, Qt::AlignVCenter);
        auto* chips = new QWidget(card);
        chips->setObjectName(QStringLiteral("zoneChips"));
        auto* flow = new FlowLayout(chips, 6, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const DashboardChip& c : dashboardChips()) {
            // A reading the zone lacks gets no chip, so a missing value is never shown as 0.
            const std::optional<double> v = zone.getReading(QString::fromLatin1(c.type));
            if (!v)
                continue;
            // A humidity of 65 is formatted with 0 decimals and "%" is appended; a wind speed gets
            // 1 decimal and "km/h".
            const QString value = QString::fromLatin1(c.type) == u"visibility"
                                      ? weatherVisibilityText(*v, false)
                                      : weatherFixed(*v, c.decimals) + QString::fromLatin1(c.unit);
            // Wind speed is the one reading that also carries a word for its strength; the other
            // chips get no label.
            const std::optional<QString> label = QString::fromLatin1(c.type) == u"wind_speed"
                                                     ? std::optional<QString>(WeatherWords::windLabel(*v))
                                                     : std::nullopt;
            const std::optional<PaletteColor> color =
                c.color ? std::optional<PaletteColor>(PaletteColor(*c.color)) : std::nullopt;
            auto* chip = new WeatherChip(QString::fromLatin1(c.icon), value, label, color, chips);
            chip->setObjectName(QStringLiteral("chip_") + QString::fromLatin1(c.type));
            flow->addWidget(chip);
        }
        readings->addWidget(chips, 1, Qt::AlignVCenter);
        column->addLayout(readings);
    } else {
        auto* none = roleLabel(QStringLiteral("暂无实时数据"), 12, "text2", card);
        none->setObjectName(QStringLiteral("zoneNoData"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 14, 0, 14);
        column->addWidget(none);
    }

    // The tags follow the list of warnings, while the border above follows warningCount and
    // hasRedWarning. These are separate fields, so the data must keep them in step for border and
    // tags to agree.
    if (!zone.warnings.isEmpty()) {
        column->addSpacing(8);
        auto* tags = new QWidget(card);
        tags->setObjectName(QStringLiteral("zoneTags"));
        auto* flow = new FlowLayout(tags, 4, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const WeatherWarning& w : zone.warnings)
            flow->addWidget(warningTag(w, tags));
        column->addWidget(tags);
    } else {
        column->addSpacing(8);
        WeatherBoxLook badgeLook;
        badgeLook.fill = PaletteColor(ColorRole::Success, 0.1);
        badgeLook.radius = 3;
        auto* badge = new WeatherBox(badgeLook, card);
        badge->setObjectName(QStringLiteral("zoneNoWarning"));
        auto* row = new QHBoxLayout(badge);
        row->setContentsMargins(6, 2, 6, 2);
        row->setSpacing(3);
        row->addWidget(new IconView(QStringLiteral("check_circle"), 12, ColorRole::Success, badge));
        row->addWidget(roleLabel(QStringLiteral("无预警"), 10, "success", badge));
        // The alignment keeps the badge as wide as its text; without it the column would stretch
        // it across the card.
        column->addWidget(badge, 0, Qt::AlignLeft);
    }
    return card;
}

QWidget* WeatherDashboardPage::warningTag(const WeatherWarning& warning, QWidget* parent)
{
    // Resolved to a plain colour because the text's style sheet needs its hex name. Fill, border,
    // icon and text all derive from this one value, the fill at 0.12 opacity and the border at
    // 0.3.
    const QColor level = weatherLevelPaletteColor(warning.level).resolve();
    WeatherBoxLook look;
    look.fill = PaletteColor(level, 0.12);
    look.border = PaletteColor(level, 0.3);
    look.borderWidth = 1;
    look.radius = 4;
    const QString location = weatherWarningLocation(warning.id);
    auto* tag = new WeatherTapBox(look, [this, location] { m_router->push(location); }, parent);
    tag->setObjectName(QStringLiteral("warningTag"));
    const QString label = WeatherWords::typeLabel(warning.weatherType);
    // On screen the level shows through colour alone, so the accessible name has to say it in
    // words.
    tag->setAccessibleName(label + QLatin1Char(' ') + WeatherWords::levelLabel(warning.level));
    auto* row = new QHBoxLayout(tag);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(3);
    row->addWidget(new IconView(WeatherIconHelper::fromWeatherType(warning.weatherType), 12, PaletteColor(level), tag));
    auto* text = new QLabel(label, tag);
    text->setFont(appFont(11, QFont::DemiBold));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(level.name()));
    row->addWidget(text);
    return tag;
}

// Shows the start of the list as rows and links to the page with the full list. The link is there
// even when the list is empty, next to the note that no warning is active.
QWidget* WeatherDashboardPage::warningsSection(const QList<WeatherWarning>& warnings)
{
    WeatherBoxLook look;
    look.fill = ColorRole::Surface;
    look.border = ColorRole::Border;
    look.borderWidth = 1;
    look.radius = 12;
    auto* section = new WeatherBox(look, m_content);
    section->setObjectName(QStringLiteral("warningsSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->addWidget(roleLabel(QStringLiteral("预警记录"), 14, "text", section, QFont::DemiBold));
    header->addStretch(1);
    auto* all = new QPushButton(QStringLiteral("查看全部 →"), section);
    all->setObjectName(QStringLiteral("allWarningsLink"));
    all->setProperty("variant", QStringLiteral("text"));
    all->setProperty("fg", QStringLiteral("gold"));
    all->setFont(appFont(12));
    all->setCursor(Qt::PointingHandCursor);
    // Replaces the visible text for screen readers, which would otherwise meet the arrow.
    all->setAccessibleName(QStringLiteral("查看全部预警"));
    connect(all, &QPushButton::clicked, this, [this] { m_router->push(QStringLiteral("/weather/warnings")); });
    header->addWidget(all);
    column->addLayout(header);
    column->addSpacing(10);
    if (warnings.isEmpty()) {
        auto* none = roleLabel(QStringLiteral("暂无活跃预警"), 14, "text2", section);
        none->setObjectName(QStringLiteral("noActiveWarnings"));
        none->setContentsMargins(16, 16, 16, 16);
        column->addWidget(none);
    }
    // At most three rows, in the order received: of five warnings the first three appear, with two
    // gaps of 6 between them. An empty list skips the loop.
    for (qsizetype i = 0; i < warnings.size() && i < 3; ++i) {
        if (i > 0)
            column->addSpacing(6);
        column->addWidget(warningRow(warnings[i], section));
    }
    return section;
}

// Level badge, zone with weather type, and date on one line. The text has the stretch, which
// pushes the date to the right edge.
QWidget* WeatherDashboardPage::warningRow(const WeatherWarning& warning, QWidget* parent)
{
    // Only the radius is set, so fill and border stay at the defaults of WeatherBoxLook.
    WeatherBoxLook look;
    look.radius = 6;
    const QString location = weatherWarningLocation(warning.id);
    auto* row = new WeatherTapBox(look, [this, location] { m_router->push(location); }, parent);
    row->setObjectName(QStringLiteral("warningRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(0);
    line->addWidget(weatherLevelBadge(warning.level, 10, 0.15, 4, row), 0, Qt::AlignVCenter);
    line->addSpacing(8);
    // Without a zone name the text begins with the separating blank; the accessible name below
    // trims it off.
    const QString what = warning.zoneName.value_or(QString()) + QLatin1Char(' ') + WeatherWords::typeLabel(warning.weatherType);
    auto* text = roleLabel(what, 13, "text", row);
    text->setObjectName(QStringLiteral("warningRowText"));
    line->addWidget(text, 1);
    // A warning without a creation time passes an empty text to the formatter.
    const QString date = TimeFmt::displayUtcDate(warning.createdAt.value_or(QString()));
    auto* when = roleLabel(date, 11, "text2", row);
    when->setObjectName(QStringLiteral("warningRowDate"));
    line->addWidget(when);
    row->setAccessibleName(QStringList{WeatherWords::levelLabel(warning.level), what.trimmed(), date}.join(QLatin1Char(' ')));
    return row;
}

// Fills the page's full rectangle, whatever part needs repainting. The colour is asked for at each
// paint rather than stored.
void WeatherDashboardPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_weather_dashboard_page.cpp"
