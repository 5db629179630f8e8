/*
 * Paints a rounded track and, over it, a gradient fill whose width is a stored fraction of the
 * widget's. Setters change the state and request a repaint; the pixels are derived while painting,
 * so a resize needs no recalculation.
 */
#include "widgets/charts/bar_track.h"

#include "widgets/charts/chart_geometry.h"
#include "widgets/charts/donut_chart.h"

#include <QLinearGradient>
#include <QPainter>

BarTrack::BarTrack(QWidget* parent) : ChartWidget(parent)
{
    setObjectName(QStringLiteral("barTrack"));
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarTrack::setValue(double value, double scale)
{
    // The minimum is applied here, so a new minimum takes effect with the next setValue.
    m_fraction = charts::barTrackFraction(value, scale, m_minimum);
    update();
}

void BarTrack::setColor(PaletteColor color)
{
    m_color = color;
    update();
}

QRectF BarTrack::filledRect() const
{
    return QRectF(0, 0, width() * m_fraction, height());
}

void BarTrack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(AppColors::surface2());
    p.drawRoundedRect(rect(), r, r);
    const QRectF fill = filledRect();
    const QColor c = m_color.resolve();
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, c);
    g.setColorAt(1, darkenTowardBlack(c, 0.35));
    p.setBrush(g);
    p.drawRoundedRect(fill, r, r);
}

#include "moc_bar_track.cpp"
