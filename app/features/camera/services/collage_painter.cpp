/*
 * Measures the collage report and draws it. A string and a style become a laid text whose size is
 * known before anything is painted; header, grid and note band are stacked downwards from those
 * sizes, and the painting walks the finished result. The height function adds up the same pieces
 * without placing them, so a gap changed in one has to be changed in the other. Layout reads the
 * width of the canvas and ignores its height, so a caller asks for the height first and makes the
 * canvas from it.
 */
#include "features/camera/services/collage_painter.h"

#include "theme/app_theme.h"
#include "core/clock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace collage;

namespace {

// Texts are measured at a fixed 96 dpi, so a size in pixels is exact whatever screen there is.
constexpr double kPointsPerPixel = 72.0 / 96.0;

// One image per thread, since a collage may be laid out on a worker while another thread measures
// too. Nothing is painted on it; its resolution is what counts, because it fixes how many pixels a
// point is.
QPaintDevice* metricsDevice()
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
        return image;
    }();
    return &device;
}

QFont textFont(const CollageTextStyle& style)
{
    QFont font;
    font.setFamilies(appFontFamilies());
    // At W = 1440 the title's 80.64 pixels become 60.48 points. The floor keeps a zero size valid,
    // as Qt rejects point sizes of 0 and below.
    font.setPointSizeF(std::max(0.01, style.size * kPointsPerPixel));
    font.setWeight(QFont::Weight(style.weight));
    return font;
}

// Runs the line breaking at the style's width; the number of lines made, stopping after `limit`.
int breakLines(QTextLayout& layout, const CollageTextStyle& style, int limit)
{
    const double lineBox = style.size * style.lineHeight;
    int count = 0;
    layout.beginLayout();
    while (count < limit) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set first: it decides which text the line holds, and with that the
        // height centred below. For size 80.64 and factor 1.3 the boxes start at 0, 104.832 and so
        // on.
        line.setLineWidth(std::max(0.0, style.maxWidth));
        // The glyphs centred in a line box of the fixed height.
        line.setPosition(QPointF(0, count * lineBox + (lineBox - line.height()) / 2));
        ++count;
    }
    layout.endLayout();
    return count;
}

std::shared_ptr<QTextLayout> makeLayout(const QString& text, const QFont& font, const CollageTextStyle& style)
{
    auto layout = std::make_shared<QTextLayout>(text, font, metricsDevice());
    QTextOption option;
    // Breaks between words where possible and inside a word that is wider than a whole line, so a
    // long unbroken string still wraps.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(style.centred ? Qt::AlignHCenter : Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    return layout;
}

} // namespace

// Lays the text out with room for one line too many, which is how overflow is noticed: with
// maxLines 2, a count of 3 means the text is cut and laid out again. Empty text gets a layout here
// too, so isEmpty() is false for it; callers that want no text keep a default-constructed object.
LaidText::LaidText(const QString& source, const CollageTextStyle& style) : m_colour(style.colour)
{
    QString text = source;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // QTextLayout breaks at the line separator, not at "\n". The "\r\n" pairs are folded before
    // this, or a stray "\r" would stay in the text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = textFont(style);
    const int limit = std::max(1, style.maxLines);
    m_layout = makeLayout(text, font, style);
    int lines = breakLines(*m_layout, style, limit + 1);
    if (lines > limit) {
        // More text than lines: keep the first lines, and close the last kept one with "…"
        // when asked to.
        const int lastStart = m_layout->lineAt(limit - 1).textStart();
        QString kept = text.left(lastStart);
        if (style.ellipsis) {
            // The last kept line, shortened until it and "…" fit the width.
            QString last = text.mid(lastStart, m_layout->lineAt(limit).textStart() - lastStart);
            // Without this the "…" would land after the break, on a line past the limit, and
            // vanish. For "A", "B", "C" on three lines and a limit of 2, the last line goes from
            // "B" plus separator to "B…".
            last.remove(QChar::LineSeparator);
            const QFontMetricsF metrics(font, metricsDevice());
            const QString mark(QChar(0x2026));
            // Measured together with the mark at each step. If nothing fits, the line ends up as
            // the mark alone.
            while (!last.isEmpty() && metrics.horizontalAdvance(last + mark) > style.maxWidth)
                last.chop(1);
            kept += last + mark;
        } else {
            kept = text.left(m_layout->lineAt(limit).textStart());
            // Drops the breaks at the end of the cut, so trailing blank lines add no height.
            while (kept.endsWith(QChar::LineSeparator))
                kept.chop(1);
        }
        m_layout = makeLayout(kept, font, style);
        // Bounded again, because the shortened text may wrap differently from the first pass.
        lines = std::min(limit, breakLines(*m_layout, style, limit));
    }
    m_lines = lines;
    double width = 0;
    for (int i = 0; i < lines; ++i)
        width = std::max(width, m_layout->lineAt(i).naturalTextWidth());
    if (style.centred)
        width = style.maxWidth;
    // The height counts line boxes, not glyphs: two title lines at W = 1440 give 2 × 80.64 × 1.3 =
    // 209.664. The width is that of the widest line, held between 0 and maxWidth.
    m_size = QSizeF(std::min(width, std::max(0.0, style.maxWidth)), lines * style.size * style.lineHeight);
}

