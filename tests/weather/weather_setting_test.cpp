// The local weather's fallback position as a deployment setting: the environment before
// api.ini, values out of range or unreadable ignored with a warning, resolved once.
#include "support/test_main.h"

#include "settings/api_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// An empty argument leaves its key out of the file, which is how a row says that the file has no
// such value. A failed QVERIFY leaves only this function, but does so before anything is written.
void writeWeatherIni(const QString& latitude, const QString& longitude)
{
    const QString file = ApiConfig::userConfigFile();
    QVERIFY(file.contains("qttest")); // test mode keeps it out of the real profile
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A local object on purpose of its lifetime: QSettings writes its values out when destroyed,
    // so the file is complete by the time the caller resolves the position.
    QSettings ini(file, QSettings::IniFormat);
    if (!latitude.isEmpty())
        ini.setValue("weather/latitude", latitude);
    if (!longitude.isEmpty())
        ini.setValue("weather/longitude", longitude);
}

} // namespace

class WeatherSettingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A configuration folder of its own: other tests write api.ini in parallel.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("vardelo-tests-weather-setting")); }
    void cleanupTestCase() { QCoreApplication::setApplicationName(QStringLiteral("vardelo-tests")); }
    void cleanup();
    void sourcesAndRanges_data();
    void sourcesAndRanges();
    void resolvedOnce();
};

// Qt Test calls this after every test and every row. The variables, the file and the resolved
// position all outlive a test, so whichever stayed behind would decide the next row.
void WeatherSettingTest::cleanup()
{
    qunsetenv(ApiConfig::weatherLatitudeVariable);
    qunsetenv(ApiConfig::weatherLongitudeVariable);
    QFile::remove(ApiConfig::userConfigFile());
    ApiConfig::resetWeatherFallbackPosition();
}

// Latitude and longitude are looked up separately, and a position needs both. In "latitude out of
// range" 90.5 is dropped with one warning, 41 comes from the file and 108.5 still from the
// environment.
void WeatherSettingTest::sourcesAndRanges_data()
{
    QTest::addColumn<QString>("envLat");
    QTest::addColumn<QString>("envLon");
    QTest::addColumn<QString>("fileLat");
    QTest::addColumn<QString>("fileLon");
    QTest::addColumn<std::optional<GeoPoint>>("position");
    QTest::addColumn<int>("warnings");
    const std::optional<GeoPoint> none;
    // The blanks around 108.5 do not make it unreadable.
    QTest::newRow("environment") << "41.2" << " 108.5 " << "" << "" << std::optional(GeoPoint{41.2, 108.5}) << 0;
    QTest::newRow("environment before the file") << "-33.5" << "151" << "10" << "20"
                                                 << std::optional(GeoPoint{-33.5, 151}) << 0;
    QTest::newRow("the file") << "" << "" << "39.62" << "109.98" << std::optional(GeoPoint{39.62, 109.98}) << 0;
    QTest::newRow("edges of the range") << "-90" << "180" << "" << "" << std::optional(GeoPoint{-90, 180}) << 0;
    QTest::newRow("latitude out of range, the file's") << "90.5" << "108.5" << "41" << ""
                                                       << std::optional(GeoPoint{41, 108.5}) << 1;
    QTest::newRow("longitude out of range") << "41.2" << "-180.01" << "" << "" << none << 1;
    QTest::newRow("unreadable") << "北纬41度" << "108.5" << "" << "" << none << 1;
    // These two words can be parsed as doubles, so a range of finite numbers has to be enforced as
    // well; each one costs a warning.
    QTest::newRow("not finite") << "nan" << "inf" << "" << "" << none << 2;
    QTest::newRow("unreadable in the file") << "" << "" << "41.2.3" << "108.5" << none << 1;
    // A missing value is no mistake: there is no position, but no warning either.
    QTest::newRow("longitude missing") << "41.2" << "" << "" << "" << none << 0;
    QTest::newRow("nothing") << "" << "" << "" << "" << none << 0;
}

void WeatherSettingTest::sourcesAndRanges()
{
    QFETCH(QString, envLat);
    QFETCH(QString, envLon);
    QFETCH(QString, fileLat);
    QFETCH(QString, fileLon);
    QFETCH(std::optional<GeoPoint>, position);
    QFETCH(int, warnings);
    // An empty column leaves the variable unset instead of setting it to an empty text.
    if (!envLat.isEmpty())
        qputenv(ApiConfig::weatherLatitudeVariable, envLat.toUtf8());
    if (!envLon.isEmpty())
        qputenv(ApiConfig::weatherLongitudeVariable, envLon.toUtf8());
    writeWeatherIni(fileLat, fileLon);
    // Has to come before the call that warns. Qt Test fails the row when an announced message does
    // not arrive, so this also checks that there are at least that many warnings.
    for (int i = 0; i < warnings; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[ApiConfig\\] 天气备用位置的(纬|经)度无效，已忽略: "));
    QCOMPARE(ApiConfig::resolveWeatherFallbackPosition(), position);
}

void WeatherSettingTest::resolvedOnce()
{
    qputenv(ApiConfig::weatherLatitudeVariable, "41.2");
    qputenv(ApiConfig::weatherLongitudeVariable, "108.5");
    QCOMPARE(ApiConfig::weatherFallbackPosition(), std::optional(GeoPoint{41.2, 108.5}));
    // A later change of the environment needs a new run (or a reset).
    qputenv(ApiConfig::weatherLatitudeVariable, "40");
    QCOMPARE(ApiConfig::weatherFallbackPosition(), std::optional(GeoPoint{41.2, 108.5}));
    ApiConfig::resetWeatherFallbackPosition();
    QCOMPARE(ApiConfig::weatherFallbackPosition(), std::optional(GeoPoint{40, 108.5}));
    // Setting no position counts as a decision too: the environment still holds 40 and 108.5, but
    // is not asked again.
    ApiConfig::setWeatherFallbackPosition(std::nullopt);
    QCOMPARE(ApiConfig::weatherFallbackPosition(), std::optional<GeoPoint>());
}

VARDELO_TEST_MAIN(WeatherSettingTest)
#include "weather_setting_test.moc"
