/*
 * Pins down the rules of the trend chart, the simple bar chart and the spark bars. The first tests
 * feed tables of input to the scale and label functions, and later ones check that the widgets lay
 * out by the same rules. The rest follow a chart through its life: empty without height, filled,
 * hovered, scrolled, animated to new data and read out by a screen reader. Tests that read a
 * laid-out height or send mouse moves first show the host and let events run, as Qt settles
 * layouts through them.
 */
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/charts/chart_geometry.h"
#include "widgets/charts/simple_bar_chart.h"
#include "widgets/charts/trend_chart.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace charts;

// Qt Test runs the private slots in the order declared here and takes the rows for a test from the
// slot of the same name ending in _data.
class LedgerChartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void niceMaxRaisesToOneTwoOrFive_data();
    void niceMaxRaisesToOneTwoOrFive();
    void valueAxisRule_data();
    void valueAxisRule();
    void axisLabelsAreCutNotRounded_data();
    void axisLabelsAreCutNotRounded();
    void trendPlotWidthAndLabelledMonths_data();
    void trendPlotWidthAndLabelledMonths();
    void barHeightsAndLabels_data();
    void barHeightsAndLabels();
    void perBarColoursFallBackToTheDefault();
    void sparkHeights_data();
    void sparkHeights();
    void curveNeverOvershootsItsPoints();
    void emptyChartsTakeNoSpace();
    void trendChartHoverAndScroll();
    void changeOfDataAnimatesLinearly();
    void chartsTellTitleAndEachLabel();
};

void LedgerChartsTest::niceMaxRaisesToOneTwoOrFive_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // The result is the smallest 1, 2 or 5 times a power of ten that is not below x: 201 passes
    // 200 and goes to 500, while 200 itself stays. Zero and negative numbers give 1, so a chart
    // never divides by an empty scale.
    const QList<QPair<double, double>> cases{{7, 10},      {12, 20},     {120, 200},   {200, 200},  {201, 500},
                                             {250, 500},   {600, 1000},  {1000, 1000}, {1001, 2000}, {2001, 5000},
                                             {5001, 10000}, {0.37, 0.5}, {0, 1},       {-40, 1},     {1, 1}};
    // The number itself names the row, so each x may stand in the table only once if a failure is
    // to point at one case.
    for (const auto& [x, expected] : cases)
        QTest::addRow("%g", x) << x << expected;
}

void LedgerChartsTest::niceMaxRaisesToOneTwoOrFive()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    QCOMPARE(niceMax(x), expected);
}

void LedgerChartsTest::valueAxisRule_data()
{
    QTest::addColumn<QList<QList<double>>>("series");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("step");
    using S = QList<QList<double>>;
    // At most four intervals, steps of 1, 2 or 5 × 10ⁿ, bounds rounded outward to a step.
    QTest::newRow("costs from 17050 to 23680") << S{{17900, 17050, 23680}} << 16000.0 << 24000.0 << 2000.0;
    // The range runs over all series together, from 30 to 140. A quarter of 110 is 27.5, which
    // raises the step to 50.
    QTest::newRow("several series share one axis") << S{{100, 140}, {30}} << 0.0 << 150.0 << 50.0;
    QTest::newRow("a loss below zero") << S{{-500, 1200}} << -500.0 << 1500.0 << 500.0;
    // A span of 0.7 would allow steps of 0.2, but the step does not go below 1. Axis labels are
    // cut to whole numbers, so finer steps would repeat the same label.
    QTest::newRow("fuel use stays on whole steps") << S{{8.4, 9.1}} << 8.0 << 10.0 << 1.0;
    QTest::newRow("a zero month between large ones") << S{{4000, 0, 3800}} << 0.0 << 4000.0 << 1000.0;
    // Equal values have no span of their own, so 0 joins the range: 0 to 12345 needs steps of 5000
    // and ends at 15000.
    QTest::newRow("all equal reaches down to zero") << S{{12345, 12345}} << 0.0 << 15000.0 << 5000.0;
    // Here 0 becomes the upper bound: a quarter of 30 is 7.5, so the step is 10.
    QTest::newRow("all equal and negative reaches up to zero") << S{{-30, -30}} << -30.0 << 0.0 << 10.0;
    // With nothing but zeros, even adding 0 leaves no span, so the axis falls back to 0 to 1.
    QTest::newRow("all zero") << S{{0, 0, 0}} << 0.0 << 1.0 << 1.0;
    QTest::newRow("no values") << S{{}} << 0.0 << 1.0 << 1.0;
}

