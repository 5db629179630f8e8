/*
 * Builds the services in dependency order and joins them with raw pointers, so their lifetimes
 * hang on this object. Options are resolved first, then the HTTP client is made, then the services
 * that borrow it or its connection. The client and the offline queue need each other, so the queue
 * is attached to the client afterwards and detached again in the destructor. Platform features
 * fall back to stubs made here, and extensions are created on demand.
 */
#include "services/app_context.h"

#include "settings/api_config.h"
#include "platform/camera_channel.h"
#include "platform/device_album.h"
#include "platform/platform.h"
#include "services/download_service.h"
#include "services/form_draft_store.h"
#include "services/jpush_service.h"
#include "services/local_media_store.h"
#include "services/media_service.h"
#include "services/network_status.h"
#include "services/notification_service.h"
#include "services/push_binding.h"
#include "services/offline_queue.h"
#include "services/preferences.h"
#include "services/update_service.h"
#include "services/upload_service.h"
#include "utils/durable_file.h"
#include "utils/photo_watermark.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

AppContext::AppContext(Options options) : m_options(std::move(options))
{
    // Must come before apiBase() is read below, or the client would be built with the previous
    // host's address.
    if (!m_options.apiHost.isEmpty())
        ApiConfig::setHost(m_options.apiHost);
    // Resolved folders are written back into m_options, so dataDir() and tempDir() return what is
    // really used.
    if (m_options.dataDir.isEmpty())
        m_options.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Queued posts, drafts and offline photos live here: the user's alone.
    makePrivateFolder(m_options.dataDir);
    if (m_options.tempDir.isEmpty())
        m_options.tempDir = defaultTempDir();

    m_networkStatus = std::make_unique<NetworkStatus>();
    HttpClient::Options http;
    http.baseUrl = ApiConfig::apiBase();
    http.timeouts = m_options.timeouts;
    http.uploadTimeoutMs = m_options.uploadTimeoutMs;
    http.retryDelayUnitMs = m_options.retryDelayUnitMs;
    m_http = std::make_unique<HttpClient>(http, m_networkStatus.get(), m_options.secureStorage);
    // Takes the address of the member, so a saver installed later is seen without rebuilding the
    // service.
    m_downloads = std::make_unique<DownloadService>(&m_fileSaver, m_options.tempDir + QStringLiteral("/downloads"));
    m_downloads->setConnection(&m_http->sharedConnection());
    m_media = std::make_unique<MediaService>(&m_http->sharedConnection(), m_options.dataDir + QStringLiteral("/photo_cache"));
    m_watermarkLocations = std::make_shared<WatermarkLocationCache>();
    m_updates = std::make_unique<UpdateService>();
    m_updates->setUrlLauncher(m_options.urlLauncher);
    m_localNotifications = std::make_unique<NotificationService>();
    m_pushBridge = std::make_unique<JpushService>();
    // An explicit binding wins over the bridge. The bridge is made in every case, so pushBridge()
    // is valid even when sign-in binds elsewhere.
    if (m_options.push) {
        m_push = m_options.push;
    } else if (m_options.bindPushBridge) {
        m_push = m_pushBridge.get();
    } else {
        m_noPush = std::make_unique<NoPushBinding>();
        m_push = m_noPush.get();
    }

    m_preferences = std::make_unique<Preferences>(m_options.dataDir + QStringLiteral("/preferences.ini"));
    m_localMedia = std::make_unique<LocalMediaStore>(m_options.dataDir + QStringLiteral("/offline_media"));
    m_offlineQueue = std::make_unique<OfflineQueue>(OfflineQueue::fileIn(m_options.dataDir), m_http.get());
    m_formDrafts = std::make_unique<FormDraftStore>(*m_preferences);
    m_uploads = std::make_unique<UploadService>(*m_http, *m_localMedia);
    // The store and the queue exist only now, so the client, built earlier, gets them through
    // setters.
    m_http->setLocalMediaSource(m_localMedia.get());
    m_http->setOfflineSink(m_offlineQueue.get());
    // Photos still needed by a queued post or a saved draft survive the clean-up.
    m_localMedia->addReferenceSource([queue = m_offlineQueue.get()] { return queue->referencedMediaNames(); });
    m_localMedia->addReferenceSource([drafts = m_formDrafts.get()] {
        return std::optional<QSet<QString>>(drafts->referencedMediaNames());
    });
    m_noCamera = std::make_unique<DesktopCameraChannel>();
    m_noDeviceAlbum = std::make_unique<DesktopDeviceAlbum>();
    m_noVideoPlayback = std::make_unique<DesktopVideoPlayback>();
}

QString AppContext::defaultTempDir()
{
    return QDir::tempPath() + QLatin1Char('/') + QCoreApplication::applicationName();
}

CameraChannel& AppContext::cameraChannel()
{
    // The platform and its plug-in are tested separately, since a host may supply only some; the
    // stub lives as long as the context.
    if (m_options.platform && m_options.platform->camera)
        return *m_options.platform->camera;
    return *m_noCamera;
}

DeviceAlbum& AppContext::deviceAlbum()
{
    if (m_options.platform && m_options.platform->deviceAlbum)
        return *m_options.platform->deviceAlbum;
    return *m_noDeviceAlbum;
}

VideoPlayback& AppContext::videoPlayback()
{
    if (m_options.platform && m_options.platform->videoPlayback)
        return *m_options.platform->videoPlayback;
    return *m_noVideoPlayback;
}

// Keys are compared by content and copied, so the caller's pointer need not last. The returned
// reference survives growth of the vector, which moves only the owning pointers. `make` must not
// return null, as the result is dereferenced at once. It runs before its entry is added, so an
// extension it requests itself is stored earlier and destroyed later.
AppContext::Extension& AppContext::extension(const char* key,
                                             const std::function<std::unique_ptr<Extension>()>& make)
{
    for (const auto& [name, kept] : m_extensions)
        if (name == key)
            return *kept;
    m_extensions.emplace_back(QByteArray(key), make());
    return *m_extensions.back().second;
}

AppContext::~AppContext()
{
    // Popped one by one to guarantee newest first, while the services they may use are still
    // alive.
    while (!m_extensions.empty())
        m_extensions.pop_back();
    // The queue and the media store are declared after m_http and so die before it; detaching them
    // keeps the client from holding dangling pointers.
    m_http->setOfflineSink(nullptr);
    m_http->setLocalMediaSource(nullptr);
}
