/*
 * Checks the numbers behind the donut, line and bar charts, partly through plain geometry
 * functions and partly through the widgets themselves. Expected positions are worked out for fixed
 * sizes, so a changed margin or ring thickness shows up as a failed comparison. Time is set by
 * hand on the tween's animation, so nothing here waits for a clock. The last test reads the charts
 * back the way a screen reader would.
 */
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "widgets/charts/bar_track.h"
#include "widgets/charts/chart_geometry.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/line_chart.h"
#include "widgets/charts/value_tween.h"

#include <QAccessible>
#include <QTest>
#include <QVariantAnimation>

using namespace charts;

class KanbanChartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void donutSlicesStartAtTheTopWithGaps();
    void donutWithoutValuesIsTheGreyRing();
    void lineChartPlacesPointsAndPickedLabels();
    // Qt Test calls the _data function first, then runs the test of the same name once for each
    // row.
    void barFractionIsClamped_data();
    void barFractionIsClamped();
    void changesMoveLinearlyOverTheDuration();
    void chartsTellTitleAndValues();
};

void KanbanChartsTest::donutSlicesStartAtTheTopWithGaps()
{
    // 2, 0 and 1: the empty slice takes no arc, the others share the circle less two gaps.
    const QList<DonutArc> arcs = donutArcs({2, 0, 1}, 3);
    QCOMPARE(arcs.size(), 2);
    QCOMPARE(arcs[0].index, 0);
    // Empty slices drop out of the list, so an arc's position in it is not its slice number; index
    // leads back to the slice.
    QCOMPARE(arcs[1].index, 2);
    QCOMPARE(arcs[0].startDeg, 90.0);
    // Two arcs leave 360 - 2 × 3 = 354 degrees to share, and two thirds of that is 236. The span
    // is negative because Qt counts angles anticlockwise.
    QCOMPARE(arcs[0].spanDeg, -(354.0 * 2 / 3));
    // 90 - 236 - 3 = -149; the span of -118 then ends at -267.
    QCOMPARE(arcs[1].startDeg, 90.0 - 354.0 * 2 / 3 - 3);
    QCOMPARE(arcs[1].spanDeg, -(354.0 / 3));
    // Clockwise all round: the last arc ends one gap before the top again.
    QCOMPARE(arcs[1].startDeg + arcs[1].spanDeg - 3, 90.0 - 360.0);

    // One slice fills the ring without a gap.
    const QList<DonutArc> one = donutArcs({0, 5}, 3);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(one, (QList<DonutArc>{{1, 90.0, -360.0}}));
}

void KanbanChartsTest::donutWithoutValuesIsTheGreyRing()
{
    QVERIFY(donutArcs({0, 0}).isEmpty());
    QVERIFY(donutArcs({}).isEmpty());
    // Negative numbers and NaN count as no value, so they yield no arc either.
    QVERIFY(donutArcs({-3, qQNaN()}).isEmpty());
    const DonutLayout l = donutLayout(QSizeF(200, 140), {0});
    QVERIFY(l.empty());
    // The largest ring that fits, centred.
    QCOMPARE(l.thickness, 20.0);
    // 140 high less a thickness of 20 leaves a square of 120, with half the thickness, 10, free
    // above and below it for the stroke. Sideways (200 - 120) / 2 = 40.
    QCOMPARE(l.ring, QRectF(40, 10, 120, 120));
}

void KanbanChartsTest::lineChartPlacesPointsAndPickedLabels()
{
    const LineChartLayout l = lineChartLayout(QSizeF(236, 150), {{0, 2, 4}, {1}}, 4, 3, {0, 2, 7, -1});
    QCOMPARE(l.plot, QRectF(kLineSideMargin, 6, 200, 150 - kLineLabelBand - 6));
    // The plot runs from y 130 for 0 up to y 6 for the maximum of 4, so one unit is 31 high and 2
    // lands at 130 - 62 = 68.
    QCOMPARE(l.lines[0], (QList<QPointF>{{18, 130}, {118, 68}, {218, 6}}));
    // A series shorter than the three places starts at the first one and is not stretched.
    QCOMPARE(l.lines[1], (QList<QPointF>{{18, 99}}));
    // Only the picked labels that exist.
    QCOMPARE(l.labels.size(), 2);
    QCOMPARE(l.labels[0].first, 0);
    QCOMPARE(l.labels[1].first, 2);
    QCOMPARE(l.labels[1].second.x(), 218.0);
    QCOMPARE(l.gridY.size(), kLineGridLines + 1);
    // A maximum of 0 counts as 1; a single point stands in the middle.
    const LineChartLayout flat = lineChartLayout(QSizeF(236, 150), {{1}}, 0, 1, {0});
    QCOMPARE(flat.lines[0][0], QPointF(118, 6));
}

