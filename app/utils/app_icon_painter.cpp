/*
 * Turns a canvas size into a layered picture. The constructor works out the centre and the
 * headframe's top and feet once, and the drawing steps place their shapes by these and by
 * fractions of the width and height. paint() runs the steps from back to front, later ones
 * covering parts of earlier ones, so their order is part of the picture. The small fill and
 * outline helpers leave their pen and brush set on the shared painter, so a step must set what it
 * needs again after calling one.
 */
#include "utils/app_icon_painter.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// `opacity` runs from 0 to 1. fromRgb() ignores any alpha bits in `rgb`, so a plain 0xRRGGBB value
// will do.
QColor iconRgb(QRgb rgb, qreal opacity = 1.0)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(opacity);
    return c;
}

// Here alpha counts from 0 to 255: 0x88 is 136, a little over half opaque.
QColor iconRgbAlpha(QRgb rgb, int alpha)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}

// Lines end flat unless a part of the drawing asks for round ends.
QPen iconLinePen(const QColor& color, qreal width, Qt::PenCapStyle cap = Qt::FlatCap)
{
    QPen pen(color, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QRectF iconCentredRect(QPointF centre, qreal width, qreal height)
{
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

void iconFillRounded(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
}

// The stroke is centred on the edge of `rect`, so half of `width` falls outside it.
void iconOutlineRounded(QPainter& p, const QRectF& rect, qreal radius, const QColor& color, qreal width)
{
    p.setPen(iconLinePen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect, radius, radius);
}

void iconFillDisc(QPainter& p, QPointF centre, qreal radius, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
}

} // namespace

// Members initialise in the order the class declares them, so m_h and m_cy must stay declared
// before m_top and m_feet, which are computed from them. A 100 × 100 canvas gives m_top = 50 - 32
// = 18 and m_feet = 50 + 6 = 56.
AppIconPainter::AppIconPainter(const QSizeF& size)
    : m_w(size.width()),
      m_h(size.height()),
      m_cx(size.width() / 2),
      m_cy(size.height() / 2),
      m_top(m_cy - 0.32 * m_h),
      m_feet(m_cy + 0.06 * m_h)
{
}

QImage AppIconPainter::image(int edge)
{
    QImage out(edge, edge, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels and the rounded background leaves the corners unpainted,
    // so they have to be cleared first.
    out.fill(Qt::transparent);
    QPainter p(&out);
    AppIconPainter(QSizeF(edge, edge)).paint(p);
    return out;
}

void AppIconPainter::paint(QPainter& painter) const
{
    // The steps change pen, brush and render hint; the save and restore pair gives the caller's
    // own settings back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    drawDistantRidge(painter);
    drawHeadframe(painter);
    // Has to follow the ridge and the headframe: its opaque wall hides the ridge's middle, and its
    // roof covers the lower ends of the inner struts.
    drawDispatchBuilding(painter);
    drawSignalLights(painter);
    painter.restore();
}

void AppIconPainter::drawBackground(QPainter& p) const
{
    QLinearGradient sky(0, 0, 0, m_h);
    sky.setColorAt(0, iconRgb(0x1A2A4A));
    sky.setColorAt(1, iconRgb(0x2D1F3D));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0, 0, m_w, m_h), 0.18 * m_w, 0.18 * m_w);
}

void AppIconPainter::drawDistantRidge(QPainter& p) const
{
    const qreal w = m_w;
    const qreal h = m_h;
    const qreal y0 = m_cy + 0.12 * h;
    QPainterPath ridge(QPointF(0, y0 + 0.08 * h));
    // The first point of each quadTo only pulls the curve towards it; the ridge passes through the
    // second. On a 100 × 100 canvas y0 is 62, and the line starts at 70 and passes through 62, 59
    // and 64.
    ridge.quadTo(QPointF(0.15 * w, y0 - 0.05 * h), QPointF(0.28 * w, y0));
    ridge.quadTo(QPointF(0.42 * w, y0 + 0.04 * h), QPointF(0.55 * w, y0 - 0.03 * h));
    ridge.quadTo(QPointF(0.70 * w, y0 + 0.06 * h), QPointF(w, y0 + 0.02 * h));
    ridge.lineTo(w, y0 + 0.10 * h);
    ridge.lineTo(0, y0 + 0.10 * h);
    ridge.closeSubpath();

    QLinearGradient haze(0, y0 - 0.06 * h, 0, y0 + 0.10 * h);
    haze.setColorAt(0, iconRgb(0x2A3050, 0.6));
    haze.setColorAt(1, iconRgb(0x1A1D2E, 0.3));
    p.setPen(Qt::NoPen);
    p.setBrush(haze);
    p.drawPath(ridge);
}

void AppIconPainter::drawHeadframe(QPainter& p) const
{
    const qreal w = m_w;
    const qreal cx = m_cx;
    const qreal yT = m_top;
    const qreal yF = m_feet;
    const qreal yM = (yT + yF) / 2;
    const auto xl = [&](qreal t) { return cx - 0.35 * w + 0.30 * w * t; };
    const auto xr = [&](qreal t) { return cx + 0.35 * w - 0.30 * w * t; };
    const auto y = [&](qreal t) { return yT + t * (yF - yT); };

    const QColor gold = iconRgb(0xD4A843);
    const QColor darkGold = iconRgb(0xB8912E);
    drawSteelBeam(p, gold, {cx - 0.35 * w, yF}, {cx - 0.075 * w, yT}, 0.018 * w);
    drawSteelBeam(p, gold, {cx + 0.35 * w, yF}, {cx + 0.075 * w, yT}, 0.018 * w);
    // The inner struts stop halfway up, at 37 on a 100 × 100 canvas, while the outer legs go on to
    // 18.
    drawSteelBeam(p, darkGold, {cx - 0.175 * w, yF}, {cx - 0.05 * w, yM}, 0.012 * w);
    drawSteelBeam(p, darkGold, {cx + 0.175 * w, yF}, {cx + 0.05 * w, yM}, 0.012 * w);

    for (int k = 1; k <= 4; ++k) {
        const qreal t = k / 5.0;
        drawSteelBeamH(p, y(t), xl(t), xr(t));
    }

    p.setPen(iconLinePen(iconRgb(0x556677), 0.004 * w));
    for (const auto& [t1, t2] : std::array<std::pair<qreal, qreal>, 2>{{{1 / 5.0, 2 / 5.0}, {3 / 5.0, 4 / 5.0}}}) {
        p.drawLine(QPointF(xl(t1), y(t1)), QPointF(xr(t1), y(t2)));
        p.drawLine(QPointF(xr(t1), y(t1)), QPointF(xl(t1), y(t2)));
    }

    // Comes last so that the wheel lies over the leg tops, which end 0.075 w either side of the
    // axle, inside its 0.09 w radius.
    drawHeadframeWheel(p);
}

void AppIconPainter::drawSteelBeam(QPainter& p, const QColor& color, QPointF from, QPointF to, qreal width)
{
    p.setPen(iconLinePen(color, width, Qt::RoundCap));
    p.drawLine(from, to);
    QColor highlight = color;
    highlight.setAlphaF(0.4);
    const QPointF shift(0.25 * width, 0);
    p.setPen(iconLinePen(highlight, 0.35 * width, Qt::RoundCap));
    p.drawLine(from + shift, to + shift);
}

void AppIconPainter::drawSteelBeamH(QPainter& p, qreal y, qreal left, qreal right) const
{
    p.setPen(iconLinePen(iconRgb(0xB8912E), 0.008 * m_w, Qt::RoundCap));
    p.drawLine(QPointF(left, y), QPointF(right, y));
}

void AppIconPainter::drawHeadframeWheel(QPainter& p) const
{
    const QPointF centre(m_cx, m_top);
    const qreal r = 0.09 * m_w;

    p.setBrush(Qt::NoBrush);
    // Strokes straddle their radius: this ring covers 0.91 r to 1.09 r and the next 0.82 r to 0.88
    // r, which leaves a thin gap between them.
    p.setPen(iconLinePen(iconRgb(0xB8912E), 0.18 * r));
    p.drawEllipse(centre, r, r);
    p.setPen(iconLinePen(iconRgb(0xD4A843), 0.06 * r));
    p.drawEllipse(centre, 0.85 * r, 0.85 * r);

    iconFillDisc(p, centre, 0.22 * r, iconRgb(0xEBCA7A)); // hub
    iconFillDisc(p, centre, 0.1 * r, iconRgb(0xB8912E));  // axle

    // iconFillDisc() left the painter without a pen, so the spokes would not show unless one is
    // set here.
    p.setBrush(Qt::NoBrush);
    p.setPen(iconLinePen(iconRgb(0xD4A843), 0.06 * r));
    for (int i = 0; i < 8; ++i) {
        const qreal angle = i * std::numbers::pi / 4;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // Each spoke starts at the hub's edge and stops just short of the inner ring.
        p.drawLine(centre + 0.22 * r * direction, centre + 0.78 * r * direction);
    }

    p.setPen(iconLinePen(iconRgb(0x8899AA), 0.08 * r));
    for (const qreal x : {m_cx - 0.5 * r, m_cx + 0.5 * r})
        p.drawLine(QPointF(x, m_top), QPointF(x, m_top + 1.2 * r));
}

void AppIconPainter::drawDispatchBuilding(QPainter& p) const
{
    const qreal w = m_w;
    const qreal h = m_h;
    const qreal cx = m_cx;
    const qreal yF = m_feet;

    // Centred 0.10 h below the feet and 0.20 h high, the wall has its top edge exactly on m_feet.
    const QRectF body = iconCentredRect({cx, yF + 0.10 * h}, 0.44 * w, 0.20 * h);
    iconFillRounded(p, body, 0.015 * w, iconRgb(0x2A2D3A));
    iconOutlineRounded(p, body, 0.015 * w, iconRgb(0x556677, 0.6), 0.004 * w);

    // Half the roof is 0.235 w against 0.22 w for the wall, so it overhangs by 0.015 w on each
    // side.
    const QPolygonF roof{QPointF(cx - 0.235 * w, yF + 0.015 * w), QPointF(cx - 0.235 * w, yF),
                         QPointF(cx + 0.235 * w, yF), QPointF(cx + 0.235 * w, yF + 0.015 * w)};
    p.setPen(Qt::NoPen);
    p.setBrush(iconRgb(0x556677));
    p.drawPolygon(roof);

    const qreal screenWidth = 0.065 * w;
    // Centres 0.09 w apart and screens 0.065 w wide leave gaps of 0.025 w.
    for (int i = -1; i <= 1; ++i) {
        const QPointF centre(cx + 0.09 * w * i, yF + 0.07 * h);
        const QRectF screen = iconCentredRect(centre, screenWidth, 0.08 * h);
        iconFillRounded(p, screen, 0.006 * w, iconRgb(0x3DA87A, 0.3));
        p.setPen(iconLinePen(iconRgb(0x2A7A55, 0.8), 0.003 * w, Qt::RoundCap));
        for (int j = 0; j < 3; ++j) {
            const qreal lineY = centre.y() - 0.024 * h + j * 0.02 * h;
            // The middle line is the longest: 0.8 of the screen's width, against 0.6 for the other
            // two.
            const qreal reach = j == 1 ? 0.4 : 0.2;
            p.drawLine(QPointF(centre.x() - 0.4 * screenWidth, lineY), QPointF(centre.x() + reach * screenWidth, lineY));
        }
        iconOutlineRounded(p, screen, 0.006 * w, iconRgb(0x8899AA, 0.5), 0.003 * w);
    }

    for (const qreal x : {cx - 0.13 * w, cx, cx + 0.13 * w}) {
        const QRectF lamp = iconCentredRect({x, yF + 0.13 * h}, 0.025 * w, 0.025 * w);
        iconFillRounded(p, lamp, 0.004 * w, iconRgbAlpha(0xE8C860, 0x88));
        iconOutlineRounded(p, lamp, 0.004 * w, iconRgb(0xEEDDAA, 0.5), 0.002 * w);
    }
}

void AppIconPainter::drawSignalLights(QPainter& p) const
{
    const qreal w = m_w;
    // This point lies within the wheel, 0.3 of its radius above the axle, so the lights must be
    // drawn after the headframe.
    const QPointF red(m_cx, m_top - 0.027 * w);
    iconFillDisc(p, red, 0.008 * w, iconRgb(0xFF4444));
    iconFillDisc(p, red, 0.016 * w, iconRgbAlpha(0xFF4444, 0x44)); // its glow

    // Each disc reaches from m_feet to 0.01 w below it, within the roof strip's 0.015 w.
    for (const qreal x : {m_cx - 0.1 * w, m_cx + 0.1 * w})
        iconFillDisc(p, QPointF(x, m_feet + 0.005 * w), 0.005 * w, iconRgb(0x3DA87A));
}
