#include "host/host_run.h"

#include "app_host.h"
#include "host/plugins/host_platform.h"
#include "host/geometry/window_geometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QTimer>
#include <QWindow>
#include <memory>

#ifdef _WIN32
#include "host/win32/win32_host.h"

#include <QAbstractNativeEventFilter>

namespace {
// Hands the main window's messages to the Windows side (title-bar theme on colour changes).
class Win32MessageFilter : public QAbstractNativeEventFilter {
public:
    explicit Win32MessageFilter(void* hwnd) : m_hwnd(hwnd) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "windows_generic_MSG")
            win32::onNativeMessage(m_hwnd, message);
        return false;
    }

private:
    void* m_hwnd;
};
} // namespace
#endif

HostMainWindow::HostMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Darvenor"));
}

void HostMainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QCoreApplication::quit();
}

bool HostMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The widget stack paints while it handles the expose, so just after the first one the
    // first frame is on screen.
    if (!m_firstFrameSeen && watched == windowHandle() && event->type() == QEvent::Expose
        && windowHandle()->isExposed()) {
        m_firstFrameSeen = true;
        QTimer::singleShot(0, this, &HostMainWindow::firstFrameShown);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool quitAfterFirstFrameRequested(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--quit-after-first-frame"))
        || qEnvironmentVariableIntValue("VARDELO_QUIT_AFTER_FIRST_FRAME") == 1;
}

namespace {

// Origin and outer size (frame included) in logical pixels.
void placeMainWindow(HostMainWindow& window)
{
    const hostgeom::Rect r = hostgeom::kMainWindow;
#ifdef _WIN32
    // Windows knows the frame before the window is shown: place the outer rectangle, scaled
    // for the monitor's DPI, in device pixels.
    win32::placeWindow(reinterpret_cast<void*>(window.winId()), r.x, r.y, r.width, r.height);
#else
    const QMargins frame = window.windowHandle()->frameMargins();
    window.move(r.x, r.y);
    window.resize(QSize(r.width, r.height).shrunkBy(frame));
#endif
}

} // namespace

int runHost(const QStringList& arguments)
{
    // Declared before the window, so the plug-ins outlive every page that uses them.
    std::unique_ptr<HostPlatform> plugins;
    HostMainWindow window;
    const hostgeom::Rect r = hostgeom::kMainWindow;
    window.move(r.x, r.y);
    window.resize(r.width, r.height);
    window.winId(); // the native window, still hidden
    if (!window.windowHandle() || !window.windowHandle()->handle()) {
        qCritical().noquote() << "[Host] the main window could not be created";
        return 1;
    }
    placeMainWindow(window);
#ifdef _WIN32
    void* hwnd = reinterpret_cast<void*>(window.winId());
    win32::applySystemTheme(hwnd);
    Win32MessageFilter messages(hwnd);
    qApp->installNativeEventFilter(&messages);
#endif

    plugins = std::make_unique<HostPlatform>();
    AppHost host{arguments, &window, &plugins->platform()};
    try {
        startApp(host);
    } catch (const std::exception& e) {
        qCritical().noquote() << "[Host] the app could not start:" << e.what();
        return 1;
    }

    window.windowHandle()->installEventFilter(&window);
    if (quitAfterFirstFrameRequested(arguments))
        QObject::connect(&window, &HostMainWindow::firstFrameShown, &window, &QWidget::close,
                         Qt::QueuedConnection);
#ifndef _WIN32
    // Some window systems tell the frame only once the window is mapped.
    QObject::connect(&window, &HostMainWindow::firstFrameShown, &window, [&window] {
        const hostgeom::Rect r = hostgeom::kMainWindow;
        if (window.windowState() == Qt::WindowNoState && window.frameGeometry().size() != QSize(r.width, r.height))
            placeMainWindow(window);
    });
#endif

    // Normal state whatever the starter asked for.
    window.showNormal();
#ifdef _WIN32
    win32::showNormal(hwnd);
#endif
    QApplication::exec();
#ifdef _WIN32
    qApp->removeNativeEventFilter(&messages);
#endif
    return 0;
}

#include "moc_host_run.cpp"
