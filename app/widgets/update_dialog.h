#pragma once
// Tells a signed-in user that a newer desktop build is published, and opens its download page.
//
// The home page starts the check once per run, right after its first frame with a signed-in
// user:
//
//     startUpdateCheckOncePerRun(this);
#include "app_export.h"
#include "services/update_info.h"
#include "widgets/ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class UrlLauncher;

struct InstalledVersion {
    QString version;     // "1.0.77"
    QString buildNumber; // "88"; not a whole number counts as 0
};

// Asks the server whether a newer version is published. Uses a connection of its own (no
// sign-in token, no API hooks): the check must not disturb or depend on the API client.
class APP_EXPORT UpdateService : public QObject {
    Q_OBJECT
public:
    explicit UpdateService(QObject* parent = nullptr);
    ~UpdateService() override;

    // The program's one service, created on first use, living as long as the application.
    static UpdateService& instance();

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

    // Set once by start-up (tests: their fakes).
    void setUrlLauncher(UrlLauncher* launcher) { m_launcher = launcher; }
    // The system's own opener, used when the launcher cannot take the address.
    void setShellOpener(std::function<bool(const QUrl&)> opener) { m_shellOpen = std::move(opener); }
    // Read once per service and kept; defaults to the program's build constants.
    void setInstalledVersionReader(std::function<InstalledVersion()> reader);
    // Defaults 15 s to connect and 1800 s without receiving anything.
    void setTimeouts(int connectMs, int receiveMs);

    bool isChecking() const { return m_checking; }
    // Whether the once-per-run check has been started.
    bool startedThisRun() const { return m_startedThisRun; }
    void markStartedThisRun() { m_startedThisRun = true; }

private:
    QNetworkAccessManager* connection();
    InstalledVersion installed();

    std::unique_ptr<QNetworkAccessManager> m_connection;
    UrlLauncher* m_launcher = nullptr;
    std::function<bool(const QUrl&)> m_shellOpen;
    std::function<InstalledVersion()> m_readInstalled;
    std::optional<InstalledVersion> m_installed;
    int m_connectMs = 15000;
    int m_receiveMs = 1800000;
    bool m_checking = false;
    bool m_startedThisRun = false;
};

// "发现新版本 <name>", the change log and "下载更新"; "稍后更新" only when the update is not
// forced. A forced update stays in front: neither a click beside it nor Esc closes it.
class APP_EXPORT UpdateDialog : public ModalDialog {
    Q_OBJECT
public:
    UpdateDialog(UpdateInfo info, UpdateService& service, QWidget* parent = nullptr);

    const UpdateInfo& info() const { return m_info; }
    QPushButton* downloadButton() const { return m_download; }
    QPushButton* laterButton() const { return m_later; } // null when forced
    // Shown when the download address cannot be opened.
    QLabel* addressError() const { return m_addressError; }

    // One check; when an update is found and `context` still exists, shows the dialog over
    // the current screen. Resolves once the dialog is shown (or nothing was found).
    static QCoro::Task<void> checkAndShow(QWidget* context, UpdateService* service);

protected:
    void cancelRequested() override;

private:
    UpdateInfo m_info;
    QPointer<UpdateService> m_service;
    QPushButton* m_download = nullptr;
    QPushButton* m_later = nullptr;
    QLabel* m_addressError = nullptr;
};

// Starts checkAndShow once per run of the program; later calls do nothing. False when it had
// already been started.
APP_EXPORT bool startUpdateCheckOncePerRun(QWidget* homePage,
                                           UpdateService& service = UpdateService::instance());
