/*
 * Paints a landscape from back to front: sky, sun, clouds, three ridges, then the meadow.
 * Positions follow the given size, while the sun, the clouds and the ridge heights keep fixed
 * sizes. The widget only forwards its size to the static painter, and fixed seeds make each
 * repaint at one size identical.
 */
#include "features/camera/widgets/startup_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {
// The ridges' random numbers: a linear congruential generator, computed in 64 bits before
// the mask so nothing overflows.
class RidgeRandom {
public:
    explicit RidgeRandom(int seed) : m_state(quint64(qint64(seed))) {}
    double next()
    {
        // Seed 7 gives state 1282168116 on the first call, and so the value 0.8116. Results lie in
        // [0, 1) in steps of 0.0001.
        m_state = (m_state * 1103515245ULL + 12345ULL) & 0x7FFFFFFFULL;
        return double(m_state % 10000) / 10000.0;
    }

private:
    quint64 m_state;
};

QColor argb(QRgb value) { return QColor::fromRgba(value); }
} // namespace

QPainterPath StartupBackgroundPainter::ridge(qreal baseLine, qreal amplitude, int seed, qreal w,
                                             qreal h)
{
    RidgeRandom random(seed);
    QPainterPath path(QPointF(0, baseLine));
    qreal x = 0;
    while (x < w) {
        const double r1 = random.next();
        const double r2 = random.next();
        const double r3 = random.next();
        // A step is 0.6 to just under 1.5 sixths of the width, so x always advances and the loop
        // ends. With w = 600 and r1 = 0.8116 it is about 133.
        const qreal segment = (w / 6) * (0.6 + 0.9 * r1);
        // y grows downwards: amplitude 40 puts peaks 24 to 68 above the base line and saddles
        // within 9 of it.
        path.lineTo(x + segment / 2, baseLine - (0.6 + 1.1 * r2) * amplitude);
        x += segment;
        path.lineTo(x, baseLine + (r3 - 0.5) * amplitude * 0.45);
    }
    path.lineTo(w, h);
    path.lineTo(0, h);
    path.closeSubpath();
    return path;
}

void StartupBackgroundPainter::cloud(QPainter& p, const QPointF& c, qreal s, qreal alpha)
{
    QColor white(Qt::white);
    white.setAlphaF(alpha);
    // The shapes are blended one by one, so a translucent cloud is denser where they overlap. The
    // caller must have switched the pen off.
    p.setBrush(white);
    p.drawEllipse(c, 0.34 * s, 0.34 * s);
    p.drawEllipse(c + QPointF(0.34 * s, 0.06 * s), 0.27 * s, 0.27 * s);
    p.drawEllipse(c + QPointF(-0.33 * s, 0.07 * s), 0.24 * s, 0.24 * s);
    const QPointF base = c + QPointF(0, 0.22 * s);
    p.drawRoundedRect(QRectF(base.x() - 0.575 * s, base.y() - 0.19 * s, 1.15 * s, 0.38 * s),
                      0.19 * s, 0.19 * s);
}

void StartupBackgroundPainter::paint(QPainter& p, const QSizeF& size)
{
    const qreal w = size.width(), h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QLinearGradient sky(QPointF(w / 2, 0), QPointF(w / 2, h));
    sky.setColorAt(0.0, argb(0xFF1E6ED6));
    sky.setColorAt(0.45, argb(0xFF6FB3E8));
    sky.setColorAt(1.0, argb(0xFFCDE7F7));
    p.fillRect(QRectF(0, 0, w, h), sky);

    const QPointF sun(0.78 * w, 0.17 * h);
    QRadialGradient glow(sun, 104);
    glow.setColorAt(0.0, argb(0x8CFFE9A8));
    // The same colour at zero alpha lets the glow fade without changing its tint.
    glow.setColorAt(1.0, argb(0x00FFE9A8));
    p.setBrush(glow);
    p.drawEllipse(sun, 104, 104);
    p.setBrush(argb(0xEBFFFFFF));
    p.drawEllipse(sun, 26, 26);

    cloud(p, QPointF(0.26 * w, 0.13 * h), 120, 0.85);
    cloud(p, QPointF(0.68 * w, 0.24 * h), 88, 0.65);
    cloud(p, QPointF(0.12 * w, 0.30 * h), 70, 0.5);

    struct Ridge {
        qreal base;
        qreal amplitude;
        int seed;
        QRgb color;
    };
    for (const Ridge& r : {Ridge{0.52, 40, 7, 0xFF8FA6C9}, Ridge{0.60, 52, 13, 0xFF6E86AC},
                           Ridge{0.68, 34, 23, 0xFF4E6486}})
        p.fillPath(ridge(r.base * h, r.amplitude, r.seed, w, h), argb(r.color));

    QPainterPath meadow(QPointF(0, 0.785 * h));
    meadow.quadTo(QPointF(0.5 * w, 0.742 * h), QPointF(w, 0.795 * h));
    meadow.lineTo(w, h);
    meadow.lineTo(0, h);
    meadow.closeSubpath();
    QLinearGradient grass(QPointF(0, 0.74 * h), QPointF(0, h));
    grass.setColorAt(0.0, argb(0xFF7CB05A));
    grass.setColorAt(1.0, argb(0xFF3B662B));
    p.fillPath(meadow, grass);
    p.strokePath(meadow, QPen(argb(0xFF9BC97A), 3));
    p.restore();
}

StartupBackground::StartupBackground(QWidget* parent) : QWidget(parent)
{
    // Qt doesn't clear the background before painting, so the sky has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StartupBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    StartupBackgroundPainter::paint(p, size());
}

#include "moc_startup_background.cpp"
