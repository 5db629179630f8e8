// The dashboard blocks on their own: badges, the wide card's width from the window, the alert's
// tap rules, the stat cell's colour, the vehicle table's rows, links and cells, and the pulsing
// frame. The blocks are rendered to PNG for a look.
#include "theme/app_theme.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"
#include "pages/home/widgets/dash_table.h"
#include "pages/home/widgets/vehicle_table.h"
#include "support/test_main.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/interface_timer.h"

#include <QAbstractButton>
#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// Builds a lorry with fixed texts and id 1, so the rows differ only in the hours and the status.
// Either hour may be absent: std::nullopt stands for a figure the record lacks, which is not the
// same as 0.
Vehicle blockVehicle(std::optional<qint64> next, std::optional<double> latest, const QString& status = QStringLiteral("normal"))
{
    Vehicle v;
    v.id = 1;
    v.plateNumber = QStringLiteral("矿01");
    v.vehicleType = QStringLiteral("矿用卡车");
    v.model = QStringLiteral("TR100");
    v.status = status;
    v.nextMaintenanceHours = next;
    v.latestEndHours = latest;
    return v;
}

// Shown links of a table, by object name.
bool blockShows(QWidget* root, const char* name)
{
    // isVisibleTo(root) asks whether the widget would show if root did, so the answer doesn't
    // depend on the window being on screen. One shown match is enough. The search covers root's
    // descendants, not root itself.
    for (QWidget* w : root->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (w->isVisibleTo(root))
            return true;
    return false;
}

// Counts paint events of one widget.
class PaintCounter : public QObject {
public:
    // Grows by one for each paint event the watched widget gets. A test compares two readings, so
    // the absolute number has no meaning.
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The filter only looks: returning false lets the event go on to the widget, which still
        // paints as usual.
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// QtTest runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, once per row. Each test builds its own widgets, and only the theme set in
// initTestCase() is shared.
class DashboardBlocksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this once before the first test, so the theme is in place before a block is
    // built.
    void initTestCase() { applyAppTheme(); }
    void badgeOnlyAboveZeroAndUncapped_data();
    void badgeOnlyAboveZeroAndUncapped();
    void wideCardFollowsTheWindow_data();
    void wideCardFollowsTheWindow();
    void alertCardTapRulesAndPill_data();
    void alertCardTapRulesAndPill();
    void statValueItemColourAndName();
    void vehicleTableRowsAndLinks_data();
    void vehicleTableRowsAndLinks();
    void vehicleCells_data();
    void vehicleCells();
    void pulseSwingsAndRepaintsOnlyTheFrame();
    void tableRowColumns_data();
    void tableRowColumns();
    void tableRowTapsTheCellUnderTheClick();
    void iconsExistInTheFont();
    void renderBlocks();
};

// Runs the same five counts over both card kinds. An empty badge column means that no badge may
// exist: none given, 0 and -3 lead there, while 1 and 150 must appear as plain numbers, 150
// without being cut to something like "99+".
void DashboardBlocksTest::badgeOnlyAboveZeroAndUncapped_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("count"); // -99: none given
    QTest::addColumn<QString>("badge");
    for (bool wide : {false, true}) {
        const char* kind = wide ? "wide" : "card";
        QTest::addRow("%s none", kind) << wide << -99 << QString();
        QTest::addRow("%s 0", kind) << wide << 0 << QString();
        QTest::addRow("%s -3", kind) << wide << -3 << QString();
        QTest::addRow("%s 1", kind) << wide << 1 << "1";
        QTest::addRow("%s 150", kind) << wide << 150 << "150";
    }
}

