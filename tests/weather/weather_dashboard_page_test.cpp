// The weather dashboard and the zone detail against the fake server: numbers rounded halves away
// from zero, the administrator buttons by role, the summary bar and its badges, the zone cards'
// borders, readings and warnings, the section of the first three warnings, the way into a zone
// whose name holds a slash and a blank, the states, and a refresh that keeps the old content.
#include "support/test_main.h"
#include "weather/weather_page_world.h"

#include "core/crash_view.h"
#include "utils/weather_icon_helper.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/weather_chip.h"

#include <QPushButton>
#include <QRegularExpression>

using weathertest::labelTexts;
using weathertest::shown;
using weathertest::WeatherPages;

namespace {

// Builds one entry of the zones list. Name, readings and warnings are spliced in as they stand, so
// the name may hold no quote or backslash and the other two must be complete JSON arrays. The
// count and the red flag are set apart from the warnings array, which lets a test announce three
// warnings without listing one.
QByteArray zoneJson(int id, const QByteArray& name, const QByteArray& readings = "[]", const QByteArray& warnings = "[]",
                    int count = 0, bool red = false)
{
    return R"({"zone":{"id":)" + QByteArray::number(id) + R"(,"zone_name":")" + name + R"(","altitude":"1320"},"latestData":)"
           + readings + R"(,"warnings":)" + warnings + R"(,"warningCount":)" + QByteArray::number(count)
           + R"(,"hasRedWarning":)" + (red ? "true" : "false") + "}";
}

// Zones come as bare objects joined by commas, because the brackets are added here; the active
// warnings must bring their own. Passing {} for the zones gives an empty byte array and so an
// empty list. The result is the inner data object: a test that serves its replies itself still has
// to wrap it in the code and data envelope.
QByteArray dashboardJson(const QByteArray& zones, const QByteArray& active = "[]",
                         const QByteArray& summary = R"({"totalActive":0})")
{
    return R"({"zones":[)" + zones + R"(],"activeWarnings":)" + active + R"(,"summary":)" + summary + "}";
}

// The extra fields are written after the defaults, so overriding one means repeating its key.
// Warning 7 of the zone cards test carries weather_type twice, rainstorm and then strong_wind, and
// is expected to show as 大风: the expectations rest on the parser letting the last of two equal
// keys win.
QByteArray warningJson(int id, const QByteArray& extra = {})
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"weather_type":"rainstorm","level":"red","zone_name":"A区")"
           + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

} // namespace

// Qt Test calls a slot once for each row of the slot with the same name plus _data, so the two
// names must change together. Each test that needs pages builds its own WeatherPages, which keeps
// served answers, request counts and the router's stack from leaking into the next. As the class
// is declared in a source file, the moc include at the end has to stay.
class WeatherDashboardPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixedNumbers_data();
    void fixedNumbers();
    void visibility_data();
    void visibility();
    void adminButtonsByRole_data();
    void adminButtonsByRole();
    void summaryBar_data();
    void summaryBar();
    void zoneCardBorders();
    void zoneCardsReadingsAndWarnings();
    void sectionShowsFirstThreeWarnings();
    void zoneNameWithSlashAndBlankArrivesWhole();
    void states_data();
    void states();
    void refreshKeepsContentUntilNewArrives();
    void zoneDetailRows();
    void zoneDetailWithoutKnownReadingsOrZone();
    void zoneDetailTitleDecoding_data();
    void zoneDetailTitleDecoding();
};

void WeatherDashboardPageTest::fixedNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // Rounding halves to the even neighbour would give 64 here.
    QTest::newRow("half up") << 64.5 << 0 << "65";
    // Adding a half and rounding down would give -3; away from zero it is -4.
    QTest::newRow("half of a negative") << -3.5 << 0 << "-4";
    QTest::newRow("one decimal") << 35.46 << 1 << "35.5";
    // 15.25 has an exact binary form, so this is a true tie and not a value slightly above or
    // below it. Ties to even would give 15.2.
    QTest::newRow("exact half of a tenth") << 15.25 << 1 << "15.3";
    QTest::newRow("whole with one decimal") << 12.0 << 1 << "12.0";
    QTest::newRow("down") << 21.04 << 1 << "21.0";
    // Rounding -0.3 leaves a negative zero in floating point, whose sign must not reach the text.
    QTest::newRow("no minus zero") << -0.3 << 0 << "0";
}

