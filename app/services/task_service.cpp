/*
 * Reads and changes tasks over the HttpClient. The reads share taskRead, which hands on the
 * answer's data or a null Json, and leave the shaping to the models' listFromJson. The changes
 * ignore the answer's data and leave the verdict on it to requireChangeDone.
 */
#include "services/task_service.h"

#include "core/app_error.h"
#include "services/api_data.h"
#include "services/http_client.h"
#include "utils/json_list.h"

#include <nlohmann/json.hpp>

namespace {

const char* const kTaskReadFailed = "获取任务失败";

// The data of a granted read; null for a refusal below 500, which shows as nothing there.
QCoro::Task<Json> taskRead(HttpClient* client, QString path)
{
    const ApiResponse res = co_await client->get(std::move(path));
    if (res.isSuccess())
        co_return res.data();
    // 500 itself counts as a server error: a 503 throws, while a 403 or 404 falls through to the
    // null Json below, so the callers cannot tell a refusal from an answer with null data.
    if (res.code() >= 500)
        throw AppError(res.msgOr(QString::fromUtf8(kTaskReadFailed)));
    co_return Json();
}

QString taskPath(qint64 id)
{
    return QStringLiteral("/tasks/%1").arg(id);
}

} // namespace

QCoro::Task<QList<TaskItem>> TaskService::getMine()
{
    const Json data = co_await taskRead(m_client, QStringLiteral("/tasks"));
    co_return TaskItem::listFromJson(data);
}

QCoro::Task<QList<TaskItem>> TaskService::getAssigned()
{
    const Json data = co_await taskRead(m_client, QStringLiteral("/tasks/assigned"));
    co_return TaskItem::listFromJson(data);
}

QCoro::Task<QList<TaskAssignee>> TaskService::getAssignees()
{
    const Json data = co_await taskRead(m_client, QStringLiteral("/tasks/assignees"));
    co_return TaskAssignee::listFromJson(data);
}

QCoro::Task<void> TaskService::create(Json body)
{
    const ApiResponse res = co_await m_client->post(QStringLiteral("/tasks"), std::move(body));
    requireChangeDone(res);
}

QCoro::Task<void> TaskService::update(qint64 id, Json body)
{
    const ApiResponse res = co_await m_client->put(taskPath(id), std::move(body));
    requireChangeDone(res);
}

QCoro::Task<void> TaskService::deleteTask(qint64 id)
{
    const ApiResponse res = co_await m_client->del(taskPath(id));
    requireChangeDone(res);
}
