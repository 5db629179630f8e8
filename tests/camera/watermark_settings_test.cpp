/*
 * Builds watermark records by hand and compares the text they give, then drives the settings
 * notifier against a real preferences file. The text tests are table driven: a _data function
 * lists records with the expected result, and its partner runs once for each row. The notifier
 * tests each open their own p.ini in a temporary folder, so they share no stored values and can
 * run in any order. They check both sides of a change, the state and signal in memory and the JSON
 * under the wm_ keys. The last test reaches the notifier through the store instead of creating it.
 */
#include "support/test_main.h"

#include "features/camera/models/watermark.h"
#include "features/camera/providers/watermark_settings_provider.h"
#include "services/preferences.h"
#include "state/store.h"

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

// Test columns carry these types, so Qt's meta-type system has to know them before the first
// addColumn. The macro belongs at global scope. A QList of a declared type needs no declaration of
// its own, which covers the Lines columns.
Q_DECLARE_METATYPE(WatermarkData)
Q_DECLARE_METATYPE(WatermarkLine)

// The watermark's lines and item texts, and the stored watermark settings.
class WatermarkSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void placeText_data();
    void placeText();
    void altitudeAndWeatherTexts_data();
    void altitudeAndWeatherTexts();

    void settingsRoundTrip();
    void setItemsWritesAllFourEveryTime();
    void setNoteIgnoresTheSameNote();
    void restoreReadsStoredValues_data();
    void restoreReadsStoredValues();
    void settingsLiveAsLongAsTheStore();
};

namespace {
using Lines = QList<WatermarkLine>;

// A record with time, place, coordinates, altitude and weather all present, so a row can show one
// rule by removing or changing a few fields. The item switches, title and note keep their
// defaults.
WatermarkData fixAt3650()
{
    WatermarkData d;
    // Month, day, hour, minute and second are single digits, so the expected text shows the zero
    // padding: 8:07:09 has to print as 08:07:09.
    d.captureTime = QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9));
    d.placeName = QStringLiteral("拉萨市");
    d.latitude = 29.65;
    d.longitude = 91.1;
    d.altitude = 3650;
    d.weather = QStringLiteral("晴");
    d.temperature = 12;
    return d;
}

// The printed form of the capture time in fixAt3650(); the two have to change together.
const QString kTime = QStringLiteral("2024-03-05 08:07:09");

// In the expected rows the flag is false for time, weather and place lines and true for the title
// and the note.
WatermarkLine plain(const QString& t) { return {t, false}; }
WatermarkLine strong(const QString& t) { return {t, true}; }
} // namespace

// The expected lists also fix the order: title, note, time, weather, then place and altitude
// together. The variable d is reused, so it is set back to base before each new row; otherwise one
// row's changes would leak into the next.
void WatermarkSettingsTest::lines_data()
{
    QTest::addColumn<WatermarkData>("data");
    QTest::addColumn<Lines>("expected");

    const WatermarkData base = fixAt3650();
    // Four items but three lines, because place and altitude share one, joined by " · ".
    QTest::newRow("defaults") << base
                              << Lines{plain(kTime), plain(QStringLiteral("晴 12℃")),
                                       plain(QStringLiteral("拉萨市 · 海拔3650m"))};
    // With the place gone the altitude stands alone and the separator goes too.
    WatermarkData d = base;
    d.items.place = false;
    QTest::newRow("place off") << d << Lines{plain(kTime), plain(QStringLiteral("晴 12℃")),
                                             plain(QStringLiteral("海拔3650m"))};
    // Removing the name is not enough, since the place would fall back to the coordinates;
    // dropping the latitude rules that out. Altitude 0 prints nothing either, so the whole third
    // line disappears instead of staying empty.
    d = base;
    d.placeName.reset();
    d.latitude.reset();
    d.altitude = 0;
    QTest::newRow("altitude 0, no place") << d << Lines{plain(kTime), plain(QStringLiteral("晴 12℃"))};
    // The temperature of 12 is still set, yet it is not printed alone: 未知 removes the whole
    // weather line.
    d = base;
    d.weather = QStringLiteral("未知");
    QTest::newRow("unknown weather") << d << Lines{plain(kTime), plain(QStringLiteral("拉萨市 · 海拔3650m"))};
    // The weather is trimmed, and without a temperature no space or unit follows it. Place and
    // altitude are both off, so their line is missing.
    d = base;
    d.weather = QStringLiteral("  阴 ");
    d.temperature.reset();
    d.items.place = false;
    d.items.altitude = false;
    QTest::newRow("blanks around weather") << d << Lines{plain(kTime), plain(QStringLiteral("阴"))};
    // With the items off, the note is the one thing that could print; three spaces count as no
    // note.
    d = base;
    d.note = QStringLiteral("   ");
    d.items = {false, false, false, false};
    QTest::newRow("blank note") << d << Lines{};
    // Title and note are trimmed for printing and come before the time. Place is off here, so the
    // last line is the altitude alone.
    d = base;
    d.title = QStringLiteral(" 巡检 ");
    d.note = QStringLiteral(" 3号皮带机检修");
    d.items.weather = false;
    d.items.place = false;
    QTest::newRow("title and note first")
        << d << Lines{strong(QStringLiteral("巡检")), strong(QStringLiteral("3号皮带机检修")), plain(kTime),
                      plain(QStringLiteral("海拔3650m"))};
    d = base;
    d.items = {false, false, false, false};
    QTest::newRow("all off") << d << Lines{};
    // An approximate altitude gets 约 in front of the number; the joining with the place stays the
    // same.
    d = base;
    d.altitudeApproximate = true;
    d.items.time = false;
    d.items.weather = false;
    QTest::newRow("estimated altitude") << d << Lines{plain(QStringLiteral("拉萨市 · 海拔约3650m"))};
}

