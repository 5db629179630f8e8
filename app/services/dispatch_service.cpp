/*
 * Turns each dispatch call into one HTTP request and its answer into model records or an AppError.
 * Reads go through grantedData, which is given the call's own failure text, and the JSON it
 * returns is handed to the models' parsers. Writes build a small JSON object and go through
 * dispatchPost, which checks the answer and passes none of its data on. The client pointer is the
 * only thing shared between calls.
 */
#include "services/dispatch_service.h"

#include "core/app_error.h"
#include "services/api_data.h"
#include "services/http_client.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Path, body and failure text are taken by value so that they live in the coroutine's frame while
// the request is under way; a reference to a caller's temporary could dangle by then. The client
// is a bare pointer and must outlive the task.
QCoro::Task<void> dispatchPost(HttpClient* client, QString path, Json body, QString failure)
{
    const ApiResponse res = co_await client->post(std::move(path), std::move(body));
    if (!res.isSuccess())
        throw AppError(res.msgOr(failure));
}

// The action brings its own leading slash: id 7 with "/status" gives "/dispatch/reports/7/status".
QString dispatchReportPath(qint64 id, const char* action = "")
{
    return QStringLiteral("/dispatch/reports/%1%2").arg(id).arg(QString::fromLatin1(action));
}

const QString kDispatchListFormat = QStringLiteral("调度事项列表数据格式错误");

} // namespace

QCoro::Task<QList<DispatchReport>> DispatchService::listReports(std::optional<QString> category)
{
    QueryParams query;
    // Only nullopt leaves the parameter out; an empty category is still sent as a filter.
    if (category)
        query.append({QStringLiteral("category"), *category});
    const Json data = co_await grantedData(*m_client, QStringLiteral("/dispatch/reports"), std::move(query),
                                           QStringLiteral("获取列表失败"));
    co_return jr::recordList<DispatchReport>(data, kDispatchListFormat);
}

QCoro::Task<QList<DispatchReport>> DispatchService::myReports()
{
    const Json data =
        co_await grantedData(*m_client, QStringLiteral("/dispatch/my-reports"), {}, QStringLiteral("获取失败"));
    co_return jr::recordList<DispatchReport>(data, kDispatchListFormat);
}

QCoro::Task<DispatchStats> DispatchService::getStats()
{
    const Json data = co_await grantedData(*m_client, QStringLiteral("/dispatch/stats"), {}, QStringLiteral("获取失败"));
    co_return DispatchStats::fromJson(data);
}

QCoro::Task<DispatchReport> DispatchService::getDetail(qint64 id)
{
    const Json data = co_await grantedData(*m_client, dispatchReportPath(id), {}, QStringLiteral("获取详情失败"));
    co_return DispatchReport::fromJson(data);
}

QCoro::Task<void> DispatchService::create(Json body)
{
    co_await dispatchPost(m_client, QStringLiteral("/dispatch/reports"), std::move(body), QStringLiteral("上报失败"));
}

QCoro::Task<QList<DispatchAssignee>> DispatchService::getAssignees()
{
    const Json data =
        co_await grantedData(*m_client, QStringLiteral("/dispatch/assignees"), {}, QStringLiteral("获取失败"));
    co_return DispatchAssignee::listFromJson(data);
}

QCoro::Task<void> DispatchService::updateStatus(qint64 id, QString status)
{
    Json body = Json::object();
    body["status"] = jr::utf8(status);
    co_await dispatchPost(m_client, dispatchReportPath(id, "/status"), std::move(body), QStringLiteral("操作失败"));
}

QCoro::Task<void> DispatchService::assign(qint64 id, qint64 assigneeId)
{
    Json body = Json::object();
    body["assignee_id"] = assigneeId;
    co_await dispatchPost(m_client, dispatchReportPath(id, "/assign"), std::move(body), QStringLiteral("指派失败"));
}

QCoro::Task<void> DispatchService::addProgress(qint64 id, QString content)
{
    Json body = Json::object();
    body["content"] = jr::utf8(content);
    co_await dispatchPost(m_client, dispatchReportPath(id, "/progress"), std::move(body), QStringLiteral("更新失败"));
}
