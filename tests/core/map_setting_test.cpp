/*
 * Checks where the map page address and the filing number come from: an environment variable
 * first, then the user's ini file, and for the map address at last the host. The tests act on
 * state shared by the whole process, namely the variables, the one ini file, the remembered map
 * address and the host. cleanup() clears all of these but the host, so that no row sees what an
 * earlier one set.
 */
#include "support/test_main.h"

#include "settings/api_config.h"
#include "settings/filing_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

class MapSettingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void sourcesAndFallbacks_data();
    void sourcesAndFallbacks();
    void resolvedOnceAndFollowsTheHost();
    void filingRecordReadsTheSameSources();
};

namespace {

// The QSettings object writes its changes when it is destroyed, so the value is on disk once this
// returns. A failed QVERIFY in here leaves only this helper; the calling test is marked as failed
// but runs on.
void writeUserIni(const QString& key, const QString& value)
{
    const QString file = ApiConfig::userConfigFile();
    // Test mode keeps the configuration folder away from the real profile.
    QVERIFY(file.contains("qttest"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(key, value);
}

} // namespace

// Qt Test calls this after each test function and each data row, also after a failed one.
void MapSettingTest::cleanup()
{
    qunsetenv(ApiConfig::mapUrlVariable);
    qunsetenv(FilingRecord::numberVariable);
    QFile::remove(ApiConfig::userConfigFile());
    ApiConfig::resetWebMapUrl();
}

void MapSettingTest::sourcesAndFallbacks_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<int>("warnings");
    const QString fromFile = QStringLiteral("https://maps.example.org/map_fleet.html");
    QTest::newRow("environment first") << "http://10.0.0.5:8080/map.html" << fromFile << "http://10.0.0.5:8080/map.html" << 0;
    QTest::newRow("then the file") << "" << fromFile << fromFile << 0;
    QTest::newRow("blank environment") << "   " << fromFile << fromFile << 0;
    // A refused address costs one warning and the search goes on with the next source. A blank
    // one, as in the row above, counts as not set and gives no warning.
    QTest::newRow("bad environment, file") << "ftp://maps.example.org/m.html" << fromFile << fromFile << 1;
    QTest::newRow("relative in the file") << "" << "/map_fleet.html" << "" << 1;
    QTest::newRow("no host") << "https:///map.html" << "" << "" << 1;
    QTest::newRow("javascript") << "javascript:alert(1)" << "" << "" << 1;
    // Blanks around the address and the fragment are removed, the query stays, and none of this is
    // worth a warning.
    QTest::newRow("fragment dropped") << " https://maps.example.org/m.html?z=12#old " << "" << "https://maps.example.org/m.html?z=12" << 0;
    QTest::newRow("nothing") << "" << "" << "" << 0;
}

void MapSettingTest::sourcesAndFallbacks()
{
    QFETCH(QString, env);
    QFETCH(QString, file);
    QFETCH(QString, configured);
    QFETCH(int, warnings);
    if (!env.isEmpty())
        qputenv(ApiConfig::mapUrlVariable, env.toUtf8());
    if (!file.isEmpty())
        writeUserIni(QStringLiteral("map/url"), file);
    // Must be set up before the address is resolved. An announced warning that does not come fails
    // the test, so the column is a real check.
    for (int i = 0; i < warnings; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[ApiConfig\\] 地图页面地址无效，已忽略: "));
    // Looks at the configured sources only: with nothing usable the result is empty, and the
    // address built from the host comes from webMapUrl().
    QCOMPARE(ApiConfig::resolveWebMapUrl(), configured);
}

void MapSettingTest::resolvedOnceAndFollowsTheHost()
{
    // cleanup() does not touch the host, so it is kept here and put back at the end.
    const QString host = ApiConfig::host();
    ApiConfig::setHost(QStringLiteral("https://files.example.org/"));
    QCOMPARE(ApiConfig::webMapUrl(), QString("https://files.example.org/map_fleet.html"));
    // Resolved once: a later change of the environment needs a new run (or a reset).
    qputenv(ApiConfig::mapUrlVariable, "https://maps.example.org/m.html");
    QCOMPARE(ApiConfig::webMapUrl(), QString("https://files.example.org/map_fleet.html"));
    ApiConfig::resetWebMapUrl();
    QCOMPARE(ApiConfig::webMapUrl(), QString("https://maps.example.org/m.html"));
    ApiConfig::setHost(host);
}

void MapSettingTest::filingRecordReadsTheSameSources()
{
    // The filing number shares the reader: the environment first, then the file's section.
    writeUserIni(QStringLiteral("filing/number"), QStringLiteral("某ICP备00000001号"));
    writeUserIni(QStringLiteral("filing/lookup_url"), QStringLiteral("https://beian.example.org/"));
    QCOMPARE(FilingRecord::resolve().number, QString("某ICP备00000001号"));
    QCOMPARE(FilingRecord::resolve().lookupUrl, QUrl("https://beian.example.org/"));
    // No reset is needed in between: resolve() sees the changed environment at its next call,
    // unlike webMapUrl().
    qputenv(FilingRecord::numberVariable, "某ICP备00000002号");
    QCOMPARE(FilingRecord::resolve().number, QString("某ICP备00000002号"));
}

VARDELO_TEST_MAIN(MapSettingTest)
#include "map_setting_test.moc"
