/*
 * Draws monthly series as smoothed lines on a card and slides them from old values to new ones
 * when the data changes. TrendChart takes the labels and series, collapses itself when there is
 * nothing to plot, and hands a copy to TrendPlotView, which paints it and tracks the hovered
 * month. The plot geometry is worked out on demand from the label count, the height and the value
 * axis, so painting and hit testing agree. During a move only m_progress changes, blending m_from
 * towards m_series; the axis already has its final scale.
 */
#include "widgets/charts/trend_chart.h"

#include "widgets/ui/card.h"
#include "widgets/ui/flow_layout.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kTrendAnimationMs = 300;

// A 10 × 10 square in the series colour, then its name in text2.
class TrendLegendEntry : public QWidget {
public:
    TrendLegendEntry(const QString& name, PaletteColor color, QWidget* parent)
        : QWidget(parent), m_name(name), m_color(color)
    {
        QFont f = font();
        f.setPixelSize(12);
        setFont(f);
        // The name is painted by hand rather than held by a label, so assistive tools can read it
        // only from here.
        setAccessibleName(name);
    }
    QSize sizeHint() const override
    {
        // Square, gap and text: the 16 in front of the text matches the x at which paintEvent
        // starts drawing it.
        return {10 + 6 + fontMetrics().horizontalAdvance(m_name), std::max(14, fontMetrics().height())};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int top = (height() - 10) / 2;
        p.fillRect(QRect(0, top, 10, 10), m_color.resolve());
        p.setPen(AppColors::text2());
        p.drawText(QRect(16, 0, width() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft, m_name);
    }

private:
    QString m_name;
    PaletteColor m_color;
};

QFont trendAxisFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(9);
    return f;
}

// Joins the points with one cubic segment per neighbouring pair. Segment i takes controls 2i and
// 2i + 1, so three points use controls 0 to 3. A single point gives a path with no segment, and
// only its dot is seen.
QPainterPath trendCurve(const QList<QPointF>& points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    const QList<QPointF> controls = charts::smoothControls(points, charts::kTrendSmoothness);
    for (int i = 0; i + 1 < points.size(); ++i)
        path.cubicTo(controls[2 * i], controls[2 * i + 1], points[i + 1]);
    return path;
}

} // namespace

// ---- TrendPlotView ----

TrendPlotView::TrendPlotView(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("trendPlot"));
    setMouseTracking(true);
    // The animation runs over a plain 0 to 1 fraction instead of the values themselves, so one
    // animation drives every point of every series.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kTrendAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        update();
    });
}

// Works out the starting values before replacing anything, because they depend on the old series,
// the old m_from and the current progress.
void TrendPlotView::setData(const QStringList& labels, const QList<TrendSeries>& series, bool animate)
{
    // Where each line stands now (mid-animation included) is where it moves from.
    QList<QList<double>> from;
    for (int s = 0; s < series.size(); ++s) {
        QList<double> values;
        for (int i = 0; i < series[s].values.size(); ++i) {
            const double target = series[s].values[i];
            // A value with no old counterpart starts at its own target, so a new series or an
            // added month appears in place instead of rising from zero.
            double now = target;
            if (s < m_series.size() && i < m_series[s].values.size()) {
                const double old = m_series[s].values[i];
                const double start = s < m_from.size() && i < m_from[s].size() ? m_from[s][i] : old;
                // The same blend as in paintEvent. With a start of 10, an old target of 20 and a
                // progress of 0.5, the line stands at 15, and the new move begins there.
                now = start + (old - start) * m_progress;
            }
            values << now;
        }
        from << values;
    }
    m_labels = labels;
    m_series = series;
    m_from = from;
    QList<QList<double>> all;
    for (const TrendSeries& s : series)
        all << s.values;
    // Scaled to the targets only, so the grid jumps to its final scale at once while the lines
    // still travel.
    m_axis = charts::valueAxis(all);
    // The old position may not exist in the new data, so the hover waits for the next pointer
    // move.
    m_hovered = -1;
    // The width follows the number of labels, not the space on offer; that is what makes the
    // surrounding scroll area scroll.
    setFixedSize(charts::trendPlotWidth(int(labels.size())), m_height);
    // Calling start() on a running animation does nothing, so it has to be stopped first for a
    // second change to get its full duration.
    m_animation->stop();
    if (animate) {
        // Set before the start so that a repaint in between shows the old values, not the targets.
        m_progress = 0;
        m_animation->start();
    } else {
        m_progress = 1;
    }
    update();
}

void TrendPlotView::setPlotHeight(int height)
{
    m_height = height;
    setFixedSize(charts::trendPlotWidth(int(m_labels.size())), m_height);
}