void WeatherDashboardPageTest::fixedNumbers()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(weatherFixed(value, decimals), text);
}

// The unit is chosen from the raw metres, before rounding: 999.6 is below 1000 and stays in metres
// although it then reads 1000m, while 1000.0 already turns into kilometres. Kilometres take one
// decimal with the same rounding, so 15250 becomes 15.25 and then 15.3. The unspaced form is the
// one expected on the zone cards, the spaced one in the rows of the zone detail.
void WeatherDashboardPageTest::visibility_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<bool>("spaced");
    QTest::addColumn<QString>("text");
    QTest::newRow("rounds up to 1000 m") << 999.6 << false << "1000m";
    QTest::newRow("1000 m in km") << 1000.0 << false << "1.0km";
    QTest::newRow("half tenth of a km") << 15250.0 << false << "15.3km";
    QTest::newRow("metres spaced") << 800.0 << true << "800 m";
    QTest::newRow("km spaced") << 2500.0 << true << "2.5 km";
}

void WeatherDashboardPageTest::visibility()
{
    QFETCH(double, metres);
    QFETCH(bool, spaced);
    QFETCH(QString, text);
    QCOMPARE(weatherVisibilityText(metres, spaced), text);
}

void WeatherDashboardPageTest::adminButtonsByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("admin");
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("ops") << "ops" << true;
    // The router would let a department leader in; the page still offers only the warnings.
    QTest::newRow("dept_leader") << "dept_leader" << false;
    QTest::newRow("driver") << "driver" << false;
}

// The names of all three buttons are read whatever the role, so the administrator buttons must
// exist for a driver too and merely be hidden. Leaving them out for such roles would make these
// accessors unusable here.
void WeatherDashboardPageTest::adminButtonsByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, admin);
    WeatherPages w(role);
    w.serveDashboard(dashboardJson({}));
    auto* page = w.openSettled<WeatherDashboardPage>("/weather");
    QVERIFY(page);
    // isVisibleTo asks whether the button would show if the page did, so the result does not
    // depend on the window being on screen.
    QCOMPARE(page->zonesButton()->isVisibleTo(page), admin);
    QCOMPARE(page->thresholdsButton()->isVisibleTo(page), admin);
    QVERIFY(page->warningsButton()->isVisibleTo(page));
    QCOMPARE(page->zonesButton()->accessibleName(), QString("区域管理"));
    QCOMPARE(page->thresholdsButton()->accessibleName(), QString("阈值配置"));
    QCOMPARE(page->warningsButton()->accessibleName(), QString("预警记录"));
    QTest::mouseClick(page->warningsButton(), Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/weather/warnings"));
}

void WeatherDashboardPageTest::summaryBar_data()
{
    QTest::addColumn<QByteArray>("summary");
    QTest::addColumn<QStringList>("texts"); // total, then the badges; empty: no bar
    // The total alone decides whether there is a bar: two red and one orange are reported here,
    // yet with a total of 0 nothing is drawn.
    QTest::newRow("none active hides red") << QByteArray(R"({"totalActive":0,"redCount":2,"orangeCount":1})")
                                           << QStringList();
    // A colour with a count of 0 gets no badge, so the red one is missing instead of reading 红 0.
    QTest::newRow("orange only") << QByteArray(R"({"totalActive":2,"redCount":0,"orangeCount":2})")
                                 << QStringList{"2个活跃预警", "橙 2"};
    QTest::newRow("both") << QByteArray(R"({"totalActive":3,"redCount":1,"orangeCount":1})")
                          << QStringList{"3个活跃预警", "红 1", "橙 1"};
}

