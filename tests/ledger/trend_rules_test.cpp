/*
 * Feeds hand-made vehicle months to the trend rules and compares the texts, colours, series, bars
 * and table cells that come back. No store, server or widget takes part, so a failure points at a
 * rule or at the expected value. Two builders derive the money, time and fuel figures from the
 * month number, which lets a test work out its expected numbers by hand. The builders leave the
 * change figures alone, and a test that needs them sets them on the months it looks at. Slots
 * ending in `_data` supply the rows for the slot of the same name.
 */
#include "support/test_main.h"

#include "models/vehicle_archive.h"
#include "pages/ledger/trend_rules.h"

#include <QTest>

using namespace trendrules;

namespace {

// The figures follow from the month number: month 3 gives repair 300, total 3000, profit 500, 23
// days and 153.5 hours. Changing a formula here shifts the expected values in the tests below.
TrendMonthData trendRulesMonth(int month, double fuelPerHour = 0, double fuelPerKm = 0)
{
    TrendMonthData m;
    // Padded to two digits with a zero, so month 7 becomes "2025-07" and month 12 "2025-12".
    m.yearMonth = QStringLiteral("2025-%1").arg(month, 2, 10, QLatin1Char('0'));
    m.hourlyFuelConsumption = fuelPerHour;
    m.kmFuelConsumption = fuelPerKm;
    m.repairCost = 100.0 * month;
    m.totalCost = 1000.0 * month;
    // Odd months gain 500 and even months lose 80, so two months are enough to see both profit
    // colours.
    m.profit = month % 2 ? 500.0 : -80.0;
    m.workDays = 20 + month;
    m.totalHours = 150.5 + month;
    return m;
}

// Months run from 1 upwards, oldest first. The two fuel figures lie 20 apart (11 against 31 in
// month 1), so a rule that picks the wrong one for the vehicle type gives a clearly different
// number.
VehicleTrend trendRulesVehicle(const QString& type, int months)
{
    VehicleTrend t;
    t.vehicleId = 7;
    t.plateNumber = QStringLiteral("蒙K·A101");
    t.vehicleType = type;
    t.model = QStringLiteral("示例-90");
    for (int i = 1; i <= months; ++i)
        t.data << trendRulesMonth(i, 10 + i, 30 + i);
    return t;
}

} // namespace

class TrendRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kilometreVehicleTypes_data();
    void kilometreVehicleTypes();
    void averageCountsPositiveValuesOnly_data();
    void averageCountsPositiveValuesOnly();
    void cardUsesTheLastSixMonths();
    void changeTexts_data();
    void changeTexts();
    void risingRunWordings();
    void cardPillsNeedMoreThanOneMonth();
    void fuelSeriesFollowsTheVehicleKind();
    void tableRowsAndProfitColours();
};

// The type is matched as a part of the name: "8米高空车(租)" counts in spite of the text around it,
// while "吊车" shares a character with "随车吊" and does not count.
void TrendRulesTest::kilometreVehicleTypes_data()
{
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<bool>("kilometres");
    QTest::newRow("truck crane") << std::optional<QString>(QStringLiteral("随车吊")) << true;
    QTest::newRow("aerial work vehicle inside a longer name") << std::optional<QString>(QStringLiteral("8米高空车(租)")) << true;
    QTest::newRow("tractor unit") << std::optional<QString>(QStringLiteral("牵引车")) << true;
    QTest::newRow("mining truck") << std::optional<QString>(QStringLiteral("矿用卡车")) << false;
    QTest::newRow("crane alone is not a truck crane") << std::optional<QString>(QStringLiteral("吊车")) << false;
    // An optional that holds an empty string is a different input from an optional that holds
    // nothing, and both must come out as not kilometres.
    QTest::newRow("empty") << std::optional<QString>(QString()) << false;
    QTest::newRow("no type") << std::optional<QString>() << false;
}

void TrendRulesTest::kilometreVehicleTypes()
{
    QFETCH(std::optional<QString>, type);
    QFETCH(bool, kilometres);
    QCOMPARE(VehicleArchive::isDateMaintenanceType(type), kilometres);
}

