// The weather records: which answers read and which fail, the defaults, reals read from text,
// the automatic actions and the log, the reading lookup with the weather it suggests, and the
// labels of levels, statuses, types and wind.
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/weather.h"
#include "utils/json_read.h"
#include "widgets/weather_colors.h"

#include <nlohmann/json.hpp>

namespace {

// QByteArray copies the text up to its first zero byte, so a plain literal is enough here.
Json weatherJson(const char* text)
{
    return jr::parse(QByteArray(text));
}

// Reads `json` as the record `kind`; false when it fails to read.
bool weatherReads(const QString& kind, const Json& json)
{
    // Only FormatError counts as a failed read. Another exception leaves the function and breaks
    // the test, so it can't pass as an expected false. The records themselves are thrown away,
    // hence the casts to void.
    try {
        if (kind == u"zone")
            (void)WeatherZone::fromJson(json);
        else if (kind == u"threshold")
            (void)WeatherThreshold::fromJson(json);
        else if (kind == u"warning")
            (void)WeatherWarning::fromJson(json);
        else if (kind == u"dashboard")
            (void)WeatherDashboard::fromJson(json);
        else if (kind == u"local")
            (void)LocalWeather::fromJson(json);
        else
            qFatal("unknown record kind");
        // Reached only when one of the readers returned normally. A misspelt kind ends the program
        // in qFatal before this, so it can't be taken for a result.
        return true;
    } catch (const FormatError&) {
        return false;
    }
}

// Splices the readings, as raw JSON, into an object with that one key: "[]" becomes
// {"latestData":[]}. The argument must be a complete JSON value, or the parse fails before a zone
// is read.
WeatherDashboardZone zoneWithReadings(const char* readings)
{
    return WeatherDashboardZone::fromJson(jr::parse(QByteArray(R"({"latestData":)") + readings + "}"));
}

} // namespace

// Feeds small JSON texts to the fromJson readers of the weather records and compares what comes
// out, then checks the words and colours given for codes and wind speeds. Most slots take their
// rows from the slot of the same name ending in _data and run once per row. The readers treat
// values in three ways, which the tests keep apart: a wrong kind of value makes the whole read
// fail, is turned into text or a real, or is dropped in favour of a default. No state passes from
// one test to another, so their order is free.
class WeatherRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsOrFails_data();
    void readsOrFails();
    void defaultsOfAbsentFields();
    void realsReadFromText_data();
    void realsReadFromText();
    void autoActions_data();
    void autoActions();
    void logKeepsOnlyObjects();
    void logFieldsReadAsTexts();
    void laterReadingOfATypeCounts();
    void derivedWeatherType_data();
    void derivedWeatherType();
    void windLabel_data();
    void windLabel();
    void levelsStatusesAndTypes_data();
    void levelsStatusesAndTypes();
};