void WeatherDashboardPageTest::summaryBar()
{
    QFETCH(QByteArray, summary);
    QFETCH(QStringList, texts);
    WeatherPages w("driver");
    w.serveDashboard(dashboardJson({}, "[]", summary));
    auto* page = w.openSettled<WeatherDashboardPage>("/weather");
    QVERIFY(page);
    const QList<WeatherBox*> bars = shown<WeatherBox>(page, "weatherSummary");
    if (texts.isEmpty()) {
        QVERIFY(bars.isEmpty());
        return;
    }
    QCOMPARE(bars.size(), 1);
    // The total is collected first and the badges after it in the order of the object tree, so the
    // comparison also fixes red before orange.
    QStringList seen = labelTexts(bars[0], "summaryTotal");
    for (const Pill* p : bars[0]->findChildren<Pill*>())
        seen << p->text();
    QCOMPARE(seen, texts);
}

// All three zones have empty warning arrays, so the border can come from the flag and the count
// alone. The red flag wins even with a count of 0 and gives the thick danger border; a count of 3
// without the flag gives the thin warning border; neither gives the plain one.
void WeatherDashboardPageTest::zoneCardBorders()
{
    WeatherPages w("driver");
    w.serveDashboard(dashboardJson(zoneJson(1, "红区", "[]", "[]", 0, true) + "," + zoneJson(2, "黄区", "[]", "[]", 3)
                                   + "," + zoneJson(3, "平安区")));
    auto* page = w.openSettled<WeatherDashboardPage>("/weather");
    QVERIFY(page);
    const QList<WeatherTapBox*> cards = shown<WeatherTapBox>(page, "zoneCard");
    QCOMPARE(cards.size(), 3);
    QCOMPARE(cards[0]->accessibleName(), QString("红区"));
    QCOMPARE(cards[0]->look().borderWidth, 2.0);
    QCOMPARE(cards[0]->look().border.resolve(), AppColors::danger());
    QCOMPARE(cards[1]->look().borderWidth, 1.0);
    QCOMPARE(cards[1]->look().border.resolve(), AppColors::warning());
    QCOMPARE(cards[2]->look().borderWidth, 1.0);
    QCOMPARE(cards[2]->look().border.resolve(), AppColors::border());
}