void DashboardBlocksTest::badgeOnlyAboveZeroAndUncapped()
{
    QFETCH(bool, wide);
    QFETCH(int, count);
    QFETCH(QString, badge);
    // The int column can't hold "no count", so -99 is turned into std::nullopt here. The row with
    // -3 stays a real count, which keeps "negative" and "not given" as separate cases.
    const std::optional<int> given = count == -99 ? std::nullopt : std::optional<int>(count);
    QWidget window;
    window.resize(400, 300);
    auto* col = new QVBoxLayout(&window);
    int taps = 0;
    FeatureCard* card = wide ? new FeatureCardWide("build", "报修", "工单", [&] { ++taps; }, ColorRole::Gold, given, &window)
                             : new FeatureCard("build", "报修", "工单", [&] { ++taps; }, given, &window);
    col->addWidget(card);
    col->addStretch();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(card->accessibleName(), QStringLiteral("报修"));
    // The badge pointer itself is null when there is nothing to tell. A hidden or empty badge
    // would fail here.
    QCOMPARE(card->badge() != nullptr, !badge.isEmpty());
    if (card->badge()) {
        QCOMPARE(card->badge()->text(), badge);
        // Over the card's top-right corner, beyond the box, yet inside what the card paints.
        const QRect b = card->badge()->geometry();
        const QRect box = card->boxRect();
        // The badge sticks out 6 px above the box and 6 px to its right. QRect::right() is the
        // last pixel inside the rectangle on both sides of the comparison, so the difference is a
        // true 6.
        QCOMPARE(b.top(), box.top() - 6);
        QCOMPARE(b.right(), box.right() + 6);
        // A child widget is clipped to its parent's rectangle, so the card has to be larger than
        // its box by at least this overhang or the badge would be cut off.
        QVERIFY(card->rect().contains(b));
        QVERIFY(card->badge()->isVisible());
    }
    // The click aims at the centre of the box, not of the card, because the card's rectangle also
    // holds the room for the badge.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->boxRect().center());
    QCOMPARE(taps, 1);
}

// The two outer rows land on the limits, 140 for a narrow window and 200 for a broad one. The
// middle row lies between them, so it fails if the width stops following the window.
void DashboardBlocksTest::wideCardFollowsTheWindow_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("cardWidth");
    QTest::newRow("300: raised") << 300 << 140;
    QTest::newRow("400") << 400 << 183;
    QTest::newRow("1200: lowered") << 1200 << 200;
}

void DashboardBlocksTest::wideCardFollowsTheWindow()
{
    QFETCH(int, windowWidth);
    QFETCH(int, cardWidth);
    // The static rule is checked by itself first, so a failure here is told apart from one in how
    // the live card applies it.
    QCOMPARE(FeatureCardWide::cardWidthFor(windowWidth), cardWidth);
    QWidget window;
    // The window starts at 800 and takes the row's width only after it is shown. The card
    // therefore has to follow a later resize, not just the size it met when it was built.
    window.resize(800, 300);
    // A narrow parent: the width comes from the window all the same.
    auto* parent = new QWidget(&window);
    // 120 is below the smallest expected width of 140, so a card that measured its parent could
    // not pass a single row.
    parent->setGeometry(0, 0, 120, 300);
    auto* card = new FeatureCardWide("campaign", "调度上报", "协调/隐患/应急报事", [] {}, ColorRole::Gold, std::nullopt, parent);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(windowWidth, 300);
    // Lets the events of the resize run before the card is measured.
    QCoreApplication::processEvents();
    // No layout manages the card here, so it takes its new size hint only when asked to.
    card->adjustSize();
    QCOMPARE(card->boxRect().width(), cardWidth);
}

// The action and the count vary independently: 0 gives no pill even with an action, and 12 gives
// one without it. Chevron, focus and taps depend on the action alone, the pill on the count alone.
void DashboardBlocksTest::alertCardTapRulesAndPill_data()
{
    QTest::addColumn<bool>("tappable");
    QTest::addColumn<int>("count"); // -99: none
    QTest::addColumn<QString>("pill");
    QTest::newRow("no action, no count") << false << -99 << QString();
    QTest::newRow("no action, count 0") << false << 0 << QString();
    QTest::newRow("action, count 0") << true << 0 << QString();
    QTest::newRow("action, count 3") << true << 3 << "3";
    QTest::newRow("no action, count 12") << false << 12 << "12";
}