void LedgerChartsTest::valueAxisRule()
{
    QFETCH(QList<QList<double>>, series);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, step);
    const ValueAxis axis = valueAxis(series);
    QCOMPARE(axis.min, min);
    QCOMPARE(axis.max, max);
    QCOMPARE(axis.step, step);
    // Four intervals have five ticks, counting both ends. The bounds are ticks themselves, so the
    // list is not empty even without values.
    QVERIFY(axis.ticks().size() <= 5);
    QCOMPARE(axis.ticks().first(), min);
    QCOMPARE(axis.ticks().last(), max);
    for (const QList<double>& values : series)
        for (double v : values)
            QVERIFY(v >= axis.min && v <= axis.max);
}

void LedgerChartsTest::axisLabelsAreCutNotRounded_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("label");
    // Rounding would give 12346.
    QTest::newRow("cut down") << 12345.9 << "12345";
    QTest::newRow("whole") << 15000.0 << "15000";
    QTest::newRow("negative cut towards zero") << -2.7 << "-2";
    // The sign goes together with the fraction, so the label is not "-0".
    QTest::newRow("small negative is 0") << -0.4 << "0";
}

void LedgerChartsTest::axisLabelsAreCutNotRounded()
{
    QFETCH(double, value);
    QFETCH(QString, label);
    QCOMPARE(axisLabel(value), label);
}

void LedgerChartsTest::trendPlotWidthAndLabelledMonths_data()
{
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("labelled");
    // Each month takes 52, but the plot is at least 320 wide: six months would need only 312,
    // seven need 7 × 52 = 364. Up to six months all are labelled, beyond that every second one
    // from the first.
    QTest::newRow("3") << 3 << 320 << QList<int>{0, 1, 2};
    QTest::newRow("6") << 6 << 320 << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("7") << 7 << 364 << QList<int>{0, 2, 4, 6};
    QTest::newRow("12") << 12 << 624 << QList<int>{0, 2, 4, 6, 8, 10};
}

void LedgerChartsTest::trendPlotWidthAndLabelledMonths()
{
    QFETCH(int, months);
    QFETCH(int, width);
    QFETCH(QList<int>, labelled);
    QCOMPARE(trendPlotWidth(months), width);
    QList<int> shown;
    // The loop goes one step past both ends on purpose. With 12 months, index 12 is even and would
    // be labelled if only the parity counted.
    for (int i = -1; i <= months; ++i)
        if (trendLabelShown(i, months))
            shown << i;
    QCOMPARE(shown, labelled);

    // The widget is that wide, the points run from the first month to the last, inside it.
    QStringList labels;
    QList<double> values;
    for (int i = 0; i < months; ++i) {
        labels << QStringLiteral("%1月").arg(i + 1);
        values << 100.0 * i;
    }
    TrendChart chart(QStringLiteral("月度趋势"), 240);
    chart.setData(labels, {{QStringLiteral("总成本"), ColorRole::Danger, values}});
    // The data decides the width, not the space on offer; the scroll area around the plot takes up
    // the difference.
    QCOMPARE(chart.plotView()->width(), width);
    QCOMPARE(chart.plotView()->height(), 240);
    const TrendPlot plot = chart.plotView()->plot();
    // The bands at the left and at the bottom stay free for the value and month labels.
    QVERIFY(plot.area.left() >= kTrendValueBand);
    QVERIFY(plot.area.bottom() <= 240 - kTrendMonthBand);
    QVERIFY(plot.xAt(months - 1) <= width);
    QVERIFY(plot.xAt(0) < plot.xAt(months - 1));
    // y grows downwards, so the largest value of the axis lies on the top edge and the smallest on
    // the bottom edge.
    QCOMPARE(plot.yAt(plot.axis.max), plot.area.top());
    QCOMPARE(plot.yAt(plot.axis.min), plot.area.bottom());
}

void LedgerChartsTest::barHeightsAndLabels_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("axisTop");
    QTest::addColumn<QList<double>>("heights");
    QTest::addColumn<QStringList>("labels");
    // Without a positive value the axis still ends at 1, and each bar keeps the least height of 2
    // so that its month stays visible.
    QTest::newRow("all zero") << QList<double>{0, 0, 0} << 0 << "¥" << 1.0 << QList<double>{2, 2, 2}
                              << QStringList{"¥0", "¥0", "¥0"};
    // Bars are at most 148 high and scale by the raised axis, not by the largest value: 120 / 200
    // × 148 = 88.8.
    QTest::newRow("raised to 200") << QList<double>{120, 60} << 0 << "¥" << 200.0 << QList<double>{88.8, 44.4}
                                   << QStringList{"¥120", "¥60"};
    // The axis starts at 0, so a loss has no height of its own and only the text tells its size.
    QTest::newRow("a loss keeps its minus, 2 high") << QList<double>{-500, 1000} << 0 << "¥" << 1000.0
                                                    << QList<double>{2, 148} << QStringList{"¥-500", "¥1000"};
    // 0.37 / 0.5 × 148 = 109.52: the height uses the exact value although the label says 0.4. The
    // unit stands in front of the number.
    QTest::newRow("fractions with one decimal") << QList<double>{0.37, 0.1} << 1 << "L/h" << 0.5
                                                << QList<double>{109.52, 29.6} << QStringList{"L/h0.4", "L/h0.1"};
    QTest::newRow("rounded on the label only") << QList<double>{1234.6} << 0 << "天" << 2000.0
                                               << QList<double>{1234.6 / 2000 * 148} << QStringList{"天1235"};
}

