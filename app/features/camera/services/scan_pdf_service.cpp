/*
 * Turns photo bytes into finished page JPEGs and collects those into a PDF on disk. processPage
 * decodes, then warps or cuts the picture, and finishPage shrinks, enhances and encodes it.
 * exportPdf takes the pages one after another: it reads the file, hands the bytes to a worker
 * through processInWorker, adds the JPEG to the writer, and finally passes the whole document to
 * save. Failures of single pages come back as empty values and are counted, while cancelling and a
 * failed export are thrown.
 */
#include "features/camera/services/scan_pdf_service.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "features/camera/services/jpeg_pdf_writer.h"
#include "features/camera/services/scan_geometry.h"
#include "services/file_saver.h"
#include "utils/durable_file.h"
#include "utils/file_read.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kScanJpegQuality = 88;

int roundHalfAway(double v)
{
    return int(std::lround(v));
}

uchar clampedByte(double v)
{
    return uchar(std::clamp(roundHalfAway(v), 0, 255));
}

// The guide frame of the viewfinder; the image whole when the frame would be 10 pixels or less.
QImage insetFrame(const QImage& image)
{
    const int w = image.width(), h = image.height();
    // Cuts 8% from each side and 5.5% from top and bottom: 1000 x 2000 becomes columns 80 to 920
    // and rows 110 to 1890, or 840 x 1780. The clamps keep at least one column and one row inside
    // the image.
    const int left = std::clamp(roundHalfAway(w * 0.08), 0, w - 1);
    const int top = std::clamp(roundHalfAway(h * 0.055), 0, h - 1);
    const int right = std::clamp(roundHalfAway(w * 0.92), left + 1, w);
    const int bottom = std::clamp(roundHalfAway(h * 0.945), top + 1, h);
    if (right - left > 10 && bottom - top > 10)
        return image.copy(left, top, right - left, bottom - top);
    return image;
}

std::optional<QString> writeScanCopy(const QString& dir, const QByteArray& bytes)
{
    if (dir.isEmpty() || !makePrivateFolder(dir))
        return std::nullopt;
    const QString path = dir + QLatin1Char('/') + ScanPdfService::fileName();
    if (!writeFileDurably(path, bytes))
        return std::nullopt;
    return path;
}

} // namespace

const char* ScanPdfCancelled::what() const noexcept
{
    return "scan export cancelled";
}

std::optional<QByteArray> ScanPdfService::processPage(const QByteArray& bytes,
                                                      const std::optional<QList<double>>& corners, bool crop,
                                                      bool enhance, int maxSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the photo. The corners are fractions of the upright image,
    // so without this they would mark the wrong area of a rotated photo.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (crop && ScanGeometry::isValidQuad(corners)) {
        const QImage warped = ScanGeometry::warpToQuad(image, corners, maxSide);
        // Valid corners can still give no picture, for example when the page is under 4 pixels;
        // the guide frame below is then used instead.
        if (!warped.isNull())
            return finishPage(warped, enhance, maxSide);
    }
    if (crop)
        image = insetFrame(image);
    return finishPage(image, enhance, maxSide);
}

QByteArray ScanPdfService::finishPage(QImage image, bool enhance, int maxSide)
{
    const int longest = std::max(image.width(), image.height());
    // Pages are only ever shrunk here: 3000 x 4000 with a maxSide of 2200 gives s = 0.55 and 1650
    // x 2200. This comes before enhancing, so the sharpening works on the final pixels.
    if (maxSide < longest) {
        const double s = double(maxSide) / longest;
        image = image.scaled(QSize(roundHalfAway(image.width() * s), roundHalfAway(image.height() * s)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    if (enhance)
        image = enhanced(image);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kScanJpegQuality);
    writer.write(image);
    return out;
}

QImage ScanPdfService::enhanced(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_RGB888);
    const int w = out.width(), h = out.height();
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            uchar* p = line + 3 * x;
            const uchar grey = clampedByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
            const double c = grey / 255.0;
            // Brightness 1.06, then contrast 1.4 around the middle, which comes to 1.484 * c -
            // 0.2. Grey 128 becomes 139, values up to 34 turn black and values from 206 turn
            // white, which clears paper shading.
            const double contrasted = std::clamp(1.4 * (c * 1.06) + (1 - 1.4) * 0.5, 0.0, 1.0);
            p[0] = p[1] = p[2] = clampedByte(contrasted * 255);
        }
    }
    // Sharpen from an unchanged copy, edges clamped, mixed 0.2 old + 0.8 new.
    const QImage before = out.copy();
    // Coordinates outside the image repeat the nearest edge pixel, so border pixels need no
    // separate case.
    auto at = [&](int x, int y, int ch) {
        return int(before.constScanLine(std::clamp(y, 0, h - 1))[3 * std::clamp(x, 0, w - 1) + ch]);
    };
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                const int old = at(x, y, ch);
                // The weights add up to 1, so flat areas keep their value: 5 * 100 - 400 = 100. A
                // pixel of 120 among neighbours of 100 gives 200, and the mix below makes it 0.2 *
                // 120 + 0.8 * 200 = 184.
                const int sum = std::clamp(5 * old - at(x, y - 1, ch) - at(x - 1, y, ch) - at(x + 1, y, ch)
                                               - at(x, y + 1, ch),
                                           0, 255);
                line[3 * x + ch] = clampedByte(0.2 * old + 0.8 * sum);
            }
        }
    }
    return out;
}

