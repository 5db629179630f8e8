/*
 * Fetches, marks and deletes notifications. Both read marks share putNoBody, which judges the
 * answer through requireChangeDone, while listing and deleting test isSuccess themselves.
 */
#include "services/notification_api.h"

#include "core/app_error.h"
#include "services/api_data.h"
#include "services/http_client.h"

#include <nlohmann/json.hpp>

QCoro::Task<NotificationListResult> NotificationApi::getNotifications()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/notifications"));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("获取通知失败")));
    co_return NotificationListResult::fromJson(res.data());
}

// Takes the path by value, so callers can return this task without keeping their string alive. The
// null Json stands for "no body".
QCoro::Task<void> NotificationApi::putNoBody(QString path)
{
    const ApiResponse res = co_await m_client->put(std::move(path), Json());
    requireChangeDone(res);
}

QCoro::Task<void> NotificationApi::markRead(qint64 id)
{
    return putNoBody(QStringLiteral("/notifications/%1/read").arg(id));
}

QCoro::Task<void> NotificationApi::markAllRead()
{
    return putNoBody(QStringLiteral("/notifications/read-all"));
}

// Uses the strict isSuccess test, not requireChangeDone.
QCoro::Task<void> NotificationApi::deleteNotification(qint64 id)
{
    const ApiResponse res = co_await m_client->del(QStringLiteral("/notifications/%1").arg(id));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("删除失败")));
}