void DashboardBlocksTest::alertCardTapRulesAndPill()
{
    QFETCH(bool, tappable);
    QFETCH(int, count);
    QFETCH(QString, pill);
    QWidget window;
    window.resize(400, 200);
    auto* col = new QVBoxLayout(&window);
    int taps = 0;
    // Stays an empty function in the rows without an action, and that emptiness is what makes the
    // card untappable.
    TapAction action;
    if (tappable)
        action = [&] { ++taps; };
    auto* card = new AlertCard("warning_amber", "保养预警", "所有车辆保养正常", ColorRole::Success,
                               count == -99 ? std::nullopt : std::optional<int>(count), action, &window);
    col->addWidget(card);
    col->addStretch();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(card->accessibleName(), QStringLiteral("保养预警"));
    QCOMPARE(card->hasChevron(), tappable);
    QCOMPARE(card->countText(), pill);
    QCOMPARE(blockShows(card, "alertCountPill"), !pill.isEmpty());
    QCOMPARE(card->isTappable(), tappable);
    // A card that does nothing must not be a stop on the way through the page with the Tab key.
    QCOMPARE(card->focusPolicy() != Qt::NoFocus, tappable);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    // The key is sent straight to the card, whatever its focus policy, so an untappable card has
    // to ignore it by itself. With an action, the click and the key add up to 2 taps; without one
    // the count stays 0.
    QTest::keyClick(card, Qt::Key_Space);
    QCOMPARE(taps, tappable ? 2 : 0);
}

// Looks first at a cell with neither colour nor action, then at one with both. The defaults are
// the Text role and no focus.
void DashboardBlocksTest::statValueItemColourAndName()
{
    int taps = 0;
    StatValueItem plain("3", "总车辆", "directions_car");
    QVERIFY(plain.color().isRole(ColorRole::Text));
    QCOMPARE(plain.accessibleName(), QStringLiteral("总车辆"));
    // The label is the accessible name and the figure the description, so a screen reader can tell
    // the cells apart even when two show the same figure.
    QCOMPARE(plain.accessibleDescription(), QStringLiteral("3"));
    QCOMPARE(plain.focusPolicy(), Qt::NoFocus);

    StatValueItem coloured("已完成", "今日点检", "check_circle", PaletteColor(ColorRole::Success), [&] { ++taps; });
    QVERIFY(coloured.color().isRole(ColorRole::Success));
    for (IconView* icon : coloured.findChildren<IconView*>())
        QCOMPARE(icon->iconName(), QStringLiteral("check_circle"));
    // The cell has no parent and no layout to size it. It gets its own hint before it is shown, so
    // that the default click at its centre lands on a properly laid out cell.
    coloured.resize(coloured.sizeHint());
    coloured.show();
    QVERIFY(QTest::qWaitForWindowExposed(&coloured));
    QTest::mouseClick(&coloured, Qt::LeftButton);
    QCOMPARE(taps, 1);
}

// The table shows the first vehicle only, however many it is given. The link to the whole list
// appears from two vehicles on, where something is left out, and names the full count; the archive
// link is there from one vehicle on.
void DashboardBlocksTest::vehicleTableRowsAndLinks_data()
{
    QTest::addColumn<int>("vehicles");
    QTest::addColumn<QStringList>("rowPlates"); // first cell of each body row
    QTest::addColumn<QString>("allLink");        // empty: none
    QTest::addColumn<bool>("archiveLink");
    QTest::newRow("none") << 0 << QStringList{} << QString() << false;
    QTest::newRow("one") << 1 << QStringList{"车0"} << QString() << true;
    QTest::newRow("two") << 2 << QStringList{"车0"} << "查看全部 2 辆车 →" << true;
    QTest::newRow("three") << 3 << QStringList{"车0"} << "查看全部 3 辆车 →" << true;
}

void DashboardBlocksTest::vehicleTableRowsAndLinks()
{
    QFETCH(int, vehicles);
    QFETCH(QStringList, rowPlates);
    QFETCH(QString, allLink);
    QFETCH(bool, archiveLink);
    QList<Vehicle> list;
    for (int i = 0; i < vehicles; ++i) {
        // 1000 less 900 leaves 100 hours, so none of these vehicles is due and no warning frame
        // comes into play.
        Vehicle v = blockVehicle(1000, 900);
        v.plateNumber = QStringLiteral("车%1").arg(i);
        list << v;
    }
    QStringList asked;
    // Collects the routes instead of opening them, so the taps below can be compared as one list
    // at the end.
    VehicleTable table(list, [&](const QString& route) { asked << route; });
    table.resize(600, table.sizeHint().height());
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    auto* header = table.findChild<DashTableRow*>(QStringLiteral("dashTableHeader"));
    QVERIFY(header && header->isHeader());
    QCOMPARE(header->cells(), (QStringList{"内部编号", "类型", "型号", "工时", "保养", "状态"}));
    QStringList plates;
    // The header has an object name of its own, so this search picks up body rows only.
    for (DashTableRow* row : table.findChildren<DashTableRow*>(QStringLiteral("dashTableRow")))
        plates << row->cells().first();
    QCOMPARE(plates, rowPlates);
    // The empty notice and the body rows exclude each other: it shows for 0 vehicles and is gone
    // from the first one on.
    QCOMPARE(blockShows(&table, "vehicleTableEmpty"), vehicles == 0);

    auto* all = table.findChild<QAbstractButton*>(QStringLiteral("vehicleTableAll"));
    QCOMPARE(all != nullptr, !allLink.isEmpty());
    auto* archive = table.findChild<QAbstractButton*>(QStringLiteral("vehicleTableArchive"));
    QCOMPARE(archive != nullptr, archiveLink);
    if (all) {
        QCOMPARE(all->text(), allLink);
        QTest::mouseClick(all, Qt::LeftButton);
    }
    if (archive) {
        QCOMPARE(archive->text(), QStringLiteral("在编车辆库 →"));
        QTest::mouseClick(archive, Qt::LeftButton);
    }
    // Both links lead to the same page, so the expected list is that route once per link present:
    // twice for three vehicles, once for one, and empty for none, where nothing was clicked.
    QCOMPARE(asked, QStringList(int(all != nullptr) + int(archive != nullptr), QStringLiteral("/vehicle-archive/list")));
}