std::optional<QByteArray> ScanPdfService::runJob(const ScanJob& job)
{
    // Catches on the worker thread, so an exception while processing becomes a missing page; the
    // catch in processInWorker covers starting and awaiting the job.
    try {
        return processPage(job.bytes, job.corners, job.crop, job.enhance, job.maxSide);
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> ScanPdfService::processInWorker(ScanJob job)
{
    try {
        const std::optional<QByteArray> out = co_await QtConcurrent::run(&ScanPdfService::runJob, job);
        co_return out;
    } catch (...) {
        co_return std::nullopt;
    }
}

QRectF ScanPdfService::placement(QSizeF size)
{
    const double areaW = kPageWidth - 2 * kMargin, areaH = kPageHeight - 2 * kMargin;
    // The tighter direction decides, and small images are enlarged too. For 1650 x 2200 the width
    // limits: the scale is about 0.344, the image is 567.28 x 756.37 points, and it sits at x 14,
    // y about 42.76. Both dimensions must be above 0.
    const double scale = std::min(areaW / size.width(), areaH / size.height());
    const double w = size.width() * scale, h = size.height() * scale;
    return QRectF(kMargin + (areaW - w) / 2, kMargin + (areaH - h) / 2, w, h);
}

QCoro::Task<ScanExportResult> ScanPdfService::exportPdf(AppContext* app, std::function<bool()> isCancelled,
                                                         std::function<void(int, int)> onProgress,
                                                         ScanOptions options, QList<ScanPage> pages)
{
    JpegPdfWriter writer;
    int skipped = 0;
    const int total = int(pages.size());
    for (int j = 0; j < total; ++j) {
        // Asked before each page and not during one, so a page already started is finished first.
        // After the last page the export can no longer be cancelled.
        if (isCancelled())
            throw ScanPdfCancelled();
        std::optional<QByteArray> jpeg;
        const std::optional<QByteArray> raw = co_await readWholeFile(pages[j].rawPath);
        if (raw) {
            ScanJob job(*raw, pages[j].corners, options.crop, options.enhance, kPdfSide);
            jpeg = co_await processInWorker(std::move(job));
        }
        // Reported before the page is judged, so skipped pages count and the progress still
        // reaches the total.
        onProgress(j + 1, total);
        if (!jpeg || jpeg->isEmpty()) {
            ++skipped;
            continue;
        }
        const JpegPdfWriter::JpegInfo info = JpegPdfWriter::requireJpegInfo(*jpeg);
        writer.addPage(*jpeg, QSizeF(kPageWidth, kPageHeight), placement(QSizeF(info.width, info.height)));
    }
    // Also reached when the list of pages is empty.
    if (writer.pageCount() == 0)
        throw AppError(QStringLiteral("所有页都无法读取"));
    const Saved saved = co_await save(app, writer.toBytes());
    if (!saved.path)
        throw AppError(QStringLiteral("PDF 文件保存失败"));
    ScanExportResult result;
    result.path = saved.path;
    result.appPath = saved.appPath;
    result.savedToDownloads = saved.savedToDownloads;
    result.pages = writer.pageCount();
    result.skipped = skipped;
    co_return result;
}

QCoro::Task<ScanPdfService::Saved> ScanPdfService::save(AppContext* app, QByteArray bytes)
{
    Saved out;
    // The app copy is written first and does not depend on the saver; if it fails, the download is
    // still tried. app is used again after the await below, so it must outlive this coroutine.
    if (!app->dataDir().isEmpty())
        out.appPath = writeScanCopy(app->dataDir() + QStringLiteral("/scans"), bytes);
    if (FileSaverIO* saver = app->fileSaver().get()) {
        std::optional<QString> downloaded;
        try {
            // fileName reads the clock again on each call, so the downloaded file and the app copy
            // can have names a second apart.
            downloaded = co_await saver->saveBytes(bytes, fileName());
        } catch (...) {
            // A saver that throws is treated like one that returned no path, and the copies below
            // take over.
            downloaded.reset();
        }
        if (downloaded) {
            out.path = downloaded;
            out.savedToDownloads = true;
            co_return out;
        }
    }
    if (out.appPath) {
        out.path = out.appPath;
        co_return out;
    }
    // Last resort when neither earlier copy exists. If this fails as well, path stays empty and
    // exportPdf throws.
    out.path = writeScanCopy(app->tempDir(), bytes);
    co_return out;
}

QString ScanPdfService::fileName()
{
    return QStringLiteral("扫描_") + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".pdf");
}

QCoro::Task<bool> ScanPdfService::share(AppContext* app, QString path)
{
    // save() tests get() for null and falls back to its own copies; sharing has no such fallback.
    FileSaverIO& saver = app->fileSaver().instance();
    const bool shown = co_await saver.shareFile(path, QStringLiteral("扫描文档"));
    co_return shown;
}
