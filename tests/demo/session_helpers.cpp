/*
 * Starts the whole program on a given home and fake platform, and hands the session over only once
 * its window is exposed.
 */
#include "session_helpers.h"

#include "support/fake_platform.h"
#include "support/test_main.h"

#include <QMainWindow>
#include <QTemporaryDir>

std::unique_ptr<DemoSession> startDemoSession(const QTemporaryDir& home, FakePlatform& platform)
{
    // Set before the session is built, so that it starts with this home.
    qputenv("HOME", home.path().toLocal8Bit());
    DemoSession::Options options;
    options.dataDir = testsupport::fixturePath(QStringLiteral("demo"));
    options.platform = &platform.platform;
    auto session = std::make_unique<DemoSession>(options);
    if (!QTest::qWaitForWindowExposed(&session->window()))
        return nullptr;
    return session;
}