// The divisor is the number of positive values, not the length of the list. In the first row (9 +
// 7 + 8) / 3 gives 8.0, where dividing by all six months would give 4.0.
void TrendRulesTest::averageCountsPositiveValuesOnly_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("average");
    QTest::newRow("zero months do not pull it down") << QList<double>{0, 9.0, 0, 7.0, 8.0, 0} << 8.0;
    // A plain mean of -4 and 6 would be 1.0; leaving the negative value out of both the sum and
    // the count gives 6.0.
    QTest::newRow("negatives do not count") << QList<double>{-4, 6} << 6.0;
    // With no positive value there is nothing to divide by, and the result is 0.0 instead of a
    // NaN.
    QTest::newRow("nothing positive") << QList<double>{0, 0, -1} << 0.0;
    QTest::newRow("empty") << QList<double>{} << 0.0;
}

void TrendRulesTest::averageCountsPositiveValuesOnly()
{
    QFETCH(QList<double>, values);
    QFETCH(double, average);
    QCOMPARE(positiveAverage(values), average);
}

void TrendRulesTest::cardUsesTheLastSixMonths()
{
    // Hours vehicle: L/h fuel of months 7..12 is 17..22, averaging 19.5.
    const VehicleTrend hours = trendRulesVehicle(QStringLiteral("矿用卡车"), 12);
    // Twelve months cut to the last six start at month 7. The subtitle below still names all 12
    // months, so its count and its average cover different spans.
    QCOMPARE(cardWindow(hours.data).first().yearMonth, QStringLiteral("2025-07"));
    QCOMPARE(cardSubtitle(hours), QStringLiteral("12个月数据 · 平均油耗 19.5L/h"));
    const QList<SparkSeries> sparks = sparkSeries(hours);
    QStringList captions;
    for (const SparkSeries& s : sparks) {
        captions << s.caption;
        QCOMPARE(s.values.size(), 6);
    }
    // The extra parentheses keep the commas in the braces from being read as further macro
    // arguments. The order matters too, because the checks below pick series by index.
    QCOMPARE(captions, (QStringList{"燃油", "维修", "配件", "油耗", "总成本", "收入"}));
    // Series 1 is repair, and its first value belongs to July, the start of the window: 100 * 7 =
    // 700. A series built from the whole year would start at 100.
    QCOMPARE(sparks[1].values.first(), 700.0);

    // Kilometre vehicle with four months: all of them, in L/100km (31..34).
    const VehicleTrend km = trendRulesVehicle(QStringLiteral("随车吊"), 4);
    QCOMPARE(cardSubtitle(km), QStringLiteral("4个月数据 · 平均油耗 32.5L/100km"));
    // Series 3 is fuel, here taken from the per-kilometre figures. With fewer than six months the
    // window is the whole list.
    QCOMPARE(sparkSeries(km)[3].values, (QList<double>{31, 32, 33, 34}));

    // A vehicle without fuel figures.
    VehicleTrend idle = trendRulesVehicle(QString(), 2);
    // Only the hourly figure is cleared. The per-kilometre one stays at 31 and 32, so a result of
    // 0.0 also shows that the rule does not fall back on the other unit.
    for (TrendMonthData& m : idle.data)
        m.hourlyFuelConsumption = 0;
    QCOMPARE(cardSubtitle(idle), QStringLiteral("2个月数据 · 平均油耗 0.0L/h"));
}

