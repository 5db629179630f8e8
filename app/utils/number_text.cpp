/*
 * Writes reals as text that keeps a decimal point, and narrows them to int when the rounded value
 * fits.
 */
#include "utils/number_text.h"

#include <cmath>
#include <limits>

#include <QLocale>

QString shortestRealText(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

std::optional<int> roundedToInt(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::round(value);
    // The range test precedes the cast, because converting an out-of-range double to int is
    // undefined.
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(r);
}
