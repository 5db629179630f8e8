#pragma once
// Scanned pages: the one pipeline that turns a captured photo into the page image (upright,
// straightened or cut to the guide frame, limited in size, optionally enhanced, JPEG), and the
// PDF of a scan session with its copies on disk.
#include "app_export.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/scan_options.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class AppContext;

// One page to process, as plain values for a worker.
struct APP_EXPORT ScanJob {
    ScanJob(QByteArray bytes, std::optional<QList<double>> corners, bool crop, bool enhance, int maxSide)
        : bytes(std::move(bytes)), corners(std::move(corners)), crop(crop), enhance(enhance), maxSide(maxSide)
    {
    }
    QByteArray bytes;
    std::optional<QList<double>> corners;
    bool crop;
    bool enhance;
    int maxSide;
};

// A finished export. `path` is always set: an export that could write no copy fails instead.
struct APP_EXPORT ScanExportResult {
    std::optional<QString> path;    // Downloads copy, else the app copy, else the temporary one
    std::optional<QString> appPath; // the copy in "scans"
    bool savedToDownloads = false;
    int pages = 0;
    int skipped = 0;
};

// The caller's cancel test answered true before a page.
class APP_EXPORT ScanPdfCancelled : public std::exception {
public:
    const char* what() const noexcept override;
};

class APP_EXPORT ScanPdfService {
public:
    // Page sizes of the four callers.
    static constexpr int kCaptureSide = 1000;
    static constexpr int kReviewSide = 1200;
    static constexpr int kTableSide = 1800;
    static constexpr int kPdfSide = 2200;

    // The finished page as JPEG bytes; none when the bytes cannot be decoded. Runs on a worker.
    static std::optional<QByteArray> processPage(const QByteArray& bytes, const std::optional<QList<double>>& corners,
                                                 bool crop, bool enhance, int maxSide);
    // processPage on a worker; none for an undecodable page or any failure in the worker.
    static QCoro::Task<std::optional<QByteArray>> processInWorker(ScanJob job);

    // The pages (their captured photos) at kPdfSide on A4, skipping unreadable ones, saved as
    // save() does. Throws ScanPdfCancelled, AppError "所有页都无法读取" when no page could be
    // used, or "PDF 文件保存失败" when no copy could be written.
    static QCoro::Task<ScanExportResult> exportPdf(AppContext* app, std::function<bool()> isCancelled,
                                                   std::function<void(int, int)> onProgress, ScanOptions options,
                                                   QList<ScanPage> pages);
    // "扫描_yyyyMMdd_HHmmss.pdf" for the clock's present time.
    static QString fileName();
    // The file saver's share sheet with "扫描文档"; AppError when no saver is installed.
    static QCoro::Task<bool> share(AppContext* app, QString path);

    // A4 in points, and the margin on every side.
    static constexpr double kPageWidth = 595.28;
    static constexpr double kPageHeight = 841.89;
    static constexpr double kMargin = 14;
    // Where an image of `size` pixels goes on the page: centred inside the margins, as large as
    // fits with its aspect kept.
    static QRectF placement(QSizeF size);

private:
    friend class ScanPageTest;
    struct Saved {
        std::optional<QString> appPath;
        std::optional<QString> path;
        bool savedToDownloads = false;
    };
    static QCoro::Task<Saved> save(AppContext* app, QByteArray bytes);
    static QByteArray finishPage(QImage image, bool enhance, int maxSide);
    // Grey, brightness and contrast, then the sharpen mixed in (RGB888).
    static QImage enhanced(const QImage& image);
    static std::optional<QByteArray> runJob(const ScanJob& job);
};
