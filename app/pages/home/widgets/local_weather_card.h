#pragma once
// The local weather above the home page's dashboard: the city, the current weather and up to
// three forecast days. It watches the local-weather query: while the first answer is on its way
// it keeps its room as an empty box (so the page does not jump when it arrives); with no
// weather or after a failure it takes no room. No inputs, no tap action; painted with the active palette, so a
// palette change recolours it in place.
#include "app_export.h"
#include "theme/app_styles.h"
#include "models/weather.h"

#include <QWidget>
#include <optional>

class Store;

class APP_EXPORT LocalWeatherCard : public QWidget {
    Q_OBJECT
public:
    explicit LocalWeatherCard(Store* store, QWidget* parent = nullptr);

    // The weather shown now; none while the card waits or takes no room.
    const std::optional<LocalWeather>& weather() const { return m_weather; }
    bool isWaiting() const { return m_waiting; }
    // Shows `weather` (none: hides the card), as the query's value does.
    void setWeather(std::optional<LocalWeather> weather);

    // "体感<feels>°  湿度<humidity>%".
    static QString infoLine(qint64 feelsLike, qint64 humidity);
    // The box's decoration for a current icon text, under the active palette: the overview card
    // on a light palette, on a dark one a gradient by the icon code with a faint gold shadow.
    static BoxDecoration decoration(const QString& weatherIcon);
    // The dark palette's gradient for an icon code.
    static DiagonalGradient darkGradient(int iconCode);
    // The box inside the widget (the rest is room for the shadow and the page's margins).
    QRect boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render(Store& store);

    std::optional<LocalWeather> m_weather;
    bool m_waiting = false; // the query's first answer is on its way: keep the room
};
