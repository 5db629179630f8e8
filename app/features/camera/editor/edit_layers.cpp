/*
 * Turns strokes and texts kept in picture units into pixels, through a transform the caller
 * supplies, so the same layers can be drawn at screen size or at saved size. strokeOutline gives a
 * stroke's path in units; drawStrokes paints the strokes in order onto a transparent layer and
 * lays that over the picture at the end. Texts are measured and drawn at one fixed layout size and
 * scaled afterwards, and textBox and textPlacement give callers the same box and position that
 * drawText uses.
 */
#include "features/camera/editor/edit_layers.h"

#include "theme/app_theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <cmath>

const QList<PaintMode>& paintModes()
{
    static const QList<PaintMode> modes{PaintMode::MoveZoom, PaintMode::Free,     PaintMode::Arrow,   PaintMode::Line,
                                        PaintMode::Rectangle, PaintMode::Circle,  PaintMode::Dashed,  PaintMode::DashDot,
                                        PaintMode::Hexagon,   PaintMode::Polygon, PaintMode::Pixelate, PaintMode::Blur,
                                        PaintMode::Eraser};
    return modes;
}

QString paintModeLabel(PaintMode mode)
{
    switch (mode) {
    case PaintMode::MoveZoom: return QStringLiteral("缩放");
    case PaintMode::Free: return QStringLiteral("自由线");
    case PaintMode::Arrow: return QStringLiteral("箭头");
    case PaintMode::Line: return QStringLiteral("直线");
    case PaintMode::Rectangle: return QStringLiteral("矩形");
    case PaintMode::Circle: return QStringLiteral("圆形");
    case PaintMode::Dashed: return QStringLiteral("虚线");
    case PaintMode::DashDot: return QStringLiteral("点划线");
    case PaintMode::Hexagon: return QStringLiteral("六边形");
    case PaintMode::Polygon: return QStringLiteral("多边形");
    case PaintMode::Pixelate: return QStringLiteral("马赛克");
    case PaintMode::Blur: return QStringLiteral("模糊");
    case PaintMode::Eraser: return QStringLiteral("橡皮");
    }
    return {};
}

const QList<ArrowHeads>& arrowHeadChoices()
{
    static const QList<ArrowHeads> choices{ArrowHeads::Start, ArrowHeads::End, ArrowHeads::Both};
    return choices;
}

QString arrowHeadsLabel(ArrowHeads heads)
{
    switch (heads) {
    case ArrowHeads::Start: return QStringLiteral("起点箭头");
    case ArrowHeads::End: return QStringLiteral("终点箭头");
    case ArrowHeads::Both: return QStringLiteral("双头箭头");
    }
    return {};
}

namespace {
// Stroke widths and text sizes are kept in thousandths of a unit: 12 is 0.012, or 48 pixels where
// a unit spans 4000.
double unitsOf(double thousandths) { return thousandths / 1000; }

// Two lines back from `tip`, away from `from`.
void addHead(QPainterPath& path, QPointF from, QPointF tip, double width)
{
    const QLineF shaft(tip, from);
    // An arrow of no length has no direction to set the barbs against.
    if (shaft.length() <= 0)
        return;
    // Four line widths, but at least 0.02 units so that thin arrows keep a visible head: width 10
    // gives 0.04, width 3 would give 0.012 and gets 0.02.
    const double length = std::max(unitsOf(width) * 4, 0.02);
    for (const double turn : {-28.0, 28.0}) {
        // The shaft runs from the tip backwards, so the barbs open 28° to either side of it,
        // behind the tip.
        QLineF barb = QLineF::fromPolar(length, shaft.angle() + turn);
        barb.translate(tip);
        path.moveTo(tip);
        path.lineTo(barb.p2());
    }
}

bool isArea(PaintMode mode)
{
    return mode == PaintMode::Pixelate || mode == PaintMode::Blur || mode == PaintMode::Eraser;
}

// Three box blurs along each axis: close to a Gaussian of about `radius`.
void boxBlur(QImage& image, int radius)
{
    // The image must have 32-bit pixels, since its lines are read as QRgb, and at least one pixel
    // each way. obscured converts the format, and drawStrokes skips empty areas.
    const int w = image.width();
    const int h = image.height();
    QList<QRgb> line;
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        line.resize(length);
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
            };
            // The pass writes over the pixels it averages, so it reads from this copy of the line.
            for (int i = 0; i < length; ++i)
                line[i] = at(i);
            long sum[4] = {0, 0, 0, 0};
            auto add = [&](QRgb c, int sign) {
                sum[0] += sign * qRed(c);
                sum[1] += sign * qGreen(c);
                sum[2] += sign * qBlue(c);
                sum[3] += sign * qAlpha(c);
            };
            // The first window, centred on pixel 0, repeats the edge pixel beyond the end. With
            // radius 1 and the values 10, 20, 60 it sums 10 + 10 + 20 = 40.
            for (int i = -radius; i <= radius; ++i)
                add(line[std::clamp(i, 0, length - 1)], 1);
            const int n = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                at(i) = qRgba(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n), int(sum[3] / n));
                // The window slides by one pixel in and one out, so the cost per pixel doesn't
                // grow with the radius. In the same example the sums go 40, 90, 140 and the
                // results are 13, 30, 46.
                add(line[std::clamp(i + radius + 1, 0, length - 1)], 1);
                add(line[std::clamp(i - radius, 0, length - 1)], -1);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// The picture under `area` made coarse (pixelate) or soft (blur), as an image to draw at
