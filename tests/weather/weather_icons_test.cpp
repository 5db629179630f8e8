// Weather icons from QWeather codes, Chinese texts and weather types; every icon drawn by the
// icon font; and the local weather card's background per icon code and palette.
#include "support/test_main.h"
#include "weather/weather_helpers.h"

#include "theme/app_palette.h"
#include "theme/app_styles.h"
#include "theme/color_constants.h"
#include "pages/home/widgets/local_weather_card.h"
#include "utils/weather_icon_helper.h"
#include "widgets/ui/app_icons.h"

// Checks three lookups that turn a weather code, a Chinese text or a weather type into an icon
// name, and then the card background chosen from an icon text. Qt Test pairs each slot with the
// slot of the same name ending in _data, which fills a table of inputs and expected results; the
// slot then runs once per row and fetches its cells by column name. The background tests depend on
// one piece of shared state, the active palette of AppColors, so they set it before they ask for a
// decoration.
class WeatherIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // left the function early. So the light palette set by one test cannot leak into the next.
    void cleanup() { AppColors::setActive(AppPalette::darkGold()); }
    void everyIconIsInTheFont();
    void fromQWeatherIcon_data();
    void fromQWeatherIcon();
    void fromText_data();
    void fromText();
    void fromWeatherType_data();
    void fromWeatherType();
    void currentIconAndDarkBackground_data();
    void currentIconAndDarkBackground();
    void lightPaletteUsesTheOverviewCard();
};

void WeatherIconsTest::everyIconIsInTheFont()
{
    // Eleven is the number of distinct icon names the tables below expect, wb_cloudy coming from
    // the weather types alone. The count also keeps an empty list from passing, since the loop
    // would then check nothing.
    QCOMPARE(WeatherIconHelper::allIcons().size(), 11);
    for (const QString& name : WeatherIconHelper::allIcons())
        QVERIFY2(AppIcons::hasGlyph(name), qPrintable(name));
}

// Many rows sit on the two sides of a boundary: 213 is wind but 214 cloud, 304 thunder but 305
// grain, 309 grain but 310 water_drop. The 5xx codes are not one block either: 504 is foggy, 505
// cloud and 507 air. There are two fallbacks to keep apart: "abc" and the empty code give air, as
// 999 does, while 0, -1 and 155 are numbers and give cloud.
void WeatherIconsTest::fromQWeatherIcon_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("icon");
    const struct {
        const char* code;
        const char* icon;
    } rows[] = {
        {"100", "wb_sunny"},      {"900", "wb_sunny"},      {"150", "nights_stay"},  {"101", "cloud"},
        {"104", "cloud"},         {"151", "cloud"},         {"154", "cloud"},        {"300", "thunderstorm"},
        {"304", "thunderstorm"},  {"350", "thunderstorm"},  {"354", "thunderstorm"}, {"305", "grain"},
        {"309", "grain"},         {"310", "water_drop"},    {"318", "water_drop"},   {"399", "water_drop"},
        {"400", "ac_unit"},       {"410", "ac_unit"},       {"450", "ac_unit"},      {"459", "ac_unit"},
        {"500", "foggy"},         {"504", "foggy"},         {"550", "foggy"},        {"559", "foggy"},
        {"507", "air"},           {"508", "air"},           {"800", "air"},          {"901", "air"},
        {"999", "air"},           {"abc", "air"},           {"", "air"},             {"200", "wind_power"},
        {"213", "wind_power"},    {"214", "cloud"},         {"505", "cloud"},        {"0", "cloud"},
        {"-1", "cloud"},          {"155", "cloud"},
    };
    // The empty code would leave its row without a name in the test output, so it is called
    // "empty" there.
    for (const auto& r : rows)
        QTest::newRow(*r.code ? r.code : "empty") << QString(r.code) << QString(r.icon);
}

