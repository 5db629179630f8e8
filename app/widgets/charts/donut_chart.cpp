/*
 * Paints a ring chart whose slice values move while its colours and texts switch at once.
 * setSlices stores the slices and passes their values to the tween as a single series; the tween's
 * changed signal then schedules a repaint. paintEvent lays out the tween's current values and
 * takes colours from the stored slices by index, whereas layoutNow uses the stored values, where
 * the move ends.
 */
#include "widgets/charts/donut_chart.h"

#include "widgets/charts/value_tween.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QList<double> donutValues(const QList<DonutSlice>& slices)
{
    QList<double> values;
    for (const DonutSlice& s : slices)
        values << s.value;
    return values;
}

} // namespace

QColor darkenTowardBlack(const QColor& color, double amount)
{
    // An amount of 0.16 keeps 84% of each channel, so 0.5 becomes 0.42.
    const double keep = 1 - amount;
    return QColor::fromRgbF(float(color.redF() * keep), float(color.greenF() * keep), float(color.blueF() * keep),
                            color.alphaF());
}

DonutChart::DonutChart(QWidget* parent) : ChartWidget(parent), m_tween(new ValueTween(0, this))
{
    setObjectName(QStringLiteral("donutChart"));
    connect(m_tween, &ValueTween::changed, this, qOverload<>(&QWidget::update));
}

void DonutChart::setSlices(const QList<DonutSlice>& slices)
{
    m_slices = slices;
    m_tween->setTargets({donutValues(slices)});
}

void DonutChart::setCentreTexts(const QString& primary, const QString& secondary)
{
    m_primary = primary;
    m_secondary = secondary;
    update();
}

void DonutChart::setAnimationDuration(int ms)
{
    m_tween->setDuration(ms);
}

charts::DonutLayout DonutChart::layoutNow() const
{
    return charts::donutLayout(size(), donutValues(m_slices));
}

QString DonutChart::itemLabel(int index) const
{
    return m_slices.value(index).label;
}

QString DonutChart::itemValue(int index) const
{
    return QString::number(m_slices.value(index).value);
}

void DonutChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<QList<double>> now = m_tween->current();
    // value(0) is an empty list when the tween holds no series, which leads to the grey ring
    // instead of an index out of range.
    const charts::DonutLayout l = charts::donutLayout(size(), now.value(0));
    QPen pen;
    pen.setWidthF(l.thickness);
    // Flat caps keep the gaps open; round or square ones would reach half the thickness past both
    // ends of an arc.
    pen.setCapStyle(Qt::FlatCap);
    if (l.empty()) {
        QColor grey = AppColors::text2();
        grey.setAlphaF(0.25f);
        pen.setColor(grey);
        p.setPen(pen);
        p.drawEllipse(l.ring);
    }
    for (const charts::DonutArc& arc : l.arcs) {
        // arc.index counts all slices, including those skipped for not being above 0, so the
        // colour stays with its slice.
        const QColor c = m_slices.value(arc.index).color.resolve();
        // Along the slice (clockwise, so down the gradient's positions) from its colour to the
        // darker tone at its end.
        const QColor dark = darkenTowardBlack(c, 0.16);
        // The gradient runs counter-clockwise from the arc's start while the arc runs clockwise,
        // so a span of -90 covers positions 1 down to 0.75: the plain colour at 1, the dark tone
        // at 0.75. The bound keeps the position in the range 0 to 1 that a gradient accepts.
        QConicalGradient g(l.ring.center(), arc.startDeg);
        g.setColorAt(0, dark);
        g.setColorAt(qBound(0.0, 1 + arc.spanDeg / 360.0, 1.0), dark);
        g.setColorAt(1, c);
        pen.setBrush(g);
        p.setPen(pen);
        // QPainter takes sixteenths of a degree: a span of -90 becomes -1440.
        p.drawArc(l.ring, int(arc.startDeg * 16), int(arc.spanDeg * 16));
    }
    // The ring's rectangle runs through the middle of the stroke, so the hole starts half a
    // thickness further in. A ring 120 high and 20 thick leaves a hole 100 high, and a large text
    // of 25 pixels.
    const QRectF inner = l.ring.adjusted(l.thickness / 2, l.thickness / 2, -l.thickness / 2, -l.thickness / 2);
    QFont big = font();
    big.setPixelSize(qMax(12, int(inner.height() / 4)));
    big.setBold(true);
    QFont small = font();
    small.setPixelSize(11);
    const QFontMetricsF bm(big), sm(small);
    // The two lines are centred as one block, so neither sits exactly on the ring's centre.
    const double h = bm.height() + sm.height();
    const double top = inner.center().y() - h / 2;
    p.setPen(AppColors::text());
    p.setFont(big);
    p.drawText(QRectF(inner.left(), top, inner.width(), bm.height()), Qt::AlignCenter, m_primary);
    p.setPen(AppColors::text2());
    p.setFont(small);
    p.drawText(QRectF(inner.left(), top + bm.height(), inner.width(), sm.height()), Qt::AlignCenter,
               sm.elidedText(m_secondary, Qt::ElideRight, inner.width()));
}

#include "moc_donut_chart.cpp"
