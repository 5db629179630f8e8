// What a window left alone costs: the whole program on the demo, signed in as a dispatcher on
// its home page, first behind another window (inactive) for 20 s, then active and untouched
// for 20 s; processor time of the whole process and wake-ups of its main thread, printed
// beside a bare Qt window with four controls measured the same way in the same run.
//
// Needs an X display where windows can take the focus from each other:
//   xvfb-run -a build/bench/idle_window_bench [--seconds 20]
//
// The measured windows run in child processes (this executable started again with --subject),
// so neither shares an event loop with the measuring side; the window that takes the focus
// away from them is this process's own.
#include "demo_session.h"

#include "program/app.h"
#include "settings/api_config.h"
#include "settings/cost_centers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// ---- the measured side ---------------------------------------------------------------------

// Takes "activate", "state" and "quit" lines from the measuring side; answers "state" with
// "active" or "inactive".
void obeyStandardInput(QWidget* window)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
    QObject::connect(input, &QSocketNotifier::activated, window, [window] {
        char buffer[256] = {};
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        // Lines written close together arrive in one read.
        for (const QByteArray& line : QByteArray(buffer, int(n)).split('\n')) {
            const QByteArray command = line.trimmed();
            if (command == "quit") {
                QCoreApplication::quit();
            } else if (command == "state") {
                std::fputs(window->isActiveWindow() ? "active\n" : "inactive\n", stdout);
                std::fflush(stdout);
            } else if (command == "activate") {
                // The X server ignores a focus request older than the last focus change, which
                // the other window made: a title change brings back a fresh server time first.
                window->setWindowTitle(window->windowTitle() + u' ');
                QTimer::singleShot(300, window, [window] {
                    window->raise();
                    window->activateWindow();
                });
            }
        }
    });
}

void ready()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QLineEdit);
    column->addWidget(new QLineEdit);
    column->addWidget(new QCheckBox(QStringLiteral("remember")));
    column->addWidget(new QPushButton(QStringLiteral("sign in")));
    window.resize(1280, 720);
    window.show();
    window.activateWindow();
    obeyStandardInput(&window);
    QTimer::singleShot(500, &app, &ready);
    return app.exec();
}

int wholeProgram(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(folder, QDir(home.path()).filePath(QString::fromLatin1(folder)).toLocal8Bit());
    const QString data = QStringLiteral(VARDELO_DEMO_DATA_DIR);
    qputenv(CostCenters::envVariable, QDir(data).filePath(QStringLiteral("cost_centers.json")).toLocal8Bit());
    qputenv(ApiConfig::weatherLatitudeVariable, "41.2");
    qputenv(ApiConfig::weatherLongitudeVariable, "108.5");
    VardeloApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vardelo-idle-bench"));
    DemoSession::Options options;
    options.dataDir = data;
    std::optional<DemoSession> session;
    try {
        session.emplace(options);
        session->signInAs(QStringLiteral("dispatcher"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "idle_window_bench: %s\n", e.what());
        return 1;
    }
    session->waitSettled();
    session->window().activateWindow();
    obeyStandardInput(&session->window());
    QTimer::singleShot(500, &app, &ready);
    return app.exec();
}

// ---- the measuring side --------------------------------------------------------------------

struct Counters {
    double cpuSeconds = 0; // every thread of the process
    qint64 wakeUps = 0;    // of its main thread
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Counters countersOf(qint64 pid)
{
    Counters c;
    // User and system time of the whole process, threads that ended included (fields 14 and
    // 15, after the name in parentheses).
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12)
        c.cpuSeconds = (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    // Every return from waiting is one voluntary switch; a preempted thread was awake anyway.
    for (const QByteArray& line : readAll(QStringLiteral("/proc/%1/task/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            c.wakeUps = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return c;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    Counters inactive;
    Counters active;
    bool ok = false;
    QString failure;
};

Counters during(qint64 pid, int seconds)
{
    const Counters before = countersOf(pid);
    runFor(seconds * 1000);
    const Counters after = countersOf(pid);
    return {after.cpuSeconds - before.cpuSeconds, after.wakeUps - before.wakeUps};
}

Figures measure(const QString& subject, QWidget* other, int seconds)
{
    Figures f;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--subject"), subject});
    if (!child.waitForStarted(10000))
        return f;
    // The child's next line, empty when none comes.
    auto answer = [&child] {
        QElapsedTimer waited;
        waited.start();
        while (!child.canReadLine() && child.state() == QProcess::Running && waited.elapsed() < 120000)
            runFor(50);
        return child.canReadLine() ? child.readLine().trimmed() : QByteArray();
    };
    // Figures of a window in another state than the one named would be wrong ones.
    auto isIn = [&](const QByteArray& state) {
        child.write("state\n");
        if (answer() == state)
            return true;
        f.failure = QStringLiteral("the window was not %1 when its figures were to be taken").arg(QString::fromLatin1(state));
        return false;
    };
    auto quit = [&child] {
        child.write("quit\n");
        if (!child.waitForFinished(20000))
            child.kill();
    };
    if (answer() != "ready") {
        f.failure = QStringLiteral("did not start");
        quit();
        return f;
    }
    const qint64 pid = child.processId();
    runFor(1000);
    // Another program takes the focus.
    other->show();
    other->raise();
    other->activateWindow();
    runFor(2000);
    if (!isIn("inactive")) {
        quit();
        return f;
    }
    f.inactive = during(pid, seconds);
    // The window comes back to the front and is left alone.
    other->hide();
    child.write("activate\n");
    runFor(2000);
    if (!isIn("active")) {
        quit();
        return f;
    }
    f.active = during(pid, seconds);
    quit();
    f.ok = true;
    return f;
}

QString row(const QString& what, const Counters& c, int seconds)
{
    return QStringLiteral("%1  %2 ms processor (%3 % of a core)  %4 wake-ups (%5 a second)")
        .arg(what, -28)
        .arg(c.cpuSeconds * 1000, 8, 'f', 1)
        .arg(100 * c.cpuSeconds / seconds, 6, 'f', 3)
        .arg(c.wakeUps, 6)
        .arg(double(c.wakeUps) / seconds, 6, 'f', 1);
}

int measureBoth(int argc, char** argv, int seconds)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != u"xcb") {
        std::fputs("idle_window_bench needs an X display (run it under xvfb-run -a)\n", stderr);
        return 2;
    }
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.resize(400, 300);
    QTextStream out(stdout);
    out << "Each window alone for " << seconds << " s, inactive (another window has the focus), then active and untouched.\n";
    for (const QString& subject : {QStringLiteral("bare"), QStringLiteral("program")}) {
        const Figures f = measure(subject, &other, seconds);
        if (!f.ok) {
            out << subject << ": " << f.failure << '\n';
            return 1;
        }
        const QString name = subject == u"bare" ? QStringLiteral("bare Qt window") : QStringLiteral("program (dispatcher home)");
        out << row(name + QStringLiteral(", inactive"), f.inactive, seconds) << '\n'
            << row(name + QStringLiteral(", active"), f.active, seconds) << '\n';
        out.flush();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QString subject;
    int seconds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--subject") == 0)
            subject = QString::fromLatin1(argv[i + 1]);
        else if (qstrcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    if (subject == u"bare")
        return bareWindow(argc, argv);
    if (subject == u"program")
        return wholeProgram(argc, argv);
    return measureBoth(argc, argv, seconds);
}