void WatermarkSettingsTest::lines()
{
    QFETCH(WatermarkData, data);
    QFETCH(Lines, expected);
    QCOMPARE(data.lines(), expected);
}

// The columns are QVariants so that an invalid one can mean "not set", which an empty string or a
// 0.0 could not express.
void WatermarkSettingsTest::placeText_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("lat");
    QTest::addColumn<QVariant>("lon");
    QTest::addColumn<QVariant>("expected");
    const QVariant none;
    // The name wins although both coordinates are present. Its blanks stay, unlike those of the
    // weather, title and note.
    QTest::newRow("name kept untrimmed") << QVariant(QStringLiteral(" 矿区 ")) << QVariant(1.0) << QVariant(2.0)
                                         << QVariant(QStringLiteral(" 矿区 "));
    // The sign turns into a letter and four decimals are printed: -65.25 becomes 65.2500°W.
    QTest::newRow("coordinates") << none << QVariant(12.5) << QVariant(-65.25)
                                 << QVariant(QStringLiteral("12.5000°N 65.2500°W"));
    // QVariant(QString()) is valid, so the name is set but empty, and the coordinates are used
    // instead. Rounding to four decimals gives 33.8679 from 33.86786 and 151.2073 from 151.20732.
    QTest::newRow("empty name") << QVariant(QString()) << QVariant(-33.86786) << QVariant(151.20732)
                                << QVariant(QStringLiteral("33.8679°S 151.2073°E"));
    // Negative zero must show neither a minus sign nor S and W.
    QTest::newRow("negative zero") << none << QVariant(-0.0) << QVariant(-0.0)
                                   << QVariant(QStringLiteral("0.0000°N 0.0000°E"));
    // A latitude without a longitude gives no text at all, not half a position.
    QTest::newRow("one coordinate") << none << QVariant(12.5) << none << none;
    QTest::newRow("nothing") << none << none << none << none;
}

void WatermarkSettingsTest::placeText()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, lat);
    QFETCH(QVariant, lon);
    QFETCH(QVariant, expected);
    WatermarkData d;
    if (name.isValid())
        d.placeName = name.toString();
    if (lat.isValid())
        d.latitude = lat.toDouble();
    if (lon.isValid())
        d.longitude = lon.toDouble();
    const std::optional<QString> text = d.placeText();
    // Presence is compared first. A mismatch ends the test here, so the text comparison below runs
    // when both sides have a value.
    QCOMPARE(text.has_value(), expected.isValid());
    if (text)
        QCOMPARE(*text, expected.toString());
}

