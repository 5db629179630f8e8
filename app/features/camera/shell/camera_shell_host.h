#pragma once
// The camera theme around the camera section: CameraShellHost around the shell of the four
// branches, CameraPageFrame around each camera page that opens full screen above it. Both follow
// the accent at once; the shell host also restores the stored accent and watermark settings
// after its first frame.
#include "app_export.h"
#include "features/camera/theme/camera_theme.h"

class AppShell;
class BranchNavigation;
class PageContext;
class Store;

class APP_EXPORT CameraShellHost : public CameraThemeScope {
    Q_OBJECT
public:
    CameraShellHost(const PageContext& context, BranchNavigation* navigation, QWidget* parent = nullptr);
    AppShell* shell() const { return m_shell; }

private:
    AppShell* m_shell;
};

class APP_EXPORT CameraPageFrame : public CameraThemeScope {
    Q_OBJECT
public:
    // Takes `child`.
    CameraPageFrame(Store& store, QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }

private:
    QWidget* m_child;
};