// Each row holds one odd value and otherwise as little as the record needs, so that a failure can
// only come from that value. The other fields may be left out because absent ones take defaults,
// with "current" of the local weather as the exception.
void WeatherRecordsTest::readsOrFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reads");
    // Integers are JSON integers only.
    QTest::newRow("zone id integer") << "zone" << QByteArray(R"({"id": 3})") << true;
    // A real is refused even when it is whole: 3.0 fails where 3 reads. The same holds for
    // duration_minutes, redCount and temp below.
    QTest::newRow("zone id real") << "zone" << QByteArray(R"({"id": 3.0})") << false;
    QTest::newRow("zone status text") << "zone" << QByteArray(R"({"status": "1"})") << false;
    // Altitude is a text field, and a number is accepted there and turned into text; status, an
    // integer field, does not accept a text in return.
    QTest::newRow("zone altitude a number is text") << "zone" << QByteArray(R"({"altitude": 1320})") << true;
    QTest::newRow("threshold enabled 0") << "threshold" << QByteArray(R"({"enabled": 0})") << true;
    QTest::newRow("threshold enabled 1") << "threshold" << QByteArray(R"({"enabled": 1})") << true;
    QTest::newRow("threshold enabled null") << "threshold" << QByteArray(R"({"enabled": null})") << true;
    // "enabled" is a number on the wire: 0, 1 and null read, while a JSON flag fails.
    // hasRedWarning below is the reverse, reading true and failing on 1.
    QTest::newRow("threshold enabled true") << "threshold" << QByteArray(R"({"enabled": true})") << false;
    QTest::newRow("threshold enabled text") << "threshold" << QByteArray(R"({"enabled": "1"})") << false;
    QTest::newRow("threshold zone id text") << "threshold" << QByteArray(R"({"zone_id": "2"})") << false;
    QTest::newRow("threshold duration real") << "threshold" << QByteArray(R"({"duration_minutes": 30.0})") << false;
    QTest::newRow("warning actions a text") << "warning" << QByteArray(R"({"actions": "resolve"})") << false;
    QTest::newRow("warning actions an object") << "warning" << QByteArray(R"({"actions": {}})") << false;
    // Null stands for an absent list, but a text or an object in its place is an error.
    QTest::newRow("warning actions null") << "warning" << QByteArray(R"({"actions": null})") << true;
    QTest::newRow("warning zone id text") << "warning" << QByteArray(R"({"zone_id": "1"})") << false;
    QTest::newRow("warning zone id flag") << "warning" << QByteArray(R"({"zone_id": true})") << false;
    // A zone_code of the wrong kind does not matter to a warning, unlike its zone_id, which has to
    // be an integer.
    QTest::newRow("warning zone code kept not") << "warning" << QByteArray(R"({"zone_code": 5})") << true;
    QTest::newRow("warning no object") << "warning" << QByteArray(R"([1])") << false;
    QTest::newRow("dashboard zones an object") << "dashboard" << QByteArray(R"({"zones": {}})") << false;
    // A list with a wrong element fails as a whole here; the action log of a warning skips such
    // elements instead.
    QTest::newRow("dashboard zone element text") << "dashboard" << QByteArray(R"({"zones": ["A"]})") << false;
    QTest::newRow("dashboard reading element number") << "dashboard"
                                                       << QByteArray(R"({"zones": [{"latestData": [1]}]})") << false;
    QTest::newRow("dashboard zone a list") << "dashboard" << QByteArray(R"({"zones": [{"zone": []}]})") << false;
    // An error deep inside is not contained: one warning whose actions are a text makes the whole
    // dashboard fail.
    QTest::newRow("dashboard warning inside fails") << "dashboard"
                                                    << QByteArray(R"({"activeWarnings": [{"actions": "x"}]})") << false;
    QTest::newRow("dashboard red flag 1") << "dashboard" << QByteArray(R"({"zones": [{"hasRedWarning": 1}]})") << false;
    QTest::newRow("dashboard red flag true") << "dashboard" << QByteArray(R"({"zones": [{"hasRedWarning": true}]})")
                                             << true;
    QTest::newRow("dashboard summary count real") << "dashboard" << QByteArray(R"({"summary": {"redCount": 1.0}})")
                                                  << false;
    QTest::newRow("dashboard empty") << "dashboard" << QByteArray(R"({})") << true;
    // "current" is the one part that must be there. Absent, null and a list all fail, but an empty
    // object is enough, as the last row shows.
    QTest::newRow("local without current") << "local" << QByteArray(R"({"city": "A"})") << false;
    QTest::newRow("local current null") << "local" << QByteArray(R"({"current": null})") << false;
    QTest::newRow("local current a list") << "local" << QByteArray(R"({"current": []})") << false;
    QTest::newRow("local temp real") << "local" << QByteArray(R"({"current": {"temp": 21.5}})") << false;
    QTest::newRow("local temp whole real") << "local" << QByteArray(R"({"current": {"temp": 21.0}})") << false;
    QTest::newRow("local temp text") << "local" << QByteArray(R"({"current": {"temp": "21"}})") << false;
    QTest::newRow("local temp flag") << "local" << QByteArray(R"({"current": {"temp": true}})") << false;
    QTest::newRow("local pressure real") << "local" << QByteArray(R"({"current": {"pressure": 1012.5}})") << false;
    // The wind direction is read as text, so a number passes, whereas temp and pressure take
    // integers only.
    QTest::newRow("local wind direction any") << "local" << QByteArray(R"({"current": {"windDir": 3}})") << true;
    // The forecast rows carry an empty "current", as without it they would fail for that reason
    // and say nothing about the forecast.
    QTest::newRow("local forecast an object") << "local" << QByteArray(R"({"current": {}, "forecast": {}})") << false;
    QTest::newRow("local rain chance text") << "local"
                                            << QByteArray(R"({"current": {}, "forecast": [{"precipProb": "10"}]})")
                                            << false;
    QTest::newRow("local day max real") << "local"
                                        << QByteArray(R"({"current": {}, "forecast": [{"tempMax": 9.5}]})") << false;
    QTest::newRow("local empty current") << "local" << QByteArray(R"({"current": {}})") << true;
}