void WeatherIconsTest::fromQWeatherIcon()
{
    QFETCH(QString, code);
    QFETCH(QString, icon);
    QCOMPARE(WeatherIconHelper::fromQWeatherIcon(code), icon);
    // The prefixed form has to agree with the bare code for each row; the empty code becomes
    // "qweather_" alone and still gives air.
    QCOMPARE(WeatherIconHelper::fromPrefixed("qweather_" + code), icon);
}

// The order of the tests inside fromText matters where a text holds several signs. 雷阵雨 has both
// thunder and rain and must give thunderstorm; 雨夹雪 has rain and snow and must give water_drop;
// 晴转多云 has sun and cloud and must give wb_sunny.
void WeatherIconsTest::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::newRow("thunder before rain") << "雷阵雨" << "thunderstorm";
    QTest::newRow("rain") << "小雨" << "water_drop";
    QTest::newRow("rain before snow") << "雨夹雪" << "water_drop";
    QTest::newRow("snow") << "大雪" << "ac_unit";
    QTest::newRow("fog") << "大雾" << "foggy";
    QTest::newRow("haze") << "霾" << "foggy";
    QTest::newRow("blowing sand") << "扬沙" << "air";
    QTest::newRow("floating dust") << "浮尘" << "air";
    QTest::newRow("wind") << "大风" << "wind_power";
    QTest::newRow("sun, no earlier test holds") << "晴转多云" << "wb_sunny";
    QTest::newRow("cloud") << "多云" << "cloud";
    QTest::newRow("overcast") << "阴" << "cloud";
    // The local weather's default icon text is not a weather.
    QTest::newRow("thermometer") << "🌡️" << "cloud";
    // No text at all gives cloud, unlike an empty code, which gives air.
    QTest::newRow("empty") << "" << "cloud";
}

void WeatherIconsTest::fromText()
{
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QCOMPARE(WeatherIconHelper::fromText(text), icon);
    // Without the "qweather_" prefix, fromPrefixed has to give what fromText gives.
    QCOMPARE(WeatherIconHelper::fromPrefixed(text), icon);
}

void WeatherIconsTest::fromWeatherType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("icon");
    QTest::newRow("rainstorm") << "rainstorm" << "water_drop";
    QTest::newRow("thunderstorm") << "thunderstorm" << "thunderstorm";
    // The type strong_wind gives air, whereas the text 大风 gives wind_power, so the two lookups
    // can't share one table.
    QTest::newRow("strong wind is dust") << "strong_wind" << "air";
    QTest::newRow("snowstorm") << "snowstorm" << "ac_unit";
    QTest::newRow("sandstorm") << "sandstorm" << "air";
    QTest::newRow("low visibility") << "low_visibility" << "foggy";
    QTest::newRow("clear") << "clear" << "wb_sunny";
    QTest::newRow("partly cloudy") << "partly_cloudy" << "wb_cloudy";
    QTest::newRow("cloudy") << "cloudy" << "cloud";
    QTest::newRow("unknown") << "hail" << "cloud";
}

void WeatherIconsTest::fromWeatherType()
{
    QFETCH(QString, type);
    QFETCH(QString, icon);
    QCOMPARE(WeatherIconHelper::fromWeatherType(type), icon);
}

