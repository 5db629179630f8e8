/*
 * Checks how a machine's telemetry is turned into what the pages show: whether a reading is live,
 * the sections and cards it yields, the label of its source, the map marker of a position and the
 * running and idle counts. The functions are called directly with hand-made readings, without a
 * page or a server. The live flag and the reading are separate inputs, so liveRule tests the age
 * limit on its own and the card tests simply pass true or false.
 */
#include "support/test_main.h"

#include "pages/inspection/telemetry_rules.h"

#include <QDateTime>
#include <optional>

namespace {

using Cards = QMap<QString, TelemetryCard>;

// Every card by its label, and the section titles in order.
Cards cardsOf(const QList<TelemetrySection>& sections, QStringList* titles = nullptr)
{
    // The cards of all sections land in one map, so a label must be unique across sections; a
    // second card with the same label would replace the first.
    Cards cards;
    for (const TelemetrySection& s : sections) {
        // Titles are appended and not reset, so a caller that reuses its list has to clear it
        // first.
        if (titles)
            *titles << s.title;
        for (const TelemetryCard& c : s.cards)
            cards.insert(c.label, c);
    }
    return cards;
}

// A reading with each field the cards use filled in; tests change or reset single fields. 5141.25,
// 82310.5 and 21.25 are exact halves at the precision shown, and binary doubles hold them exactly,
// so they really test the rounding.
MachineTelemetry fullReading()
{
    MachineTelemetry t;
    t.engineHours = 5141.25;
    t.engineRpm = 1450;
    t.coolantTempC = 86;
    t.oilPressureKpa = 410.4;
    t.totalFuelL = 82310.5;
    t.fuelRateLh = 21.25;
    t.hydraulicPressureMpa = 17.8;
    t.gpsLat = 39.621512;
    t.gpsLng = 109.98234;
    // Zero is a reading, not a missing one: the speed card is expected to show "0.0 km/h".
    t.speedKmh = 0;
    t.recordedAt = QStringLiteral("2026-05-01 08:30:00");
    return t;
}

// Both coordinates are set, so the result always has a place on the map; a test that needs a gap
// resets one itself.
VehiclePosition position(std::optional<double> speed, std::optional<qint64> rpm)
{
    VehiclePosition p;
    p.plateNumber = QStringLiteral("演A·00001");
    p.gpsLat = 39.6;
    p.gpsLng = 109.9;
    p.speedKmh = speed;
    p.engineRpm = rpm;
    return p;
}

} // namespace

// The cases of each rule stand in tables where one check fits many inputs; the sections and the
// counts have plain tests.
class TelemetryRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liveRule_data();
    void liveRule();
    void liveOnlyReadingsAndColours_data();
    void liveOnlyReadingsAndColours();
    void sectionsFollowWhatIsPresent();
    void sourceLabels_data();
    void sourceLabels();
    void markers_data();
    void markers();
    void engineCountsCoverEveryPosition();
};

void TelemetryRulesTest::liveRule_data()
{
    QTest::addColumn<std::optional<QString>>("recordedAt");
    QTest::addColumn<bool>("live");
    // "now" is 2026-05-01 08:30:00 local time.
    QTest::newRow("4 min 59 s ago") << std::optional<QString>("2026-05-01 08:25:01") << true;
    // The limit is exclusive: an age of exactly 5 minutes is offline, and one second less is live.
    QTest::newRow("5 min ago") << std::optional<QString>("2026-05-01 08:25:00") << false;
    QTest::newRow("hours ago") << std::optional<QString>("2026-05-01 05:12:00") << false;
    // The date and time may be joined by "T" or by a blank.
    QTest::newRow("just now, T form") << std::optional<QString>("2026-05-01T08:30:00") << true;
    // Only the age has a limit. A time 70 minutes ahead, as from a clock that runs fast, is still
    // live.
    QTest::newRow("in the future") << std::optional<QString>("2026-05-01 09:40:00") << true;
    QTest::newRow("no time") << std::optional<QString>() << false;
    QTest::newRow("not a time") << std::optional<QString>("昨天") << false;
    // An empty text is present but cannot be parsed, so it takes the same path as a text that is
    // no time, warning included.
    QTest::newRow("empty text") << std::optional<QString>("") << false;
}

