// The host program: prepares the process, owns the application object and hands over to the
// host run (main window, plug-ins, the app, the event loop).
#include "program/app.h"
#include "host/command_line.h"
#include "host/host_run.h"

#include <QApplication>

#ifdef _WIN32
#include "host/win32/win32_host.h"
#endif

namespace {

QStringList toQStringList(const std::vector<std::string>& utf8)
{
    QStringList list;
    list.reserve(qsizetype(utf8.size()));
    for (const std::string& arg : utf8)
        list << QString::fromUtf8(arg.data(), qsizetype(arg.size()));
    return list;
}

// Every argument but the program name, read before QApplication takes out its own options.
QStringList programArguments(int argc, char** argv)
{
#ifdef _WIN32
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    const std::u16string line = win32::processCommandLine();
    return toQStringList(hostcmd::commandLineArgumentsUtf8(line.c_str()));
#else
    // The same limits as on Windows: at most 32767 UTF-16 units, damaged text becomes "".
    std::vector<std::string> utf8;
    for (int i = 1; i < argc; ++i)
        utf8.push_back(hostcmd::wideToUtf8(QString::fromLocal8Bit(argv[i]).toStdU16String().c_str()));
    return toQStringList(utf8);
#endif
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    win32::prepareConsole();
    win32::initializeCom();
#endif
    const QStringList arguments = programArguments(argc, argv);

    // Catches what an event handler throws instead of letting it end the process.
    VardeloApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vardelo"));
    QApplication::setOrganizationName(QStringLiteral("Darvenor"));
    QApplication::setApplicationVersion(QStringLiteral(VARDELO_VERSION_NAME));

    const int code = runHost(arguments);
#ifdef _WIN32
    // Left as it is when the start failed, as the process ends anyway.
    if (code == 0)
        win32::uninitializeCom();
#endif
    return code;
}