charts::TrendPlot TrendPlotView::plot() const
{
    return charts::trendPlot(charts::trendPlotWidth(int(m_labels.size())), m_height, int(m_labels.size()), m_axis);
}

void TrendPlotView::setHovered(int position)
{
    // The pointer sends many moves within one month; only a change of month repaints.
    if (position == m_hovered)
        return;
    m_hovered = position;
    update();
}

// A position of -1, or one past the end of a shorter series, adds no line for that series, so the
// list can be empty or shorter than the number of series.
QStringList TrendPlotView::tooltipLines(int position) const
{
    QStringList lines;
    for (const TrendSeries& s : m_series)
        if (position >= 0 && position < s.values.size())
            lines << s.name + QStringLiteral(": ") + QString::number(s.values[position], 'f', 1);
    return lines;
}

QSize TrendPlotView::sizeHint() const
{
    return {charts::trendPlotWidth(int(m_labels.size())), m_height};
}

void TrendPlotView::mouseMoveEvent(QMouseEvent* event)
{
    // Only x counts, so the pointer picks a month at any height in the plot.
    setHovered(plot().positionAt(event->position().x()));
}

void TrendPlotView::leaveEvent(QEvent*)
{
    setHovered(-1);
}

void TrendPlotView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const charts::TrendPlot geo = plot();
    const QRectF area = geo.area;
    p.setFont(trendAxisFont(font()));
    const QColor text2 = AppColors::text2();

    // Horizontal grid lines and the value labels.
    QColor grid = AppColors::border();
    grid.setAlphaF(0.25);
    for (double tick : m_axis.ticks()) {
        const double y = geo.yAt(tick);
        p.setPen(QPen(grid, 0.5));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(text2);
        // A box 16 high centred on the grid line, with its right edge 4 short of the value band's
        // width.
        p.drawText(QRectF(0, y - 8, charts::kTrendValueBand - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   charts::axisLabel(tick));
    }
    // Vertical grid lines at the months, fainter still, and the month labels.
    QColor vgrid = AppColors::border();
    vgrid.setAlphaF(0.12);
    for (int i = 0; i < m_labels.size(); ++i) {
        const double x = geo.xAt(i);
        p.setPen(QPen(vgrid, 0.5, Qt::DashLine));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        // Each month gets its grid line, but the text under it may be left out.
        if (charts::trendLabelShown(i, int(m_labels.size()))) {
            p.setPen(text2);
            p.drawText(QRectF(x - charts::kTrendMonthWidth / 2.0, area.bottom() + 4, charts::kTrendMonthWidth,
                              charts::kTrendMonthBand - 4),
                       Qt::AlignHCenter | Qt::AlignTop, m_labels[i]);
        }
    }

    // Lines: area first, then the curve, then the dots.
    p.save();
    // The 6 extra on each side leave room for the first and last dots, whose radius is 3.5. The
    // bottom edge keeps a curve that swings below the base line out of the month labels.
    p.setClipRect(QRectF(area.left() - 6, 0, area.width() + 12, area.bottom()));
    for (int s = 0; s < m_series.size(); ++s) {
        const TrendSeries& series = m_series[s];
        QList<QPointF> points;
        // Values beyond the last label have no month to stand at: with 14 values and 12 labels, 12
        // are drawn.
        for (int i = 0; i < series.values.size() && i < m_labels.size(); ++i) {
            const double target = series.values[i];
            const double start = s < m_from.size() && i < m_from[s].size() ? m_from[s][i] : target;
            // From 100 to 200 at a progress of 0.25 the point is drawn at 125; at 1 it is at its
            // target.
            points << geo.pointAt(i, start + (target - start) * m_progress);
        }
        if (points.isEmpty())
            continue;
        const QColor colour = series.color.resolve();
        const QPainterPath curve = trendCurve(points);
        QPainterPath fill = curve;
        // Drops from the last point to the base line, runs back under the first and closes, which
        // turns the open curve into an area.
        fill.lineTo(points.last().x(), area.bottom());
        fill.lineTo(points.first().x(), area.bottom());
        fill.closeSubpath();
        QColor wash = colour;
        wash.setAlphaF(0.08);
        p.fillPath(fill, wash);
        p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (const QPointF& pt : points)
            p.drawEllipse(pt, 3.5, 3.5);
    }
    // Lifts the clip, so the hover box is not cut by it.
    p.restore();

    // The hovered month: a thin line and one value per series on surface2.
    const QStringList lines = tooltipLines(m_hovered);
    if (m_hovered < 0 || lines.isEmpty())
        return;
    const double x = geo.xAt(m_hovered);
    QColor guide = text2;
    guide.setAlphaF(0.4);
    p.setPen(QPen(guide, 1));
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    QFont tipFont = font();
    tipFont.setPixelSize(12);
    tipFont.setWeight(QFont::DemiBold);
    p.setFont(tipFont);
    const QFontMetrics fm(tipFont);
    int textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, fm.horizontalAdvance(line));
    // Padding of 8 left and right and 6 above and below; two lines of 17 make a box 46 high.
    const QSizeF box(textWidth + 16, fm.height() * lines.size() + 12);
    // Beside the month, on whichever side the scrolled card shows it.
    const QRect visible = visibleRegion().isEmpty() ? rect() : visibleRegion().boundingRect();
    // Tries the right side first. With x at 300, a box 100 wide and a visible right edge of 350,
    // 410 would pass 348, so the box moves to 190. The last step keeps its left edge in view.
    double left = x + 10;
    if (left + box.width() > visible.right() - 2)
        left = x - 10 - box.width();
    left = std::max(visible.left() + 2.0, left);
    const QRectF tip(QPointF(left, area.top()), box);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::surface2());
    p.drawRoundedRect(tip, 6, 6);
    // Counts the lines drawn, not the series. Series without a value here are skipped just as
    // tooltipLines skips them, so each line keeps its own colour: if the second of three is too
    // short, the third draws lines[1].
    int series = 0;
    for (int s = 0; s < m_series.size(); ++s) {
        if (m_hovered >= m_series[s].values.size())
            continue;
        p.setPen(m_series[s].color.resolve());
        p.drawText(QRectF(tip.left() + 8, tip.top() + 6 + fm.height() * series, textWidth, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, lines[series]);
        ++series;
    }
}

