#pragma once
// Local (on-device) notifications. This platform has no implementation yet: the stub only
// says so on the debug console. The server's notification list is another thing: its REST
// client is NotificationApi (services/notification_api.h). The running program's service is
// its context's (AppContext::localNotifications()).
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <memory>

class APP_EXPORT NotificationServiceImpl {
public:
    virtual ~NotificationServiceImpl();
    virtual QCoro::Task<void> init() = 0;
};

class APP_EXPORT StubNotificationService : public NotificationServiceImpl {
public:
    QCoro::Task<void> init() override;
};

APP_EXPORT std::unique_ptr<NotificationServiceImpl> createNotificationService();

class APP_EXPORT NotificationService {
public:
    explicit NotificationService(std::unique_ptr<NotificationServiceImpl> impl = createNotificationService());
    // Started without waiting.
    void init();

private:
    std::unique_ptr<NotificationServiceImpl> m_impl;
};
