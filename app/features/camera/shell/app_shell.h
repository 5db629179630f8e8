#pragma once
// The frame of the camera section around its four branches (camera, photos, collage report,
// photo editing): the shown branch full size, the floating dock over its bottom, the side
// drawer, what back does inside the section, the scan-mode switch, and the phone album told to
// reload when the program comes back to the foreground.
#include "app_export.h"
#include "navigation/router.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppDrawer;
class CaptureFlow;
class FloatingDockBar;
class Store;

// Found from any widget inside the shell (a branch page's menu button): opens the drawer.
class APP_EXPORT AppShellScope {
public:
    explicit AppShellScope(std::function<void()> openDrawer) : m_openDrawer(std::move(openDrawer)) {}
    virtual ~AppShellScope() = default;
    void openDrawer() const
    {
        if (m_openDrawer)
            m_openDrawer();
    }
    // The nearest scope among `context` and its ancestors; null outside the camera shell.
    static AppShellScope* maybeOf(const QWidget* context);

private:
    std::function<void()> m_openDrawer;
};

class APP_EXPORT AppShell : public QWidget, public AppShellScope, public BackHandler {
    Q_OBJECT
public:
    // A press this close to the left edge, dragged to the right, opens the drawer.
    static constexpr int kEdgeDragWidth = 40;
    static constexpr int kDockSideMargin = 14;

    // `navigation` (the router's) holds the branches and outlives nothing of the shell.
    AppShell(const PageContext& context, BranchNavigation* navigation, QWidget* parent = nullptr);
    ~AppShell() override;

    FloatingDockBar* dock() const { return m_dock; }
    // The drawer while it is open.
    AppDrawer* drawer() const;
    int currentIndex() const;

    // A destination of the dock tapped.
    void onSelected(int index);
    // The dock's "扫描".
    void startScan();
    // Back inside the section: leaves scan mode, else goes to "/home". Always handled.
    bool handleBack() override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDrawer();
    void updateDock();
    // Tab walks the shown branch first, then the dock's slots.
    void keepDockLast();
    void placeDock();
    void applicationStateChanged(Qt::ApplicationState state);
    CaptureFlow& flow() const;

    Store* m_store;
    QPointer<Router> m_router;
    QPointer<BranchNavigation> m_navigation;
    QPointer<QWidget> m_branches;
    FloatingDockBar* m_dock;
    QPointer<AppDrawer> m_drawer;
    Qt::ApplicationState m_appState;
    std::optional<QPoint> m_edgePress; // global position of a press at the left edge
};