// The fifth cell is the next mark less the latest hours, rounded to whole hours, and "framed" says
// whether the vehicle is due. Being due is judged on the unrounded rest: 1000 - 999.6 leaves 0.4,
// which reads "0h" yet isn't due, while 1000 - 1000.0 leaves 0 and is.
void DashboardBlocksTest::vehicleCells_data()
{
    QTest::addColumn<Vehicle>("vehicle");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<bool>("framed");
    // The plate, type and model that blockVehicle() fills in; the rows add only the three cells
    // that vary.
    const QStringList head{"矿01", "矿用卡车", "TR100"};
    QTest::newRow("1000 vs 1000.0: due") << blockVehicle(1000, 1000.0) << head + QStringList{"1000.0h", "已到期", "正常"} << true;
    // 12.5 hours past the mark still reads as due; the overrun isn't shown as a negative number.
    QTest::newRow("past the mark") << blockVehicle(1000, 1012.5) << head + QStringList{"1012.5h", "已到期", "正常"} << true;
    QTest::newRow("950.4: 50h left") << blockVehicle(1000, 950.4) << head + QStringList{"950.4h", "50h", "正常"} << false;
    QTest::newRow("0.4 left rounds to 0h, not due") << blockVehicle(1000, 999.6) << head + QStringList{"999.6h", "0h", "正常"} << false;
    // 2000 - 1234.5 is 765.5, a half that has to round up to 766.
    QTest::newRow("1234.5") << blockVehicle(2000, 1234.5) << head + QStringList{"1234.5h", "766h", "正常"} << false;
    // With one of the two hours missing there is no rest to work out. The cell shows "-" and the
    // vehicle counts as not due, here and in the next row.
    QTest::newRow("next missing") << blockVehicle(std::nullopt, 950.4) << head + QStringList{"950.4h", "-", "正常"} << false;
    QTest::newRow("latest missing") << blockVehicle(1000, std::nullopt) << head + QStringList{"-", "-", "正常"} << false;
    QTest::newRow("repairing") << blockVehicle(1000, 900, "repairing") << head + QStringList{"900.0h", "100h", "维修中"} << false;
    QTest::newRow("scrapped") << blockVehicle(1000, 900, "scrapped") << head + QStringList{"900.0h", "100h", "已报废"} << false;
    // A status without a text of its own is shown raw, so a new value from the server stays
    // readable instead of turning into "normal" or a blank.
    QTest::newRow("unknown status as is") << blockVehicle(1000, 900, "on_loan") << head + QStringList{"900.0h", "100h", "on_loan"} << false;
    QTest::newRow("no status: normal") << blockVehicle(1000, 900, "") << head + QStringList{"900.0h", "100h", "正常"} << false;
    // A record with nothing filled in: cleared texts, a model that is absent altogether and no
    // hours each give "-". The status is still the helper's "normal".
    Vehicle bare = blockVehicle(std::nullopt, std::nullopt);
    bare.plateNumber.clear();
    bare.vehicleType.clear();
    bare.model.reset();
    QTest::newRow("nothing known") << bare << QStringList{"-", "-", "-", "-", "-", "正常"} << false;
}

