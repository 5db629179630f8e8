#pragma once
// The geometry of our painted charts as plain functions, so the numbers a chart draws can be
// checked without painting it. No widgets here.
#include "app_export.h"

#include <QList>
#include <QPointF>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace charts {

// The smallest of 1, 2 or 5 × 10ⁿ that is not below `x`; 1 for `x` not above 0 (0.37 → 0.5,
// 120 → 200, 201 → 500). The power of ten is built by repeated multiplication so whole
// powers stay exact.
APP_EXPORT double niceMax(double x);

// The value axis of the line chart. Labels are whole numbers, so the step between them is
// 1, 2 or 5 × 10ⁿ with n ≥ 0, the smallest such step that splits the data into at most four
// intervals. The range runs from the smallest value rounded down to a step to the largest
// rounded up. When every value is the same the range reaches from that value to 0 (so a flat
// line sits at its true height), and when that is still empty (all zero) it is 0 to 1.
struct APP_EXPORT ValueAxis {
    double min = 0;
    double max = 1;
    double step = 1;

    QList<double> ticks() const; // min, min + step, ..., max
    bool operator==(const ValueAxis&) const = default;
};
APP_EXPORT ValueAxis valueAxis(const QList<QList<double>>& series);
// A value-axis label: the value cut (not rounded) to a whole number, no unit.
APP_EXPORT QString axisLabel(double value);

// Line chart plot: as high as the chart, 52 per month wide but at least 320; a 42 wide band
// for the value labels at the left, a 24 high band for the month labels at the bottom.
inline constexpr int kTrendValueBand = 42;
inline constexpr int kTrendMonthBand = 24;
inline constexpr int kTrendMonthWidth = 52;
inline constexpr int kTrendMinPlotWidth = 320;
inline constexpr double kTrendSmoothness = 0.25;
APP_EXPORT int trendPlotWidth(int labelCount);
// Every month up to six months, every second one (0, 2, 4 ...) from seven on.
APP_EXPORT bool trendLabelShown(int position, int labelCount);

// Where the points of a plot `width` × `height` go: the drawing area inside the bands, month
// i spread evenly from its left to its right edge (a single month in the middle), the axis's
// min at its bottom and max at its top.
struct APP_EXPORT TrendPlot {
    QRectF area;
    int count = 0;
    ValueAxis axis;

    double xAt(int position) const;
    double yAt(double value) const;
    QPointF pointAt(int position, double value) const { return {xAt(position), yAt(value)}; }
    // The month nearest to `x`, or -1 outside the area (or without months).
    int positionAt(double x) const;
};
APP_EXPORT TrendPlot trendPlot(int width, int height, int count, const ValueAxis& axis);

// Bar chart: value / axisTop × 148, held between 2 and 148.
inline constexpr double kBarMaxHeight = 148;
inline constexpr double kBarMinHeight = 2;
// axisTop for the bar chart: niceMax of the largest value when that is above 0, else 1.
APP_EXPORT double barAxisTop(const QList<double>& values);
APP_EXPORT double barHeight(double value, double axisTop);
// The unit first, then the value with `decimals` decimals: "¥1235", "L/h8.4", "¥-500".
APP_EXPORT QString barValueLabel(const QString& unit, double value, int decimals);

// Spark bars: value / scale × 46, held between 2 and 46; the scale is the largest value, 1
// when there is none above 0.
inline constexpr double kSparkMaxHeight = 46;
APP_EXPORT double sparkScale(const QList<double>& values);
APP_EXPORT double sparkHeight(double value, double scale);

// A curve through `points` with the given smoothness: each point's handles point along the
// line from its neighbours, `smoothness` of that distance long (the ends use themselves as
// the missing neighbour), their heights held within the segment's two points so the curve
// never overshoots. Returns the cubic segments' control points, two per segment.
APP_EXPORT QList<QPointF> smoothControls(const QList<QPointF>& points, double smoothness);

// Donut ring: the slices above 0, in order, clockwise from the top, each spanning its share of
// the circle less a gap (none when one slice fills the ring). No slice above 0: no arcs, and
// the ring is drawn as one full grey slice. Angles in Qt's degrees (0 at three o'clock,
// counter-clockwise positive), so spans are negative.
inline constexpr double kDonutGapDeg = 3;
struct APP_EXPORT DonutArc {
    int index = 0; // the slice's position among all slices
    double startDeg = 0;
    double spanDeg = 0;
    bool operator==(const DonutArc&) const = default;
};
APP_EXPORT QList<DonutArc> donutArcs(const QList<double>& values, double gapDeg = kDonutGapDeg);
struct APP_EXPORT DonutLayout {
    QRectF ring; // the circle through the middle of the ring's thickness
    double thickness = 0;
    QList<DonutArc> arcs;
    bool empty() const { return arcs.isEmpty(); }
};
// The largest ring that fits `size`, centred, its thickness a seventh of its diameter.
APP_EXPORT DonutLayout donutLayout(const QSizeF& size, const QList<double>& values);

// Line chart: y from 0 at the plot's bottom to `yMax` (1 when not above 0) at its top; point
// i of `count` spread evenly from the plot's left to its right edge (a single one in the
// middle). The plot keeps a band of kLineLabelBand at the bottom for the labels and a margin
// at the sides so dots and labels are not cut.
inline constexpr double kLineLabelBand = 20;
inline constexpr double kLineSideMargin = 18;
inline constexpr int kLineGridLines = 4; // intervals between 0 and the maximum
struct APP_EXPORT LineChartLayout {
    QRectF plot;
    QList<QList<QPointF>> lines;
    QList<double> gridY; // from the bottom line up
    QList<QPair<int, QPointF>> labels; // label index and the centre of its text's top edge
};
APP_EXPORT LineChartLayout lineChartLayout(const QSizeF& size, const QList<QList<double>>& series, double yMax,
                                           int labelCount, const QList<int>& labelIndices);

// Bar track: the filled share of the track, value / scale held between `minimum` and 1 (0
// for a scale not above 0 before the minimum applies).
APP_EXPORT double barTrackFraction(double value, double scale, double minimum);

} // namespace charts
