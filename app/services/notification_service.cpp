/*
 * NotificationService owns one implementation and hands its init() coroutine to spawn(), so its
 * caller gets no task to await.
 */
#include "services/notification_service.h"

#include "core/spawn.h"

#include <QDebug>

NotificationServiceImpl::~NotificationServiceImpl() = default;

QCoro::Task<void> StubNotificationService::init()
{
    qDebug().noquote() << QStringLiteral(
        "[NotificationService] Stub: native notifications need a local notification component on this platform; nothing is shown");
    // This makes the body a coroutine; without it, the function would have to return a Task object
    // itself.
    co_return;
}

std::unique_ptr<NotificationServiceImpl> createNotificationService()
{
    return std::make_unique<StubNotificationService>();
}

NotificationService::NotificationService(std::unique_ptr<NotificationServiceImpl> impl) : m_impl(std::move(impl)) {}

void NotificationService::init() { spawn(nullptr, m_impl->init()); }
