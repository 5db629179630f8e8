/*
 * Builds the update dialog from the details of a found update and runs the check that leads to it.
 * startUpdateCheckOncePerRun marks the service and spawns checkAndShow, which waits for the
 * service's answer and pushes a dialog onto the overlay host if there is an update. The download
 * button asks the same service to open the address and shows an error line in the dialog when that
 * fails. The forceUpdate flag decides which ways of putting the dialog off exist.
 */
#include "widgets/update_dialog.h"
#include "widgets/ui/overlay_host.h"

#include "settings/api_config.h"
#include "theme/app_theme.h"
#include "core/spawn.h"
#include "platform/url_launcher.h"
#include "widgets/ui/app_icons.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

// ---- UpdateDialog --------------------------------------------------------------------------

UpdateDialog::UpdateDialog(UpdateInfo info, UpdateService& service, QWidget* parent)
    : ModalDialog(QString(), parent), m_info(std::move(info)), m_service(&service)
{
    const QString title = QStringLiteral("发现新版本 ") + m_info.versionName;
    setTitle(title);
    setObjectName(QStringLiteral("updateDialog"));
    // One part of the rule for forced updates: the missing later button and cancelRequested hold
    // the others, and all three must read the same flag.
    setBarrierDismissible(!m_info.forceUpdate);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconView(QStringLiteral("system_update"), 24, ColorRole::Gold, panel()));
    auto* titleLabel = new QLabel(title, panel());
    titleLabel->setObjectName(QStringLiteral("updateTitle"));
    titleLabel->setFont(appFont(18, QFont::DemiBold));
    titleLabel->setProperty("fg", QStringLiteral("text"));
    // The version name is part of this text; left to guess the format, QLabel could read a name
    // with tags as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    header->addWidget(titleLabel, 1);
    body()->addLayout(header);

    auto* content = new QWidget(panel());
    // With the width fixed, long lines wrap and the content grows downwards rather than sideways.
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
            // The guarded pointer turns null if the service is destroyed while the dialog is open;
            // the click then does nothing.
            if (!m_service)
                return;
            spawn(this, m_service->openDownloadUrl(m_info.downloadUrlWin), [this](bool opened) {
                // Set after each attempt, so a later try that succeeds hides the error of an
                // earlier one.
                m_addressError->setVisible(!opened);
            });
        },
        DialogButton::Filled);
    m_download->setObjectName(QStringLiteral("updateDownload"));
}

void UpdateDialog::cancelRequested()
{
    // For a forced update the request is simply dropped and the dialog stays.
    if (!m_info.forceUpdate)
        dismiss();
}

QCoro::Task<void> UpdateDialog::checkAndShow(QWidget* context, UpdateService* service)
{
    // The page and the service may both be destroyed while the check is awaited. The guards are
    // taken before that, since a raw pointer could not tell afterwards.
    QPointer<QWidget> guard(context);
    QPointer<UpdateService> svc(service);
    std::optional<UpdateInfo> found = co_await service->checkOnce();
    // No update, a page that has gone or a service that has gone each end the check without a
    // dialog.
    if (!found || !guard || !svc)
        co_return;
    OverlayHost::of(guard)->push(new UpdateDialog(*found, *svc));
}

bool startUpdateCheckOncePerRun(QWidget* homePage, UpdateService& service)
{
    if (service.startedThisRun())
        return false;
    // Marked before the check is spawned, so a second call that comes while the first is still
    // waiting is turned away too.
    service.markStartedThisRun();
    spawn(homePage, UpdateDialog::checkAndShow(homePage, &service));
    return true;
}

#include "moc_update_dialog.cpp"