void DashboardBlocksTest::vehicleCells()
{
    QFETCH(Vehicle, vehicle);
    QFETCH(QStringList, cells);
    QFETCH(bool, framed);
    // The cells and the due rule are checked as static functions first, then again through a table
    // built from the same vehicle, so the two can't drift apart.
    QCOMPARE(VehicleTable::vehicleCells(vehicle), cells);
    QCOMPARE(VehicleTable::isDueByHours(vehicle), framed);
    VehicleTable table({vehicle}, [](const QString&) {});
    auto* row = table.findChild<DashTableRow*>(QStringLiteral("dashTableRow"));
    QVERIFY(row);
    QCOMPARE(row->cells(), cells);
    // A due row sits inside the pulsing frame, which is then its direct parent. For the other rows
    // the cast gives null, and that has to agree with the rule above.
    auto* frame = qobject_cast<PulsingWarningBorder*>(row->parentWidget());
    QCOMPARE(frame != nullptr, framed);
    if (frame)
        QVERIFY(frame->frames()->isActive());
}

// Drives the pulse by setting its time directly, so nothing here waits for the real 1.8 seconds.
// The order matters: opacities first, then repaints, one clock step, hiding and showing, and the
// deletion last.
void DashboardBlocksTest::pulseSwingsAndRepaintsOnlyTheFrame()
{
    QWidget window;
    window.resize(500, 80);
    auto* col = new QVBoxLayout(&window);
    auto* row = new DashTableRow({"矿01", "已到期"});
    PaintCounter rowPaints;
    // Installed on the row alone, so repaints of the frame around it are not counted.
    row->installEventFilter(&rowPaints);
    auto* frame = new PulsingWarningBorder(row, &window);
    col->addWidget(frame);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A QPointer turns null when its object is destroyed; the last check of this test depends on
    // that.
    QPointer<QVariantAnimation> pulse = frame->pulse();
    // -1 is Qt's value for an endless loop.
    QCOMPARE(pulse->loopCount(), -1);
    QCOMPARE(pulse->duration(), 1800);

    // Out in 900 ms, back in 900 ms: 0.25 at rest, 0.80 at the top.
    const QList<std::pair<int, qreal>> swing{{0, 0.25}, {450, 0.525}, {900, 0.80}, {1350, 0.525}, {1799, 0.25}};
    // 450 ms is halfway up, 0.25 + 0.55 / 2 = 0.525, and 1350 ms is the same point on the way
    // back. The last step is 1799 because 1800 already belongs to the next loop. No events run
    // between setting the time and reading the opacity, so the frame clock can't move it in
    // between.
    for (const auto& [ms, opacity] : swing) {
        pulse->setCurrentTime(ms);
        QVERIFY2(qAbs(frame->borderOpacity() - opacity) < 0.002, qPrintable(QString::number(ms)));
    }

    // Clears the repaints still waiting from the showing of the window and the jumps above.
    // Otherwise they would be counted against the loop below.
    QCoreApplication::processEvents();
    const int before = rowPaints.paints;
    // Walks one full swing in 18 steps and lets events run after each, so that a repaint the step
    // asked for really happens before the count is compared.
    for (int ms = 0; ms < 1800; ms += 100) {
        pulse->setCurrentTime(ms);
        QCoreApplication::processEvents();
    }
    QCOMPARE(rowPaints.paints, before);
    QCOMPARE(frame->child(), row);

    // Stepped on the interface's frame clock, a frame at a time.
    pulse->setCurrentTime(1790);
    // Fires the clock's signal by hand for exactly one frame. From 1790 a frame of 10 ms or more
    // runs past the end, hence the modulo: the pulse must go on at the start of the next loop
    // instead of stopping at 1800.
    Q_EMIT frame->frames()->timeout();
    QCOMPARE(pulse->currentTime(), (1790 + InterfaceTimer::kFrameMs) % 1800);
    QCOMPARE(frame->frames()->interval(), InterfaceTimer::kFrameMs);

    // Covered, it holds still; shown again, it goes on.
    window.activateWindow();
    // Waits for the window to be active so that the clock is known to tick first; only then do the
    // checks on hiding and showing say something.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(frame->frames()->isTicking());
    frame->hide();
    QVERIFY(!frame->frames()->isTicking());
    frame->show();
    QVERIFY(frame->frames()->isTicking());

    delete frame;
    // The animation belongs to the frame and must go with it; one left behind would keep swinging
    // for a widget that no longer exists.
    QVERIFY(pulse.isNull());
}

