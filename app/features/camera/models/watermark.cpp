/*
 * Composes the text of a photo's watermark from one record of captured values. lines() is the
 * entry point: it adds the user's own texts, then asks weatherText(), placeText() and
 * altitudeText() for the automatic items that are switched on. Each of those answers nullopt when
 * it has nothing to say, and lines() then leaves the item out. The copyWith() functions produce
 * changed settings without altering the original.
 */
#include "features/camera/models/watermark.h"

#include "utils/time_fmt.h"

#include <cmath>

WatermarkItems WatermarkItems::copyWith(std::optional<bool> time, std::optional<bool> place,
                                        std::optional<bool> altitude,
                                        std::optional<bool> weather) const
{
    // The parameters hide the members of the same names, so `this->` is needed to reach the old
    // values.
    return {time.value_or(this->time), place.value_or(this->place),
            altitude.value_or(this->altitude), weather.value_or(this->weather)};
}

WatermarkSettings WatermarkSettings::copyWith(std::optional<WatermarkItems> items,
                                              std::optional<QString> note) const
{
    return {items.value_or(this->items), note.value_or(this->note)};
}

namespace {
// "12.5000°N": four decimals of the absolute value; zero (also −0) takes the positive letter.
QString wmCoordinate(double degrees, QChar positive, QChar negative)
{
    const bool south = degrees < 0; // −0 is not below zero
    return QString::number(std::fabs(degrees), 'f', 4) + QChar(0x00B0) + (south ? negative : positive);
}
} // namespace

std::optional<QString> WatermarkData::placeText() const
{
    if (placeName && !placeName->isEmpty())
        return *placeName;
    // One coordinate alone is not shown; both must be present.
    if (latitude && longitude)
        return wmCoordinate(*latitude, u'N', u'S') + QLatin1Char(' ')
               + wmCoordinate(*longitude, u'E', u'W');
    return std::nullopt;
}

std::optional<QString> WatermarkData::altitudeText() const
{
    // Zero and negative heights are dropped as well, so 0 gives no text while 1 gives "海拔1m".
    if (!altitude || *altitude < 1)
        return std::nullopt;
    return (altitudeApproximate ? QStringLiteral("海拔约") : QStringLiteral("海拔"))
           + QString::number(*altitude) + QLatin1Char('m');
}

std::optional<QString> WatermarkData::weatherText() const
{
    if (!weather)
        return std::nullopt;
    const QString text = weather->trimmed();
    if (text.isEmpty() || text == QStringLiteral("未知"))
        return std::nullopt;
    // The temperature is just an addition to a description: without a usable description the
    // function has already returned, and the temperature is not shown by itself.
    if (!temperature)
        return text;
    return text + QLatin1Char(' ') + QString::number(*temperature) + QStringLiteral("℃");
}

QList<WatermarkLine> WatermarkData::lines() const
{
    QList<WatermarkLine> out;
    // The order in this list is the order of the lines. A text of blanks alone is trimmed to
    // nothing and adds no line.
    for (const std::optional<QString>& own : {title, note}) {
        const QString text = own ? own->trimmed() : QString();
        if (!text.isEmpty())
            out.append({text, true});
    }
    if (items.time)
        out.append({TimeFmt::full(captureTime), false});
    if (items.weather)
        if (const std::optional<QString> w = weatherText())
            out.append({*w, false});
    // A switched-off item counts the same as one without a value. With both present the line reads
    // like "12.5000°N 65.2500°W · 海拔3650m"; with one, that text stands alone without the
    // separator.
    const std::optional<QString> place = items.place ? placeText() : std::nullopt;
    const std::optional<QString> height = items.altitude ? altitudeText() : std::nullopt;
    if (place && height)
        out.append({*place + QStringLiteral(" · ") + *height, false});
    else if (place || height)
        out.append({place ? *place : *height, false});
    return out;
}