// Reads the lines back from the layout, which after a cut holds the shortened text and not the
// source. A forced break belongs to the line it closes, so it is taken out before the lines are
// joined.
QString LaidText::shownText() const
{
    if (!m_layout)
        return {};
    QStringList lines;
    const QString text = m_layout->text();
    for (int i = 0; i < m_lines; ++i) {
        const QTextLine line = m_layout->lineAt(i);
        lines.append(text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator));
    }
    return lines.join(QLatin1Char('\n'));
}

// The lines carry positions relative to the text's own corner, and `offset` moves them all
// together. It has to be set before this call; a text without a layout draws nothing.
void LaidText::paint(QPainter& painter) const
{
    if (!m_layout)
        return;
    painter.save();
    painter.setPen(m_colour);
    for (int i = 0; i < m_lines; ++i)
        m_layout->lineAt(i).draw(&painter, offset);
    painter.restore();
}

// Read from the clock at each layout of the header; the spec carries no date.
QString collageDateText()
{
    const QDate today = Clock::now().date();
    return QStringLiteral("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day());
}

namespace {

struct Header {
    QRectF logoRect;
    LaidText title;
    LaidText reporter;
    LaidText date;
    QRectF rule;
    double bottom = 0;
};

// Places the header from top to bottom: logo and title in one row, reporter and date in the next,
// then the rule. The date is laid out before the reporter because the reporter gets the width the
// date leaves.
Header layoutHeader(const CollageSpec& spec, const QImage& logo, double W)
{
    const double h = kRowHeight * W;
    const double m = kMargin * W;
    const double g = kGap * W;
    const bool hasLogo = !logo.isNull() && logo.height() > 0;
    // The logo is scaled to the row height and keeps its shape: 400 × 200 at W = 1440 becomes 216
    // × 108.
    const double lw = hasLogo ? logo.width() * h / logo.height() : 0;
    const double xTitle = hasLogo ? m + lw + kLogoGap * W : m;
    Header header;

    const QString trimmedTitle = spec.title.trimmed();
    // The title also stays clear of the ribbon. With that 216-pixel logo it starts at 321.12 and
    // may be about 849 wide.
    const CollageTextStyle titleStyle{.colour = QColor::fromRgba(kTitleColour), .size = 0.056 * W, .weight = 700,
                                      .maxLines = 2, .maxWidth = W - m - xTitle - kRibbonReach * W};
    header.title = LaidText(trimmedTitle.isEmpty() ? QStringLiteral("拼图汇报") : trimmedTitle, titleStyle);
    header.title.offset = QPointF(xTitle, m + (h - header.title.height()) / 2);
    // The next row starts below the taller of the two: at W = 1440 that is 108 for a one-line
    // title (104.832) and 209.664 for two lines.
    const double r = std::max(h, header.title.height());

    header.date = LaidText(collageDateText(), {.colour = QColor::fromRgba(kMutedColour), .size = 0.032 * W,
                                                  .maxLines = 1, .maxWidth = 0.3 * W});
    const double dw = header.date.width();
    const double y2 = m + r + 1.2 * g;
    const QString reporter = spec.reporter.trimmed();
    if (!reporter.isEmpty()) {
        header.reporter = LaidText(QStringLiteral("汇报人：") + reporter,
                                   {.colour = QColor::fromRgba(kMutedColour), .size = 0.036 * W, .maxLines = 1,
                                    .maxWidth = std::max(0.0, W - m - dw - m - kReporterGap * W)});
        header.reporter.offset = QPointF(m, y2);
    }
    // The row is as high as its taller text, and the date is centred in it. At W = 1440 the
    // reporter line is 67.392 high and the date 59.904, so the date sits 3.744 lower.
    const double lh = std::max(header.reporter.isEmpty() ? 0.0 : header.reporter.height(), header.date.height());
    header.date.offset = QPointF(W - m - dw, y2 + (lh - header.date.height()) / 2);
    header.rule = QRectF(QPointF(m, y2 + lh + 1.1 * g), QPointF(W - m, y2 + lh + 1.1 * g + kRuleHeight * W));
    if (hasLogo)
        header.logoRect = QRectF(QPointF(m, m), QPointF(m + lw, m + h));
    header.bottom = header.rule.bottom() + 1.8 * g;
    return header;
}

// Expects a trimmed, non-blank note, which both callers check. The band height and the final
// layout both come from here, so they agree on the wrapping.
LaidText layoutNote(const QString& trimmedNote, double W)
{
    return LaidText(trimmedNote, {.colour = QColor::fromRgba(kNoteColour), .size = 0.034 * W,
                                  .maxLines = kNoteMaxLines,
                                  .maxWidth = W - 2 * kMargin * W - 2 * kBandPadding * W, .ellipsis = false});
}

// At W = 1440 a line takes 63.648 and the padding 86.4. Five lines need 404.64 and get the minimum
// of 432; six need 468.288 and make the band grow.
double noteBandHeight(const QString& note, double W)
{
    const QString trimmed = note.trimmed();
    if (trimmed.isEmpty())
        return kBandMinHeight * W;
    return std::max(kBandMinHeight * W, layoutNote(trimmed, W).height() + 2 * kBandPadding * W);
}

// Has to match the arithmetic of gridRects, or the note band would overlap the cells or drift from
// them. Two columns and two rows at W = 1440 give cells of 645.12 × 860.16 and a height of
// 1740.48.
double gridHeight(CollageLayout layout, double W)
{
    const double g = kGap * W;
    const int cols = collageLayoutCols(layout);
    const int rows = collageLayoutRows(layout);
    const double cellWidth = (W - 2 * kMargin * W - (cols - 1) * g) / cols;
    return rows * (cellWidth / kCellAspect) + (rows - 1) * g;
}

// The grey goes down first and the whole image is fitted over it, so an image of another shape
// leaves grey at two sides. A null image leaves the plain grey cell, which the video base layer
// relies on. The save and restore keep the rounded clip from reaching later drawing.
void paintCell(QPainter& painter, const QRectF& rect, const QImage& image, double radius)
{
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(rect, QColor::fromRgba(kCellColour));
    if (!image.isNull() && image.height() > 0)
        painter.drawImage(containFit(rect, double(image.width()) / image.height()), image);
    painter.restore();
}

// A Gaussian blur of every channel, done in two passes; the image grows by nothing (callers
// leave a margin of three sigmas).
QImage gaussianBlur(const QImage& source, double sigma)
{
    if (sigma <= 0)
        return source;
    // Three sigmas hold nearly all of the curve. The ribbon's 5.76 at W = 1440 gives radius 18 and
    // 37 weights, which are then divided by their sum so that the blur keeps the overall opacity.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= sum;
    // Premultiplied pixels can be averaged channel by channel, since each colour already carries
    // its own alpha.
    QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = in.width();
    const int h = in.height();
    const auto pass = [&](const QImage& from, bool horizontal) {
        QImage to(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<QRgb*>(to.scanLine(y));
            for (int x = 0; x < w; ++x) {
                double a = 0, r = 0, gr = 0, b = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = horizontal ? x + i : x;
                    const int sy = horizontal ? y : y + i;
                    // Pixels outside count as transparent and the weights are not rescaled, so
                    // anything close to the border fades out. That is why the margin is needed.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const QRgb p = reinterpret_cast<const QRgb*>(from.constScanLine(sy))[sx];
                    const double k = kernel[size_t(i + radius)];
                    a += k * qAlpha(p);
                    r += k * qRed(p);
                    gr += k * qGreen(p);
                    b += k * qBlue(p);
                }
                out[x] = qRgba(int(std::lround(r)), int(std::lround(gr)), int(std::lround(b)), int(std::lround(a)));
            }
        }
        return to;
    };
    // A Gaussian splits into a horizontal and a vertical pass: 2 × 37 samples a pixel instead of
    // 37 × 37.
    return pass(pass(in, true), false);
}

void paintRibbon(QPainter& painter, QSizeF size)
{
    const double W = size.width();
    const double t = kRibbonThickness * W;
    const double b = kRibbonHalf * W;
    // One line in practice; the width is exactly the band's length, the text centred in it.
    LaidText text(QStringLiteral("Olvar"), {.colour = Qt::white, .size = 0.85 * t, .weight = 900,
                                            .maxLines = kNoteMaxLines, .maxWidth = 2 * b,
                                            .ellipsis = false, .lineHeight = 1.0, .centred = true});
    painter.save();
    painter.translate(W, 0);
    painter.rotate(45);
    // In axes turned by 45° about the top-right corner, y is the distance from that corner. The
    // band's outer edge, from (-b, b) to (b, b), then runs exactly from the top edge of the canvas
    // to its right edge, b·√2 away from the corner on each.
    const QRectF band(QPointF(-b, b - t), QPointF(b, b));

    // The shadow, blurred in a small image of its own: the band moved down by 1.5 pixels.
    const double sigma = kShadowSigma * W;
    const QRectF shadow = band.translated(0, kShadowOffsetPx);
    // One pixel more than the blur's reach, so the shadow is not cut off. At W = 1440 the margin
    // is 19.
    const double margin = std::ceil(3 * sigma) + 1;
    const QRectF area = shadow.adjusted(-margin, -margin, margin, margin);
    QImage blurred(int(std::ceil(area.width())), int(std::ceil(area.height())), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    {
        // This painter lives in a block of its own because it must have finished before the image
        // is blurred and replaced.
        QPainter p(&blurred);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(shadow.translated(-area.topLeft()), QColor::fromRgba(kShadowColour));
    }
    blurred = gaussianBlur(blurred, sigma);
    painter.drawImage(area.topLeft(), blurred);

    painter.fillRect(band, QColor::fromRgba(kRibbonColour));
    text.offset = QPointF(-b, b - t + (t - text.height()) / 2);
    text.paint(painter);
    painter.restore();
}

} // namespace

// Starts from the full width and falls back to the full height when that is too tall. In 300 ×
// 400, aspect 1.5 gives 300 × 200, while 0.5 would need a height of 600 and so becomes 200 × 400.
// The negated test also catches a NaN aspect.
QRectF containFit(const QRectF& rect, double aspect)
{
    if (!(aspect > 0))
        return rect;
    double width = rect.width();
    double height = width / aspect;
    if (height > rect.height()) {
        height = rect.height();
        width = aspect * height;
    }
    QRectF fitted(0, 0, width, height);
    fitted.moveCenter(rect.center());
    return fitted;
}

// The cell size follows from the width of `rect` alone; its height is not used. With three
// columns, index 5 lands in column 2 of row 1. The order matters, since images and the video index
// refer to cells by it.
QList<CollageCell> gridRects(const QRectF& rect, CollageLayout layout, double gap)
{
    const int cols = collageLayoutCols(layout);
    const double cellWidth = (rect.width() - (cols - 1) * gap) / cols;
    const double cellHeight = cellWidth / kCellAspect;
    QList<CollageCell> cells;
    for (int i = 0; i < collageLayoutCells(layout); ++i) {
        const int column = i % cols;
        const int row = i / cols;
        cells.append({QRectF(rect.left() + column * (cellWidth + gap), rect.top() + row * (cellHeight + gap),
                             cellWidth, cellHeight)});
    }
    return cells;
}

// Turns the spec into final positions without painting, so the video composer can ask for a cell's
// place and get the one that was painted.
CollageLayoutResult layoutCollage(QSizeF size, const CollageSpec& spec, const QImage& logo)
{
    const double W = size.width();
    const double m = kMargin * W;
    const double g = kGap * W;
    Header header = layoutHeader(spec, logo, W);
    CollageLayoutResult out;
    out.logo = logo;
    out.logoRect = header.logoRect;
    out.title = header.title;
    out.reporter = header.reporter;
    out.date = header.date;
    out.rule = header.rule;
    out.headerBottom = header.bottom;

    const double gridTop = header.bottom;
    const double gridBottom = gridTop + gridHeight(spec.layout, W);
    for (const CollageCell& cell : gridRects(QRectF(QPointF(m, gridTop), QPointF(W - m, gridBottom)), spec.layout, g))
        out.cells.append(cell.rect);

    out.noteBand = QRectF(m, gridBottom + 1.8 * g, W - 2 * m, noteBandHeight(spec.note, W));
    const QString note = spec.note.trimmed();
    if (!note.isEmpty()) {
        out.note = layoutNote(note, W);
        out.note.offset = out.noteBand.topLeft() + QPointF(kBandPadding * W, kBandPadding * W);
    }
    return out;
}

// For a one-line title, no reporter, two columns by two rows and a short note at width 1440, the
// header ends at 322.56 and the whole height is 2632.416.
double collageHeight(const CollageSpec& spec, const QImage& logo, double width)
{
    const double g = kGap * width;
    // 1.8 g more below the band than the layout places: the white under the band is m + 1.8 g.
    return layoutHeader(spec, logo, width).bottom + 1.8 * g + gridHeight(spec.layout, width) + 1.8 * g
        + noteBandHeight(spec.note, width) + kMargin * width;
}

// Paints from back to front, with the ribbon last so that it lies over everything else. Cells
// without an image in the list get a null one, and images beyond the last cell are ignored.
void paintCollage(QPainter& painter, QSizeF size, const CollageSpec& spec, const QImage& logo)
{
    const double W = size.width();
    const CollageLayoutResult laid = layoutCollage(size, spec, logo);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    if (!laid.logoRect.isEmpty() && !laid.logo.isNull())
        painter.drawImage(laid.logoRect, laid.logo);
    laid.title.paint(painter);
    laid.reporter.paint(painter);
    laid.date.paint(painter);
    painter.fillRect(laid.rule, QColor::fromRgba(kGold));
    for (qsizetype i = 0; i < laid.cells.size(); ++i)
        paintCell(painter, laid.cells[i], i < spec.images.size() ? spec.images[i] : QImage(), kCellRadius * W);
    QPainterPath band;
    band.addRoundedRect(laid.noteBand, kBandRadius * W, kBandRadius * W);
    painter.fillPath(band, QColor::fromRgba(kBandColour));
    laid.note.paint(painter);
    paintRibbon(painter, size);
    painter.restore();
}

// Compares the image list by shared storage and the logo by cache key, which is cheap and looks at
// no pixels. A list rebuilt with equal images therefore counts as a change.
bool CollagePainter::shouldRepaint(const CollagePainter& old) const
{
    const bool same = spec.layout == old.spec.layout && spec.title == old.spec.title
        && spec.reporter == old.spec.reporter && spec.note == old.spec.note
        && spec.images.isSharedWith(old.spec.images) && logo.cacheKey() == old.logo.cacheKey();
    return !same;
}
