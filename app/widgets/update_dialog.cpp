#include "widgets/update_dialog.h"
#include "widgets/ui/overlay_host.h"

#include "settings/api_config.h"
#include "theme/app_theme.h"
#include "core/app_version.h"
#include "core/spawn.h"
#include "platform/url_launcher.h"
#include "services/reply_deadline.h"
#include "utils/json_read.h"
#include "widgets/ui/app_icons.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QCoro/QCoroNetworkReply>
#include <nlohmann/json.hpp>

// ---- UpdateService -------------------------------------------------------------------------

UpdateService::UpdateService(QObject* parent)
    : QObject(parent),
      m_shellOpen([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      m_readInstalled([] { return InstalledVersion{appVersionName(), appBuildNumber()}; })
{
}

UpdateService::~UpdateService() = default;

UpdateService& UpdateService::instance()
{
    // Owned by the application object, so its connection goes before the network stack does.
    static QPointer<UpdateService> service;
    if (!service)
        service = new UpdateService(QCoreApplication::instance());
    return *service;
}

void UpdateService::setInstalledVersionReader(std::function<InstalledVersion()> reader)
{
    m_readInstalled = std::move(reader);
    m_installed.reset();
}

void UpdateService::setTimeouts(int connectMs, int receiveMs)
{
    m_connectMs = connectMs;
    m_receiveMs = receiveMs;
}

QNetworkAccessManager* UpdateService::connection()
{
    if (!m_connection)
        m_connection = std::make_unique<QNetworkAccessManager>();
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
    m_checking = true;
    QPointer<UpdateService> self(this);
    std::optional<UpdateInfo> found = co_await checkUpdate();
    if (self)
        self->m_checking = false;
    co_return found;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkUpdate()
{
    QPointer<UpdateService> self(this);
    QNetworkRequest request{QUrl(ApiConfig::apiBase() + QStringLiteral("/app-version"))};
    QPointer<QNetworkReply> reply = connection()->get(request);
    ReplyDeadline deadline(reply, m_connectMs, m_receiveMs);

    co_await reply.data();
    deadline.stop();
    if (!reply || !self)
        co_return std::nullopt;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (deadline.expired() != ReplyDeadline::Expired::None || reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    try {
        const Json body = jr::parse(reply->readAll());
        if (!body.is_object())
            co_return std::nullopt;
        const Json* code = jr::member(body, "code");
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
    if (self && self->m_shellOpen)
        self->m_shellOpen(url);
    co_return true;
}

// ---- UpdateDialog --------------------------------------------------------------------------

UpdateDialog::UpdateDialog(UpdateInfo info, UpdateService& service, QWidget* parent)
    : ModalDialog(QString(), parent), m_info(std::move(info)), m_service(&service)
{
    const QString title = QStringLiteral("发现新版本 ") + m_info.versionName;
    setTitle(title);
    setObjectName(QStringLiteral("updateDialog"));
    setBarrierDismissible(!m_info.forceUpdate);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconView(QStringLiteral("system_update"), 24, ColorRole::Gold, panel()));
    auto* titleLabel = new QLabel(title, panel());
    titleLabel->setObjectName(QStringLiteral("updateTitle"));
    titleLabel->setFont(appFont(18, QFont::DemiBold));
    titleLabel->setProperty("fg", QStringLiteral("text"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    header->addWidget(titleLabel, 1);
    body()->addLayout(header);

    auto* content = new QWidget(panel());
    content->setFixedWidth(280);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("更新内容："), content);
    heading->setFont(appFont(14, QFont::DemiBold));
    heading->setProperty("fg", QStringLiteral("text"));
    col->addWidget(heading);
    // The server's text as it came: plain, line breaks kept, never read as markup.
    auto* changelog = new QLabel(m_info.changelog, content);
    changelog->setObjectName(QStringLiteral("updateChangelog"));
    changelog->setTextFormat(Qt::PlainText);
    changelog->setWordWrap(true);
    changelog->setFont(appFont(14));
    changelog->setProperty("fg", QStringLiteral("text2"));
    changelog->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(changelog);
    m_addressError = new QLabel(QStringLiteral("下载地址无效，无法打开"), content);
    m_addressError->setObjectName(QStringLiteral("updateAddressError"));
    m_addressError->setFont(appFont(13));
    m_addressError->setProperty("fg", QStringLiteral("danger"));
    m_addressError->setWordWrap(true);
    m_addressError->hide();
    col->addWidget(m_addressError);
    body()->addWidget(content, 0, Qt::AlignLeft);

    if (!m_info.forceUpdate) {
        m_later = addButton(QStringLiteral("稍后更新"), QVariant(false), DialogButton::Text);
        m_later->setObjectName(QStringLiteral("updateLater"));
    }
    m_download = addButton(
        QStringLiteral("下载更新"),
        [this] {
            if (!m_service)
                return;
            spawn(this, m_service->openDownloadUrl(m_info.downloadUrlWin), [this](bool opened) {
                m_addressError->setVisible(!opened);
            });
        },
        DialogButton::Filled);
    m_download->setObjectName(QStringLiteral("updateDownload"));
}

void UpdateDialog::cancelRequested()
{
    if (!m_info.forceUpdate)
        dismiss();
}

QCoro::Task<void> UpdateDialog::checkAndShow(QWidget* context, UpdateService* service)
{
    QPointer<QWidget> guard(context);
    QPointer<UpdateService> svc(service);
    std::optional<UpdateInfo> found = co_await service->checkOnce();
    if (!found || !guard || !svc)
        co_return;
    OverlayHost::of(guard)->push(new UpdateDialog(*found, *svc));
}

bool startUpdateCheckOncePerRun(QWidget* homePage, UpdateService& service)
{
    if (service.startedThisRun())
        return false;
    service.markStartedThisRun();
    spawn(homePage, UpdateDialog::checkAndShow(homePage, &service));
    return true;
}

#include "moc_update_dialog.cpp"