// The sign of the change picks the arrow and the colour, and the percentage only supplies the
// number. A rise is Danger because these are costs. The pill writes a plus before a rise and the
// cell does not, while both keep the minus of a fall.
void TrendRulesTest::changeTexts_data()
{
    QTest::addColumn<std::optional<double>>("change");
    QTest::addColumn<std::optional<double>>("percent");
    QTest::addColumn<QString>("pill");  // empty: no pill
    QTest::addColumn<int>("pillColour");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("cellColour");
    using O = std::optional<double>;
    // The colour columns are declared as int, so the roles are cast here and the results are cast
    // again where they are compared.
    const int danger = int(ColorRole::Danger), success = int(ColorRole::Success), text2 = int(ColorRole::Text2);
    QTest::newRow("rise") << O(120) << O(12.5) << "维修 ↑+12.5%" << danger << "▲ 12.5%" << danger;
    QTest::newRow("fall") << O(-30) << O(-3.0) << "维修 ↓-3.0%" << success << "▼ -3.0%" << success;
    QTest::newRow("no change") << O(0) << O(0) << "维修 →0.0%" << text2 << "— 0.0%" << text2;
    QTest::newRow("no percentage") << O(50) << O() << "维修 ↑" << danger << "▲" << danger;
    // Without a change figure the percentage is ignored, even though 12.5 is given: no pill, and a
    // bare dash in the cell. The pill colour 0 is a filler that is not compared.
    QTest::newRow("no change figure") << O() << O(12.5) << "" << 0 << "—" << text2;
    // The percentage prints as 0.0, but the change of 1 is still a rise, so arrow, plus sign and
    // colour stay those of a rise.
    QTest::newRow("a percentage that rounds") << O(1) << O(0.04) << "维修 ↑+0.0%" << danger << "▲ 0.0%" << danger;
}

void TrendRulesTest::changeTexts()
{
    QFETCH(std::optional<double>, change);
    QFETCH(std::optional<double>, percent);
    QFETCH(QString, pill);
    QFETCH(int, pillColour);
    QFETCH(QString, cell);
    QFETCH(int, cellColour);
    const auto p = changePill(QStringLiteral("维修"), change, percent);
    // An empty expected text stands for "no pill", so presence is checked first and text and
    // colour only when there is a pill.
    QCOMPARE(p.has_value(), !pill.isEmpty());
    if (p) {
        QCOMPARE(p->text, pill);
        QCOMPARE(int(p->color), pillColour);
    }
    const ChangeText c = changeCell(change, percent);
    QCOMPARE(c.text, cell);
    QCOMPARE(int(c.color), cellColour);
}

void TrendRulesTest::risingRunWordings()
{
    QCOMPARE(bannerRunText(3), QStringLiteral("连续3个月上涨"));
    QCOMPARE(cardBadgeText(3), QStringLiteral("⚠ 连续3月上涨"));
    QCOMPARE(detailRunText(3), QStringLiteral("维修费连续3个月上涨，建议关注车辆状况"));
    // The wording does not treat 0 specially, so whether a run is worth showing has to be settled
    // before this is called.
    QCOMPARE(bannerRunText(0), QStringLiteral("连续0个月上涨"));
}

void TrendRulesTest::cardPillsNeedMoreThanOneMonth()
{
    // The change figures are filled in on purpose: the single month alone must suppress the pills,
    // not missing data.
    VehicleTrend one = trendRulesVehicle(QStringLiteral("矿用卡车"), 1);
    one.data[0].repairCostChange = 120;
    one.data[0].repairCostChangePct = 12.5;
    QVERIFY(cardPills(one).isEmpty());

    // Order repair, fuel, total; an absent change shows nothing.
    VehicleTrend two = trendRulesVehicle(QStringLiteral("矿用卡车"), 2);
    // Only the last month carries changes, and the pills come from it. Fuel is left unset, so its
    // pill drops out between repair and total without leaving a gap.
    two.data[1].repairCostChange = 120;
    two.data[1].repairCostChangePct = 12.5;
    two.data[1].totalCostChange = -10;
    // Rounded to one decimal, -1.26 becomes -1.3.
    two.data[1].totalCostChangePct = -1.26;
    QStringList texts;
    for (const ChangeText& t : cardPills(two))
        texts << t.text;
    QCOMPARE(texts, (QStringList{"维修 ↑+12.5%", "总成本 ↓-1.3%"}));
}