void DashboardBlocksTest::tableRowColumns_data()
{
    // A row 208 wide: 200 for the cells after the 4 px paddings, less 2 between cells.
    QTest::addColumn<QList<int>>("stretch");
    QTest::addColumn<QList<int>>("minimums");
    QTest::addColumn<QList<int>>("widths");
    // 196 px over three equal cells is 65.33 each: the first two get 65 and the last takes what is
    // left, 66, so the widths add up exactly.
    QTest::newRow("equal unless given") << QList<int>{} << QList<int>{} << QList<int>{65, 65, 66};
    // The factors add up to 49, and 196 / 49 gives 4 px per unit: 30, 9 and 10 units become 120,
    // 36 and 40.
    QTest::newRow("by the factors") << QList<int>{30, 9, 10} << QList<int>{} << QList<int>{120, 36, 40};
    // The 0 and the absent third factor are both read as 1, so the factors are 2, 1 and 1, and a
    // unit is 196 / 4 = 49.
    QTest::newRow("missing and zero count as 1") << QList<int>{2, 0} << QList<int>{} << QList<int>{98, 49, 49};
    // By its factor the middle cell would get 36, below its minimum of 60, so it is fixed at 60.
    // The other 136 px are shared by 30 and 10, 3.4 px per unit, which gives 102 and 34. A minimum
    // of 0 means none.
    QTest::newRow("a minimum holds, the rest share") << QList<int>{30, 9, 10} << QList<int>{0, 60, 0}
                                                      << QList<int>{102, 60, 34};
    // The two minimums need 240 of the 196 px. They are kept even so, and the third cell drops to
    // 0 instead of a negative width.
    QTest::newRow("minimums beyond the room") << QList<int>{} << QList<int>{120, 120, 0} << QList<int>{120, 120, 0};
}

void DashboardBlocksTest::tableRowColumns()
{
    QFETCH(QList<int>, stretch);
    QFETCH(QList<int>, minimums);
    QFETCH(QList<int>, widths);
    DashTableRow row({DashCell{"甲"}, DashCell{"乙"}, DashCell{"丙"}}, stretch);
    row.setMinimumWidths(minimums);
    row.resize(208, row.sizeHint().height());
    QList<int> shown;
    // Follows the cells from left to right, starting after the 4 px padding and stepping over the
    // 2 px gap, so a right width in the wrong place fails as well.
    int x = 4;
    for (int i = 0; i < 3; ++i) {
        const QRect cell = row.cellRect(i);
        QCOMPARE(cell.left(), x);
        shown << cell.width();
        x += cell.width() + 2;
    }
    QCOMPARE(shown, widths);
}

void DashboardBlocksTest::tableRowTapsTheCellUnderTheClick()
{
    QStringList ran;
    // The name is captured by value because the parameter ends with this call, while the action
    // runs later. The list is captured by reference, so the taps end up in one place in the order
    // they came.
    const auto tap = [&](const char* name) { return TapAction([&ran, name] { ran << QString::fromLatin1(name); }); };
    DashTableRow row({DashCell{"A", ColorRole::Text, 12, QFont::Normal, false, tap("a")}, DashCell{"B"},
                      DashCell{"C", ColorRole::Danger, 11, QFont::Normal, true, tap("c")}},
                     {1, 1, 1});
    row.resize(300, row.sizeHint().height());
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // One cell with an action is enough to make the row as a whole tappable and focusable.
    QVERIFY(row.isTappable());
    QCOMPARE(row.focusPolicy(), Qt::StrongFocus);
    QCOMPARE(row.accessibleName(), QStringLiteral("A B C"));
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.cellRect(2).center());
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.cellRect(1).center()); // no action of its own
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.cellRect(0).center());
    row.setFocus();
    QTest::keyClick(&row, Qt::Key_Space); // the keyboard: the first cell's action
    // Right cell, left cell, then the key. The click on the middle cell has left nothing, so it
    // didn't fall back to a neighbour's action.
    QCOMPARE(ran, (QStringList{"c", "a", "a"}));

    // The plain rows of the existing tables take neither taps nor the focus.
    DashTableRow plain(QStringList{"矿01", "正常"});
    QVERIFY(!plain.isTappable());
    QCOMPARE(plain.focusPolicy(), Qt::NoFocus);
    // With this attribute the mouse events pass by the row and go to the widgets beneath it.
    QVERIFY(plain.testAttribute(Qt::WA_TransparentForMouseEvents));
}