void WeatherRecordsTest::readsOrFails()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(bool, reads);
    // The text is parsed before weatherReads is entered, outside its try block, so malformed JSON
    // in a row is an error of the test and not a false.
    QCOMPARE(weatherReads(kind, jr::parse(json)), reads);
}

void WeatherRecordsTest::defaultsOfAbsentFields()
{
    // The null level shows that null takes the default just as an absent key does.
    const WeatherWarning w = WeatherWarning::fromJson(weatherJson(R"({"id": 1, "level": null})"));
    QCOMPARE(w.level, QString("blue"));
    QCOMPARE(w.status, QString("active"));
    QCOMPARE(w.source, QString("threshold"));
    // Absent single values stay empty optionals, so they can be told from an empty text or a zero;
    // absent lists are simply empty.
    QVERIFY(!w.title && !w.measuredValue && !w.zoneName && w.autoActions.isEmpty() && w.actions.isEmpty());

    const WeatherThreshold t = WeatherThreshold::fromJson(weatherJson(R"({"id": 2, "weather_type": "snowstorm"})"));
    QCOMPARE(t.durationMinutes, qint64(30));
    // A threshold without a zone_id is global; the one with zone_id 4 below is not.
    QVERIFY(t.isGlobal());
    QCOMPARE(t.level, QString("blue"));
    QVERIFY(!WeatherThreshold::fromJson(weatherJson(R"({"zone_id": 4})")).isGlobal());

    // Latitude arrives as text and reads as a real, altitude arrives as a number and reads as
    // text.
    const WeatherZone z = WeatherZone::fromJson(weatherJson(R"({"id": 3, "latitude": "41.5", "altitude": 1320})"));
    QCOMPARE(z.status, qint64(1));
    QCOMPARE(z.latitude, 41.5);
    QCOMPARE(z.altitude, std::optional<QString>("1320"));

    // An empty forecast entry still makes a day, with the same default icon as the current weather
    // and an empty label.
    const LocalWeather l = LocalWeather::fromJson(weatherJson(R"({"current": {"temp": -3}, "forecast": [{}]})"));
    QCOMPARE(l.city, QString("当前位置"));
    QCOMPARE(l.temp, qint64(-3));
    QCOMPARE(l.weatherIcon, QString("🌡️"));
    QCOMPARE(l.forecast.value(0).weatherIcon, QString("🌡️"));
    QVERIFY(l.forecast.value(0).dayLabel.isEmpty());

    // A number where a text belongs reads as its decimal text.
    const LocalWeather n = LocalWeather::fromJson(weatherJson(R"({"city": 101, "current": {"weatherDesc": 2.5}})"));
    QCOMPARE(n.city, QString("101"));
    QCOMPARE(n.weatherDesc, QString("2.5"));

    // A dashboard zone without its "zone" object gets a zone with the usual defaults, id 0 and
    // status 1, instead of failing.
    const WeatherDashboard d = WeatherDashboard::fromJson(weatherJson(R"({"zones": [{}]})"));
    QCOMPARE(d.zones.value(0).zone.id, qint64(0));
    QCOMPARE(d.zones.value(0).zone.status, qint64(1));
    QCOMPARE(d.summary, WeatherSummary());
}