void TrendRulesTest::fuelSeriesFollowsTheVehicleKind()
{
    struct Case {
        QString type;
        QString series;
        QString barTitle;
        QString unit;
        double first;
    };
    // An empty type takes the hourly branch, the same as a loader. Month 1 holds 11 per hour and
    // 31 per kilometre, so the first value tells which figure was used.
    for (const Case& c : {Case{QStringLiteral("随车吊"), "百公里油耗 L/100km", "百公里油耗", "L/100km", 31},
                          Case{QStringLiteral("装载机"), "小时油耗 L/h", "小时油耗", "L/h", 11},
                          Case{QString(), "小时油耗 L/h", "小时油耗", "L/h", 11}}) {
        const VehicleTrend t = trendRulesVehicle(c.type, 3);
        const QList<TrendSeries> fuel = lineSeries(t, 1);
        QCOMPARE(fuel.size(), 1);
        QCOMPARE(fuel[0].name, c.series);
        QCOMPARE(fuel[0].values.first(), c.first);
        const QList<SimpleBarChartData> bars = barCharts(t);
        QCOMPARE(bars.size(), 9);
        // Fuel sits at index 6 of the nine bar charts, and its title and unit must switch together
        // with the line series.
        QCOMPARE(bars[6].title, c.barTitle);
        QCOMPARE(bars[6].unit, c.unit);
        QCOMPARE(bars[6].decimals, 1);
    }
    const VehicleTrend t = trendRulesVehicle(QStringLiteral("矿用卡车"), 3);
    QStringList names;
    // Dimension 0 gives the three money series, 1 the single fuel series and 2 hours and days. The
    // joined list fixes both the split and the order.
    for (int d = 0; d < 3; ++d)
        for (const TrendSeries& s : lineSeries(t, d))
            names << s.name;
    QCOMPARE(names, (QStringList{"总成本", "收入", "利润", "小时油耗 L/h", "总工时 h", "出勤 天"}));
    QCOMPARE(monthLabels(t), (QStringList{"1月", "2月", "3月"}));
}

void TrendRulesTest::tableRowsAndProfitColours()
{
    VehicleTrend t = trendRulesVehicle(QStringLiteral("矿用卡车"), 2);
    t.data[1].repairCostChange = 100;
    t.data[1].repairCostChangePct = 100;
    // Month 2 would lose 80 by the builder's rule; setting 0 tests the border between loss and
    // gain.
    t.data[1].profit = 0;
    const QList<QList<TableCell>> rows = tableRows(t);
    QCOMPARE(rows.size(), 2);
    // Rows and headers are built by separate functions, so a column added to one of them alone
    // fails here.
    QCOMPARE(rows[0].size(), tableHeaders().size());
    QCOMPARE(rows[0][0].text, QStringLiteral("1月"));
    QCOMPARE(rows[0][1].text, QStringLiteral("¥100.00"));
    QCOMPARE(rows[0][2].text, QStringLiteral("—")); // no change figure in the first month
    QCOMPARE(rows[1][2].text, QStringLiteral("▲ 100.0%"));
    QCOMPARE(rows[0][6].color, ColorRole::Success);
    QCOMPARE(rows[1][6].color, ColorRole::Success); // a profit of 0 counts as no loss

    // A fresh vehicle is needed because the profit of month 2 in `t` was overwritten with 0.
    VehicleTrend loss = trendRulesVehicle(QStringLiteral("矿用卡车"), 2); // month 2 loses 80
    QCOMPARE(tableRows(loss)[1][6].text, QStringLiteral("¥-80.00"));
    QCOMPARE(tableRows(loss)[1][6].color, ColorRole::Danger);
    // Profit is bar chart 5 but table column 6, so the two indexes must not be mixed up. The
    // colour is set per bar: month 1 gains and month 2 loses.
    const SimpleBarChartData profit = barCharts(loss)[5];
    QCOMPARE(profit.title, QStringLiteral("盈亏"));
    QVERIFY(profit.items[0].color.isRole(ColorRole::Success));
    QVERIFY(profit.items[1].color.isRole(ColorRole::Danger));
}

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included after it.
VARDELO_TEST_MAIN(TrendRulesTest)
#include "trend_rules_test.moc"
