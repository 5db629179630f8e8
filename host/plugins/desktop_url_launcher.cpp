/*
 * Tests a link by its scheme and passes it to the opener only if it qualifies. canLaunch() and
 * launch() share that test, so launch() is guarded even when the caller never asked first. What
 * the opener returns becomes the result of launch().
 */
#include "host/plugins/desktop_url_launcher.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>

DesktopUrlLauncher::DesktopUrlLauncher(Opener opener) : m_opener(std::move(opener))
{
    // Calling an empty std::function would throw, so a missing opener is replaced here.
    if (!m_opener)
        m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool DesktopUrlLauncher::isLaunchable(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // The address or number is the path of such a link: "tel:123" passes, "mailto:?subject=x" has
    // none and is refused.
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") || scheme == QLatin1String("sms"))
        return !url.path().isEmpty();
    if (scheme == QLatin1String("file")) {
        if (!url.host().isEmpty())
            return false;
        const QString path = url.toLocalFile();
        // \\server\share paths reach here without a host on some platforms.
        if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\")))
            return false;
        return QFileInfo::exists(path);
    }
    return false;
}

QCoro::Task<bool> DesktopUrlLauncher::canLaunch(QUrl url)
{
    co_return isLaunchable(url);
}

QCoro::Task<bool> DesktopUrlLauncher::launch(QUrl url)
{
    if (!isLaunchable(url)) {
        // Only the scheme: links may carry tokens in their query.
        qWarning().noquote() << "[UrlLauncher] refused to open a" << url.scheme() << "link";
        co_return false;
    }
    co_return m_opener(url);
}
