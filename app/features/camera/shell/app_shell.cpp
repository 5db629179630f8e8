#include "features/camera/shell/app_shell.h"
#include "features/camera/services/camera_services.h"

#include "services/app_context.h"
#include "core/spawn.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/haptics.h"
#include "features/camera/services/system_album.h"
#include "features/camera/shell/app_drawer.h"
#include "features/camera/shell/floating_dock.h"
#include "state/store.h"
#include "widgets/ui/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

AppShellScope* AppShellScope::maybeOf(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* scope = dynamic_cast<AppShellScope*>(const_cast<QWidget*>(w)))
            return scope;
    return nullptr;
}

AppShell::AppShell(const PageContext& context, BranchNavigation* navigation, QWidget* parent)
    : QWidget(parent),
      AppShellScope([this] { showDrawer(); }),
      m_store(context.store),
      m_router(context.router),
      m_navigation(navigation),
      m_appState(qGuiApp ? QGuiApplication::applicationState() : Qt::ApplicationActive)
{
    setObjectName(QStringLiteral("cameraShell"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_branches = navigation->stack();
    box->addWidget(m_branches);

    DockAction scan{QStringLiteral("document_scanner_outlined"), QStringLiteral("扫描"), [this] { startScan(); },
                    QStringLiteral("dockScan")};
    m_dock = new FloatingDockBar(cameraDockDestinations(), scan, this);
    connect(m_dock, &FloatingDockBar::selected, this, &AppShell::onSelected);
    connect(navigation, &BranchNavigation::currentIndexChanged, this, [this] {
        keepDockLast();
        updateDock();
        update();
    });
    connect(&flow(), &CaptureFlow::scanModeChanged, this, &AppShell::updateDock);
    // qGuiApp, not qApp: see RealtimeBridge.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppShell::applicationStateChanged);
    qApp->installEventFilter(this);
    updateDock();
    placeDock();
}

AppShell::~AppShell()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The branch pages go first, while the dock is still whole: the camera page leaves scan mode
    // as it closes, and the shell follows that change.
    delete m_branches.data();
}

CaptureFlow& AppShell::flow() const { return CameraServices::of(m_store->appContext()).captureFlow(); }

AppDrawer* AppShell::drawer() const { return m_drawer; }

int AppShell::currentIndex() const { return m_navigation ? m_navigation->currentIndex() : 0; }

void AppShell::updateDock()
{
    const int index = currentIndex();
    m_dock->setState(index, index == 0, flow().scanMode());
}

void AppShell::keepDockLast()
{
    // A branch page built after the dock (the branches are built when first shown) joins the
    // focus chain behind it, and Tab would leave the dock for the top of the page. The dock's
    // slots move back behind the shell's last stop; what has focus keeps it.
    QWidget* last = nullptr;
    QList<QWidget*> dockStops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus)
            continue;
        if (m_dock->isAncestorOf(w))
            dockStops << w;
        else
            last = w;
    }
    for (QWidget* stop : std::as_const(dockStops)) {
        if (last)
            QWidget::setTabOrder(last, stop);
        last = stop;
    }
}

void AppShell::placeDock()
{
    const int bottom = FloatingDock::bottomOf(this);
    m_dock->setGeometry(kDockSideMargin, height() - bottom - FloatingDockBar::kHeight,
                        std::max(0, width() - 2 * kDockSideMargin), FloatingDockBar::kHeight);
    m_dock->raise();
}

void AppShell::resizeEvent(QResizeEvent*) { placeDock(); }

void AppShell::paintEvent(QPaintEvent*)
{
    // Black behind the camera; elsewhere the theme's page colour shows through.
    if (currentIndex() == 0) {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }
}

void AppShell::onSelected(int index)
{
    Haptics::select();
    const bool wasScanning = flow().scanMode();
    if (wasScanning)
        flow().exitScanMode();
    // "相机" in scan mode only leaves scan mode.
    if (wasScanning && index == currentIndex())
        return;
    // The branch already shown stays as it is: each branch holds one route, so its first page
    // is the page it shows.
    if (m_navigation)
        m_navigation->goBranch(index);
}

void AppShell::startScan()
{
    Haptics::select();
    // Keeps the pages already shot when scan mode is on.
    flow().enterScanMode();
    if (m_navigation && currentIndex() != 0)
        m_navigation->goBranch(0);
}

bool AppShell::handleBack()
{
    if (flow().scanMode())
        flow().exitScanMode();
    else if (m_router)
        m_router->go(QStringLiteral("/home"));
    return true;
}

void AppShell::showDrawer()
{
    if (m_drawer || !isVisible())
        return;
    m_drawer = new AppDrawer(*m_store, m_router);
    spawn(this, showOverlay(this, m_drawer));
}

void AppShell::applicationStateChanged(Qt::ApplicationState state)
{
    const bool resumed = state == Qt::ApplicationActive && m_appState != Qt::ApplicationActive;
    m_appState = state;
    // The phone album may have changed while the program was away.
    if (resumed)
        CameraServices::of(m_store->appContext()).systemAlbum().raiseRevision();
}

bool AppShell::eventFilter(QObject* watched, QEvent* event)
{
    // A drag from the left edge of the shown branch opens the drawer.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isAncestorOf(widget)) {
        if (type == QEvent::MouseButtonRelease)
            m_edgePress.reset();
        return QWidget::eventFilter(watched, event);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        const bool onDock = m_dock->isAncestorOf(widget) || widget == m_dock;
        if (mouse->button() == Qt::LeftButton && !onDock && mapFromGlobal(global).x() < kEdgeDragWidth)
            m_edgePress = global;
        else
            m_edgePress.reset();
    } else if (type == QEvent::MouseButtonRelease) {
        m_edgePress.reset();
    } else if (m_edgePress) {
        const QPoint moved = global - *m_edgePress;
        if (moved.x() >= 24 && moved.x() > std::abs(moved.y())) {
            m_edgePress.reset();
            showDrawer();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_app_shell.cpp"