void TelemetryRulesTest::liveRule()
{
    QFETCH(std::optional<QString>, recordedAt);
    QFETCH(bool, live);
    const QDateTime now(QDate(2026, 5, 1), QTime(8, 30));
    // The two rows that hold text which is no time must log this warning; QTest fails a test whose
    // announced message never comes. An absent time logs nothing, so it is not announced. The
    // prefix test works because the valid rows all begin with 2026, so a row with another year
    // would need a different condition.
    if (recordedAt && !recordedAt->startsWith(QLatin1String("2026")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Telemetry\\] 解析遥测失败: "));
    QCOMPARE(telemetryIsLive(recordedAt, now), live);
}

void TelemetryRulesTest::liveOnlyReadingsAndColours_data()
{
    QTest::addColumn<double>("coolant");
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("coolantText");
    QTest::addColumn<bool>("coolantDanger");
    QTest::newRow("live, 101 °C") << 101.0 << true << "101°C" << true;
    QTest::newRow("live, 100 °C") << 100.0 << true << "100°C" << false;
    // The colour follows the measured value and the text the rounded one: 100.4 is above 100 and
    // therefore in the danger colour, though it reads "100°C" just like the harmless row above.
    QTest::newRow("live, 100.4 °C") << 100.4 << true << "100°C" << true;
    QTest::newRow("offline, 101 °C") << 101.0 << false << "--" << false;
}

// Sets one coolant value in an otherwise full reading and looks at each card, live and offline.
void TelemetryRulesTest::liveOnlyReadingsAndColours()
{
    QFETCH(double, coolant);
    QFETCH(bool, live);
    QFETCH(QString, coolantText);
    QFETCH(bool, coolantDanger);
    MachineTelemetry t = fullReading();
    t.coolantTempC = coolant;
    // The map is const, so reading a label that is absent gives an empty card and the comparison
    // fails without altering the map.
    const Cards cards = cardsOf(telemetrySections(t, live));

    QCOMPARE(cards["冷却液温度"].value, coolantText);
    QCOMPARE(cards["冷却液温度"].color.isRole(ColorRole::Danger), coolantDanger);
    // A normal live temperature has the same text2 as an offline one, so here the colour does not
    // tell the two apart; the value does.
    QCOMPARE(cards["冷却液温度"].color.isRole(ColorRole::Text2), !coolantDanger);
    // Readings of the moment only while live, in their colour; offline "--" in text2.
    QCOMPARE(cards["转速"].value, live ? QString("1450 rpm") : QString("--"));
    QCOMPARE(cards["转速"].color.isRole(live ? ColorRole::Info : ColorRole::Text2), true);
    QCOMPARE(cards["机油压力"].value, live ? QString("410 kPa") : QString("--"));
    QCOMPARE(cards["机油压力"].color.isRole(live ? ColorRole::Warning : ColorRole::Text2), true);
    QCOMPARE(cards["瞬时油耗"].value, live ? QString("21.3 L/h") : QString("--"));
    QCOMPARE(cards["瞬时油耗"].color.isRole(live ? ColorRole::Gold : ColorRole::Text2), true);
    // Totals, hydraulics and position either way (halves round up: 5141.25 → 5141.3).
    QCOMPARE(cards["发动机工时"].value, QString("5141.3 h"));
    // 82310.5 becomes 82311. Rounding halves to the even neighbour would give 82310.
    QCOMPARE(cards["累计油耗"].value, QString("82311 L"));
    QCOMPARE(cards["液压压力"].value, QString("17.8 MPa"));
    // Coordinates are shown with five decimals, so 39.621512 loses its last digit.
    QCOMPARE(cards["纬度"].value, QString("39.62151"));
    QCOMPARE(cards["经度"].value, QString("109.98234"));
    QCOMPARE(cards["地面速度"].value, QString("0.0 km/h"));
}

// Walks from a full reading to a nearly empty one to see which sections and cards disappear.
void TelemetryRulesTest::sectionsFollowWhatIsPresent()
{
    QStringList titles;
    Cards cards = cardsOf(telemetrySections(fullReading(), true), &titles);
    QCOMPARE(titles, QStringList({"发动机", "油耗", "液压系统", "定位"}));

    MachineTelemetry sparse = fullReading();
    // A pressure of 0.0 is present and keeps its section; what counts is whether there is a value,
    // not its size.
    sparse.hydraulicPressureMpa = 0.0;
    sparse.speedKmh.reset();
    titles.clear();
    cards = cardsOf(telemetrySections(sparse, true), &titles);
    QCOMPARE(cards["液压压力"].value, QString("0.0 MPa"));
    QVERIFY(titles.contains("定位"));
    // Asked with contains, because this map is not const and reading a missing label with [] would
    // insert it.
    QVERIFY(!cards.contains("地面速度"));

    MachineTelemetry bare;
    bare.gpsLat = 39.6; // latitude without longitude
    bare.speedKmh = 12;
    titles.clear();
    cards = cardsOf(telemetrySections(bare, true), &titles);
    // The engine and fuel sections remain without any reading and show "--". The position section
    // needs both coordinates, and the speed set above does not bring it back alone.
    QCOMPARE(titles, QStringList({"发动机", "油耗"}));
    // The hours keep their unit when the value is missing, unlike the other cards checked here.
    QCOMPARE(cards["发动机工时"].value, QString("-- h"));
    QCOMPARE(cards["累计油耗"].value, QString("--"));
    QCOMPARE(cards["冷却液温度"].value, QString("--"));
    QVERIFY(!cards.contains("地面速度"));
}

void TelemetryRulesTest::sourceLabels_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cat") << "cat" << "J1939广播";
    QTest::newRow("hitachi") << "hitachi" << "日立 ConSite";
    // A source without a label of its own is shown as it was sent; the match respects case, so
    // "CAT" passes through too.
    QTest::newRow("other, as sent") << "Komatsu-KT" << "Komatsu-KT";
    QTest::newRow("case matters") << "CAT" << "CAT";
    QTest::newRow("absent") << "" << "";
}

