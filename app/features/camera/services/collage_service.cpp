/*
 * Turns chosen media items into finished collages and keeps their recipes. For a still, the images
 * are decoded cell by cell, painted at the output width and encoded as JPEG; for a video, the same
 * painting with one cell left empty becomes a PNG base layer, and the native composer gets it with
 * the place where the video goes. Decoding and encoding run on workers, and painting does where
 * text may be painted there. Cells, images and items share one index throughout, so a missing
 * image keeps its slot as a null one.
 */
#include "features/camera/services/collage_service.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "features/camera/services/camera_services.h"
#include "features/camera/services/collage_painter.h"
#include "utils/durable_file.h"
#include "utils/photo_watermark.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace {

// What a cell shows of an item: a video's thumbnail, a photo's file.
std::optional<QString> sourceOf(const MediaItem& item)
{
    // A video may have no thumbnail; the empty result then leaves its cell grey.
    if (item.isVideo())
        return item.thumb();
    return item.file();
}

// An empty array stands for failure, which compose() checks for.
QByteArray encodePng(QImage image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return out;
}

// The collage painted on a worker where text may be painted there, else here.
QCoro::Task<QImage> paintOff(CollageSpec spec, QImage logo, int width)
{
    // The worker receives its own copies of spec and logo, so it does not depend on this
    // coroutine's variables.
    if (PhotoWatermark::threadedTextPainting()) {
        const QImage painted = co_await QtConcurrent::run(&CollageService::rasterise, spec, logo, width);
        co_return painted;
    }
    co_return CollageService::rasterise(spec, logo, width);
}

CollageSpec specOf(CollageLayout layout, const QString& title, const QString& reporter, const QString& note,
                   QList<QImage> images)
{
    CollageSpec spec;
    spec.layout = layout;
    spec.title = title;
    spec.reporter = reporter;
    spec.note = note;
    spec.images = std::move(images);
    return spec;
}

} // namespace

QImage CollageService::decodeWorker(QString file, int targetWidth)
{
    QImageReader reader(file);
    // Applies the orientation stored in the file before the width is looked at. A photo stored as
    // 4000 × 3000 and turned by 90° is 3000 wide here, and a target of 1000 makes it about 1333
    // high.
    reader.setAutoTransform(true);
    QImage image = reader.read(); // the first frame
    if (image.isNull() || image.width() <= 0)
        return {};
    // Narrower images are enlarged to the target as well; a target of 0 or below keeps the size.
    if (targetWidth > 0 && image.width() != targetWidth)
        image = image.scaledToWidth(targetWidth, Qt::SmoothTransformation);
    return image;
}

QCoro::Task<QImage> CollageService::decodeImage(QString file, int targetWidth)
{
    const QImage image = co_await QtConcurrent::run(&CollageService::decodeWorker, file, targetWidth);
    co_return image;
}

// Gives exactly one entry per cell, null where there is no item, no thumbnail or no readable file,
// so one bad photo does not stop the collage. The images are decoded one after another, which
// limits how many full-size ones are in memory.
QCoro::Task<QList<QImage>> CollageService::decodeFor(CollageLayout layout, QList<MediaItem> items, int targetWidth)
{
    QList<QImage> images;
    for (int i = 0; i < collageLayoutCells(layout); ++i) {
        const std::optional<QString> source = i < items.size() ? sourceOf(items[i]) : std::nullopt;
        if (!source) {
            images.append(QImage());
            continue;
        }
        const QImage decoded = co_await decodeImage(*source, targetWidth);
        images.append(decoded);
    }
    co_return images;
}

QSizeF CollageService::sizeFor(const CollageSpec& spec, const QImage& logo, double width)
{
    return QSizeF(width, collageHeight(spec, logo, width));
}

QImage CollageService::rasterise(const CollageSpec& spec, const QImage& logo, int width)
{
    // The image needs whole pixels, so 2632.416 becomes 2632, but the painting is given the
    // unrounded size. The composer's fractions are taken from that same size.
    const QSizeF size = sizeFor(spec, logo, width);
    QImage image(width, qRound(size.height()), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDotsPerMeterX(collage::kDotsPerMeter);
    image.setDotsPerMeterY(collage::kDotsPerMeter);
    QPainter painter(&image);
    paintCollage(painter, size, spec, logo);
    // Ended by hand so that the painter has let go of the image before it is returned.
    painter.end();
    return image;
}

// Failures go two ways: an error in decoding or painting is logged and gives no result, while a
// failed encoding throws and reaches the caller as an exception.
QCoro::Task<std::optional<QByteArray>> CollageService::render(QList<MediaItem> items, CollageLayout layout,
                                                              QString title, QString reporter, QString note,
                                                              QImage logo)
{
    PhotoWatermark::Pixels pixels;
    try {
        const QList<QImage> images = co_await decodeFor(layout, items, kDecodeWidth);
        const CollageSpec spec = specOf(layout, title, reporter, note, images);
        const QImage painted = co_await paintOff(spec, logo, kOutputWidth);
        pixels = PhotoWatermark::pixelsOf(painted);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Camera] 拼图绘制失败: ") + errorText(e);
        co_return std::nullopt;
    }
    // A painting that came out null shows up here as empty pixels.
    if (pixels.width == 0 || pixels.rgba.isEmpty())
        co_return std::nullopt;
    const QByteArray jpeg = co_await QtConcurrent::run(&PhotoWatermark::encodeWorker, pixels.rgba, pixels.width,
                                                       pixels.height, int(kJpegQuality));
    if (jpeg.isEmpty())
        throw AppError(QStringLiteral("拼图编码失败"));
    co_return jpeg;
}