void WeatherDashboardPageTest::zoneCardsReadingsAndWarnings()
{
    WeatherPages w("driver");
    const QByteArray wind = R"([{"data_type":"wind_speed","value":12}])";
    const QByteArray all = R"([{"data_type":"cloud_cover","value":20},{"data_type":"visibility","value":999.6},
        {"data_type":"humidity","value":64.5},{"data_type":"temperature","value":-3.5},{"data_type":"rainfall","value":0.4}])";
    // Warning 7 replaces both type and level, whereas warning 8 replaces the type and keeps the
    // default red level, hence 红色预警 in its expected name.
    const QByteArray tags = "[" + warningJson(7, R"("weather_type":"strong_wind","level":"orange")") + ","
                            + warningJson(8, R"("weather_type":"hail")") + "]";
    w.serveDashboard(dashboardJson(zoneJson(1, "风区", wind) + "," + zoneJson(2, "全区", all, tags, 2) + ","
                                   + zoneJson(3, "空区")));
    auto* page = w.openSettled<WeatherDashboardPage>("/weather");
    QVERIFY(page);
    const QList<WeatherTapBox*> cards = shown<WeatherTapBox>(page, "zoneCard");
    QCOMPARE(cards.size(), 3);

    // Wind alone: a clear sky, no temperature, one chip with its strength.
    QCOMPARE(cards[0]->findChild<IconView*>("zoneWeatherIcon")->iconName(), QString(WeatherIconHelper::sun));
    QCOMPARE(labelTexts(cards[0], "zoneTemperature"), QStringList{"--"});
    const QList<WeatherChip*> windChips = cards[0]->findChildren<WeatherChip*>();
    QCOMPARE(windChips.size(), 1);
    // Wind keeps one decimal even for a whole number, so 12 reads 12.0km/h.
    QCOMPARE(windChips[0]->value(), QString("12.0km/h"));
    QCOMPARE(windChips[0]->label(), std::optional<QString>("微风"));
    QVERIFY(cards[0]->findChild<QWidget*>("zoneNoWarning"));

    // Every chip in the table's order, whatever order the readings came in.
    QCOMPARE(labelTexts(cards[1], "zoneTemperature"), QStringList{"-4°"});
    QStringList values;
    for (const WeatherChip* c : cards[1]->findChildren<WeatherChip*>())
        values << c->value();
    // Temperature has its own label and gives no chip, which leaves four of the five readings.
    // Humidity 64.5 rounds to 65, rainfall 0.4 to 0 without decimals, and 999.6 metres stay in
    // metres as 1000m.
    QCOMPARE(values, (QStringList{"65%", "0mm/h", "1000m", "20%"}));
    QCOMPARE(cards[1]->findChild<WeatherChip*>("chip_humidity")->iconColor(), QColor(0x5B, 0x9B, 0xD5));
    QCOMPARE(cards[1]->findChild<WeatherChip*>("chip_cloud_cover")->iconColor(), AppColors::text2());
    // The lookup also finds hidden widgets, so the no-warning label must not be created at all
    // when the zone has warnings.
    QVERIFY(!cards[1]->findChild<QWidget*>("zoneNoWarning"));
    const QList<WeatherTapBox*> tagBoxes = cards[1]->findChildren<WeatherTapBox*>("warningTag");
    QCOMPARE(tagBoxes.size(), 2);
    QCOMPARE(tagBoxes[0]->accessibleName(), QString("大风 橙色预警"));
    QCOMPARE(tagBoxes[1]->accessibleName(), QString("hail 红色预警")); // a type without a label as it came
    // The tag lies inside the zone card, which is itself a tap box. The click has to end at the
    // warning and must not open the zone as well.
    QTest::mouseClick(tagBoxes[1], Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/weather/warning/8"));
    // Back on the dashboard: the cards found before the push are used again below, so the page
    // must have stayed alive under the warning.
    w.router->pop();

    // No readings.
    QCOMPARE(labelTexts(cards[2], "zoneNoData"), QStringList{"暂无实时数据"});
    QVERIFY(!cards[2]->findChild<QWidget*>("zoneChips"));
}

