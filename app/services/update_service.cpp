/*
 * Fetches the published version, compares it with the installed one and opens the download
 * address. checkOnce wraps checkUpdate with a flag against overlapping checks. The connection and
 * the installed version are created on first use and then kept. The coroutines can outlive the
 * service, so after each wait they go through a QPointer before they touch a member.
 */
#include "services/update_service.h"

#include "settings/api_config.h"
#include "core/app_version.h"
#include "platform/url_launcher.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <QDesktopServices>
#include <QPointer>
#include <nlohmann/json.hpp>

UpdateService::UpdateService(QObject* parent)
    : QObject(parent),
      m_shellOpen([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      m_readInstalled([] { return InstalledVersion{appVersionName(), appBuildNumber()}; })
{
}

UpdateService::~UpdateService()
{
    // Done in the destructor's body, while the members still exist, so a check that is resumed
    // from here does not meet destroyed ones.
    if (m_connection)
        m_connection->closeAll();
}

void UpdateService::setInstalledVersionReader(std::function<InstalledVersion()> reader)
{
    m_readInstalled = std::move(reader);
    // Drops the value kept from the former reader; otherwise installed() would go on returning it.
    m_installed.reset();
}

void UpdateService::setTimeouts(int connectMs, int receiveMs)
{
    m_connectMs = connectMs;
    m_receiveMs = receiveMs;
}

HttpConnection* UpdateService::connection()
{
    if (!m_connection)
        m_connection = std::make_unique<HttpConnection>(QString(), nullptr);
    return m_connection.get();
}

InstalledVersion UpdateService::installed()
{
    if (!m_installed)
        m_installed = m_readInstalled();
    return *m_installed;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkOnce()
{
    if (m_checking)
        co_return std::nullopt;
    // Set before the first suspension, so a call that arrives while the check waits already sees
    // it.
    m_checking = true;
    QPointer<UpdateService> self(this);
    std::optional<UpdateInfo> found = co_await checkUpdate();
    // The service may have been destroyed during the wait; writing the flag through this would
    // then touch freed memory.
    if (self)
        self->m_checking = false;
    co_return found;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkUpdate()
{
    QPointer<UpdateService> self(this);
    FetchOptions options;
    options.timeouts.connectMs = m_connectMs;
    // Sending has no setting of its own and shares the connect limit, just as the total below
    // shares the receive limit. With the defaults that is 15 s and 1800 s.
    options.timeouts.sendMs = m_connectMs;
    options.timeouts.receiveMs = m_receiveMs;
    options.timeouts.totalMs = m_receiveMs;
    options.maxBytes = HttpLimits::apiAnswerBytes;
    QByteArray answer;
    try {
        HttpConnection::Answer fetched = co_await connection()->fetch(ApiConfig::apiBase() + QStringLiteral("/app-version"),
                                                                      std::move(options));
        answer = std::move(fetched.body);
    } catch (const std::exception&) {
        co_return std::nullopt; // no answer, an error status, cut off: nothing to tell
    }
    if (!self)
        co_return std::nullopt;
    try {
        const Json body = jr::parse(answer);
        if (!body.is_object())
            co_return std::nullopt;
        const Json* code = jr::member(body, "code");
        // The type is tested before the value is read: "200" as text or 200.0 is no integer and
        // gives none.
        if (!code || !code->is_number_integer() || code->get<qint64>() != 200)
            co_return std::nullopt;
        const Json* data = jr::member(body, "data");
        if (!data || !data->is_object())
            co_return std::nullopt;
        const UpdateInfo info = UpdateInfo::fromJson(*data);
        const InstalledVersion mine = self->installed();
        if (isAppUpdateAvailable(mine.buildNumber, mine.version, info.versionCode, info.versionName))
            co_return info;
    } catch (const std::exception&) {
        // A malformed answer is as good as none: the user is not told about it.
    }
    co_return std::nullopt;
}

bool UpdateService::isWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QCoro::Task<bool> UpdateService::openDownloadUrl(QString address)
{
    if (!isWebAddress(address))
        co_return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    QPointer<UpdateService> self(this);
    // Copied to a local before the first wait, so the launcher calls do not read a member of a
    // service that may be gone by then.
    UrlLauncher* launcher = m_launcher;
    if (launcher) {
        try {
            const bool can = co_await launcher->canLaunch(url);
            if (can) {
                co_await launcher->launch(url);
                co_return true;
            }
        } catch (const std::exception&) {
            // Falls through to the system's opener.
        }
    }
    // Reached without a launcher, when it cannot take the address, or when it threw. The opener's
    // own result is not passed on: true means that the address was accepted.
    if (self && self->m_shellOpen)
        self->m_shellOpen(url);
    co_return true;
}

#include "moc_update_service.cpp"