void KanbanChartsTest::barFractionIsClamped_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("fraction");
    QTest::newRow("0 of 40: the sliver") << 0.0 << 40.0 << 0.02;
    QTest::newRow("10 of 40") << 10.0 << 40.0 << 0.25;
    QTest::newRow("the largest") << 40.0 << 40.0 << 1.0;
    QTest::newRow("above the scale") << 80.0 << 40.0 << 1.0;
    // A scale of 0 gives the minimum, whatever the value, instead of a division by zero.
    QTest::newRow("no scale") << 3.0 << 0.0 << 0.02;
    QTest::newRow("negative") << -5.0 << 40.0 << 0.02;
}

void KanbanChartsTest::barFractionIsClamped()
{
    QFETCH(double, value);
    QFETCH(double, scale);
    QFETCH(double, fraction);
    QCOMPARE(barTrackFraction(value, scale, 0.02), fraction);
    BarTrack track;
    track.resize(200, 8);
    track.setMinimumFraction(0.02);
    track.setValue(value, scale);
    // The widget must follow the same rule as the function: a quarter of 200 is 50 wide, the
    // sliver 4.
    QCOMPARE(track.filledRect().width(), 200 * fraction);
}

void KanbanChartsTest::changesMoveLinearlyOverTheDuration()
{
    ValueTween tween(600);
    tween.setTargets({{10, 0}});
    // From nothing, a value starts at 0.
    tween.animation()->setCurrentTime(300);
    QCOMPARE(tween.current(), (QList<QList<double>>{{5, 0}}));
    tween.animation()->setCurrentTime(600);
    QCOMPARE(tween.current(), (QList<QList<double>>{{10, 0}}));
    // A change mid-move starts from where the values stand.
    tween.setTargets({{10, 20}});
    tween.animation()->setCurrentTime(150);
    // 150 of 600 ms is a quarter of the way: 0 to 20 stands at 5, while 10 has nowhere to go.
    QCOMPARE(tween.current(), (QList<QList<double>>{{10, 5}}));
    QCOMPARE(tween.animation()->easingCurve().type(), QEasingCurve::Linear);
    QCOMPARE(tween.animation()->duration(), 600);

    // Duration 0: at once, no animation running.
    ValueTween instant(0);
    instant.setTargets({{7}});
    QVERIFY(!instant.isRunning());
    QCOMPARE(instant.current(), (QList<QList<double>>{{7}}));
}

void KanbanChartsTest::chartsTellTitleAndValues()
{
    applyAppTheme();
    QWidget window;
    // The charts are declared after their parent, so they are destroyed first and the window does
    // not delete them again.
    DonutChart donut(&window);
    donut.setTitle(QStringLiteral("车辆状态"));
    donut.setSlices({{QStringLiteral("空闲"), 3, ColorRole::Success}, {QStringLiteral("忙碌"), 0, ColorRole::Gold}});
    LineChart line(&window);
    line.setTitle(QStringLiteral("申请趋势"));
    line.setData({{QStringLiteral("挖掘机"), ColorRole::Gold, {1, 2}}}, {QStringLiteral("03-01"), QStringLiteral("03-02")},
                 2, {0, 1});
    window.show();
    QAccessibleInterface* d = QAccessible::queryAccessibleInterface(&donut);
    QCOMPARE(d->text(QAccessible::Name), QString("车辆状态"));
    // A slice of 0 has no arc but keeps its place among the children.
    QCOMPARE(d->child(1)->text(QAccessible::Name), QString("忙碌"));
    QCOMPARE(d->child(1)->text(QAccessible::Value), QString("0"));
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(&line);
    QCOMPARE(l->text(QAccessible::Name), QString("申请趋势"));
    QCOMPARE(l->child(0)->text(QAccessible::Name), QString("挖掘机"));
    QCOMPARE(l->child(0)->text(QAccessible::Value), QString("03-01: 1, 03-02: 2"));
}

VARDELO_TEST_MAIN(KanbanChartsTest)
#include "kanban_charts_test.moc"
