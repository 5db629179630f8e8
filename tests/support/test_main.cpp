#include "support/test_main.h"

#include "app_host.h"
#include "widgets/ui/focus_ring.h"
#include "widgets/ui/kit_accessibility.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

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
    // The keys work as in the program.
    installKeyboardActivation();
    installFocusRings();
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

QString sourceDir()
{
    QString dir = qEnvironmentVariable("VARDELO_SOURCE_DIR");
    if (dir.isEmpty()) // run by hand from build/tests
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    return QDir(dir).absolutePath();
}

namespace {

struct RegisteredTest {
    const char* name;
    QObject* (*create)();
    const char* sourceFile;
};

struct ChildEntry {
    const char* flag;
    int minArgc;
    int (*entry)(int, char**);
};

std::vector<ChildEntry>& childEntries()
{
    static std::vector<ChildEntry> entries;
    return entries;
}

std::vector<RegisteredTest>& registry()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

// What the last test left queued (a closed dialog's answer resumes its awaiter on the next
// turn, deferred deletes) runs before the process ends, as in the running program; otherwise
// the awaiting coroutines stay suspended and leak checking reports their frames.
void settle()
{
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace

bool registerTest(const char* name, QObject* (*create)(), const char* sourceFile)
{
    registry().push_back({name, create, sourceFile});
    return true;
}

bool registerChildEntry(const char* flag, int minArgc, int (*entry)(int, char**))
{
    childEntries().push_back({flag, minArgc, entry});
    return true;
}

// `<area>_tests <Class> [QtTest options]` runs one class (as CTest does);
// `<area>_tests [QtTest options]` runs every class of the area in turn.
int runRegisteredTests(int argc, char** argv)
{
    for (const ChildEntry& child : childEntries())
        if (argc >= 2 && argc >= child.minArgc && std::strcmp(argv[1], child.flag) == 0)
            return child.entry(argc, argv);

    prepareEnvironment();
    QApplication app(argc, argv);
    prepareApplication();

    std::vector<const RegisteredTest*> chosen;
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    int first = 1;
    if (argc > 1 && argv[1][0] != '-') {
        for (const RegisteredTest& test : registry())
            if (std::strcmp(test.name, argv[1]) == 0)
                chosen.push_back(&test);
        if (chosen.empty()) {
            std::fprintf(stderr, "No test class named %s here; this executable has:\n", argv[1]);
            for (const RegisteredTest& test : registry())
                std::fprintf(stderr, "  %s\n", test.name);
            return 2;
        }
        first = 2;
    } else {
        for (const RegisteredTest& test : registry())
            chosen.push_back(&test);
    }
    for (int i = first; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    int failed = 0;
    for (const RegisteredTest* test : chosen) {
        std::unique_ptr<QObject> object(test->create());
        QTest::setMainSourcePath(test->sourceFile);
        failed += QTest::qExec(object.get(), arguments);
        settle();
    }
    return failed;
}

} // namespace testsupport
