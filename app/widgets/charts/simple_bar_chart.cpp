/*
 * Draws two kinds of bars: a titled chart with a value and a label per column, and a small
 * fixed-size cell of spark bars over a caption. For the first, barChartLayout computes positions
 * and height from data and width alone; setData and the size hints take their height from it, and
 * painting only fills in a finished layout. For the second, paintCell works from its arguments
 * without reading the cell's members, and paintEvent merely passes those in.
 */
#include "widgets/charts/simple_bar_chart.h"

#include "widgets/charts/chart_geometry.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr double kBarTitleHeight = 20;
constexpr double kBarRowTop = kBarTitleHeight + 4;
// The tallest bar, 148, and the value text above it, 14 plus a pixel, need 163 of this height.
constexpr double kBarRowHeight = 200;
constexpr double kBarValueHeight = 14;
constexpr double kBarLabelHeight = 14;
constexpr double kBarSidePad = 3;

constexpr int kSparkPad = 6;
constexpr int kSparkCaptionHeight = 16;

QFont barChartFont(const QFont& base, int px, bool semibold = false)
{
    QFont f = base;
    f.setPixelSize(px);
    if (semibold)
        f.setWeight(QFont::DemiBold);
    return f;
}

void drawBarTextElided(QPainter& p, const QRectF& rect, const QString& text)
{
    // Measures with the painter's current font, so the font must be set before the call. The width
    // is rounded down so the shortened text still fits.
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, int(std::floor(rect.width())));
    p.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace

SimpleBarChartData SimpleBarChartData::fromLabels(const QStringList& labels, const QList<double>& values,
                                                  const QString& title, const QString& unit,
                                                  PaletteColor defaultColor, const QList<PaletteColor>& colors,
                                                  int decimals)
{
    SimpleBarChartData data;
    data.title = title;
    data.unit = unit;
    data.decimals = decimals;
    // The values decide how many items there are: a missing label becomes empty, a missing colour
    // the default one, and surplus labels or colours are ignored. Three values with one colour
    // give that colour once and the default twice.
    for (int i = 0; i < values.size(); ++i)
        data.items << BarItem{labels.value(i), values[i], i < colors.size() ? colors[i] : defaultColor};
    return data;
}

BarChartLayout barChartLayout(const SimpleBarChartData& data, double width)
{
    BarChartLayout out;
    // Returning early also avoids dividing the width by zero items below.
    if (data.items.isEmpty())
        return out;
    QList<double> values;
    for (const BarItem& item : data.items)
        values << item.value;
    out.axisTop = charts::barAxisTop(values);
    out.titleRect = QRectF(0, 0, width, kBarTitleHeight);
    out.baseline = kBarRowTop + kBarRowHeight;
    // Six items in a width of 300 get columns of 50 and bars of 44. In columns narrower than 7 the
    // bar stays 1 wide.
    const double column = width / data.items.size();
    for (int i = 0; i < data.items.size(); ++i) {
        BarChartLayout::Column c;
        // With a largest value of 120 the axis top is 200, so that bar is 120 / 200 × 148 = 88.8
        // high and, with the baseline at 224, has its top at 135.2.
        const double h = charts::barHeight(data.items[i].value, out.axisTop);
        const double left = i * column;
        c.bar = QRectF(left + kBarSidePad, out.baseline - h, std::max(1.0, column - 2 * kBarSidePad), h);
        // The value text rides on its bar, ending a pixel above it, while the labels share one row
        // under the baseline.
        c.valueRect = QRectF(left, c.bar.top() - kBarValueHeight - 1, column, kBarValueHeight);
        c.labelRect = QRectF(left, out.baseline + 3, column, kBarLabelHeight);
        c.valueText = charts::barValueLabel(data.unit, data.items[i].value, data.decimals);
        out.columns << c;
    }
    // Made of constants only, 224 + 3 + 14 = 241, however many items there are.
    out.height = int(out.baseline + 3 + kBarLabelHeight);
    return out;
}

SimpleBarChart::SimpleBarChart(const SimpleBarChartData& data, QWidget* parent) : ChartWidget(parent)
{
    setObjectName(QStringLiteral("simpleBarChart"));
    setData(data);
}

void SimpleBarChart::setData(const SimpleBarChartData& data)
{
    // Must come before the height is computed from m_data. The width of 100 passed there has no
    // influence, as the height does not depend on it.
    m_data = data;
    // Without items the height is 0: the chart takes no space.
    setFixedHeight(barChartLayout(m_data, 100).height);
    updateGeometry();
    update();
}

QSize SimpleBarChart::sizeHint() const
{
    return {100, barChartLayout(m_data, 100).height};
}

QSize SimpleBarChart::minimumSizeHint() const
{
    // A minimum width of 0 lets a parent layout squeeze the chart; the columns shrink and their
    // texts are elided.
    return {0, barChartLayout(m_data, 100).height};
}

QString SimpleBarChart::itemLabel(int index) const
{
    return m_data.items.value(index).label;
}