void WeatherDashboardPageTest::sectionShowsFirstThreeWarnings()
{
    WeatherPages w("driver");
    QByteArrayList five;
    // 20:00 UTC is the next day here.
    five << warningJson(1, R"("zone_name":null,"created_at":"2026-12-15T20:00:00Z")");
    // Together with the first this makes five warnings, two more than the section may show. The
    // served order is kept, so the third row is the warning with id 3.
    for (int id = 2; id <= 5; ++id)
        five << warningJson(id, R"("weather_type":"low_visibility","level":"yellow")");
    w.serveDashboard(dashboardJson({}, "[" + five.join(',') + "]", R"({"totalActive":5})"));
    auto* page = w.openSettled<WeatherDashboardPage>("/weather");
    QVERIFY(page);
    QCOMPARE(labelTexts(page, "noZones"), QStringList{"暂无矿区区域"});
    const QList<WeatherTapBox*> rows = shown<WeatherTapBox>(page, "warningRow");
    QCOMPARE(rows.size(), 3);
    // Without a zone name the type follows a blank.
    QCOMPARE(labelTexts(rows[0], "warningRowText"), QStringList{" 暴雨"});
    // The date is the local one. 20:00 UTC falls on the 16th from an offset of four hours east
    // upwards, so the expectation depends on the time zone the test runs in.
    QCOMPARE(labelTexts(rows[0], "warningRowDate"), QStringList{"2026-12-16"});
    QCOMPARE(rows[1]->findChild<Pill*>("levelBadge")->text(), QString("黄色预警"));
    QCOMPARE(labelTexts(rows[1], "warningRowText"), QStringList{"A区 大雾/低能见度"});
    QTest::mouseClick(rows[2], Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/weather/warning/3"));
    // The link clicked next belongs to the dashboard, so the warning page has to be left first.
    w.router->pop();
    QTest::mouseClick(page->findChild<QPushButton*>("allWarningsLink"), Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/weather/warnings"));
}

void WeatherDashboardPageTest::zoneNameWithSlashAndBlankArrivesWhole()
{
    WeatherPages w("driver");
    const QString name = QStringLiteral("北坡/排水 泵站(1)");
    w.serveDashboard(dashboardJson(zoneJson(6, name.toUtf8())));
    auto* page = w.openSettled<WeatherDashboardPage>("/weather");
    QVERIFY(page);
    QTest::mouseClick(shown<WeatherTapBox>(page, "zoneCard").value(0), Qt::LeftButton);
    // The location keeps the encoded form. The slash must travel as %2F, since a bare one would
    // split the name into two path segments; the blank becomes %20, the Chinese characters their
    // UTF-8 bytes, and the parentheses stay as they are. The page below must get the decoded name
    // back.
    QCOMPARE(w.router->location(),
             QString("/weather/zone/6/%E5%8C%97%E5%9D%A1%2F%E6%8E%92%E6%B0%B4%20%E6%B3%B5%E7%AB%99(1)"));
    auto* zone = qobject_cast<WeatherZoneDetailPage*>(w.router->currentPage());
    QVERIFY(zone);
    QCOMPARE(zone->zoneId(), 6);
    QCOMPARE(zone->zoneName(), name);
    QCOMPARE(zone->findChild<AppBar*>()->title(), name + " 天气详情");
    // The cached dashboard serves the zone: nothing more is asked.
    QCOMPARE(w.server.count("GET", "/api/weather/dashboard"), 1);
}

// Having no data counts as an error state with its own text. A reply with HTTP status 200 but code
// 500 reads like one without data, while an HTTP status of 502 reads as a failed load with the
// number in it.
void WeatherDashboardPageTest::states_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("dashboard none") << "/weather" << 200 << QByteArray(R"({"code":200})") << "暂无天气数据";
    QTest::newRow("dashboard refused") << "/weather" << 200 << QByteArray(R"({"code":500,"msg":"x"})") << "暂无天气数据";
    QTest::newRow("dashboard failed") << "/weather" << 502 << QByteArray("bad gateway") << "加载失败: 服务器响应异常(502)";
    // The data is a list where an object is needed. Just the start of the message is given,
    // because the test compares by prefix and the rest is left open.
    QTest::newRow("dashboard unreadable") << "/weather" << 200 << QByteArray(R"({"code":200,"data":[]})") << "加载失败: ";
    QTest::newRow("zone none") << "/weather/zone/1/A" << 200 << QByteArray(R"({"code":200})") << "暂无数据";
    QTest::newRow("zone failed") << "/weather/zone/1/A" << 502 << QByteArray("bad gateway") << "加载失败: 服务器响应异常(502)";
}

void WeatherDashboardPageTest::states()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    WeatherPages w("driver");
    w.server.on("GET", "/api/weather/dashboard",
                status == 200 ? FakeResponse::json(body) : FakeResponse::text(body, status));
    // Both kinds of page go through the same steps, so the page is taken as a plain widget and its
    // AsyncView is looked up by type.
    w.router->push(path);
    QWidget* page = w.router->currentPage();
    auto* view = page->findChild<AsyncView*>();
    QVERIFY(w.waitUntil([view] { return view->state() == AsyncView::State::Error; }));
    QVERIFY2(view->errorText().startsWith(text), qPrintable(view->errorText()));
    // None of these cases offers a retry button, not even the failed load.
    QVERIFY(!view->retryButton()->isVisibleTo(view));
}

