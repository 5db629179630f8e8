/*
 * Resolves card and overview decorations from palette colours and paints them with QPainter. The
 * builders return plain values with the colours already filled in, so a decoration kept across a
 * palette switch still shows the old ones. paint() draws shadows, fill, gradient and border in
 * that order, each over the last. shadowExtent() works from the same blur and offset as the shadow
 * painter, so the two have to change together.
 */
#include "theme/app_styles.h"

#include "theme/color_constants.h"
#include "theme/theme_scope.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// Replaces the alpha instead of scaling it, on a copy of the colour.
QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(opacity);
    return c;
}

QPainterPath roundedPath(const QRectF& r, qreal radius)
{
    QPainterPath path;
    // Half the shorter side is the largest radius that fits: a 40 by 10 box asked for 8 gets 5.
    const qreal rr = std::max<qreal>(0, std::min({radius, r.width() / 2, r.height() / 2}));
    path.addRoundedRect(r, rr, rr);
    return path;
}

// A blurred shadow drawn as stacked translucent outlines from `blur` inside to `blur` outside
// the box: close to a Gaussian edge at a fraction of the cost of blurring an image, and cheap
// enough for every card to paint its own.
void paintShadow(QPainter& p, const QRectF& box, qreal radius, const BoxShadow& s)
{
    const QRectF base = box.translated(s.offset);
    if (s.blur <= 0.5) {
        p.fillPath(roundedPath(base, radius), s.color);
        return;
    }
    // The layers span twice the blur, so this spaces them at most about 1 px apart: a blur of 4
    // gives 8 layers.
    const int steps = std::max(2, static_cast<int>(std::ceil(s.blur * 2)));
    // Each layer's alpha so that all of them stacked reach the shadow's own alpha.
    const double target = s.color.alphaF();
    // Stacking n layers of alpha x covers 1 - (1 - x)^n. Solved for x, a target of 0.3 over 8
    // layers needs about 0.044 each.
    const double layer = 1.0 - std::pow(1.0 - target, 1.0 / steps);
    QColor c = s.color;
    c.setAlphaF(layer);
    for (int i = 0; i < steps; ++i) {
        // The half step centres the layers on the box edge: blur 4 with 8 steps runs from -3.5 to
        // 3.5.
        const qreal grow = -s.blur + (2 * s.blur) * (i + 0.5) / steps;
        const QRectF r = base.adjusted(-grow, -grow, grow, grow);
        // A negative grow shrinks the box, and a small box can vanish or turn inside out; such
        // layers are skipped.
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        p.fillPath(roundedPath(r, std::max<qreal>(0, radius + grow)), c);
    }
}
} // namespace

QMargins BoxDecoration::shadowExtent() const
{
    // Starting at 0 keeps a side from going negative when the offset exceeds the blur. The two
    // shadows of card() give 4 left, 3 top, 4 right and 6 bottom.
    int l = 0, t = 0, r = 0, b = 0;
    for (const BoxShadow& s : shadows) {
        l = std::max(l, static_cast<int>(std::ceil(s.blur - s.offset.x())));
        r = std::max(r, static_cast<int>(std::ceil(s.blur + s.offset.x())));
        t = std::max(t, static_cast<int>(std::ceil(s.blur - s.offset.y())));
        b = std::max(b, static_cast<int>(std::ceil(s.blur + s.offset.y())));
    }
    return QMargins(l, t, r, b);
}

BoxDecoration AppStyles::card(const CardStyle& style, const ScopedTheme* theme)
{
    const AppPalette& palette = theme ? theme->palette : AppColors::active();
    BoxDecoration d;
    d.color = style.color.value_or(palette.surface());
    d.radius = style.radius.value_or(theme ? theme->cardRadius : 10);
    // Border and shadows are still empty here, so withBorder and borderColor have no effect on a
    // flat card.
    if (theme && theme->flatCards)
        return d;
    // The 50 % applies to the palette's border only; a given borderColor keeps its own alpha.
    if (style.withBorder)
        d.border = BoxBorder{style.borderColor.value_or(withAlpha(palette.border(), 0.5)), 1};
    d.shadows = {BoxShadow{withAlpha(Qt::black, 0.3), QPointF(0, 2), 4},
                 BoxShadow{withAlpha(Qt::white, 0.03), QPointF(0, -1), 2}};
    return d;
}

DiagonalGradient AppStyles::overviewGradient()
{
    return {withAlpha(AppColors::gold(), 0.12), withAlpha(AppColors::surface(), 0.8)};
}

BoxDecoration AppStyles::overviewCard(qreal radius)
{
    BoxDecoration d;
    d.gradient = overviewGradient();
    d.border = BoxBorder{withAlpha(AppColors::gold(), 0.25), 1};
    d.radius = radius;
    return d;
}

QColor AppStyles::onOverview() { return isLightTheme() ? AppColors::text() : QColor(Qt::white); }

QColor AppStyles::onOverviewSoft(const QColor& color)
{
    return isLightTheme() ? AppColors::text2() : color;
}

QPainterPath AppStyles::cornerPath(const QRectF& r, const std::array<qreal, 4>& radii)
{
    // One cap for all corners keeps neighbours from overlapping: a 100 by 30 box allows 15 each.
    const qreal cap = std::max<qreal>(0, std::min(r.width(), r.height()) / 2);
    auto fit = [cap](qreal v) { return std::clamp<qreal>(v, 0, cap); };
    const qreal tl = fit(radii[0]), tr = fit(radii[1]), br = fit(radii[2]), bl = fit(radii[3]);
    QPainterPath p;
    // The outline runs clockwise. Angles in arcTo() count counter-clockwise from three o'clock,
    // hence the negative sweeps. A corner of radius 0 needs no arc, as the line before it already
    // ends in the corner.
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

bool AppStyles::isLightTheme() { return AppColors::active().isLight(); }

void AppStyles::paint(QPainter& p, const QRectF& box, const BoxDecoration& d)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (const BoxShadow& s : d.shadows)
        paintShadow(p, box, d.radius, s);
    // The border is drawn inside the box, as a box decoration's border takes its own space.
    const QPainterPath outer = roundedPath(box, d.radius);
    if (d.color)
        p.fillPath(outer, *d.color);
    if (d.gradient) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, d.gradient->from);
        g.setColorAt(1, d.gradient->to);
        p.fillPath(outer, g);
    }
    if (d.border && d.border->width > 0) {
        // A stroke is centred on its path, so the path moves in by half the width and the radius
        // shrinks equally to stay concentric: width 1 and radius 10 give 0.5 and 9.5.
        const qreal w = d.border->width;
        QPen pen(d.border->color, w);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedPath(box.adjusted(w / 2, w / 2, -w / 2, -w / 2),
                               std::max<qreal>(0, d.radius - w / 2)));
    }
    p.restore();
}