void TelemetryRulesTest::sourceLabels()
{
    QFETCH(QString, source);
    QFETCH(QString, shown);
    QCOMPARE(telemetrySourceLabel(source), shown);
}

void TelemetryRulesTest::markers_data()
{
    QTest::addColumn<std::optional<double>>("speed");
    QTest::addColumn<std::optional<qint64>>("rpm");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("color");
    using S = std::optional<double>;
    using R = std::optional<qint64>;
    QTest::newRow("moving 12.6, running") << S(12.6) << R(800) << "演A·00001/13KM" << "#5a9e5f";
    // 18.5 becomes 19, where rounding to the even neighbour would give 18. An engine speed of 1 is
    // enough for the running colour.
    QTest::newRow("half rounds up") << S(18.5) << R(1) << "演A·00001/19KM" << "#5a9e5f";
    QTest::newRow("standing, idle") << S(0.0) << R(0) << "演A·00001" << "#2980b9";
    QTest::newRow("no speed, no rpm") << S() << R() << "演A·00001" << "#2980b9";
    // The speed is compared with 0 before rounding, so 0.2 still adds its suffix and reads "0KM".
    // A negative engine speed takes the colour of a standing machine.
    QTest::newRow("just above 0") << S(0.2) << R(-5) << "演A·00001/0KM" << "#2980b9";
}

void TelemetryRulesTest::markers()
{
    QFETCH(std::optional<double>, speed);
    QFETCH(std::optional<qint64>, rpm);
    QFETCH(QString, label);
    QFETCH(QString, color);
    const std::optional<MapMarker> marker = positionMarker(position(speed, rpm));
    // Stops the test before the marker is dereferenced.
    QVERIFY(marker);
    QCOMPARE(marker->label, label);
    QCOMPARE(marker->color, color);
    QCOMPARE(marker->lat, 39.6);
    QCOMPARE(marker->lng, 109.9);

    // The same position without a longitude gives no marker, whatever its speed.
    VehiclePosition noLongitude = position(speed, rpm);
    noLongitude.gpsLng.reset();
    QVERIFY(!positionMarker(noLongitude));
}

void TelemetryRulesTest::engineCountsCoverEveryPosition()
{
    const QList<VehiclePosition> positions{position(12, 800), position(0, 0), position({}, {}), position(3, -20),
                                           position(1, 1)};
    const EngineCounts counts = engineCounts(positions);
    // Running are the engine speeds 800 and 1. Idle are the 0 and the missing one.
    QCOMPARE(counts.running, 2);
    QCOMPARE(counts.idle, 2);
    QCOMPARE(counts.total, 5); // the negative engine speed is in neither group, but counted
    QCOMPARE(engineCounts({}).total, 0);
}

VARDELO_TEST_MAIN(TelemetryRulesTest)
#include "telemetry_rules_test.moc"