void WeatherDashboardPageTest::refreshKeepsContentUntilNewArrives()
{
    WeatherPages w("driver");
    // The gate holds back the second answer, which makes the time between request and answer long
    // enough to look at.
    auto gate = FakeGate::create();
    w.server.onSequence("GET", "/api/weather/dashboard",
                        {FakeResponse::json(R"({"code":200,"data":)" + dashboardJson(zoneJson(1, "旧区")) + "}"),
                         FakeResponse::json(R"({"code":200,"data":)" + dashboardJson(zoneJson(1, "新区")) + "}")
                             .heldBy(gate)});
    auto* page = w.openSettled<WeatherDashboardPage>("/weather");
    QVERIFY(page);
    QTest::keyClick(page, Qt::Key_F5);
    // The old content may be checked only once the second request has reached the server. Without
    // this wait the checks below would also pass if F5 had not started anything yet.
    QVERIFY(w.server.waitFor([&] { return w.server.count("GET", "/api/weather/dashboard") == 2; }));
    w.settle();
    // The view must stay in its data state during the reload; falling back to loading would take
    // the old zone off the screen.
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Data);
    QCOMPARE(labelTexts(page, "zoneName"), QStringList{"旧区"});
    gate->open();
    QVERIFY(w.waitUntil([&] { return labelTexts(page, "zoneName") == QStringList{"新区"}; }));

    // The zone page's refresh button reloads the same dashboard.
    auto* zone = w.openSettled<WeatherZoneDetailPage>("/weather/zone/1/x");
    QVERIFY(zone);
    QTest::mouseClick(zone->refreshButton(), Qt::LeftButton);
    // The count goes on from the two requests above, so the reload by the button is expected as
    // the third.
    QVERIFY(w.server.waitFor([&] { return w.server.count("GET", "/api/weather/dashboard") == 3; }));
}

void WeatherDashboardPageTest::zoneDetailRows()
{
    WeatherPages w("driver");
    // The readings are served out of order, and the expected rows follow the page's own order,
    // temperature first and cloud cover last.
    const QByteArray readings = R"([{"data_type":"visibility","value":800},{"data_type":"humidity","value":64.5},
        {"data_type":"temperature","value":21.04},{"data_type":"wind_speed","value":30.25},{"data_type":"pressure","value":868.5},
        {"data_type":"rainfall","value":6},{"data_type":"cloud_cover","value":75},{"data_type":"snowfall","value":0.05}])";
    const QByteArray noTemperature = R"([{"data_type":"visibility","value":2500}])";
    const QByteArray warnings = "[" + warningJson(9, R"("level":"purple")") + "]";
    w.serveDashboard(dashboardJson(zoneJson(1, "A区", readings, warnings, 1) + "," + zoneJson(2, "B区", noTemperature)));
    auto* page = w.openSettled<WeatherZoneDetailPage>("/weather/zone/1/A%E5%8C%BA");
    QVERIFY(page);
    // Rain above 5 makes a rainstorm.
    QCOMPARE(page->findChild<IconView*>("zoneHeaderIcon")->iconName(), QString(WeatherIconHelper::rain));
    QCOMPARE(labelTexts(page, "zoneHeaderTemperature"), QStringList{"21°"});
    QStringList rows;
    for (const QWidget* row : page->findChildren<QWidget*>(QRegularExpression("^reading_")))
        if (row->isVisibleTo(page))
            rows << row->accessibleName();
    // Decimals differ by type: 21.04 gives 21.0 and 30.25 gives 30.3, but humidity 64.5 and
    // pressure 868.5 round to whole numbers, 65 and 869. Rain has one decimal here, 6.0, where the
    // zone card shows none. Snowfall 0.05 rounds up to 0.1.
    QCOMPARE(rows, (QStringList{"温度 21.0°C", "湿度 65%", "风速 30.3 km/h", "降雨 6.0 mm/h", "降雪 0.1 mm/h", "气压 869 hPa",
                                "能见度 800 m", "云量 75%"}));
    const QList<WeatherTapBox*> warningRows = shown<WeatherTapBox>(page, "zoneWarningRow");
    QCOMPARE(warningRows.size(), 1);
    // The level purple is not a known one: it reads 未知 and takes a grey badge, and the row still
    // opens its warning. The type is the default rainstorm.
    QCOMPARE(warningRows[0]->accessibleName(), QString("暴雨 未知"));
    QCOMPARE(warningRows[0]->findChild<Pill*>("levelBadge")->color().resolve(), QColor(0x90, 0x98, 0xA6));
    QTest::mouseClick(warningRows[0], Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/weather/warning/9"));
    w.router->pop();

    // The id picks the zone. The name in the path is just B although the zone is called B区, and
    // its readings are found all the same.
    auto* second = w.openSettled<WeatherZoneDetailPage>("/weather/zone/2/B");
    QVERIFY(second);
    QCOMPARE(labelTexts(second, "zoneHeaderTemperature"), QStringList{"--"});
    QCOMPARE(second->findChild<QWidget*>("reading_visibility")->accessibleName(), QString("能见度 2.5 km"));
    QVERIFY(!second->findChild<QWidget*>("reading_temperature"));
    QCOMPARE(labelTexts(second, "zoneNoWarning"), QStringList{"无预警"});
}

