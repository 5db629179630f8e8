#pragma once
// Burns where and when a camera photo was taken into a dark band at its bottom. The photo
// comes back as a JPEG whose longer side is at most 960 pixels, small enough to upload.
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>

class Geolocation;

struct WatermarkLocation {
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
    double altitude = 0;  // metres above the ellipsoid; NaN when the platform gave none
};

// The last position fetched for the watermark and when. The program context keeps one
// (AppContext::watermarkLocations()), so a second photo within minutes asks no one.
struct WatermarkLocationCache {
    std::optional<WatermarkLocation> location;
    QDateTime at;
};

class APP_EXPORT PhotoWatermark {
public:
    PhotoWatermark() = delete;

    static constexpr int kMaxSide = 960;
    static constexpr int kJpegQuality = 88;
    static constexpr int kLocationTimeoutMs = 3000;

    // The position for the watermark; a position in `cache` fetched less than ten whole
    // minutes ago is reused without asking the platform. Nothing when there is no permission
    // or no fix. Shared, so a context that goes mid-wait leaves the cache alive.
    static QCoro::Task<std::optional<WatermarkLocation>> fetchLocation(
        Geolocation* geolocation, std::shared_ptr<WatermarkLocationCache> cache);
    static QString buildText(const QDateTime& time, const std::optional<WatermarkLocation>& location);
    // The watermarked JPEG; the input bytes unchanged when anything fails.
    static QCoro::Task<QByteArray> burn(QByteArray bytes, QString text);

    // Font size of the band's text for a photo of this height.
    static double fontSize(int height);

    struct Pixels {
        QByteArray rgba;
        int width = 0;
        int height = 0;
    };
    // Worker side: decode upright, scale down to kMaxSide, RGBA8888. Width 0 when undecodable.
    static Pixels decodeWorker(QByteArray bytes);
    // Worker side: RGBA8888 pixels to JPEG; empty on failure.
    static QByteArray encodeWorker(QByteArray rgba, int width, int height, int quality);
    // The pixels of `image` as RGBA8888 rows without padding; width 0 when it cannot convert.
    static Pixels pixelsOf(const QImage& image);
    // A drawable image over RGBA8888 pixels (deep copy); null when the sizes do not match.
    static QImage decodeFromPixels(const QByteArray& rgba, int width, int height);
    // Whether text may be painted on a worker thread; otherwise image work paints on the UI
    // thread between its workers.
    static bool threadedTextPainting();
    // The band and text drawn onto `image` (UI thread).
    static void paintBand(QImage& image, const QString& text);
};
