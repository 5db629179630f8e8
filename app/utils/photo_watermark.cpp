/*
 * Obtains a position, words it together with the time, and paints that text over the bottom of a
 * photo. burn decodes on a pool thread, paints in its own coroutine body, then encodes on a pool
 * thread again. Between those steps the picture travels as unpadded RGBA8888 bytes with its width
 * and height, and a width of 0 or an empty array signals failure. fetchLocation is separate from
 * burn; its cache is written only after a position has arrived.
 */
#include "utils/photo_watermark.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "platform/geolocation.h"
#include "utils/time_fmt.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 kCacheMinutes = 10;
constexpr double kLineHeight = 1.3;
constexpr int kMaxLines = 3;
constexpr int kSideInset = 16;

bool granted(Geolocation::Permission p)
{
    return p == Geolocation::Permission::WhileInUse || p == Geolocation::Permission::Always;
}

QString hemisphere(double value, const char* positive, const char* negative)
{
    // The letter carries the sign: -33.456 with "N" and "S" gives "33.46°S". Zero takes the
    // positive letter.
    return QString::number(std::abs(value), 'f', 2) + QStringLiteral("°")
        + QLatin1String(value >= 0 ? positive : negative);
}

} // namespace

QCoro::Task<std::optional<WatermarkLocation>> PhotoWatermark::fetchLocation(
    Geolocation* geolocation, std::shared_ptr<WatermarkLocationCache> cache)
{
    // The division drops part minutes: an entry 599,999 ms old counts as 9 and is reused, one of
    // 600,000 ms counts as 10 and is fetched anew.
    if (cache->location && cache->at.isValid() && cache->at.msecsTo(Clock::now()) / 60000 < kCacheMinutes)
        co_return cache->location;
    if (!geolocation)
        co_return std::nullopt;

    Geolocation::Permission permission = Geolocation::Permission::Denied;
    try {
        permission = co_await geolocation->checkPermission();
        // A refusal leads to one request, whose answer replaces the first, so the check below
        // serves both paths.
        if (permission == Geolocation::Permission::Denied || permission == Geolocation::Permission::DeniedForever)
            permission = co_await geolocation->requestPermission();
    } catch (...) {
        co_return std::nullopt;
    }
    if (!granted(permission))
        co_return std::nullopt;

    std::optional<Geolocation::Position> position;
    try {
        position = co_await geolocation->currentPosition(kLocationTimeoutMs);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!position)
        co_return std::nullopt;

    WatermarkLocation location;
    location.latitude = position->latitude;
    location.longitude = position->longitude;
    // NaN keeps a missing altitude apart from a real 0; buildText leaves its line out on the
    // isfinite test.
    location.altitude = position->altitude.value_or(std::numeric_limits<double>::quiet_NaN());
    // Reached only with a position, so a failed attempt leaves the cache as it was and the next
    // call asks again.
    cache->location = location;
    cache->at = Clock::now();
    co_return location;
}

QString PhotoWatermark::buildText(const QDateTime& time, const std::optional<WatermarkLocation>& location)
{
    const QString timeLine = TimeFmt::full(time);
    if (!location)
        return timeLine;
    QStringList lines;
    lines << hemisphere(location->latitude, "N", "S") + QLatin1Char(' ') + hemisphere(location->longitude, "E", "W");
    lines << timeLine;
    // Zero and negative altitudes get no line. With this one the text has three lines, as many as
    // paintBand draws.
    if (std::isfinite(location->altitude) && location->altitude > 0)
        lines << QStringLiteral("海拔%1m").arg(static_cast<qint64>(std::round(location->altitude)));
    return lines.join(QLatin1Char('\n'));
}

double PhotoWatermark::fontSize(int height)
{
    // A height of 960 gives 23.04 pixels; below 834 the product falls under 20 and the lower limit
    // applies.
    return std::clamp(height * 0.024, 20.0, 64.0);
}

