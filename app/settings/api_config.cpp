/*
 * Resolves deployment settings and builds the program's server addresses from them. A setting is
 * looked up in the environment, then in the user's api.ini, then in the one beside the executable,
 * and a value that fails its check gives way to the next source. The host, the web map address and
 * the weather fallback are resolved on first use and kept in file-level slots behind one mutex;
 * the set and reset methods change those slots. The resolve methods take no lock, which lets the
 * cached getters call them while holding it.
 */
#include "settings/api_config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>
#include <optional>

namespace {

// Guards the three slots below. It is not recursive, so code that holds it must not call host(),
// webMapUrl() or weatherFallbackPosition().
QMutex hostMutex;
QString currentHost; // empty until first needed
std::optional<QString> currentMapUrl; // the configured web map, once resolved ("" for none)
// The local weather's fallback, once resolved (the inner none: nothing configured).
std::optional<std::optional<GeoPoint>> currentWeatherFallback;

// A missing file, a missing key and a blank value all come back empty, so callers need one test to
// move on to the next source.
QString settingFromIni(const QString& path, const QString& key)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QSettings file(path, QSettings::IniFormat);
    return file.value(key).toString().trimmed();
}

} // namespace

// Slashes are stripped before parsing because even a lone trailing one would count as a path and
// fail the origin check. A host followed by "//" is therefore accepted, while one followed by
// "/api" gives an empty result. A port is kept.
QString ApiConfig::normalizeHost(const QString& value)
{
    QString host = value.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    const QUrl url(host, QUrl::StrictMode);
    if (!isWebAddress(url) || !url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return {};
    return host;
}

QString ApiConfig::userConfigFile()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("api.ini"));
}

// Decides from the text alone, without a DNS lookup: a name that is not an IP literal gives a null
// QHostAddress and so false. Brackets are removed first, since QHostAddress expects "::1" and not
// "[::1]".
bool ApiConfig::isLoopbackHost(const QString& host)
{
    QString name = host.trimmed().toLower();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

bool ApiConfig::isAcceptedHost(const QString& host, bool allowInsecure)
{
    const QUrl url(host);
    if (url.scheme().compare(u"https", Qt::CaseInsensitive) == 0)
        return true;
    return url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 && (allowInsecure || isLoopbackHost(url.host()));
}

// The first source with any value decides, so "0" in the environment variable overrides "true" in
// api.ini. Text other than 1, true or yes, in any letter case, means no.
bool ApiConfig::allowInsecureHttp()
{
    const QString value = deploymentSetting(allowInsecureHttpVariable, QStringLiteral("api/allow_insecure_http"));
    const QString v = value.toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

QString ApiConfig::resolveHost()
{
    const bool insecureAllowed = allowInsecureHttp();
    // A usable host from one source, or empty (with a warning for one that is refused).
    const auto accepted = [insecureAllowed](const QString& value) {
        const QString host = normalizeHost(value);
        // Tested with `false` so that https and loopback hosts pass without a message; the
        // insecure setting matters only for what is left.
        if (host.isEmpty() || isAcceptedHost(host, false))
            return host;
        if (insecureAllowed) {
            qWarning().noquote() << QStringLiteral("[ApiConfig] 已按 allow_insecure_http 设置使用明文 http 连接 %1："
                                                   "密码和登录凭据将以明文传输")
                                        .arg(host);
            return host;
        }
        qWarning().noquote() << QStringLiteral("[ApiConfig] 服务器地址 %1 使用明文 http，仅本机地址可以使用，已忽略"
                                               "（确需使用时在 api.ini 的 [api] 中设置 allow_insecure_http = true）")
                                    .arg(host);
        return QString();
    };
    const QString fromEnv = qEnvironmentVariable("VARDELO_API_HOST");
    if (!fromEnv.trimmed().isEmpty()) {
        // accepted() is silent about a malformed value, so that case is reported here. Either kind
        // of refusal falls through to the files.
        if (normalizeHost(fromEnv).isEmpty()) {
            qWarning().noquote() << "[ApiConfig] VARDELO_API_HOST 无效，已忽略:" << fromEnv;
        } else if (const QString host = accepted(fromEnv); !host.isEmpty()) {
            return host;
        }
    }
    const QString key = QStringLiteral("api/host");
    QString host = accepted(settingFromIni(userConfigFile(), key));
    // applicationDirPath() needs the application object. host() keeps its first result, so a first
    // call made before that object exists leaves this file out until the host is set again.
    if (host.isEmpty() && QCoreApplication::instance())
        host = accepted(settingFromIni(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("api.ini")), key));
    return host.isEmpty() ? QString::fromLatin1(defaultHost) : host;
}

// An empty slot means "not resolved yet". Resolving under the lock keeps two threads from both
// doing the lookup and logging its warnings twice.
QString ApiConfig::host()
{
    QMutexLocker lock(&hostMutex);
    if (currentHost.isEmpty())
        currentHost = resolveHost();
    return currentHost;
}

// Stores the value unchecked apart from the trailing slashes, which would double up with the
// "/api" and "/uploads" added later. An empty value makes the next host() resolve again.
void ApiConfig::setHost(const QString& host)
{
    QMutexLocker lock(&hostMutex);
    currentHost = host;
    while (currentHost.endsWith(QLatin1Char('/')))
        currentHost.chop(1);
}

QString ApiConfig::apiBase()
{
    return host() + QStringLiteral("/api");
}

QString ApiConfig::uploadBase()
{
    return host() + QStringLiteral("/uploads");
}

QString ApiConfig::wsBase()
{
    QString h = host();
    if (h.startsWith(QLatin1String("https")))
        return h.replace(0, 5, QStringLiteral("wss"));
    const qsizetype at = h.indexOf(QLatin1String("http"));
    if (at >= 0)
        h.replace(at, 4, QStringLiteral("ws"));
    return h;
}

// Accepts three forms: text starting with "http" is returned as is, "/a/b.png" is placed directly
// under the host, and "b.png" under "/uploads/".
QString ApiConfig::fileUrl(const QString& path)
{
    if (path.startsWith(QLatin1String("http")))
        return path;
    if (path.startsWith(QLatin1Char('/')))
        return host() + path;
    return uploadBase() + QLatin1Char('/') + path;
}

QString ApiConfig::deploymentSetting(const char* variable, const QString& key,
                                     const std::function<QString(const QString&)>& accept)
{
    // An empty value never reaches `accept`, so a callback that logs a rejection does not complain
    // about a source that is merely unset.
    const auto kept = [&accept](const QString& value) {
        if (value.isEmpty())
            return QString();
        return accept ? accept(value) : value;
    };
    QString value = kept(qEnvironmentVariable(variable).trimmed());
    if (value.isEmpty())
        value = kept(settingFromIni(userConfigFile(), key));
    if (value.isEmpty() && QCoreApplication::instance())
        value = kept(settingFromIni(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("api.ini")), key));
    return value;
}

