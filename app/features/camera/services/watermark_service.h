#pragma once
// Burns the watermark card into a camera photo: upright, optionally mirrored, shrunk to a
// longest side, a dark rounded card with the watermark lines and the white company logo at
// the bottom-left, saved as JPEG. A photo is never lost: any failure gives the bytes back.
#include "app_export.h"
#include "features/camera/models/watermark.h"
#include "utils/photo_watermark.h"

#include <QByteArray>
#include <QFont>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class APP_EXPORT WatermarkService {
public:
    WatermarkService() = delete;

    static constexpr int kJpegQuality = 90;
    static constexpr int kMaxTextLines = 2; // per watermark line

    using Pixels = PhotoWatermark::Pixels;

    // JPEG of the burnt photo with `logo` on its card (null: none), or `bytes` unchanged when
    // anything fails.
    static QCoro::Task<QByteArray> burn(QByteArray bytes, WatermarkData data, int maxSide,
                                        bool mirror, QImage logo);

    // The card's measures for a photo of width × height (pixels) and a logo of `logoSize`
    // (empty: no logo).
    struct Card {
        double padding = 0;      // P
        double strongFont = 0;
        double plainFont = 0;    // F
        double maxTextWidth = 0;
        double lineGap = 0;
        double logoHeight = 0;   // L
        double logoWidth = 0;
        double logoSpace = 0;
        double radius = 0;
    };
    static Card card(int width, int height, QSizeF logoSize);

    // Worker side: decode, apply the EXIF orientation, mirror, shrink so the longer side is at
    // most maxSide, RGBA8888. Width 0 when the bytes do not decode.
    static Pixels decodeWorker(QByteArray bytes, int maxSide, bool mirror);
    // The texts a watermark line takes at this width and font: wrapped, at most two, the
    // second ending in "…" when the text goes on.
    // The font of a strong or plain line, exactly `pixels` pixels high on `device`.
    static QFont lineFont(double pixels, bool strong, const QPaintDevice& device);
    // Measured on `device` (an image of the photo's resolution; null: the screen).
    static QStringList wrapLine(const QString& text, const QFont& font, double maxWidth,
                                const QPaintDevice* device = nullptr);
    // Draws the card onto `image`; the card's rectangle, empty when there was nothing to draw.
    static QRectF paintCard(QImage& image, const QList<WatermarkLine>& lines, const QImage& logo);
};
