/*
 * Draws one machine's telemetry from a store query and keeps it current. A 3 s refresh invalidates
 * the query, the store's watch then calls render(), and render() chooses between loading, error
 * and content. Content is rebuilt just when the reading or its live flag differs from m_shown, so
 * an unchanged answer leaves the scroll position and the map alone. m_map points into that
 * content, so it is cleared before the content is replaced and sized by fitMap() once the new
 * content is in place.
 */
#include "pages/inspection/machine_telemetry_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "pages/inspection/telemetry_rules.h"
#include "providers/inspection_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/role_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

using namespace std::chrono_literals;

namespace {

// One reading: icon and value in the card's colour, the label below; of one width, so the
// cards of a section line up in rows.
class TelemetryMetricCard : public QWidget {
public:
    TelemetryMetricCard(const TelemetryCard& card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        setObjectName(QStringLiteral("metricCard"));
        setFixedSize(150, 76);
        // The texts are painted, not held by child labels, so the accessible name and the two
        // properties are how a card can be read from outside.
        setAccessibleName(card.label + QLatin1Char(' ') + card.value);
        setProperty("metricLabel", card.label);
        setProperty("metricValue", card.value);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel is taken off each side so the 1 px border, which is centred on the path,
        // stays inside the widget. On a 150 px card the path runs from 0.5 to 149.5; on the bare
        // rect the outer half of the stroke would be cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        p.fillPath(path, AppColors::surface());
        QColor border = AppColors::border();
        border.setAlphaF(0.5);
        p.setPen(QPen(border, 1));
        p.drawPath(path);

        const QColor color = m_card.color.resolve();
        AppIcons::paint(p, QRectF(12, 14, 20, 20), m_card.icon, color);
        p.setPen(color);
        p.setFont(appFont(17, QFont::Bold));
        // The value starts at 38, clear of the icon that ends at 32. At 150 px the box is 104 wide
        // and ends at 142, which leaves an 8 px margin; a longer value is elided.
        const QRectF valueBox(38, 10, width() - 46, 28);
        p.drawText(valueBox, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(m_card.value, Qt::ElideRight, int(valueBox.width())));
        p.setPen(AppColors::text2());
        p.setFont(appFont(12));
        p.drawText(QRectF(12, 44, width() - 20, 22), Qt::AlignVCenter | Qt::AlignLeft, m_card.label);
    }

private:
    // A copy, because the section list a card is built from is a temporary that is gone when
    // buildReading() returns.
    TelemetryCard m_card;
};

// Builds one "label: value" line as a single label, so selecting it with the mouse copies both
// parts together.
QWidget* telemetryInfoRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = roleLabel(label + QStringLiteral(": ") + value, 13, "text2", parent);
    row->setObjectName(QStringLiteral("telemetryInfo"));
    row->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return row;
}

// A box on a faint tint of a palette colour, read when painted.
class TintedBox : public QWidget {
public:
    // A radius of 0 gives a plain rectangle, as the banner uses; the fault rows pass 8.
    TintedBox(PaletteColor fill, qreal radius, QWidget* parent) : QWidget(parent), m_fill(fill), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill.resolve());
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    PaletteColor m_fill;
    qreal m_radius;
};

// Builds the strip above the readings. It is made anew with the content, so a change of the live
// flag needs a rebuild rather than an update of this widget.
QWidget* liveBanner(bool live, QWidget* parent)
{
    auto* banner = new TintedBox(live ? PaletteColor(ColorRole::Success, 0.12) : PaletteColor(QColor(Qt::gray), 0.14), 0,
                                 parent);
    banner->setObjectName(QStringLiteral("liveBanner"));
    const QString text = live ? QStringLiteral("设备在线 · 数据实时更新中") : QStringLiteral("设备离线 · 显示最后位置");
    banner->setAccessibleName(text);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    // This stretch and its twin after the label keep the dot and the text centred as a pair at any
    // width.
    row->addStretch(1);
    const ColorRole role = live ? ColorRole::Success : ColorRole::Text2;
    row->addWidget(new IconView(QStringLiteral("circle"), 8, role, banner));
    auto* label = roleLabel(text, 13, live ? "success" : "text2", banner, QFont::DemiBold);
    label->setObjectName(QStringLiteral("liveText"));
    row->addWidget(label);
    row->addStretch(1);
    return banner;
}

// Shows a code exactly as the telemetry delivers it, with no lookup of its meaning.
QWidget* faultCodeRow(const QString& code, QWidget* parent)
{
    auto* box = new TintedBox(PaletteColor(ColorRole::Danger, 0.1), 8, parent);
    box->setObjectName(QStringLiteral("faultCode"));
    box->setAccessibleName(code);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(QStringLiteral("error"), 18, ColorRole::Danger, box));
    auto* text = roleLabel(code, 13, "danger", box);
    text->setObjectName(QStringLiteral("faultCodeText"));
    row->addWidget(text, 1);
    return box;
}

} // namespace