void WeatherDashboardPageTest::zoneDetailWithoutKnownReadingsOrZone()
{
    WeatherPages w("driver");
    // Id 3 is served twice, first without readings and then with a humidity. The page is expected
    // to say that there is no data, so the first match wins.
    w.serveDashboard(dashboardJson(zoneJson(1, "A区", R"([{"data_type":"water_level","value":1.8}])") + ","
                                   + zoneJson(3, "C区") + "," + zoneJson(3, "C区旧", R"([{"data_type":"humidity","value":1}])")));
    auto* page = w.openSettled<WeatherZoneDetailPage>("/weather/zone/1/A");
    QVERIFY(page);
    // An unknown reading gives no row, and the zone has readings all the same.
    QVERIFY(page->findChildren<QWidget*>(QRegularExpression("^reading_")).isEmpty());
    QVERIFY(labelTexts(page, "zoneNoData").isEmpty());

    auto* empty = w.openSettled<WeatherZoneDetailPage>("/weather/zone/3/C");
    QVERIFY(empty);
    QCOMPARE(labelTexts(empty, "zoneNoData"), QStringList{"暂无实时数据"});
    QCOMPARE(labelTexts(empty, "zoneHeaderTemperature"), QStringList{"--"});

    auto* missing = w.openSettled<WeatherZoneDetailPage>("/weather/zone/99/Z");
    QVERIFY(missing);
    QCOMPARE(labelTexts(missing, "zoneMissing"), QStringList{"区域不存在或已删除"});
    // The stack is measured before the click, as the pages opened earlier in this test are still
    // on it. The back button must take off exactly one.
    const QStringList before = w.router->pageLocations();
    QTest::mouseClick(missing->findChild<QPushButton*>("zoneBackButton"), Qt::LeftButton);
    QCOMPARE(w.router->pageLocations().size(), before.size() - 1);

    // An id that is not a number shows the crash view.
    w.router->push("/weather/zone/x/A");
    QVERIFY(qobject_cast<CrashView*>(w.router->currentPage()));
}

// The segment is what stands in the path, the title what the page makes of it. A second decoding
// would show in the third row: %2541 becomes %41 the first time, and would become the letter A the
// next.
void WeatherDashboardPageTest::zoneDetailTitleDecoding_data()
{
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "A%E5%8C%BA" << "A区 天气详情";
    QTest::newRow("blank and slash") << "%E4%B8%9C%20%2F" << "东 / 天气详情";
    // Decoded once, by the router: a name that itself holds a percent sign stays as named.
    QTest::newRow("percent in the name") << "A%2541" << "A%41 天气详情";
    QTest::newRow("encoded twice stays encoded once") << "%25E4%25B8%259C" << "%E4%B8%9C 天气详情";
    QTest::newRow("undecodable") << "A%25ZZ" << "A%ZZ 天气详情";
}

void WeatherDashboardPageTest::zoneDetailTitleDecoding()
{
    QFETCH(QString, segment);
    QFETCH(QString, title);
    WeatherPages w("driver");
    // No zone is served, so zone 1 is unknown to the page and the title can come from the path
    // alone.
    w.serveDashboard(dashboardJson({}));
    auto* page = w.openSettled<WeatherZoneDetailPage>("/weather/zone/1/" + segment);
    QVERIFY(page);
    QCOMPARE(page->findChild<AppBar*>()->title(), title);
}

VARDELO_TEST_MAIN(WeatherDashboardPageTest)
#include "weather_dashboard_page_test.moc"