void LedgerChartsTest::barHeightsAndLabels()
{
    QFETCH(QList<double>, values);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(double, axisTop);
    QFETCH(QList<double>, heights);
    QFETCH(QStringList, labels);
    QStringList months;
    for (int i = 0; i < values.size(); ++i)
        months << QStringLiteral("%1月").arg(i + 1);
    SimpleBarChart chart(SimpleBarChartData::fromLabels(months, values, QStringLiteral("燃油"), unit,
                                                        ColorRole::Gold, {}, decimals));
    // The width is fixed at 112 for the column sums below; the height is the one the chart asks
    // for.
    chart.resize(112, chart.sizeHint().height());
    const BarChartLayout layout = chart.layoutNow();
    QCOMPARE(layout.axisTop, axisTop);
    QCOMPARE(layout.columns.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        const auto& c = layout.columns[i];
        // The heights come from scaling, so a small absolute tolerance takes up the rounding of
        // doubles.
        QVERIFY2(qAbs(c.bar.height() - heights[i]) < 1e-9, qPrintable(QString::number(c.bar.height())));
        QCOMPARE(c.bar.bottom(), layout.baseline); // every bar on the common base line
        QCOMPARE(c.valueText, labels[i]);
        // The text given out for an item is the one painted above its bar.
        QCOMPARE(chart.itemValue(i), labels[i]);
        // From top to bottom: value text, bar, base line, month label, none overlapping the next.
        QVERIFY(c.valueRect.bottom() <= c.bar.top());
        QVERIFY(c.labelRect.top() >= layout.baseline);
    }
    // The columns share the width, 3 of space each side of a bar.
    const double column = 112.0 / values.size();
    // Two values give columns of 112 / 2 = 56 and bars 50 wide, starting at 3.
    QCOMPARE(layout.columns.first().bar.left(), 3.0);
    QCOMPARE(layout.columns.first().bar.width(), column - 6);
}

void LedgerChartsTest::perBarColoursFallBackToTheDefault()
{
    // Four labels, three values and two colours: the values set the number of bars, and a bar past
    // the end of the colour list takes the default, here Info.
    const SimpleBarChartData data = SimpleBarChartData::fromLabels(
        {"1月", "2月", "3月", "4月"}, {5, -2, 7}, QStringLiteral("盈亏"), QStringLiteral("¥"), ColorRole::Info,
        {PaletteColor(ColorRole::Success), PaletteColor(ColorRole::Danger)}, 0);
    QCOMPARE(data.items.size(), 3); // one per value; the fourth label has no bar
    QVERIFY(data.items[0].color.isRole(ColorRole::Success));
    QVERIFY(data.items[1].color.isRole(ColorRole::Danger));
    QVERIFY(data.items[2].color.isRole(ColorRole::Info));
    QCOMPARE(data.items[2].label, QStringLiteral("3月"));
    // The data keeps the signed value; the least height of 2 comes in only at layout.
    QCOMPARE(data.items[1].value, -2.0);
}

void LedgerChartsTest::sparkHeights_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("heights");
    QTest::newRow("all zero") << QList<double>{0, 0, 0, 0, 0, 0} << QList<double>{2, 2, 2, 2, 2, 2};
    // Spark bars scale by the largest value itself, without raising it first: 10 / 20 × 46 = 23.
    QTest::newRow("10 and 20") << QList<double>{10, 20} << QList<double>{23, 46};
    QTest::newRow("negative and zero stay 2 high") << QList<double>{-5, 0, 50} << QList<double>{2, 2, 46};
    QTest::newRow("fractions scale by the largest") << QList<double>{0.5, 0.25} << QList<double>{46, 23};
    // 1 / 1000 × 46 is about 0.05, which is lifted to 2.
    QTest::newRow("a tiny month is still 2 high") << QList<double>{1, 1000} << QList<double>{2, 46};
    QTest::newRow("empty") << QList<double>{} << QList<double>{};
}

