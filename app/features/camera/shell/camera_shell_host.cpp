/*
 * Themes the camera section's widgets from the store's accent seed and keeps them in step with it.
 * Both classes pass the current seed to their base, then followAccent applies later changes. The
 * host also builds the shell and schedules the restore of stored settings, while the frame just
 * wraps a given page.
 */
#include "features/camera/shell/camera_shell_host.h"

#include "navigation/router.h"
#include "core/spawn.h"
#include "features/camera/providers/watermark_settings_provider.h"
#include "features/camera/shell/app_shell.h"
#include "features/camera/theme/accent.h"
#include "state/store.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// `scope` wears the theme of the store's accent, and follows it.
void followAccent(Store& store, CameraThemeScope* scope)
{
    // The callback keeps the store by reference, so the store must outlive the scope.
    store.watch(themeSeedColorProvider, scope, [scope, &store] { scope->setSeed(store.read(themeSeedColorProvider)); });
}

QVBoxLayout* bareColumn(QWidget* widget)
{
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    return box;
}

// The stored accent first, then the stored watermark settings.
QCoro::Task<> restoreStoredSettings(QPointer<Store> store)
{
    if (!store)
        co_return;
    QPointer<AccentNotifier> accent(&store->read(accentProvider));
    co_await accent->restore();
    // The store may have been destroyed while the accent restore was suspended, so it is checked
    // again before the next read.
    if (!store)
        co_return;
    QPointer<WatermarkSettingsNotifier> watermark(&store->read(watermarkSettingsProvider));
    co_await watermark->restore();
}

} // namespace

CameraShellHost::CameraShellHost(const PageContext& context, BranchNavigation* navigation, QWidget* parent)
    : CameraThemeScope(context.store->read(themeSeedColorProvider), parent)
{
    setObjectName(QStringLiteral("cameraShellHost"));
    Store& store = *context.store;
    followAccent(store, this);
    m_shell = new AppShell(context, navigation, this);
    bareColumn(this)->addWidget(m_shell);
    // Once per host, after its first frame; until then both notifiers hold their defaults.
    QPointer<Store> guard(&store);
    // With the host as context object, the timer's callback is dropped if the host is destroyed
    // first.
    QTimer::singleShot(0, this, [this, guard] { spawn(this, restoreStoredSettings(guard)); });
}

CameraPageFrame::CameraPageFrame(Store& store, QWidget* child, QWidget* parent)
    : CameraThemeScope(store.read(themeSeedColorProvider), parent), m_child(child)
{
    setObjectName(QStringLiteral("cameraPageFrame"));
    followAccent(store, this);
    // Adding the child to the layout makes this frame its parent and owner.
    bareColumn(this)->addWidget(child);
}

#include "moc_camera_shell_host.cpp"
