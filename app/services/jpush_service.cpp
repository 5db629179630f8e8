/*
 * Passes each push operation to the implementation object and hands the resulting coroutine to
 * spawn, so callers here get no result; only the tap handler is set directly.
 */
#include "services/jpush_service.h"

#include "core/spawn.h"
#include "services/app_context.h"
#include "services/notification_service.h"

// impl must not be null, since every operation calls through it.
JpushService::JpushService(std::unique_ptr<JPushServiceImpl> impl) : m_impl(std::move(impl)) {}

JpushService::~JpushService() = default;

void JpushService::init() { spawn(m_impl.get(), m_impl->init()); }
void JpushService::resume() { spawn(m_impl.get(), m_impl->resume()); }
void JpushService::setAlias(QString alias) { spawn(m_impl.get(), m_impl->setAlias(alias)); }
void JpushService::addTags(QStringList tags) { spawn(m_impl.get(), m_impl->addTags(tags)); }
void JpushService::deleteAlias() { spawn(m_impl.get(), m_impl->deleteAlias()); }
void JpushService::cleanTags() { spawn(m_impl.get(), m_impl->cleanTags()); }
void JpushService::stop() { spawn(m_impl.get(), m_impl->stop()); }

void JpushService::setOnNotificationTap(NotificationTapHandler handler)
{
    m_impl->setOnNotificationTap(std::move(handler));
}

void startPushServices(AppContext& app, NotificationTapHandler onTap)
{
    app.localNotifications().init();
    app.pushBridge().init();
    // A tap arriving before this line finds no handler and is only logged.
    app.pushBridge().setOnNotificationTap(std::move(onTap));
}
