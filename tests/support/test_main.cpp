#include "support/test_main.h"

#include "app_host.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <ctime>

namespace testsupport {

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QStandardPaths::setTestModeEnabled(true);
}

void prepareApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("vardelo-tests"));
    QCoreApplication::setOrganizationName(QStringLiteral("Darvenor"));
    applyChineseLocaleAndFonts();
}

QString outputDir()
{
    QString dir = qEnvironmentVariable("VARDELO_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString fixturesDir()
{
    QString dir = qEnvironmentVariable("VARDELO_FIXTURES_DIR");
    if (dir.isEmpty()) // run by hand from build/tests
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/fixtures");
    return QDir(dir).absolutePath();
}

QString fixturePath(const QString& relative)
{
    return fixturesDir() + QLatin1Char('/') + relative;
}

} // namespace testsupport
