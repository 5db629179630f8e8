/*
 * Paints one polyline with dots per series and moves the points when the data changes. setData
 * stores everything and hands only the values to the tween, whose changed signal schedules
 * repaints. paintEvent and layoutNow share one layout function, the first with the moving values,
 * the second with the final ones. A series' position in the list ties its line to its colour and
 * name.
 */
#include "widgets/charts/line_chart.h"

#include "widgets/charts/value_tween.h"

#include <QPainter>

namespace {

QList<QList<double>> lineValues(const QList<LineSeries>& series)
{
    QList<QList<double>> out;
    for (const LineSeries& s : series)
        out << s.values;
    return out;
}

} // namespace

LineChart::LineChart(QWidget* parent) : ChartWidget(parent), m_tween(new ValueTween(0, this))
{
    setObjectName(QStringLiteral("lineChart"));
    connect(m_tween, &ValueTween::changed, this, qOverload<>(&QWidget::update));
}

void LineChart::setData(const QList<LineSeries>& series, const QStringList& labels, double yMax,
                        const QList<int>& labelIndices)
{
    m_series = series;
    m_labels = labels;
    // The maximum and the labels are not animated: a repaint during the move already uses the new
    // scale with points still on their way.
    m_yMax = yMax;
    m_labelIndices = labelIndices;
    m_tween->setTargets(lineValues(series));
}

void LineChart::setLineWidth(double width)
{
    m_lineWidth = width;
    update();
}

void LineChart::setDotRadius(double radius)
{
    m_dotRadius = radius;
    update();
}

void LineChart::setAnimationDuration(int ms)
{
    m_tween->setDuration(ms);
}

charts::LineChartLayout LineChart::layoutNow() const
{
    return charts::lineChartLayout(size(), lineValues(m_series), m_yMax, int(m_labels.size()), m_labelIndices);
}

QString LineChart::itemLabel(int index) const
{
    // The items are the series, not the labels along the axis; itemValue packs a series' points
    // into one text.
    return m_series.value(index).name;
}

QString LineChart::itemValue(int index) const
{
    QStringList parts;
    const QList<double> values = m_series.value(index).values;
    // Goes through all points, including those whose label is not drawn. A series longer than the
    // label list gets an empty label there, as in ": 2".
    for (int i = 0; i < values.size(); ++i)
        parts << QStringLiteral("%1: %2").arg(m_labels.value(i)).arg(values[i]);
    return parts.join(QStringLiteral(", "));
}

void LineChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const charts::LineChartLayout l =
        charts::lineChartLayout(size(), m_tween->current(), m_yMax, int(m_labels.size()), m_labelIndices);
    QColor grid = AppColors::border();
    grid.setAlphaF(0.5f);
    p.setPen(QPen(grid, 0.6));
    // The grid is drawn first so that lines and dots lie over it.
    for (double y : l.gridY)
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
    for (int s = 0; s < l.lines.size(); ++s) {
        const QColor c = m_series.value(s).color.resolve();
        p.setPen(QPen(c, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(l.lines[s].constData(), int(l.lines[s].size()));
        // Without a pen the dots have exactly the set radius; an outline would add half the line
        // width.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (const QPointF& pt : l.lines[s])
            p.drawEllipse(pt, m_dotRadius, m_dotRadius);
    }
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(AppColors::text2());
    const QFontMetricsF fm(f);
    for (const auto& [index, anchor] : l.labels) {
        const QString text = m_labels.value(index);
        const double w = fm.horizontalAdvance(text);
        // The anchor is the centre of the text's top edge. The rectangle is a pixel wider than the
        // text on both sides: a text 30 wide at x 100 gets 84 to 116.
        p.drawText(QRectF(anchor.x() - w / 2 - 1, anchor.y(), w + 2, fm.height()), Qt::AlignCenter, text);
    }
}

#include "moc_line_chart.cpp"
