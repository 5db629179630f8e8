#pragma once
// The notification feature's REST client (what other features call their XService): the
// "/notifications" list, counts and read marks. NotificationService (services/
// notification_service.h) is something else: the local, on-device notifications, a stub on this
// platform. Stateless: a copy over the shared HttpClient is as good as the original.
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
    // PUT "/notifications/<id>/read" and PUT "/notifications/read-all", no body. An envelope
    // whose code is neither 200 nor 202 is a refusal (its msg, else "操作失败"); an answer
    // without an envelope counts as done.
    QCoro::Task<void> markRead(qint64 id);
    QCoro::Task<void> markAllRead();
    // DELETE "/notifications/<id>"; any code but 200/202 fails with the msg or "删除失败".
    QCoro::Task<void> deleteNotification(qint64 id);

private:
    QCoro::Task<void> putNoBody(QString path);

    HttpClient* m_client;
};