// The vehicle id selects the query. The plate and type from the address serve as texts: title and
// map marker for the plate, the no-data hint for the type.
MachineTelemetryPage::MachineTelemetryPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent),
      m_ctx(ctx),
      m_vehicleId(ctx.intParam(QStringLiteral("vehicleId"))),
      m_plate(ctx.queryOr(QStringLiteral("plate"))),
      m_type(ctx.queryOr(QStringLiteral("type")))
{
    setObjectName(QStringLiteral("machineTelemetryPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(m_plate + QStringLiteral(" 设备遥测"), m_ctx.router, this));

    m_view = new AsyncView(nullptr, this);
    m_view->setObjectName(QStringLiteral("telemetryArea"));
    // The refresh callback keeps its own copy of this and is handed the store as a parameter, so
    // it holds no pointer to the page.
    const auto member = machineTelemetryProvider(m_vehicleId);
    // One request at a time: a tick while the last fetch still runs would only replace it.
    m_refresh = new SilentAutoRefresh(m_view, 3s, *m_ctx.store, [member](Store& store) {
        if (!store.read(member).isFetching())
            store.invalidate(member);
    });
    m_refresh->setObjectName(QStringLiteral("telemetryRefresh"));
    column->addWidget(m_refresh, 1);

    // The watch covers later changes; the direct render() after it draws what the store holds now,
    // so the page does not start blank.
    m_ctx.store->watch(member, this, [this] { render(); });
    render();
}

void MachineTelemetryPage::render()
{
    const auto& q = m_ctx.store->read(machineTelemetryProvider(m_vehicleId));
    // Returns with m_shown and m_map as they are, so the same reading arriving afterwards needs no
    // rebuild.
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        // Forgetting what was shown forces a rebuild after the error. Otherwise an equal reading
        // would match m_shown and showData() would reveal an area whose content has been removed.
        m_shown.reset();
        m_map = nullptr;
        m_view->setContent(nullptr);
        m_view->showError(q.errorMessage(), false);
        return;
    }
    const std::optional<MachineTelemetry>& telemetry = q.value();
    // Worked out against the clock at each render, so the same reading can turn from live to
    // offline as it ages. That is why the flag is stored next to the reading; no telemetry counts
    // as not live.
    const bool live = telemetry && telemetryIsLive(telemetry->recordedAt, Clock::now());
    // An empty m_shown means nothing has been built yet, while an m_shown holding an empty reading
    // means the no-data view is up. The first render with data therefore always builds.
    if (!m_shown || m_shown->first != telemetry || m_shown->second != live) {
        m_shown.emplace(telemetry, live);
        m_map = nullptr;
        m_view->setContent(telemetry ? buildReading(*telemetry, live) : buildNoData());
        fitMap();
    }
    m_view->showData();
}

// Returns a view without a parent; render() hands it to m_view.
QWidget* MachineTelemetryPage::buildNoData() const
{
    auto* view = new EmptyState(QStringLiteral("暂无遥测数据"), QStringLiteral("sensors_off"));
    view->setObjectName(QStringLiteral("telemetryNoData"));
    view->setHint(m_type + QStringLiteral(" 尚未接入遥测终端或数据暂未上报"));
    return view;
}

// Builds the whole content and, as a side effect, sets m_map when there is a position. The caller
// must have cleared m_map first, because a reading without a position leaves it untouched.
QWidget* MachineTelemetryPage::buildReading(const MachineTelemetry& t, bool live)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("telemetryReading"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(liveBanner(live, view));

    auto* scroll = new QScrollArea(view);
    scroll->setObjectName(QStringLiteral("telemetryScroll"));
    // The list follows the viewport's width, which is what makes the flow layout wrap its cards
    // instead of running off to the side.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setProperty("transparentViewport", true);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    column->addWidget(telemetryInfoRow(QStringLiteral("数据来源"), telemetrySourceLabel(t.source), list));
    // A missing driver and an empty name both end up as the dash.
    const QString driver = t.currentDriver ? *t.currentDriver : QString();
    column->addWidget(telemetryInfoRow(QStringLiteral("当前驾驶员"), driver.isEmpty() ? QStringLiteral("—") : driver, list));
    if (t.recordedAt)
        column->addWidget(telemetryInfoRow(QStringLiteral("采集时间"), TimeFmt::display(*t.recordedAt, true), list));

    for (const TelemetrySection& section : telemetrySections(t, live)) {
        column->addSpacing(8);
        auto* title = roleLabel(section.title, 15, "text", list, QFont::DemiBold);
        title->setObjectName(QStringLiteral("telemetrySection"));
        column->addWidget(title);
        auto* cards = new QWidget(list);
        auto* flow = new FlowLayout(cards, 10, 10);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const TelemetryCard& card : section.cards)
            flow->addWidget(new TelemetryMetricCard(card, cards));
        column->addWidget(cards);
    }
    if (!t.dtcCodes.isEmpty()) {
        column->addSpacing(8);
        auto* title = roleLabel(QStringLiteral("故障码"), 15, "text", list, QFont::DemiBold);
        title->setObjectName(QStringLiteral("telemetrySection"));
        column->addWidget(title);
        for (const QString& code : t.dtcCodes)
            column->addWidget(faultCodeRow(code, list));
    }
    // Takes up spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);

    // Both coordinates are needed; with one alone there is no map. The panel goes below the scroll
    // area, not into it, so it stays in view while the readings scroll.
    if (t.gpsLat && t.gpsLng) {
        m_map = new FleetMapPanel(FleetMapPanel::launcherOf(m_ctx.store->appContext()), FleetMapPanel::Mode::Vehicles, view);
        m_map->setMarkers({MapMarker{*t.gpsLat, *t.gpsLng, m_plate, kMachineMarkerColor}});
        outer->addWidget(m_map);
    }
    return view;
}

// Gives the map 40 % of the top-level window's height, cut to whole pixels: a window of 801 gives
// 320. Does nothing while there is no map.
void MachineTelemetryPage::fitMap()
{
    if (m_map)
        m_map->setPanelHeight(int(window()->height() * 0.4));
}

void MachineTelemetryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitMap();
}

void MachineTelemetryPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_machine_telemetry_page.cpp"
