/*
 * Checks the board's widgets, from single cards and entries through the prepared trend and rank
 * data to the analysis block that puts them together. Small parts are built from literal data and
 * read through their accessors. The block tests use a MachineryWorld, whose fake server needs its
 * answers before the block is made, because the block starts loading without being shown. Two
 * queries feed the block, the analysis and the work ranks, and its sections come from both.
 * Palette and clock are shared by the whole process, so cleanup() restores them. The last test
 * saves pictures instead of comparing values.
 */
#include "support/test_main.h"

#include "machinery/machinery_helpers.h"
#include "pages/machinery/kanban_analysis.h"
#include "pages/machinery/kanban_analysis_parts.h"
#include "pages/machinery/kanban_cards.h"
#include "pages/machinery/kanban_entries.h"
#include "widgets/charts/bar_track.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/line_chart.h"
#include "widgets/charts/value_tween.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/value_unit_text.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <climits>

using namespace machinerytest;

namespace {

const char* kKanbanAnalysisPath = "/machinery/application-analysis";

// The types are a list of pairs and not a map, so they keep the order in which a test writes them.
TrendPoint kanbanPoint(const QString& label, qint64 count, QList<QPair<QString, qint64>> types)
{
    return TrendPoint{label, count, std::move(types)};
}

// An analysis with `ranked` vehicles in its ranking.
QByteArray kanbanAnalysisJson(int ranked)
{
    QByteArray ranking = "[";
    // Plates count up from 辽A1 and counts down from 20, so the ranking arrives sorted: two
    // vehicles give 辽A1 with 20 and 辽A2 with 19. With 0 the loop is skipped and the ranking is an
    // empty array.
    for (int i = 0; i < ranked; ++i)
        ranking += (i ? "," : "") + QByteArray(R"({"plate_number":"辽A)") + QByteArray::number(i + 1)
                   + R"(","vehicle_type":"挖掘机","count":)" + QByteArray::number(20 - i) + "}";
    ranking += "]";
    // The figures are independent of each other: the total is 12 while one type alone counts 40.
    // The type with 0 is there for the bar that has no value.
    return okEnvelope(R"({"totalCount":12,"byType":[{"vehicle_type":"挖掘机","count":40},{"vehicle_type":"吊车","count":0}],)"
                      R"("trend":[{"label":"2025-03-06","count":3,"types":{"挖掘机":2,"吊车":1}},)"
                      R"({"label":"2025-03-07","count":5,"types":{"挖掘机":5}}],"vehicleRanking":)"
                      + ranking + "}");
}

// Each list has one entry with both hours and kilometres, so all four work rankings get at least
// one row. Together with the trip ranking from the analysis that makes the five sections the block
// tests wait for. Setting a column to zero throughout would remove a section and leave those waits
// unmet.
void answerKanbanWorkRanks(MachineryWorld& w)
{
    w.server.on("GET", w.route("/inspection/vehicle-work-stats"),
                FakeResponse::json(okEnvelope(R"([{"plate_number":"辽A1","vehicle_type":"挖掘机","total_hours":12.44,"total_km":339.6},)"
                                              R"({"plate_number":"辽B2","vehicle_type":"随车吊","total_hours":0,"total_km":25}])")));
    w.server.on("GET", w.route("/inspection/work-hours-report"),
                FakeResponse::json(okEnvelope(R"({"summary":[{"driver_name":"王强","total_hours":8,"total_km":120},)"
                                              R"({"driver_name":"李四","total_hours":0,"total_km":0}]})")));
}

QStringList kanbanSectionTitles(const KanbanAnalysisBlock& block)
{
    QStringList out;
    for (KanbanCollapsibleSection* s : block.sections())
        out << s->title();
    return out;
}

} // namespace

class KanbanWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void avatarsPickTheirGradient_data();
    void avatarsPickTheirGradient();
    void donutCardLeavesEmptySlicesOutOfTheRing_data();
    void donutCardLeavesEmptySlicesOutOfTheRing();
    void statCardDotOnlyWhenHighlightedWithAnimation();
    void statCardUnitSitsOnTheValueBaseline();
    void entryTexts();
    void onlyBusyAndPendingEntriesOpenPages();
    void trendCardFromThePoints_data();
    void trendCardFromThePoints();
    void trendLabelsEveryIndexOrEverySecond();
    void workRanksFilterSortAndFormat();
    void barListShowsASliverForZero();
    void collapsibleSectionShowsFiveThenAll();
    void analysisBlockStates();
    void analysisBlockKeepsExpandedSectionsAcrossReloads();
    void analysisBlockFollowsTheTurnOfTheMonth();
    void renderComponentsAndBlock();
};

// Needed after renderComponentsAndBlock, which ends with the light palette active, and after the
// turn-of-the-month test, which fixes the clock. It runs after failed tests as well.
void KanbanWidgetsTest::cleanup()
{
    AppColors::setActive(AppPalette::darkGold());
    Clock::reset();
}

