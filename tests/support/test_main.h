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
// The root of the source tree, for tests that check the code against what ran.
QString sourceDir();

// Registers a test class. The tests of one area are built into one executable; CTest runs it
// once per class with the class name as the first argument (see runRegisteredTests).
bool registerTest(const char* name, QObject* (*create)(), const char* sourceFile);
int runRegisteredTests(int argc, char** argv);
// A test that starts its own executable as a helper process: `<exe> <flag> ...` (with at least
// minArgc arguments in all) runs `entry` instead of any test.
bool registerChildEntry(const char* flag, int minArgc, int (*entry)(int argc, char** argv));
} // namespace testsupport

#define VARDELO_TEST_MAIN(TestObject)                                                     \
    namespace {                                                                           \
    const bool registered##TestObject = testsupport::registerTest(                        \
        #TestObject, []() -> QObject* { return new TestObject; }, __FILE__);              \
    }
