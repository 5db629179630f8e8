/*
 * Reads a logo from its path when it is first needed and keeps the converted image until that path
 * is set again.
 */
#include "features/camera/services/brand_logos.h"

#include <QImageReader>

void BrandLogos::setWhitePath(const QString& path) { m_white = Held{path, {}}; }

void BrandLogos::setColourPath(const QString& path) { m_colour = Held{path, {}}; }

QImage BrandLogos::Held::image()
{
    if (!held.isNull())
        return held;
    QImageReader reader(path);
    const QImage loaded = reader.read();
    if (loaded.isNull())
        return {};
    held = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return held;
}