void KanbanWidgetsTest::avatarsPickTheirGradient_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("letter");
    // The row is the sum of the character codes modulo 4: 65 % 4 = 1 here, and in the next row 65
    // + 66 = 131 gives 131 % 4 = 3.
    QTest::newRow("A: 65") << "A" << 1 << "A";
    QTest::newRow("AB: 131") << "AB" << 3 << "A";
    // No characters sum to 0, which selects row 0, and a question mark stands in for the missing
    // letter.
    QTest::newRow("empty") << "" << 0 << "?";
    // The codes are added as UTF-16 units: 29579 + 24378 = 53957, and 53957 % 4 = 1.
    QTest::newRow("王强") << "王强" << int((0x738B + 0x5F3A) % 4) << "王";
}

void KanbanWidgetsTest::avatarsPickTheirGradient()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(QString, letter);
    QCOMPARE(nameAvatarRow(name), row);
    QCOMPARE(nameAvatarLetter(name), letter);
}

void KanbanWidgetsTest::donutCardLeavesEmptySlicesOutOfTheRing_data()
{
    QTest::addColumn<QList<qint64>>("values");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("percentage");
    QTest::addColumn<int>("arcs");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    QTest::newRow("total 0") << QList<qint64>{0, 0} << qint64(0) << 0.0 << 0 << "0%" << "暂无数据";
    // Two of the three slices are above zero, hence two arcs. The percentage is passed in and not
    // worked out from the slices, since 2 of 3 would be 66.7; 66.5 is rounded up to 67.
    QTest::newRow("slices 2/0/1") << QList<qint64>{2, 0, 1} << qint64(3) << 66.5 << 2 << "67%" << "共 3";
    QTest::newRow("33.4") << QList<qint64>{1, 2} << qint64(3) << 33.4 << 2 << "33%" << "共 3";
    // Below 1 in all the ring is grey whatever the slices hold.
    QTest::newRow("total below 1") << QList<qint64>{4} << qint64(0) << 0.0 << 0 << "0%" << "暂无数据";
}

void KanbanWidgetsTest::donutCardLeavesEmptySlicesOutOfTheRing()
{
    QFETCH(QList<qint64>, values);
    QFETCH(qint64, total);
    QFETCH(double, percentage);
    QFETCH(int, arcs);
    QFETCH(QString, primary);
    QFETCH(QString, secondary);
    QList<KanbanDonutSection> slices;
    QStringList legend;
    // Slices and expected legend grow in the same loop, so the legend must have one text for each
    // slice in the same order, even where the ring has no arc for it.
    for (int i = 0; i < values.size(); ++i) {
        slices << KanbanDonutSection{QStringLiteral("状态%1").arg(i), values[i], ColorRole::Gold};
        legend << QStringLiteral("状态%1 %2").arg(i).arg(values[i]);
    }
    KanbanDonutCard card(QStringLiteral("车辆状态"), slices, total, percentage, ColorRole::Gold);
    card.resize(300, 260);
    QCOMPARE(card.chart()->layoutNow().arcs.size(), arcs);
    QCOMPARE(card.chart()->primaryText(), primary);
    QCOMPARE(card.chart()->secondaryText(), secondary);
    QCOMPARE(card.legendTexts(), legend); // every slice, 0 included
    QCOMPARE(card.chart()->tween()->duration(), 600);
}

void KanbanWidgetsTest::statCardDotOnlyWhenHighlightedWithAnimation()
{
    // Declared before the cards, so it is destroyed after them and outlives the pointers they are
    // given.
    QVariantAnimation pulse;
    const KanbanStatCard plain(QStringLiteral("build"), QStringLiteral("3"), QString(), QStringLiteral("维修"),
                               ColorRole::Warning, false, &pulse);
    // An animation alone does not bring the dot; the highlight flag is off, and the card keeps the
    // colour it was given.
    QVERIFY(!plain.hasPulseDot());
    QVERIFY(plain.effectiveColor().isRole(ColorRole::Warning));
    const KanbanStatCard still(QStringLiteral("build"), QStringLiteral("3"), QString(), QStringLiteral("维修"),
                               ColorRole::Warning, true);
    // Highlighting alone changes the colour to Danger but shows no dot, because there is no
    // animation to drive one.
    QVERIFY(!still.hasPulseDot());
    QVERIFY(still.effectiveColor().isRole(ColorRole::Danger));
    const KanbanStatCard pulsing(QStringLiteral("build"), QStringLiteral("3"), QStringLiteral("台"),
                                 QStringLiteral("维修"), ColorRole::Warning, true, &pulse);
    QVERIFY(pulsing.hasPulseDot());
    KanbanPulseDot* dot = pulsing.findChild<KanbanPulseDot*>();
    // The animation is set up after the card was built, so the dot has to follow its value changes
    // and not a value read once. Setting the time by hand avoids waiting: 250 of 1000 ms on a
    // linear run from 0 to 1 is 0.25.
    pulse.setStartValue(0.0);
    pulse.setEndValue(1.0);
    pulse.setDuration(1000);
    pulse.setCurrentTime(250);
    QCOMPARE(dot->value(), 0.25);
}