QString SimpleBarChart::itemValue(int index) const
{
    // The range is tested here because barValueLabel would build a text, unit included, even from
    // a default item.
    if (index < 0 || index >= m_data.items.size())
        return {};
    return charts::barValueLabel(m_data.unit, m_data.items[index].value, m_data.decimals);
}

void SimpleBarChart::paintEvent(QPaintEvent*)
{
    const BarChartLayout l = layoutNow();
    if (l.columns.isEmpty())
        return;
    QPainter p(this);
    p.setFont(barChartFont(font(), 13, true));
    p.setPen(AppColors::text());
    p.drawText(l.titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m_data.title, Qt::ElideRight, int(l.titleRect.width())));
    const QColor text2 = AppColors::text2();
    for (int i = 0; i < l.columns.size(); ++i) {
        const auto& c = l.columns[i];
        p.fillRect(c.bar, m_data.items[i].color.resolve());
        p.setPen(text2);
        // The font changes twice per column, since value and label differ in size and the helper
        // measures with whichever is set.
        p.setFont(barChartFont(font(), 10));
        drawBarTextElided(p, c.valueRect, c.valueText);
        p.setFont(barChartFont(font(), 9));
        drawBarTextElided(p, c.labelRect, m_data.items[i].label);
    }
}

// ---- SparkCell ----

SparkCell::SparkCell(const QString& caption, const QList<double>& values, PaletteColor color,
                     const QStringList& labels, QWidget* parent)
    : ChartWidget(parent), m_caption(caption), m_values(values), m_color(color), m_labels(labels)
{
    // A virtual call in a constructor resolves to this class's own sizeHint, so an override
    // further down would not affect the size.
    setFixedSize(sizeHint());
}

int SparkCell::cellHeight()
{
    // Padding, bars, a gap of 2, caption, padding: 6 + 46 + 2 + 16 + 6 = 76.
    return kSparkPad + int(charts::kSparkMaxHeight) + 2 + kSparkCaptionHeight + kSparkPad;
}

QSize SparkCell::sizeHint() const
{
    return {kWidth, cellHeight()};
}

QList<double> SparkCell::barHeights() const
{
    // Uses the same scale and height functions as paintCell, so these are the heights that get
    // painted.
    const double scale = charts::sparkScale(m_values);
    QList<double> out;
    for (double v : m_values)
        out << charts::sparkHeight(v, scale);
    return out;
}

QString SparkCell::itemValue(int index) const
{
    // Fixed to one decimal, so 2 reads "2.0"; an index out of range gives an empty text.
    return index >= 0 && index < m_values.size() ? QString::number(m_values[index], 'f', 1) : QString();
}

void SparkCell::paintCell(QPainter& p, const QRectF& rect, const QString& caption, const QList<double>& values,
                          const QColor& color, const QFont& font)
{
    // The painter belongs to the caller, so its pen, brush, font and render hints are put back by
    // the restore at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor edge = AppColors::border();
    edge.setAlphaF(0.4);
    p.setPen(QPen(edge, 1));
    p.setBrush(AppColors::surface2());
    // Half a pixel inward, the 1 wide outline falls on whole pixels and stays inside the
    // rectangle.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QRectF strip(rect.left() + kSparkPad, rect.top() + kSparkPad, rect.width() - 2 * kSparkPad,
                       charts::kSparkMaxHeight);
    const double scale = charts::sparkScale(values);
    // Without values there is no slot width to divide out; the frame and caption are still drawn.
    if (!values.isEmpty()) {
        const double slot = strip.width() / values.size();
        // The gap is at most a quarter of the slot, so crowded bars do not vanish: a slot of 10
        // gives a gap of 2 and a bar of 8, a slot of 2 a gap of 0.5 and a bar of 1.5.
        const double gap = std::min(2.0, slot / 4);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = 0; i < values.size(); ++i) {
            const double h = charts::sparkHeight(values[i], scale);
            const QRectF bar(strip.left() + i * slot + gap / 2, strip.bottom() - h, slot - gap, h);
            // Curved top corners only.
            const double r = std::min({2.0, bar.width() / 2, h / 2});
            // The radius is also limited to half the bar's width and height, so the two curves
            // cannot cross: a bar 2 high gets at most 1. Each curve takes the bar's square corner
            // as its control point.
            QPainterPath path;
            path.moveTo(bar.bottomLeft());
            path.lineTo(bar.left(), bar.top() + r);
            path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
            path.lineTo(bar.right() - r, bar.top());
            path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
            path.lineTo(bar.bottomRight());
            path.closeSubpath();
            p.drawPath(path);
        }
    }
    QFont f = font;
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(AppColors::text2());
    // Placed from the strip's bottom, the caption spans 54 to 70 below the cell's top, which
    // leaves the lower padding free in a cell of cellHeight().
    drawBarTextElided(p, QRectF(rect.left() + 2, strip.bottom() + 2, rect.width() - 4, kSparkCaptionHeight), caption);
    p.restore();
}

void SparkCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintCell(p, QRectF(rect()), m_caption, m_values, m_color.resolve(), font());
}

#include "moc_simple_bar_chart.cpp"
