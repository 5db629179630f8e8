#pragma once
// The process-wide objects (HTTP client, network status, preferences, offline queue, local
// media store, form drafts, downloads, the push bridge, the update check ...). The running
// program creates exactly one; every test creates its own, pointed at its fake server and a
// temporary folder. Code reaches them through the context, never through statics, so nothing
// leaks from one test to the next.
#include "app_export.h"
#include "services/file_saver.h"
#include "services/http_client.h"
#include "services/photo_saver_io.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CameraChannel;
class DesktopCameraChannel;
class DesktopDeviceAlbum;
class DesktopVideoPlayback;
class DeviceAlbum;
class DownloadService;
class FormDraftStore;
class JpushService;
class LocalMediaStore;
class MediaService;
struct WatermarkLocationCache;
class NetworkStatus;
class NotificationService;
class PushBinding;
class OfflineQueue;
struct Platform;
class Preferences;
class SecureStorage;
class UpdateService;
class UploadService;
class UrlLauncher;
class VideoPlayback;

struct AppContextOptions {
    // Origin of the API server. Empty: the deployment setting (ApiConfig::host()).
    // Given: it becomes ApiConfig's host, so every derived address follows it.
    QString apiHost;
    // Folder for what the program keeps. Empty: QStandardPaths::AppLocalDataLocation.
    QString dataDir;
    // The program's own temporary folder. Empty: "<system temporary folder>/<application name>".
    QString tempDir;
    SecureStorage* secureStorage = nullptr; // none: the token lives in memory only
    UrlLauncher* urlLauncher = nullptr;     // none: nothing opens in the browser
    HttpTimeouts timeouts;
    int uploadTimeoutMs = 600000;
    // Send and receive time-outs of a page's table recognition (tens of seconds a page).
    int recognitionTimeoutMs = 120000;
    int retryDelayUnitMs = 300;
    // Where the sign-in binds the device: `push` when given (tests: their fakes), else the
    // context's own push bridge when `bindPushBridge` is set (the running program), else nowhere.
    PushBinding* push = nullptr;
    bool bindPushBridge = false;
    Platform* platform = nullptr; // the host's plug-ins (file picker, position ...); none in some tests
};

class APP_EXPORT AppContext {
public:
    using Options = AppContextOptions;

    explicit AppContext(Options options = {});
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const Options& options() const { return m_options; }
    const QString& dataDir() const { return m_options.dataDir; }
    // Not created here; whoever writes into it creates its subfolder.
    const QString& tempDir() const { return m_options.tempDir; }
    static QString defaultTempDir();
    SecureStorage* secureStorage() const { return m_options.secureStorage; }
    UrlLauncher* urlLauncher() const { return m_options.urlLauncher; }
    Platform* platform() const { return m_options.platform; }

    NetworkStatus& networkStatus() { return *m_networkStatus; }
    // "preferences.ini" in the data folder.
    Preferences& preferences() { return *m_preferences; }
    HttpClient& http() { return *m_http; }
    // Empty until start-up (or a test) installs a saver; reading an empty one fails.
    FileSaver& fileSaver() { return m_fileSaver; }
    PhotoSaver& photoSaver() { return m_photoSaver; }
    // Holds the HTTP client's shared connection from the start.
    DownloadService& downloads() { return *m_downloads; }
    // Binds the device to the signed-in user at the push service.
    PushBinding& push() { return *m_push; }
    // The push bridge: start-up starts it and hands it the handler of tapped notifications.
    JpushService& pushBridge() { return *m_pushBridge; }
    // The stub for local notifications (the server's notification list is NotificationApi's).
    NotificationService& localNotifications() { return *m_localNotifications; }
    // Whether a newer desktop build is published; opens its download page through urlLauncher().
    UpdateService& updates() { return *m_updates; }
    // Pictures from the server, over the shared connection; the photo history keeps its
    // pictures in "photo_cache" in the data folder.
    MediaService& media() { return *m_media; }
    // The last position the photo watermark fetched (form photos taken with the camera).
    std::shared_ptr<WatermarkLocationCache> watermarkLocations() { return m_watermarkLocations; }
    // Photos kept while offline: "offline_media" in the data folder.
    LocalMediaStore& localMedia() { return *m_localMedia; }
    // Submissions kept while offline, wired into http()'s posts.
    OfflineQueue& offlineQueue() { return *m_offlineQueue; }
    FormDraftStore& formDrafts() { return *m_formDrafts; }
    UploadService& uploads() { return *m_uploads; }
    // The platform's camera channel when it has one, else one that fails every call (the desktop).
    CameraChannel& cameraChannel();
    // The platform's device album when it has one, else one that fails every call (the desktop).
    DeviceAlbum& deviceAlbum();
    // The platform's video playback when it has one, else one whose set-up fails (the desktop).
    VideoPlayback& videoPlayback();

    // What a part of the program above the services keeps here for the context's life (the
    // camera section's services, the camera bridge's state): made by `make` on the first call
    // for `key`, destroyed before the context's own services, the newest first. The part that
    // keeps it names it; the context does not.
    class Extension {
    public:
        virtual ~Extension() = default;
    };
    Extension& extension(const char* key, const std::function<std::unique_ptr<Extension>()>& make);

private:
    Options m_options;
    // Declared in the order they depend on each other; destroyed in reverse.
    std::unique_ptr<NetworkStatus> m_networkStatus;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<HttpClient> m_http;
    FileSaver m_fileSaver;
    PhotoSaver m_photoSaver;
    std::unique_ptr<DownloadService> m_downloads;
    std::unique_ptr<MediaService> m_media;
    std::shared_ptr<WatermarkLocationCache> m_watermarkLocations;
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<NotificationService> m_localNotifications;
    std::unique_ptr<JpushService> m_pushBridge;
    std::unique_ptr<PushBinding> m_noPush;
    PushBinding* m_push = nullptr;
    std::unique_ptr<LocalMediaStore> m_localMedia;
    std::unique_ptr<OfflineQueue> m_offlineQueue;
    std::unique_ptr<FormDraftStore> m_formDrafts;
    std::unique_ptr<UploadService> m_uploads;
    std::unique_ptr<DesktopCameraChannel> m_noCamera;
    std::unique_ptr<DesktopDeviceAlbum> m_noDeviceAlbum;
    std::unique_ptr<DesktopVideoPlayback> m_noVideoPlayback;
    std::vector<std::pair<QByteArray, std::unique_ptr<Extension>>> m_extensions;
};
