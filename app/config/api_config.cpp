/*
 * Works out one server origin and derives the API, upload and WebSocket addresses from it. host()
 * fills a mutex-guarded string on first use through resolveHost(), and the address methods read it
 * through host(), so a setHost() call changes what they return from then on. Candidates from the
 * environment and the files pass normalizeHost(), where an empty result means "try the next
 * source".
 */
#include "config/api_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

QMutex hostMutex;
QString currentHost; // empty until first needed

// A missing file, a missing key and a rejected value all come back empty, so resolveHost() simply
// moves on.
QString hostFromFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QSettings file(path, QSettings::IniFormat);
    return ApiConfig::normalizeHost(file.value(QStringLiteral("api/host")).toString());
}

} // namespace

QString ApiConfig::normalizeHost(const QString& value)
{
    QString host = value.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    const QUrl url(host, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty()
        || !url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return {};
    return host;
}

QString ApiConfig::userConfigFile()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("api.ini"));
}

QString ApiConfig::resolveHost()
{
    const QString fromEnv = qEnvironmentVariable("VARDELO_API_HOST");
    // A blank variable counts as unset and gives no warning.
    if (!fromEnv.trimmed().isEmpty()) {
        const QString host = normalizeHost(fromEnv);
        if (!host.isEmpty())
            return host;
        qWarning().noquote() << "[ApiConfig] VARDELO_API_HOST 无效，已忽略:" << fromEnv;
    }
    QString host = hostFromFile(userConfigFile());
    // applicationDirPath() needs the application object, so this source is skipped before one
    // exists.
    if (host.isEmpty() && QCoreApplication::instance())
        host = hostFromFile(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("api.ini")));
    return host.isEmpty() ? QString::fromLatin1(defaultHost) : host;
}

QString ApiConfig::host()
{
    // The lock is held while resolving, so concurrent first callers resolve once. resolveHost()
    // must not call host() or setHost(), because the mutex is not recursive.
    QMutexLocker lock(&hostMutex);
    if (currentHost.isEmpty())
        currentHost = resolveHost();
    return currentHost;
}

void ApiConfig::setHost(const QString& host)
{
    // Empty is also the mark for "not resolved yet": setting an empty host makes the next host()
    // look it up again.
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

QString ApiConfig::fileUrl(const QString& path)
{
    // Three cases: an absolute address is returned as it is, "/files/a.png" is appended to the
    // host, and "a.png" becomes host + "/uploads/a.png".
    if (path.startsWith(QLatin1String("http")))
        return path;
    if (path.startsWith(QLatin1Char('/')))
        return host() + path;
    return uploadBase() + QLatin1Char('/') + path;
}
