#include "program/app.h"
#include "app_host.h"
#include "theme/app_theme.h"
#include "features/camera/services/camera_services.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "widgets/media_picker.h"
#include "providers/admin_provider.h"
#include "providers/digital_staff_provider.h"
#include "providers/dispatch_provider.h"
#include "providers/duty_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/hazard_provider.h"
#include "providers/inspection_provider.h"
#include "providers/ledger_provider.h"
#include "providers/machinery_provider.h"
#include "providers/maintenance_provider.h"
#include "providers/notification_provider.h"
#include "providers/quiz_provider.h"
#include "providers/rating_provider.h"
#include "providers/repair_provider.h"
#include "providers/safety_provider.h"
#include "providers/task_provider.h"
#include "providers/theme_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "providers/weather_provider.h"
#include "program/root_overlays.h"
#include "services/file_saver.h"
#include "services/http_client.h"
#include "services/file_saver_io.h"
#include "services/jpush_service.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "services/photo_saver_io.h"
#include "services/preferences.h"
#include "state/store.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/offline_banner.h"
#include "widgets/ui/field_wheel.h"
#include "widgets/ui/combo_list.h"
#include "widgets/ui/focus_ring.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/video_preview_page.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QImageReader>
#include <QTranslator>
#include <memory>

void applyChineseLocaleAndFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Standard dialogs and buttons in Chinese (确定/取消).
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    // Name the Simplified Chinese families first, or Qt may pick the Japanese glyph forms.
    // Pixel sizes: the system's text scaling never changes a size.
    QFont font = QApplication::font();
    font.setFamilies(appFontFamilies());
    font.setPixelSize(14);
    QApplication::setFont(font);
}

namespace {

// What start-up creates lives as long as the main window; the root goes first, so no page
// outlives the store it watches.
class AppRuntime : public QObject {
public:
    explicit AppRuntime(QObject* parent) : QObject(parent) {}
    ~AppRuntime() override
    {
        closeRequests();
        delete root;
        delete store;
    }
    // Requests still running end while everything their callers use still exists: when the
    // event loop ends, else before the rest goes.
    void closeRequests()
    {
        if (context)
            context->http().sharedConnection().closeAll();
    }
    std::unique_ptr<AppContext> context;
    Store* store = nullptr;
    QPointer<VardeloApp> root;
};

// The window is painted again when the app comes back to the foreground.
void installResumeRepaint()
{
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->update();
    });
}

} // namespace