void LedgerChartsTest::sparkHeights()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, heights);
    SparkCell cell(QStringLiteral("维修"), values, ColorRole::Danger);
    QCOMPARE(cell.barHeights(), heights);
    // The width does not depend on the number of bars, not even with none.
    QCOMPARE(cell.width(), 80);
}

void LedgerChartsTest::curveNeverOvershootsItsPoints()
{
    // y grows downwards: 0 is the baseline at 200, the large months near the top.
    const QList<QPointF> points{{0, 20}, {50, 10}, {100, 200}, {150, 15}, {200, 30}};
    const QList<QPointF> controls = smoothControls(points, kTrendSmoothness);
    // Each segment between two points has two handles, so five points give eight, and segment i
    // owns 2i and 2i + 1.
    QCOMPARE(controls.size(), 2 * (points.size() - 1));
    for (int i = 0; i + 1 < points.size(); ++i) {
        const double lo = std::min(points[i].y(), points[i + 1].y());
        const double hi = std::max(points[i].y(), points[i + 1].y());
        // A Bézier curve stays within the hull of its end points and handles, so it is enough to
        // check the handles. At the third point a handle along the line between its neighbours
        // would reach 200 + (15 - 10) × kTrendSmoothness, below the baseline.
        for (const QPointF& c : {controls[2 * i], controls[2 * i + 1]})
            QVERIFY2(c.y() >= lo && c.y() <= hi, qPrintable(QStringLiteral("segment %1").arg(i)));
    }
    // Still a curve, not straight lines: handles run a quarter of the neighbours' distance.
    QCOMPARE(controls[2].x(), 50 + (100 - 0) * kTrendSmoothness);
    QCOMPARE(controls[1].x(), 50 - (100 - 0) * kTrendSmoothness);
}

void LedgerChartsTest::emptyChartsTakeNoSpace()
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* trend = new TrendChart(QStringLiteral("月度趋势"), 240, &host);
    auto* bars = new SimpleBarChart({}, &host);
    column->addWidget(trend);
    column->addWidget(bars);
    host.resize(500, 600);
    host.show();

    struct Case {
        const char* what;
        QStringList labels;
        QList<TrendSeries> series;
    };
    // Missing labels, missing series and series without values must each empty the chart, also
    // when the other part is there.
    const QList<Case> empty{
        {"no labels", {}, {{QStringLiteral("总成本"), ColorRole::Danger, {1, 2}}}},
        {"no series", {"1月", "2月"}, {}},
        {"only empty series", {"1月", "2月"}, {{QStringLiteral("总成本"), ColorRole::Danger, {}}, {QStringLiteral("收入"), ColorRole::Gold, {}}}},
    };
    for (const Case& c : empty) {
        trend->setData(c.labels, c.series);
        // The layout reacts to a changed size through posted events, so heights are read only
        // after these have run.
        QCoreApplication::processEvents();
        QVERIFY2(trend->isEmptyChart(), c.what);
        QVERIFY2(trend->height() == 0, c.what);
        QCOMPARE(trend->itemCount(), 0);
    }
    QCOMPARE(bars->height(), 0);
    QCOMPARE(bars->itemCount(), 0);

    trend->setData({"1月", "2月"}, {{QStringLiteral("总成本"), ColorRole::Danger, {1, 2}}});
    bars->setData(SimpleBarChartData::fromLabels({"1月"}, {3}, QStringLiteral("燃油"), QStringLiteral("¥"), ColorRole::Gold));
    QCoreApplication::processEvents();
    // 240 is the plot alone; the title and the frame of the chart come on top.
    QVERIFY(trend->height() > 240);
    QVERIFY(bars->height() > 148);
}