// Each value is read into two fields with different defaults. What is no number becomes 0 in the
// threshold but stays absent in the warning, so a missing measurement is not shown as a measured
// 0.
void WeatherRecordsTest::realsReadFromText_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("threshold");                 // "threshold_value", 0 by default
    QTest::addColumn<std::optional<double>>("measured");   // "measured_value", none by default
    // The cells must have exactly the type of their column, so the optional is spelled out even
    // where a plain double would convert.
    QTest::newRow("number") << QByteArray("12.5") << 12.5 << std::optional<double>(12.5);
    QTest::newRow("text") << QByteArray(R"("12.5")") << 12.5 << std::optional<double>(12.5);
    QTest::newRow("integer") << QByteArray("80") << 80.0 << std::optional<double>(80);
    QTest::newRow("not a number") << QByteArray(R"("abc")") << 0.0 << std::optional<double>();
    // A flag is not taken as 1; it counts as no number.
    QTest::newRow("flag") << QByteArray("true") << 0.0 << std::optional<double>();
    QTest::newRow("null") << QByteArray("null") << 0.0 << std::optional<double>();
}

void WeatherRecordsTest::realsReadFromText()
{
    QFETCH(QByteArray, value);
    QFETCH(double, threshold);
    QFETCH(std::optional<double>, measured);
    QCOMPARE(WeatherThreshold::fromJson(jr::parse(R"({"threshold_value": )" + value + "}")).thresholdValue, threshold);
    QCOMPARE(WeatherWarning::fromJson(jr::parse(R"({"measured_value": )" + value + "}")).measuredValue, measured);
}

// The actions come either as a list or as a text that itself holds a JSON list. Anything else
// gives an empty list and does not fail the warning, unlike a wrong "actions" value.
void WeatherRecordsTest::autoActions_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("actions");
    const QStringList both{"suspend_dispatch", "recall_drivers"};
    QTest::newRow("array") << QByteArray(R"(["suspend_dispatch", "recall_drivers"])") << both;
    // The text is decoded twice: the outer parse strips the escapes and leaves
    // ["suspend_dispatch","recall_drivers"], which is then parsed as a list of its own.
    QTest::newRow("text holding the array") << QByteArray(R"("[\"suspend_dispatch\",\"recall_drivers\"]")") << both;
    // A bare code is not valid JSON, so the second parse finds no list; the code is not taken as a
    // single action.
    QTest::newRow("bare code") << QByteArray(R"("suspend_dispatch")") << QStringList();
    QTest::newRow("text holding an object") << QByteArray(R"("{\"a\": 1}")") << QStringList();
    QTest::newRow("empty text") << QByteArray(R"("")") << QStringList();
    // Elements that are not texts are turned into text, so 1 becomes "1".
    QTest::newRow("number and text") << QByteArray(R"([1, "x"])") << QStringList{"1", "x"};
    // Codes are not checked against a known set, so a new one from the server is kept.
    QTest::newRow("unknown code kept") << QByteArray(R"(["evacuate"])") << QStringList{"evacuate"};
    QTest::newRow("number") << QByteArray("3") << QStringList();
    QTest::newRow("null") << QByteArray("null") << QStringList();
}

void WeatherRecordsTest::autoActions()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, actions);
    QCOMPARE(WeatherWarning::fromJson(jr::parse(R"({"auto_actions": )" + value + "}")).autoActions, actions);
}

// Of the five elements the text, the number and the null are dropped, and the two objects stay in
// their order. The extra key "n" is ignored, even with a real as its value.
void WeatherRecordsTest::logKeepsOnlyObjects()
{
    const WeatherWarning w = WeatherWarning::fromJson(weatherJson(
        R"({"actions": [{"action_type": "acknowledge", "result": "acknowledged", "n": 5.0}, "resolve", 3, null,
                        {"action_type": "resolve"}]})"));
    QCOMPARE(w.actions.size(), 2);
    // The four fields are, in order, action_type, action_detail, result and executed_at; the
    // absent ones are empty texts.
    QCOMPARE(w.actions[0], (WeatherActionLog{"acknowledge", "", "acknowledged", ""}));
    QCOMPARE(w.actions[1], (WeatherActionLog{"resolve", "", "", ""}));
}