void WatermarkSettingsTest::altitudeAndWeatherTexts_data()
{
    QTest::addColumn<QVariant>("altitude");
    QTest::addColumn<bool>("approximate");
    QTest::addColumn<QVariant>("weather");
    QTest::addColumn<QVariant>("temperature");
    QTest::addColumn<QString>("altitudeText"); // empty: none
    QTest::addColumn<QString>("weatherText");
    const QVariant none;
    // Altitude and weather are independent of each other, so one row checks a case of both. Here
    // the minus sign of the temperature has to survive.
    QTest::newRow("measured, cloudy below zero") << QVariant(3650) << false << QVariant(QStringLiteral("多云"))
                                                 << QVariant(-3) << QStringLiteral("海拔3650m")
                                                 << QStringLiteral("多云 -3℃");
    QTest::newRow("approximate, no temperature") << QVariant(12000) << true << QVariant(QStringLiteral(" 雪 "))
                                                 << none << QStringLiteral("海拔约12000m") << QStringLiteral("雪");
    // One metre still prints, while 0 does not (see lines_data). A blank weather gives no text
    // even with a temperature of 5.
    QTest::newRow("one metre") << QVariant(1) << false << QVariant(QStringLiteral("   ")) << QVariant(5)
                               << QStringLiteral("海拔1m") << QString();
    // Below sea level counts as no altitude: -20 prints nothing, just as 0 does.
    QTest::newRow("below sea level, unknown") << QVariant(-20) << false << QVariant(QStringLiteral("未知"))
                                              << QVariant(5) << QString() << QString();
    // The approximate flag alone and a temperature alone produce no text.
    QTest::newRow("absent") << none << true << none << QVariant(5) << QString() << QString();
}

void WatermarkSettingsTest::altitudeAndWeatherTexts()
{
    QFETCH(QVariant, altitude);
    QFETCH(bool, approximate);
    QFETCH(QVariant, weather);
    QFETCH(QVariant, temperature);
    QFETCH(QString, altitudeText);
    QFETCH(QString, weatherText);
    WatermarkData d;
    if (altitude.isValid())
        d.altitude = altitude.toInt();
    d.altitudeApproximate = approximate;
    if (weather.isValid())
        d.weather = weather.toString();
    if (temperature.isValid())
        d.temperature = temperature.toInt();
    // value_or makes a missing text look like an empty one, so the has_value check after it is
    // needed to reject a text that is present but empty.
    QCOMPARE(d.altitudeText().value_or(QString()), altitudeText);
    QCOMPARE(d.altitudeText().has_value(), !altitudeText.isEmpty());
    QCOMPARE(d.weatherText().value_or(QString()), weatherText);
    QCOMPARE(d.weatherText().has_value(), !weatherText.isEmpty());
}

void WatermarkSettingsTest::settingsRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("p.ini");
    {
        // The inner block ends the first Preferences before the second opens the same file, so the
        // values below come from p.ini and not from a shared object. Waiting for both tasks
        // matters for the same reason: the writes must be done before the block closes.
        Preferences prefs(file);
        WatermarkSettingsNotifier notifier(&prefs);
        QCoro::waitFor(notifier.setItems({true, false, true, false}));
        QCoro::waitFor(notifier.setNote(QStringLiteral(" 3号皮带机检修 ")));
    }
    Preferences prefs(file);
    WatermarkSettingsNotifier next(&prefs);
    // Creating a notifier does not load anything; it holds the defaults until restore() has run.
    QCOMPARE(next.state(), WatermarkSettings());
    QCoro::waitFor(next.restore());
    // The note comes back with its outer blanks. Trimming belongs to the printed lines, not to
    // storage.
    QCOMPARE(next.state(), (WatermarkSettings{{true, false, true, false}, QStringLiteral(" 3号皮带机检修 ")}));
}

void WatermarkSettingsTest::setItemsWritesAllFourEveryTime()
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("p.ini"));
    WatermarkSettingsNotifier notifier(&prefs);
    int heard = 0;
    connect(&notifier, &WatermarkSettingsNotifier::changed, this, [&] { ++heard; });
    // The defaults again: no change to hear, but all four are written.
    auto task = notifier.setItems(WatermarkItems());
    // Checked before the task is awaited, as the state part of setItems has already run by then.
    QCOMPARE(heard, 0);
    QCoro::waitFor(std::move(task));
    // A missing key would give an empty optional, so equality with a JSON true proves that the key
    // was written, and as a boolean.
    for (const char* key : {"wm_item_time", "wm_item_place", "wm_item_altitude", "wm_item_weather"})
        QCOMPARE(prefs.getJson(QLatin1String(key)), std::optional<Json>(Json(true)));
    QVERIFY(!prefs.contains(QStringLiteral("wm_note")));

    // nullopt keeps the current value and false replaces the place; the arguments left out keep
    // theirs too. From four times true this gives true, false, true, true.
    auto off = notifier.setItems(WatermarkItems().copyWith(std::nullopt, false));
    // The state changes before the writes complete.
    QCOMPARE(notifier.state().items, (WatermarkItems{true, false, true, true}));
    QCOMPARE(heard, 1);
    QCoro::waitFor(std::move(off));
    QCOMPARE(prefs.getJson(QStringLiteral("wm_item_place")), std::optional<Json>(Json(false)));
}

