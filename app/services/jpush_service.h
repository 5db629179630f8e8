#pragma once
// The push bridge as the rest of the program sees it: binds the device to the signed-in user
// (through PushBinding) and reports taps on push notifications. Every call is started without
// waiting and never fails towards the caller. The running program's bridge is its context's
// (AppContext::pushBridge()).
#include "app_export.h"
#include "services/jpush_service_io.h"
#include "services/push_binding.h"

#include <memory>

class AppContext;

class APP_EXPORT JpushService : public PushBinding {
public:
    explicit JpushService(std::unique_ptr<JPushServiceImpl> impl = createJPushService());
    ~JpushService() override;

    void init();
    void resume() override;
    void setAlias(QString alias) override;
    void addTags(QStringList tags) override;
    void deleteAlias() override;
    void cleanTags() override;
    void stop() override;
    void setOnNotificationTap(NotificationTapHandler handler);

    JPushServiceImpl& impl() { return *m_impl; }

private:
    std::unique_ptr<JPushServiceImpl> m_impl;
};

// Start-up: the context's notification service and push bridge, without waiting, then the
// handler for tapped notifications.
APP_EXPORT void startPushServices(AppContext& app, NotificationTapHandler onTap);