// A number or flag reads as JSON writes it; a list, an object or null as nothing.
void WeatherRecordsTest::logFieldsReadAsTexts()
{
    const WeatherWarning w = WeatherWarning::fromJson(weatherJson(
        R"({"actions": [{"action_type": 7, "action_detail": {"a": 1}, "result": true, "executed_at": 2.5},
                        {"action_type": null, "action_detail": ["x"], "result": "failed"}]})"));
    // In the first entry 7, true and 2.5 become texts while the object in action_detail becomes
    // empty; in the second the null and the list do.
    QCOMPARE(w.actions, (QList<WeatherActionLog>{{"7", "", "true", "2.5"}, {"", "", "failed", ""}}));
}

// Rainfall comes twice, 8 and then 2, and the lookup must return 2. The derived type shows the
// same: 8 would make a rainstorm, but 2 does not pass the limit of 5 and a wind of 12.5 not that
// of 30, so the zone is clear.
void WeatherRecordsTest::laterReadingOfATypeCounts()
{
    const WeatherDashboardZone z = zoneWithReadings(
        R"([{"data_type": "rainfall", "value": 8}, {"data_type": "wind_speed", "value": "12.5"},
            {"data_type": "rainfall", "value": 2}])");
    QCOMPARE(z.getReading("rainfall"), std::optional<double>(2));
    QCOMPARE(z.getReading("wind_speed"), std::optional<double>(12.5));
    QCOMPARE(z.getReading("snowfall"), std::optional<double>());
    QCOMPARE(z.weatherType(), QString("clear"));
    // The lookup picks the later reading without removing the earlier one from the list.
    QCOMPARE(z.latestData.size(), 3);
}

// The tests run in a fixed order: rain above 5, snow above 0, wind above 30, then cloud from 75
// and from 40. The rows with two readings list the losing one first, so the result can't come from
// the order of the list.
void WeatherRecordsTest::derivedWeatherType_data()
{
    QTest::addColumn<QByteArray>("readings");
    QTest::addColumn<QString>("type");
    QTest::newRow("none") << QByteArray("[]") << "clear";
    QTest::newRow("rain before snow") << QByteArray(R"([{"data_type":"snowfall","value":2},{"data_type":"rainfall","value":6}])")
                                      << "rainstorm";
    // The limits for rain and wind are exclusive, so exactly 5 or 30 is still clear; those for
    // cloud are inclusive, so exactly 75 is cloudy and 40 partly_cloudy.
    QTest::newRow("rain exactly 5") << QByteArray(R"([{"data_type":"rainfall","value":5}])") << "clear";
    QTest::newRow("any snow") << QByteArray(R"([{"data_type":"snowfall","value":0.1}])") << "snowstorm";
    QTest::newRow("snow before wind") << QByteArray(R"([{"data_type":"wind_speed","value":80},{"data_type":"snowfall","value":1}])")
                                      << "snowstorm";
    QTest::newRow("wind above 30") << QByteArray(R"([{"data_type":"wind_speed","value":30.5}])") << "strong_wind";
    QTest::newRow("wind exactly 30") << QByteArray(R"([{"data_type":"wind_speed","value":30}])") << "clear";
    QTest::newRow("wind before clouds") << QByteArray(R"([{"data_type":"cloud_cover","value":90},{"data_type":"wind_speed","value":31}])")
                                        << "strong_wind";
    QTest::newRow("cloud exactly 75") << QByteArray(R"([{"data_type":"cloud_cover","value":75}])") << "cloudy";
    QTest::newRow("cloud exactly 40") << QByteArray(R"([{"data_type":"cloud_cover","value":40}])") << "partly_cloudy";
    QTest::newRow("cloud 39.9") << QByteArray(R"([{"data_type":"cloud_cover","value":39.9}])") << "clear";
    // A value sent as text takes part in the comparison as a number.
    QTest::newRow("cloud as text") << QByteArray(R"([{"data_type":"cloud_cover","value":"80"}])") << "cloudy";
    QTest::newRow("others play no part")
        << QByteArray(R"([{"data_type":"visibility","value":50},{"data_type":"temperature","value":-30},{"data_type":"humidity","value":100}])")
        << "clear";
}

void WeatherRecordsTest::derivedWeatherType()
{
    QFETCH(QByteArray, readings);
    QFETCH(QString, type);
    QCOMPARE(zoneWithReadings(readings.constData()).weatherType(), type);
}