PhotoWatermark::Pixels PhotoWatermark::decodeWorker(QByteArray bytes)
{
    Pixels out;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // read() turns the picture upright, yet size() and setScaledSize() work on the picture as
    // stored. That is why a quarter turn swaps the sides before the target is computed and again
    // when it is handed over.
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // Decode straight at the final size: the JPEG decoder then skips most of the work.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        const int longer = std::max(upright.width(), upright.height());
        if (longer > kMaxSide) {
            // A photo stored as 4000 × 3000 with a quarter turn is 3000 × 4000 upright, so the
            // target is 720 × 960 and the reader receives 960 × 720. The lower bound of 1 matters
            // for extreme shapes: 5000 × 2 would otherwise round to a height of 0.
            const QSize target(std::max(1, int(std::lround(upright.width() * double(kMaxSide) / longer))),
                               std::max(1, int(std::lround(upright.height() * double(kMaxSide) / longer))));
            reader.setScaledSize(turned ? target.transposed() : target);
        }
    }
    QImage image = reader.read();
    // The untouched result has width 0, which burn takes as undecodable.
    if (image.isNull())
        return out;
    const int longer = std::max(image.width(), image.height());
    if (longer > kMaxSide) {
        // A reader that could not tell the size beforehand.
        image = image.scaled(std::max(1, int(std::lround(image.width() * double(kMaxSide) / longer))),
                             std::max(1, int(std::lround(image.height() * double(kMaxSide) / longer))),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return pixelsOf(image);
}

PhotoWatermark::Pixels PhotoWatermark::pixelsOf(const QImage& image)
{
    Pixels out;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return out;
    out.width = rgba.width();
    out.height = rgba.height();
    out.rgba.resize(qsizetype(out.width) * out.height * 4);
    // Copying row by row drops whatever padding the image keeps at the end of its scan lines, so
    // the result has exactly width × height × 4 bytes, the size decodeFromPixels insists on.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + qsizetype(y) * out.width * 4, rgba.constScanLine(y), size_t(out.width) * 4);
    return out;
}

bool PhotoWatermark::threadedTextPainting()
{
    // Qt says so from 6.8 on; before that nothing tells.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    return QFontDatabase::supportsThreadedFontRendering();
#else
    return false;
#endif
}

QByteArray PhotoWatermark::encodeWorker(QByteArray rgba, int width, int height, int quality)
{
    const QImage image = decodeFromPixels(rgba, width, height);
    if (image.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return out;
}

QImage PhotoWatermark::decodeFromPixels(const QByteArray& rgba, int width, int height)
{
    // The QImage constructor below cannot check the length of the memory it is given, so the size
    // must match exactly: 2 × 2 pixels need 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != qsizetype(width) * height * 4)
        return {};
    const QImage view(reinterpret_cast<const uchar*>(rgba.constData()), width, height, width * 4,
                      QImage::Format_RGBA8888);
    // The view only borrows the caller's bytes; the copy lets the image outlive them and be
    // painted on.
    return view.copy();
}

void PhotoWatermark::paintBand(QImage& image, const QString& text)
{
    const int width = image.width();
    const int height = image.height();
    const double size = fontSize(height);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setFamilies(appFontFamilies());
    // Point size in this image's resolution, so the text is exactly `size` pixels high.
    font.setPointSizeF(size * 72.0 / image.logicalDpiY());

    // Lay the text out: wrapped within the band, at most three lines, each 1.3 × size high.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    QString laid = text;
    // QTextLayout breaks lines at the Unicode line separator, not at a newline.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font, &image);
    layout.setTextOption(option);
    const double lineBox = size * kLineHeight;
    const double maxWidth = std::max(1, width - 2 * kSideInset);
    int lines = 0;
    layout.beginLayout();
    // Text beyond the third line is never laid out, so it does not appear; a shorter text ends the
    // loop early and gets a lower band.
    while (lines < kMaxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, lines * lineBox + (lineBox - line.height()) / 2));
        ++lines;
    }
    layout.endLayout();

    const double margin = size * 0.55;
    // Three lines at size 20 take 3 × 26 plus two margins of 11, a band of 100 pixels.
    const double band = lines * lineBox + 2 * margin;
    painter.fillRect(QRectF(0, height - band, width, band), QColor(0, 0, 0, 0x99));
    painter.setPen(Qt::white);
    for (int i = 0; i < lines; ++i)
        layout.lineAt(i).draw(&painter, QPointF(kSideInset, height - band + margin));
}

QCoro::Task<QByteArray> PhotoWatermark::burn(QByteArray bytes, QString text)
{
    try {
        const Pixels pixels = co_await QtConcurrent::run(&PhotoWatermark::decodeWorker, bytes);
        if (pixels.width == 0)
            co_return bytes;
        QImage image = decodeFromPixels(pixels.rgba, pixels.width, pixels.height);
        if (image.isNull())
            co_return bytes;
        paintBand(image, text);
        Pixels drawn;
        drawn.width = image.width();
        drawn.height = image.height();
        // Copies the painted pixels out for the worker. The image came from decodeFromPixels with
        // four bytes per pixel, so its rows have no padding and the size passes the check in
        // encodeWorker.
        drawn.rgba = QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        if (drawn.rgba.isEmpty())
            co_return bytes;
        const QByteArray jpeg = co_await QtConcurrent::run(&PhotoWatermark::encodeWorker, drawn.rgba,
                                                           drawn.width, drawn.height, int(kJpegQuality));
        if (jpeg.isEmpty())
            co_return bytes;
        co_return jpeg;
    } catch (...) {
        // Covers exceptions from both workers and from the painting; the caller's photo survives
        // as it was given.
        co_return bytes;
    }
}
