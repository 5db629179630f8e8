// The main window and the run around it: placement for the monitor's DPI, the window the app
// is started in, and the exit codes of the program.
#include "host/host_run.h"
#include "host/geometry/window_geometry.h"
#include "support/test_main.h"

#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

class WindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaledForDpi_data()
    {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("96") << 96u << QRect(10, 10, 1280, 720);
        // The factor is dpi / 96, here 1.25: 10 becomes 12.5 and is cut to 12, 1280 becomes 1600
        // and 720 becomes 900. Position and size are scaled alike.
        QTest::newRow("120") << 120u << QRect(12, 12, 1600, 900);
        QTest::newRow("144") << 144u << QRect(15, 15, 1920, 1080);
        QTest::newRow("168 truncates 17.5") << 168u << QRect(17, 17, 2240, 1260);
        QTest::newRow("unknown DPI counts as 96") << 0u << QRect(10, 10, 1280, 720);
    }

    void scaledForDpi()
    {
        QFETCH(unsigned, dpi);
        QFETCH(QRect, expected);
        const hostgeom::Rect r = hostgeom::scaleForDpi(hostgeom::kMainWindow, dpi);
        QCOMPARE(QRect(r.x, r.y, r.width, r.height), expected);
    }

    // The window the app fills: titled, placed with its frame at (10, 10) and 1280 × 720,
    // shown normal with the app's content; closing it ends the loop with 0.
    void runShowsTheWindowAndEndsWhenItCloses()
    {
        // The values are copied while the window still exists, because it is destroyed by the time
        // runHost returns and the checks run.
        struct Seen {
            bool visible = false;
            QString title;
            QRect frame;
            Qt::WindowStates state;
            bool hasContent = false;
        } seen;
        // A QPointer turns null when its object is destroyed, which is how the last check sees
        // that the run took its window with it.
        QPointer<QMainWindow> main;
        // runHost does not return before the window closes, so the test looks at the window from a
        // timer that fires inside that run's event loop, every 10 ms until the window is ready.
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // The order of the tests matters: a widget has a window handle for certain only
                // once it has been shown, so visibility is asked first. Exposure comes later than
                // visibility, and waiting for it means the window system has really put the window
                // up.
                auto* window = qobject_cast<QMainWindow*>(w);
                if (!window || !window->isVisible() || !window->windowHandle()->isExposed())
                    continue;
                // Stopped before the window is grabbed and closed, so no later tick handles the
                // same window again.
                probe.stop();
                main = window;
                seen = {true, window->windowTitle(), window->frameGeometry(), window->windowState(),
                        window->centralWidget() != nullptr};
                window->grab().save(testsupport::outputDir() + QStringLiteral("/host_main_window.png"));
                window->close();
                return;
            }
        });
        probe.start();
        const int code = runHost({});
        QCOMPARE(code, 0);
        QVERIFY(seen.visible);
        QCOMPARE(seen.title, QStringLiteral("Darvenor"));
        QCOMPARE(seen.frame, QRect(10, 10, 1280, 720));
        QCOMPARE(seen.state, Qt::WindowNoState);
        QVERIFY(seen.hasContent);
        QVERIFY(!main); // gone with the run
    }

    void quitAfterFirstFrameRequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<bool>("expected");
        QTest::newRow("option") << QStringList{"a", "--quit-after-first-frame"} << QByteArray() << true;
        QTest::newRow("environment") << QStringList{} << QByteArray("1") << true;
        // A mere beginning of the option's name must not count as the option.
        QTest::newRow("neither") << QStringList{"--quit-after"} << QByteArray() << false;
        QTest::newRow("environment not 1") << QStringList{} << QByteArray("0") << false;
    }

    void quitAfterFirstFrameRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, environment);
        QFETCH(bool, expected);
        // An empty value in a row stands for an unset variable. Each row sets or clears the
        // variable first, so nothing left by the calling shell or an earlier row decides the
        // result.
        if (environment.isEmpty())
            qunsetenv("VARDELO_QUIT_AFTER_FIRST_FRAME");
        else
            qputenv("VARDELO_QUIT_AFTER_FIRST_FRAME", environment);
        QCOMPARE(quitAfterFirstFrameRequested(arguments), expected);
        qunsetenv("VARDELO_QUIT_AFTER_FIRST_FRAME");
    }

    // The program itself, started offscreen: it opens its window, draws the first frame, the
    // window closes and the process ends with 0.
    void programExitsZeroWhenItsWindowCloses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("byEnvironment");
        // The option comes after a plain argument that is not ASCII, so it must be found at a
        // place other than the first.
        QTest::newRow("option") << QStringList{u"请选择车辆"_qs, "--quit-after-first-frame"} << false;
        QTest::newRow("environment") << QStringList{} << true;
    }

    void programExitsZeroWhenItsWindowCloses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, byEnvironment);
        QString exe = qEnvironmentVariable("VARDELO_HOST_EXE");
        if (exe.isEmpty()) // run by hand from build/tests
            exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../host/vardelo");
        QVERIFY2(QFileInfo::exists(exe), qPrintable(exe));

        // A home of its own: the program must not touch the real profile or keyring.
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        env.insert("XDG_RUNTIME_DIR", home.path());
        // No socket exists at this path, so the program's attempt to reach a session bus fails
        // instead of finding the user's.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vardelo-tests-no-session-bus");
        // An inherited value would make the option row pass even if the option were ignored, so
        // the variable is set again just for the row that tests it.
        env.remove("VARDELO_QUIT_AFTER_FIRST_FRAME");
        if (byEnvironment)
            env.insert("VARDELO_QUIT_AFTER_FIRST_FRAME", "1");

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(exe, arguments);
        // False after 60 seconds without an end, and also when the program could not be started.
        QVERIFY(program.waitForFinished(60000));
        // Checked before the exit code, which is meaningful only after a normal exit and not after
        // a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

VARDELO_TEST_MAIN(WindowTest)
#include "window_test.moc"