void startApp(AppHost& host)
{
    // 1. The toolkit: the host made the application object; locale, Qt's Chinese texts, fonts.
    applyChineseLocaleAndFonts();
    // Pictures come from outside (picked files, server photos, signatures): no decode may
    // take more memory than this, whatever Qt's own default is in the version at hand.
    QImageReader::setAllocationLimit(MediaPicker::kImageAllocationLimitMb);
    // Enter works on a focused button as Space does, in every window.
    installKeyboardActivation();
    // Screen readers: the kit's interfaces, among them checkable buttons whose actions click.
    installKitAccessibility();
    // The wheel scrolls the page unless the user has chosen the field under it.
    installFieldWheelGuard();
    // Wherever the keyboard focus is, a ring shows it.
    installFocusRings();
    // An opened drop-down highlights its chosen or first entry.
    installComboListStart();
    // The application's title belongs to the root; a display name would be appended to the
    // main window's title ("Darvenor").
    QApplication::setApplicationDisplayName(QString());

    // 2-4. Errors: the router shows the crash view for a page that fails to build, the store
    // for one that fails to re-render; VardeloApplication::notify prints "[UI] <error>" for
    // an event handler that throws; spawn() prints "[Uncaught] <error>" for detached work.

    // 5. Repaint on resume.
    installResumeRepaint();

    auto* runtime = new AppRuntime(host.window ? static_cast<QObject*>(host.window) : qApp);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, runtime, [runtime] { runtime->closeRequests(); });

    // 6. File saver and photo saver.
    // 7. The API client is created here; its shared connection goes to the download service.
    // The context also holds the push bridge, which the sign-in binds through, the notification
    // service and the update check, which opens its download page with the host's launcher.
    AppContextOptions contextOptions;
    contextOptions.secureStorage = host.platform ? host.platform->secureStorage : nullptr;
    contextOptions.urlLauncher = host.platform ? host.platform->urlLauncher : nullptr;
    contextOptions.bindPushBridge = true;
    contextOptions.platform = host.platform;
    runtime->context = std::make_unique<AppContext>(contextOptions);
    runtime->context->fileSaver().init(createFileSaver(host.platform ? host.platform->shareSheet : nullptr));
    runtime->context->photoSaver().init(createPhotoSaver(host.platform ? host.platform->photoAlbum : nullptr));
    // The camera section keeps its own services in the context.
    registerCameraServices(*runtime->context);
    // Preview pages of earlier runs are ours to remove.
    VideoPreviewPage::removeOldPreviews();

    // 8-10. Notification service and push bridge, started without waiting; then the handler
    // for tapped notifications.
    AppContext* context = runtime->context.get();
    startPushServices(*context, [context](const QString& type, const std::optional<QString>& id) {
        handleNotificationTap(contextRouter(*context), type, id);
    });

    // 11. The saved palette, before anything is built, from the file the palette notifier
    // keeps it in.
    Preferences preferences(runtime->context->dataDir() + QStringLiteral("/preferences.ini"));
    auto restore = restorePaletteBeforeRunApp(&preferences);
    if (!restore.isReady())
        QCoro::waitFor(std::move(restore));
    applyAppTheme();

    // 12. The store.
    runtime->store = new Store(runtime->context.get());
    // Features register their user-scoped providers and realtime handlers. Sign-in and
    // sign-out reset the user-scoped providers in registration order, which follows the
    // sign-in's fixed groups: notifications, quiz, tasks, ratings, repair orders,
    // inspections, external repair, duty, dispatch matters, digital staff, ledger,
    // maintenance, safety assessments, administration, hazards, vehicle archive, weather.
    // A new feature registers at its group's place in this list.
    registerNotificationFeature(*runtime->store);
    registerQuizFeature(*runtime->store);
    registerTaskFeature(*runtime->store);
    registerRatingsFeature(*runtime->store);
    registerRepairFeature(*runtime->store);
    registerInspectionFeature(*runtime->store);
    registerExternalRepairFeature(*runtime->store);
    registerDutyFeature(*runtime->store);
    registerDispatchFeature(*runtime->store);
    registerDigitalStaffFeature(*runtime->store);
    registerLedgerFeature(*runtime->store);
    registerMaintenanceFeature(*runtime->store);
    registerSafetyFeature(*runtime->store);
    registerMachineryFeature(*runtime->store);
    registerAdminFeature(*runtime->store);
    registerHazardFeature(*runtime->store);
    registerVehicleArchiveFeature(*runtime->store);
    registerWeatherFeature(*runtime->store);

    // 13. A refused sign-in (401) ends the sign-in and returns to "/login".
    Store* store = runtime->store;
    runtime->context->http().setOnUnauthorized([store] {
        spawn(store, handleExpiredSignIn(store->read(signInAccessProvider), contextRouter(store->appContext())));
    });

    // 14. The root.
    auto* root = new VardeloApp(*runtime->store, {}, host.window);
    runtime->root = root;
    contextRouter(*runtime->context) = root->router();
    // Above every page: the realtime bridge (sign-in, queue, channel) and the offline banner.
    mountRealtimeBridge(*root);
    root->setOfflineBanner(
        new OfflineBanner(&runtime->context->networkStatus(), &runtime->context->offlineQueue()));
    // Topmost of all, on every page, signed in or not: the assistant's mascot.
    root->setAssistantButton(new AiAssistantButton);
    if (host.window)
        host.window->setCentralWidget(root);
}