// `area`'s top left.
QImage obscured(const QImage& picture, QRect area, PaintMode mode, double unitPixels)
{
    // In premultiplied form the averages are weighted by alpha, so transparent pixels add no
    // colour of their own.
    const QImage part = picture.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (mode == PaintMode::Pixelate) {
        // The blocks grow with the output, so the effect covers the same share of the picture at
        // any size: 4000 pixels per unit give blocks of 80, and an area 400 wide gets 5 of them.
        const int cell = std::max(2, int(std::lround(unitPixels * 0.02)));
        const QSize coarse(std::max(1, part.width() / cell), std::max(1, part.height() / cell));
        // Smooth scaling down averages each block; fast scaling back up repeats that colour with
        // hard edges.
        return part.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(part.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    QImage soft = part;
    boxBlur(soft, std::max(1, int(std::lround(unitPixels * 0.006))));
    return soft;
}
} // namespace

QPainterPath strokeOutline(const PaintStroke& s)
{
    QPainterPath path;
    if (s.points.isEmpty())
        return path;
    const QPointF a = s.points.first();
    const QPointF b = s.points.last();
    // Normalized, so a shape can be dragged out in any direction.
    const QRectF box = QRectF(a, b).normalized();
    switch (s.mode) {
    case PaintMode::MoveZoom: break;
    case PaintMode::Free:
    case PaintMode::Pixelate:
    case PaintMode::Blur:
    case PaintMode::Eraser:
        path.moveTo(a);
        for (const QPointF& p : s.points.mid(1))
            path.lineTo(p);
        // A path with only a starting point counts as empty and drawStrokes would skip it; a tiny
        // line with round caps shows as a dot.
        if (s.points.size() == 1)
            path.lineTo(a + QPointF(1e-6, 0)); // a dot
        break;
    case PaintMode::Arrow:
        path.moveTo(a);
        path.lineTo(b);
        // Both passes this test and the next one, so it gets a head at each end.
        if (s.heads != ArrowHeads::Start)
            addHead(path, a, b, s.width);
        if (s.heads != ArrowHeads::End)
            addHead(path, b, a, s.width);
        break;
    case PaintMode::Line:
    case PaintMode::Dashed:
    case PaintMode::DashDot:
        path.moveTo(a);
        path.lineTo(b);
        break;
    case PaintMode::Rectangle: path.addRect(box); break;
    case PaintMode::Circle: path.addEllipse(box); break;
    case PaintMode::Hexagon: {
        QPolygonF corners;
        // Corners lie every 60° on the ellipse inside the box, starting at its right side. In a
        // box of 0.2 × 0.1 the first is (0.1, 0) from the centre and the second about (0.05,
        // 0.043).
        for (int k = 0; k < 6; ++k)
            corners << box.center()
                    + QPointF(box.width() / 2 * std::cos(qDegreesToRadians(60.0 * k)),
                              box.height() / 2 * std::sin(qDegreesToRadians(60.0 * k)));
        path.addPolygon(corners);
        path.closeSubpath();
        break;
    }
    case PaintMode::Polygon:
        path.addPolygon(QPolygonF(s.points));
        // Two points stay a plain line; the shape closes from the third on.
        if (s.points.size() > 2)
            path.closeSubpath();
        break;
    }
    return path;
}

void drawStrokes(QImage& out, const QList<PaintStroke>& strokes, const QTransform& toOut)
{
    if (strokes.isEmpty())
        return;
    const double unitPixels = std::sqrt(std::abs(toOut.determinant()));
    // Strokes go onto a layer of their own so that the eraser takes them away and leaves the
    // picture.
    QImage layer(out.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    for (const PaintStroke& s : strokes) {
        const QPainterPath outline = strokeOutline(s);
        // Strokes without points and the MoveZoom mode end here.
        if (outline.isEmpty())
            continue;
        if (s.mode == PaintMode::Pixelate || s.mode == PaintMode::Blur) {
            QPainterPathStroker brush;
            brush.setWidth(unitsOf(s.width));
            brush.setCapStyle(Qt::RoundCap);
            brush.setJoinStyle(Qt::RoundJoin);
            // The brush is widened in units and mapped afterwards, so its width scales with the
            // picture like its path.
            const QPainterPath area = toOut.map(brush.createStroke(outline));
            // Rounded outwards to whole pixels and cut to the image; a stroke wholly outside has
            // nothing to draw.
            const QRect bounds = area.boundingRect().toAlignedRect().intersected(out.rect());
            if (bounds.isEmpty())
                continue;
            // The effect works on the picture together with the strokes before it, so it hides
            // those too, while strokes made later stay sharp on top.
            QImage beneath = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter(&beneath).drawImage(0, 0, layer);
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipPath(area);
            // The treated patch goes onto the layer, not into the picture, so a later eraser
            // stroke can uncover what was there.
            p.drawImage(bounds.topLeft(), obscured(beneath, bounds, s.mode, unitPixels));
            continue;
        }
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(toOut);
        QPen pen(s.color, unitsOf(s.width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Qt measures dashes in pen widths: at width 10, which is 0.01 units, the dashes are 0.03
        // long and the gaps 0.025.
        if (s.mode == PaintMode::Dashed)
            pen.setDashPattern({3, 2.5});
        else if (s.mode == PaintMode::DashDot)
            pen.setDashPattern({4, 2, 0.6, 2});
        // Round caps would lengthen each dash by half a width at both ends and narrow a gap of 2.5
        // widths to 1.5.
        if (s.mode == PaintMode::Dashed || s.mode == PaintMode::DashDot)
            pen.setCapStyle(Qt::FlatCap);
        if (s.mode == PaintMode::Eraser) {
            // Clears the layer to transparent under the brush. The stroke's own opacity is left
            // out here, so one pass erases completely.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            pen.setColor(Qt::black);
        } else {
            p.setOpacity(s.opacity);
        }
        // What remains is the closed shapes: rectangle, circle, hexagon and polygon.
        const bool filled = s.fill && !isArea(s.mode) && s.mode != PaintMode::Free && s.mode != PaintMode::Arrow
            && s.mode != PaintMode::Line && s.mode != PaintMode::Dashed && s.mode != PaintMode::DashDot;
        p.setPen(pen);
        p.setBrush(filled ? QBrush(s.color) : Qt::NoBrush);
        p.drawPath(outline);
    }
    QPainter(&out).drawImage(0, 0, layer);
}

namespace {
// Texts are laid out at this pixel size and scaled to their own.
constexpr double kLayoutPixels = 100;
constexpr double kPadding = 0.25; // of the font size, around a text's background

QFont layoutFont()
{
    QFont font;
    font.setFamilies(appFontFamilies());
    font.setPixelSize(int(kLayoutPixels));
    font.setWeight(QFont::DemiBold);
    return font;
}

// Vertical alignment bits are dropped: the box is made to the text's height, so only the
// horizontal choice matters, between lines of different length.
int alignFlags(const TextLayer& layer) { return int(layer.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop; }

QRectF layoutBox(const TextLayer& layer)
{
    // An empty text is measured as a space, which gives its box the height of a line instead of
    // none.
    const QString shown = layer.text.isEmpty() ? QStringLiteral(" ") : layer.text;
    // The huge rectangle keeps long lines from being limited; just the size of the result is used.
    const QRectF r = QFontMetricsF(layoutFont()).boundingRect(QRectF(0, 0, 1e6, 1e6), alignFlags(layer), shown);
    const double pad = kLayoutPixels * kPadding;
    // Centred on the origin, so that textPlacement turns and scales the text around its own
    // centre.
    return QRectF(-r.width() / 2 - pad, -r.height() / 2 - pad, r.width() + 2 * pad, r.height() + 2 * pad);
}
} // namespace

QRectF textBox(const TextLayer& layer)
{
    const QRectF r = layoutBox(layer);
    // At size 50 a layout pixel is 0.05 / 100 = 0.0005 units, so the padding of 25 layout pixels
    // becomes 0.0125 units.
    const double k = unitsOf(layer.size) / kLayoutPixels;
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

QTransform textPlacement(const TextLayer& layer)
{
    QTransform t;
    // Applied in reverse order: scale, rotate, then move to the centre. Moving first would swing
    // the text around the picture's origin.
    t.translate(layer.centre.x(), layer.centre.y());
    t.rotate(layer.rotation);
    t.scale(layer.scale, layer.scale);
    return t;
}

void drawText(QPainter& p, const TextLayer& layer, const QTransform& toOut)
{
    if (layer.text.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double k = unitsOf(layer.size) / kLayoutPixels;
    QTransform t;
    t.scale(k, k);
    // Replaces the painter's transform instead of adding to it, so toOut has to lead all the way
    // to the painter's own surface. The order is layout pixels, units, placement, output.
    p.setTransform(t * textPlacement(layer) * toOut);
    const QRectF box = layoutBox(layer);
    QColor ink = layer.color;
    if (layer.background) {
        p.setPen(Qt::NoPen);
        p.setBrush(layer.color);
        p.drawRoundedRect(box, kLayoutPixels * 0.2, kLayoutPixels * 0.2);
        // The background takes the text's colour, so the letters need a contrasting one: pure red
        // has a lightness of 0.5 and gets white, a light grey of 200 has about 0.78 and gets
        // black.
        ink = layer.color.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
    }
    p.setFont(layoutFont());
    p.setPen(ink);
    const double pad = kLayoutPixels * kPadding;
    // Taking the padding off again leaves the rectangle as measured. Font and flags must stay
    // those of layoutBox, or the text would no longer fit its box.
    p.drawText(box.adjusted(pad, pad, -pad, -pad), alignFlags(layer), layer.text);
    p.restore();
}