void KanbanWidgetsTest::statCardUnitSitsOnTheValueBaseline()
{
    // Digits stand on the baseline in any size: the lowest inked row of the value and of the
    // unit must be the same, and the unit must follow the value closely.
    KanbanStatCard card(QStringLiteral("directions_car"), QStringLiteral("12"), QStringLiteral("34"),
                        QStringLiteral("可用车辆"), ColorRole::Success);
    card.resize(260, 110);
    // Shown so that the layout gives the text its real size before the image is made from it.
    card.show();
    auto* text = card.findChild<ValueUnitText*>(QStringLiteral("kanbanStatValue"));
    QVERIFY(text);
    QCOMPARE(card.valueText(), QString("12"));
    QImage ink(text->size(), QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    // The default render flags would also paint the window background, and those pixels could then
    // count as ink.
    text->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren); // the glyphs alone
    // The start values mark an empty extent: bottom stays -1 when no pixel was found, and the
    // first inked pixel replaces left and right whatever its column.
    struct Extent {
        int left = INT_MAX, right = -1, bottom = -1;
    };
    // Scans the columns from `from` up to but not including `to`, so the value and the unit share
    // no column. Pixels of half opacity or less are skipped, which keeps faint smoothed edges from
    // moving the measured rows.
    auto extentOf = [&](int from, int to) {
        Extent e;
        for (int y = 0; y < ink.height(); ++y)
            for (int x = from; x < to; ++x)
                if (qAlpha(ink.pixel(x, y)) > 128) {
                    e.left = std::min(e.left, x);
                    e.right = std::max(e.right, x);
                    e.bottom = std::max(e.bottom, y);
                }
        return e;
    };
    // unitX() is where the unit begins; it splits the image into a value part and a unit part.
    const Extent value = extentOf(0, text->unitX());
    const Extent unit = extentOf(text->unitX(), ink.width());
    // Must come before the comparisons: two empty extents would both end at row -1 and look
    // perfectly aligned.
    QVERIFY(value.bottom >= 0 && unit.bottom >= 0);
    // One row of difference is allowed, since smoothing at two font sizes can end the ink a row
    // apart.
    QVERIFY2(std::abs(value.bottom - unit.bottom) <= 1,
             qPrintable(QStringLiteral("value ends at row %1, unit at %2").arg(value.bottom).arg(unit.bottom)));
    // This is a difference of column numbers, so 6 means at most five blank columns between the
    // two texts.
    QVERIFY2(unit.left - value.right <= 6, qPrintable(QStringLiteral("gap %1").arg(unit.left - value.right)));
}

void KanbanWidgetsTest::entryTexts()
{
    KanbanTask task;
    task.applicationId = 31;
    task.workLocation = QStringLiteral("北采场");
    task.workPurpose = QStringLiteral("清理道路");
    task.plateNumber = QStringLiteral("辽A1");
    // The task has no driver, so a dash holds the place and the line keeps its three parts.
    QCOMPARE(kanbanBusyVehicleSubtitle(task), QString("驾驶员 —  ·  地点 北采场  ·  清理道路"));
    QCOMPARE(kanbanBusyDriverSubtitle(task), QString("车辆 辽A1  ·  地点 北采场  ·  清理道路"));

    KanbanVehicle idle;
    idle.plateNumber = QStringLiteral("辽C3");
    // No vehicle type is set, so the subtitle falls back to a fixed text; the driver below has no
    // phone and gets one in the same way.
    QCOMPARE(KanbanIdleVehicleEntry(idle).subtitle(), QString("未分类"));
    QCOMPARE(KanbanIdleVehicleEntry(idle).pill(), QString("可派"));
    KanbanDriver driver;
    driver.name = QStringLiteral("王强");
    QCOMPARE(KanbanIdleDriverEntry(driver).subtitle(), QString("无手机号"));
    QCOMPARE(KanbanIdleDriverEntry(driver).pill(), QString("待命"));

    // Medals are checked at places 1 and 3; place 4 already shows its plain number.
    QCOMPARE(kanbanRankText(1), QString("🥇"));
    QCOMPARE(kanbanRankText(3), QString("🥉"));
    QCOMPARE(kanbanRankText(4), QString("4"));

    // Urgency: tag, colour, border and glow.
    MachineryApplication a;
    a.urgency = QStringLiteral("emergency");
    // No router is passed, which is enough here because the entry is only read and not clicked.
    KanbanPendingEntry emergency(a, nullptr);
    QCOMPARE(emergency.urgencyTag(), QString("紧急"));
    QVERIFY(emergency.borderColor().isRole(ColorRole::Danger) && emergency.glows());
    // An unknown urgency is shown as it came, in a neutral colour, and the border falls back to
    // Warning without a glow. A new value from the server therefore stays visible and does not
    // pass for an emergency.
    a.urgency = QStringLiteral("whenever");
    KanbanPendingEntry odd(a, nullptr);
    QCOMPARE(odd.urgencyTag(), QString("whenever"));
    QVERIFY(odd.urgencyColor().isRole(ColorRole::Text2));
    QVERIFY(odd.borderColor().isRole(ColorRole::Warning) && !odd.glows());

    // The count stays 0 through all three checks, so it is the children, not the count, that
    // decide whether the empty text shows.
    KanbanSectionBlock leave(QStringLiteral("请假"), 0, ColorRole::Info);
    QVERIFY(leave.showsEmptyText());
    leave.setChildren({new KanbanLeaveRow({QStringLiteral("李四（休）")})});
    QVERIFY(!leave.showsEmptyText());
    leave.setChildren({});
    QVERIFY(leave.showsEmptyText());
    // Rows without names must take no space, so a caller can add them without checking the list
    // first.
    QVERIFY(KanbanRepairingRow({}).size().isEmpty());
    QVERIFY(KanbanLeaveRow({}).size().isEmpty());
}

