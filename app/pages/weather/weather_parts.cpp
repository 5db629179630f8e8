/*
 * Formats readings as text, paints the rounded boxes under cards and rows, and builds the routes
 * to the detail pages. Both box widgets hand their look to one painting function, which resolves
 * the palette colours at each paint; only the tappable box passes on its focus. The headline
 * temperature and the visibility text both round through weatherFixed, so halves are treated alike
 * everywhere here.
 */
#include "pages/weather/weather_parts.h"

#include "utils/map_marker.h"
#include "widgets/ui/pill.h"
#include "widgets/weather_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

QString weatherFixed(double value, int decimals)
{
    const double scale = decimals > 0 ? std::pow(10.0, decimals) : 1.0;
    // std::round takes halves away from zero; adding 0.0 turns a rounded -0 into 0.
    const double rounded = std::round(value * scale) / scale + 0.0;
    return QString::number(rounded, 'f', decimals);
}

QString weatherHeadlineTemperature(const WeatherDashboardZone& zone)
{
    const std::optional<double> t = zone.getReading(QStringLiteral("temperature"));
    return t ? weatherFixed(*t, 0) + QStringLiteral("°") : QStringLiteral("--");
}

QString weatherVisibilityText(double metres, bool spaced)
{
    const QString gap = spaced ? QStringLiteral(" ") : QString();
    // The unit is chosen before rounding: 999.6 is still below 1000 and reads "1000m", not
    // "1.0km".
    if (metres >= 1000)
        return weatherFixed(metres / 1000, 1) + gap + QStringLiteral("km");
    return weatherFixed(metres, 0) + gap + QStringLiteral("m");
}

namespace {

void paintWeatherBox(QPainter& p, const QRectF& area, const WeatherBoxLook& look, bool focused)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box shrinks by half the line width to keep the whole
    // edge inside the widget. A border of 1 insets by 0.5; with focus the line is 2 wide and the
    // inset 1.
    const qreal inset = qMax(look.borderWidth, focused ? 2.0 : 0.0) / 2;
    const QRectF box = area.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, look.radius, look.radius);
    if (look.gradient) {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, look.gradient->first.resolve());
        g.setColorAt(1, look.gradient->second.resolve());
        p.fillPath(path, g);
    } else {
        p.fillPath(path, look.fill.resolve());
    }
    // The focus edge replaces the normal border instead of being drawn over it.
    if (focused) {
        p.setPen(QPen(AppColors::gold(), 2));
        p.drawPath(path);
    } else if (look.borderWidth > 0) {
        p.setPen(QPen(look.border.resolve(), look.borderWidth));
        p.drawPath(path);
    }
}

} // namespace

WeatherBox::WeatherBox(const WeatherBoxLook& look, QWidget* parent) : QWidget(parent), m_look(look) {}

void WeatherBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintWeatherBox(p, QRectF(rect()), m_look, false);
}

WeatherTapBox::WeatherTapBox(const WeatherBoxLook& look, std::function<void()> open, QWidget* parent)
    : QAbstractButton(parent), m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // An empty function is allowed: the click then does nothing.
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open)
            open();
    });
}

void WeatherTapBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // While the box is held down the gold edge is left out, even with the focus.
    paintWeatherBox(p, QRectF(rect()), m_look, hasFocus() && !isDown());
}

PaletteColor weatherLevelPaletteColor(const QString& level)
{
    return PaletteColor(weatherLevelColor(level));
}

Pill* weatherLevelBadge(const QString& level, int px, qreal fillOpacity, qreal radius, QWidget* parent)
{
    auto* badge = new Pill(WeatherWords::levelLabel(level), weatherLevelPaletteColor(level), Pill::Kind::Tinted, parent);
    badge->setObjectName(QStringLiteral("levelBadge"));
    badge->setFontPixelSize(px);
    badge->setFillOpacity(fillOpacity);
    badge->setBorderOpacity(0);
    badge->setRadius(radius);
    return badge;
}

QString weatherZoneLocation(qint64 zoneId, const QString& zoneName)
{
    // Encoding keeps a "/" in the name from splitting it into two path segments.
    return QStringLiteral("/weather/zone/") + QString::number(zoneId) + QLatin1Char('/')
        + QString::fromLatin1(encodeUriComponent(zoneName));
}

QString weatherWarningLocation(qint64 warningId)
{
    return QStringLiteral("/weather/warning/") + QString::number(warningId);
}

#include "moc_weather_parts.cpp"
