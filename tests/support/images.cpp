/*
 * Encodes a one-colour picture as PNG wholly in memory.
 */
#include "support/images.h"

#include <QBuffer>
#include <QImage>

namespace testsupport {

QByteArray pngOf(QColor color, QSize size)
{
    // RGB32 keeps no alpha, so a translucent colour comes out opaque.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace testsupport
