#pragma once
// Whether a newer desktop build is published, and opening its download page. The running
// program's service is its context's (AppContext::updates()).
#include "app_export.h"
#include "services/update_info.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class HttpConnection;
class UrlLauncher;

struct InstalledVersion {
    QString version;     // "1.0.77"
    QString buildNumber; // "88"; not a whole number counts as 0
};

// Asks the server whether a newer version is published. Uses a connection of its own through
// the transport's fetch (no sign-in token, no retries, no API hooks): the check must not
// disturb or depend on the API client.
class APP_EXPORT UpdateService : public QObject {
    Q_OBJECT
public:
    explicit UpdateService(QObject* parent = nullptr);
    // A check still running ends (with none) before the service goes.
    ~UpdateService() override;

    // The update available to this installation, or none. Never fails: transport errors,
    // error statuses, an envelope code other than 200 and malformed answers all give none.
    QCoro::Task<std::optional<UpdateInfo>> checkUpdate();
    // As checkUpdate(), but a call while another check runs answers none at once.
    QCoro::Task<std::optional<UpdateInfo>> checkOnce();

    // Opens a download page in the browser. Only http(s) addresses are opened: the address
    // comes from the server, and a local path or another scheme would run whatever the
    // system associates with it. False when the address was refused and nothing opened.
    QCoro::Task<bool> openDownloadUrl(QString address);
    static bool isWebAddress(const QString& address);

    // Set once by the context, from its options (tests: their fakes).
    void setUrlLauncher(UrlLauncher* launcher) { m_launcher = launcher; }
    // The system's own opener, used when the launcher cannot take the address.
    void setShellOpener(std::function<bool(const QUrl&)> opener) { m_shellOpen = std::move(opener); }
    // Read once per service and kept; defaults to the program's build constants.
    void setInstalledVersionReader(std::function<InstalledVersion()> reader);
    // Defaults 15 s to connect and 1800 s without receiving anything, which is also the
    // longest the whole check may take.
    void setTimeouts(int connectMs, int receiveMs);

    bool isChecking() const { return m_checking; }
    // Whether the once-per-run check has been started.
    bool startedThisRun() const { return m_startedThisRun; }
    void markStartedThisRun() { m_startedThisRun = true; }

private:
    HttpConnection* connection();
    InstalledVersion installed();

    std::unique_ptr<HttpConnection> m_connection;
    UrlLauncher* m_launcher = nullptr;
    std::function<bool(const QUrl&)> m_shellOpen;
    std::function<InstalledVersion()> m_readInstalled;
    std::optional<InstalledVersion> m_installed;
    int m_connectMs = 15000;
    int m_receiveMs = 1800000;
    bool m_checking = false;
    bool m_startedThisRun = false;
};