QString CollageService::draftFileOf(const QString& file)
{
    // The suffix is added to the full name, "a.jpg.json", so a ".jpg" and a ".mp4" of the same
    // name keep separate recipes.
    return file + QStringLiteral(".json");
}

// A failure is logged and goes no further: the collage itself is already saved and must not be
// reported as lost.
void CollageService::writeDraft(const QString& file, const CollageDraft& draft)
{
    try {
        if (!writeFileDurably(draftFileOf(file), draft.toFileText()))
            qWarning().noquote() << QStringLiteral("[Camera] 拼图配方未写入: ") + draftFileOf(file);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Camera] 拼图配方未写入: ") + errorText(e);
    }
}

// No result when the recipe is missing or cannot be opened; otherwise the answer is whatever the
// parser makes of the text.
std::optional<CollageDraft> CollageService::readDraft(const QString& file)
{
    QFile in(draftFileOf(file));
    if (!in.exists() || !in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CollageDraft::fromFileText(in.readAll());
}

QCoro::Task<std::optional<ComposedVideo>> CollageVideoService::compose(AppContext* app, QList<MediaItem> items,
                                                                       CollageLayout layout, QString title,
                                                                       QString reporter, QString note, QString outPath,
                                                                       double videoAspect, int videoIndex)
{
    try {
        const int cells = collageLayoutCells(layout);
        // Checked against both counts, as the index is used on the cells and on the items further
        // down.
        if (videoIndex < 0 || videoIndex >= cells || videoIndex >= items.size())
            co_return std::nullopt;
        const QImage logo = CameraServices::of(*app).logos().colour();
        // The video's own cell stays empty: the base layer shows it as a plain grey cell.
        QList<QImage> images(cells);
        for (int i = 0; i < cells && i < items.size(); ++i) {
            const std::optional<QString> source = i == videoIndex ? std::nullopt : sourceOf(items[i]);
            if (!source)
                continue;
            const QImage decoded = co_await CollageService::decodeImage(*source, CollageService::kDecodeWidth);
            images[i] = decoded;
        }
        const CollageSpec spec = specOf(layout, title, reporter, note, images);
        const QSizeF size = CollageService::sizeFor(spec, logo, kBaseWidth);
        const QImage painted = co_await paintOff(spec, logo, kBaseWidth);
        if (painted.isNull())
            co_return std::nullopt;
        const QByteArray png = co_await QtConcurrent::run(&encodePng, painted);
        if (png.isEmpty())
            co_return std::nullopt;

        // The video's place as fractions of the frame: the unrounded height, as laid out.
        const QRectF cell = layoutCollage(size, spec, logo).cells.value(videoIndex);
        // The video is fitted just as a photo would be, with the cell's grey showing around it.
        const QRectF r = containFit(cell, videoAspect);
        const double W = size.width();
        const double H = size.height();
        NativeVideoComposer::Request request;
        request.baseLayerPng = png;
        request.videoPath = items[videoIndex].file();
        request.outPath = outPath;
        // Edges, not a size: left, top, right, bottom. At width 1080 with two columns, a 3 : 4
        // video in the first cell runs from 0.045 to 0.493 across.
        request.contentRect = {r.left() / W, r.top() / H, r.right() / W, r.bottom() / H};
        request.radiusPx = collage::kCellRadius * W;
        request.width = kBaseWidth;
        // Taken from the painted image, so the frame and the base layer have the same number of
        // rows.
        request.height = painted.height();
        const ComposedVideo video = co_await NativeVideoComposer::compose(app, request);
        co_return video;
    } catch (const std::exception& e) {
        // The caller sees no result rather than the exception, and so shows its notice for a
        // failed composition.
        qWarning().noquote() << QStringLiteral("[Camera] 拼图视频合成失败: ") + errorText(e);
        co_return std::nullopt;
    }
}
