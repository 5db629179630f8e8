#include "services/notification_api.h"

#include "core/app_error.h"
#include "services/http_client.h"

QCoro::Task<NotificationListResult> NotificationApi::getNotifications()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/notifications"));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("获取通知失败")));
    co_return NotificationListResult::fromJson(res.data());
}
