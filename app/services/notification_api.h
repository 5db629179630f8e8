#pragma once
// REST client of "/notifications". Stateless: a copy over the shared HttpClient is as good as
// the original.
#include "app_export.h"
#include "models/notification.h"

#include <QCoro/QCoroTask>

class HttpClient;

class APP_EXPORT NotificationApi {
public:
    explicit NotificationApi(HttpClient& client) : m_client(&client) {}

    HttpClient& client() const { return *m_client; }

    // A code other than 200/202 fails with the server's msg or "获取通知失败"; a wrongly typed
    // answer fails as a whole (FormatError).
    QCoro::Task<NotificationListResult> getNotifications();

private:
    HttpClient* m_client;
};
