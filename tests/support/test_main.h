#pragma once
// One main() for every test executable, so a test binary run by hand behaves as under CTest:
// offscreen platform, Beijing time zone, Qt's test mode for files and settings, app fonts.
#include <QApplication>
#include <QtTest>

namespace testsupport {
void prepareEnvironment();
void prepareApplication();
// Folder for files a test renders (PNG snapshots); created on demand.
QString outputDir();
// tests/fixtures of the source tree.
QString fixturesDir();
QString fixturePath(const QString& relative);
} // namespace testsupport

#define VARDELO_TEST_MAIN(TestObject)                                                     \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        testsupport::prepareEnvironment();                                                \
        QApplication app(argc, argv);                                                     \
        testsupport::prepareApplication();                                                \
        TestObject tc;                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                        \
        return QTest::qExec(&tc, argc, argv);                                             \
    }