void KanbanWidgetsTest::onlyBusyAndPendingEntriesOpenPages()
{
    QList<RouteDef> routes;
    // The target pages are blank widgets, because the test looks only at the router's location.
    for (const char* pattern : {"/machinery/detail/:id", "/machinery/assign/:appId"})
        routes << RouteDef::page(QString::fromLatin1(pattern), [](const PageContext&) { return new QWidget; });
    RoutedMachineryWorld w(std::nullopt, routes, QSize(600, 500));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    KanbanVehicle vehicle;
    vehicle.plateNumber = QStringLiteral("辽A1");
    vehicle.currentStatus = QStringLiteral("busy");
    // Built before the task is set below. A busy vehicle without a task has no page to open, and
    // its entry is expected to collapse to 0 by 0.
    auto* noTask = new KanbanBusyVehicleEntry(vehicle, w.router);
    vehicle.currentTask = KanbanTask{};
    vehicle.currentTask->applicationId = 31;
    auto* busy = new KanbanBusyVehicleEntry(vehicle, w.router);
    KanbanDriver driver;
    driver.name = QStringLiteral("王强");
    driver.currentTask = KanbanTask{};
    driver.currentTask->applicationId = 32;
    auto* busyDriver = new KanbanBusyDriverEntry(driver, w.router);
    MachineryApplication app;
    app.id = 7;
    app.applicationNo = QStringLiteral("JX-7");
    auto* pending = new KanbanPendingEntry(app, w.router);
    // This vehicle carries task 31 by now, so the click that leads nowhere shows that an idle
    // entry does not navigate even when a task is present.
    auto* idle = new KanbanIdleVehicleEntry(vehicle);
    for (QWidget* e : QList<QWidget*>{noTask, busy, busyDriver, pending, idle})
        column->addWidget(e);
    // setParent() hides a widget, so show() has to come after it.
    page->setParent(w.window.get());
    page->resize(600, 500);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QCOMPARE(noTask->size(), QSize(0, 0));

    // The starting location is read and not assumed, so the idle check holds whatever page the
    // router opens first.
    const QString start = w.router->location();
    QTest::mouseClick(idle, Qt::LeftButton);
    QCOMPARE(w.router->location(), start);
    // A click on a child text reaches the card.
    QTest::mouseClick(busy->findChild<PaintedText*>(), Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/machinery/detail/31"));
    w.router->pop();
    QTest::mouseClick(busyDriver, Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/machinery/detail/32"));
    w.router->pop();
    QTest::mouseClick(pending, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(w.router->location(), QString("/machinery/assign/7"));
    // Going back matters most here: the button leads to the same page as the card, and without the
    // pop the next check would pass even if the button did nothing.
    w.router->pop();
    QTest::mouseClick(pending->assignButton(), Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/machinery/assign/7"));
    // The button must have a name for assistive tools, and the clickable card, though no push
    // button, must report itself as one.
    QCOMPARE(QAccessible::queryAccessibleInterface(pending->assignButton())->text(QAccessible::Name), QString("指派"));
    QCOMPARE(QAccessible::queryAccessibleInterface(busy)->role(), QAccessible::Button);
}

void KanbanWidgetsTest::trendCardFromThePoints_data()
{
    QTest::addColumn<QList<TrendPoint>>("trend");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QStringList>("lineTypes");
    QTest::addColumn<double>("yMax");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("one type") << QList<TrendPoint>{kanbanPoint("2025-03", 3, {{"挖掘机", 3}})} << "month"
                              << QStringList{"挖掘机"} << 3.0 << QStringList{"2025-03"};
    // Totals 挖掘机 3, 吊车 5, 装载机 4: the two highest, highest first; the maximum counts
    // every application of a point.
    QTest::newRow("three types")
        << QList<TrendPoint>{kanbanPoint("2025-03-06", 9, {{"挖掘机", 3}, {"吊车", 1}}),
                             kanbanPoint("2025-03-07", 8, {{"装载机", 4}, {"吊车", 4}})}
        << "day" << QStringList{"吊车", "装载机"} << 9.0 << QStringList{"03-06", "03-07"};
    // Points without any type give no lines. The maximum is 1 and not 0, so the axis still has a
    // height.
    QTest::newRow("no types") << QList<TrendPoint>{kanbanPoint("2025", 0, {}), kanbanPoint("2026", 0, {})} << "year"
                              << QStringList{} << 1.0 << QStringList{"2025", "2026"};
    // For the day period 2025-03-06 is shortened to 03-06. This label has no year to cut off and
    // must come back whole.
    QTest::newRow("short day label") << QList<TrendPoint>{kanbanPoint("3-07", 2, {{"吊车", 2}})} << "day"
                                     << QStringList{"吊车"} << 2.0 << QStringList{"3-07"};
}

void KanbanWidgetsTest::trendCardFromThePoints()
{
    QFETCH(QList<TrendPoint>, trend);
    QFETCH(QString, period);
    QFETCH(QStringList, lineTypes);
    QFETCH(double, yMax);
    QFETCH(QStringList, labels);
    const KanbanTrendData d = buildKanbanTrend(trend, period);
    QStringList types;
    for (const KanbanTrendLine& l : d.lines) {
        types << l.vehicleType;
        // Each line needs one value per point, also where its type is missing, or it would no
        // longer match the labels on the x axis.
        QCOMPARE(l.points.size(), trend.size());
    }
    QCOMPARE(types, lineTypes);
    QCOMPARE(d.yMax, yMax);
    QCOMPARE(d.xLabels, labels);
    QCOMPARE(d.title, QString("申请趋势"));

    KanbanTrendCard card;
    card.setData(d);
    // The empty text depends on the lines and not on the points: the row without types has two
    // points and still shows it.
    QCOMPARE(card.showsEmptyText(), lineTypes.isEmpty());
    // A single line needs no legend, so the list is filled only from two lines on.
    QCOMPARE(card.legendTexts(), lineTypes.size() > 1 ? lineTypes : QStringList{});
    // Only the row with three types yields two lines, so the literal values below belong to it.
    // The second line is 装载机, absent on the first day and 4 on the next.
    if (lineTypes.size() == 2) {
        // A type missing at a point is 0 there; colours follow the cycle.
        QCOMPARE(d.lines[1].points, (QList<QPointF>{{0, 0}, {1, 4}}));
        QCOMPARE(d.lines[0].color.resolve(), QColor(0x5A9E5F));
        QCOMPARE(d.lines[1].color.resolve(), QColor(0x2980B9));
    }
}

void KanbanWidgetsTest::trendLabelsEveryIndexOrEverySecond()
{
    // Up to eight points all are labelled; from nine on only the even indices are, so nine points
    // get five labels.
    QCOMPARE(kanbanTrendLabelIndices(8), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(kanbanTrendLabelIndices(9), (QList<int>{0, 2, 4, 6, 8}));
    QCOMPARE(kanbanTrendLabelIndices(0), QList<int>{});
}

void KanbanWidgetsTest::workRanksFilterSortAndFormat()
{
    KanbanWorkRank ranks;
    // In these rows the fourth value is the hours and the fifth the kilometres, as the expected
    // texts further down show.
    ranks.vehicles = {VehicleWorkStats{"辽A1", "挖掘机", 0, 12.44, 339.6, 0}, VehicleWorkStats{"辽B2", "随车吊", 0, 0, 25, 0},
                      VehicleWorkStats{"辽C3", "装载机", 0, 20, 10, 0}};
    // One driver keeps zero hours and drops out of the hours ranking. Neither is given kilometres,
    // which removes the fourth section.
    WorkHoursSummary idle, busy;
    idle.driverName = QStringLiteral("李四");
    busy.driverName = QStringLiteral("王强");
    busy.totalHours = 8;
    ranks.drivers = {idle, busy};
    const QList<KanbanRankSection> sections = kanbanWorkRankSections(ranks);
    QStringList titles;
    for (const KanbanRankSection& s : sections)
        titles << s.title;
    // No driver drove a kilometre: that ranking is left out.
    QCOMPARE(titles, (QStringList{"本月车辆工时榜", "本月车辆公里榜", "本月人员工时榜"}));
    const auto& hours = sections[0].entries;
    QCOMPARE(hours.size(), 2); // 0 h is in the kilometre ranking only
    // 20 h comes before 12.44 h although it was given last, so the list is sorted and not kept in
    // input order.
    QCOMPARE(hours[0].title, QString("辽C3"));
    // Hours are shown with one decimal and kilometres as a whole number: 12.44 becomes 12.4 and
    // 339.6 becomes 340.
    QCOMPARE(hours[1].valueText, QString("12.4h · 340km"));
    // Ranks are counted from 1 after filtering and sorting, so they match the places shown.
    QCOMPARE(hours[1].rank, 2);
    QCOMPARE(*hours[1].subtitle, QString("挖掘机"));
    const auto& km = sections[1].entries;
    // All three vehicles have kilometres, in the order 339.6, 25, 10. The same figures appear as
    // in the hours ranking, with the ranked one first.
    QCOMPARE(km.size(), 3);
    QCOMPARE(km[0].valueText, QString("340km · 12.4h"));
    QCOMPARE(km[1].title, QString("辽B2"));
    QVERIFY(sections[1].color.resolve() == QColor(0x2980B9));
    const auto& people = sections[2].entries;
    QCOMPARE(people.size(), 1);
    QCOMPARE(people[0].title, QString("王强"));
    QVERIFY(!people[0].subtitle);
    QVERIFY(sections[2].color.isRole(ColorRole::Gold) && people[0].valueColor.isRole(ColorRole::Gold));
}

void KanbanWidgetsTest::barListShowsASliverForZero()
{
    KanbanBarList list;
    // The fraction is the value divided by the highest one: 40 / 40 = 1.0. A value of 0 is raised
    // to 0.02 so its bar can still be seen.
    list.setItems({{"吊车", 0, "0", ColorRole::Gold}, {"挖掘机", 40, "40", ColorRole::Success}});
    const QList<BarTrack*> tracks = list.tracks();
    QCOMPARE(tracks.size(), 2);
    QCOMPARE(tracks[0]->fraction(), 0.02);
    QCOMPARE(tracks[1]->fraction(), 1.0);
    // The sliver is only drawn; the value the track reports is still 0.
    QCOMPARE(tracks[0]->itemValue(0), QString("0"));
    // A list without items hides itself and leaves no blank area.
    list.setItems({});
    QVERIFY(list.isHidden());
}

void KanbanWidgetsTest::collapsibleSectionShowsFiveThenAll()
{
    KanbanCollapsibleSection section(QStringLiteral("车辆出车次数榜"), ColorRole::Warning, 5);
    // Makes new widgets on each call. Ranks start at 1 while the plate numbers start at 0.
    auto rows = [](int n) {
        QList<QWidget*> out;
        for (int i = 0; i < n; ++i)
            out << new KanbanRankEntry(KanbanRankEntryData{i + 1, QStringLiteral("辽A%1").arg(i), {}, "1次", ColorRole::Gold});
        return out;
    };
    // Exactly at the limit there is nothing to unfold, so the toggle stays hidden; the sixth entry
    // brings it out.
    section.setEntries(rows(5));
    section.show();
    QCOMPARE(section.shownEntryCount(), 5);
    QVERIFY(section.toggle()->isHidden());

    section.setEntries(rows(6));
    // The heading counts all entries, also those that are folded away.
    QCOMPARE(section.block()->countText(), QString("6"));
    QCOMPARE(section.shownEntryCount(), 5);
    QVERIFY(!section.toggle()->isHidden());
    QCOMPARE(section.toggle()->text(), QString("展开全部 6 条"));
    QTest::mouseClick(section.toggle(), Qt::LeftButton);
    QCOMPARE(section.shownEntryCount(), 6);
    QCOMPARE(section.toggle()->text(), QString("收起"));
    // The accessible name must change with the caption, or a screen reader would announce the
    // wrong action.
    QCOMPARE(QAccessible::queryAccessibleInterface(section.toggle())->text(QAccessible::Name), QString("收起"));
    // New entries keep the flag.
    section.setEntries(rows(7));
    QCOMPARE(section.shownEntryCount(), 7);
    QTest::mouseClick(section.toggle(), Qt::LeftButton);
    QCOMPARE(section.shownEntryCount(), 5);
    // The caption counts the seven entries present now, not the six there were when the section
    // was first unfolded.
    QCOMPARE(section.toggle()->text(), QString("展开全部 7 条"));
}

void KanbanWidgetsTest::analysisBlockStates()
{
    MachineryWorld w;
    answerKanbanWorkRanks(w);
    // The month answer is held so that the loading state can be looked at; without the gate it
    // might be over before the first check. The two answers share one path and are told apart by
    // the period in the query.
    const auto month = FakeGate::create();
    w.server.on("GET", w.route(kKanbanAnalysisPath), FakeResponse::json(kanbanAnalysisJson(2)).heldBy(month),
                {{"period", "month"}});
    w.server.on("GET", w.route(kKanbanAnalysisPath), FakeResponse::json(R"({"code":500,"msg":"统计服务繁忙"})"),
                {{"period", "day"}});
    KanbanAnalysisBlock block(*w.store, QStringLiteral("month"), 900);
    QStringList asked;
    // The block announces the chosen period, and the test, as its owner, hands it back through
    // setPeriod(). This mirrors a page that keeps the period itself, and it also shows how often
    // the signal came.
    connect(&block, &KanbanAnalysisBlock::periodChanged, &block, [&](const QString& p) {
        asked << p;
        block.setPeriod(p);
    });
    block.resize(900, 1400);
    block.show();
    QVERIFY(block.showsProgress());
    QVERIFY(!block.showsContent());
    QCOMPARE(block.chips()->labels(), (QStringList{"按日", "按月", "按年"}));
    QCOMPARE(block.chips()->currentLabel(), QString("按月"));
    month->open();
    QVERIFY(w.waitUntil([&] { return block.showsContent(); }));
    // Waited for separately, since the work ranks come from another query and may arrive after the
    // analysis. One section belongs to the analysis and four to the ranks.
    QVERIFY(w.waitUntil([&] { return block.sections().size() == 5; }));
    QCOMPARE(kanbanSectionTitles(block), (QStringList{"车辆出车次数榜", "本月车辆工时榜", "本月车辆公里榜", "本月人员工时榜",
                                                      "本月人员公里榜"}));
    QVERIFY(!block.isTwoColumns());

    // A failed period: the chips and the line, nothing else.
    QTest::mouseClick(block.chips()->chip(0), Qt::LeftButton);
    QCOMPARE(asked, QStringList{"day"});
    QVERIFY(w.waitUntil([&] { return !block.errorText().isEmpty(); }));
    QCOMPARE(block.errorText(), QString("分析数据加载失败: 统计服务繁忙"));
    QVERIFY(!block.showsContent());
    // The work-rank sections go too, although their own query has not failed: without an analysis
    // the block shows none of its content.
    QVERIFY(block.sections().isEmpty());
    QCOMPARE(QAccessible::queryAccessibleInterface(block.chips()->chip(0))->text(QAccessible::Name), QString("按日"));
    QCOMPARE(w.server.requests("GET", w.route(kKanbanAnalysisPath)).last().queryValue("period"), QString("day"));

    // Back to the month: its cached analysis at once.
    QTest::mouseClick(block.chips()->chip(1), Qt::LeftButton);
    // Checked without waiting, so a new request for the month could not have been answered in
    // between.
    QVERIFY(block.showsContent());
    QCOMPARE(block.sections().size(), 5);

    // 960 is the smallest width with two columns, and 959 is back to one.
    block.setBodyWidth(960);
    QVERIFY(block.isTwoColumns());
    block.setBodyWidth(959);
    QVERIFY(!block.isTwoColumns());

    // A failed work-rank query takes only its sections away, silently.
    w.server.on("GET", w.route("/inspection/work-hours-report"), FakeResponse::json(R"({"code":500})"));
    // A new answer on the server changes nothing while the ranks are cached; the invalidation
    // makes the block ask again. The one section left is the trip ranking, which comes from the
    // analysis.
    w.store->invalidate(kanbanWorkRankProvider(currentMonth()));
    QVERIFY(w.waitUntil([&] { return block.sections().size() == 1; }));
    // Only a failed analysis is reported as an error, so this stays empty.
    QVERIFY(block.errorText().isEmpty());
    QVERIFY(block.showsContent());
}

void KanbanWidgetsTest::analysisBlockKeepsExpandedSectionsAcrossReloads()
{
    MachineryWorld w;
    answerKanbanWorkRanks(w);
    // Six vehicles, one more than the five shown at first, so the section has a toggle to click.
    w.server.on("GET", w.route(kKanbanAnalysisPath), FakeResponse::json(kanbanAnalysisJson(6)));
    KanbanAnalysisBlock block(*w.store, QStringLiteral("month"), 1100);
    block.resize(1100, 1400);
    block.show();
    QVERIFY(w.waitUntil([&] { return block.sections().size() == 5; }));
    // This pointer is kept across the reload on purpose: the checks at the end require the same
    // section object, not a new one with the same title.
    KanbanCollapsibleSection* ranking = block.section(QStringLiteral("车辆出车次数榜"));
    QCOMPARE(ranking->shownEntryCount(), 5);
    QTest::mouseClick(ranking->toggle(), Qt::LeftButton);
    QCOMPARE(ranking->shownEntryCount(), 6);

    // A reload keeps the data on screen and the section as it was.
    const auto reload = FakeGate::create();
    w.server.on("GET", w.route(kKanbanAnalysisPath), FakeResponse::json(kanbanAnalysisJson(7)).heldBy(reload));
    w.store->invalidate(kanbanAnalysisProvider(QStringLiteral("month")));
    // The reload is still held at this point, so these two checks see the block in the middle of
    // loading.
    QVERIFY(block.showsContent());
    QVERIFY(!block.showsProgress());
    reload->open();
    // Waits on the old pointer, so the new rows have to be put into the existing section.
    QVERIFY(w.waitUntil([&] { return ranking->entries().size() == 7; }));
    QCOMPARE(block.section(QStringLiteral("车辆出车次数榜")), ranking);
    QVERIFY(ranking->isExpanded());
    QCOMPARE(ranking->shownEntryCount(), 7);
    QCOMPARE(ranking->toggle()->text(), QString("收起"));
}

void KanbanWidgetsTest::analysisBlockFollowsTheTurnOfTheMonth()
{
    // Set before the block is built, because its first rank request takes the month from the
    // clock.
    Clock::setNow(QDateTime(QDate(2025, 3, 31), QTime(23, 59)));
    MachineryWorld w;
    answerKanbanWorkRanks(w);
    w.server.on("GET", w.route(kKanbanAnalysisPath), FakeResponse::json(kanbanAnalysisJson(1)));
    KanbanAnalysisBlock block(*w.store, QStringLiteral("month"), 900);
    QVERIFY(w.waitUntil([&] { return block.sections().size() == 5; }));
    const QString stats = w.route("/inspection/vehicle-work-stats");
    QCOMPARE(w.server.requests("GET", stats).last().queryValue("month"), QString("2025-03"));
    // render() works out the month again. It is still March, so the ranks must come from the cache
    // and the request count stays at 1.
    block.render();
    QCOMPARE(w.server.count("GET", stats), 1); // the same month: the cached ranks

    // Moves to 00:00 on 1 April, and the next render() has to ask for 2025-04.
    Clock::advance(60 * 1000);
    block.render();
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", stats) == 2; }));
    QCOMPARE(w.server.requests("GET", stats).last().queryValue("month"), QString("2025-04"));
    // Lets the April ranks finish loading, so that no request is still running when the block and
    // the world are destroyed.
    QVERIFY(w.waitUntil([&] { return !w.store->read(kanbanWorkRankProvider(QStringLiteral("2025-04"))).isFetching(); }));
}

void KanbanWidgetsTest::renderComponentsAndBlock()
{
    const QString dir = testsupport::outputDir();
    for (const bool light : {false, true}) {
        // Set the palette, apply the theme, then build the widgets: in this order a picture has
        // the same colours throughout.
        AppColors::setActive(light ? AppPalette::byId(QStringLiteral("light_blue")) : AppPalette::darkGold());
        applyAppTheme();
        // The widths lie on either side of 960, so the block is pictured once with one column and
        // once with two.
        for (const int width : {900, 1100}) {
            // A new world for each picture, so that no cached data carries over from the one
            // before.
            MachineryWorld w;
            answerKanbanWorkRanks(w);
            w.server.on("GET", w.route(kKanbanAnalysisPath), FakeResponse::json(kanbanAnalysisJson(6)));
            QScrollArea scroll;
            scroll.setWidgetResizable(true);
            auto* page = new QWidget;
            auto* column = new QVBoxLayout(page);
            // Start and end value are equal, so the dot looks the same in each picture instead of
            // depending on the moment it was taken.
            QVariantAnimation pulse;
            pulse.setStartValue(1.0);
            pulse.setEndValue(1.0);
            auto* stats = new QHBoxLayout;
            stats->addWidget(new KanbanStatCard("directions_car", "12", "辆", "车辆总数", ColorRole::Gold));
            stats->addWidget(new KanbanStatCard("build", "2", "", "维修中", ColorRole::Warning, true, &pulse));
            column->addLayout(stats);
            auto* donuts = new QHBoxLayout;
            // The numbers fit together here: 5 idle of 7 is 71.4 percent. The slice with 0 appears
            // in the legend but not in the ring, and the second card has a total of 0 and so a
            // grey ring.
            donuts->addWidget(new KanbanDonutCard("车辆状态", {{"空闲", 5, ColorRole::Success}, {"忙碌", 0, ColorRole::Gold},
                                                               {"维修", 2, ColorRole::Warning}},
                                                  7, 71.4, ColorRole::Success));
            donuts->addWidget(new KanbanDonutCard("驾驶员状态", {{"空闲", 0, ColorRole::Success}}, 0, 0, ColorRole::Info));
            column->addLayout(donuts);
            KanbanVehicle v;
            v.plateNumber = "辽A12345";
            v.vehicleType = "挖掘机";
            v.currentTask = KanbanTask{};
            v.currentTask->workLocation = "北采场";
            v.currentTask->workPurpose = "清理道路";
            KanbanDriver d;
            d.name = "王强";
            d.phone = "13800000001";
            MachineryApplication app;
            app.applicationNo = "JX20250307001";
            app.urgency = "emergency";
            app.vehicleType = "吊车";
            app.applicantName = "张三";
            app.applicantDept = "采矿一队";
            app.workLocation = "东排土场";
            app.scheduledStart = "2025-03-07 08:00";
            app.scheduledEnd = "2025-03-07 18:00";
            auto* block = new KanbanSectionBlock("车辆", 4, ColorRole::Gold);
            // The same vehicle serves as busy and as idle entry. The entries that open pages get a
            // null router, since nothing is clicked here.
            block->setChildren({new KanbanBusyVehicleEntry(v, nullptr), new KanbanIdleVehicleEntry(v),
                                new KanbanIdleDriverEntry(d), new KanbanRepairingRow({"辽B1 (吊车)", "辽B2 (高空车)", "辽B3 (装载机)"}),
                                new KanbanLeaveRow({"李四（休）", "赵六（病）"}), new KanbanPendingEntry(app, nullptr)});
            column->addWidget(block);
            column->addWidget(new KanbanSectionBlock("请假", 0, ColorRole::Info));
            auto* analysis = new KanbanAnalysisBlock(*w.store, "day", width);
            column->addWidget(analysis);
            scroll.setWidget(page);
            scroll.resize(width, 2600);
            scroll.show();
            column->addStretch();
            // Five sections mean that both queries have been answered; a picture taken earlier
            // would lack the rankings.
            QVERIFY(w.waitUntil([&] { return analysis->sections().size() == 5; }));
            // The chart grows into place, so a picture taken while its tween is running would show
            // it half drawn.
            QVERIFY(w.waitUntil([&] { return !analysis->trendCard()->chart()->tween()->isRunning(); }));
            // Delivers pending layout and paint events, so that the page has its final geometry.
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("kanban_components_%1_%2.png").arg(light ? "light" : "dark").arg(width);
            // Grabs the page and not the scroll area, so parts outside the viewport are saved too.
            // Four files result, one for each palette and width; the test fails if one cannot be
            // written.
            QVERIFY(page->grab().save(QDir(dir).filePath(name)));
        }
    }
}

VARDELO_TEST_MAIN(KanbanWidgetsTest)
#include "kanban_widgets_test.moc"
