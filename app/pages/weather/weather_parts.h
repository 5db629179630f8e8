#pragma once
// What the weather pages share: numbers with no or one decimal, the painted boxes the cards,
// tags and rows stand on (tappable or not), the level badge and the routes between the pages.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/weather.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class Pill;
class QHBoxLayout;
class QLabel;
class QPainter;

// `value` with `decimals` (0 or 1) decimals, taken to the nearest such number with halves away
// from zero: 64.5 → "65", 15.25 → "15.3", -3.5 → "-4". A value that rounds to zero reads
// "0" (or "0.0"), never "-0".
APP_EXPORT QString weatherFixed(double value, int decimals);
// A zone's temperature with no decimals and "°", or "--" without a temperature reading.
APP_EXPORT QString weatherHeadlineTemperature(const WeatherDashboardZone& zone);
// A visibility from 1000 m up in kilometres with one decimal, below in whole metres; `spaced`
// puts a blank before the unit ("2.5 km", "800 m"), else none ("2.5km", "800m").
APP_EXPORT QString weatherVisibilityText(double metres, bool spaced);

// The look of a painted box: fill, border (width 0: none), radius, or a vertical gradient in
// place of the fill.
struct WeatherBoxLook {
    PaletteColor fill{QColor(Qt::transparent)};
    PaletteColor border{QColor(Qt::transparent)};
    qreal borderWidth = 0;
    qreal radius = 10;
    std::optional<std::pair<PaletteColor, PaletteColor>> gradient; // top, bottom
};

// A box that holds other widgets (a header panel, a section, a badge).
class APP_EXPORT WeatherBox : public QWidget {
    Q_OBJECT
public:
    explicit WeatherBox(const WeatherBoxLook& look, QWidget* parent = nullptr);
    const WeatherBoxLook& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    WeatherBoxLook m_look;
};

// A box that opens something: a click, or Enter or Space while it has the focus. It reads as a
// button named by what it shows; the focus draws a gold edge.
class APP_EXPORT WeatherTapBox : public QAbstractButton {
    Q_OBJECT
public:
    WeatherTapBox(const WeatherBoxLook& look, std::function<void()> open, QWidget* parent = nullptr);
    const WeatherBoxLook& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    WeatherBoxLook m_look;
};

// A level's badge: the level label in the level colour, semi-bold, on the level colour at
// `fillOpacity`, without a border.
APP_EXPORT Pill* weatherLevelBadge(const QString& level, int px, qreal fillOpacity, qreal radius, QWidget* parent);
// The colour of a level as a widget keeps it.
APP_EXPORT PaletteColor weatherLevelPaletteColor(const QString& level);

// Where the pages lead: a zone's detail (the name percent-encoded as one path component) and a
// warning's detail.
APP_EXPORT QString weatherZoneLocation(qint64 zoneId, const QString& zoneName);
APP_EXPORT QString weatherWarningLocation(qint64 warningId);