// ---- TrendChart ----

TrendChart::TrendChart(const QString& title, int height, QWidget* parent)
    : ChartWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("trendChart"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Card::Style style;
    style.color = ColorRole::Surface;
    m_card = new Card(style, this);
    outer->addWidget(m_card);

    m_titleLabel = new QLabel(title, m_card);
    QFont tf = m_titleLabel->font();
    tf.setPixelSize(15);
    tf.setBold(true);
    m_titleLabel->setFont(tf);
    m_titleLabel->setProperty("fg", "text");
    m_card->body()->addWidget(m_titleLabel);

    m_legend = new QWidget(m_card);
    m_legendFlow = new FlowLayout(m_legend, 14, 6);
    m_legendFlow->setContentsMargins(0, 0, 0, 0);
    m_card->body()->addWidget(m_legend);

    m_scroll = new QScrollArea(m_card);
    m_scroll->setObjectName(QStringLiteral("trendPlotScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The plot sets its own fixed size; a resizable scroll area would manage that size itself.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_plot = new TrendPlotView(m_scroll);
    m_plot->setProperty("transparentViewport", true); // the card shows through
    m_scroll->setWidget(m_plot);
    m_plot->setPlotHeight(height);
    // Adds the height of the horizontal bar, so that its appearance does not cover the month
    // labels; the vertical bar is switched off and could not reveal them.
    m_scroll->setFixedHeight(height + m_scroll->horizontalScrollBar()->sizeHint().height());
    m_card->body()->addWidget(m_scroll);
    // Starts collapsed. This has to come last, since setData uses the card, the legend and the
    // plot.
    setData({}, {});
}

bool TrendChart::isEmptyChart() const
{
    if (m_labels.isEmpty() || m_series.isEmpty())
        return true;
    return std::all_of(m_series.begin(), m_series.end(), [](const TrendSeries& s) { return s.values.isEmpty(); });
}

void TrendChart::setData(const QStringList& labels, const QList<TrendSeries>& series)
{
    // Asked before the members are replaced, as it must describe the old data.
    const bool hadData = !isEmptyChart();
    m_labels = labels;
    m_series = series;
    const bool empty = isEmptyChart();
    m_card->setVisible(!empty);
    if (empty) {
        // A fixed height sets both minimum and maximum, so both are released again below once
        // there is data.
        setFixedHeight(0);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Animates only from one filled chart to another; the first data appears at once.
    m_plot->setData(labels, series, hadData && !empty);
    rebuildLegend();
    updateGeometry();
}

void TrendChart::rebuildLegend()
{
    m_legendFlow->clear();
    for (const TrendSeries& s : std::as_const(m_series))
        m_legendFlow->addWidget(new TrendLegendEntry(s.name, s.color, m_legend));
}

// Counts months rather than values, so an index matches a label even where some series are
// shorter.
int TrendChart::itemCount() const
{
    return isEmptyChart() ? 0 : int(m_labels.size());
}

QString TrendChart::itemLabel(int index) const
{
    return m_labels.value(index);
}

QString TrendChart::itemValue(int index) const
{
    // The same text as the hover box, on one line; it is empty for a month without values.
    return m_plot->tooltipLines(index).join(QStringLiteral("，"));
}

#include "moc_trend_chart.cpp"
