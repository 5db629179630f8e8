/*
 * Burns a card of watermark lines and an optional logo into the bottom left corner of a photo and
 * returns it as JPEG. burn() runs the steps in order: decodeWorker(), paintCardWorker() and the
 * encoder, handing plain pixels from one to the next. paintCard() takes its sizes from card(),
 * fonts from lineFont() and broken lines from wrapLine(), and measures against the image it draws
 * on, so layout and drawing agree. A step that yields nothing makes burn() return the bytes it was
 * given.
 */
#include "features/camera/services/watermark_service.h"

#include "theme/app_theme.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {
constexpr double kCardLineHeight = 1.25; // × the font size, whatever the font's own metrics
constexpr QRgb kCardColor = 0xB3000000;
constexpr QRgb kCardShadowColor = 0x66000000;
constexpr int kCardShadowBlur = 4;
constexpr int kCardShadowOffset = 1;
const QString kCardEllipsis = QStringLiteral("…");

double clampCard(double value, double low, double high) { return std::clamp(value, low, high); }

// One watermark line laid out: its texts and the box they take.
struct CardLine {
    QStringList texts;
    QFont font;
    double fontPixels = 0;
    double width = 0;
    // Must match the step drawCardTexts() takes per text: two texts at 20 pixels need 2 × 20 ×
    // 1.25 = 50.
    double height() const { return texts.size() * fontPixels * kCardLineHeight; }
};

