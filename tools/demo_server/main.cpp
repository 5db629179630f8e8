// vardelo-demo-server [--port N] [--data DIR]: the demo backend on 127.0.0.1 until killed.
// Prints "origin: http://127.0.0.1:<port>" first, then the demo accounts.
#include "demo_backend.h"

#include "support/fake_server/fake_server.h"

#include "models/user.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>

namespace {

void quitOnSignal(int) { QCoreApplication::quit(); }

// Pads to a column width on a terminal, where a Chinese character takes two columns.
QByteArray padded(const QString& s, int columns)
{
    // Works on the string before UTF-8 encoding, where a Chinese character would count as three
    // bytes. "张三" has width 4, so 6 columns add two spaces; text that is too wide is left uncut.
    int width = 0;
    for (QChar c : s)
        width += c.unicode() < 0x1100 ? 1 : 2;
    return (s + QString(std::max(0, columns - width), QLatin1Char(' '))).toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    // A Gui application for the fonts of the notices the demo draws; it opens no window, so it
    // needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen in this constructor, so the variable has to be set before it. A value
    // the caller has set is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vardelo demo backend (demo data, not a real server)"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default: any free)."),
                                        QStringLiteral("N"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the demo data set."),
                                        QStringLiteral("DIR"));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    // Exits the process itself for --help or an unknown option.
    parser.process(app);

    QString dataDir = parser.value(dataOption);
    // The default is relative to the executable, not the working directory, so the program can be
    // started from anywhere.
    if (dataDir.isEmpty())
        dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../../tests/fixtures/demo");
    FakeServer::Options options;
    if (parser.isSet(portOption)) {
        bool ok = false;
        const int port = parser.value(portOption).toInt(&ok);
        // The range is checked before the cast to 16 bits, where 70000 would wrap to 4464. An
        // explicit 0 is refused; leaving the option out keeps the default in `options`.
        if (!ok || port <= 0 || port > 65535) {
            std::fprintf(stderr, "vardelo-demo-server: invalid --port\n");
            return 2;
        }
        options.port = quint16(port);
    }

    try {
        FakeServer server(options);
        if (server.port() == 0) {
            std::fprintf(stderr, "vardelo-demo-server: cannot listen on 127.0.0.1\n");
            return 1;
        }
        // Declared after `server`, which it is given, so it is destroyed first.
        DemoBackend backend(server, QDir(dataDir).absolutePath());
        std::printf("origin: %s\n", qPrintable(server.origin()));
        // Output to a pipe is usually buffered in full; without this flush a program waiting for
        // the origin line might not see it yet.
        std::fflush(stdout);
        std::printf("演示账号 (demo accounts):\n");
        // The temporary byte arrays from padded() live until the printf statement ends, so their
        // constData() pointers stay valid for the call.
        for (const DemoBackend::Account& a : backend.accounts())
            std::printf("  %s %s 手机号 %s  密码 %s\n", padded(User::labelOf(a.role), 14).constData(),
                        padded(a.name, 16).constData(), qPrintable(a.phone), qPrintable(a.password));
        std::fflush(stdout);
        std::signal(SIGTERM, quitOnSignal);
        std::signal(SIGINT, quitOnSignal);
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-demo-server: %s\n", e.what());
        return 1;
    }
}
