/*
 * Turns chart values into positions, sizes and angles; it draws nothing and keeps no state between
 * calls. Axis functions round a range outward to even steps, and the plot structures then map
 * indices and values to points and, for the trend, a horizontal position back to an index. Bars,
 * sparks and tracks scale a value against a reference and clamp the result. Screen y grows
 * downward, so heights are subtracted from the bottom edge.
 */
#include "widgets/charts/chart_geometry.h"

#include <algorithm>
#include <cmath>

namespace charts {

double niceMax(double x)
{
    if (!(x > 0))
        return 1;
    const int e = static_cast<int>(std::floor(std::log(x) / 2.302585092994046));
    double p = 1;
    for (int i = 0; i < e; ++i)
        p *= 10;
    for (int i = 0; i > e; --i)
        p /= 10;
    const double r = x / p;
    if (r <= 1)
        return p;
    if (r <= 2)
        return 2 * p;
    if (r <= 5)
        return 5 * p;
    // Also catches a logarithm that lands just under a whole number: 1000 taken with p = 100 has r
    // = 10 and still gives 1000.
    return 10 * p;
}

QList<double> ValueAxis::ticks() const
{
    QList<double> out;
    if (!(step > 0))
        return out;
    // Rounded, not cut, so a quotient such as 2.9999 does not lose the top tick. Multiplying by i
    // avoids the drift of repeated adding.
    const int n = static_cast<int>(std::llround((max - min) / step));
    for (int i = 0; i <= n; ++i)
        out << min + i * step;
    return out;
}

ValueAxis valueAxis(const QList<QList<double>>& series)
{
    bool any = false;
    double lo = 0, hi = 0;
    for (const QList<double>& values : series)
        for (double v : values) {
            if (!std::isfinite(v))
                continue;
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    // Equal values have no range, so it is stretched to include zero: only 7s become 0 to 7, which
    // ends as an axis from 0 to 8 in steps of 2. No finite values, or only zeros, give 0 to 1.
    if (lo == hi) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (lo == hi)
        return {0, 1, 1};
    // 1, 2, 5, 10, 20, 50 ... until the rounded range has at most four intervals.
    static constexpr double kMantissas[] = {1, 2, 5};
    for (double power = 1; power < 1e300; power *= 10) {
        for (double m : kMantissas) {
            const double step = m * power;
            // Both ends snap outward to multiples of the step, so the data stays inside. For 3 to
            // 17, steps 1 and 2 need 14 and 8 intervals; step 5 needs 4 and gives 0 to 20.
            const double top = std::ceil(hi / step);
            const double bottom = std::floor(lo / step);
            if (top - bottom <= 4)
                return {bottom * step, top * step, step};
        }
    }
    return {lo, hi, hi - lo};
}

QString axisLabel(double value)
{
    // Cut towards zero; a tiny negative that cuts to 0 is just 0.
    const double cut = std::trunc(value);
    return QString::number(cut == 0 ? 0.0 : cut, 'f', 0);
}

int trendPlotWidth(int labelCount)
{
    return std::max(kTrendMinPlotWidth, kTrendMonthWidth * std::max(labelCount, 0));
}

bool trendLabelShown(int position, int labelCount)
{
    if (position < 0 || position >= labelCount)
        return false;
    // Up to six labels are all shown, beyond that every second one: of seven, positions 0, 2, 4
    // and 6.
    return labelCount <= 6 || position % 2 == 0;
}

double TrendPlot::xAt(int position) const
{
    // A lone point sits in the middle; this also keeps count - 1 from being zero below.
    if (count <= 1)
        return area.center().x();
    return area.left() + area.width() * position / (count - 1);
}

double TrendPlot::yAt(double value) const
{
    const double span = axis.max - axis.min;
    const double t = span > 0 ? (value - axis.min) / span : 0;
    return area.bottom() - area.height() * t;
}

// The inverse of xAt, snapping to the nearest position. Half a month's width beyond either edge
// still counts, and the clamp brings it back to the first or last; further out gives -1.
int TrendPlot::positionAt(double x) const
{
    if (count <= 0 || x < area.left() - kTrendMonthWidth / 2.0 || x > area.right() + kTrendMonthWidth / 2.0)
        return -1;
    if (count == 1)
        return 0;
    const double step = area.width() / (count - 1);
    const int i = static_cast<int>(std::lround((x - area.left()) / step));
    return std::clamp(i, 0, count - 1);
}

TrendPlot trendPlot(int width, int height, int count, const ValueAxis& axis)
{
    // Room on the right and at the top for the last dot and the top label's half height.
    constexpr double kRightPad = 16;
    constexpr double kTopPad = 8;
    constexpr double kLeftPad = 10; // the first month's dot clear of the value labels
    TrendPlot plot;
    plot.area = QRectF(kTrendValueBand + kLeftPad, kTopPad,
                       std::max(0.0, width - kTrendValueBand - kLeftPad - kRightPad),
                       std::max(0.0, height - kTrendMonthBand - kTopPad));
    plot.count = count;
    plot.axis = axis;
    return plot;
}

double barAxisTop(const QList<double>& values)
{
    double largest = 0;
    for (double v : values)
        if (std::isfinite(v))
            largest = std::max(largest, v);
    return largest > 0 ? niceMax(largest) : 1;
}

double barHeight(double value, double axisTop)
{
    // Zero, negative and non-finite values end at the minimum height, so a bar is still drawn for
    // them.
    const double h = axisTop > 0 && std::isfinite(value) ? value / axisTop * kBarMaxHeight : 0;
    return std::clamp(h, kBarMinHeight, kBarMaxHeight);
}

QString barValueLabel(const QString& unit, double value, int decimals)
{
    return unit + QString::number(value, 'f', std::max(decimals, 0));
}

double sparkScale(const QList<double>& values)
{
    if (values.isEmpty())
        return 1;
    // Not rounded up as barAxisTop does, so the largest value fills the full spark height.
    double largest = values.first();
    for (double v : values)
        largest = std::max(largest, v);
    return largest > 0 ? largest : 1;
}

double sparkHeight(double value, double scale)
{
    const double h = scale > 0 && std::isfinite(value) ? value / scale * kSparkMaxHeight : 0;
    return std::clamp(h, kBarMinHeight, kSparkMaxHeight);
}

// Gives two control points per segment, in drawing order, so n points yield 2 * (n - 1) entries
// and fewer than two yield none. Each handle follows the line between the neighbours on either
// side of its point; at the ends the point itself stands in for the missing neighbour.
QList<QPointF> smoothControls(const QList<QPointF>& points, double smoothness)
{
    QList<QPointF> out;
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QPointF prev = points[std::max(i - 1, 0)];
        const QPointF from = points[i];
        const QPointF to = points[i + 1];
        const QPointF next = points[std::min(i + 2, int(points.size()) - 1)];
        QPointF c1 = from + (to - prev) * smoothness;
        QPointF c2 = to - (next - from) * smoothness;
        // Handles stay within the segment's own heights, so the curve never swings past its
        // points (a zero month between large ones would otherwise dip below zero).
        const double lo = std::min(from.y(), to.y());
        const double hi = std::max(from.y(), to.y());
        c1.setY(std::clamp(c1.y(), lo, hi));
        c2.setY(std::clamp(c2.y(), lo, hi));
        out << c1 << c2;
    }
    return out;
}

QList<DonutArc> donutArcs(const QList<double>& values, double gapDeg)
{
    double total = 0;
    int shown = 0;
    for (double v : values)
        if (v > 0) {
            total += v;
            ++shown;
        }
    QList<DonutArc> arcs;
    if (shown == 0)
        return arcs;
    // A single arc gets no gap and closes the full circle.
    const double gap = shown > 1 ? gapDeg : 0;
    const double share = 360.0 - gap * shown;
    double start = 90;
    for (int i = 0; i < values.size(); ++i) {
        if (!(values[i] > 0))
            continue;
        const double span = share * values[i] / total;
        // Starts at twelve o'clock and runs clockwise, which in Qt's angles is a negative span.
        // Values 1 and 3 with a gap of 2 share 356 degrees: spans of 89 and 267, starting at 90
        // and -1. The stored index is the one in the input, as values not above zero are skipped.
        arcs << DonutArc{i, start, -span};
        start -= span + gap;
    }
    return arcs;
}

DonutLayout donutLayout(const QSizeF& size, const QList<double>& values)
{
    DonutLayout l;
    const double diameter = std::max(0.0, std::min(size.width(), size.height()));
    l.thickness = diameter / 7;
    // The ring is the centre line of the stroke, half a thickness inside the edge: a diameter of
    // 70 gives a thickness of 10 and a ring of 60.
    const double d = diameter - l.thickness;
    l.ring = QRectF((size.width() - d) / 2, (size.height() - d) / 2, d, d);
    l.arcs = donutArcs(values);
    return l;
}

LineChartLayout lineChartLayout(const QSizeF& size, const QList<QList<double>>& series, double yMax,
                                int labelCount, const QList<int>& labelIndices)
{
    LineChartLayout l;
    const double top = 6;
    l.plot = QRectF(kLineSideMargin, top, std::max(0.0, size.width() - 2 * kLineSideMargin),
                    std::max(0.0, size.height() - kLineLabelBand - top));
    const double max = yMax > 0 ? yMax : 1;
    // The longest of labels and series sets the spacing, so equal indices line up across lines and
    // a shorter series ends early.
    qsizetype count = labelCount;
    for (const QList<double>& s : series)
        count = std::max(count, s.size());
    auto xAt = [&](int i) {
        return count <= 1 ? l.plot.center().x() : l.plot.left() + l.plot.width() * i / double(count - 1);
    };
    auto yAt = [&](double v) { return l.plot.bottom() - l.plot.height() * std::clamp(v / max, 0.0, 1.0); };
    for (const QList<double>& s : series) {
        QList<QPointF> points;
        for (int i = 0; i < s.size(); ++i)
            points << QPointF(xAt(i), yAt(s[i]));
        l.lines << points;
    }
    // Inclusive, so the baseline at g = 0 is drawn as well as the top line.
    for (int g = 0; g <= kLineGridLines; ++g)
        l.gridY << l.plot.bottom() - l.plot.height() * g / kLineGridLines;
    for (int i : labelIndices)
        if (i >= 0 && i < labelCount)
            l.labels.append({i, QPointF(xAt(i), l.plot.bottom() + 4)});
    return l;
}

double barTrackFraction(double value, double scale, double minimum)
{
    const double f = scale > 0 && value > 0 ? value / scale : 0; // NaN too
    // The minimum must not exceed 1, as std::clamp needs ordered bounds. With a minimum of 0.05, 0
    // of 10 gives 0.05 and 12 of 10 gives 1.
    return std::clamp(f, minimum, 1.0);
}

} // namespace charts
