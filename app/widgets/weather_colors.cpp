/*
 * Matches the level's name exactly and case-sensitively against four fixed colours, so "Red" or an
 * empty string gets the grey.
 */
#include "widgets/weather_colors.h"

QColor weatherLevelColor(const QString& level)
{
    if (level == u"red")
        return QColor(0xE0, 0x55, 0x55);
    if (level == u"orange")
        return QColor(0xE0, 0x7B, 0x3C);
    if (level == u"yellow")
        return QColor(0xD4, 0xA0, 0x17);
    if (level == u"blue")
        return QColor(0x4A, 0x90, 0xD9);
    return QColor(0x90, 0x98, 0xA6);
}
