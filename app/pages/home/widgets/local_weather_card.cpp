/*
 * Paints the answer of the local-weather query as one box, with no child widgets. Each reported
 * change of the query runs render(), which turns the query state into a weather or none plus the
 * waiting flag and passes it to setWeather(), which stores it, shows or hides the card and
 * requests a new layout and paint. The waiting flag has to be set before setWeather() runs, since
 * visibility depends on both. The size hints and paintEvent() build on the same constants and
 * height helpers, so a gap or font changed in one place must be followed in the others.
 */
#include "pages/home/widgets/local_weather_card.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "providers/local_weather_provider.h"
#include "state/store.h"
#include "utils/weather_icon_helper.h"
#include "widgets/ui/app_icons.h"

#include <QDebug>
#include <QPainter>

namespace {

// Room around the box: the page's margins, which also hold the dark palette's shadow.
const QMargins kCardRoom(12, 10, 12, 10);
constexpr int kCardPadX = 14;
constexpr int kCardPadY = 10;
constexpr int kCardRowGap = 6;
constexpr int kPinSize = 12;
constexpr int kNowIconSize = 28;
constexpr int kForecastIconSize = 16;
constexpr int kForecastCellWidth = 44;
constexpr int kForecastDays = 3;
constexpr int kLineGap = 2;
// The least room the description column keeps before its texts are cut.
constexpr int kColumnMinWidth = 48;

QFont cityFont() { return appFont(11, QFont::Medium); }
QFont tempFont() { return appFont(26, QFont::Light); }
QFont lineFont() { return appFont(10); }
QFont dayFont() { return appFont(9); }
QFont rangeFont() { return appFont(10, QFont::Medium); }

QColor whiteAt(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

QString tempText(qint64 temp)
{
    return QString::number(temp) + QStringLiteral("°");
}

QString rangeText(const LocalForecast& day)
{
    return QString::number(day.tempMax) + QStringLiteral("°/") + QString::number(day.tempMin) + QStringLiteral("°");
}

// Bounds both the room reserved for the forecast and the index used when painting it: five days
// give 3 cells, one day gives 1, and an empty forecast gives 0, which leaves that room to the text
// column.
int cardForecastCount(const LocalWeather& w)
{
    return int(std::min<qsizetype>(w.forecast.size(), kForecastDays));
}

int cityRowHeight()
{
    return std::max(kPinSize, QFontMetrics(cityFont()).height());
}

// Three text lines with a gap between neighbours: at a line height of 14 that is 3 * 14 + 2 * 2 =
// 46. paintEvent() centres the column with this value and steps by the same amounts.
int columnHeight()
{
    return 3 * QFontMetrics(lineFont()).height() + 2 * kLineGap;
}

int cellHeight()
{
    return QFontMetrics(dayFont()).height() + kLineGap + kForecastIconSize + kLineGap
        + QFontMetrics(rangeFont()).height();
}

// The tallest of the four parts sets the row, so each of them can be centred on the row's middle
// without spilling out. It reads fonts and constants but no weather, which is what lets the
// waiting box have the height of the filled card.
int nowRowHeight()
{
    return std::max({kNowIconSize, QFontMetrics(tempFont()).height(), columnHeight(), cellHeight()});
}

} // namespace

LocalWeatherCard::LocalWeatherCard(Store* store, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("localWeatherCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
    // Without a store nothing is watched, and the card stays hidden until setWeather() is given a
    // weather.
    if (!store)
        return;
    // The watch covers later changes; the direct render() after it shows whatever state the query
    // already has.
    store->watch(localWeatherProvider, this, [this, store] { render(*store); });
    render(*store);
}

void LocalWeatherCard::render(Store& store)
{
    const QueryState<std::optional<LocalWeather>>& state = store.read(localWeatherProvider);
    if (state.hasError())
        qDebug().noquote() << QStringLiteral("[LocalWeather] 获取失败: ") + state.errorMessage();
    // While the first answer is on its way the card keeps its room, so the dashboard below
    // does not jump when it arrives. A reload keeps the weather on screen until the new answer.
    m_waiting = state.isLoading();
    // Loading and failure both clear the weather, and m_waiting tells them apart: the first keeps
    // an empty box, the second hides the card. A value can itself be none, which hides the card
    // too. A state that is none of the three leaves the last weather in place.
    if (state.isLoading() || state.hasError())
        setWeather(std::nullopt);
    else if (state.hasValue())
        setWeather(state.value());
}

void LocalWeatherCard::setWeather(std::optional<LocalWeather> weather)
{
    m_weather = std::move(weather);
    if (m_weather) {
        // The texts are painted and not held by labels, so the accessible name is what carries
        // city, temperature and description to a screen reader.
        setAccessibleName(m_weather->city + QStringLiteral("，") + tempText(m_weather->temp) + QStringLiteral("，")
                          + m_weather->weatherDesc);
    } else {
        setAccessibleName(QString());
    }
    // Clearing the weather while m_waiting is set leaves the card visible as an empty box. The
    // layout has to be told as well, because the hinted width depends on the weather's texts and
    // its number of forecast days.
    setVisible(m_weather.has_value() || m_waiting);
    updateGeometry();
    update();
}

QString LocalWeatherCard::infoLine(qint64 feelsLike, qint64 humidity)
{
    return QStringLiteral("体感") + QString::number(feelsLike) + QStringLiteral("°  湿度") + QString::number(humidity)
        + QStringLiteral("%");
}

// The ranges include both ends and do not overlap: 302 takes the first gradient, 404 the second
// and 150 the third. A code outside them, such as 350, falls through to the last one.
DiagonalGradient LocalWeatherCard::darkGradient(int code)
{
    const auto in = [code](int low, int high) { return code >= low && code <= high; };
    if (in(300, 304))
        return {QColor(0x3A, 0x3A, 0x4A), QColor(0x2A, 0x2A, 0x3A)};
    if (in(305, 318) || in(400, 410))
        return {QColor(0x2A, 0x3A, 0x4A), QColor(0x1A, 0x2A, 0x3A)};
    if (code == 100 || code == 150 || code == 900)
        return {QColor(0x4A, 0x6A, 0x8A), QColor(0x3A, 0x5A, 0x7A)};
    return {QColor(0x3A, 0x4A, 0x5A), QColor(0x2A, 0x3A, 0x4A)};
}

// The icon text matters on a dark palette only; a light one returns before it is read.
BoxDecoration LocalWeatherCard::decoration(const QString& weatherIcon)
{
    if (AppStyles::isLightTheme())
        return AppStyles::overviewCard(10);
    BoxDecoration d;
    d.gradient = darkGradient(WeatherIconHelper::iconCode(weatherIcon));
    d.radius = 10;
    QColor shadow = AppColors::gold();
    shadow.setAlphaF(0.08f);
    d.shadows = {BoxShadow{shadow, QPointF(0, 2), 8}};
    return d;
}

// A widget of 300 by 120 gives a box of 276 by 100 at (12, 10).
QRect LocalWeatherCard::boxRect() const
{
    return rect().marginsRemoved(kCardRoom);
}

// The height is the same with and without weather; the width is 0 until there are texts to
// measure. The width follows the painted row from left to right: icon, 8, temperature, 12, the
// widest of the three lines, then 44 for each forecast day. The city is not counted, so a long
// name is cut and does not widen the card.
QSize LocalWeatherCard::sizeHint() const
{
    const int height = kCardRoom.top() + kCardPadY + cityRowHeight() + kCardRowGap + nowRowHeight() + kCardPadY
        + kCardRoom.bottom();
    if (!m_weather)
        return {0, height};
    const QFontMetrics line(lineFont());
    const int column = std::max({line.horizontalAdvance(m_weather->weatherDesc),
                                 line.horizontalAdvance(infoLine(m_weather->feelsLike, m_weather->humidity)),
                                 line.horizontalAdvance(m_weather->windDesc), kColumnMinWidth});
    const int width = kCardRoom.left() + kCardPadX + kNowIconSize + 8
        + QFontMetrics(tempFont()).horizontalAdvance(tempText(m_weather->temp)) + 12 + column
        + cardForecastCount(*m_weather) * kForecastCellWidth + kCardPadX + kCardRoom.right();
    return {width, height};
}

// Only the text column gives way here, down to kColumnMinWidth; the icon, the temperature and the
// forecast cells keep their full width.
QSize LocalWeatherCard::minimumSizeHint() const
{
    if (!m_weather)
        return {0, sizeHint().height()};
    const int width = kCardRoom.left() + kCardPadX + kNowIconSize + 8
        + QFontMetrics(tempFont()).horizontalAdvance(tempText(m_weather->temp)) + 12 + kColumnMinWidth
        + cardForecastCount(*m_weather) * kForecastCellWidth + kCardPadX + kCardRoom.right();
    return {width, sizeHint().height()};
}

void LocalWeatherCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect box = boxRect();
    if (!m_weather) {
        if (m_waiting) // the empty box the weather will fill
            AppStyles::paint(p, QRectF(box), decoration(QString()));
        return;
    }
    const LocalWeather& w = *m_weather;
    AppStyles::paint(p, QRectF(box), decoration(w.weatherIcon));

    const QColor strong = AppStyles::onOverview();
    const QColor soft70 = AppStyles::onOverviewSoft(whiteAt(0.7));
    const QColor soft60 = AppStyles::onOverviewSoft(whiteAt(0.6));
    const QRect inner = box.adjusted(kCardPadX, kCardPadY, -kCardPadX, -kCardPadY);

    // The city.
    const int cityHeight = cityRowHeight();
    AppIcons::paint(p, QRectF(inner.left(), inner.top() + (cityHeight - kPinSize) / 2.0, kPinSize, kPinSize),
                    QStringLiteral("location_on"), soft70);
    p.setFont(cityFont());
    p.setPen(strong);
    const QRect cityRect(inner.left() + kPinSize + 4, inner.top(), inner.width() - kPinSize - 4, cityHeight);
    p.drawText(cityRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(cityFont()).elidedText(w.city, Qt::ElideRight, cityRect.width()));

    // The weather now: icon, temperature, the three lines, the forecast days at the right.
    const int rowTop = inner.top() + cityHeight + kCardRowGap;
    const int rowHeight = nowRowHeight();
    // Icon, text column and forecast cells are all centred on this line, so parts of different
    // heights stay aligned.
    const int rowMid = rowTop + rowHeight / 2;
    int x = inner.left();
    AppIcons::paint(p, QRectF(x, rowMid - kNowIconSize / 2.0, kNowIconSize, kNowIconSize),
                    WeatherIconHelper::fromPrefixed(w.weatherIcon), strong);
    x += kNowIconSize + 8;
    const QString temp = tempText(w.temp);
    const int tempWidth = QFontMetrics(tempFont()).horizontalAdvance(temp);
    p.setFont(tempFont());
    // The rectangle is 2 pixels wider than the measured text, which leaves slack against clipping
    // at its right edge. The slack is not carried into x.
    p.drawText(QRect(x, rowTop, tempWidth + 2, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, temp);
    x += tempWidth + 12;

    const int days = cardForecastCount(w);
    // QRect::right() is one less than the true edge, hence the + 1. In a widget 300 wide, inner
    // runs from 26 to an edge of 274, so three days start at 274 - 132 = 142.
    const int forecastLeft = inner.right() + 1 - days * kForecastCellWidth;
    // On a narrow card the temperature can reach into the forecast; the column then gets width 0
    // and not a negative one. With x at 114 and the forecast at 142, it gets 142 - 114 - 4 = 24.
    const int columnWidth = std::max(0, forecastLeft - x - 4);
    const QFontMetrics line(lineFont());
    p.setFont(lineFont());
    int y = rowMid - columnHeight() / 2;
    const QList<QPair<QString, QColor>> lines{{w.weatherDesc, strong},
                                             {infoLine(w.feelsLike, w.humidity), soft60},
                                             {w.windDesc, soft60}};
    for (const auto& [text, color] : lines) {
        p.setPen(color);
        p.drawText(QRect(x, y, columnWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   line.elidedText(text, Qt::ElideRight, columnWidth));
        y += line.height() + kLineGap;
    }

    const QFontMetrics day(dayFont());
    const QFontMetrics range(rangeFont());
    for (int i = 0; i < days; ++i) {
        const LocalForecast& f = w.forecast[i];
        const int left = forecastLeft + i * kForecastCellWidth;
        // Each cell starts at the same top, and the steps below add up to cellHeight(): label,
        // gap, icon, gap, range. A part added here has to be added there too, or the cells are no
        // longer centred.
        int cy = rowMid - cellHeight() / 2;
        p.setFont(dayFont());
        p.setPen(soft60);
        p.drawText(QRect(left, cy, kForecastCellWidth, day.height()), Qt::AlignCenter,
                   day.elidedText(f.dayLabel, Qt::ElideRight, kForecastCellWidth));
        cy += day.height() + kLineGap;
        AppIcons::paint(p, QRectF(left + (kForecastCellWidth - kForecastIconSize) / 2.0, cy, kForecastIconSize,
                                  kForecastIconSize),
                        WeatherIconHelper::fromPrefixed(f.weatherIcon), soft70);
        cy += kForecastIconSize + kLineGap;
        p.setFont(rangeFont());
        p.setPen(soft70);
        p.drawText(QRect(left, cy, kForecastCellWidth, range.height()), Qt::AlignCenter, rangeText(f));
    }
}

#include "moc_local_weather_card.cpp"