// Strict parsing refuses malformed text instead of repairing it, and the result is fully
// percent-encoded.
QString ApiConfig::normalizeWebMapUrl(const QString& value)
{
    const QUrl url(value.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(url))
        return {};
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

QString ApiConfig::resolveWebMapUrl()
{
    return deploymentSetting(mapUrlVariable, QStringLiteral("map/url"), [](const QString& value) {
        const QString url = normalizeWebMapUrl(value);
        if (url.isEmpty())
            qWarning().noquote() << "[ApiConfig] 地图页面地址无效，已忽略:" << value;
        return url;
    });
}

QString ApiConfig::webMapUrl()
{
    // The lock covers only the slot and is released before host() is called, which takes the same
    // mutex and would otherwise deadlock. The fallback page is not cached, so a later setHost()
    // still moves it.
    QString configured;
    {
        QMutexLocker lock(&hostMutex);
        if (!currentMapUrl)
            currentMapUrl = resolveWebMapUrl();
        configured = *currentMapUrl;
    }
    // The file host follows host(), which tests point at their own server.
    return configured.isEmpty() ? host() + QStringLiteral("/map_fleet.html") : configured;
}

// An empty string counts as resolved with nothing configured, unlike the reset, which causes a new
// lookup.
void ApiConfig::setWebMapUrl(const QString& url)
{
    QMutexLocker lock(&hostMutex);
    currentMapUrl = url;
}

void ApiConfig::resetWebMapUrl()
{
    QMutexLocker lock(&hostMutex);
    currentMapUrl.reset();
}

bool ApiConfig::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

std::optional<double> ApiConfig::parseCoordinate(const QString& value, double limit)
{
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::abs(d) > limit)
        return std::nullopt;
    return d;
}

// The two coordinates are looked up separately, so one may come from the environment and the other
// from a file.
std::optional<GeoPoint> ApiConfig::resolveWeatherFallbackPosition()
{
    const auto coordinate = [](const char* variable, const char* key, double limit,
                               const char* what) -> std::optional<double> {
        const QString text = deploymentSetting(variable, QString::fromLatin1(key), [limit, what](const QString& value) {
            // This tests whether a number was parsed, not its value, so a coordinate of "0" is
            // kept.
            if (parseCoordinate(value, limit))
                return value;
            qWarning().noquote() << QStringLiteral("[ApiConfig] 天气备用位置的%1无效，已忽略:").arg(QString::fromUtf8(what))
                                 << value;
            return QString();
        });
        return text.isEmpty() ? std::nullopt : parseCoordinate(text, limit);
    };
    const std::optional<double> latitude = coordinate(weatherLatitudeVariable, "weather/latitude", 90, "纬度");
    const std::optional<double> longitude = coordinate(weatherLongitudeVariable, "weather/longitude", 180, "经度");
    if (!latitude || !longitude)
        return std::nullopt;
    return GeoPoint{*latitude, *longitude};
}

std::optional<GeoPoint> ApiConfig::weatherFallbackPosition()
{
    QMutexLocker lock(&hostMutex);
    if (!currentWeatherFallback)
        currentWeatherFallback = resolveWeatherFallbackPosition();
    return *currentWeatherFallback;
}

// emplace() fills the outer optional even when `position` is none, so "no fallback" counts as
// resolved and the settings are not read.
void ApiConfig::setWeatherFallbackPosition(std::optional<GeoPoint> position)
{
    QMutexLocker lock(&hostMutex);
    currentWeatherFallback.emplace(position);
}

void ApiConfig::resetWeatherFallbackPosition()
{
    QMutexLocker lock(&hostMutex);
    currentWeatherFallback.reset();
}
