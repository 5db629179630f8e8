/*
 * Turns three kinds of weather description into icon font names: numeric codes, Chinese text and
 * weather-type keys. Prefixed input is split by fromPrefixed, which sends codes through codeNumber
 * into range tests and other text into a search for single characters. Both chains return at the
 * first match, so the order of their tests matters. Input that matches nothing ends at an icon
 * too, never at an empty name.
 */
#include "utils/weather_icon_helper.h"

#include <QHash>

namespace {

QString weatherIcon(const char* name)
{
    return QString::fromLatin1(name);
}

bool inRange(int n, int low, int high)
{
    return n >= low && n <= high;
}

} // namespace

const QStringList& WeatherIconHelper::allIcons()
{
    // Built once, on the first call; a new icon constant has to be added here by hand.
    static const QStringList icons{weatherIcon(sun),  weatherIcon(night), weatherIcon(cloud), weatherIcon(partlyCloudy),
                                   weatherIcon(thunderstorm), weatherIcon(drizzle), weatherIcon(rain),
                                   weatherIcon(snow), weatherIcon(fog), weatherIcon(dust), weatherIcon(wind)};
    return icons;
}

int WeatherIconHelper::codeNumber(const QString& code)
{
    bool ok = false;
    const int n = code.trimmed().toInt(&ok);
    // Empty, non-numeric and overflowing texts give 999, which fromQWeatherIcon draws as dust, not
    // cloud.
    return ok ? n : 999;
}

int WeatherIconHelper::iconCode(const QString& iconText)
{
    const QString prefix = QString::fromLatin1(qweatherPrefix);
    return codeNumber(iconText.startsWith(prefix) ? iconText.mid(prefix.size()) : iconText);
}

QString WeatherIconHelper::fromPrefixed(const QString& text)
{
    const QString prefix = QString::fromLatin1(qweatherPrefix);
    if (text.startsWith(prefix))
        return fromQWeatherIcon(text.mid(prefix.size()));
    // Without the prefix even digits count as words: "100" becomes cloud, while "qweather_100"
    // becomes sun.
    return fromText(text);
}

QString WeatherIconHelper::fromQWeatherIcon(const QString& code)
{
    const int n = codeNumber(code);
    // 900 has to be tested before the n >= 800 case below, which would make it dust.
    if (n == 100 || n == 900)
        return weatherIcon(sun);
    if (n == 150)
        return weatherIcon(night);
    if (inRange(n, 101, 104) || inRange(n, 151, 154))
        return weatherIcon(cloud);
    if (inRange(n, 300, 304) || inRange(n, 350, 354))
        return weatherIcon(thunderstorm);
    if (inRange(n, 305, 309))
        return weatherIcon(drizzle);
    if (inRange(n, 310, 318) || n == 399)
        return weatherIcon(rain);
    if (inRange(n, 400, 410) || inRange(n, 450, 459))
        return weatherIcon(snow);
    if (inRange(n, 500, 504) || inRange(n, 550, 559))
        return weatherIcon(fog);
    // 507 and 508 are the sand and dust storms; 999 is QWeather's "unknown".
    if (n == 507 || n == 508 || n >= 800)
        return weatherIcon(dust);
    if (inRange(n, 200, 213))
        return weatherIcon(wind);
    // Reached by codes in the gaps between the ranges, such as 220 or 600, and by negative
    // numbers.
    return weatherIcon(cloud);
}

QString WeatherIconHelper::fromText(const QString& text)
{
    // Thunder goes before rain so that "雷阵雨" gives thunderstorm.
    if (text.contains(u'雷'))
        return weatherIcon(thunderstorm);
    // Rain goes before snow, so "雨夹雪" gives rain.
    if (text.contains(u'雨'))
        return weatherIcon(rain);
    if (text.contains(u'雪'))
        return weatherIcon(snow);
    if (text.contains(u'雾') || text.contains(u'霾'))
        return weatherIcon(fog);
    if (text.contains(u'沙') || text.contains(u'尘'))
        return weatherIcon(dust);
    if (text.contains(u'风'))
        return weatherIcon(wind);
    if (text.contains(u'晴'))
        return weatherIcon(sun);
    return weatherIcon(cloud);
}

QString WeatherIconHelper::fromWeatherType(const QString& type)
{
    static const QHash<QString, const char*> icons{
        {QStringLiteral("rainstorm"), rain},    {QStringLiteral("thunderstorm"), thunderstorm},
        {QStringLiteral("strong_wind"), dust},  {QStringLiteral("snowstorm"), snow},
        {QStringLiteral("sandstorm"), dust},    {QStringLiteral("low_visibility"), fog},
        {QStringLiteral("clear"), sun},         {QStringLiteral("partly_cloudy"), partlyCloudy},
    };
    // The lookup is exact and case-sensitive; an unlisted or empty type gives cloud.
    return weatherIcon(icons.value(type, cloud));
}