// Blurs the alpha of a premultiplied image in place: three box passes, close to a Gaussian.
void blurCardShadow(QImage& image, int radius)
{
    const int w = image.width();
    const int h = image.height();
    // The shadow radius of 4 gives a box of 2, so each output pixel averages 2 × 2 + 1 = 5 pixels.
    const int box = std::max(1, radius / 2);
    QList<int> line;
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        line.resize(inner);
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> QRgb& {
                return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? o : i))[horizontal ? i : o];
            };
            // The alphas are copied first because the results overwrite the same pixels the window
            // still has to read.
            for (int i = 0; i < inner; ++i)
                line[i] = qAlpha(at(i));
            // The window around pixel 0. Positions outside the image count as 0 while the divisor
            // stays the same, so the shadow fades towards the border.
            int sum = 0;
            for (int i = -box; i <= box; ++i)
                sum += (i >= 0 && i < inner) ? line[i] : 0;
            for (int i = 0; i < inner; ++i) {
                const int a = sum / (2 * box + 1);
                at(i) = QRgb(a) << 24; // black, premultiplied
                // Slides the window instead of summing it anew: with a box of 2, going from pixel
                // 5 to 6 drops pixel 3 and adds pixel 8.
                const int out = i - box;
                const int in = i + box + 1;
                sum += (in < inner ? line[in] : 0) - (out >= 0 ? line[out] : 0);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

// Draws the texts of `lines` at `origin`, each line box 1.25 × its font high, text centred in it.
void drawCardTexts(QPainter& painter, const QList<CardLine>& lines, QPointF origin, double gap)
{
    double y = origin.y();
    for (const CardLine& line : lines) {
        painter.setFont(line.font);
        // Metrics come from the device being painted, because the same point size covers a
        // different number of pixels at another resolution.
        const QFontMetricsF metrics(line.font, painter.device());
        const double box = line.fontPixels * kCardLineHeight;
        for (const QString& text : line.texts) {
            // drawText() places text by its baseline. The font's own height is centred in the box
            // first: a height of 23 in a box of 25 leaves 1 pixel above, and the ascent then leads
            // down to the baseline.
            const double baseline = y + (box - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(QPointF(origin.x(), baseline), text);
            y += box;
        }
        y += gap;
    }
}

// The paint step: the card on the photo; width 0 when nothing came of it.
WatermarkService::Pixels paintCardWorker(WatermarkService::Pixels pixels, QList<WatermarkLine> lines,
                                     QImage logo)
{
    QImage image = PhotoWatermark::decodeFromPixels(pixels.rgba, pixels.width, pixels.height);
    if (image.isNull())
        return {};
    WatermarkService::paintCard(image, lines, logo);
    return PhotoWatermark::pixelsOf(image);
}
} // namespace

// The size goes through points because QFont's pixel size takes whole numbers only. At 96 dpi 20
// pixels become 15 points. `device` must have the resolution of the surface painted on, or the
// text comes out at another size.
QFont WatermarkService::lineFont(double pixels, bool strong, const QPaintDevice& device)
{
    QFont font;
    font.setFamilies(appFontFamilies());
    font.setPointSizeF(pixels * 72.0 / device.logicalDpiY()); // fractional sizes stay exact
    font.setWeight(strong ? QFont::Bold : QFont::Medium);
    return font;
}

// Sizes follow the shorter side within fixed bounds, so portrait and landscape differ only in the
// text width. For 1080 × 1920 the padding is 32.4, the strong font 29.16, the plain font 23.76,
// the text at most 669.6 wide and the logo 35.64 high; a 200 × 100 logo is then 71.28 wide.
// Without a logo its width and space are 0, which also avoids dividing by a zero height.
WatermarkService::Card WatermarkService::card(int width, int height, QSizeF logoSize)
{
    const double shorter = std::min(width, height);
    Card c;
    c.padding = clampCard(0.03 * shorter, 14, 46);
    c.strongFont = clampCard(0.027 * shorter, 20, 52);
    c.plainFont = clampCard(0.022 * shorter, 17, 42);
    c.maxTextWidth = 0.62 * width;
    c.lineGap = 0.45 * c.padding;
    c.logoHeight = clampCard(1.5 * c.plainFont, 16, 60);
    const bool hasLogo = logoSize.width() > 0 && logoSize.height() > 0;
    c.logoWidth = hasLogo ? c.logoHeight * logoSize.width() / logoSize.height() : 0;
    c.logoSpace = hasLogo ? 0.9 * c.padding : 0;
    c.radius = 0.85 * c.padding;
    return c;
}

WatermarkService::Pixels WatermarkService::decodeWorker(QByteArray bytes, int maxSide, bool mirror)
{
    Pixels out;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // upright, orientation consumed
    QImage image = reader.read();
    if (image.isNull())
        return out;
    // Flipped only after the orientation is applied, so left and right swap as the viewer sees
    // them.
    if (mirror)
        image = image.mirrored(true, false);
    const int longer = std::max(image.width(), image.height());
    // Only shrinks; a maxSide of 0 or less keeps the size. With 2048, 4000 × 3000 gives k = 0.512
    // and 2048 × 1536. The lower bound of 1 keeps a very thin image from rounding to a side of 0.
    if (maxSide > 0 && longer > maxSide) {
        const double k = double(maxSide) / longer;
        // std::lround rounds halves away from zero.
        image = image.scaled(std::max(1, int(std::lround(k * image.width()))),
                             std::max(1, int(std::lround(k * image.height()))),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return PhotoWatermark::pixelsOf(image);
}

// Breaks the text at word boundaries, or anywhere if a word is too wide, into at most
// kMaxTextLines pieces. If text is left over, the last piece is shortened to end in "…".
QStringList WatermarkService::wrapLine(const QString& text, const QFont& font, double maxWidth,
                                       const QPaintDevice* device)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    QStringList out;
    bool more = false;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A further valid line after the limit means there is text left, which is what calls for
        // the ellipsis.
        if (out.size() == kMaxTextLines) {
            more = true;
            break;
        }
        line.setLineWidth(maxWidth);
        out.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (!more)
        return out;
    // The second line is cut where its text and "…" still fit, never inside a character.
    const QFontMetricsF metrics(font, device);
    const QString last = out.last();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, last);
    finder.toEnd();
    int end = last.size();
    // Measures exactly the string that is output below, trimmed so that no space stands before
    // "…". Stepping back by grapheme keeps combined characters whole; if nothing fits, "…" alone
    // remains.
    while (end > 0 && metrics.horizontalAdvance(last.left(end).trimmed() + kCardEllipsis) > maxWidth) {
        finder.setPosition(end);
        end = finder.toPreviousBoundary();
    }
    out.last() = last.left(std::max(0, end)).trimmed() + kCardEllipsis;
    return out;
}

// Draws into `image` directly and returns the card's rectangle, which is empty when there are
// neither lines nor a logo. The card touches the left and bottom edges.
QRectF WatermarkService::paintCard(QImage& image, const QList<WatermarkLine>& lines, const QImage& logo)
{
    const int width = image.width();
    const int height = image.height();
    const Card c = card(width, height, logo.isNull() ? QSizeF() : QSizeF(logo.size()));
    if (lines.isEmpty() && logo.isNull())
        return {};

    QList<CardLine> laid;
    double textHeight = 0;
    double textWidth = 0;
    for (const WatermarkLine& line : lines) {
        CardLine l;
        l.fontPixels = line.strong ? c.strongFont : c.plainFont;
        l.font = WatermarkService::lineFont(l.fontPixels, line.strong, image);
        // Measured against the image, so the fractional size means the same as when drawing.
        l.texts = wrapLine(line.text, l.font, c.maxTextWidth, &image);
        const QFontMetricsF metrics(l.font, &image);
        for (const QString& t : l.texts)
            l.width = std::max(l.width, metrics.horizontalAdvance(t));
        textHeight += l.height();
        textWidth = std::max(textWidth, l.width);
        laid.append(l);
    }
    // Gaps lie only between lines, one fewer than there are lines.
    if (laid.size() > 1)
        textHeight += (laid.size() - 1) * c.lineGap;

    // The taller of text and logo sets the height. On 1080 × 1920 one unwrapped plain line is 29.7
    // high and the logo 35.64, so the card is 35.64 + 64.8 = 100.44 high.
    const double cardHeight = std::max(textHeight, logo.isNull() ? 0.0 : c.logoHeight) + 2 * c.padding;
    const double cardWidth = c.padding + textWidth + c.logoSpace + c.logoWidth + c.padding;
    const QRectF rect(0, height - cardHeight, cardWidth, cardHeight);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(rect, c.radius, c.radius);
    painter.fillPath(path, QColor::fromRgba(kCardColor));

    // The text block is centred in the inner height; in that example it starts 2.97 below the
    // padding.
    const QPointF textOrigin(c.padding, rect.top() + c.padding + (cardHeight - 2 * c.padding - textHeight) / 2);
    if (!laid.isEmpty()) {
        // The shadow: the texts in the shadow colour on a layer of their own, blurred, one down.
        const int margin = 2 * kCardShadowBlur;
        // The margin of 8 leaves room for the blur, whose three passes spread by 2 pixels each, 6
        // in all.
        QImage shadow(int(std::ceil(textWidth)) + 2 * margin, int(std::ceil(textHeight)) + 2 * margin,
                      QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(1);
        // The layer takes the image's resolution, so fonts given in points have the same pixel
        // size on both.
        shadow.setDotsPerMeterX(image.dotsPerMeterX());
        shadow.setDotsPerMeterY(image.dotsPerMeterY());
        shadow.fill(Qt::transparent);
        {
            // The inner block ends this painter before the blur writes to the layer's pixels.
            QPainter p(&shadow);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(QColor(Qt::black));
            drawCardTexts(p, laid, QPointF(margin, margin), c.lineGap);
        }
        blurCardShadow(shadow, kCardShadowBlur);
        painter.save();
        // Only the alpha of the shadow colour is used, 0x66 / 255 = 0.4, since the blurred layer
        // is already black.
        painter.setOpacity(qAlpha(kCardShadowColor) / 255.0);
        // Taking the margin off again puts the shadow under the text, one pixel lower. The white
        // text follows so that it lies on top.
        painter.drawImage(QPointF(textOrigin.x() - margin, textOrigin.y() - margin + kCardShadowOffset), shadow);
        painter.restore();

        painter.setPen(QColor(Qt::white));
        drawCardTexts(painter, laid, textOrigin, c.lineGap);
    }
    if (!logo.isNull()) {
        // Placed against the right padding, which leaves logoSpace between it and the widest text.
        const QRectF target(rect.right() - c.padding - c.logoWidth,
                            rect.top() + (cardHeight - c.logoHeight) / 2, c.logoWidth, c.logoHeight);
        painter.drawImage(target, logo);
    }
    return rect;
}

// With no lines and no logo the photo is still scaled, mirrored and encoded anew; only a failed
// step returns the input as it was.
QCoro::Task<QByteArray> WatermarkService::burn(QByteArray bytes, WatermarkData data, int maxSide,
                                               bool mirror, QImage logo)
{
    try {
        const Pixels decoded = co_await QtConcurrent::run(&WatermarkService::decodeWorker, bytes,
                                                          maxSide, mirror);
        if (decoded.width == 0)
            co_return bytes;
        const QList<WatermarkLine> lines = data.lines();
        Pixels painted;
        // Where text cannot be painted on a worker thread, the same function runs directly in this
        // coroutine and holds up its thread meanwhile.
        if (PhotoWatermark::threadedTextPainting())
            painted = co_await QtConcurrent::run(&paintCardWorker, decoded, lines, logo);
        else
            painted = paintCardWorker(decoded, lines, logo);
        if (painted.width == 0 || painted.rgba.isEmpty())
            co_return bytes;
        const QByteArray jpeg = co_await QtConcurrent::run(&PhotoWatermark::encodeWorker, painted.rgba,
                                                           painted.width, painted.height,
                                                           int(kJpegQuality));
        if (jpeg.isEmpty())
            co_return bytes;
        co_return jpeg;
    } catch (const std::exception&) {
        co_return bytes;
    }
}
