#pragma once
// The icon of a weather: from a QWeather icon code, a Chinese weather text or a weather-type
// code. Each answer is the name of an icon of the icon font (drawn with AppIcons).
#include "app_export.h"

#include <QString>
#include <QStringList>

class APP_EXPORT WeatherIconHelper {
public:
    WeatherIconHelper() = delete;

    static constexpr const char* sun = "wb_sunny";
    static constexpr const char* night = "nights_stay";
    static constexpr const char* cloud = "cloud";
    static constexpr const char* partlyCloudy = "wb_cloudy";
    static constexpr const char* thunderstorm = "thunderstorm";
    static constexpr const char* drizzle = "grain";
    static constexpr const char* rain = "water_drop";
    static constexpr const char* snow = "ac_unit";
    static constexpr const char* fog = "foggy";
    static constexpr const char* dust = "air";
    static constexpr const char* wind = "wind_power";
    // The eleven above.
    static const QStringList& allIcons();

    static constexpr const char* qweatherPrefix = "qweather_";
    // A QWeather icon code read as an integer (blanks around it allowed); 999 when it is not
    // one.
    static int codeNumber(const QString& code);
    // The code of an icon text: the text after a leading "qweather_", read by codeNumber.
    static int iconCode(const QString& iconText);

    // "qweather_<code>" by its code, any other text by its words.
    static QString fromPrefixed(const QString& text);
    static QString fromQWeatherIcon(const QString& code);
    static QString fromText(const QString& text);
    static QString fromWeatherType(const QString& type);
};