// Unlike setItems, setNote skips the write when nothing changes.
void WatermarkSettingsTest::setNoteIgnoresTheSameNote()
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("p.ini"));
    WatermarkSettingsNotifier notifier(&prefs);
    int heard = 0;
    connect(&notifier, &WatermarkSettingsNotifier::changed, this, [&] { ++heard; });
    // The empty note equals the starting state, so there is no signal and no key.
    QCoro::waitFor(notifier.setNote(QString()));
    QCOMPARE(heard, 0);
    QVERIFY(!prefs.contains(QStringLiteral("wm_note")));
    // The comparison is exact: two blanks differ from the empty note, so they count as a change
    // although neither would print.
    QCoro::waitFor(notifier.setNote(QStringLiteral("  ")));
    QCOMPARE(heard, 1);
    // Stored as typed (it prints no line).
    QCOMPARE(prefs.getJson(QStringLiteral("wm_note")), std::optional<Json>(Json("  ")));
}

// The stored text is raw JSON, which is why a proper note carries its own quotes while a proper
// flag is a bare word.
void WatermarkSettingsTest::restoreReadsStoredValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("storedText"); // the raw text in the store
    QTest::addColumn<bool>("applied");       // false: the restore keeps the current state
    QTest::newRow("place off only") << QStringLiteral("wm_item_place") << QStringLiteral("false") << true;
    QTest::newRow("note") << QStringLiteral("wm_note") << QStringLiteral("\"巡检\"") << true;
    // Nothing is converted: the string "true" and the number 1 are not flags, and the bare word
    // yes is not JSON at all.
    QTest::newRow("text for a flag") << QStringLiteral("wm_item_time") << QStringLiteral("\"true\"") << false;
    QTest::newRow("plain text for a flag") << QStringLiteral("wm_item_weather") << QStringLiteral("yes") << false;
    QTest::newRow("number for a flag") << QStringLiteral("wm_item_altitude") << QStringLiteral("1") << false;
    QTest::newRow("flag for the note") << QStringLiteral("wm_note") << QStringLiteral("true") << false;
}

void WatermarkSettingsTest::restoreReadsStoredValues()
{
    QFETCH(QString, key);
    QFETCH(QString, storedText);
    QFETCH(bool, applied);
    QTemporaryDir dir;
    Preferences prefs(dir.filePath("p.ini"));
    prefs.setString(key, storedText);
    WatermarkSettingsNotifier notifier(&prefs);
    // A state of this run that a failed restore must keep.
    const WatermarkSettings current{{false, false, false, false}, QStringLiteral("当前")};
    QCoro::waitFor(notifier.setNote(current.note));
    QCoro::waitFor(notifier.setItems(current.items));
    // Leaves the tested key as the sole stored one, so the result shows what restore does with
    // missing keys.
    for (const char* k : {"wm_item_time", "wm_item_place", "wm_item_altitude", "wm_item_weather", "wm_note"})
        if (QLatin1String(k) != key)
            prefs.remove(QLatin1String(k));
    // setNote and setItems have just written over the tested key, so the raw text has to be put
    // back after them.
    prefs.setString(key, storedText);

    QCoro::waitFor(notifier.restore());
    if (!applied) {
        // One unusable value keeps the whole current state; the missing keys are not reset to
        // defaults either.
        QCOMPARE(notifier.state(), current);
        return;
    }
    // After a successful restore, missing keys mean defaults and not the current values. For the
    // place row, the other three items return to true and the note 当前 becomes empty.
    WatermarkSettings expected;
    if (key == QStringLiteral("wm_note"))
        expected.note = QStringLiteral("巡检");
    else
        expected.items.place = false;
    QCOMPARE(notifier.state(), expected);
}

void WatermarkSettingsTest::settingsLiveAsLongAsTheStore()
{
    Store store;
    int heard = 0;
    const WatermarkSettingsNotifier& watched = store.watch(watermarkSettingsProvider, this, [&] { ++heard; });
    QCOMPARE(watched.state(), WatermarkSettings());
    // read() hands out the same notifier that watch() observes, otherwise the change would not be
    // heard.
    QCoro::waitFor(store.read(watermarkSettingsProvider).setNote(QStringLiteral("巡检")));
    // Runs the event loop while waiting, so the check holds whether the callback comes at once or
    // later.
    QTRY_COMPARE(heard, 1);
    QVERIFY(!store.hooks().userScopedNames().contains("watermarkSettingsProvider"));
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it; without
// that the build fails at linking.
VARDELO_TEST_MAIN(WatermarkSettingsTest)
#include "watermark_settings_test.moc"