void LedgerChartsTest::trendChartHoverAndScroll()
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* chart = new TrendChart(QStringLiteral("月度趋势"), 240, &host);
    column->addWidget(chart);
    QStringList labels;
    for (int i = 1; i <= 12; ++i)
        labels << QStringLiteral("%1月").arg(i);
    // Parentheses make twelve equal values; braces would make a list of two numbers.
    QList<double> cost(12, 1000), revenue(12, 3000);
    cost[4] = 12345.64;
    revenue[4] = 0;
    chart->setData(labels, {{QStringLiteral("总成本"), ColorRole::Danger, cost}, {QStringLiteral("收入"), ColorRole::Gold, revenue}});
    host.resize(400, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // 624 wide in a card under 400: it scrolls sideways.
    QVERIFY(chart->plotScroll()->horizontalScrollBar()->maximum() > 0);

    TrendPlotView* plot = chart->plotView();
    // The position is in the plot's own coordinates, so it holds wherever the scroll area stands.
    const QPoint fifth(int(plot->plot().xAt(4)), 100);
    QTest::mouseMove(plot, fifth);
    QCOMPARE(plot->hovered(), 4);
    // Tooltips show one decimal, so 12345.64 becomes 12345.6 and an exact 0 is still listed as
    // 0.0.
    QCOMPARE(plot->tooltipLines(4), (QStringList{"总成本: 12345.6", "收入: 0.0"}));
    // The picture is for looking at; no check compares it.
    host.grab().save(testsupport::outputDir() + QStringLiteral("/trend_chart_hover.png"));
    // Five pixels beside the sixth month still pick it: the nearest month counts, not an exact
    // hit.
    QTest::mouseMove(plot, QPoint(int(plot->plot().xAt(5)) - 5, 100));
    QCOMPARE(plot->hovered(), 5);
}

void LedgerChartsTest::changeOfDataAnimatesLinearly()
{
    TrendChart chart(QStringLiteral("月度趋势"), 240);
    // The pointer is taken before any data is set and used throughout, so the view must keep one
    // animation object across data changes.
    QVariantAnimation* animation = chart.plotView()->animation();
    chart.setData({"1月", "2月"}, {{QStringLiteral("总成本"), ColorRole::Danger, {10, 20}}});
    QCOMPARE(animation->state(), QAbstractAnimation::Stopped); // the first data is drawn at once
    chart.setData({"1月", "2月"}, {{QStringLiteral("总成本"), ColorRole::Danger, {30, 5}}});
    // Only a change from data already shown moves, over 300 ms.
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    QCOMPARE(animation->duration(), 300);
    QCOMPARE(animation->easingCurve().type(), QEasingCurve::Linear);
    animation->stop();
}

void LedgerChartsTest::chartsTellTitleAndEachLabel()
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* trend = new TrendChart(QStringLiteral("月度趋势"), 240, &host);
    trend->setData({"1月", "2月"}, {{QStringLiteral("总成本"), ColorRole::Danger, {100, 250.5}},
                                     {QStringLiteral("收入"), ColorRole::Gold, {300, 0}}});
    auto* bars = new SimpleBarChart(SimpleBarChartData::fromLabels({"1月", "2月"}, {22, 19}, QStringLiteral("出勤"),
                                                                   QStringLiteral("天"), ColorRole::Info), &host);
    column->addWidget(trend);
    column->addWidget(bars);
    host.show();

    QAccessibleInterface* t = QAccessible::queryAccessibleInterface(trend);
    QVERIFY(t);
    QCOMPARE(t->role(), QAccessible::Chart);
    QCOMPARE(t->text(QAccessible::Name), QStringLiteral("月度趋势"));
    // The chart may have children besides its months, but the months come first, so a child's
    // index is the month's index.
    QVERIFY(t->childCount() >= 2);
    QCOMPARE(t->child(1)->text(QAccessible::Name), QStringLiteral("2月"));
    // One month reads out all its series in a single text, with the same one-decimal numbers as
    // the tooltip.
    QCOMPARE(t->child(1)->text(QAccessible::Value), QStringLiteral("总成本: 250.5，收入: 0.0"));
    // Child and index must lead to each other, and the child back to the chart, for a screen
    // reader to move in both directions.
    QCOMPARE(t->indexOfChild(t->child(1)), 1);
    QCOMPARE(t->child(1)->parent(), t);

    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(bars);
    QCOMPARE(b->text(QAccessible::Name), QStringLiteral("出勤"));
    // The bar chart has one child for each bar and no others.
    QCOMPARE(b->childCount(), 2);
    QCOMPARE(b->child(0)->text(QAccessible::Name), QStringLiteral("1月"));
    QCOMPARE(b->child(0)->text(QAccessible::Value), QStringLiteral("天22"));

    // Fewer labels later: the items past the end are gone.
    trend->setData({"1月"}, {{QStringLiteral("总成本"), ColorRole::Danger, {100}}});
    QAccessibleInterface* t2 = QAccessible::queryAccessibleInterface(trend);
    QCOMPARE(t2->text(QAccessible::Name), QStringLiteral("月度趋势"));
    QCOMPARE(t2->child(0)->text(QAccessible::Name), QStringLiteral("1月"));
}

// Q_OBJECT in a .cpp file needs the moc output included after the class, as the last line does.
VARDELO_TEST_MAIN(LedgerChartsTest)
#include "ledger_charts_test.moc"
