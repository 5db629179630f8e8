/*
 * Creates the application's long-lived services in the order they depend on each other. The host
 * setting and data folder come first, then the network status, the HTTP client that uses it, and
 * the downloads that share the client's connection.
 */
#include "core/app_context.h"

#include "config/api_config.h"
#include "services/download_service.h"
#include "services/network_status.h"
#include "services/push_binding.h"

#include <QDir>
#include <QStandardPaths>

AppContext::AppContext(Options options) : m_options(std::move(options))
{
    // Must precede apiBase() below, which is read once into the client's options.
    if (!m_options.apiHost.isEmpty())
        ApiConfig::setHost(m_options.apiHost);
    if (m_options.dataDir.isEmpty())
        m_options.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(m_options.dataDir);

    m_networkStatus = std::make_unique<NetworkStatus>();
    HttpClient::Options http;
    http.baseUrl = ApiConfig::apiBase();
    http.timeouts = m_options.timeouts;
    http.uploadTimeoutMs = m_options.uploadTimeoutMs;
    http.retryDelayUnitMs = m_options.retryDelayUnitMs;
    m_http = std::make_unique<HttpClient>(http, m_networkStatus.get(), m_options.secureStorage);
    m_downloads = std::make_unique<DownloadService>(&m_fileSaver);
    m_downloads->setConnection(&m_http->sharedConnection());
    if (!m_options.push)
        m_noPush = std::make_unique<NoPushBinding>();
    // Ends up non-null either way: the caller's binding if there is one, else the NoPushBinding
    // owned here.
    m_push = m_options.push ? m_options.push : m_noPush.get();
}

AppContext::~AppContext() = default;