// The background follows the code and not the icon. Codes 302 and 350 both draw thunderstorm, yet
// only 302 gets the storm colours; the text 晴 draws wb_sunny, but having no code it gets the
// colours of the fallback.
void WeatherIconsTest::currentIconAndDarkBackground_data()
{
    QTest::addColumn<QString>("iconText");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("from");
    QTest::addColumn<QColor>("to");
    const QColor clearFrom("#4A6A8A"), clearTo("#3A5A7A");
    const QColor stormFrom("#3A3A4A"), stormTo("#2A2A3A");
    const QColor wetFrom("#2A3A4A"), wetTo("#1A2A3A");
    const QColor otherFrom("#3A4A5A"), otherTo("#2A3A4A");
    QTest::newRow("sun") << "qweather_100" << "wb_sunny" << clearFrom << clearTo;
    QTest::newRow("night") << "qweather_150" << "nights_stay" << clearFrom << clearTo;
    QTest::newRow("hot") << "qweather_900" << "wb_sunny" << clearFrom << clearTo;
    QTest::newRow("thunder") << "qweather_302" << "thunderstorm" << stormFrom << stormTo;
    QTest::newRow("drizzle") << "qweather_305" << "grain" << wetFrom << wetTo;
    QTest::newRow("heavy rain") << "qweather_318" << "water_drop" << wetFrom << wetTo;
    QTest::newRow("snow") << "qweather_400" << "ac_unit" << wetFrom << wetTo;
    QTest::newRow("snow 410") << "qweather_410" << "ac_unit" << wetFrom << wetTo;
    QTest::newRow("thunder at night") << "qweather_350" << "thunderstorm" << otherFrom << otherTo;
    QTest::newRow("cloud") << "qweather_101" << "cloud" << otherFrom << otherTo;
    QTest::newRow("unknown") << "qweather_999" << "air" << otherFrom << otherTo;
    QTest::newRow("not a number") << "qweather_abc" << "air" << otherFrom << otherTo;
    QTest::newRow("bare prefix") << "qweather_" << "air" << otherFrom << otherTo;
    QTest::newRow("default icon") << "🌡️" << "cloud" << otherFrom << otherTo;
    QTest::newRow("a text") << "晴" << "wb_sunny" << otherFrom << otherTo;
}

void WeatherIconsTest::currentIconAndDarkBackground()
{
    QFETCH(QString, iconText);
    QFETCH(QString, icon);
    QFETCH(QColor, from);
    QFETCH(QColor, to);
    QCOMPARE(WeatherIconHelper::fromPrefixed(iconText), icon);
    AppColors::setActive(AppPalette::darkGold());
    const BoxDecoration d = LocalWeatherCard::decoration(iconText);
    // The gradient is dereferenced next; a failed QVERIFY returns from the function, so a missing
    // one is reported instead of read.
    QVERIFY(d.gradient);
    QCOMPARE(d.gradient->from, from);
    QCOMPARE(d.gradient->to, to);
    QCOMPARE(d.radius, 10.0);
    QVERIFY(!d.border);
    // A faint gold shadow below.
    QCOMPARE(d.shadows.size(), 1);
    // QColor keeps alpha in 16 bits: 0.08 is stored as 5243, while an 8-bit alpha of 20 would be
    // stored as 5140 and compare unequal. The expected colour is therefore made with setAlphaF and
    // not from a hex text.
    QColor gold = AppColors::gold();
    gold.setAlphaF(0.08f);
    QCOMPARE(d.shadows[0].color, gold);
    QCOMPARE(d.shadows[0].offset, QPointF(0, 2));
    QCOMPARE(d.shadows[0].blur, 8.0);
}

// The two codes have different gradients in the dark palette, so equal results here show that a
// light palette ignores the weather code.
void WeatherIconsTest::lightPaletteUsesTheOverviewCard()
{
    AppColors::setActive(weathertest::lightPalette());
    for (const QString& icon : {QStringLiteral("qweather_100"), QStringLiteral("qweather_305")}) {
        const BoxDecoration d = LocalWeatherCard::decoration(icon);
        const BoxDecoration overview = AppStyles::overviewCard(10);
        QVERIFY(d.gradient && overview.gradient);
        QCOMPARE(d.gradient->from, overview.gradient->from);
        QCOMPARE(d.gradient->to, overview.gradient->to);
        // Unlike the dark card, this one has a border; it is checked before the next line
        // dereferences it.
        QCOMPARE(d.border.has_value(), true);
        QCOMPARE(d.border->color, overview.border->color);
        QCOMPARE(d.radius, 10.0);
        QVERIFY(d.shadows.isEmpty());
    }
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it, as the next line does.
VARDELO_TEST_MAIN(WeatherIconsTest)
#include "weather_icons_test.moc"