// Both limits are exclusive: 24 is still 大风 and only 24.1 becomes 暴风, and 12 is still 微风. There is
// no label below that one, so calm air gets it too.
void WeatherRecordsTest::windLabel_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("label");
    QTest::newRow("24.1") << 24.1 << "暴风";
    QTest::newRow("exactly 24") << 24.0 << "大风";
    QTest::newRow("12.1") << 12.1 << "大风";
    QTest::newRow("exactly 12") << 12.0 << "微风";
    QTest::newRow("calm") << 0.0 << "微风";
}

void WeatherRecordsTest::windLabel()
{
    QFETCH(double, speed);
    QFETCH(QString, label);
    QCOMPARE(WeatherWords::windLabel(speed), label);
}

// Each code goes through all four lookups, including those it does not belong to, which pins their
// fallbacks. An unknown level gives 未知 in grey, an unknown status reads as 已解除 just like
// "resolved", and an unknown type is returned as it came.
void WeatherRecordsTest::levelsStatusesAndTypes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("levelLabel");
    QTest::addColumn<QColor>("levelColor");
    QTest::addColumn<QString>("statusLabel");
    QTest::addColumn<QString>("typeLabel");
    QTest::newRow("red") << "red" << "红色预警" << QColor("#E05555") << "已解除" << "red";
    QTest::newRow("orange") << "orange" << "橙色预警" << QColor("#E07B3C") << "已解除" << "orange";
    QTest::newRow("yellow") << "yellow" << "黄色预警" << QColor("#D4A017") << "已解除" << "yellow";
    QTest::newRow("blue") << "blue" << "蓝色预警" << QColor("#4A90D9") << "已解除" << "blue";
    QTest::newRow("active") << "active" << "未知" << QColor("#9098A6") << "活跃" << "active";
    QTest::newRow("acknowledged") << "acknowledged" << "未知" << QColor("#9098A6") << "已确认" << "acknowledged";
    QTest::newRow("resolved") << "resolved" << "未知" << QColor("#9098A6") << "已解除" << "resolved";
    // The lookups distinguish case: "Red" is no level and takes each fallback.
    QTest::newRow("capitals") << "Red" << "未知" << QColor("#9098A6") << "已解除" << "Red";
    QTest::newRow("rainstorm") << "rainstorm" << "未知" << QColor("#9098A6") << "已解除" << "暴雨";
    QTest::newRow("thunderstorm") << "thunderstorm" << "未知" << QColor("#9098A6") << "已解除" << "雷电";
    QTest::newRow("strong wind") << "strong_wind" << "未知" << QColor("#9098A6") << "已解除" << "大风";
    QTest::newRow("snowstorm") << "snowstorm" << "未知" << QColor("#9098A6") << "已解除" << "暴雪";
    QTest::newRow("sandstorm") << "sandstorm" << "未知" << QColor("#9098A6") << "已解除" << "沙尘暴";
    QTest::newRow("low visibility") << "low_visibility" << "未知" << QColor("#9098A6") << "已解除" << "大雾/低能见度";
    // The sky states derived from the readings have no label of their own, so "cloudy" comes back
    // unchanged, although it is a known type for the icons.
    QTest::newRow("a sky state") << "cloudy" << "未知" << QColor("#9098A6") << "已解除" << "cloudy";
}

void WeatherRecordsTest::levelsStatusesAndTypes()
{
    QFETCH(QString, code);
    QFETCH(QString, levelLabel);
    QFETCH(QColor, levelColor);
    QFETCH(QString, statusLabel);
    QFETCH(QString, typeLabel);
    QCOMPARE(WeatherWords::levelLabel(code), levelLabel);
    QCOMPARE(weatherLevelColor(code), levelColor);
    QCOMPARE(WeatherWords::statusLabel(code), statusLabel);
    QCOMPARE(WeatherWords::typeLabel(code), typeLabel);
}

// As the class is defined in this .cpp file, its moc output is included right after this line.
VARDELO_TEST_MAIN(WeatherRecordsTest)
#include "weather_records_test.moc"
