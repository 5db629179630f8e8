// The host program: owns the application object, the main window and the event loop.
#include "app_host.h"
#include "platform/platform.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    // The app receives every argument but the program name.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vardelo"));
    QApplication::setOrganizationName(QStringLiteral("Darvenor"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Darvenor"));
    window.setGeometry(10, 10, 1280, 720);

    Platform platform;
    AppHost host{args, &window, &platform};
    startApp(host);
    window.show();

    // Smoke checks: quit once the first frame is painted.
    if (args.contains(QStringLiteral("--quit-after-first-frame"))
        || qEnvironmentVariableIntValue("VARDELO_QUIT_AFTER_FIRST_FRAME") == 1)
        QTimer::singleShot(0, &application, [] { QCoreApplication::quit(); });

    return application.exec();
}