void DashboardBlocksTest::iconsExistInTheFont()
{
    // Without the font no name could be found, and a failure would say nothing about the list, so
    // the test is skipped.
    if (AppIcons::family().isEmpty())
        QSKIP("no icon font");
    const QStringList icons{"build",        "wb_sunny",       "shield",      "nights_stay", "access_time",
                            "more_time",    "badge",          "timer",       "folder_open", "local_shipping",
                            "view_kanban",  "campaign",       "smart_toy",   "directions_car", "build_circle",
                            "check_circle", "inventory_2",    "quiz",        "nightlight_round", "warning_amber",
                            "verified",     "chevron_right",  "unfold_more",
                            // the safety officer's dashboard
                            "add_alert", "playlist_add_check", "cloud", "how_to_reg", "report_problem", "alarm",
                            "task_alt", "pending_actions", "gpp_bad"};
    // Each name is first translated to the font's own glyph name and then looked up. Only names in
    // this list are checked, so an icon new to a dashboard has to be added here too.
    for (const QString& icon : icons)
        QVERIFY2(AppIcons::hasGlyph(AppIcons::glyphName(icon)), qPrintable(icon));
}

void DashboardBlocksTest::renderBlocks()
{
    const QString dir = testsupport::outputDir();
    QScrollArea scroll;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("blocksPage"));
    // The page fills its own background from the palette below, so the picture shows the blocks on
    // the theme's background colour.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, AppColors::bg());
    page->setPalette(pal);
    auto* col = new QVBoxLayout(page);
    auto* cards = new QHBoxLayout;
    cards->addWidget(new FeatureCard("build", "报修", "工单", [] {}, 3));
    // A subtitle too long for the card beside a three-digit badge shows in the picture how the
    // card copes with both.
    cards->addWidget(new FeatureCard("wb_sunny", "早检", "检查项很长很长很长很长的副标题", [] {}, 150));
    cards->addWidget(new FeatureCard("shield", "中检", "现场安全", [] {}));
    col->addLayout(cards);
    auto* wide = new QHBoxLayout;
    wide->addWidget(new FeatureCardWide("view_kanban", "任务看板", "个人任务/领导派发", [] {}, ColorRole::Gold, 2));
    wide->addWidget(new FeatureCardWide("campaign", "调度上报", "协调/隐患/应急报事", [] {}, ColorRole::Info));
    wide->addStretch();
    col->addLayout(wide);
    col->addWidget(new AlertCard("warning_amber", "保养预警", "3 辆车需要保养，请及时处理", ColorRole::Warning, 3, [] {}));
    col->addWidget(new AlertCard("verified", "待验收工单", "暂无待验收工单", ColorRole::Text2));
    col->addWidget(new StatsRow({new StatValueItem("2", "总车辆", "directions_car", std::nullopt, [] {}),
                                 new StatValueItem("1", "进行中工单", "build_circle", PaletteColor(ColorRole::Gold)),
                                 new StatValueItem("已完成", "今日点检", "check_circle", PaletteColor(ColorRole::Success))}));
    col->addWidget(new SlimEntryRow("fact_check", "点检记录", [] {}));
    // Only the first vehicle gets a row, so the due one comes first to bring the warning frame
    // into the picture. Two vehicles also bring in both links.
    col->addWidget(new SectionCard("directions_car", "车辆状态总览",
                                   new VehicleTable({blockVehicle(1000, 1000.0), blockVehicle(1000, 950.4)}, [](const QString&) {})));
    // The same table without vehicles, for its empty notice.
    col->addWidget(new SectionCard("directions_car", "车辆状态总览", new VehicleTable({}, [](const QString&) {})));
    col->addStretch();
    scroll.setWidget(page);
    scroll.setWidgetResizable(true);
    scroll.resize(520, 1000);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll));
    // Grabs the page, not the scroll area, so blocks below the visible 1000 px are in the picture
    // too.
    QVERIFY(page->grab().save(QDir(dir).filePath(QStringLiteral("dashboard_blocks.png"))));
}

VARDELO_TEST_MAIN(DashboardBlocksTest)
#include "dashboard_blocks_test.moc"
